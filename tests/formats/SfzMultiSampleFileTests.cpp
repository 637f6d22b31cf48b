/*
 * Checks reading, path resolving and writing of SFZ instruments by passing small texts through
 * real files in a temporary folder. Reading tests write a text, run Read or Load on it and inspect
 * the sample records and the overlapping mode that come out. Writing tests hand records to Write
 * and compare the bytes on disk with the expected text, and one round trip joins both directions.
 * Read stops before sample paths are tied to the instrument's folder, while Load goes on to
 * resolve them and to fill in names, so the method a test picks decides which paths it can expect.
 */
#include "formats/sfz/SfzMultiSampleFile.h"

#include "base/files/File.h"
#include "base/text/ConstantStrings.h"
#include "base/text/String.h"
#include "formats/sfz/MultiSampleFileFormats.h"

#include "tests/formats/FormatsTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TSampleFile = TMultiSampleFile::TSampleFile;

// Shared by the cases in FailuresCarryTheirTexts, where texts without a usable region header have
// to end in this same message.
constexpr const char* kNoRegionsText =
    "No sample regions found. Maybe the file is broken or not a SFZ instrument file.";

// The fields of a record in one line, so that a failing comparison shows what differs.
std::string Describe(const TSampleFile& s) {
  // std::to_string prints fractional values with six decimals, so two records compare equal here
  // when they differ only beyond that. The three switches after "flags=" run together without a
  // separator: 101 means oversampling and auto seek are on and auto fade is off.
  return "name=" + Utf8(s.mName) + " path=" + Utf8(s.mPath) + " loop=" + std::to_string(s.mLoopMode) +
         ":" + std::to_string(s.mLoopStart) + "-" + std::to_string(s.mLoopEnd) +
         " volume=" + std::to_string(s.mVolume) + " pan=" + std::to_string(s.mPanning) +
         " transpose=" + std::to_string(s.mTranspose) + " tune=" + std::to_string(s.mFineTune) +
         " release=" + std::to_string(s.mReleaseTrigger) + " base=" + std::to_string(s.mBaseNote) +
         " keys=" + std::to_string(s.mLowKey) + "-" + std::to_string(s.mHighKey) +
         " velocities=" + std::to_string(s.mLowVelocity) + "-" + std::to_string(s.mHighVelocity) +
         " keytrack=" + std::to_string(s.mKeyTracking) + " veltrack=" + std::to_string(s.mVelocityTracking) +
         " interpolation=" + std::to_string(s.mInterpolation) + " flags=" + std::to_string(s.mOversampling) +
         std::to_string(s.mAutoFade) + std::to_string(s.mAutoSeek) + " mute=" + std::to_string(s.mMuteGroup) +
         " sync=" + std::to_string(s.mBeatSync);
}

// Sets nothing but the path, so the other fields keep the defaults of a new record. The writer
// tests rely on this: whatever a test does not assign shows which lines Write leaves out for a
// default.
TPtr<TSampleFile> Record(const std::string& path) {
  TPtr<TSampleFile> record(new TSampleFile());
  record->mPath = FromUtf8(path);
  return record;
}

class SfzMultiSampleFileTest : public ::testing::Test {
protected:
  // The constant number texts exist while the program runs: with them 1 is written "1.0".
  void SetUp() override { InitConstantStrings(); }
  void TearDown() override { ReleaseConstantStrings(); }

  // The file read (without resolving paths) from the text.
  TPtr<TMultiSampleFile> ReadText(const std::string& text, const std::string& name = "instrument.sfz") {
    // The text has to be on disk before Read, because the object under test gets only a path. A
    // second call with the same name in one test writes to the same file again.
    mFolder.WriteText(name, text);
    TPtr<TMultiSampleFile> file(new TSfzMultiSampleFile(mFolder.Path(name)));
    file->Read();
    return file;
  }
  // Differs from ReadText only in calling Load. The records then have resolved paths and names,
  // and a region without a sample is gone from the list, as LoadResolvesPathsAgainstTheFilesFolder
  // shows.
  TPtr<TMultiSampleFile> LoadText(const std::string& text, const std::string& name = "instrument.sfz") {
    mFolder.WriteText(name, text);
    TPtr<TMultiSampleFile> file(new TSfzMultiSampleFile(mFolder.Path(name)));
    file->Load();
    return file;
  }
  // Returns the raw bytes, so line ends and blank lines count in the comparison. Calls within one
  // test share the name written.sfz; a short result after a longer one is right only if Write
  // replaces the old content instead of overwriting its beginning.
  std::string Written(int overlappingMode, const TMultiSampleFile::TSampleFiles& records) {
    TPtr<TMultiSampleFile> file(new TSfzMultiSampleFile(mFolder.Path("written.sfz")));
    file->SetOverlappingMode(overlappingMode);
    file->SetSampleFiles(records);
    file->Write();
    const TBytes bytes = mFolder.ReadBytes("written.sfz");
    return std::string(bytes.begin(), bytes.end());
  }
  std::string Native(const std::string& relative) const { return mFolder.Native(relative); }

