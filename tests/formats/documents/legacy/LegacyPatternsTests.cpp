/*
 * Checks what the pattern section, track automation and cell buffer readers put into a song, and
 * what they refuse. Most tests describe a section as plain structs, have LegacyPatternWriter turn
 * it into bytes of one layout version, read those into the fixture's song and look at tracks,
 * patterns and single cells. The count of bytes left over is checked as well, because a reader
 * that stops short or runs on would misplace whatever section follows. Refusals are expected as
 * TReadableException, in several tests along with proof that the song had not yet grown.
 */
#include "base/text/ReadableException.h"
#include "formats/documents/legacy/LegacyPatterns.h"
#include "formats/legacy/LegacyReading.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "tests/formats/documents/legacy/LegacyPatternWriter.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Joins the pair's two characters into a string, so that a failed comparison prints a code such as
// "0A" instead of a raw pair.
std::string PatternCode(TCharacterPair pair) { return std::string({FirstCharacter(pair), SecondCharacter(pair)}); }

// Fixture over a song, whose pattern slots are addressed by pattern and track. The master and the
// sends follow the sequencer tracks in that track index: with one sequencer track, the master is
// track 1.
class LegacyPatternsTest : public PatternTrackTest {
protected:
  // Reads the section from the bytes; answers the bytes left after it.
  int64_t ReadSection(const TLegacyWriter& bytes, int version) {
    // The bytes start after the section marker, where the readers expect to begin. A result of 0
    // means that the whole section was consumed.
    TLegacyMemoryFile memory(bytes.Data());
    ReadLegacyPatternSection(memory.File(), *mSong, version);
    return LegacyBytesLeft(memory.File());
  }
  // Takes line before column, the reverse of the writer's Note and Effect, which take column
  // before line: a cell given as Note(1, 5, ...) is found at NoteAt(pattern, track, 5, 1).
  const TPatternLineNoteColumn& NoteAt(int pattern, int track, int line, int column) const {
    return Slot(pattern, track).GetLine(line).NoteColumn(column);
  }
  const TPatternLineEffectColumn& EffectAt(int pattern, int track, int line, int column) const {
    return Slot(pattern, track).GetLine(line).EffectColumn(column);
  }
};

// One sequencer track, the master and one send give three blocks a pattern. Every visibility flag
// and column count differs from its neighbour's or from the default where a mix-up of the
// per-track fields would otherwise go unnoticed.
TEST_F(LegacyPatternsTest, V02ReadsTracksPatternsAndTheirCells) {
  TLegacyPatternSection section;
  section.mTracks = {{"Lead", 2, 1, true, false}};
  section.mOtherEffectColumns = {2, 1};
  section.mWithNames = true;
  TLegacyPatternBlock lead;
  lead.Note(0, 0, {48, 3, 0x40, 0xFF}).Note(1, 5, {50, 4, 0xFF, 0x7F}).Effect(0, 2, {0x0A, 0x33});
  TLegacyPatternBlock master;
  master.Effect(1, 7, {0xF0, 0x90});
  // "Verse" gives no blocks, so the writer fills in default ones: they are not flagged as empty,
  // and 32 lines of empty cells are stored for each track.
  section.mPatterns = {{"Intro", 16, {lead, master, TLegacyPatternBlock{}}}, {"Verse", 32, {}}};
  EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, 2), 2), 0);

  ASSERT_EQ(mSong->GetSequencerTrackCount(), 1);
  ASSERT_EQ(mSong->GetMasterAndSendTrackCount(), 2);
  ASSERT_EQ(Pool().NumberOfPatterns(), 2);
  EXPECT_EQ(SongUtf8(Track(0).mName.Value()), "Lead");
  EXPECT_EQ(Track(0).mNumberOfVisibleNoteColumns.Value(), 2);
  EXPECT_TRUE(Track(0).mPanningColumnIsVisible.Value());
  EXPECT_FALSE(Track(0).mVolumeColumnIsVisible.Value());
  EXPECT_EQ(Track(1).mNumberOfVisibleEffectColumns.Value(), 2);
  EXPECT_EQ(SongUtf8(Pool().PatternAt(0)->mName.Value()), "Intro");
  EXPECT_EQ(Pool().PatternAt(1)->NumberOfLines(), 32);
  // The volume column is hidden in this track, yet its 0x40 must still arrive: visibility doesn't
  // decide which cells are stored.
  EXPECT_EQ(NoteAt(0, 0, 0, 0), (TPatternLineNoteColumn{48, 3, Pair("40"), Pair("FF"), 0, Pair("00"), 0}));
  EXPECT_EQ(NoteAt(0, 0, 5, 1), (TPatternLineNoteColumn{50, 4, Pair("FF"), Pair("7F"), 0, Pair("00"), 0}));
  EXPECT_EQ(PatternCode(EffectAt(0, 0, 2, 0).mNumber), "0A");
  EXPECT_EQ(EffectAt(0, 0, 2, 0).mValue, 0x33);
  // Track 1 is the master, and the code sits in its second effect column. F0 keeps its number here
  // because 0x90 lies outside the old speed values 1 to 31.
  EXPECT_EQ(PatternCode(EffectAt(0, 1, 7, 1).mNumber), "F0");
  EXPECT_EQ(EffectAt(0, 1, 7, 1).mValue, 0x90);
}

