// The standard MIDI file import: positions, notes and their columns, tempo, names and notices,
// instruments per key, controller devices and their envelopes, the pattern limit, failures of
// the reader, and the import as one undo step, on files csvmidi writes from the fixtures' texts.

#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/import/MidiImportUndo.h"
#include "formats/documents/import/MidiImporter.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/GlobalSongData.h"
#include "tests/formats/documents/import/MidiFixtureSupport.h"
#include "tests/model/PatternLineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A device that another plug-in format files under the controller device's name. Document
// classes live outside the anonymous namespace: their class names become element names.
class TMidiImportDecoyDevice : public TEffectDevice {
public:
  TMidiImportDecoyDevice() : TEffectDevice(TString(u"*Instr. MIDI Control"), TString(), TString()) {
    InitTypeName();
  }
};

namespace {

constexpr const char16_t* kControlDeviceName = u"*Instr. MIDI Control";

TDeviceDescription MidiImportKind(const char16_t* path, const char16_t* typeName,
                                  TDeviceDescription::TCreator creator) {
  TDeviceDescription kind;
  kind.mDevicePath = TString(path);
  kind.mDeviceName = TString(kControlDeviceName);
  kind.mDisplayName = TString(kControlDeviceName);
  kind.mTypeName = TString(typeName);
  kind.mCreator = std::move(creator);
  return kind;
}

// The song's text without the selection and sequence position, which are where the user edits
// and never part of an undo step.
std::string WithoutEditingContext(const std::string& text) {
  std::string kept;
  for (const std::string& line : DocumentToolLines(text)) {
    if (line.find("<SelectedTrackIndex>") == std::string::npos &&
        line.find("<SelectedInstrumentIndex>") == std::string::npos &&
        line.find("<CurrentPosition>") == std::string::npos) {
      kept += line + "\n";
    }
  }
  return kept;
}

// A cell as "note instrument volume panning delay", numbers in decimal.
std::string CellText(const TPatternLineNoteColumn& cell) {
  return std::to_string(cell.mNote) + " " + std::to_string(cell.mInstrument) + " " + PairText(cell.mVolume) +
         " " + PairText(cell.mPanning) + " " + std::to_string(cell.mDelay);
}

class MidiImporterTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
    RegisterDocumentClass<TMidiControlDevice>(TString(u"TMidiControlDevice"));
    RegisterDocumentClass<TMidiImportDecoyDevice>(TString(u"TMidiImportDecoyDevice"));
    RegisterNativeControlDevice();
    StartNewSong();
  }
  // A new song as the user meets it: one entry playing the empty pattern 0.
  void StartNewSong() {
    mSong = NewSong();
    mSong->PatternPool().SetNumberOfPatterns(1);
    mSong->PatternSequence().SetSongLength(1);
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    mSong = nullptr;
    ReleasePatternLineMnemonics();
    SongTest::TearDown();
  }

  static void RegisterNativeControlDevice() {
    TFilterDeviceFactory::Instance()->RegisterDevices(
        {MidiImportKind(u"Audio/Effects/Native", u"TMidiControlDevice",
                        [] { return TPtr<TFilterDevice>(new TMidiControlDevice()); })},
        TString(u"Audio/Effects/Native"));
  }

  TDirectory Folder() const { return TDirectory(TString(TemporaryFolder().c_str())); }
  std::string FixturePath(const std::string& name) const { return TemporaryFolder() + name + ".mid"; }
  // The fixture's file in the temporary folder; its file name.
  std::string Fixture(const std::string& name) const {
    EXPECT_TRUE(WriteMidiFixture(name, FixturePath(name))) << name;
    return name + ".mid";
  }
  bool Import(const std::string& fileName) {
    return ImportMidiFile(Folder(), TString(fileName.c_str()), mPrefs);
  }
  bool ImportFixture(const std::string& name) { return Import(Fixture(name)); }

  TKorvaneSong& Song() const { return *mSong; }
  TPatternPool& Pool() const { return mSong->PatternPool(); }
  TSequencerTrack& Track(int index) const { return *mSong->Tracks().At(index); }
  std::string TrackName(int index) const { return SongUtf8(Track(index).mName.Value()); }
  std::string InstrumentName(int index) const {
    return SongUtf8(mSong->Instruments().At(index)->mName.Value());
  }
  const TPatternLine& Line(int pattern, int track, int line) const {
    return Pool().PatternTrackAt(pattern, track)->GetLine(line);
  }
  std::string Cell(int pattern, int track, int line, int column) const {
    return CellText(Line(pattern, track, line).NoteColumn(column));
  }
  int MasterIndex() const { return mSong->GetSequencerTrackCount(); }
  std::vector<int> SequencePatterns() const {
    std::vector<int> patterns;
    for (int i = 0; i < mSong->PatternSequence().EntryCount(); ++i) {
      patterns.push_back(mSong->PatternSequence().EntryAt(i)->PatternIndex());
    }
    return patterns;
  }
  std::vector<std::string> Comments() const {
    std::vector<std::string> lines;
    const auto& comments = mSong->GlobalSongData().mSongComments;
    for (int i = 0; i < comments.Count(); ++i) {
      lines.push_back(SongUtf8(comments.At(i)->Value()));
    }
    return lines;
  }
  // The points of the envelope of (device, parameter) in the slot as "time value" texts; empty
  // without the envelope.
  std::vector<std::string> EnvelopePoints(int pattern, int track, int device, int parameter) const {
    std::vector<std::string> points;
    const TPatternTrackEnvelope* envelope =
        Pool().PatternTrackAt(pattern, track)->Automation().FindEnvelope(device, parameter);
    for (int i = 0; envelope && i < envelope->Envelope().PointCount(); ++i) {
      const TEnvelopePoint point = envelope->Envelope().PointAt(i);
      points.push_back(std::to_string(point.mTime) + " " + std::to_string(point.mValue));
    }
    return points;
  }
  TMidiControlDevice* ControlDevice(int track, int index) const {
    return dynamic_cast<TMidiControlDevice*>(Track(track).FilterDevices().GetDevice(index));
  }
  // A track inserted after the others as the user inserts one, named.
  void AddTrack(const char16_t* name) {
    const int index = Song().GetSequencerTrackCount();
    Song().InsertTrack(index);
    Track(index).mName = TString(name);
  }
  // A song with a used track "Bass" (a note in pattern 0), an unused muted one, a named and an
  // empty instrument, as a user leaves it.
  void BuildSongWithContent() {
    AddTrack(u"Bass");
    AddTrack(u"Spare");
    Track(1).SetState(TSequencerTrackTypes::kTrackStateMute);
    AppendInstrument(Song(), u"Bass");
    Song().Instruments().AppendNode(TPtr<TKorvaneInstrument>(new TKorvaneInstrument()).Get());
    TPatternLine line;
    line.SetNoteColumn(0, NoteColumnOf(36, 0), false);
    Pool().PatternTrackAt(0, 0)->SetLine(0, line, true);
  }

  TPtr<TKorvaneSong> mSong;
  TMidiImportPrefs mPrefs;
};

