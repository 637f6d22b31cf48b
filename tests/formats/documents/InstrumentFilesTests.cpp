/*
 * Saves instruments as ".xkvi" archives, loads them back and checks the result from outside, with
 * unzip and flac, and from inside, on the model. A typical test fills a song, saves its selected
 * instrument, then lists the archive or loads it and looks at the instrument that took the
 * selected place. Failure tests craft archives by hand or change single header bytes, and judge
 * the load by its return value and the recorded status messages. The fixture's editor frame, file
 * handler and busy cursor record what the code asked of them. Messages are taken before a judged
 * call where older ones could be mistaken for its own.
 */
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/threads/ThreadManager.h"
#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/DocumentValidation.h"
#include "formats/documents/InstrumentFiles.h"
#include "model/devices/PresetLibraries.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/GlobalSongData.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

class InstrumentFilesTest : public DocumentFilesTest {
protected:
  // The instrument's document as the framework writes it.
  static std::string InstrumentXml(TKorvaneInstrument& instrument) { return SavedText(instrument, 0); }

  // The lines of "unzip -v" for the archive's entries: {name, method}.
  static std::vector<std::pair<std::string, std::string>> ArchiveMethods(const std::string& path) {
    std::string output;
    // A failing tool is noted but does not stop the function, which then gives a short or empty
    // list. Callers therefore assert the size before they index.
    EXPECT_EQ(RunDocumentTool({"unzip", "-v", path}, &output), 0);
    std::vector<std::pair<std::string, std::string>> methods;
    for (const std::string& line : DocumentToolLines(output)) {
      // "  <length>  <method>  <size> <ratio> <date> <time> <crc>   <name>": 8 fields.
      std::vector<std::string> fields;
      std::string field;
      int count = 0;
      std::size_t at = 0;
      // Splits at runs of spaces and stops after seven fields, because the eighth, the name, may
      // hold spaces itself: "SampleData/Sample00 (S0).flac" has to stay in one piece.
      for (; at < line.size() && count < 7; ++at) {
        if (line[at] == ' ') {
          if (!field.empty()) {
            fields.push_back(field);
            field.clear();
            ++count;
          }
        } else {
          field += line[at];
        }
      }
      // The loop above has consumed one space after the seventh field; the remaining padding goes
      // here, so that the name starts at its first character.
      while (at < line.size() && line[at] == ' ') {
        ++at;
      }
      // Keeps entry lines only. The column titles and the row of dashes also have enough fields
      // but do not start with a digit, and the totals line starts with one but has too few fields.
      if (fields.size() == 7 && !fields[0].empty() && std::isdigit(static_cast<unsigned char>(fields[0][0])) &&
          at < line.size()) {
        methods.push_back({line.substr(at), fields[1]});
      }
    }
    return methods;
  }

  // Extracts one member of the archive to a file of the test folder (with the member's
  // extension, by which audio readers are chosen) and gives its path.
  std::string ExtractedMember(const std::string& archive, const std::string& member) {
    // The target is named "member" plus the extension, so a second call for the same kind of file
    // overwrites the first. Use the path before extracting again.
    const std::string target = TemporaryFolder() + "member" + std::filesystem::path(member).extension().string();
    std::string bytes;
    // With -p unzip writes the bare bytes of the member, without any listing around them. It reads
    // *, ? and [ in a member name as a pattern; the names used in these tests hold none of them.
    EXPECT_EQ(RunDocumentTool({"unzip", "-p", archive, member}, &bytes), 0);
    std::ofstream(target, std::ios::binary) << bytes;
    return target;
  }
};

TEST_F(InstrumentFilesTest, ThreeSamplesWithTheSecondEmptyStoreTwoMembersAfterTheDocument) {
  const TPtr<TKorvaneSong> song = NewSong();
  // The numbers are frame counts, one per sample; 0 makes a sample without data.
  AddInstrumentWithSamples(*song, u"Kit", {3000, 0, 2000});

  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Kit")));

  const std::string path = UserPath("Kit.xkvi");
  EXPECT_EQ(RunDocumentTool({"unzip", "-tq", path}, nullptr), 0);
  // The number in a member name is the sample's position, not a running count: the empty second
  // sample leaves a gap at 01 and the third stays 02. Loading depends on this, since it finds the
  // sample by that number.
  EXPECT_EQ(ArchiveEntryNames(path), (std::vector<std::string>{"Instrument.xml", "SampleData/Sample00 (S0).flac",
                                                               "SampleData/Sample02 (S2).flac"}));
  const auto methods = ArchiveMethods(path);
  ASSERT_EQ(methods.size(), 3u);
  // unzip's label for deflate at its strongest level. The flac members below are compressed
  // already and are stored as they are.
  EXPECT_EQ(methods[0].second, "Defl:X");
  EXPECT_EQ(methods[1].second, "Stored");
  EXPECT_EQ(methods[2].second, "Stored");
  // flac -t decodes the whole stream without writing output, so this proves that an independent
  // decoder accepts the member.
  EXPECT_EQ(RunDocumentTool({"flac", "-t", "-s", ExtractedMember(path, "SampleData/Sample02 (S2).flac")}, nullptr), 0);
  EXPECT_EQ(TakeStatusMessages().back(), (TRecordedStatus{"Instrument was successfully saved.", 0}));
}