// Checks both sides of the limits. mSends leaves out the master, which LegacyCountsSection adds:
// 256 sends mean 257 entries in the file and must be read, while 257 sends mean 258 and must be
// refused.
TEST_F(LegacyPatternsTest, TrackCountsBeyondAnOldSongsAreRefusedBeforeAnyTrackIsMade) {
  const TLegacyCountsCase kCases[] = {
      {"V02, 256 sends", 2, 1, 256, 1, nullptr},
      {"V02, 257 sends", 2, 1, 257, 1, "The song stores 257 send tracks, more than the 256 it can have!"},
      {"V01, 256 sends", 1, 1, 256, 1, nullptr},
      {"V01, 257 sends", 1, 1, 257, 1, "The song stores 257 send tracks, more than the 256 it can have!"},
      {"V02, 256 tracks", 2, 256, 0, 1, nullptr},
      {"V02, 257 tracks", 2, 257, 0, 1, "The song stores 257 tracks, more than the 256 it can have!"},
      {"V02, 1025 patterns", 2, 1, 0, 1025, nullptr},
      {"V01, 64 tracks and the master in 253 patterns", 1, 64, 0, 253, nullptr},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.mName);
    // A new song for each case keeps the tracks of an accepted case out of the next one's count.
    mSong = NewSong();
    const int tracksBefore = mSong->Tracks().Count();
    // One line a pattern keeps the large counts cheap. In V02 each block is also flagged empty and
    // takes a single byte, so 1025 patterns of two blocks need only 2050 bytes for their blocks.
    const TLegacyWriter bytes = LegacyPatternSectionBytes(LegacyCountsSection(entry, 1), entry.mVersion);
    if (entry.mRefusal) {
      try {
        ReadSection(bytes, entry.mVersion);
        ADD_FAILURE() << "read";
      } catch (const TReadableException& exception) {
        EXPECT_EQ(SongUtf8(exception.Message()), entry.mRefusal);
      }
      // The count must be refused before the song is touched; a check made while adding tracks
      // would leave some behind.
      EXPECT_EQ(mSong->Tracks().Count(), tracksBefore) << "no track made";
      continue;
    }
    EXPECT_EQ(ReadSection(bytes, entry.mVersion), 0);
    ASSERT_EQ(mSong->GetSequencerTrackCount(), entry.mTracks);
    ASSERT_EQ(mSong->GetMasterAndSendTrackCount(), entry.mSends + 1);
    const int last = mSong->Tracks().Count() - 1;
    // The section stores no names for the master and the sends, so these are the song's own:
    // "S256" after 256 sends, "Mst" when the master is last.
    EXPECT_EQ(SongUtf8(Track(last).mName.Value()), entry.mSends > 0 ? "S" + std::to_string(entry.mSends) : "Mst");
    // The slots hold a track pointer and a cached index, and both must agree with the final track
    // order once all tracks have been made.
    for (int t = 0; t <= last; ++t) {
      ASSERT_EQ(Slot(0, t).GetSequencerTrack(), &Track(t));
      EXPECT_EQ(Slot(0, t).CachedTrackIndex(), t);
    }
  }
}