TEST(MidiImportPosition, FollowsTheFormulaInUnsigned64BitArithmetic) {
  struct TCase {
    uint32_t mTicks;
    int mDivision;
    int mLinesPerBeat;
    int mLinesPerPattern;
    TMidiImportPosition mExpected;
  };
  const TCase cases[] = {
      // A quarter note is four lines.
      {96, 96, 4, 64, {1024, 0, 4, 0, 0}},
      // One tick is 10.67 units, rounded to the nearest: delay 11, tick 11 * 12 / 256 = 0.
      {1, 96, 4, 64, {11, 0, 0, 11, 0}},
      // Half a line (eight lines per beat): delay 128 reaches tick 6 of 12.
      {6, 96, 8, 64, {128, 0, 0, 128, 6}},
      // The 65th line opens the second pattern.
      {1536, 96, 4, 64, {16384, 1, 0, 0, 0}},
      // The largest time a file can give stays exact (it overflows 32 and 48 bits on the way).
      {0xFFFFFFFFu,
       1,
       255,
       512,
       {0xFFFFFFFFull * 255 * 256, 0xFFFFFFFFull * 255 / 512, static_cast<int>((0xFFFFFFFFull * 255) % 512),
        0, 0}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MidiImportPosition(c.mTicks, c.mDivision, c.mLinesPerBeat, c.mLinesPerPattern, 12), c.mExpected)
        << c.mTicks << " ticks at " << c.mDivision;
  }
}

TEST(MidiImportText, ControllerNamesAndMetaTexts) {
  EXPECT_EQ(ControllerName(0), TString(u"Bank Select"));
  EXPECT_EQ(ControllerName(2), TString(u"Breath Contoller"));
  EXPECT_EQ(ControllerName(74), TString(u"Brightness"));
  EXPECT_EQ(ControllerName(127), TString(u"Poly On"));
  for (const int unnamed : {3, 11, 69, 123}) {
    EXPECT_EQ(ControllerName(unnamed), TString(u"CC From File")) << unnamed;
  }
  EXPECT_EQ(DecodeMetaText({0xA9, ' ', 'C', 'a', 'f', 0xE9, 0x80}), TString(u"\u00A9 Caf\u00E9\u20AC"));
}