  TTempFolder mFolder;
};

// Covers how a line is split into tokens. A space ends a value only when a token with '=' or a
// comment follows, which is why "My Piano C4.wav key=c4" gives a path with two spaces and a
// separate key opcode.
TEST_F(SfzMultiSampleFileTest, HeadersGroupsCommentsAndSampleNamesWithSpaces) {
  const auto file = ReadText(
      "// A small piano\n"
      "\n"
      "<group> lovel=0 hivel=63 // soft layer\n"
      "<region> sample=My Piano C4.wav key=c4\n"
      "<region> sample=My Piano  E4 soft.wav lokey=62 hikey=66 pitch_keycenter=e4\n"
      "   // a line holding only a comment\n"
      "<group>\n"
      "lovel=64\n"
      "<region> sample=loud.wav hikey=72 // top\n"
      "<REGION>\n"
      "sample=continued\n"
      "name.wav\n");
  const auto records = file->SampleFiles();
  ASSERT_EQ(records.size(), 4u);

  EXPECT_EQ(records[0]->mPath, u"My Piano C4.wav");
  // The single opcode key=c4 sets the low key, the high key and the base note together, and c4
  // counts as 60.
  EXPECT_EQ(records[0]->mLowKey, 60);
  EXPECT_EQ(records[0]->mHighKey, 60);
  EXPECT_EQ(records[0]->mBaseNote, 60);
  EXPECT_EQ(records[0]->mLowVelocity, 0);
  EXPECT_EQ(records[0]->mHighVelocity, 63);

  // Both spaces before "E4" survive, so the pieces of a value are not joined again with one space.
  // The note name e4 gives 64, four semitones above c4.
  EXPECT_EQ(records[1]->mPath, u"My Piano  E4 soft.wav");
  EXPECT_EQ(records[1]->mLowKey, 62);
  EXPECT_EQ(records[1]->mHighKey, 66);
  EXPECT_EQ(records[1]->mBaseNote, 64);

  // The second group starts again from the global values.
  EXPECT_EQ(records[2]->mPath, u"loud.wav");
  EXPECT_EQ(records[2]->mHighKey, 72);
  EXPECT_EQ(records[2]->mLowVelocity, 64);
  // 127 is the default. The hivel=63 of the first group must not leak into the second one.
  EXPECT_EQ(records[2]->mHighVelocity, 127);

  // A token without '=' continues the value before it; across a line break without a space.
  EXPECT_EQ(records[3]->mPath, u"continuedname.wav");
  EXPECT_EQ(records[3]->mLowVelocity, 64);
  EXPECT_EQ(file->OverlappingMode(), TMultiSampleFile::kOverlapAll);
}

// A tab does not separate opcodes: "hikey=72" behind the tab becomes part of the path and the high
// key stays at its default of 127. A tab at the start of a line is dropped, or lokey=10 would not
// be recognized.
TEST_F(SfzMultiSampleFileTest, TabsStayInsideTokens) {
  const auto records = ReadText("<region>\nsample=a.wav\thikey=72\n\tlokey=10\n")->SampleFiles();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->mPath, u"a.wav\thikey=72");
  EXPECT_EQ(records[0]->mHighKey, 127);
  EXPECT_EQ(records[0]->mLowKey, 10);
}