// One row: the export preference and the sample's bits and rate go in, the name of the sample's
// member and the method unzip lists for it are expected out. The member name serves also to
// extract the file again.
struct TSampleFormatCase {
  const char* mName;
  TEditorFrameHook::TSampleExportMode mMode;
  int mBits;
  int mRate;
  const char* mMember;
  const char* mMethod;
};

TEST_F(InstrumentFilesTest, TheSampleFormatFollowsThePreferenceAndWhatFlacCanHold) {
  // Two rows ask for flac and still get wav: 12 bit and 700000 Hz. The preference is a wish that
  // the sample's own format can overrule. Only the gzipped wav row is deflated, and "Defl:S" is
  // unzip's label for the fastest level.
  const TSampleFormatCase cases[] = {
      {"flac 16 bit", TEditorFrameHook::kSampleExportFlac, 16, 44100, "SampleData/Sample00 (S0).flac", "Stored"},
      {"flac 24 bit 96 kHz", TEditorFrameHook::kSampleExportFlac, 24, 96000, "SampleData/Sample00 (S0).flac", "Stored"},
      {"12 bit is no flac", TEditorFrameHook::kSampleExportFlac, 12, 44100, "SampleData/Sample00 (S0).wav", "Stored"},
      {"rate beyond flac", TEditorFrameHook::kSampleExportFlac, 16, 700000, "SampleData/Sample00 (S0).wav", "Stored"},
      {"wav", TEditorFrameHook::kSampleExportWav, 16, 44100, "SampleData/Sample00 (S0).wav", "Stored"},
      {"gzipped wav", TEditorFrameHook::kSampleExportWavGzipped, 24, 44100, "SampleData/Sample00 (S0).wav", "Defl:S"},
  };
  for (const TSampleFormatCase& test : cases) {
    SCOPED_TRACE(test.mName);
    mEditorFrame->mExportMode = test.mMode;
    const TPtr<TKorvaneSong> song = NewSong();
    TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Formats", {0});
    // The sample is added empty and filled here, because bits and rate come from the row.
    FillSample(*instrument->SampleGenerator().Samples().At(0), 1500, 1, test.mBits, test.mRate);
    // Removes the archive of the previous row, so that what is examined below can only come from
    // this row's save.
    std::filesystem::remove(UserPath("Formats.xkvi"));

    ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Formats")));

    const auto methods = ArchiveMethods(UserPath("Formats.xkvi"));
    // One document and one sample; the sample's member is the second entry, index 1.
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[1].first, test.mMember);
    EXPECT_EQ(methods[1].second, test.mMethod);
    // The member is a complete audio file that loads back into a sample of the same length.
    TSample reloaded;
    reloaded.LoadFromFile(TString(ExtractedMember(UserPath("Formats.xkvi"), test.mMember).c_str()), false);
    EXPECT_EQ(reloaded.FrameCount(), 1500);
  }
}

TEST_F(InstrumentFilesTest, ANameWithOrWithoutTheExtensionGivesOnePathAndSavingOverItGoesThroughTmp) {
  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Kit", {100});
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Kit")));
  // The extension is neither doubled when it is given nor missed when it is not.
  EXPECT_EQ(FinalDocumentPath(UserFolder(), TString(u"Kit"), TFileHandlerHook::kFileKindInstrument),
            FinalDocumentPath(UserFolder(), TString(u"Kit.xkvi"), TFileHandlerHook::kFileKindInstrument));
  // Another pattern of the kind (a scripting tool's) is replaced too.
  EXPECT_EQ(FinalDocumentPath(UserFolder(), TString(u"Kit.OTHER"), TFileHandlerHook::kFileKindInstrument),
            TString(UserPath("Kit.xkvi").c_str()));

  // While the old file is there the new archive is written beside it: a folder in the way of
  // "Kit.xkvi.tmp" makes the save fail before the old file is touched.
  const std::string before = DocumentFileBytes(UserPath("Kit.xkvi"));
  // A folder cannot be opened as a file for writing, which makes the failure certain without
  // touching permissions.
  std::filesystem::create_directory(UserPath("Kit.xkvi.tmp"));
  TakeStatusMessages();
  EXPECT_FALSE(SaveInstrumentFile(*song, UserFolder(), TString(u"Kit.xkvi")));
  EXPECT_EQ(DocumentFileBytes(UserPath("Kit.xkvi")), before);
  // The message names the file the user asked for, not the ".tmp" beside it on which the opening
  // really failed.
  EXPECT_EQ(TakeStatusMessages().back(),
            (TRecordedStatus{"Saving failed with the error:\nFailed to open the file '" + UserPath("Kit.xkvi") +
                                 "' for writing.",
                             2}));

  std::filesystem::remove(UserPath("Kit.xkvi.tmp"));
  // Other content than before, 700 frames in two channels, so that the comparison of bytes below
  // can show that the file was replaced.
  FillSample(*song->SelectedInstrument()->SampleGenerator().Samples().At(0), 700, 2, 16, 44100);
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Kit.xkvi")));
  EXPECT_NE(DocumentFileBytes(UserPath("Kit.xkvi")), before);
  // After a successful save the temporary name is gone.
  EXPECT_FALSE(std::filesystem::exists(UserPath("Kit.xkvi.tmp")));
  // The document and one sample: the new archive took the place of the old one and was not
  // appended to it.
  EXPECT_EQ(ArchiveEntryNames(UserPath("Kit.xkvi")).size(), 2u);
}