TEST_F(MidiImporterTest, TheFixturesHoldWhatTheirTextsSay) {
  for (const char* name : {"two-channels", "tempo", "controllers", "long", "restrike"}) {
    ASSERT_TRUE(WriteMidiFixture(name, FixturePath(name))) << name;
    std::string shown;
    ASSERT_EQ(RunDocumentTool({"midicsv", FixturePath(name)}, &shown), 0) << name;
    EXPECT_EQ(MidiCsvRecords(shown), MidiCsvRecords(DocumentFileBytes(MidiFixtureCsvPath(name)))) << name;
  }
}

TEST_F(MidiImporterTest, AFormatZeroFileFillsANewSongFromItsStart) {
  // A track the user left unused, muted: the import starts there and lets it play.
  AddTrack(u"Spare");
  Track(0).SetState(TSequencerTrackTypes::kTrackStateMute);
  ASSERT_TRUE(ImportFixture("two-channels"));
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Importing a MIDI file...", 0},
                                          {"MIDI file was successfully imported.", 0}}));

  // Channels 0 and 9: two song tracks named after the first of them, two instruments.
  ASSERT_EQ(Song().GetSequencerTrackCount(), 2);
  EXPECT_EQ(TrackName(0), "Track 01");
  EXPECT_EQ(TrackName(1), "Track 01");
  EXPECT_EQ(Track(0).mState.Value(), TSequencerTrackTypes::kTrackStateActive);
  ASSERT_EQ(Song().Instruments().Count(), 2);
  EXPECT_EQ(InstrumentName(0), "MIDI Instr.");
  EXPECT_EQ(InstrumentName(1), "MIDI Instr. (2)");
  EXPECT_EQ(Song().Instruments().At(1)->MidiGenerator().mChannel.Value(), 9);
  // The empty pattern 0 stays; the first entry plays the new pattern 1.
  EXPECT_EQ(SequencePatterns(), (std::vector<int>{1}));
  EXPECT_EQ(Pool().NumberOfLinesInPattern(1), 64);

  // Velocity 127 leaves the volume empty; the note a tick later lies 11/256 line later in the
  // next column; both end on their own lines.
  EXPECT_EQ(Cell(1, 0, 0, 0), "60 0 FF FF 0");
  EXPECT_EQ(Cell(1, 0, 0, 1), "64 0 64 FF 11");
  EXPECT_EQ(Cell(1, 0, 2, 1), "120 255 FF FF 0");
  EXPECT_EQ(Cell(1, 0, 4, 0), "120 255 FF FF 0");
  // Its key pressure set the volume, and ended on its own line two ticks after it began it is
  // cut in the panning.
  EXPECT_EQ(Cell(1, 0, 8, 0), "67 0 28 C2 0");
  // Key 120 wrote nothing, neither as a note nor as key pressure on a silent column.
  EXPECT_TRUE(Line(1, 0, 12).IsEmpty());
  EXPECT_TRUE(Line(1, 0, 14).IsEmpty());
  EXPECT_EQ(Cell(1, 1, 0, 0), "36 1 50 FF 0");
  EXPECT_EQ(Cell(1, 1, 1, 0), "120 255 FF FF 0");

  EXPECT_EQ(Track(0).mNumberOfVisibleNoteColumns.Value(), 2);
  EXPECT_EQ(Track(1).mNumberOfVisibleNoteColumns.Value(), 1);
  // The sub-columns shown are those with data.
  EXPECT_TRUE(Track(0).mPanningColumnIsVisible.Value());
  EXPECT_TRUE(Track(0).mDelayColumnIsVisible.Value());
  EXPECT_TRUE(Track(1).mVolumeColumnIsVisible.Value());
  EXPECT_FALSE(Track(1).mPanningColumnIsVisible.Value());
  EXPECT_FALSE(Track(1).mDelayColumnIsVisible.Value());

  EXPECT_EQ(Song().mSelectedInstrumentIndex.Value(), 0);
  EXPECT_EQ(Song().mSelectedTrackIndex.Value(), 0);
  EXPECT_EQ(Song().PatternSequence().mCurrentPosition.Value(), 0);
  EXPECT_EQ(UndoStepCount(Song()), 1);
  EXPECT_EQ(Song().UndoChain().UndoName(), TString(u"Import MIDI file"));
}