// Counts that the file's bytes cannot hold are refused before any pattern is made: the blocks
// the V00 and V01 headers announce, and a byte for each pattern track (patterns of no lines, and
// sends of no effect columns, whose blocks take none).
TEST_F(LegacyPatternsTest, PatternsBeyondTheFilesBytesAreRefusedBeforeAnyIsMade) {
  // The first case has no block bytes to run out of: 2,000 patterns of 258 tracks would be 516,000
  // pattern tracks announced by a few thousand bytes. In the V00 case a block takes 64 notes,
  // instruments, pannings and volumes, 256 bytes, so eight patterns need 2048 and the cut leaves
  // 2047.
  const struct {
    const char* mName;
    int mVersion;
    int mLines;
    int mSendEffectColumns;
    int mPatterns;
    std::size_t mCut;  // bytes cut off the end
  } kCases[] = {
      {"V01, 2,000 patterns of no lines in 257 tracks of no bytes", 1, 0, 0, 2000, 0},
      {"V01, the last block cut short", 1, 64, 1, 8, 1},
      {"V00, the last block cut short", 0, 64, 1, 8, 1},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.mName);
    mSong = NewSong();
    const int patternsBefore = Pool().NumberOfPatterns();
    TLegacyPatternSection section;
    section.mTracks = {{"T", 1, 0}};
    // V00 has no field for the master and sends, so the list stays empty there. The other version
    // gets the largest number of sends allowed plus the master, so that the track limit isn't what
    // refuses the file.
    section.mOtherEffectColumns.assign(entry.mVersion == 0 ? 0 : kLegacyMaxSendTracks + 1,
                                       entry.mSendEffectColumns);
    section.mPatterns.assign(static_cast<std::size_t>(entry.mPatterns), {"", entry.mLines, {}});
    const std::vector<uint8_t> whole = LegacyPatternSectionBytes(section, entry.mVersion).Data();
    TLegacyMemoryFile memory(std::vector<uint8_t>(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(entry.mCut)));
    try {
      ReadLegacyPatternSection(memory.File(), *mSong, entry.mVersion);
      ADD_FAILURE() << "read";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(SongUtf8(exception.Message()), "Unexpected end of file!");
    }
    EXPECT_EQ(Pool().NumberOfPatterns(), patternsBefore) << "no pattern made";
  }
}

TEST_F(LegacyPatternsTest, AnEmptyV02BlockLeavesItsSlotAndTakesOneByte) {
  BuildSong(1, 1);
  TPatternLine kept;
  kept.SetNoteColumnNote(0, 60);
  Slot(0, 0).SetLine(3, kept, false);
  TLegacyPatternSection section;
  section.mTracks = {{"One", 1, 1}};
  TLegacyPatternBlock empty;
  empty.mEmpty = true;
  TLegacyPatternBlock master;
  master.Effect(0, 1, {0x0B, 0x01});
  section.mPatterns = {{"", 64, {empty, master}}};
  EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, 2), 2), 0);
  EXPECT_EQ(NoteAt(0, 0, 3, 0).mNote, 60);
  EXPECT_EQ(PatternCode(EffectAt(0, 1, 1, 0).mNumber), "0B");
}

// Each byte turns into its two hex digits, as 0x9A into "9A", with no scaling or special values.
// Volume and panning get the same byte, so both columns are checked against one table.
TEST_F(LegacyPatternsTest, CellBytesBecomeTheirHexCodes) {
  struct TCase {
    uint8_t mVolume;
    const char* mCode;
  };
  TLegacyPatternSection section;
  section.mTracks = {{"T", 1, 0}};
  TLegacyPatternBlock block;
  const std::vector<TCase> cases = {{0x40, "40"}, {0xFF, "FF"}, {0x4F, "4F"}, {0x00, "00"}, {0x9A, "9A"}};
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    block.Note(0, i, {48, 1, cases[static_cast<std::size_t>(i)].mVolume, cases[static_cast<std::size_t>(i)].mVolume});
  }
  section.mPatterns = {{"", 8, {block}}};
  EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, 1), 1), 0);
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    SCOPED_TRACE(cases[static_cast<std::size_t>(i)].mCode);
    EXPECT_EQ(PatternCode(NoteAt(0, 0, i, 0).mVolume), cases[static_cast<std::size_t>(i)].mCode);
    EXPECT_EQ(PatternCode(NoteAt(0, 0, i, 0).mPanning), cases[static_cast<std::size_t>(i)].mCode);
  }
}