// Values are copied when a section opens: a group copies the global values and a region copies the
// open group. Later changes to the source do not reach copies already made, and the expected
// numbers below follow from that order.
TEST_F(SfzMultiSampleFileTest, GlobalOpcodesReachOnlyWhatIsOpenedAfterThem) {
  const auto records = ReadText(
                           "lokey=1 // before any header: ignored\n"
                           "<global> transpose=2\n"
                           "<region> sample=a.wav\n"
                           "<group> tune=5\n"
                           "<region> sample=b.wav\n"
                           "<global> transpose=3 volume=-3\n"
                           "<region> sample=c.wav\n"
                           "<group>\n"
                           "<region> sample=d.wav\n"
                           "<curve> tune=9\n"
                           "<region> sample=e.wav\n"
                           "<unknown> tune=11\n")
                           ->SampleFiles();
  ASSERT_EQ(records.size(), 5u);
  // The lokey=1 stands before the first header, so it has no section to go to and the default of 0
  // remains.
  EXPECT_EQ(records[0]->mLowKey, 0);
  EXPECT_EQ(records[0]->mTranspose, 2);
  EXPECT_EQ(records[1]->mTranspose, 2);
  EXPECT_EQ(records[1]->mFineTune, 5);
  // The region after the second global section copies the open group, which predates it.
  EXPECT_EQ(records[2]->mTranspose, 2);
  EXPECT_EQ(records[2]->mFineTune, 5);
  EXPECT_EQ(records[2]->mVolume, 0.0f);
  // A group opened later inherits the changed global values.
  EXPECT_EQ(records[3]->mTranspose, 3);
  EXPECT_EQ(records[3]->mVolume, -3.0f);
  // Opcodes behind an unknown header belong to the region before it.
  EXPECT_EQ(records[3]->mFineTune, 9);
  // e.wav copies the group opened after the second global section, hence transpose 3. The tune=9
  // went to d.wav alone and does not show up here; the 11 comes from the unknown header behind
  // this region.
  EXPECT_EQ(records[4]->mTranspose, 3);
  EXPECT_EQ(records[4]->mFineTune, 11);
}

TEST_F(SfzMultiSampleFileTest, RecordsTakeTheRegionValues) {
  // The first region uses nearly every opcode the reader stores, spread over several lines. The
  // short regions after it cover the remaining loop words and the values that switch a flag off.
  const auto records = ReadText(
                           "<region> sample=one.wav trigger=release pitch_keycenter=48 lokey=40 hikey=50 lovel=10\n"
                           "hivel=20 pitch_keytrack=50 amp_veltrack=75.5 interpolation=INTERPOLATE_LINEAR\n"
                           "oversampling=1 autofade=1 autoseek=3 mutegroup=2 beatsync=16 loop_mode=loop_sustain\n"
                           "loop_start=10 loop_end=20 transpose=-1 tune=12 volume=-6 pan=25 width=3 lochan=2\n"
                           "<region> sample=two.wav loop_mode=no_loop autofade=0 oversampling=-1\n"
                           "<region> sample=three.wav loop_mode=one_shot\n"
                           "<region> sample=four.wav loop_mode=loop_continuous\n"
                           "<region> sample=five.wav loop_mode=loop_unset trigger=first\n")
                           ->SampleFiles();
  ASSERT_EQ(records.size(), 5u);
  const TSampleFile& one = *records[0];
  // Comparing the whole description with a record built by hand also catches a field that changed
  // without being asked to. The width and lochan opcodes have no counterpart in the expected
  // record: they must be skipped without an error and without touching a described field.
  EXPECT_EQ(Describe(one), Describe([] {
              TSampleFile s;
              s.mPath = TString(u"one.wav");
              s.mReleaseTrigger = true;
              s.mBaseNote = 48;
              s.mLowKey = 40;
              s.mHighKey = 50;
              s.mLowVelocity = 10;
              s.mHighVelocity = 20;
              s.mKeyTracking = 50;
              s.mVelocityTracking = 75.5f;
              s.mInterpolation = 1;
              // autoseek=3 also counts as on. Together with oversampling=-1, which has to read as
              // off in the second region, this rules out a plain test for nonzero.
              s.mOversampling = s.mAutoFade = s.mAutoSeek = true;
              s.mMuteGroup = 2;
              s.mBeatSync = 16;
              s.mLoopMode = TMultiSampleFile::kLoopSustain;
              s.mLoopStart = 10;
              s.mLoopEnd = 20;
              s.mTranspose = -1;
              s.mFineTune = 12;
              s.mVolume = -6;
              s.mPanning = 25;
              return s;
            }()));
  EXPECT_EQ(records[1]->mLoopMode, TMultiSampleFile::kLoopOff);
  EXPECT_FALSE(records[1]->mOversampling);
  EXPECT_FALSE(records[1]->mAutoFade);
  EXPECT_EQ(records[2]->mLoopMode, TMultiSampleFile::kLoopOneShot);
  EXPECT_EQ(records[3]->mLoopMode, TMultiSampleFile::kLoopContinuous);
  EXPECT_EQ(records[4]->mLoopMode, TMultiSampleFile::kLoopUnset);
  // Only "release" is seen to set the flag; another trigger word such as "first" leaves it off.
  EXPECT_FALSE(records[4]->mReleaseTrigger);
  // Without an interpolation opcode the record keeps mode 2, which is also the mode the writer
  // omits.
  EXPECT_EQ(records[4]->mInterpolation, 2);
}

