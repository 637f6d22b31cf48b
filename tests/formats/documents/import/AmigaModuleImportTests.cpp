/*
 * Builds small Amiga modules in memory, imports them and compares the resulting song with expected
 * values. A test takes a fixture module, alters a few fields, turns it into bytes with
 * AmigaModuleBytes and then goes one of two ways. Imported reads the bytes straight into a new
 * song, while the tests of the whole import write them to the user folder and call the import
 * functions there, which also report status and install the song as the editor frame's current
 * document. Status messages pile up between calls, so a test that compares them takes the old ones
 * first. Module cells are set by line and channel, but song cells are read by pattern, track and
 * line.
 */
#include "formats/documents/SongFiles.h"
#include "formats/documents/import/AmigaModuleImport.h"
#include "formats/documents/import/TrackerModuleImport.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/GlobalSongData.h"
#include "tests/formats/documents/import/ModuleImportFixtures.h"
#include "tests/formats/documents/import/ModuleImportTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Imported suits modules that must be accepted, since it counts a refusal as a failure. Tests of
// refused files call ImportAmigaModule on a written file and look at the status texts instead.
class AmigaModuleImportTest : public ModuleImportTest {
protected:
  // The module's core import into a new song, which must not refuse.
  TPtr<TKorvaneSong> Imported(const TAmigaModule& module) {
    // A refusal is recorded with EXPECT and not ASSERT, because ASSERT can't be used in a function
    // that returns a value. The song is returned either way, so after a refusal the caller's own
    // checks run on whatever was read until then.
    TPtr<TKorvaneSong> song = NewSong();
    const std::optional<TString> refusal = ReadBytes(&ReadAmigaModule, AmigaModuleBytes(module), *song);
    EXPECT_FALSE(refusal) << Utf8(refusal.value_or(TString()));
    return song;
  }
  // Module sample n sits in the song's instrument n, as that instrument's sample 0, so callers
  // pass numbers from 1. Instrument 0 has no samples. The reference belongs to the song, which the
  // caller must keep alive while using it.
  static TSample& ModuleSample(const TKorvaneSong& song, int instrument) {
    return *song.Instruments().At(instrument)->SampleGenerator().GetSample(0);
  }
};

// Two digits before CH count only within a range: 32CH gives 32, while 40CH, 03CH and the letters
// of ABCH fall back to 4. 4CHN expects 4 too, so that case can't tell a digit that was read from
// the fallback.
TEST_F(AmigaModuleImportTest, TheFormatTagGivesTheChannelCount) {
  const struct {
    const char* mTag;
    int mChannels;
  } kCases[] = {{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"10CH", 10}, {"32CH", 32},
                {"40CH", 4}, {"ABCH", 4}, {"03CH", 4}, {"4CHN", 4}};
  for (const auto& test : kCases) {
    // The function takes the four characters without a terminator, as they stand in the file, so
    // the string literal is copied without its closing zero.
    const char tag[4] = {test.mTag[0], test.mTag[1], test.mTag[2], test.mTag[3]};
    EXPECT_EQ(AmigaModuleChannelCount(tag), test.mChannels) << test.mTag;
  }
  // The song gets a sequencer track per channel and the master.
  EXPECT_EQ(Imported(AmigaTenChannelModule())->GetSequencerTrackCount(), 10);
  // The fallback must also hold for the pattern layout, not just the track count. The note on the
  // fourth track is found in its place only if the cells were read four to a line.
  for (const char* tag : {"40CH", "ABCH"}) {
    const TPtr<TKorvaneSong> song = Imported(AmigaTaggedModule(tag));
    EXPECT_EQ(song->GetSequencerTrackCount(), 4) << tag;
    EXPECT_EQ(Note(*song, 0, 3, 0), 19) << tag;
  }
}