TEST_F(InstrumentFilesTest, AFailedAddLeavesTheOldFileByteEqual) {
  // Wav members are stored without compression, so their size follows from the frame count and the
  // limit below can be worked out.
  mEditorFrame->mExportMode = TEditorFrameHook::kSampleExportWav;
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Big", {100});
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Big")));
  const std::string before = DocumentFileBytes(UserPath("Big.xkvi"));
  // Two samples of 160 kB each fit the limit one by one, the archive does not.
  FillSample(*instrument->SampleGenerator().Samples().At(0), 40000, 2, 16, 44100);
  // 40000 frames x 2 channels x 2 bytes are 160000 bytes. The first sample stays under the limit
  // of 240000, both together need 320000, so writing breaks off after the archive has been begun.
  FillSample(*instrument->SampleGenerator().InsertSample(1), 40000, 2, 16, 44100);
  TakeStatusMessages();
  {
    // The limit lasts for this block only and is lifted before the checks read files again.
    const TFileSizeLimit limit(240000);
    EXPECT_FALSE(SaveInstrumentFile(*song, UserFolder(), TString(u"Big")));
  }
  EXPECT_EQ(DocumentFileBytes(UserPath("Big.xkvi")), before);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().mSeverity, 2);
  // rfind with position 0 tests for a prefix. The rest of the text depends on which write failed
  // and is left open.
  EXPECT_EQ(status.back().mText.rfind("Saving failed with the error:\n", 0), 0u) << status.back().mText;
  // The busy cursor has to be released on the failing path too. The second check shows that it was
  // shown at all; without it a depth of 0 would prove nothing.
  EXPECT_EQ(mBusyCursor->mDepth, 0);
  EXPECT_GT(mBusyCursor->mShown, 0);
}

TEST_F(InstrumentFilesTest, ASavedInstrumentLoadsBackWithItsSamplesInTheirPositions) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* saved = AddInstrumentWithSamples(*song, u"Kit", {300, 0, 0, 500});
  // Data given to a sample that then becomes an alias: an alias owns none and none is written.
  FillSample(*saved->SampleGenerator().Samples().At(1), 50, 1, 16, 44100);
  // Position 1 holds 50 frames and is an alias, position 2 is just empty. Neither may have a
  // member in the list below, which jumps from 00 to 03.
  saved->SampleGenerator().Samples().At(1)->mIsAlias = true;
  // Stored with the instrument and seen again after loading, when it makes the editor frame count
  // one comment dialog.
  saved->GlobalProperties().mShowCommentsAfterLoading = true;
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Kit")));
  EXPECT_EQ(ArchiveEntryNames(UserPath("Kit.xkvi")),
            (std::vector<std::string>{"Instrument.xml", "SampleData/Sample00 (S0).flac",
                                      "SampleData/Sample03 (S3).flac"}));

  const TPtr<TKorvaneSong> other = NewSong();
  AddInstrumentWithSamples(*other, u"Old", {10});
  // Drops the steps that building the song may have recorded, so that the count after the load is
  // the load's own.
  other->ClearUndoHistory();
  {
    // The menu action's step.
    const TManeuverScope step(other.Get());
    ASSERT_TRUE(LoadInstrumentFile(*other, UserFolder(), TString(u"Kit.xkvi")));
  }

  TKorvaneInstrument* loaded = other->SelectedInstrument();
  ASSERT_NE(loaded, saved);
  TDocumentList<TSample>& samples = loaded->SampleGenerator().Samples();
  ASSERT_EQ(samples.Count(), 4);
  EXPECT_EQ(samples.At(0)->FrameCount(), 300);
  EXPECT_FALSE(samples.At(1)->HasSampleData());
  EXPECT_TRUE(samples.At(1)->mIsAlias.Value());
  EXPECT_FALSE(samples.At(2)->HasSampleData());
  EXPECT_EQ(samples.At(3)->FrameCount(), 500);
  const TSample& original = *saved->SampleGenerator().Samples().At(3);
  // Spot checks at frames 0, 37, up to 481, in the second channel. Exact equality of floats is
  // right here because flac is lossless.
  for (int64_t i = 0; i < 500; i += 37) {
    EXPECT_EQ(samples.At(3)->ChannelData(1)[i], original.ChannelData(1)[i]) << i;
  }
  // A user's file: the name is the file's, the preset is remembered, a preview is asked for.
  EXPECT_EQ(Utf8(loaded->mName.Value()), "Kit");
  // A file outside the user library is remembered by its bare name and with an empty library name.
  EXPECT_EQ(Utf8(loaded->GetSelectedPresetName()), "Kit");
  EXPECT_TRUE(loaded->GetSelectedPresetLibrary().IsEmpty());
  // Exactly one preview was asked for, with the value 0.
  EXPECT_EQ(mFileHandler->mPreviews, std::vector<int>{0});
  EXPECT_EQ(mEditorFrame->mCommentDialogs, 1);
  EXPECT_EQ(Utf8(loaded->XmlFilePath()), UserPath("Kit.xkvi"));
  // Samples of a user's file point at no file: the data lives in the song from now on.
  EXPECT_TRUE(samples.At(0)->mFileName.Value().IsEmpty());
  // One undo step replaced the old instrument.
  EXPECT_EQ(UndoStepCount(*other), 1);
  EXPECT_EQ(Utf8(other->UndoChain().UndoName()), "Replace Instrument");
  EXPECT_EQ(TakeStatusMessages().back(), (TRecordedStatus{"Instrument was successfully loaded.", 0}));
  // No document copy stays in the temporary folder.
  EXPECT_FALSE(std::filesystem::exists(TemporaryFolder() + "Instrument.xml"));
}

