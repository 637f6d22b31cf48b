/*
 * Loads songs of the old binary format and checks what they turn into, or with which text they are
 * refused. Bytes come from the seed song of LegacyLoaderSongFile with a few stored fields changed,
 * or from a damaged file of the test data. They go straight from memory into ReadLegacySongFile,
 * or through a file in the user folder into LoadLegacySongFile, which also sets the current
 * document and reports errors as status messages. Expected counts such as four patterns and two
 * sequencer tracks belong to that seed, so a change to it shows up in several tests here.
 */
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/SongFiles.h"
#include "formats/documents/legacy/LegacySongFile.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/GlobalSongData.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"
#include "tests/formats/documents/legacy/LegacySongWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <time.h>

namespace {

// Read gives up a refused song and keeps the text, while ReadInto gives up the text and keeps the
// song. Which one a test uses depends on what it has to look at after a refusal.
class LegacySongFileTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    RegisterLegacyDeviceTestKinds();
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // The stream is a temporary, so it is closed and flushed at the end of this statement. A
    // loader that opens the file next finds all of its bytes.
    std::ofstream(UserPath(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }
  // The song the stored file reads into, or the refusal's text.
  static TPtr<TKorvaneSong> Read(const TLegacyStoredSong& stored, std::string* refusal = nullptr) {
    TLegacyMemoryFile file(LegacySongFileBytes(stored).Data());
    try {
      // The reader gets a function that makes the song, not a song, so each read fills a new one.
      // Only a TReadableException becomes an empty pointer below; any other exception leaves this
      // helper and fails the test.
      return ReadLegacySongFile(file.File(), [] { return TPtr<TKorvaneSong>(new TKorvaneSong(4)); });
    } catch (const TReadableException& exception) {
      if (refusal) {
        *refusal = Utf8(exception.Message());
      }
      return TPtr<TKorvaneSong>();
    }
  }
  // A damaged song of the tests' data.
  static std::vector<uint8_t> DamagedSong(const std::string& name) {
    // A file that cannot be opened gives an empty vector, not an error here, so the callers' own
    // checks have to notice it.
    std::ifstream stream(std::string(LUMBO_TEST_DATA_DIR) + "/documents/legacy/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  }
  // The song the bytes were read into, also when they were refused.
  static TPtr<TKorvaneSong> ReadInto(const std::vector<uint8_t>& bytes) {
    // Static so that the lambda below can assign it without a capture. The helper is therefore not
    // reentrant.
    static TPtr<TKorvaneSong> made;
    // Cleared before the read, so that a refusal that comes before the reader asks for its song
    // returns an empty pointer and not the song of an earlier call.
    made = nullptr;
    TLegacyMemoryFile file(bytes);
    try {
      ReadLegacySongFile(file.File(), [] { return made = TPtr<TKorvaneSong>(new TKorvaneSong(4)); });
    } catch (const TReadableException&) {
    }
    // The song moves to a local pointer and the static is cleared, so that it does not keep the
    // song alive until the next call.
    const TPtr<TKorvaneSong> song = made;
    made = nullptr;
    return song;
  }
  // The least thread time of three reads of the bytes.
  static double CheapestReadSeconds(const std::vector<uint8_t>& bytes) {
    // This start value is not compared with anything: the first round replaces it. Otherwise the
    // minimum would stay at 0.
    double cheapest = 0.0;
    for (int i = 0; i < 3; ++i) {
      timespec start{};
      timespec end{};
      // The clock counts the processor time of this thread alone, so waiting and other threads do
      // not add to it. The least of three rounds leaves out a round that was slowed down. Making
      // and freeing the song are part of the measured time.
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      ReadInto(bytes);
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
      // The nanosecond difference is negative when the clock passes a full second, and the sum is
      // still right: from 1.9 s to 2.1 s it is 1 - 0.8 = 0.2 s.
      const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                             1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
      cheapest = i == 0 ? seconds : std::min(cheapest, seconds);
    }
    return cheapest;
  }
  // Where the first "PatternSequence01" marker's song length is stored; 0 when none is.
  static std::size_t LengthOffset(const std::vector<uint8_t>& bytes) {
    static const char kMarker[] = "PatternSequence01";
    // The size of kMarker includes its NUL, so the search asks for 18 bytes, the 17 characters and
    // the zero after them. A longer name that starts the same way does not match.
    const auto found = std::search(bytes.begin(), bytes.end(), kMarker, kMarker + sizeof kMarker);
    // The result lies just behind the marker's NUL. A marker at the very start would give 18, so 0
    // cannot be mistaken for a real offset.
    return found == bytes.end() ? 0 : static_cast<std::size_t>(found - bytes.begin()) + sizeof kMarker;
  }
  std::string SongXml(const std::string& archive) const {
    std::string xml;
    // With -p unzip writes the member to its standard output, which ends up in the string. A
    // failure is recorded without ending the test, and the caller then compares whatever text
    // arrived.
    EXPECT_EQ(RunDocumentTool({"unzip", "-p", UserPath(archive), "Song.xml"}, &xml), 0);
    return xml;
  }
};

// Each range is represented by one magic on an otherwise equal song, so a difference between the
// two results comes from the version alone.
TEST_F(LegacySongFileTest, BothVersionRangesLoadAsTheCurrentSongAndReloadEqualFromTheirSave) {
  const struct {
    const char* mMagic;
    bool mInitialAutomation;
  } kCases[] = {{"KVN016", true}, {"KVN018", false}};
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.mMagic);
    TLegacyStoredSong stored = LegacyLoaderSongFile();
    stored.mMagic = entry.mMagic;
    WriteFile("Old.kvn", LegacySongFileBytes(stored).Data());
    // Messages left by the setup or by the previous round's save and load are taken away first, so
    // the check after the load sees this load's errors only.
    TakeStatusMessages();
    ASSERT_TRUE(LoadLegacySongFile(UserFolder(), TString(u"Old.kvn")));
    EXPECT_TRUE(TakeErrorStatusTexts().empty());
    // This pointer keeps the first song alive through the reload below. The new document therefore
    // cannot get the same address, and comparing the two addresses proves that a new song was
    // made.
    const TPtr<TKorvaneSong> song = mEditorFrame->mCurrentDocument;
    ASSERT_TRUE(song);
    ASSERT_EQ(TKorvaneSong::Instance(), song.Get());
    TGlobalSongData& data = song->GlobalSongData();
    EXPECT_EQ(Utf8(data.mSongName.Value()), "Old Song");
    EXPECT_EQ(Utf8(data.mArtist.Value()), "Someone");
    ASSERT_EQ(data.mSongComments.Count(), 2);
    EXPECT_EQ(Utf8(data.mSongComments.At(1)->Value()), "Second line");
    EXPECT_FLOAT_EQ(data.mBeatsPerMin.Value(), 140.0f);
    EXPECT_EQ(data.mTicksPerLine.Value(), 6);
    EXPECT_FALSE(data.mAdjustVstTempoWithTPL.Value());
    EXPECT_EQ(song->GetSequencerTrackCount(), 2);
    EXPECT_EQ(Utf8(song->Tracks().At(0)->mName.Value()), "Drums");
    EXPECT_EQ(song->PatternPool().NumberOfPatterns(), 4);
    EXPECT_EQ(song->PatternSequence().EntryCount(), 4);
    EXPECT_EQ(song->PatternSequence().LoopSelection().mCursorPos.Value(), 1);
    EXPECT_EQ(song->PatternSequence().LoopSelection().mRangePos.Value(), 2);
    // The 126 empty instruments after "Pad" are gone; the samples hold the decoded deltas.
    ASSERT_EQ(song->Instruments().Count(), 2);
    EXPECT_EQ(song->Instruments().At(0)->SampleGenerator().Samples().At(0)->FrameCount(), 3);
    EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "Pad");
    EXPECT_EQ(song->Instruments().At(1)->SampleGenerator().Samples().At(0)->ChannelCount(), 2);
    // Pattern 1 automates a mixer parameter: early songs state its value in the first pattern
    // too.
    EXPECT_EQ(song->PatternPool().PatternTrackAt(0, 0)->Automation().EnvelopeCount(), entry.mInitialAutomation ? 1 : 0);
    EXPECT_EQ(song->PatternPool().PatternTrackAt(1, 0)->Automation().EnvelopeCount(), 1);
    // Reading and converting change the song many times, but none of this may be left for the user
    // to undo.
    EXPECT_EQ(song->UndoChain().Count(), 0);

    // The song is saved in the current format, loaded and saved again, and both Song.xml texts
    // must be equal to the byte. This covers stored fields that are not checked one by one above.
    // Samples kept beside Song.xml in the archive are not compared.
    ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Saved"), nullptr));
    EXPECT_EQ(RunDocumentTool({"unzip", "-tq", UserPath("Saved.xkvs")}, nullptr), 0);
    const std::string saved = SongXml("Saved.xkvs");
    std::ofstream(UserPath("Song.xml"), std::ios::binary) << saved;
    // With --noout xmllint prints no document and just reports whether the text is well-formed
    // XML.
    EXPECT_EQ(RunDocumentTool({"xmllint", "--noout", UserPath("Song.xml")}, nullptr), 0);
    ASSERT_TRUE(LoadSongFile(UserFolder(), TString(u"Saved.xkvs")));
    ASSERT_NE(mEditorFrame->mCurrentDocument.Get(), song.Get());
    ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Again"), nullptr));
    EXPECT_EQ(SongXml("Again.xkvs"), saved);
  }
}