// Halving a period raises the note by 12: 428 gives 19 and 107, a quarter of it, gives 43. In the
// same way 1280 gives 0 and 80, a sixteenth of it, gives 48. At the edges 1250 is still close
// enough to count as note 0, while 1356 and 53 lie too far outside and give the empty note 121.
TEST_F(AmigaModuleImportTest, PeriodsGiveTheNearestNoteWithinHalfASemitoneAndTheHighestOctaveIsTheStandardOne) {
  // Trackers write periods one above the table's (227 for 226, 509 for 508); 0 and periods
  // more than half a semitone outside the table give no note.
  const struct {
    int mPeriod;
    int mNote;  // in the song; 121 is the empty note
  } kCases[] = {{1712, 121}, {1356, 121}, {1280, 0},  {428, 19},  {427, 19},  {113, 42},  {107, 43},  {85, 47},
                {80, 48},    {76, 49},    {75, 49},   {71, 50},   {67, 51},   {64, 52},   {63, 52},   {60, 53},
                {57, 54},    {56, 54},    {0, 121},   {227, 30},  {286, 26},  {303, 25},  {340, 23},  {509, 16},
                {539, 15},   {571, 14},   {605, 13},  {191, 33},  {1800, 121}, {55, 54},  {53, 121},  {1250, 0}};
  TAmigaModule module = AmigaTenChannelModule();
  // The fixture's own cells go first, so that each tested line holds just the case written to it.
  module.mPatterns[0].mCells.clear();
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    // The case index doubles as the line number. The 32 cases fit into the 64 lines of one
    // pattern, so one import covers them all.
    module.mPatterns[0].Set(static_cast<int>(i), 0, {1, static_cast<uint16_t>(kCases[i].mPeriod), 0, 0});
  }
  const TPtr<TKorvaneSong> song = Imported(module);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(Note(*song, 0, 0, static_cast<int>(i)), kCases[i].mNote) << kCases[i].mPeriod;
  }
  // Sample 0 names no instrument; the module's sample n plays as instrument n.
  module.mPatterns[0].Set(0, 0, {0, 428, 0, 0}).Set(1, 0, {0x1F, 428, 0, 0});
  // The two cells set above overwrite the first two cases. 255 is the column's value for no
  // instrument, and 0x1F is 31, the highest sample number of the format, which arrives unshifted
  // because instrument 0 is the one without samples.
  const TPtr<TKorvaneSong> instruments = Imported(module);
  EXPECT_EQ(NoteColumn(*instruments, 0, 0, 0).mInstrument, 255);
  EXPECT_EQ(NoteColumn(*instruments, 0, 0, 1).mInstrument, 31);
}

// The parameter often decides the result. 0xA 04 has its amount moved to the high digit and
// becomes 0O 40, 0xD 23 is read as decimal 23 and becomes 17 hex, and 0xF splits into speed (06
// gives ZL) and tempo (7D gives ZT). A zero amount can cancel a command altogether, as with 0xE 90
// and 0xE C0. The note cut 0xE C5 goes to the volume column and not to the effect column.
TEST_F(AmigaModuleImportTest, CommandsBecomeTheCurrentCommands) {
  const struct {
    uint8_t mCommand;
    uint8_t mParameter;
    const char* mEffect;  // after the conversion of the song, "" for none
    const char* mVolume;
  } kCases[] = {
      {0x0, 0x37, "0A 37", ""},  {0x1, 0x05, "0U 05", ""}, {0x2, 0x06, "0D 06", ""}, {0x3, 0x10, "0G 10", ""},
      {0x4, 0x44, "0V 44", ""},  {0x5, 0x02, "0G 02", ""}, {0x6, 0x03, "", ""},      {0x7, 0x21, "0O 21", ""},
      {0x8, 0x80, "", ""},       {0x9, 0x08, "0S 08", ""}, {0xA, 0x04, "0O 40", ""}, {0xA, 0x30, "0I 30", ""},
      {0xB, 0x01, "0B 01", ""},  {0xC, 0x10, "0M 80", ""}, {0xC, 0x40, "0M FF", ""}, {0xD, 0x23, "ZB 17", ""},
      {0xE, 0x93, "0R 03", ""},  {0xE, 0x90, "", ""},      {0xE, 0xC5, "", "C5"},    {0xE, 0xC0, "", ""},
      {0xE, 0xD2, "0Q 02", ""},  {0xE, 0x12, "", ""},      {0xF, 0x06, "ZL 06", ""}, {0xF, 0x7D, "ZT 7D", ""},
  };
  TAmigaModule module = AmigaTenChannelModule();
  module.mPatterns[0].mCells.clear();
  // Every case on a line of its own, from line 4 on so that the song's initial tempo and speed
  // commands have their lines to themselves.
  constexpr int kFirstLine = 4;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    module.mPatterns[0].Set(kFirstLine + static_cast<int>(i), 2, {1, 428, kCases[i].mCommand, kCases[i].mParameter});
  }
  const TPtr<TKorvaneSong> song = Imported(module);
  // This is the text of an empty volume or panning value, taken from the column's own constant so
  // that the test doesn't repeat its spelling.
  const std::string emptyVolume = CellCode(TPatternLineNoteColumn::kEmptyVolPan);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const int line = kFirstLine + static_cast<int>(i);
    // The casts to int are needed because a stream prints a uint8_t as a character. With std::hex
    // a failing case then shows up as, for example, "e 93".
    SCOPED_TRACE(testing::Message() << std::hex << int(kCases[i].mCommand) << " " << int(kCases[i].mParameter));
    // An empty string in the table stands for no command, so it is replaced by the text of an
    // empty effect column before the comparison.
    EXPECT_EQ(Effect(*song, 0, 2, line), *kCases[i].mEffect ? kCases[i].mEffect : EmptyEffect());
    EXPECT_EQ(Volume(*song, 0, 2, line), *kCases[i].mVolume ? kCases[i].mVolume : emptyVolume);
    // The panning column stays empty in each case, also for 0x8 80, which therefore leaves no
    // trace in any of the three columns.
    EXPECT_EQ(Panning(*song, 0, 2, line), emptyVolume);
  }
}