TEST_F(InstrumentFilesTest, SamplesOfAFactoryInstrumentReferToItsEntriesWithTheEntriesTimes) {
  // The factory library beside the test program; removed again, also after a failed check,
  // unless it was there before.
  struct TLibraryRemoval {
    // A destructor, because a failing ASSERT returns from the test at once and would skip a
    // removal written at the end.
    ~TLibraryRemoval() {
      if (mRemove) {
        GetFactoryLibraryPath().Remove();
      }
    }
    // Evaluated when the object is created, which has to stay before the folder is made below.
    // Asked later, the library would always exist and a real one would be taken for the test's
    // own.
    bool mRemove = !GetFactoryLibraryPath().Exists();
  } removal;
  TDirectory factory = GetFactoryLibraryPath();
  factory.Append(TString(u"Instruments"));
  ASSERT_TRUE(factory.Create(true));
  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Piano", {128});
  // Nothing saves into the factory library: the file comes there as the installer puts it.
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Piano")));
  const std::string archive = Utf8(factory.Path()) + "Piano.xkvi";
  std::filesystem::copy_file(UserPath("Piano.xkvi"), archive, std::filesystem::copy_options::overwrite_existing);

  ASSERT_TRUE(LoadInstrumentFile(*song, factory, TString(u"Piano.xkvi")));
  const TSample& sample = *song->SelectedInstrument()->SampleGenerator().Samples().At(0);
  // The reference is built from "//File:", the archive's path and the member's name, so the sample
  // can be found again inside the archive.
  EXPECT_EQ(Utf8(sample.mFileName.Value()), "//File:" + archive + "/SampleData/Sample00 (S0).flac");
  // The entry's stored time, as unzip lists it ("2026-12-17 14:05").
  std::string listing;
  // -Z switches unzip to its zipinfo listing and -T prints the time as plain digits, the form the
  // stamp below is built in.
  ASSERT_EQ(RunDocumentTool({"unzip", "-Z", "-T", archive, "SampleData/Sample00 (S0).flac"}, &listing), 0);
  const TDate date = sample.mFileModificationDate.Value();
  const TDayTime time = sample.mFileModificationDayTime.Value();
  char stamp[32];
  // Year, month and day, a dot, then hours, minutes and seconds: 15 characters and the closing
  // zero, well within the 32 of the buffer. The leading zeros matter, since the stamp is searched
  // as text.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d.%02d%02d%02d", date.Year(), date.Month(), date.Day(), time.Hours(),
                time.Minutes(), time.Seconds());
  EXPECT_NE(listing.find(stamp), std::string::npos) << listing << " lacks " << stamp;
  EXPECT_TRUE(sample.IsFileReferenceUnchanged()) << "the factory file still holds the data";
  // When the library was there before, the destructor above leaves it alone, so the one file added
  // to it has to go here.
  if (!removal.mRemove) {
    std::filesystem::remove(archive);
  }
}

TEST_F(InstrumentFilesTest, AFileInTheUserLibraryIsRememberedAsAUserPreset) {
  // The process id keeps test programs running side by side apart. The folder lies beside the
  // temporary folder, not in it.
  TDirectory library(TString((TemporaryFolder() + "../lumbo-user-library-" + std::to_string(::getpid()) + "/").c_str()));
  // A setting outside the fixture, so the test has to put it back itself at its end.
  SetConfiguredUserLibraryPath(library);
  TDirectory bass(library);
  bass.Append(TString(u"Instruments/Bass"));
  ASSERT_TRUE(bass.Create(true));
  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Fat", {64});
  ASSERT_TRUE(SaveInstrumentFile(*song, bass, TString(u"Fat")));

  ASSERT_TRUE(LoadInstrumentFile(*song, bass, TString(u"Fat.xkvi")));
  TKorvaneInstrument* loaded = song->SelectedInstrument();
  // The name is the path below "Instruments" without the extension, so presets of the same name in
  // different folders stay distinct.
  EXPECT_EQ(Utf8(loaded->GetSelectedPresetName()), "Bass/Fat");
  EXPECT_EQ(Utf8(loaded->GetSelectedPresetLibrary()), "User Library");
  EXPECT_FALSE(loaded->IsPresetModified());
  // Reset before the folder is removed, so that the setting never names a folder that is gone.
  SetConfiguredUserLibraryPath(TDirectory());
  library.Remove();
}