TEST_F(LegacySongFileTest, EdgeCasesOfTheSectionsReadAsTheFormatDefinesThem) {
  // The two output pairs give the routing cases at the end of the table a device with more than
  // one output. The object is declared outside the loop so that it lasts through every read.
  TFakeAudioAndMidiDevices devices;
  devices.mAudioDeviceOpen = true;
  devices.mAudioDeviceRunning = true;
  devices.mOutputPairNames = {TString(u"Out 1/2"), TString(u"Out 3/4")};
  // A case changes a new copy of the seed through mStore and looks at the finished song through
  // mCheck. The magic of the first case is given with its length of 9, because a std::string made
  // from the bare literal would end at the NUL and lose the three bytes behind it.
  const struct {
    const char* mName;
    std::function<void(TLegacyStoredSong&)> mStore;
    std::function<void(const TKorvaneSong&)> mCheck;
  } kCases[] = {
      {"magic KVN04 with three bytes after its NUL",
       [](TLegacyStoredSong& s) { s.mMagic = std::string("KVN04\0abc", 9); },
       // An early song: the first pattern states the automated value.
       [](const TKorvaneSong& song) {
         EXPECT_EQ(song.PatternPool().PatternTrackAt(0, 0)->Automation().EnvelopeCount(), 1);
       }},
      {"loop beyond the song's end",
       [](TLegacyStoredSong& s) {
         s.mLoopFirst = 5;
         s.mLoopLast = 2;
       },
       [](const TKorvaneSong& song) {
         // The stored pair 5 and 2 comes out in ascending order, with the end held to the last of
         // the four entries: 2 and 3.
         EXPECT_EQ(song.PatternSequence().LoopSelection().mCursorPos.Value(), 2);
         EXPECT_EQ(song.PatternSequence().LoopSelection().mRangePos.Value(), 3);
       }},
      {"no loop",
       [](TLegacyStoredSong& s) { s.mLoopFirst = -1; },
       [](const TKorvaneSong& song) {
         // A first position of -1 means no loop and is kept as it is. It is not sorted or clamped,
         // and the other end keeps the seed's 2.
         EXPECT_EQ(song.PatternSequence().LoopSelection().mCursorPos.Value(), -1);
         EXPECT_EQ(song.PatternSequence().LoopSelection().mRangePos.Value(), 2);
       }},
      {"entries naming patterns the song lacks or beyond the list",
       [](TLegacyStoredSong& s) { s.mSequence = {9, 1}; },
       [](const TKorvaneSong& song) {
         // The song has four patterns, so the stored 9 is held to the last one, index 3. The list
         // names two entries, and entry 3, which it does not reach, gets pattern 0.
         EXPECT_EQ(song.PatternSequence().EntryAt(0)->mPattern.Value(), 3);
         EXPECT_EQ(song.PatternSequence().EntryAt(1)->mPattern.Value(), 1);
         EXPECT_EQ(song.PatternSequence().EntryAt(3)->mPattern.Value(), 0);
       }},
      {"no GlobalSongData00",
       [](TLegacyStoredSong& s) { s.mGlobalSongData = false; },
       [](const TKorvaneSong& song) { EXPECT_TRUE(song.GlobalSongData().mAdjustVstTempoWithTPL.Value()); }},
      {"all outputs 0",
       [](TLegacyStoredSong& s) { s.mOutputs = {0, 0, 0}; },
       [](const TKorvaneSong& song) {
         // Zeros alone leave the routing at 0. Once one stored output is not zero, as in the next
         // case, a stored 0 becomes 1 while the stored 2 stays 2.
         EXPECT_EQ(song.Tracks().At(0)->mTrackRouting.Value(), 0);
         EXPECT_EQ(song.Tracks().At(1)->mTrackRouting.Value(), 0);
       }},
      {"one output 2 of two",
       [](TLegacyStoredSong& s) { s.mOutputs = {0, 2, 0}; },
       [](const TKorvaneSong& song) {
         EXPECT_EQ(song.Tracks().At(0)->mTrackRouting.Value(), 1);
         EXPECT_EQ(song.Tracks().At(1)->mTrackRouting.Value(), 2);
       }},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.mName);
    TLegacyStoredSong stored = LegacyLoaderSongFile();
    entry.mStore(stored);
    std::string refusal;
    const TPtr<TKorvaneSong> song = Read(stored, &refusal);
    // Stops before the check dereferences an empty pointer, and shows the refusal's text as the
    // reason.
    ASSERT_TRUE(song) << refusal;
    entry.mCheck(*song);
  }
}