// The song starts at its own tempo and speed where a later pattern changes them, above the first
// pattern's own change: the commands go into the master's first free effect column, the tempo
// from line 0, the speed from line 1; the cells' first uses decide, as the stored lines' would.
TEST_F(AmigaModuleImportTest, TheSongsTempoAndSpeedStandAtTheStartWhereLaterPatternsChangeThem) {
  const struct {
    const char* mName;
    int mFirstPatternSpeedLine;  // -1: the first pattern sets no speed
    const char* mMasterLine0;
    const char* mMasterLine1;
  } kCases[] = {
      {"later patterns only", -1, "ZT 7D", "ZL 06"},
      {"the first pattern's own speed at its start", 0, "ZT 7D", ""},
      {"the first pattern's own speed at line 1", 1, "ZT 7D", ""},
      {"the first pattern's own speed from line 2", 2, "ZT 7D", "ZL 06"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mName);
    TAmigaModule module = AmigaTenChannelModule();
    module.mOrders = {0, 1};
    module.mPatterns.resize(2);
    // The second pattern changes the tempo to 0x90 and the speed to 3. These later changes are
    // what make the starting values worth storing, since playback that returns to the first
    // pattern would otherwise keep the changed ones.
    module.mPatterns[1].Set(8, 3, {1, 428, 0xF, 0x90}).Set(9, 4, {1, 428, 0xF, 0x03});
    if (test.mFirstPatternSpeedLine >= 0) {
      module.mPatterns[0].Set(test.mFirstPatternSpeedLine, 2, {1, 428, 0xF, 0x04});
    }
    const TPtr<TKorvaneSong> song = Imported(module);
    // The master track follows directly after the sequencer tracks, so their count is its index:
    // 10 for this fixture.
    const int master = song->GetSequencerTrackCount();
    EXPECT_EQ(Effect(*song, 0, master, 0), *test.mMasterLine0 ? test.mMasterLine0 : EmptyEffect());
    EXPECT_EQ(Effect(*song, 0, master, 1), *test.mMasterLine1 ? test.mMasterLine1 : EmptyEffect());
    // The second pattern's own commands stay in their cells. Only the starting values are added to
    // the master track.
    EXPECT_EQ(Effect(*song, 1, 3, 8), "ZT 90");
    EXPECT_EQ(Effect(*song, 1, 4, 9), "ZL 03");
  }
}