// F0 with a value from 1 to 31 becomes F1 and keeps the value; 0 and anything from 32 up stay F0.
// The pairs 0 and 1, and 31 and 32, pin both edges, and all three versions must convert alike.
TEST_F(LegacyPatternsTest, OldSpeedValuesOfF0BecomeF1) {
  struct TCase {
    uint8_t mValue;
    const char* mNumber;
  };
  const std::vector<TCase> cases = {{0, "F0"}, {1, "F1"}, {6, "F1"}, {31, "F1"}, {32, "F0"}, {0x90, "F0"}};
  TLegacyPatternSection section;
  section.mTracks = {{"T", 1, 1}};
  TLegacyPatternBlock block;
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    block.Effect(0, i, {0xF0, cases[static_cast<std::size_t>(i)].mValue});
  }
  section.mPatterns = {{"", 8, {block}}};
  for (const int version : {0, 1, 2}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, version), version), 0);
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
      EXPECT_EQ(PatternCode(EffectAt(0, 0, i, 0).mNumber), cases[static_cast<std::size_t>(i)].mNumber);
      EXPECT_EQ(EffectAt(0, 0, i, 0).mValue, cases[static_cast<std::size_t>(i)].mValue);
    }
  }
}

// V00 stores one instrument, volume and panning a line, which the writer takes from column 0; the
// 0xFF given for the other columns never reaches the file. The reader has to spread 5, "30" and
// "20" over all three notes. The two codes differ because panning is stored before volume, and a
// swap would show.
TEST_F(LegacyPatternsTest, V00ChordsTakeTheFirstColumnsInstrumentVolumeAndPanning) {
  TLegacyPatternSection section;
  section.mTracks = {{"Keys", 3, 0}};
  TLegacyPatternBlock block;
  block.Note(0, 0, {48, 5, 0x30, 0x20}).Note(1, 0, {52, 0xFF, 0xFF, 0xFF}).Note(2, 0, {55, 0xFF, 0xFF, 0xFF});
  section.mPatterns = {{"", 4, {block}}};
  EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, 0), 0), 0);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(NoteAt(0, 0, 0, c).mInstrument, 5);
    EXPECT_EQ(PatternCode(NoteAt(0, 0, 0, c).mVolume), "30");
    EXPECT_EQ(PatternCode(NoteAt(0, 0, 0, c).mPanning), "20");
  }
  EXPECT_EQ(SongUtf8(Track(0).mName.Value()), "Keys");
}

TEST_F(LegacyPatternsTest, V00PanningCodesMoveToTheLastVisibleColumn) {
  TLegacyPatternSection section;
  section.mTracks = {{"T", 2, 1}};
  TLegacyPatternBlock block;
  // 0x95 without a note in column 0; 0x91 with a note, which swaps effect 0's number and value.
  block.Note(0, 0, {121, 7, 0xFF, 0x95}).Note(1, 0, {48, 0xFF, 0xFF, 0xFF});
  block.Note(0, 1, {50, 7, 0xFF, 0x91}).Effect(0, 1, {0x0A, 0x12});
  section.mPatterns = {{"", 4, {block}}};
  EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, 0), 0), 0);
  EXPECT_EQ(PatternCode(NoteAt(0, 0, 0, 1).mPanning), "95");
  EXPECT_EQ(NoteAt(0, 0, 0, 1).mInstrument, 7);
  EXPECT_EQ(PatternCode(NoteAt(0, 0, 0, 0).mPanning), "FF");
  EXPECT_EQ(NoteAt(0, 0, 0, 0).mInstrument, 0xFF);
  EXPECT_EQ(PatternCode(NoteAt(0, 0, 1, 0).mPanning), "FF");
  EXPECT_EQ(NoteAt(0, 0, 1, 0).mInstrument, 7) << "column 0 plays a note";
  EXPECT_EQ(PatternCode(NoteAt(0, 0, 1, 1).mPanning), "91");
  EXPECT_EQ(PatternCode(EffectAt(0, 0, 1, 0).mNumber), "12");
  EXPECT_EQ(EffectAt(0, 0, 1, 0).mValue, 0x0A);
}