TEST_F(LegacySongFileTest, MagicsOutsideTheTableAndShortFilesAreRefusedWithTheirTexts) {
  TLegacyStoredSong stored = LegacyLoaderSongFile();
  stored.mMagic = "KVN019";
  std::string refusal;
  EXPECT_FALSE(Read(stored, &refusal));
  EXPECT_EQ(refusal, Utf8(ExpandProductPlaceholders(TString(u"This is not a $MProductString file!"))));
  // Three bytes are fewer than the nine that the magic takes up, so even a correct beginning is
  // refused.
  TLegacyMemoryFile empty({'K', 'V', 'N'});
  EXPECT_THROW(ReadLegacySongMagic(empty.File()), TReadableException);
  // The number after the magic's leading 0 counts on past 9, so "KVN09" gives 5 and "KVN010" gives
  // 6. These pairs hold both ends of the range and the step between one and two digits.
  const std::pair<const char*, int> kMagics[] = {{"KVN04", 0}, {"KVN09", 5}, {"KVN010", 6}, {"KVN018", 14}};
  for (const auto& [magic, version] : kMagics) {
    TLegacyWriter bytes;
    TLegacyMemoryFile file(bytes.Text(9, magic).Data());
    EXPECT_EQ(ReadLegacySongMagic(file.File()), version) << magic;
  }
  EXPECT_EQ(Utf8(LegacySongVersionText(12)), "1.28 song");
  // Version 12 is the last early one. The two lines hold the border from both sides.
  EXPECT_TRUE(IsEarlyLegacySong(12));
  EXPECT_FALSE(IsEarlyLegacySong(13));
}