TEST_F(MidiImporterTest, ASongWithContentGetsTheFileAfterItAndUndoTakesAllOfItBack) {
  BuildSongWithContent();
  const std::string before = SavedText(Song(), 0);
  const int steps = UndoStepCount(Song());
  TakeStatusMessages();

  ASSERT_TRUE(ImportFixture("two-channels"));
  // After every track (the unused one too, since one is used) and after the sequence.
  ASSERT_EQ(Song().GetSequencerTrackCount(), 4);
  EXPECT_EQ(TrackName(1), "Spare");
  EXPECT_EQ(Track(1).mState.Value(), TSequencerTrackTypes::kTrackStateMute) << "not imported into";
  EXPECT_EQ(TrackName(2), "Track 03");
  EXPECT_EQ(TrackName(3), "Track 03");
  EXPECT_EQ(SequencePatterns(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Cell(1, 2, 0, 0), "60 1 FF FF 0");
  EXPECT_EQ(Cell(1, 3, 0, 0), "36 2 50 FF 0");
  // The empty instrument after the last used one is taken, the next one is made.
  ASSERT_EQ(Song().Instruments().Count(), 3);
  EXPECT_EQ(InstrumentName(0), "Bass");
  EXPECT_EQ(InstrumentName(1), "MIDI Instr.");
  EXPECT_EQ(InstrumentName(2), "MIDI Instr. (2)");
  EXPECT_EQ(Song().mSelectedInstrumentIndex.Value(), 1);
  EXPECT_EQ(Song().mSelectedTrackIndex.Value(), 2);
  EXPECT_EQ(Song().PatternSequence().mCurrentPosition.Value(), 1);

  EXPECT_EQ(UndoStepCount(Song()), steps + 1);
  EXPECT_EQ(Song().UndoChain().UndoName(), TString(u"Import MIDI file"));
  Song().Undo();
  EXPECT_EQ(WithoutEditingContext(SavedText(Song(), 0)), WithoutEditingContext(before));
}

// The step read back from the undo file: undo gives back the song before the import, redo the
// import, for notes and note-offs, tempo commands, names and notices, control devices and their
// envelopes: into a new song, after a song's content, and into the unused tracks and empty
// patterns a song holds already (which the import fills instead of adding its own).
TEST_F(MidiImporterTest, UndoGivesBackTheSongBeforeTheImportAndRedoTheImport) {
  enum class ESong { kNew, kWithContent, kWithEmptyTracksAndPatterns };
  for (const char* fixture : {"two-channels", "tempo", "controllers", "restrike"}) {
    for (const ESong kind : {ESong::kNew, ESong::kWithContent, ESong::kWithEmptyTracksAndPatterns}) {
      SCOPED_TRACE(std::string(fixture) + " into song " + std::to_string(static_cast<int>(kind)));
      StartNewSong();
      if (kind == ESong::kWithContent) {
        BuildSongWithContent();
      } else if (kind == ESong::kWithEmptyTracksAndPatterns) {
        Song().SetNumberOfTracks(4, 1);
        Pool().SetNumberOfPatterns(8);
        Song().ClearUndoHistory();
      }
      const std::string before = WithoutEditingContext(SavedText(Song(), 0));
      const int steps = UndoStepCount(Song());
      ASSERT_TRUE(ImportFixture(fixture));
      const std::string after = WithoutEditingContext(SavedText(Song(), 0));
      ASSERT_NE(after, before);
      EXPECT_EQ(UndoStepCount(Song()), steps + 1);

      Song().Undo();
      EXPECT_EQ(WithoutEditingContext(SavedText(Song(), 0)), before);
      Song().Redo();
      EXPECT_EQ(WithoutEditingContext(SavedText(Song(), 0)), after);
      Song().Undo();
      EXPECT_EQ(WithoutEditingContext(SavedText(Song(), 0)), before);
    }
  }
}

// The step's lines come back from the undo file, which may have been damaged: a slot the song
// lacks and a row outside a slot's rows are passed over, data that end inside a slot's block
// refuse the restore.
TEST_F(MidiImporterTest, TheStepsLinesFromTheUndoFileAreTrustedNoFurtherThanTheSongReaches) {
  const auto put32 = [](std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
  };
  // A slot block: pattern, track, and lines of one note column each (note 48, instrument 1,
  // volume and panning empty, no delay or effect).
  const auto block = [&](uint32_t pattern, uint32_t track, std::vector<uint16_t> rows) {
    std::vector<uint8_t> bytes;
    put32(bytes, pattern);
    put32(bytes, track);
    put32(bytes, static_cast<uint32_t>(rows.size()));
    for (const uint16_t row : rows) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row), 1, 0, 48, 1, 'F', 'F',
                                 'F', 'F', 0, '0', '0', 0});
    }
    return bytes;
  };
  Song().SetNumberOfTracks(1, 1);
  std::vector<uint8_t> bytes = block(0, 0, {3, 600});
  for (const std::vector<uint8_t>& ignored : {block(7, 0, {3}), block(0, 9, {3})}) {
    bytes.insert(bytes.end(), ignored.begin(), ignored.end());
  }
  TMidiImportContentState state;
  state.mpLines->SetData(bytes.data(), bytes.size());
  state.Restore(&Song());
  EXPECT_EQ(Cell(0, 0, 3, 0), "48 1 FF FF 0");
  EXPECT_EQ(Pool().PatternTrackAt(0, 0)->LineTableLength(), 4) << "the row outside the slot's rows";

  bytes.resize(bytes.size() - 3);
  state.mpLines->SetData(bytes.data(), bytes.size());
  try {
    state.Restore(&Song());
    ADD_FAILURE() << "cut data were restored";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(SongUtf8(exception.Message()), "Unexpected end of file!");
  }
}