// The mode of the file is derived from its regions unless the control section names CYCLE or
// RANDOM.
TEST_F(SfzMultiSampleFileTest, SequenceModes) {
  struct TCase {
    // Doubles as the failure message, since the cases have no names of their own.
    const char* mText;
    int mMode;
  };
  // A region asks for cycling when seq_length is above 1 and seq_position is above 1 too. Length 1
  // with position 2 and length 2 with position 1 therefore stay at ALL, and in the group of three
  // it is b.wav with position 2 that first qualifies. A random range narrower than 0 to 1 gives
  // RANDOM, even if only one end is set. When a region has both kinds, cycling wins. The mode
  // names are read without regard to case.
  const TCase cases[] = {
      {"<region> sample=a.wav\n<region> sample=b.wav\n", TMultiSampleFile::kOverlapAll},
      {"<group> seq_length=3\n<region> sample=a.wav seq_position=1\n<region> sample=b.wav seq_position=2\n"
       "<region> sample=c.wav seq_position=3\n",
       TMultiSampleFile::kOverlapCycle},
      {"<region> sample=a.wav seq_length=1 seq_position=2\n", TMultiSampleFile::kOverlapAll},
      {"<region> sample=a.wav seq_length=2 seq_position=1\n", TMultiSampleFile::kOverlapAll},
      {"<region> sample=a.wav lorand=0 hirand=0.5\n<region> sample=b.wav lorand=0.5 hirand=1\n",
       TMultiSampleFile::kOverlapRandom},
      {"<region> sample=a.wav lorand=0.5\n", TMultiSampleFile::kOverlapRandom},
      {"<region> sample=a.wav lorand=0.5 seq_length=2 seq_position=2\n", TMultiSampleFile::kOverlapCycle},
      {"<control> overlapping_mode=RANDOM\n<region> sample=a.wav seq_length=2 seq_position=2\n",
       TMultiSampleFile::kOverlapRandom},
      {"<control> overlapping_mode=cycle\n<region> sample=a.wav\n", TMultiSampleFile::kOverlapCycle},
      // An explicit ALL still lets the regions decide.
      {"<control>\noverlapping_mode=ALL\n<region> sample=a.wav hirand=0.5\n", TMultiSampleFile::kOverlapRandom},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ReadText(c.mText)->OverlappingMode(), c.mMode) << c.mText;
  }
}

// Joining adds a slash where the default path lacks one and turns backslashes into slashes, both
// in the default path and in the sample value.
TEST_F(SfzMultiSampleFileTest, DefaultPathPrefixesRelativeSamples) {
  const auto records = ReadText(
                           "<control> default_path=samples/\n"
                           "<region> sample=x.wav\n"
                           "<region> sample=/abs/y.wav\n"
                           "<region> sample=sub/z.wav\n"
                           "<control> default_path=..\\Samples\\Piano\n"
                           "<region> sample=Soft\\c4.wav\n")
                           ->SampleFiles();
  ASSERT_EQ(records.size(), 4u);
  // The last default path wins: the control section is read before the records are made.
  EXPECT_EQ(records[0]->mPath, u"../Samples/Piano/x.wav");
  // An absolute sample path is left alone by the default path.
  EXPECT_EQ(records[1]->mPath, u"/abs/y.wav");
  EXPECT_EQ(records[2]->mPath, u"../Samples/Piano/sub/z.wav");
  EXPECT_EQ(records[3]->mPath, u"../Samples/Piano/Soft/c4.wav");

  // Here the default path already ends in a slash, which must not be doubled.
  const auto plain = ReadText("<control> default_path=samples/\n<region> sample=x.wav\n")->SampleFiles();
  EXPECT_EQ(plain[0]->mPath, u"samples/x.wav");
}