TEST_F(InstrumentFilesTest, TheStateRoadOnTheHostThreadKeepsTheInstrumentAndAsksForNothing) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* saved = AddInstrumentWithSamples(*song, u"State", {400, 0});
  // Together with the chain inserted below, this gives the document more to carry through the
  // round trip than a plain instrument.
  saved->SampleGenerator().InsertModulationSet(0);
  // On the user's road this flag opens the comment dialog, as an earlier test shows. Here the
  // count has to stay 0.
  saved->GlobalProperties().mShowCommentsAfterLoading = true;
  saved->SampleGenerator().InsertDeviceChain(0);
  // Taken before the save, so it is also the measure for whether anything was changed on the way.
  const std::string savedXml = InstrumentXml(*saved);
  const TPtr<TKorvaneSong> fresh = NewSong();
  // New songs draw their tempo, and an instrument is written with its song's tempo.
  fresh->GlobalSongData().mBeatsPerMin = song->GlobalSongData().mBeatsPerMin.Value();
  AddInstrumentWithSamples(*fresh, u"Empty", {});
  TakeStatusMessages();

  std::string bytes;
  // False until the load reports success. An ASSERT inside the lambda leaves only the lambda, and
  // this value then stops the test after the join.
  bool loadedOk = false;
  std::thread host([&] {
    // The thread is a new one and takes the gui role for as long as the lambda runs.
    const TScopedThreadRole gui(kThreadRoleGui);
    // Save: a unique ".xkvi" of the temporary folder, read back whole and deleted.
    const TString savedPath = UniqueTempFilePath(TemporaryDirectory(), TString(u".xkvi"));
    ASSERT_TRUE(SaveInstrumentFile(*song, TemporaryDirectory(), ExtractFileName(savedPath)));
    bytes = DocumentFileBytes(Utf8(savedPath));
    std::filesystem::remove(Utf8(savedPath));
    // Restore: the bytes into another unique file, loaded into the fresh song.
    const TString restoredPath = UniqueTempFilePath(TemporaryDirectory(), TString(u".xkvi"));
    std::ofstream(Utf8(restoredPath), std::ios::binary) << bytes;
    loadedOk = LoadInstrumentFile(*fresh, TemporaryDirectory(), ExtractFileName(restoredPath));
    std::filesystem::remove(Utf8(restoredPath));
  });
  // bytes and loadedOk are plain variables written by the other thread; reading them is in order
  // only after this join.
  host.join();

  ASSERT_TRUE(loadedOk);
  TKorvaneInstrument* restored = fresh->SelectedInstrument();
  // The name comes from the document. A file loaded from the user's folder is named after the
  // file, which here would give the unique temporary name.
  EXPECT_EQ(Utf8(restored->mName.Value()), "State");
  // Compares the whole document as text, so a difference in any written member shows up, not just
  // in those checked one by one.
  EXPECT_EQ(InstrumentXml(*restored), savedXml);
  EXPECT_EQ(restored->SampleGenerator().Samples().At(0)->FrameCount(), 400);
  EXPECT_TRUE(mFileHandler->mPreviews.empty());
  EXPECT_EQ(mEditorFrame->mCommentDialogs, 0);
  EXPECT_EQ(Utf8(restored->GetSelectedPresetName()), Utf8(saved->GetSelectedPresetName()));
  EXPECT_FALSE(restored->IsModified());
  // Nothing of the round trip is left in the temporary folder.
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryFolder())) {
    leftovers += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(leftovers, 0);
}

TEST_F(InstrumentFilesTest, AnInstrumentWithoutSetOrChainGetsOneOfEachAndItsSamplesPointThere) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* saved = AddInstrumentWithSamples(*song, u"Bare", {10, 20});
  // Both lists are emptied after the samples exist, so the saved document has samples but neither
  // a set nor a chain for them to refer to.
  saved->SampleGenerator().ModulationSets().Clear();
  saved->SampleGenerator().DeviceChains().Clear();
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Bare")));

  ASSERT_TRUE(LoadInstrumentFile(*song, UserFolder(), TString(u"Bare.xkvi")));
  TInstrumentSampleGenerator& generator = song->SelectedInstrument()->SampleGenerator();
  EXPECT_EQ(generator.ModulationSets().Count(), 1);
  EXPECT_EQ(generator.DeviceChains().Count(), 1);
  for (int i = 0; i < generator.Samples().Count(); ++i) {
    // 0 is the index of the one set and the one chain that loading added.
    EXPECT_EQ(generator.Samples().At(i)->mModulationSetIndex.Value(), 0);
    EXPECT_EQ(generator.Samples().At(i)->mDeviceChainIndex.Value(), 0);
  }
}