TEST_F(MidiImporterTest, TempoNamesAndNotices) {
  ASSERT_TRUE(ImportFixture("tempo"));
  // Only the channels make song tracks: the tempo track has none.
  ASSERT_EQ(Song().GetSequencerTrackCount(), 2);
  EXPECT_EQ(TrackName(0), "Lead");
  EXPECT_EQ(TrackName(1), "Lead");
  EXPECT_EQ(InstrumentName(0), "Piano");
  EXPECT_EQ(InstrumentName(1), "Piano (2)");
  // The later notice replaces the first one.
  EXPECT_EQ(Comments(), (std::vector<std::string>{"Copyright by:", "\u00A9 2024 Caf\u00E9"}));

  // 500000 us per quarter note is 120, 100000 gives 600 and 5000000 gives 12, held at 255 and
  // 20; a tempo of 0 writes nothing; 600000 is 100.
  const int master = MasterIndex();
  const struct {
    int mLine;
    int mTempo;
  } tempos[] = {{0, 120}, {4, 255}, {8, 20}, {16, 100}};
  for (const auto& tempo : tempos) {
    const TPatternLineEffectColumn& column = Line(1, master, tempo.mLine).EffectColumn(0);
    EXPECT_EQ(PairText(column.mNumber), "ZT") << tempo.mLine;
    EXPECT_EQ(column.mValue, tempo.mTempo) << tempo.mLine;
  }
  EXPECT_TRUE(Line(1, master, 12).IsEmpty());
}

TEST_F(MidiImporterTest, ATempoOfTwoBytesIsIgnored) {
  // The last tempo (600000 us) with its third byte cut away.
  std::vector<uint8_t> bytes = MidiFileBytes(TemporaryFolder() + Fixture("tempo"));
  const uint8_t tempo[] = {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(tempo), std::end(tempo));
  ASSERT_NE(at, bytes.end());
  at[2] = 0x02;
  bytes.erase(at + 5);
  // The tempo track is the first track chunk: its length is one byte shorter.
  ASSERT_EQ(bytes[21], 0x41);
  bytes[21] = 0x40;
  WriteMidiFileBytes(TemporaryFolder() + "short.mid", bytes);
  ASSERT_TRUE(Import("short.mid"));
  EXPECT_TRUE(Line(1, MasterIndex(), 16).IsEmpty());
  EXPECT_EQ(Line(1, MasterIndex(), 8).EffectColumn(0).mValue, 20) << "the tempos before it stay";
}

// A silent column that already holds a note on the line (one that ended where it began) is no
// place for another: the column search asks each silent column for its own cell, so the
// strike after it gets the next free column instead of being dropped.
TEST_F(MidiImporterTest, AKeyStruckAgainOnTheLineOfItsEndedNoteGetsAColumnOfItsOwn) {
  ASSERT_TRUE(ImportFixture("restrike"));
  EXPECT_EQ(Cell(1, 0, 0, 0), "48 0 64 FF 0");
  EXPECT_EQ(Cell(1, 0, 4, 1), "60 0 64 C1 0");
  EXPECT_EQ(Cell(1, 0, 4, 2), "60 0 64 FF 0");
  EXPECT_EQ(Cell(1, 0, 8, 2), "120 255 FF FF 0");
  EXPECT_EQ(Track(0).mNumberOfVisibleNoteColumns.Value(), 3);
}