TEST_F(SfzMultiSampleFileTest, LoadResolvesPathsAgainstTheFilesFolder) {
  // Writing this file also provides the kit folder that LoadText puts the instrument into. The
  // three bytes are no audio; loading the instrument has to cope with that, as it deals in paths
  // here.
  mFolder.WriteBytes("kit/samples/exists.wav", {1, 2, 3});
  const std::string existing = Native("kit/samples/exists.wav");
  // Mixes an existing relative sample, a missing one, an absolute one, a region without a sample
  // and a missing absolute one, so that the order of the surviving records can be checked as well.
  const auto file = LoadText("<control> default_path=samples/\n"
                             "<region> sample=exists.wav\n"
                             "<region> sample=../shared/missing one.wav\n"
                             "<region> sample=" + existing + "\n"
                             "<region> lokey=3\n"
                             "<region> sample=/nowhere/gone.wav\n",
                             "kit/instrument.sfz");
  const auto records = file->SampleFiles();
  // Five regions go in and four come out: the one holding only lokey=3 has no path and is dropped.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0]->mPath, FromUtf8(existing));
  EXPECT_EQ(records[0]->mName, u"exists");
  // The default path is joined first and the ".." folded afterwards: samples/../shared/missing
  // one.wav becomes shared/missing one.wav inside kit. The file does not exist, yet the path is
  // still resolved.
  EXPECT_EQ(records[1]->mPath, FromUtf8(Native("kit/shared/missing one.wav")));
  EXPECT_EQ(records[1]->mName, u"missing one");
  EXPECT_EQ(records[2]->mPath, FromUtf8(existing));
  // Missing absolute files stay in the list with their path: the importer reports them.
  EXPECT_EQ(records[3]->mPath, u"/nowhere/gone.wav");
  EXPECT_EQ(records[3]->mName, u"gone");
}

// Calls ResolvePaths directly on records that never came from a text. Nothing is written to disk,
// so resolving may not depend on the instrument or its samples being there.
TEST_F(SfzMultiSampleFileTest, ResolvePathsKeepsGivenNames) {
  TPtr<TMultiSampleFile> file(new TSfzMultiSampleFile(mFolder.Path("a/b.sfz")));
  TPtr<TSampleFile> named = Record("x.wav");
  named->mName = TString(u"Kick");
  file->SetSampleFiles({named, Record(""), Record("dir/y.flac")});
  file->ResolvePaths();
  const auto records = file->SampleFiles();
  // The record with the empty path is removed, which moves y.flac from index 2 to index 1.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->mName, u"Kick");
  EXPECT_EQ(records[0]->mPath, FromUtf8(Native("a/x.wav")));
  // An empty name is filled with the file name without its folder and extension; "Kick" above was
  // given and therefore stays.
  EXPECT_EQ(records[1]->mName, u"y");
  EXPECT_EQ(records[1]->mPath, FromUtf8(Native("a/dir/y.flac")));
}

// The same line is stored in two encodings and has to give the same path. The umlauts matter, as
// plain ASCII would hide a wrong choice between UTF-8 and a single-byte encoding.
TEST_F(SfzMultiSampleFileTest, TextEncodingsFromTheByteOrderMark) {
  const std::string text = "<region> sample=Flügel ä.wav\n";
  mFolder.WriteText("utf8.sfz", "\xEF\xBB\xBF" + text);
  // These two bytes announce UTF-16 with the low byte first, so the loop must push the low half of
  // a unit before the high half: ü, U+00FC, becomes FC 00.
  TBytes utf16 = {0xFF, 0xFE};
  // This variant ends its line with a carriage return and a line feed. If the reader kept the
  // carriage return, it would turn up at the end of the path.
  for (char16_t unit : std::u16string(u"<region> sample=Flügel ä.wav\r\n")) {
    utf16.push_back(static_cast<uint8_t>(unit & 0xFF));
    utf16.push_back(static_cast<uint8_t>(unit >> 8));
  }
  mFolder.WriteBytes("utf16.sfz", utf16);
  for (const char* name : {"utf8.sfz", "utf16.sfz"}) {
    TPtr<TMultiSampleFile> file(new TSfzMultiSampleFile(mFolder.Path(name)));
    file->Read();
    ASSERT_EQ(file->SampleFiles().size(), 1u) << name;
    EXPECT_EQ(file->SampleFiles()[0]->mPath, u"Flügel ä.wav") << name;
  }
}