TEST_F(LegacyPatternsTest, APatternOfMoreThan512LinesKeeps512AndTheNextReadsRight) {
  TLegacyPatternSection section;
  section.mTracks = {{"T", 1, 1}};
  TLegacyPatternBlock longBlock;
  longBlock.Note(0, 511, {60, 1, 0x20, 0xFF}).Note(0, 599, {61, 1, 0x20, 0xFF}).Effect(0, 550, {0x0A, 1});
  TLegacyPatternBlock next;
  next.Note(0, 2, {62, 2, 0x10, 0xFF});
  section.mPatterns = {{"", 600, {longBlock}}, {"", 8, {next}}};
  EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, 2), 2), 0);
  EXPECT_EQ(Pool().PatternAt(0)->NumberOfLines(), 512);
  EXPECT_EQ(NoteAt(0, 0, 511, 0).mNote, 60);
  EXPECT_EQ(NoteAt(1, 0, 2, 0), (TPatternLineNoteColumn{62, 2, Pair("10"), Pair("FF"), 0, Pair("00"), 0}));
}

// The blocks of the surplus tracks still stand in the file before the master's. They must be read
// past, or the master would receive a sequencer track's bytes.
TEST_F(LegacyPatternsTest, V01TracksBeyondItsTableAreConsumedNotMade) {
  TLegacyPatternSection section;
  for (int t = 0; t < 70; ++t) {
    section.mTracks.push_back({"T" + std::to_string(t), 1, 0});
  }
  TLegacyPatternBlock first;
  first.Note(0, 0, {40, 1, 0xFF, 0xFF});
  TLegacyPatternBlock master;
  master.Effect(0, 1, {0x0B, 0x02});
  std::vector<TLegacyPatternBlock> blocks(70);
  // Blocks go by file position: 0 to 69 are the sequencer tracks and 70 is the master, which ends
  // up right after the tracks the song keeps.
  blocks[0] = first;
  blocks.push_back(master);
  section.mPatterns = {{"", 4, blocks}};
  EXPECT_EQ(ReadSection(LegacyPatternSectionBytes(section, 1), 1), 0);
  EXPECT_EQ(mSong->GetSequencerTrackCount(), kLegacyMaxPatternEditorTracks);
  EXPECT_EQ(NoteAt(0, 0, 0, 0).mNote, 40);
  EXPECT_EQ(PatternCode(EffectAt(0, kLegacyMaxPatternEditorTracks, 1, 0).mNumber), "0B");
}

// The missing byte is the last effect number of the last block in all three versions, so the
// headers are whole and the refusal has to come from the cells.
TEST_F(LegacyPatternsTest, CutSectionsRefuse) {
  TLegacyPatternSection section;
  section.mTracks = {{"T", 1, 1}};
  section.mPatterns = {{"", 16, {}}};
  for (const int version : {0, 1, 2}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> whole = LegacyPatternSectionBytes(section, version).Data();
    TLegacyMemoryFile memory(std::vector<uint8_t>(whole.begin(), whole.end() - 1));
    try {
      ReadLegacyPatternSection(memory.File(), *mSong, version);
      ADD_FAILURE() << "a cut section was read";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(SongUtf8(exception.Message()), "Unexpected end of file!");
    }
  }
}