TEST_F(InstrumentFilesTest, FailuresBeforeInstallingLeaveTheSongUntouched) {
  const TPtr<TKorvaneSong> song = NewSong();
  // Kept as a pointer: the checks below ask for the very same object, not for an equal one.
  TKorvaneInstrument* kept = AddInstrumentWithSamples(*song, u"Kept", {10});
  std::ofstream(UserPath("Text.xkvi")) << "no archive";
  WriteTestArchive(UserPath("NoDocument.xkvi"), {{"Readme.txt", "no document"}});
  // The root element is never closed, so the archive is readable and the failure comes from the
  // XML parser.
  WriteTestArchive(UserPath("BrokenXml.xkvi"), {{"Instrument.xml", "<KorvaneInstrument doc_version=\"0\"><Name>x</Name>"}});
  // The text is a std::string because one of the messages contains a path known only at run time.
  struct TLoadFailureCase {
    const char* mFile;
    std::string mText;
  };
  // The doubled dot in the first text is expected: the inner message ends with one and the
  // surrounding sentence adds its own.
  const TLoadFailureCase cases[] = {
      {"Missing.xkvi", "Loading failed with the error:\nFailed to open the zip archive '" + UserPath("Missing.xkvi") +
                           "' for reading.."},
      // The zip layer refuses what it cannot read with its own text.
      {"Text.xkvi", "Loading failed with the error:\nFailed to locate zip central dir record (probably the file got "
                    "corrupted)."},
      {"NoDocument.xkvi", "Loading failed with the error:\nThe specified archive does not contain a document!."},
  };
  song->ClearUndoHistory();
  const TManeuverScope step(song.Get());
  for (const TLoadFailureCase& test : cases) {
    SCOPED_TRACE(test.mFile);
    // Empties the record, so that the message examined below cannot stem from the row before.
    TakeStatusMessages();
    EXPECT_FALSE(LoadInstrumentFile(*song, UserFolder(), TString(test.mFile)));
    EXPECT_EQ(song->SelectedInstrument(), kept);
    const TRecordedStatus status = TakeStatusMessages().back();
    EXPECT_EQ(status.mText, test.mText);
    EXPECT_EQ(status.mSeverity, 2);
  }
  // A broken document names the member inside the archive, not the extracted copy.
  TakeStatusMessages();
  EXPECT_FALSE(LoadInstrumentFile(*song, UserFolder(), TString(u"BrokenXml.xkvi")));
  EXPECT_EQ(song->SelectedInstrument(), kept);
  const std::string text = TakeStatusMessages().back().mText;
  EXPECT_NE(text.find(UserPath("BrokenXml.xkvi") + "/Instrument.xml"), std::string::npos) << text;
  EXPECT_EQ(text.find(TemporaryFolder()), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(TemporaryFolder() + "Instrument.xml"));
  // A refused load must not leave an undo step that would change nothing.
  EXPECT_EQ(UndoStepCount(*song), 0);
}

// A host's state is restored from a file of the temporary folder: a failure names that file by
// its own path, and a member inside it by the file's path and the member's name.
TEST_F(InstrumentFilesTest, AFailingFileInTheTemporaryFolderIsNamedByItsOwnPath) {
  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Kept", {10});
  const std::string missing = TemporaryFolder() + "Missing.xkvi";
  const std::string broken = TemporaryFolder() + "BrokenXml.xkvi";
  WriteTestArchive(broken, {{"Instrument.xml", "<KorvaneInstrument doc_version=\"0\"><Name>x</Name>"}});
  song->ClearUndoHistory();
  const TManeuverScope step(song.Get());
  TakeStatusMessages();
  EXPECT_FALSE(LoadInstrumentFile(*song, TemporaryDirectory(), TString(u"Missing.xkvi")));
  EXPECT_EQ(TakeStatusMessages().back().mText,
            "Loading failed with the error:\nFailed to open the zip archive '" + missing + "' for reading..");
  EXPECT_FALSE(LoadInstrumentFile(*song, TemporaryDirectory(), TString(u"BrokenXml.xkvi")));
  const std::string text = TakeStatusMessages().back().mText;
  EXPECT_NE(text.find(broken + "/Instrument.xml"), std::string::npos) << text;
  // Guards against a name put together from the archive's path and its own file name, as if the
  // archive were a member of itself.
  EXPECT_EQ(text.find(broken + "/BrokenXml.xkvi"), std::string::npos) << text;
  std::filesystem::remove(broken);
}