TEST_F(SfzMultiSampleFileTest, FailuresCarryTheirTexts) {
  // A sample opcode in a group makes no record by itself; it takes a region header to open one.
  EXPECT_EQ(ExceptionText([&] { ReadText("<group> lokey=1\nsample=a.wav\n"); }), kNoRegionsText);
  EXPECT_EQ(ExceptionText([&] { ReadText(""); }), kNoRegionsText);
  // The header sits inside a comment and must not count. Going through LoadText shows that Load
  // passes on the failure of the reading step.
  EXPECT_EQ(ExceptionText([&] { LoadText("// <region>\n"); }), kNoRegionsText);
  TPtr<TMultiSampleFile> missing(new TSfzMultiSampleFile(mFolder.Path("missing.sfz")));
  EXPECT_EQ(ExceptionText([&] { missing->Load(); }), "Could not open the file for reading!");
  // The path names a folder. On Linux a folder can often be opened for reading and fails only when
  // bytes are requested, so this case needs the same message as a missing file without relying on
  // the open call alone.
  TPtr<TMultiSampleFile> folder(new TSfzMultiSampleFile(mFolder.Path()));
  EXPECT_EQ(ExceptionText([&] { folder->Read(); }), "Could not open the file for reading!");
}

// A new record has looping switched off, not unset, so its loop mode and both loop points are
// written although they are zero. Keys, velocities and the other fields are at their defaults and
// leave no line.
TEST_F(SfzMultiSampleFileTest, DefaultRecordWritesItsLoopPoints) {
  EXPECT_EQ(Written(TMultiSampleFile::kOverlapAll, {Record("/s/a.wav")}),
            "// Created with Korvane Lumbo V1.4.4\n"
            "\n"
            "<region>\n"
            "sample=/s/a.wav\n"
            "loop_mode=NO_LOOP\n"
            "loop_start=0\n"
            "loop_end=0\n");
}

// The first record differs from the defaults almost everywhere and fixes the order of the lines.
// The other three cover the special cases of the loop and interpolation fields.
TEST_F(SfzMultiSampleFileTest, WriterWritesWhatDiffersFromTheDefaults) {
  TPtr<TSampleFile> full = Record("/s/My Piano C4.wav");
  full->mReleaseTrigger = true;
  full->mBaseNote = 61;
  full->mLowKey = 5;
  // 127 is the default high key, yet it appears in the output: the two keys share a line that is
  // written as soon as one of them differs. The velocities behave the same way, as lovel=0 with
  // hivel=100 shows.
  full->mHighKey = 127;
  full->mLowVelocity = 0;
  full->mHighVelocity = 100;
  // Zero is a real value for key tracking and for the mute group below. It has to be written, so
  // the writer cannot treat zero as "not set".
  full->mKeyTracking = 0;
  full->mVelocityTracking = 0.5f;
  full->mInterpolation = 3;
  full->mOversampling = full->mAutoFade = full->mAutoSeek = true;
  full->mMuteGroup = 0;
  full->mBeatSync = 4;
  full->mLoopMode = TMultiSampleFile::kLoopContinuous;
  full->mLoopStart = 10;
  full->mLoopEnd = 9000;
  full->mTranspose = -2;
  full->mFineTune = 3;
  full->mVolume = 1.0f;
  full->mPanning = -0.25f;

  // One shot playback writes its mode but no loop points.
  TPtr<TSampleFile> oneShot = Record("b.wav");
  oneShot->mLoopMode = TMultiSampleFile::kLoopOneShot;
  oneShot->mInterpolation = 0;
  // An unset loop mode leaves out the mode and the loop points, which is how the reader gets back
  // to unset. Interpolation 7 is outside the known modes and falls back to NO_INTERPOLATION.
  TPtr<TSampleFile> unset = Record("c.wav");
  unset->mLoopMode = TMultiSampleFile::kLoopUnset;
  unset->mInterpolation = 7;
  // An unknown loop mode such as 9 writes no loop_mode line but keeps the loop points, and an
  // empty path writes no sample line.
  TPtr<TSampleFile> odd = Record("");
  odd->mLoopMode = 9;
  odd->mInterpolation = 1;

  EXPECT_EQ(Written(TMultiSampleFile::kOverlapCycle, {full, oneShot, unset, odd}),
            "// Created with Korvane Lumbo V1.4.4\n"
            "\n"
            "<control>\n"
            "overlapping_mode=CYCLE\n"
            "\n"
            "<region>\n"
            "sample=/s/My Piano C4.wav\n"
            "trigger=release\n"
            "pitch_keycenter=61\n"
            "lokey=5 hikey=127\n"
            "lovel=0 hivel=100\n"
            "pitch_keytrack=0\n"
            "amp_veltrack=0.5\n"
            "interpolation=INTERPOLATE_SINC\n"
            "oversampling=1\n"
            "autofade=1\n"
            "autoseek=1\n"
            "mutegroup=0\n"
            "beatsync=4\n"
            "loop_mode=LOOP_CONTINUOUS\n"
            "loop_start=10\n"
            "loop_end=9000\n"
            "transpose=-2\n"
            "tune=3\n"
            "volume=1.0\n"
            "pan=-0.25\n"
            "\n"
            "<region>\n"
            "sample=b.wav\n"
            "interpolation=NO_INTERPOLATION\n"
            "loop_mode=ONE_SHOT\n"
            "\n"
            "<region>\n"
            "sample=c.wav\n"
            "interpolation=NO_INTERPOLATION\n"
            "\n"
            "<region>\n"
            "interpolation=INTERPOLATE_LINEAR\n"
            "loop_start=0\n"
            "loop_end=0\n");
  EXPECT_NE(Written(TMultiSampleFile::kOverlapRandom, {}).find("<control>\noverlapping_mode=RANDOM\n"),
            std::string::npos);
  // A mode that is none of the three constants still gets a control section, with ALL as its
  // value, whereas kOverlapAll itself writes no control section.
  EXPECT_NE(Written(5, {}).find("<control>\noverlapping_mode=ALL\n"), std::string::npos);
  // Without records and with the default mode only the heading line remains, and the longer output
  // of the earlier calls must be gone.
  EXPECT_EQ(Written(TMultiSampleFile::kOverlapAll, {}), "// Created with Korvane Lumbo V1.4.4\n");
}