TEST_F(AmigaModuleImportTest, SampleHeadersAndDataBecomeTheInstrumentsSamples) {
  TAmigaModule module = AmigaFixtureModule();
  // This replaces the module's fourth sample, which becomes instrument 4. Its finetune 7 gives 7 *
  // 16 = 112, and its volume byte 200 lies in the upper half of the byte's range.
  module.mSamples[3] = {"Loud", AmigaRamp(4, 1), -1, 0x07, 200};
  const TPtr<TKorvaneSong> song = Imported(module);
  // The 31 samples of the format follow an instrument 0 without samples, which makes 32. The check
  // is an ASSERT because the lines below index into the list.
  ASSERT_EQ(song->Instruments().Count(), 32);
  EXPECT_EQ(song->Instruments().At(0)->SampleGenerator().GetSampleCount(), 0);

  const TSample& kick = ModuleSample(*song, 1);
  EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "Kick");
  EXPECT_EQ(Utf8(kick.mName.Value()), "Kick");
  ASSERT_EQ(kick.FrameCount(), 16);
  EXPECT_EQ(kick.ChannelCount(), 1);
  EXPECT_EQ(kick.BitsPerSample(), 8);
  EXPECT_EQ(kick.SampleRate(), 44100);
  for (int i = 0; i < 16; ++i) {
    // The 8-bit values are stored scaled to the 16-bit range, so a byte of 3 must read as 768.
    EXPECT_EQ(kick.ChannelData(0)[i], static_cast<float>(module.mSamples[0].mData[static_cast<std::size_t>(i)]) * 256.0f);
  }
  // A loop of one word is none: the loop end is the last frame.
  EXPECT_EQ(kick.mLoopMode.Value(), TAudioTypes::kLoopModeOff);
  EXPECT_EQ(kick.mLoopEnd.Value(), 15u);
  EXPECT_EQ(kick.mVolume.Value(), 1.0f);
  EXPECT_EQ(kick.mNewNoteAction.Value(), TInstrumentTypes::kSampleNewNoteActionCut);
  EXPECT_EQ(kick.Mapping().mBaseNote.Value(), 48);

  const TSample& loop = ModuleSample(*song, 2);
  EXPECT_EQ(loop.mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(loop.mLoopStart.Value(), 4u);
  EXPECT_EQ(loop.mLoopEnd.Value(), 12u);
  // Volumes are stored as shares of the format's maximum of 64, so 0.75 stands for a volume of 48.
  EXPECT_EQ(loop.mVolume.Value(), 0.75f);
  // The finetune nibble is signed: 0xF is -1, 7 is 7, each in steps of 16.
  EXPECT_EQ(ModuleSample(*song, 3).mFinetune.Value(), -16);
  EXPECT_EQ(ModuleSample(*song, 4).mFinetune.Value(), 112);
  // Volume bytes from 128 on count as 0.
  EXPECT_EQ(ModuleSample(*song, 4).mVolume.Value(), 0.0f);
  // A sample of no data stays empty at the default playback values.
  const TSample& empty = ModuleSample(*song, 5);
  EXPECT_FALSE(empty.HasSampleData());
  EXPECT_EQ(empty.mVolume.Value(), 1.0f);
  EXPECT_EQ(empty.mPanning.Value(), 0.5f);
  EXPECT_EQ(empty.mFinetune.Value(), 0);
}

// A pattern that only an entry past the song length names is stored: without it, every sample
// would be read 1024 bytes early.
TEST_F(AmigaModuleImportTest, PatternsNamedPastTheSongLengthAreStoredWhenTheFileHoldsThem) {
  const TAmigaModule module = AmigaPatternPastTheSongLengthModule();
  const TPtr<TKorvaneSong> song = Imported(module);
  EXPECT_EQ(song->PatternSequence().EntryCount(), 1);
  // The pool holds one pattern more than the single sequence entry needs: the second one is stored
  // but not played. A four-channel pattern takes 64 * 4 * 4 = 1024 bytes.
  ASSERT_EQ(song->PatternPool().NumberOfPatterns(), 2);
  EXPECT_EQ(Note(*song, 1, 2, 5), 31);
  const TSample& sample = ModuleSample(*song, 1);
  ASSERT_EQ(sample.FrameCount(), 32);
  for (int i = 0; i < 32; ++i) {
    // Comparing all 32 frames shows that the sample data was read from its right start. Had the
    // second pattern not been counted, pattern bytes would turn up here as sample values.
    EXPECT_EQ(sample.ChannelData(0)[i], static_cast<float>(module.mSamples[0].mData[static_cast<std::size_t>(i)]) * 256.0f) << i;
  }
  // A file too short for the second pattern stores only those the played entries name.
  TAmigaModule older = module;
  // The order list still names pattern 1 past the song length, but the file no longer has room for
  // it. The reader must then count the patterns by the played entries, or the sample data would be
  // taken for a pattern.
  older.mPatterns.resize(1);
  const TPtr<TKorvaneSong> fallback = Imported(older);
  EXPECT_EQ(fallback->PatternPool().NumberOfPatterns(), 1);
  EXPECT_EQ(ModuleSample(*fallback, 1).ChannelData(0)[3], static_cast<float>(module.mSamples[0].mData[3]) * 256.0f);
}