// A value byte above 127 (a velocity, a pressure, a controller value, a pitch bend) stands in a
// damaged file only; it is held at 127, so that it never writes a command into the volume column
// ("CC" would cut the note, "A5" slide its volume) nor an envelope value above 1.
TEST_F(MidiImporterTest, ValueBytesAbove127AreHeldAt127) {
  // A format 0 file of the one track at division 96: four lines per quarter note.
  const auto importTrack = [&](const std::vector<uint8_t>& track) {
    StartNewSong();
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
    bytes.insert(bytes.end(), track.begin(), track.end());
    WriteMidiFileBytes(TemporaryFolder() + "held.mid", bytes);
    return Import("held.mid");
  };
  const struct {
    const char* mName;
    std::vector<uint8_t> mTrack;
    std::vector<std::string> mCells;  // column 0 of lines 0, 4 and 8
  } kCases[] = {
      {"velocities CC and A5",
       {0x00, 0x90, 0x3C, 0xCC, 0x60, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3E, 0xA5, 0x60, 0x80, 0x3E, 0x00, 0x00, 0xFF,
        0x2F, 0x00},
       {"60 0 FF FF 0", "62 0 FF FF 0", "120 255 FF FF 0"}},
      {"key pressure CC",
       {0x00, 0x90, 0x3C, 0x64, 0x00, 0xA0, 0x3C, 0xCC, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00},
       {"60 0 7F FF 0", "120 255 FF FF 0", ""}},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mName);
    ASSERT_TRUE(importTrack(test.mTrack));
    for (std::size_t i = 0; i < test.mCells.size(); ++i) {
      const int line = 4 * static_cast<int>(i);
      if (test.mCells[i].empty()) {
        EXPECT_TRUE(Line(1, 0, line).IsEmpty()) << line;
      } else {
        EXPECT_EQ(Cell(1, 0, line, 0), test.mCells[i]) << line;
      }
    }
  }
  // Program CC for the note's instrument; controller 7 at CC, pitch bend at FF FF and channel
  // pressure at CC (a line later) on the first control device: parameter 3 (its first
  // controller slot), 1 and 2.
  ASSERT_TRUE(importTrack({0x00, 0xC0, 0xCC, 0x00, 0x90, 0x3C, 0x64, 0x00, 0xB0, 0x07, 0xCC, 0x10, 0xE0, 0xFF,
                           0xFF, 0x10, 0xD0, 0xCC, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}));
  EXPECT_EQ(Song().Instruments().At(0)->MidiGenerator().mProgram.Value(), 127);
  EXPECT_EQ(EnvelopePoints(1, 0, 1, 3), std::vector<std::string>{"0 1.000000"});
  EXPECT_EQ(EnvelopePoints(1, 0, 1, 1), std::vector<std::string>{"0 " + std::to_string(16383.0f / 16384.0f)});
  EXPECT_EQ(EnvelopePoints(1, 0, 1, 2), std::vector<std::string>{"256 1.000000"});
}

TEST_F(MidiImporterTest, ATempoIsRoundedToTheNearestBeat) {
  // The last tempo (600000 us) made 508475 us: 117.99 beats per minute.
  std::vector<uint8_t> bytes = MidiFileBytes(TemporaryFolder() + Fixture("tempo"));
  const uint8_t tempo[] = {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(tempo), std::end(tempo));
  ASSERT_NE(at, bytes.end());
  at[3] = 0x07;
  at[4] = 0xC2;
  at[5] = 0x3B;
  WriteMidiFileBytes(TemporaryFolder() + "rounded.mid", bytes);
  ASSERT_TRUE(Import("rounded.mid"));
  EXPECT_EQ(Line(1, MasterIndex(), 16).EffectColumn(0).mValue, 118);
}