TEST_F(LegacySongFileTest, TheOldestHeaderKeepsANameOfTwentyCharactersWithoutItsNul) {
  TLegacyWriter bytes;
  // The title fills its 20 bytes to the last one, so the reader has to stop at the field's width
  // and not at a NUL, or it would run on into "Artist". After the three text fields come the
  // number of comments and the one comment.
  bytes.Text(20, "Twenty characters!!!").Text(20, "Artist").Text(20, "").Int32(1).AnsiString("Hi");
  TLegacyMemoryFile file(bytes.Data());
  const TPtr<TKorvaneSong> song = NewSong();
  ReadLegacySongHeader(file.File(), *song, 0);
  EXPECT_EQ(Utf8(song->GlobalSongData().mSongName.Value()), "Twenty characters!!!");
  EXPECT_EQ(Utf8(song->GlobalSongData().mArtist.Value()), "Artist");
  ASSERT_EQ(song->GlobalSongData().mSongComments.Count(), 1);
  // Nothing may be left over: a wrong field width would leave bytes here or fail before.
  EXPECT_EQ(LegacyBytesLeft(file.File()), 0);
}

TEST_F(LegacySongFileTest, AWrongSectionNameIsReportedAndThePreviousSongStaysCurrent) {
  const TPtr<TKorvaneSong> previous = NewSong();
  mEditorFrame->mCurrentDocument = previous;
  TLegacyStoredSong stored = LegacyLoaderSongFile();
  stored.mRenamedSection = std::make_pair(4, std::string("TrackDsp V04"));
  WriteFile("Wrong.kvn", LegacySongFileBytes(stored).Data());
  std::vector<uint8_t> shortFile = LegacySongFileBytes(LegacyLoaderSongFile()).Data();
  // Half of a good file begins correctly and then ends in the middle, so the refusal comes from
  // the missing bytes and not from the magic.
  shortFile.resize(shortFile.size() / 2);
  WriteFile("Short.kvn", shortFile);
  // The three files fail at different stages: in a section's name, at the end of the data, and on
  // opening, since "Missing.kvn" is not written at all.
  const std::pair<const char*, const char*> kCases[] = {
      {"Wrong.kvn", "A DSP Chain chunk was expected but was not found!"},
      {"Short.kvn", "Unexpected end of file!"},
      {"Missing.kvn", "The file is not accessible!"}};
  for (const auto& [name, text] : kCases) {
    SCOPED_TRACE(name);
    TakeStatusMessages();
    EXPECT_FALSE(LoadLegacySongFile(UserFolder(), TString(name)));
    // Comparing the whole list also proves that a failure is reported once. The frame adds its own
    // full stop, so the message ends in "!.".
    EXPECT_EQ(TakeErrorStatusTexts(), std::vector<std::string>{std::string("Loading failed with the error:\n") + text + "."});
    EXPECT_EQ(mEditorFrame->mCurrentDocument.Get(), previous.Get());
  }
}