// The 22 letters fill the name field of a sample header completely, leaving no room for a
// terminator. The last letter, V, would be lost if the reader expected one.
TEST_F(AmigaModuleImportTest, SampleNamesKeepAllTheirCharactersAndUnusedColumnsHide) {
  const TPtr<TKorvaneSong> song = Imported(AmigaPatternPastTheSongLengthModule());
  EXPECT_EQ(Utf8(ModuleSample(*song, 1).mName.Value()), "ABCDEFGHIJKLMNOPQRSTUV");
  EXPECT_EQ(Utf8(song->Instruments().At(1)->mName.Value()), "ABCDEFGHIJKLMNOPQRSTUV");
  // The import ends with the closing steps of the other module imports: a track shows the
  // columns it uses, and no others.
  EXPECT_FALSE(song->Tracks().At(0)->mVolumeColumnIsVisible.Value());
  // The fixture's note cut (ECx) is a volume.
  EXPECT_TRUE(Imported(AmigaFixtureModule())->Tracks().At(3)->mVolumeColumnIsVisible.Value());
}

TEST_F(AmigaModuleImportTest, AFileCutInsideTheSampleDataKeepsTheSamplesReadBefore) {
  // The third sample's data stops after 6 bytes. A sample that can't be read whole stays empty,
  // and the import still counts as a success, with the early end reported as an error status.
  TAmigaModule module = AmigaFixtureModule();
  // All of the first two samples' data and half of the third's.
  module.mSampleDataBytes = 16 + 24 + 6;
  // Takes the messages recorded so far, so that the exact comparison below sees only those of this
  // import.
  TakeStatusMessages();
  const TPtr<TKorvaneSong> song = Imported(module);
  EXPECT_EQ(ModuleSample(*song, 1).FrameCount(), 16);
  EXPECT_EQ(ModuleSample(*song, 2).FrameCount(), 24);
  EXPECT_FALSE(ModuleSample(*song, 3).HasSampleData());
  EXPECT_EQ(TakeErrorStatusTexts(), std::vector<std::string>{"Unexpected end of file!"});
  // The patterns were read all the same.
  EXPECT_EQ(Note(*song, 0, 0, 0), 19);
}

TEST_F(AmigaModuleImportTest, TheSongTakesTheModulesStateOrderListAndPatterns) {
  TAmigaModule module = AmigaFixtureModule();
  module.mTitle = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const TPtr<TKorvaneSong> song = Imported(module);
  const TGlobalSongData& global = song->GlobalSongData();
  // Of the 26 letters 19 are kept, A to S, although the format's title field has 20 bytes. Sample
  // names, in contrast, use their whole field.
  EXPECT_EQ(Utf8(global.mSongName.Value()), "ABCDEFGHIJKLMNOPQRS");
  // The format has no header fields for speed and tempo, so each module starts at the customary 6
  // ticks per line and 125 beats per minute.
  EXPECT_EQ(global.mTicksPerLine.Value(), 6);
  EXPECT_EQ(global.mBeatsPerMin.Value(), 125.0f);
  EXPECT_EQ(global.mPlaybackEngineVersion.Value(), 1);
  EXPECT_TRUE(global.mSampleOffsetCompatibilityMode.Value());
  EXPECT_TRUE(global.mPitchEffectsCompatibilityMode.Value());
  TPatternSequence& sequence = song->PatternSequence();
  ASSERT_EQ(sequence.EntryCount(), 3);
  EXPECT_EQ(sequence.EntryAt(0)->mPattern.Value(), 0);
  EXPECT_EQ(sequence.EntryAt(1)->mPattern.Value(), 1);
  EXPECT_EQ(sequence.EntryAt(2)->mPattern.Value(), 0);
  // The sequence 0, 1, 0 plays pattern 0 twice, yet the pool holds each pattern once.
  EXPECT_EQ(song->PatternPool().NumberOfPatterns(), 2);
  EXPECT_EQ(song->PatternPool().NumberOfLinesInPattern(0), 64);
  EXPECT_EQ(Note(*song, 1, 1, 16), 121);
  EXPECT_EQ(Note(*song, 1, 3, 32), 42);
  EXPECT_EQ(Effect(*song, 1, 3, 32), "0B 00");

  // Length 0: one entry of pattern 0, one pattern.
  module.mOrders = {};
  module.mPatterns.resize(1);
  const TPtr<TKorvaneSong> shortest = Imported(module);
  EXPECT_EQ(shortest->PatternSequence().EntryCount(), 1);
  EXPECT_EQ(shortest->PatternPool().NumberOfPatterns(), 1);
}