TEST_F(InstrumentFilesTest, SampleMembersAreFoundByTheNumberInTheirNameAndBadOnesAreReportedOneByOne) {
  const TPtr<TKorvaneSong> song = NewSong();
  // Three empty samples give the document three places and the saved archive no sample members, so
  // data found later can only come from the crafted ones.
  TKorvaneInstrument* saved = AddInstrumentWithSamples(*song, u"Table", {0, 0, 0});
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Table")));
  std::string documentXml;
  ASSERT_EQ(RunDocumentTool({"unzip", "-p", UserPath("Table.xkvi"), "Instrument.xml"}, &documentXml), 0);
  TSample source;
  FillSample(source, 64, 1, 16, 22050);
  const std::string wavePath = TemporaryFolder() + "source.wav";
  source.SaveToFile(TString(wavePath.c_str()), false, false);
  const std::string wave = DocumentFileBytes(wavePath);
  std::filesystem::remove(wavePath);
  (void)saved;
  // "Sample 1" fills position 1 and "sample02" position 2: a space before the number and the
  // word's case do not matter, nor does the case of "instrument.XML". The case of the folder does,
  // so "sampledata/Sample00" is passed over, as are the deeper folder and the bare folder entry.
  // "Foo" has no number and 5 lies beyond the three samples; these two are reported.
  WriteTestArchive(UserPath("Crafted.xkvi"), {
                                                 {"instrument.XML", documentXml},
                                                 {"SampleData/Sample 1 (gap before).wav", wave},
                                                 {"sampledata/Sample00 (other case).wav", wave},
                                                 {"SampleData/Foo.wav", wave},
                                                 {"SampleData/Sample5 (beyond).wav", wave},
                                                 {"SampleData/Deeper/Sample00 (x).wav", wave},
                                                 {"SampleData/", ""},
                                                 {"SampleData/sample02 (last).wav", wave},
                                             });
  TakeStatusMessages();

  ASSERT_TRUE(LoadInstrumentFile(*song, UserFolder(), TString(u"Crafted.xkvi")));

  TDocumentList<TSample>& samples = song->SelectedInstrument()->SampleGenerator().Samples();
  ASSERT_EQ(samples.Count(), 3);
  // Two members are named Sample00, but neither lies directly in "SampleData/", so position 0
  // stays empty.
  EXPECT_FALSE(samples.At(0)->HasSampleData());
  EXPECT_EQ(samples.At(1)->FrameCount(), 64);
  EXPECT_EQ(samples.At(1)->SampleRate(), 22050);
  EXPECT_EQ(samples.At(2)->FrameCount(), 64);
  // One message per bad member, in the archive's order, while the load as a whole succeeds.
  // Members that are passed over give no message.
  EXPECT_EQ(TakeErrorStatusTexts(), (std::vector<std::string>{
                        "Loading of sample 'SampleData/Foo.wav' failed with the error:\n\n"
                        "Invalid sample reference. Sample index is out of bounds!.",
                        "Loading of sample 'SampleData/Sample5 (beyond).wav' failed with the error:\n\n"
                        "Invalid sample reference. Sample index is out of bounds!.",
                    }));
  // Members are extracted to unique files only, and none stays.
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryFolder())) {
    EXPECT_EQ(entry.path().filename().string().find("Sample"), std::string::npos) << entry.path();
  }
}

// FLAC members are decoded from the archive in memory: what they decode to and how damaged
// ones fail is what a decode of an extracted file gives, nothing is left in the temporary
// folder, and a member with a CRC error leaves the members after it readable.
TEST_F(InstrumentFilesTest, FlacMembersDecodedFromMemoryLoadOrFailAsExtractedFiles) {
  const TPtr<TKorvaneSong> song = NewSong();
  // Four samples, one place for each kind of member crafted below: good, no flac at all, wrong
  // CRC, cut off.
  TKorvaneInstrument* saved = AddInstrumentWithSamples(*song, u"Damaged", {5000, 5000, 5000, 5000});
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Damaged")));
  std::string documentXml;
  ASSERT_EQ(RunDocumentTool({"unzip", "-p", UserPath("Damaged.xkvi"), "Instrument.xml"}, &documentXml), 0);
  TSample& source = *saved->SampleGenerator().Samples().At(0);
  std::vector<uint8_t> encoded;
  // Gives the encoded flac in memory, so the same bytes can be packed whole, cut in half and with
  // a wrong CRC.
  source.SaveToMemory(encoded, true, false);
  const std::string flac(encoded.begin(), encoded.end());
  // The load replaces the instrument: what its first sample held is kept apart.
  const std::vector<float> left(source.ChannelData(0), source.ChannelData(0) + source.FrameCount());
  const std::string cut = flac.substr(0, flac.size() / 2);
  const std::string crcMember = "SampleData/Sample02 (crc).flac";
  const std::string path = UserPath("Crafted.xkvi");
  WriteTestArchive(path, {
                             {"Instrument.xml", documentXml},
                             {"SampleData/Sample00 (good).flac", flac},
                             {"SampleData/Sample01 (text).flac", std::string(3000, 'x')},
                             {crcMember, flac},
                             {"SampleData/Sample03 (cut).flac", cut},
                         });
  // The CRC of one member, in its local and its central header, no longer matches its data.
  std::string bytes = DocumentFileBytes(path);
  // The name occurs first in the member's local header and again in the central directory at the
  // end of the archive.
  const std::size_t local = bytes.find(crcMember);
  const std::size_t central = bytes.find(crcMember, local + 1);
  ASSERT_NE(central, std::string::npos);
  // The name follows 30 fixed bytes in the local header, whose CRC is at offset 14, and 46 fixed
  // bytes in the central one, whose CRC is at offset 16. Flipping the same bit in both keeps the
  // headers in agreement, so the mismatch shows only against the data.
  bytes[local - 30 + 14] ^= 0x01;
  bytes[central - 46 + 16] ^= 0x01;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // Counts what is in the folder already, since the fixture may keep something there; the load
  // must not change the number.
  const auto beforeLoad = std::distance(std::filesystem::directory_iterator(TemporaryFolder()),
                                        std::filesystem::directory_iterator());
  TakeStatusMessages();

  ASSERT_TRUE(LoadInstrumentFile(*song, UserFolder(), TString(u"Crafted.xkvi")));

  TDocumentList<TSample>& samples = song->SelectedInstrument()->SampleGenerator().Samples();
  ASSERT_EQ(samples.Count(), 4);
  const int64_t frames = static_cast<int64_t>(left.size());
  ASSERT_EQ(samples.At(0)->FrameCount(), frames);
  // Bit for bit, as lossless coding allows. The comparison covers the first channel.
  EXPECT_EQ(std::memcmp(samples.At(0)->ChannelData(0), left.data(), left.size() * sizeof(float)), 0);
  EXPECT_FALSE(samples.At(1)->HasSampleData());
  EXPECT_FALSE(samples.At(2)->HasSampleData());
  // Cut off inside its first block (4096 of the 5000 frames, most of the bytes): the sample
  // ends where the decodable frames end, here before the first one; the log names the file.
  EXPECT_EQ(samples.At(3)->FrameCount(), 0);
  EXPECT_FALSE(samples.At(3)->HasSampleData());
  // Two messages for three damaged members: the cut one ends up without data but adds no error
  // status. That it was reached at all shows that reading went on after the CRC error.
  EXPECT_EQ(TakeErrorStatusTexts(), (std::vector<std::string>{
                                        "Loading of sample 'SampleData/Sample01 (text).flac' failed with the error:\n\n"
                                        "Failed to open the FLAC file (Failed to read the meta data)..",
                                        "Loading of sample 'SampleData/Sample02 (crc).flac' failed with the error:\n\n"
                                        "CRC error!.",
                                    }));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(TemporaryFolder()), std::filesystem::directory_iterator()),
            beforeLoad);
}