// Cells run track by track within a line, then line by line, then pattern by pattern, six bytes
// each. The song has more tracks than a buffer line, and the buffer has more cells than the song
// has patterns; both surpluses must be left alone.
TEST_F(LegacyPatternsTest, CellBuffersFillTheFirst32SequencerTracksOnly) {
  BuildSong(40, 2);
  std::vector<uint8_t> cells;
  // Two patterns of lines 0..3 (last line index 3), then a cell of a third pattern the song
  // lacks, then half a cell.
  for (int i = 0; i < 2 * 4 * kLegacyCellTracks; ++i) {
    AppendLegacyCell(cells, {static_cast<uint8_t>(i % 2 ? 130 : 48), 1, 0x40, 0x80}, {0xF0, 6});
  }
  AppendLegacyCell(cells, {50, 1, 0x40, 0x80}, {0x0A, 1});
  cells.insert(cells.end(), {51, 1, 0x40});
  // The last argument is the last line's index, not a count: 3 means four lines a pattern.
  WriteLegacyPatternCells(*mSong, cells.data(), cells.size(), 3);
  EXPECT_EQ(NoteAt(0, 0, 0, 0), (TPatternLineNoteColumn{48, 1, Pair("40"), Pair("80"), 0, Pair("00"), 0}));
  EXPECT_EQ(NoteAt(0, 1, 0, 0).mNote, 121) << "a note above 121 is none";
  EXPECT_EQ(NoteAt(1, 31, 3, 0).mNote, 121);
  EXPECT_EQ(NoteAt(1, 30, 3, 0).mNote, 48);
  EXPECT_EQ(PatternCode(EffectAt(1, 30, 3, 0).mNumber), "F1") << "old speeds are converted";
  for (int t = 32; t < 40; ++t) {
    // No stored lines at all is stricter than empty cells: the reader must not have written to
    // these tracks even once.
    EXPECT_TRUE(Slot(0, t).StoredLinesSnapshot().empty()) << t;
    EXPECT_TRUE(Slot(1, t).StoredLinesSnapshot().empty()) << t;
  }
  EXPECT_EQ(Slot(0, 0).GetLine(4).NoteColumn(0).mNote, 121) << "line 4 belongs to no cell";
}

TEST_F(LegacyPatternsTest, TrackAutomationKeepsTheEnvelopesWhoseParameterExists) {
  // A track with its mixer at position 0 and a device at 1.
  mSong->SetNumberOfTracks(1, 1);
  Pool().SetNumberOfPatterns(1);
  AddDevice(0, u"Gainer", u"Gainer");
  for (const int version : {0, 1, 2}) {
    SCOPED_TRACE(version);
    // Only the sequencer track's slot is emptied between versions. V00 therefore has to come
    // first, as it expects no envelope on the master, where the later versions put one.
    Slot(0, 0).Automation().RemoveAllEnvelopes();
    const int tracks = version == 0 ? 1 : 2;
    // Of the first track's three records only device 1, parameter 1 exists; device 7 and parameter
    // 40 don't. The dropped records' values must still be consumed, or the bytes left would not be
    // 0. For V00 the writer covers one track, so the master's record isn't written.
    const TLegacyWriter bytes = LegacyTrackEnvelopesBytes(
        1, tracks, {{{0, 0}, {{1, 1, {0, 128, 255}}, {7, 1, {1}}, {1, 40, {2}}}}, {{0, 1}, {{0, 1, {5}}}}});
    TLegacyMemoryFile memory(bytes.Data());
    ReadLegacyTrackEnvelopesSection(memory.File(), *mSong, version);
    EXPECT_EQ(LegacyBytesLeft(memory.File()), 0);

    ASSERT_EQ(Slot(0, 0).Automation().EnvelopeCount(), 1);
    EXPECT_EQ(Slot(0, 0).Automation().EnvelopeAt(0)->mDeviceIndex.Value(), 1);
    EXPECT_EQ(Slot(0, 0).Automation().EnvelopeAt(0)->mParameterIndex.Value(), 1);
    EXPECT_EQ(Slot(0, 1).Automation().EnvelopeCount(), version == 0 ? 0 : 1) << "V00 holds the sequencer tracks";
  }
}

// The header claims 2,147,483,647 records with four bytes left to hold them. The reader must end
// in its own exception instead of reserving memory for that count.
TEST_F(LegacyPatternsTest, AutomationCountsBeyondTheBytesRefuse) {
  BuildSong(1, 1);
  TLegacyWriter bytes;
  bytes.Int32(0).Int32(0x7FFFFFFF).Int32(0);
  TLegacyMemoryFile memory(bytes.Data());
  EXPECT_THROW(ReadLegacyTrackEnvelopesSection(memory.File(), *mSong, 2), TReadableException);
}

}  // namespace