TEST_F(AmigaModuleImportTest, PatternNumbersFrom128AreReadPastAndStayEmpty) {
  TAmigaModule module = AmigaTenChannelModule();
  // Entry 130 lies above 127, the highest pattern whose cells are taken over. The file has to hold
  // all patterns from 0 to 130, hence the 131 below.
  module.mOrders = {0, 130};
  // 131 patterns are stored; the last one holds a note.
  module.mPatterns.resize(131);
  module.mPatterns[130].Set(0, 0, {1, 428, 0xF, 0x06});
  module.mPatterns[127].Set(1, 1, {1, 214, 0, 0});
  const TPtr<TKorvaneSong> song = Imported(module);
  ASSERT_EQ(song->PatternPool().NumberOfPatterns(), 131);
  EXPECT_EQ(song->PatternSequence().EntryAt(1)->mPattern.Value(), 130);
  // The pattern exists and the sequence names it, but neither its note nor its speed command
  // arrives. Pattern 127, checked below, keeps its note: period 214 is half of 428 and gives 19 +
  // 12 = 31.
  EXPECT_TRUE(PatternIsEmpty(*song, 130));
  EXPECT_EQ(Note(*song, 127, 1, 1), 31);
}

TEST_F(AmigaModuleImportTest, ALengthBeyondTheOrderListKeepsTheListsEntries) {
  TAmigaModule module = AmigaTenChannelModule();
  module.mOrders.assign(128, 0);
  // The length claims 200 entries where the order list has 128. Reading on would take the bytes
  // after the list for pattern numbers.
  module.mSongLength = 200;
  const TPtr<TKorvaneSong> song = Imported(module);
  EXPECT_EQ(song->PatternSequence().EntryCount(), 128);
}

TEST_F(AmigaModuleImportTest, AnImportedFileBecomesTheCurrentSongAndSavesAndReloadsEqual) {
  WriteModuleFile("Fixture.mod", AmigaModuleBytes(AmigaFixtureModule()));
  TakeStatusMessages();
  // The last argument selects the importer: 0 is the Amiga one, 1 the FastTracker one. Unlike
  // Imported, this call goes through the file, the status messages and the installation of the
  // song.
  ASSERT_TRUE(ImportTrackerModule(UserFolder(), TString(u"Fixture.mod"), 0));
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front(), (TRecordedStatus{"Attempting to load an Amiga module file...", 0}));
  EXPECT_EQ(status.back(), (TRecordedStatus{"Amiga module was successfully loaded.", 0}));
  const TPtr<TKorvaneSong> imported = mEditorFrame->mCurrentDocument;
  ASSERT_TRUE(imported);
  EXPECT_EQ(TKorvaneSong::Instance(), imported.Get());
  // The import must not leave its own steps in the undo chain, or an undo would take the new song
  // apart.
  EXPECT_EQ(imported->UndoChain().Count(), 0);
  EXPECT_EQ(ModuleSample(*imported, 1).FrameCount(), 16);
  // The sample's overview data must already be there after the import, without anything else
  // asking for it first.
  EXPECT_FALSE(ModuleSample(*imported, 1).OverviewMax(0).empty());

  ASSERT_TRUE(SaveSongFile(UserFolder(), TString(u"Fixture"), nullptr));
  // The text is taken before the reload, while the imported song is unchanged. The local reference
  // keeps that song alive, which also makes the pointer comparison below meaningful: a freed
  // song's address could be used again.
  const std::string saved = SavedText(*imported, 0);
  ASSERT_TRUE(LoadSongFile(UserFolder(), TString(u"Fixture.xkvs")));
  const TPtr<TKorvaneSong> reloaded = mEditorFrame->mCurrentDocument;
  ASSERT_TRUE(reloaded);
  ASSERT_NE(reloaded.Get(), imported.Get());
  EXPECT_EQ(SavedText(*reloaded, 0), saved);
  EXPECT_EQ(ModuleSample(*reloaded, 2).FrameCount(), 24);
}