TEST(SampleMemberIndexTest, TheNumberAfterTheWordIsRead) {
  struct TIndexCase {
    const char16_t* mPart;
    bool mRead;
    int mIndex;
  };
  // The word has to come first, in any case, followed by optional spaces and then digits. "Sample
  // (7)" fails at the parenthesis and "SampleSample3" at the second word, although both hold a
  // number further on.
  const TIndexCase cases[] = {
      {u"Sample00 (x).flac", true, 0}, {u"Sample5 (x).wav", true, 5},   {u"sample 12.wav", true, 12},
      {u"Foo.wav", false, -1},         {u"Sample (7).wav", false, -1},  {u"SampleSample3", false, -1},
      {u"Instrument03 (Bass)", false, -1},
  };
  for (const TIndexCase& test : cases) {
    // Starts at -1, the value the failing rows expect to find afterwards.
    int index = -1;
    EXPECT_EQ(ReadSampleMemberIndex(TString(test.mPart), u"Sample", index), test.mRead)
        << TString(test.mPart).ToStdString(TString::kEncodingUtf8);
    EXPECT_EQ(index, test.mIndex);
  }
  int index = -1;
  // The name refused above is read once the word asked for is its own: "03" gives 3.
  EXPECT_TRUE(ReadSampleMemberIndex(TString(u"Instrument03 (Bass)"), u"Instrument", index));
  EXPECT_EQ(index, 3);
}

}  // namespace

// A damaged archive whose document member is marked as a folder (MS-DOS attributes) is refused
// without leaving that folder where every later save's check copies the document.
TEST_F(InstrumentFilesTest, ADocumentMemberMarkedAsAFolderIsRefusedAndLaterSavesStillCheckOut) {
  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Kit", {1000});
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Kit")));
  std::string bytes;
  {
    // The inner block closes the file once its bytes are read.
    std::ifstream file(UserPath("Kit.xkvi"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The signature that starts a central directory record. The length 4 is given so that exactly
  // these bytes are taken. The document is the first entry, so the first record found is its own.
  const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  // Makes sure that the record is the document's before bytes at fixed offsets are changed; the
  // name follows 46 fixed bytes.
  ASSERT_EQ(bytes.compare(central + 46, 14, "Instrument.xml"), 0);
  // This byte names the system whose rules apply to the attributes, so the folder mark below
  // counts only together with it.
  bytes[central + 5] = 0;       // made by MS-DOS
  bytes[central + 38] = 0x10;  // the directory attribute
  std::ofstream(UserPath("Folder.xkvi"), std::ios::binary) << bytes;

  EXPECT_FALSE(LoadInstrumentFile(*song, UserFolder(), TString(u"Folder.xkvi")));
  EXPECT_FALSE(std::filesystem::exists(Utf8(TemporaryDirectory().Path()) + "Instrument.xml"));
  // The undamaged file is checked after the refused load, because a folder left under the
  // document's name would make this check fail for a good archive.
  EXPECT_TRUE(ValidateDocumentFile(TString(UserPath("Kit.xkvi").c_str())));
}