TEST_F(SfzMultiSampleFileTest, WhatIsWrittenReadsBackEqual) {
  // Creates the out folder too, without which Write could not make round.sfz. Only the first
  // sample exists; the second has to survive the round trip as a missing file.
  mFolder.WriteBytes("out/samples/Grand C4.wav", {0});
  TPtr<TSampleFile> first = Record(Native("out/samples/Grand C4.wav"));
  // Names are not written to the file. Load derives them from the sample's file name, so the name
  // set here has to match it or the descriptions differ.
  first->mName = TString(u"Grand C4");
  first->mLowKey = 0;
  first->mHighKey = 61;
  first->mBaseNote = 60;
  first->mLoopMode = TMultiSampleFile::kLoopSustain;
  first->mLoopStart = 100;
  first->mLoopEnd = 4000;
  first->mVolume = -3.25f;
  first->mPanning = 12.5f;
  // Has no short decimal form, so the written text must carry enough digits to agree in the six
  // decimals that Describe prints.
  first->mVelocityTracking = 33.333333f;
  first->mFineTune = -4;
  TPtr<TSampleFile> second = Record(Native("out/samples/Grand D4 ü.wav"));
  second->mName = TString(u"Grand D4 ü");
  second->mLowKey = 62;
  second->mHighKey = 127;
  second->mBaseNote = 62;
  second->mReleaseTrigger = true;
  second->mLoopMode = TMultiSampleFile::kLoopUnset;
  second->mInterpolation = 0;
  second->mMuteGroup = 1;
  second->mBeatSync = 2;
  second->mAutoSeek = true;
  second->mKeyTracking = 50;
  second->mLowVelocity = 64;

  // ALL is written without a control section and comes back only because these records have no
  // sequence or random opcodes from which another mode could be derived.
  for (int mode : {TMultiSampleFile::kOverlapAll, TMultiSampleFile::kOverlapCycle, TMultiSampleFile::kOverlapRandom}) {
    TPtr<TMultiSampleFile> written(new TSfzMultiSampleFile(mFolder.Path("out/round.sfz")));
    written->SetOverlappingMode(mode);
    written->SetSampleFiles({first, second});
    written->Write();

    TString error;
    // Opens the file through the format lookup instead of naming the class, so the round trip
    // covers that path as well.
    TPtr<TMultiSampleFile> read = OpenMultiSampleFile(mFolder.Path("out/round.sfz"), error);
    ASSERT_TRUE(read);
    // Load is needed instead of Read because the descriptions include the names.
    read->Load();
    EXPECT_EQ(read->OverlappingMode(), mode);
    const auto records = read->SampleFiles();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Describe(*records[0]), Describe(*first));
    EXPECT_EQ(Describe(*records[1]), Describe(*second));
  }
}