TEST_F(AmigaModuleImportTest, AFailedImportNamesItsCauseAndLeavesTheCurrentSong) {
  // The new song is the current instance. Each failing import below must leave it so, and must not
  // put a document into the editor frame.
  const TPtr<TKorvaneSong> current = NewSong();
  const std::vector<uint8_t> bytes = AmigaModuleBytes(AmigaFixtureModule());
  // 600 bytes end inside the header, which takes 1084 bytes up to the first pattern.
  WriteModuleFile("Header.mod", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 600));
  // 1500 bytes of pattern data hold the first pattern of 1024 bytes and part of the second. A cut
  // here refuses the file, whereas a cut in the sample data is tolerated.
  WriteModuleFile("Patterns.mod", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1084 + 1500));
  const struct {
    const char16_t* mFile;
    const char* mError;
  } kCases[] = {{u"Missing.mod", "Loading failed with the error: 'File could not be opened.'."},
                {u"Header.mod", "Loading failed with the error: 'Unexpected end of file!'."},
                {u"Patterns.mod", "Loading failed with the error: 'Unexpected end of file!'."}};
  for (const auto& test : kCases) {
    TakeStatusMessages();
    EXPECT_FALSE(ImportAmigaModule(UserFolder(), TString(test.mFile)));
    EXPECT_EQ(TakeErrorStatusTexts(), std::vector<std::string>{test.mError});
    EXPECT_FALSE(mEditorFrame->mCurrentDocument);
    EXPECT_EQ(TKorvaneSong::Instance(), current.Get());
  }
}

TEST_F(AmigaModuleImportTest, ATypeWithoutAnImporterIsReportedAsAFileTypeThatCannotBeLoaded) {
  EXPECT_TRUE(HasTrackerModuleImporter(0));
  EXPECT_TRUE(HasTrackerModuleImporter(1));
  // 2 is the highest type with an importer. The neighbours on both sides, 3 and -1, must be turned
  // down.
  EXPECT_TRUE(HasTrackerModuleImporter(2));
  EXPECT_FALSE(HasTrackerModuleImporter(3));
  EXPECT_FALSE(HasTrackerModuleImporter(-1));
  // The file exists, so the error below is about its type and not about a file that can't be
  // opened. The word "other" in that text comes from the file name's extension.
  WriteModuleFile("Song.other", {0, 0, 0, 0});
  TakeStatusMessages();
  EXPECT_FALSE(ImportTrackerModule(UserFolder(), TString(u"Song.other"), 3));
  EXPECT_EQ(TakeErrorStatusTexts(), std::vector<std::string>{"Korvane Lumbo can't load files of type other."});
  EXPECT_FALSE(mEditorFrame->mCurrentDocument);
}

// Compares the fixtures with an independent player's reading, so that a mistake shared by the
// fixture writer and the importer can't go unnoticed. Without the player installed the test is
// skipped and not failed.
TEST_F(AmigaModuleImportTest, TheFixturesReadAsTheModulePlayerReadsThem) {
  if (!ModulePlayerInstalled()) {
    GTEST_SKIP() << "openmpt123 is not installed (scripts/install-deps installs it): the module fixtures are not vetted";
  }
  const struct {
    const char* mName;
    TAmigaModule mModule;
    const char* mType;
    const char* mChannels;
    const char* mOrders;
    const char* mPatterns;
  } kCases[] = {
      {"fixture.mod", AmigaFixtureModule(), "mod (ProTracker MOD (M.K.))", "4", "3", "2"},
      {"ten.mod", AmigaTenChannelModule(), "mod", "10", "1", "1"},
      {"past.mod", AmigaPatternPastTheSongLengthModule(), "mod", "4", "1", "2"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mName);
    const TModulePlayerInfo info = ModulePlayerInfo(WriteModuleFile(test.mName, AmigaModuleBytes(test.mModule)));
    ASSERT_TRUE(info.mAvailable);
    // rfind with position 0 returns 0 only if the text starts with the expected type, so the
    // player may add details after it.
    EXPECT_EQ(info.mFields.at("Type").rfind(test.mType, 0), 0u) << info.mFields.at("Type");
    EXPECT_EQ(info.mFields.at("Title"), test.mModule.mTitle);
    EXPECT_EQ(info.mFields.at("Channels"), test.mChannels);
    EXPECT_EQ(info.mFields.at("Orders"), test.mOrders);
    EXPECT_EQ(info.mFields.at("Patterns"), test.mPatterns);
    // The player's message lists the sample names line by line. The size is asserted first because
    // the loop reads three entries.
    ASSERT_GE(info.mMessage.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(info.mMessage[i], test.mModule.mSamples[i].mName);
    }
  }
}

}  // namespace