// The damaged songs the fuzzer found (tests/data/documents/legacy/): a few thousand bytes that
// claim thousands of send tracks, or a song length of ten thousand, once took minutes to load.
// Each is refused with a readable message, and without doing what it claims: no send track is
// made, and the long sequence costs about what a short one does.
TEST_F(LegacySongFileTest, DamagedSongsAreRefusedReadablyWithoutTheWorkTheyClaim) {
  // The second file is refused at the song properties, after its sequence was read. This is why
  // the sequence can be counted and timed below although the load fails.
  const std::pair<const char*, const char*> kCases[] = {
      {"thousands-of-send-tracks.bin", "The song stores 5631 send tracks, more than the 256 it can have!"},
      {"song-length-sequence-rescans.bin", "A song properties chunk was expected but was not found!"},
  };
  for (const auto& [name, text] : kCases) {
    SCOPED_TRACE(name);
    WriteFile(name, DamagedSong(name));
    TakeStatusMessages();
    EXPECT_FALSE(LoadLegacySongFile(UserFolder(), TString(name)));
    EXPECT_EQ(TakeErrorStatusTexts(),
              std::vector<std::string>{std::string("Loading failed with the error:\n") + text + "."});
  }

  // The send tracks are refused before any track is made.
  const TPtr<TKorvaneSong> fresh = NewSong();
  // ReadInto is used because it hands out the song as it was at the moment of the refusal. Read
  // would return an empty pointer.
  const TPtr<TKorvaneSong> refused = ReadInto(DamagedSong("thousands-of-send-tracks.bin"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Tracks().Count(), fresh->Tracks().Count());
  // The one track counted here is the master.
  EXPECT_EQ(refused->GetMasterAndSendTrackCount(), 1);

  // The sequence of ten thousand entries (the longest a song is read with) against the same file
  // with a quarter of that length, in one run: one entry at a time, each compared the used
  // patterns of all before it, and four times the entries took thirteen times as long.
  std::vector<uint8_t> bytes = DamagedSong("song-length-sequence-rescans.bin");
  const std::size_t length = LengthOffset(bytes);
  // An offset of 0 means that the marker was not found. Going on would write the new length over
  // the start of the file.
  ASSERT_NE(length, 0u);
  const TPtr<TKorvaneSong> longSong = ReadInto(bytes);
  ASSERT_TRUE(longSong);
  EXPECT_EQ(longSong->PatternSequence().EntryCount(), kLegacyMaxSongLength);
  const double longSeconds = CheapestReadSeconds(bytes);
  const int32_t quarter = kLegacyMaxSongLength / 4;
  // The length is replaced in place, so both files have the same size and the same bytes
  // everywhere else. The copy by memcpy works at any alignment.
  std::memcpy(&bytes[length], &quarter, sizeof quarter);
  // Shows that the written bytes really are the length the reader uses; without this the
  // comparison of times would mean nothing.
  EXPECT_EQ(ReadInto(bytes)->PatternSequence().EntryCount(), quarter);
  const double quarterSeconds = CheapestReadSeconds(bytes);
  // With four times the entries, work that grows evenly takes about 4 times as long, and work that
  // grows with the square up to 16 times. The limit of 8 lies between them. Comparing two reads of
  // one run keeps the speed of the machine out of it.
  EXPECT_LT(longSeconds, 8.0 * quarterSeconds) << longSeconds << " s against " << quarterSeconds << " s";
}

// Songs at the old format's own counts, written as the old programs wrote them: the V00 and V01
// layouts make 64 sequencer tracks and count their patterns in a byte (V00) or in 32 bits
// (V01), V02 has up to 256 sequencer tracks and 256 sends. Each opens whole, however many
// pattern tracks its counts make; one track or send past the format's own limit is refused
// with the reader's message.
TEST_F(LegacySongFileTest, SongsWithinTheFormatsOwnCountsOpenAndOnePastItsLimitIsRefused) {
  // An empty last field means that the song must open; otherwise it is the exact refusal. 255
  // patterns are the most that a count of one byte can hold.
  const TLegacyCountsCase kCases[] = {
      {"V00, 64 tracks and the master in 255 patterns", 0, 64, 0, 255, nullptr},
      {"V01, 64 tracks and the master in 255 patterns", 1, 64, 0, 255, nullptr},
      {"V02, 32 tracks and 8 sends in 400 patterns", 2, 32, 8, 400, nullptr},
      {"V02, 256 tracks and 256 sends", 2, 256, 256, 4, nullptr},
      {"V02, 256 tracks and 257 sends", 2, 256, 257, 4, "The song stores 257 send tracks, more than the 256 it can have!"},
      {"V02, 257 tracks and 256 sends", 2, 257, 256, 4, "The song stores 257 tracks, more than the 256 it can have!"},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.mName);
    TLegacyStoredSong stored = LegacyLoaderSongFile();
    stored.mPatternVersion = entry.mVersion;
    // Every block empty, but for a note in the first pattern's first track and one in the last
    // pattern's last sequencer track.
    stored.mPatterns = LegacyCountsSection(entry, 2);
    stored.mPatterns.mPatterns.front().mBlocks.front() = TLegacyPatternBlock{}.Note(0, 0, {48, 0, 0x40, 0xFF});
    // The blocks of the master and the sends follow those of the sequencer tracks, so the number
    // of tracks less one is the last sequencer track and not the last block.
    stored.mPatterns.mPatterns.back().mBlocks[stored.mPatterns.mTracks.size() - 1] =
        TLegacyPatternBlock{}.Note(0, 1, {60, 1, 0x20, 0xFF});
    const int last = entry.mPatterns - 1;
    // The fourth entry names the last pattern, for example 399 of 400. An index cut to one byte on
    // the way would show up there.
    stored.mSequence = {0, 1, 2, last};
    stored.mAutomation.clear();
    std::string refusal;
    const TPtr<TKorvaneSong> song = Read(stored, &refusal);
    if (entry.mRefusal) {
      EXPECT_FALSE(song);
      EXPECT_EQ(refusal, entry.mRefusal);
      continue;
    }
    if (!song) {
      // Reports the refusal and goes on with the next case, where an assertion would end the whole
      // test.
      ADD_FAILURE() << "refused: " << refusal;
      continue;
    }
    EXPECT_EQ(song->GetSequencerTrackCount(), entry.mTracks);
    EXPECT_EQ(song->GetMasterAndSendTrackCount(), entry.mSends + 1);
    ASSERT_EQ(song->PatternPool().NumberOfPatterns(), entry.mPatterns);
    EXPECT_EQ(song->PatternSequence().EntryAt(3)->PatternIndex(), last);
    EXPECT_EQ(song->PatternPool().PatternTrackAt(0, 0)->GetLine(0).NoteColumn(0).mNote, 48);
    // This is the far corner of the pool, for example pattern 399 and track 31. A wrong step from
    // slot to slot would put the note somewhere else.
    const TPatternTrack* lastSlot = song->PatternPool().PatternTrackAt(last, entry.mTracks - 1);
    ASSERT_TRUE(lastSlot);
    EXPECT_EQ(lastSlot->GetLine(1).NoteColumn(0).mNote, 60);
    EXPECT_EQ(lastSlot->GetLine(1).NoteColumn(0).mInstrument, 1);
  }
}