TEST_F(MidiImporterTest, ControllersPitchBendAndPressureBecomeControlDeviceEnvelopes) {
  mPrefs.mMidiDeviceName = TString(u"Synth");
  ASSERT_TRUE(ImportFixture("controllers"));
  ASSERT_EQ(Song().GetSequencerTrackCount(), 1);
  ASSERT_EQ(Track(0).FilterDevices().DeviceCount(), 3) << "the mixer and two control devices";
  TMidiControlDevice* first = ControlDevice(0, 1);
  TMidiControlDevice* second = ControlDevice(0, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // Pitch bend and pressure take slots 0 and 1 of the first device, the twelve controllers
  // after them the rest of its twelve; the thirteenth opens the second device at slot 2.
  EXPECT_EQ(first->mControllerTypes[0].EnumValue(), TMidiControlDevice::TControllerType::kPitchBend);
  EXPECT_EQ(first->mControllerNumbers[0].Value(), 0);
  EXPECT_EQ(first->mControllerTypes[1].EnumValue(), TMidiControlDevice::TControllerType::kChannelPressure);
  EXPECT_EQ(first->mControllerNumbers[1].Value(), 0);
  const int controllers[] = {1, 2, 4, 5, 7, 8, 10, 11, 64, 65, 71, 74};
  for (int i = 0; i < 12; ++i) {
    const auto slot = static_cast<std::size_t>(i + 2);
    EXPECT_EQ(first->mControllerTypes[slot].EnumValue(), TMidiControlDevice::TControllerType::kControlChange);
    EXPECT_EQ(first->mControllerNumbers[slot].Value(), controllers[i]);
    EXPECT_EQ(first->mControllerNames[slot].Value(), ControllerName(controllers[i]));
  }
  EXPECT_EQ(first->mControllerNumbers[14].Value(), -1);
  EXPECT_EQ(second->mControllerNumbers[2].Value(), 91);
  EXPECT_EQ(second->mControllerNames[2].Value(), TString(u"Effects Depth"));
  EXPECT_EQ(second->mControllerNumbers[3].Value(), -1);
  EXPECT_EQ(first->mVisiblePages.Value(), 3);
  EXPECT_EQ(second->mVisiblePages.Value(), 1);
  EXPECT_EQ(first->mLinkedInstrument.Value(), 0);
  EXPECT_EQ(second->mLinkedInstrument.Value(), 0);

  // Parameter 0 is "IsActive": slot k is parameter k + 1. Points lie on their lines.
  EXPECT_EQ(EnvelopePoints(1, 0, 1, 1), (std::vector<std::string>{"0 " + std::to_string(0.5f)}));
  EXPECT_EQ(EnvelopePoints(1, 0, 1, 2), (std::vector<std::string>{"0 " + std::to_string(100.0f / 127.0f)}));
  EXPECT_EQ(EnvelopePoints(1, 0, 1, 3),
            (std::vector<std::string>{"0 " + std::to_string(1.0f), "512 " + std::to_string(0.0f)}));
  EXPECT_EQ(EnvelopePoints(1, 0, 2, 3), (std::vector<std::string>{"256 " + std::to_string(70.0f / 127.0f)}));

  // Bank selects and program changes split the channel's instruments; program 5 again takes
  // the instrument it had. A MIDI device leaves the names empty.
  ASSERT_EQ(Song().Instruments().Count(), 4);
  const struct {
    int mLine;
    int mInstrument;
    int mBank;
    int mProgram;
  } notes[] = {{4, 0, -1, -1}, {8, 1, 258, -1}, {12, 2, 258, 5}, {14, 3, 258, 6}, {15, 2, 258, 5}};
  for (const auto& note : notes) {
    EXPECT_EQ(Line(1, 0, note.mLine).NoteColumn(0).mInstrument, note.mInstrument) << note.mLine;
    const TInstrumentMidiGenerator& generator = Song().Instruments().At(note.mInstrument)->MidiGenerator();
    EXPECT_EQ(generator.mBank.Value(), note.mBank) << note.mLine;
    EXPECT_EQ(generator.mProgram.Value(), note.mProgram) << note.mLine;
    EXPECT_EQ(generator.mChannel.Value(), 0);
    EXPECT_EQ(generator.mDeviceName.Value(), TString(u"Synth"));
    EXPECT_EQ(InstrumentName(note.mInstrument), "");
  }
}

TEST_F(MidiImporterTest, WithoutControllerDevicesOnlyBankSelectsLeaveATrace) {
  mPrefs.mCreateMidiCCDevices = false;
  mPrefs.mCreateInstruments = false;
  ASSERT_TRUE(ImportFixture("controllers"));
  EXPECT_EQ(Track(0).FilterDevices().DeviceCount(), 1);
  EXPECT_EQ(Pool().PatternTrackAt(1, 0)->Automation().EnvelopeCount(), 0);
  EXPECT_EQ(Song().Instruments().Count(), 4);
  EXPECT_EQ(Line(1, 0, 8).NoteColumn(0).mInstrument, 1);
  EXPECT_EQ(Song().Instruments().At(1)->MidiGenerator().mBank.Value(), -1) << "no MIDI settings";
  EXPECT_EQ(InstrumentName(2), "MIDI Instr. (3)");
}

TEST_F(MidiImporterTest, AControlDeviceThatCannotBeMadeLeavesItsEventsOut) {
  // Only another format's device carries the name: the import must neither take it nor write
  // into whatever device the chain holds.
  TFilterDeviceFactory::Instance()->RegisterDevices({}, TString(u"Audio/Effects/Native"));
  TFilterDeviceFactory::Instance()->RegisterDevices(
      {MidiImportKind(u"Audio/Effects/VST", u"TMidiImportDecoyDevice",
                      [] { return TPtr<TFilterDevice>(new TMidiImportDecoyDevice()); })},
      TString(u"Audio/Effects/VST"));
  ASSERT_TRUE(ImportFixture("controllers"));
  EXPECT_EQ(Track(0).FilterDevices().DeviceCount(), 1);
  EXPECT_EQ(Pool().PatternTrackAt(1, 0)->Automation().EnvelopeCount(), 0);
  EXPECT_EQ(Cell(1, 0, 4, 0), "60 0 64 FF 0") << "the notes are imported";
}

TEST_F(MidiImporterTest, AFileLongerThanThePoolCanHoldIsCutWithAWarning) {
  // 990 patterns, all empty: the file's 11 patterns would make 1001.
  Pool().SetNumberOfPatterns(990);
  ASSERT_TRUE(ImportFixture("long"));
  const std::vector<TRecordedStatus> messages = TakeStatusMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1],
            (TRecordedStatus{
                "The MIDI file is too big to be imported - some events will be skipped.\nPlease try to "
                "increase the pattern length in the Im/Export preferences and try again.",
                1}));
  EXPECT_EQ(messages[2].mText, "MIDI file was successfully imported.");
  // Ten patterns after the empty pattern 0 are imported, and the note of the eleventh is
  // dropped, although the pool holds a pattern there.
  EXPECT_EQ(SequencePatterns(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Pool().NumberOfPatterns(), 990);
  EXPECT_EQ(Cell(1, 0, 0, 0), "60 0 64 FF 0");
  EXPECT_EQ(Cell(10, 0, 0, 1), "62 0 64 FF 0");
  EXPECT_FALSE(Pool().PatternAt(11)->HasContent());
  EXPECT_EQ(Track(0).mNumberOfVisibleNoteColumns.Value(), 2);
}