TEST_F(SfzMultiSampleFileTest, WriteFailsWhereNoFileCanBeMade) {
  // Write does not create missing folders; the failure is reported when the file is opened.
  TPtr<TMultiSampleFile> file(new TSfzMultiSampleFile(mFolder.Path("no/such/folder/x.sfz")));
  file->SetSampleFiles({Record("a.wav")});
  EXPECT_EQ(ExceptionText([&] { file->Write(); }), "Could not open the file for writing!");

  // A disk that takes no bytes: the lost lines are reported, not a written file.
  {
    // Declared before the file object, so it is destroyed after it and the limit still holds while
    // the object goes away. Opening succeeds here and the failure comes from the bytes, hence the
    // different message.
    const TFileSizeLimit diskFull(0);
    TPtr<TMultiSampleFile> full(new TSfzMultiSampleFile(mFolder.Path("full.sfz")));
    full->SetSampleFiles({Record("a.wav")});
    EXPECT_EQ(ExceptionText([&] { full->Write(); }),
              "File I/O error: Please make sure that there is enough space available on the device!");
  }
}

TEST_F(SfzMultiSampleFileTest, OpenChoosesTheFormatByName) {
  // Starts with a text in it to show that a successful call clears the error instead of leaving it
  // as it was.
  TString error(u"left over");
  // No a.sfz exists in the folder. Choosing the format looks at the name alone, and the content is
  // not touched until Load or Read.
  EXPECT_TRUE(OpenMultiSampleFile(mFolder.Path("a.sfz"), error));
  EXPECT_EQ(error, u"");
  const TPtr<TMultiSampleFile> upper = OpenMultiSampleFile(mFolder.Path("B.SFZ"), error);
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->Path(), mFolder.Path("B.SFZ"));
  EXPECT_TRUE(upper->SampleFiles().empty());
  // Only the last extension counts, so ".sfz" in the middle of a name is not enough.
  EXPECT_FALSE(OpenMultiSampleFile(mFolder.Path("a.sfz.txt"), error));
  EXPECT_EQ(error, u"Unknown or unsupported multi-sample file.");
  EXPECT_FALSE(OpenMultiSampleFile(TString(), error));
  EXPECT_EQ(error, u"Unknown or unsupported multi-sample file.");
}

// Reads a prepared instrument from the test data folder without the fixture, so nothing is written
// here. The expected values mirror strings.sfz and have to change together with it.
TEST(SfzMultiSampleFile, AuthoredFileReads) {
  TString error;
  const TPtr<TMultiSampleFile> file =
      OpenMultiSampleFile(TString((std::string(LUMBO_TEST_DATA_DIR) + "/formats/sfz/strings.sfz").c_str()), error);
  ASSERT_TRUE(file);
  file->Load();
  const auto records = file->SampleFiles();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(file->OverlappingMode(), TMultiSampleFile::kOverlapCycle);
  EXPECT_EQ(records[0]->mPath, TString((std::string(LUMBO_TEST_DATA_DIR) + "/formats/sfz/Samples/Violin A3 rr1.wav").c_str()));
  EXPECT_EQ(records[0]->mName, u"Violin A3 rr1");
  EXPECT_EQ(records[0]->mLowKey, 55);
  EXPECT_EQ(records[0]->mHighKey, 59);
  EXPECT_EQ(records[0]->mBaseNote, 57);
  EXPECT_EQ(records[0]->mLoopMode, TMultiSampleFile::kLoopContinuous);
  EXPECT_EQ(records[0]->mLoopStart, 1200);
  EXPECT_EQ(records[0]->mLoopEnd, 48000);
  // The second name also confirms that records keep the order of their regions.
  EXPECT_EQ(records[1]->mName, u"Violin A3 rr2");
  EXPECT_EQ(records[2]->mLowKey, 60);
  EXPECT_EQ(records[2]->mHighKey, 64);
  EXPECT_EQ(records[2]->mBaseNote, 62);
  EXPECT_EQ(records[3]->mReleaseTrigger, true);
  EXPECT_EQ(records[3]->mVolume, -12.0f);
  EXPECT_EQ(records[3]->mLoopMode, TMultiSampleFile::kLoopUnset);
}

}  // namespace