TEST_F(LegacySongFileTest, RemovingTrailingEmptyInstrumentsIsOneUndoStep) {
  const TPtr<TKorvaneSong> song = NewSong();
  song->SetNumberOfInstruments(3);
  song->Instruments().At(0)->mName = TString(u"Used");
  // Naming and adding instruments may have left undo steps. They are cleared so that the one step
  // counted below is the removal.
  song->ClearUndoHistory();
  std::vector<std::string> before;
  for (int i = 0; i < 3; ++i) {
    // The saved text holds the whole content of an instrument, so undo is checked for more than
    // the count and the names.
    before.push_back(SavedText(*song->Instruments().At(i), 0));
  }
  song->RemoveTrailingEmptyInstruments();
  ASSERT_EQ(song->Instruments().Count(), 1);
  // Two instruments go in this call, but they must come back with a single undo.
  ASSERT_EQ(song->UndoChain().Count(), 1);
  EXPECT_EQ(Utf8(song->UndoChain().UndoName()), "Delete Instruments");
  song->Undo();
  ASSERT_EQ(song->Instruments().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SavedText(*song->Instruments().At(i), 0), before[static_cast<std::size_t>(i)]) << i;
  }
  // Named only: kept, and so is everything before it.
  song->Instruments().At(2)->mName = TString(u"Last");
  // Removal works from the end and stops at the first instrument in use, so the empty one in the
  // middle stays and the indices of the others do not move.
  song->RemoveTrailingEmptyInstruments();
  EXPECT_EQ(song->Instruments().Count(), 3);
}

}  // namespace