TEST_F(MidiImporterTest, AFullInstrumentListHandsTheLastInstrumentMadeOutAgain) {
  for (int i = 0; i < TKorvaneSong::kMaxInstrumentCount - 1; ++i) {
    AppendInstrument(Song(), u"Used");
  }
  ASSERT_TRUE(ImportFixture("two-channels"));
  ASSERT_EQ(Song().Instruments().Count(), TKorvaneSong::kMaxInstrumentCount);
  EXPECT_EQ(InstrumentName(254), "MIDI Instr.");
  EXPECT_EQ(Line(1, 0, 0).NoteColumn(0).mInstrument, 254);
  EXPECT_EQ(Line(1, 1, 0).NoteColumn(0).mInstrument, 254);
  EXPECT_EQ(Song().Instruments().At(254)->MidiGenerator().mChannel.Value(), 0) << "left as it was made";
}

TEST_F(MidiImporterTest, ReaderFailuresAreErrorsAndChangeNothing) {
  const std::vector<uint8_t> good = MidiFileBytes(TemporaryFolder() + Fixture("two-channels"));
  struct TCase {
    const char* mName;
    std::vector<uint8_t> mBytes;
    const char* mText;
  };
  std::vector<uint8_t> header = good;
  header[3] = 'x';
  std::vector<uint8_t> smpte = good;
  smpte[12] = 0xE7;
  smpte[13] = 0x28;
  const TCase cases[] = {
      {"wrong header", header, "This is not a MIDI file! Wrong headerchunk description."},
      {"frames per second", smpte, "Sorry, SMPTE timecode is not supported!"},
      {"cut inside the track", std::vector<uint8_t>(good.begin(), good.begin() + 30),
       "Unexpected end of file!"},
  };
  BuildSongWithContent();
  const std::string before = SavedText(Song(), 0);
  const int steps = UndoStepCount(Song());
  TakeStatusMessages();
  for (const TCase& c : cases) {
    WriteMidiFileBytes(TemporaryFolder() + "bad.mid", c.mBytes);
    EXPECT_FALSE(Import("bad.mid")) << c.mName;
    EXPECT_EQ(TakeStatusMessages(),
              (std::vector<TRecordedStatus>{{"Importing a MIDI file...", 0}, {c.mText, 2}}))
        << c.mName;
    EXPECT_EQ(SavedText(Song(), 0), before) << c.mName;
    EXPECT_EQ(UndoStepCount(Song()), steps) << c.mName;
  }
}

}  // namespace
