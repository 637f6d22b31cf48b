// The audio side of phrases: the sparse line store, the phrase mirror's MIDI command question
// and line edits through commands, the trigger options, the key map, and the generator's
// phrase choice and program changes.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "player/common/PlayerPatternLine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/phrases/PlayerInstrumentPhraseMap.h"
#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A line with one note in the first note column.
TPlayerPatternLine PhraseTestLine(int note) {
  TPlayerPatternLine line;
  // The other fields keep their defaults, so two lines built from the same note are identical. The
  // "identical line" step below depends on that.
  TPatternLineNoteColumn column;
  column.mNote = static_cast<uint8_t>(note);
  line.SetNoteColumn(0, column);
  return line;
}

// A container that records what it is told of changes: (index, old note, new note).
class TRecordingLineContainer : public TPlayerPatternLineContainer {
public:
  TRecordingLineContainer() = default;
  int NumberOfVisibleNoteColumns() const override { return 1; }
  int NumberOfVisibleEffectColumns() const override { return 1; }
  bool InstrumentColumnIsVisible() const override { return true; }
  bool VolumeColumnIsVisible() const override { return true; }
  bool PanningColumnIsVisible() const override { return false; }
  bool DelayColumnIsVisible() const override { return false; }
  bool SampleEffectColumnIsVisible() const override { return false; }
  int NumberOfLines() const override { return 64; }
  bool IsMidiCommandLine(const TPlayerPatternLine& line, int column) const override { return false; }
  void OnLineChanged(int index, const TPlayerPatternLine& oldLine, const TPlayerPatternLine& newLine) override {
    // Just the note of the first column is kept. A change in another column would be recorded with
    // equal old and new notes.
    mChanges.push_back({index, oldLine.NoteColumn(0).mNote, newLine.NoteColumn(0).mNote});
  }
  struct TChange {
    int mIndex;
    int mOld;
    int mNew;
    // Lets EXPECT_EQ compare whole vectors of changes, so a missing, extra or misplaced report
    // fails the step.
    bool operator==(const TChange&) const = default;
  };
  std::vector<TChange> mChanges;
};

constexpr int kEmptyNote = TPatternLineNoteColumn::kEmptyNote;

// What the run allocated on this thread acting in the Audio role, flagged as real-time.
template <class TRun>
int64_t PhraseTestAudioAllocations(TRun&& run) {
  // The role and the real-time flag are set before the first count is read, so whatever setting
  // them up costs stays out of the result.
  const TScopedThreadRole audio(kThreadRoleAudio);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  run();
  return AllocationTrap::ThreadAllocationCount() - before;
}

TEST(PlayerPatternLineContainerTest, SetLineReportsOnlyRealChanges) {
  const TPtr<TRecordingLineContainer> container(new TRecordingLineContainer());
  using TChange = TRecordingLineContainer::TChange;
  struct TStep {
    const char* mName;
    int mIndex;
    int mNote;  // the empty note: an empty line
    std::vector<TChange> mReported;
  };
  const std::vector<TStep> steps = {
      {"empty where nothing is stored", 3, kEmptyNote, {}},
      {"first line", 3, 48, {{3, kEmptyNote, 48}}},
      {"identical line", 3, 48, {}},
      {"different line", 3, 50, {{3, 48, 50}}},
      {"line far out", 40, 60, {{40, kEmptyNote, 60}}},
      {"line released", 3, kEmptyNote, {{3, 50, kEmptyNote}}},
      {"released again", 3, kEmptyNote, {}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.mName);
    container->mChanges.clear();
    // A default line is how a caller releases an entry; there is no separate call for it in these
    // tests.
    const TPlayerPatternLine line = step.mNote == kEmptyNote ? TPlayerPatternLine() : PhraseTestLine(step.mNote);
    container->SetLine(step.mIndex, line, true);
    EXPECT_EQ(container->mChanges, step.mReported);
  }
  // Without notification the store changes silently.
  container->mChanges.clear();
  container->SetLine(5, PhraseTestLine(70), false);
  EXPECT_TRUE(container->mChanges.empty());
  // The flag suppresses the report, not the write.
  EXPECT_EQ(container->Line(5).NoteColumn(0).mNote, 70);
}

TEST(PlayerPatternLineContainerTest, AbsentLinesReadAsTheSharedEmptyLineAndTrimKeepsNotes) {
  const TPtr<TRecordingLineContainer> container(new TRecordingLineContainer());
  // The address is compared, not the content: an absent line is answered with a reference to the
  // one shared empty line, so reading creates no entry. The phrase tests below use the same check
  // to tell a released line from a stored one.
  EXPECT_EQ(&container->Line(0), &TPlayerPatternLine::SharedEmptyLine());
  container->SetLine(2, PhraseTestLine(48), false);
  // Index 2 needs three entries, but the first write already reserves at least kReservedLines,
  // which leaves room for later lines.
  EXPECT_GE(container->StorageCapacity(), TPlayerPatternLineContainer::kReservedLines);
  EXPECT_EQ(&container->Line(1), &TPlayerPatternLine::SharedEmptyLine());    // never written
  EXPECT_EQ(&container->Line(900), &TPlayerPatternLine::SharedEmptyLine());  // past the end
  EXPECT_EQ(&container->Line(-1), &TPlayerPatternLine::SharedEmptyLine());
  container->SetLine(40, PhraseTestLine(50), false);
  container->SetLine(60, PhraseTestLine(52), false);
  container->SetLine(60, TPlayerPatternLine(), false);
  EXPECT_EQ(container->StorageSize(), 61);
  container->TrimTrailingEmptyLines();
  // Line 40 lies beyond a shortened phrase but holds a note: it stays.
  EXPECT_EQ(container->StorageSize(), 41);
  EXPECT_EQ(container->Line(40).NoteColumn(0).mNote, 50);
}

TEST(PlayerPatternLineContainerTest, ReadsAndOverwritesAllocateNothing) {
  const TPtr<TRecordingLineContainer> container(new TRecordingLineContainer());
  container->SetLine(4, PhraseTestLine(48), false);
  const TPlayerPatternLine other = PhraseTestLine(55);
  const int64_t allocations = PhraseTestAudioAllocations([&] {
    // Runs far past the stored lines, so absent entries are read as well as the stored one.
    for (int index = 0; index < 600; ++index) {
      (void)container->Line(index);
    }
    container->SetLine(4, other, false);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(container->Line(4).NoteColumn(0).mNote, 55);
}

// ---- phrases, their generator and map in a playing song

class PlayerInstrumentPhraseTest : public PlayerEngineTest {
protected:
  // No engine is made here. A test first prepares the document and then calls StartEngine, so the
  // mirrors copy a finished state; edits made after that travel as commands and need a pump before
  // the audio side shows them.
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpInstrument = AppendInstrument(Song(), u"Phrases");
    mInstrument = Song().Instruments().Count() - 1;
  }
  void TearDown() override {
    mpEngine = nullptr;
    PlayerEngineTest::TearDown();
  }

  TInstrumentPhraseGenerator& Document() const { return mpInstrument->PhraseGenerator(); }
  TInstrumentPhrase& DocumentPhrase(int index) const { return *Document().Phrases().At(index); }
  void AddPhrases(int count) {
    for (int n = 0; n < count; ++n) {
      Document().InsertPhrase(Document().Phrases().Count());
    }
  }
  TInstrumentPhraseMapping* AddMapping(int phraseIndex, int start, int end) {
    // The fields are set before the mapping joins the list. The local pointer ends with this
    // function, so the returned raw pointer relies on the list holding the mapping and is good
    // until the mapping is removed.
    const TPtr<TInstrumentPhraseMapping> mapping(new TInstrumentPhraseMapping());
    mapping->mPhraseIndex = phraseIndex;
    mapping->mNoteRangeStart = start;
    mapping->mNoteRangeEnd = end;
    Document().PhraseMap().Mappings().AppendNode(mapping.Get());
    return mapping.Get();
  }
  // Called after AddPhrases, so that a lookup in the map meets the test's own mappings and nothing
  // else.
  void ClearMappings() { Document().PhraseMap().Mappings().Clear(); }
  void StartEngine() {
    // The first pump finishes the document edits queued so far, the second what creating the
    // engine queued. Generator() and Phrase() go through mpEngine and may not be used before this.
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
  }
  TPlayerInstrumentPhraseGenerator& Generator() const {
    return mpEngine->PlayerSong().Instrument(mInstrument)->PhraseGenerator();
  }
  // There is no check for a missing phrase, so the index must be below PhraseCount().
  TPlayerInstrumentPhrase& Phrase(int index) const { return *Generator().Phrase(index); }
  static void SetDocumentNote(TInstrumentPhrase& phrase, int row, int column, int note) {
    // Reads the whole line, changes one column and writes it back, so notes set earlier in other
    // columns of the row survive.
    TPatternLine line = phrase.GetLine(row);
    line.SetNoteColumnNote(column, static_cast<uint8_t>(note));
    line.SetNoteColumnInstrument(column, 0);
    phrase.SetLine(row, line, true);
  }

  // The player plays phrase `index` of the instrument from its first line, at once.
  static void PlayPhrase(TPlayerTrackNoteColumnPlayer& player, int instrument, int index) {
    // The trigger acts directly on the player and so has to run in the Audio role. The phrase
    // value counts from one, since 0 asks for no phrase: index 0 is sent as 1.
    const TScopedThreadRole audio(kThreadRoleAudio);
    player.TriggerPhraseNoteOn({.mInstrument = instrument,
                                .mInstrumentByte = instrument & 0xFF,
                                .mVolumeGiven = false,
                                .mPanningGiven = false,
                                .mPhraseValue = index + 1,
                                .mKind = TPlayerTrackNoteColumnPlayer::kKindPattern},
                               -1);
  }
  // A second instrument with `phrases` phrases; its index.
  int AddOtherInstrument(int phrases) {
    TKorvaneInstrument* other = AppendInstrument(Song(), u"Other");
    for (int n = 0; n < phrases; ++n) {
      other->PhraseGenerator().InsertPhrase(n);
    }
    // The instrument is appended at the end, so mInstrument keeps its meaning.
    return Song().Instruments().Count() - 1;
  }
  // Sample 0 of the instrument (this test's when none is named): a second of a sine.
  void AddSample(TKorvaneInstrument* instrument = nullptr) {
    TInstrumentSampleGenerator& generator = (instrument ? instrument : mpInstrument)->SampleGenerator();
    generator.InsertSample(0);
    TSample& sample = *generator.Samples().At(0);
    // A failed assertion leaves this helper but not the calling test, which would go on without
    // sample data.
    ASSERT_TRUE(sample.CreateSampleBuffer(44100, 1, 16, 44100));
    float* data = sample.ChannelData(0);
    for (unsigned frame = 0; frame < 44100; ++frame) {
      // The factor keeps the wave within -0.5 and 0.5.
      data[frame] = static_cast<float>(0.5 * std::sin(frame * 0.05));
    }
  }

  TKorvaneInstrument* mpInstrument = nullptr;
  int mInstrument = -1;
  TPlayerEngine* mpEngine = nullptr;
};

TEST_F(PlayerInstrumentPhraseTest, UntouchedTriggerOptionsTransposeFromC4AndLoopTheFirst32Lines) {
  AddPhrases(1);
  StartEngine();
  // The reference is taken once and read again after the edit: the mirror's options change in
  // place and are not replaced by a new object.
  const TPlayerInstrumentPhraseTriggerOptions& options = Phrase(0).TriggerOptions();
  EXPECT_EQ(options.KeyTracking(), TInstrumentTypes::kPhraseKeyTrackingTranspose);
  EXPECT_EQ(options.BaseNote(), 48);
  EXPECT_TRUE(options.Loop());
  EXPECT_EQ(options.LoopStart(), 0);
  EXPECT_EQ(options.LoopEnd(), 32);
  // Later edits follow on the Audio role.
  DocumentPhrase(0).TriggerOptions().mBaseNote = 60;
  PumpUntilIdle();
  EXPECT_EQ(options.BaseNote(), 60);
}

TEST_F(PlayerInstrumentPhraseTest, MirrorCopiesTheDocumentLinesAndValues) {
  AddPhrases(1);
  // These edits come before StartEngine, so this covers the copy made when the mirror is built.
  // LineEditsReachTheMirrorInPostingOrder covers the way through commands.
  SetDocumentNote(DocumentPhrase(0), 5, 2, 60);
  DocumentPhrase(0).mLinesPerBeat = 8;
  StartEngine();
  const TPlayerInstrumentPhrase& phrase = Phrase(0);
  EXPECT_EQ(phrase.Line(0).NoteColumn(0).mNote, 48);  // a new phrase's C-4
  EXPECT_EQ(phrase.Line(5).NoteColumn(2).mNote, 60);
  EXPECT_EQ(phrase.LinesPerBeat(), 8);
  EXPECT_EQ(phrase.NumberOfLines(), 32);
  EXPECT_EQ(phrase.NumberOfVisibleNoteColumns(), DocumentPhrase(0).mVisibleNoteColumns.Value());
  EXPECT_EQ(phrase.IndexInGenerator(), 0);
  EXPECT_EQ(phrase.PlaybackMode(), TInstrumentPhrase::kPlaybackModePattern);
  // The addresses are compared: the mirror's script device refers to the phrase's own document
  // object, not to a copy.
  EXPECT_EQ(&phrase.ScriptDevice().Document(), &DocumentPhrase(0).ScriptDevice());
}

TEST_F(PlayerInstrumentPhraseTest, MidiCommandOnlyInTheLastVisibleNoteColumnsPanningWithFlagZero) {
  AddPhrases(1);
  StartEngine();
  TInstrumentPhrase& document = DocumentPhrase(0);
  const TPlayerInstrumentPhrase& phrase = Phrase(0);
  // Packs the two characters into the panning field of one column and leaves the rest at its
  // defaults, so the answer can depend on nothing else in the line.
  const auto lineWithPanning = [](int column, char first, char second) {
    TPlayerPatternLine line;
    TPatternLineNoteColumn note;
    note.mPanning = MakeCharacterPair(first, second);
    line.SetNoteColumn(column, note);
    return line;
  };
  struct TCase {
    const char* mName;
    int mVisibleNoteColumns;
    bool mPanningVisible;
    int mPanningColumn;
    char mFirst;
    char mSecond;
    int mFlag;
    bool mExpected;
  };
  // The columns count from zero: with four visible the last one is 3, with one visible it is 0.
  // Each false case breaks one condition and keeps the others.
  const std::vector<TCase> cases = {
      {"M0 in the last column", 4, true, 3, 'M', '0', 0, true},
      {"M3 in the last column", 4, true, 3, 'M', '3', 0, true},
      {"M4 is no MIDI command", 4, true, 3, 'M', '4', 0, false},
      {"flag other than 0", 4, true, 3, 'M', '1', 1, false},
      {"not the last visible column", 4, true, 1, 'M', '1', 0, false},
      {"panning column hidden", 4, false, 3, 'M', '1', 0, false},
      {"one visible column", 1, true, 0, 'M', '2', 0, true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    // The question is answered from the mirror's copy of the visibility, so both values must be
    // pumped through before asking.
    document.mVisibleNoteColumns = test.mVisibleNoteColumns;
    document.mPanningColumnIsVisible = test.mPanningVisible;
    PumpUntilIdle();
    EXPECT_EQ(phrase.IsMidiCommandLine(lineWithPanning(test.mPanningColumn, test.mFirst, test.mSecond), test.mFlag),
              test.mExpected);
  }
}

TEST_F(PlayerInstrumentPhraseTest, LineEditsReachTheMirrorInPostingOrder) {
  AddPhrases(1);
  StartEngine();
  TInstrumentPhrase& document = DocumentPhrase(0);
  SetDocumentNote(document, 7, 11, 50);
  // Both edits of the same cell are queued before any of them runs. If the commands were
  // reordered, the mirror would end with 50.
  SetDocumentNote(document, 7, 11, 52);
  TPatternLine line = document.GetLine(8);
  line.SetEffectColumnNumber(7, MakeCharacterPair('0', 'V'));
  line.SetEffectColumnValue(7, 0x44);
  document.SetLine(8, line, true);
  // Nothing reaches the audio side before its commands run.
  EXPECT_EQ(&Phrase(0).Line(7), &TPlayerPatternLine::SharedEmptyLine());
  PumpUntilIdle();
  EXPECT_EQ(Phrase(0).Line(7).NoteColumn(11).mNote, 52);
  EXPECT_EQ(Phrase(0).Line(8).EffectColumn(7).mValue, 0x44);
  // An empty document line releases the mirror's entry instead of storing an empty one, hence the
  // address check that follows.
  document.SetLine(7, TPatternLine(), true);
  PumpUntilIdle();
  EXPECT_EQ(&Phrase(0).Line(7), &TPlayerPatternLine::SharedEmptyLine());
}

TEST_F(PlayerInstrumentPhraseTest, ShorteningThePhraseTrimsTrailingEmptyEntries) {
  AddPhrases(1);
  StartEngine();
  TInstrumentPhrase& document = DocumentPhrase(0);
  SetDocumentNote(document, 20, 0, 50);
  SetDocumentNote(document, 30, 0, 50);
  document.SetLine(30, TPatternLine(), true);
  PumpUntilIdle();
  EXPECT_EQ(Phrase(0).StorageSize(), 31);
  document.mNumberOfLines = 16;
  PumpUntilIdle();
  EXPECT_EQ(Phrase(0).StorageSize(), 21);
  EXPECT_EQ(Phrase(0).Line(20).NoteColumn(0).mNote, 50);
}

TEST_F(PlayerInstrumentPhraseTest, MapFindsTheFirstMappingHoldingTheNote) {
  AddPhrases(3);
  ClearMappings();
  AddMapping(0, 0, 59);
  // Overlaps the first mapping on 48 to 59. The order in the list decides there: 59 still goes to
  // mapping 0, and 60 is the first note that reaches mapping 1.
  AddMapping(1, 48, 119);
  AddMapping(2, 72, 60);  // bounds either way round
  StartEngine();
  const TPlayerInstrumentPhraseMap& map = Generator().PhraseMap();
  ASSERT_EQ(map.MappingCount(), 3);
  struct TCase {
    int mNote;
    int mMapping;  // -1: none
  };
  for (const TCase test : std::vector<TCase>{{50, 0}, {59, 0}, {60, 1}, {119, 1}}) {
    EXPECT_EQ(map.FindMapping(test.mNote), map.Mapping(test.mMapping)) << test.mNote;
  }
  // Asked directly, because mapping 1 covers 60 to 72 as well and comes first, so FindMapping
  // would not return this one. Both bounds belong to the range.
  EXPECT_TRUE(map.Mapping(2)->ContainsNote(60));
  EXPECT_TRUE(map.Mapping(2)->ContainsNote(72));
  EXPECT_FALSE(map.Mapping(2)->ContainsNote(73));
  EXPECT_FALSE(map.Mapping(2)->ContainsNote(59));
}

TEST_F(PlayerInstrumentPhraseTest, MapEdgesNoMappingAndPhraseIndexPastTheEnd) {
  AddPhrases(2);
  ClearMappings();
  AddMapping(2, 0, 10);  // index equal to the phrase count
  AddMapping(1, 20, 30);
  StartEngine();
  const TPlayerInstrumentPhraseMap& map = Generator().PhraseMap();
  EXPECT_EQ(map.FindMapping(40), nullptr);
  ASSERT_NE(map.FindMapping(5), nullptr);
  // A mapping that holds the note is returned even when its phrase index points past the end; its
  // phrase is then null. A caller has to check the mapping and the phrase separately.
  EXPECT_EQ(map.FindMapping(5)->Phrase(), nullptr);
  EXPECT_EQ(map.FindMapping(25)->Phrase(), &Phrase(1));
  // A new mapping follows the document on the Audio role: untouched it covers every note and
  // the first phrase.
  ClearMappings();
  // The temporary pointer lives until the end of the full expression, which keeps the new mapping
  // alive while AppendNode takes it over.
  Document().PhraseMap().Mappings().AppendNode(TPtr<TInstrumentPhraseMapping>(new TInstrumentPhraseMapping()).Get());
  PumpUntilIdle();
  // The map reference was taken before the clearing and is still in use: edits change the contents
  // of the same map object.
  ASSERT_EQ(map.MappingCount(), 1);
  EXPECT_EQ(map.FindMapping(0), map.Mapping(0));
  EXPECT_EQ(map.FindMapping(119), map.Mapping(0));
  EXPECT_EQ(map.Mapping(0)->Phrase(), &Phrase(0));
}

TEST_F(PlayerInstrumentPhraseTest, MappingEditsAreBuiltOnTheEditingThreadAndApplyOnTheAudioRoleWithoutAllocating) {
  AddPhrases(3);
  ClearMappings();
  AddMapping(0, 0, 10);
  AddMapping(1, 20, 30);
  StartEngine();
  const TPlayerInstrumentPhraseMap& map = Generator().PhraseMap();
  const auto phraseIndices = [&map] {
    std::vector<int> result;
    for (int index = 0; index < map.MappingCount(); ++index) {
      result.push_back(map.Mapping(index)->PhraseIndex());
    }
    return result;
  };
  struct TStep {
    const char* mName;
    std::function<void()> mEdit;
    std::vector<int> mPhraseIndices;
  };
  // The phrase indices start as 0, 1. An untouched mapping has index 0, so inserting it at 1 gives
  // 0, 0, 1; swapping the ends gives 1, 0, 0; removing the first leaves 0, 0. Each step builds on
  // the one before.
  const std::vector<TStep> steps = {
      {"insert at 1", [&] { Document().PhraseMap().Mappings().InsertNode(new TInstrumentPhraseMapping(), 1); }, {0, 0, 1}},
      {"swap 0 and 2", [&] { Document().PhraseMap().Mappings().SwapElements(0, 2); }, {1, 0, 0}},
      {"remove 0", [&] { Document().PhraseMap().Mappings().RemoveAt(0); }, {0, 0}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.mName);
    const std::vector<int> before = phraseIndices();
    step.mEdit();
    // Nothing changes on the audio side before the Audio role runs the edit.
    EXPECT_EQ(phraseIndices(), before);
    // Runs the queued edit in the Audio role and counts its allocations. Zero means that whatever
    // memory the edit needs was obtained earlier, by the thread that made it.
    EXPECT_EQ(AudioRoleAllocations([] { Communicator().ProcessCommands(); }), 0);
    EXPECT_EQ(phraseIndices(), step.mPhraseIndices);
    PumpUntilIdle();
  }
  // The untouched mapping, now first, covers every note; the one of 20..30 went.
  EXPECT_EQ(map.FindMapping(25), map.Mapping(0));
  // The swap moved the mapping of 0 to 10 to the end, and removing the first entry shifted it to
  // index 1. This tells it apart from the untouched mapping, as both have phrase index 0.
  EXPECT_EQ(map.Mapping(1)->NoteRangeEnd(), 10);
}

TEST_F(PlayerInstrumentPhraseTest, PhraseForByValueAndMode) {
  AddPhrases(3);
  ClearMappings();
  AddMapping(1, 0, 59);
  // Selection and mapping name different phrases, 2 and 1, so a result shows which of the two ways
  // was taken.
  Document().SelectPhrase(2);
  StartEngine();
  const TPlayerInstrumentPhraseGenerator& generator = Generator();
  ASSERT_EQ(generator.PlaybackMode(), TInstrumentTypes::kPhrasePlaybackSelective);
  struct TCase {
    const char* mName;
    int mNote;
    int mValue;
    int mPhrase;  // -1: none
  };
  // Values count phrases from one while the selection counts from zero: value 2 means index 1. The
  // value 100 is past the three phrases and gives the last, index 2. From 127 up the value asks
  // the map, where note 50 finds phrase 1 and note 70 finds nothing.
  const std::vector<TCase> cases = {
      {"none given: the selected phrase", 50, -1, 2},
      {"0: none", 50, 0, -1},
      {"a phrase number", 50, 2, 1},
      {"a number past the count: the last", 50, 100, 2},
      {"127 and above: the map", 50, 200, 1},
      {"the map without mapping", 70, 127, -1},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    TPlayerInstrumentPhrase* expected = test.mPhrase < 0 ? nullptr : &Phrase(test.mPhrase);
    EXPECT_EQ(generator.PhraseFor(test.mNote, test.mValue), expected);
  }
  Document().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  PumpUntilIdle();
  // With no value given the mode decides: now the map answers, although phrase 2 is still
  // selected.
  EXPECT_EQ(generator.PhraseFor(50, -1), &Phrase(1));
  EXPECT_EQ(generator.PhraseFor(70, -1), nullptr);
  Document().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackOff);
  PumpUntilIdle();
  EXPECT_EQ(generator.PhraseFor(50, -1), nullptr);
  // An explicit phrase number works even when playback is off; the mode matters just for calls
  // without one.
  EXPECT_EQ(generator.PhraseFor(50, 1), &Phrase(0));
}

TEST_F(PlayerInstrumentPhraseTest, PhraseForAndFindMappingAllocateNothing) {
  AddPhrases(3);
  ClearMappings();
  AddMapping(2, 60, 119);
  Document().SelectPhrase(1);
  StartEngine();
  const TPlayerInstrumentPhraseGenerator& generator = Generator();
  int found = 0;
  const int64_t allocations = AudioRoleAllocations([&] {
    // Covers notes inside and outside the mapping, so lookups that fail are measured as well as
    // those that succeed.
    for (int note = 0; note < 120; ++note) {
      found += generator.PhraseFor(note, -1) != nullptr;
      found += generator.PhraseFor(note, 200) != nullptr;
      found += generator.PhraseMap().FindMapping(note) != nullptr;
    }
  });
  EXPECT_EQ(allocations, 0);
  // Guards against a measurement in which each lookup gave up early and found nothing.
  EXPECT_GT(found, 0);
}

TEST_F(PlayerInstrumentPhraseTest, PhraseListEditsKeepTheMirrorsInDocumentOrder) {
  AddPhrases(3);
  StartEngine();
  // Document pointers identify the phrases while their indices move. With A, B, C the swap gives
  // C, B, A; deleting index 1 gives C, A; inserting at 0 gives a new phrase, C, A. So the first
  // phrase ends at index 2.
  TInstrumentPhrase* first = &DocumentPhrase(0);
  TInstrumentPhrase* third = &DocumentPhrase(2);
  Document().SwapPhrases(0, 2);
  PumpUntilIdle();
  EXPECT_EQ(Phrase(0).Document(), third);
  EXPECT_EQ(Phrase(2).Document(), first);
  Document().DeletePhrase(1);
  PumpUntilIdle();
  ASSERT_EQ(Generator().PhraseCount(), 2);
  EXPECT_EQ(Phrase(1).Document(), first);
  EXPECT_EQ(Phrase(1).IndexInGenerator(), 1);
  Document().InsertPhrase(0);
  PumpUntilIdle();
  ASSERT_EQ(Generator().PhraseCount(), 3);
  EXPECT_EQ(Phrase(0).Document(), &DocumentPhrase(0));
  EXPECT_EQ(Phrase(2).Document(), first);
}

TEST_F(PlayerInstrumentPhraseTest, PhraseListEditsRenumberThePlayersOfThisInstrumentsPhrases) {
  AddPhrases(4);
  const int other = AddOtherInstrument(2);
  StartEngine();
  TPlayerTrack& track = *mpEngine->PlayerSong().Track(0);
  // Columns 0..3 play phrases 0..3 of this instrument; column 4 plays phrase 1 of another one.
  for (int column = 0; column < 4; ++column) {
    PlayPhrase(*track.ColumnPlayer(column), mInstrument, column);
  }
  PlayPhrase(*track.ColumnPlayer(4), other, 1);
  // Reads the index that each player holds now. A player whose phrase was deleted answers -1.
  const auto indices = [&track] {
    std::vector<int> result;
    for (int column = 0; column < 5; ++column) {
      result.push_back(track.ColumnPlayer(column)->PhraseIndex());
    }
    return result;
  };
  Document().InsertPhrase(1);
  PumpUntilIdle();
  // Inserting at 1 moves the phrases 1 to 3 up by one, and their players with them. Column 4 keeps
  // its 1, because it belongs to another instrument.
  EXPECT_EQ(indices(), (std::vector<int>{0, 2, 3, 4, 1}));
  Document().DeletePhrase(2);  // the phrase column 1 plays
  PumpUntilIdle();
  // Index 2 is gone, so column 1 stops, and the players above it drop by one: 3 to 2 and 4 to 3.
  EXPECT_EQ(indices(), (std::vector<int>{0, -1, 2, 3, 1}));
  EXPECT_FALSE(track.ColumnPlayer(1)->PlaysPhrase());
  Document().SwapPhrases(0, 3);
  PumpUntilIdle();
  // The swap exchanges 0 and 3 in the players too. The stopped column stays at -1 and column 2,
  // which plays neither, keeps its 2.
  EXPECT_EQ(indices(), (std::vector<int>{3, -1, 2, 0, 1}));
}

TEST_F(PlayerInstrumentPhraseTest, ProgramChangesActOnTheAudioSideAtOnceAndReachTheDocument) {
  AddPhrases(3);
  Document().SelectPhrase(1);
  StartEngine();
  TPlayerInstrumentPhraseGenerator& generator = Generator();
  struct TCase {
    int mProgram;
    int mMode;
    int mSelected;
  };
  // Programs 0 and 127 change the mode and leave the selection at 1. Other programs count phrases
  // from one: 5 is past the three phrases and selects the last, index 2, and 1 selects index 0.
  // The cases run in sequence on one generator.
  const std::vector<TCase> cases = {
      {0, TInstrumentTypes::kPhrasePlaybackOff, 1},
      {127, TInstrumentTypes::kPhrasePlaybackKeymap, 1},
      {5, TInstrumentTypes::kPhrasePlaybackSelective, 2},
      {1, TInstrumentTypes::kPhrasePlaybackSelective, 0},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mProgram);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      generator.SetActivePhraseProgram(test.mProgram);
    }
    // Checked before the pump on purpose: in the Audio role the program takes effect within the
    // call. The document follows after the pump, through a queued command.
    EXPECT_EQ(generator.PlaybackMode(), test.mMode);
    EXPECT_EQ(generator.SelectedPhraseIndex(), test.mSelected);
    PumpUntilIdle();
    EXPECT_EQ(static_cast<int>(Document().mPlaybackMode.Value()), test.mMode);
    EXPECT_EQ(Document().mSelectedPhraseIndex.Value(), test.mSelected);
  }
}

TEST_F(PlayerInstrumentPhraseTest, ProgramFromAnotherRoleArrivesThroughTheAudioRole) {
  AddPhrases(3);
  StartEngine();
  TPlayerInstrumentPhraseGenerator& generator = Generator();
  {
    const TScopedThreadRole midi(kThreadRoleMidi);
    generator.SetActivePhraseProgram(127);
  }
  // From another role the call just queues the program, so the old mode is still in place until
  // the Audio role runs its commands.
  EXPECT_EQ(generator.PlaybackMode(), TInstrumentTypes::kPhrasePlaybackSelective);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(generator.PlaybackMode(), TInstrumentTypes::kPhrasePlaybackKeymap);
  PumpUntilIdle();
  EXPECT_EQ(Document().mPlaybackMode.Value(), TInstrumentTypes::kPhrasePlaybackKeymap);
}

TEST_F(PlayerInstrumentPhraseTest, AProgramForADetachedGeneratorChangesTheAudioSideOnly) {
  // A generator document outside any instrument, as while it is being detached.
  const TPtr<TInstrumentPhraseGenerator> detached(new TInstrumentPhraseGenerator());
  for (int n = 0; n < 3; ++n) {
    detached->InsertPhrase(detached->Phrases().Count());
  }
  detached->SelectPhrase(0);
  PumpUntilIdle();
  const int documentMode = static_cast<int>(detached->mPlaybackMode.Value());
  // The test later checks that the mode did not change; that would prove nothing if the document
  // already stood at the key map.
  ASSERT_NE(documentMode, TInstrumentTypes::kPhrasePlaybackKeymap);
  // Built by hand over the detached document, with null for the other two arguments. It still
  // mirrors the three phrases, so programs have something to select.
  const TPtr<TPlayerInstrumentPhraseGenerator> generator(new TPlayerInstrumentPhraseGenerator(nullptr, nullptr, detached.Get()));
  ASSERT_EQ(generator->PhraseCount(), 3);
  for (int program : {2, 127}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    generator->SetActivePhraseProgram(program);
  }
  EXPECT_EQ(generator->PlaybackMode(), TInstrumentTypes::kPhrasePlaybackKeymap);
  // Program 2 selected index 1 and 127 kept it. The document below still has selection 0 and its
  // old mode.
  EXPECT_EQ(generator->SelectedPhraseIndex(), 1);
  PumpUntilIdle();
  EXPECT_EQ(static_cast<int>(detached->mPlaybackMode.Value()), documentMode);
  EXPECT_EQ(detached->mSelectedPhraseIndex.Value(), 0);
  // The same program for an attached generator does reach its document.
  AddPhrases(3);
  StartEngine();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Generator().SetActivePhraseProgram(2);
  }
  PumpUntilIdle();
  EXPECT_EQ(Document().mSelectedPhraseIndex.Value(), 1);
}

// The engine plays, following a host at a beat position; the song's selection is this
// instrument and the first track.
class PlayerPhraseSyncTest : public PlayerInstrumentPhraseTest {
protected:
  void StartPlaying() {
    StartEngine();
    // The selection has to reach the audio side before playing starts, since the sync takes its
    // instrument and track from it. Preview() looks at track 0 to match.
    Song().mSelectedInstrumentIndex = mInstrument;
    Song().mSelectedTrackIndex = 0;
    PumpUntilIdle();
    SetPairs(*mpEngine, 0, 1);
    RunBlock();
    ASSERT_TRUE(mpEngine->IsPlaying());
  }
  void RunBlock() {
    THostTimeInfo host = PlayState(true);
    // The beat position is given together with the flag that declares it valid. The host data is
    // built anew for each block from mHostBeats, which does not advance by itself, so the expected
    // phrase lines stay exact however many blocks run.
    host.mFlags = host.mFlags.Load() | THostTimeInfo::kBeatPositionValid;
    host.mBeatPosition = mHostBeats;
    ProcessBlock(*mpEngine, mNoInputs, mOutputs, kFrames, &host);
  }
  // The document change, delivered on the Audio role, then one block for the engine's sync.
  template <class TChange>
  void ChangeAndRun(TChange&& change) {
    change();
    PumpUntilIdle();
    RunBlock();
  }
  TPlayerTrackNoteColumnPlayer& Preview() const {
    return *mpEngine->PlayerSong().Track(0)->ColumnPlayer(TPlayerSong::kPhrasePreviewColumn);
  }

  static constexpr int kFrames = 64;
  double mHostBeats = 6.5;
  TEngineTestChannels mNoInputs{0, 0};
  TEngineTestChannels mOutputs{1, kFrames};
};

TEST_F(PlayerPhraseSyncTest, TheSelectedPhraseFollowsTheHostOnlyWithPlaybackSync) {
  AddPhrases(3);
  DocumentPhrase(2).TriggerOptions().mBaseNote = 60;
  Document().SelectPhrase(0);
  StartPlaying();
  // Without playback sync a selection change starts nothing.
  ChangeAndRun([&] { Document().SelectPhrase(2); });
  EXPECT_FALSE(Preview().PlaysPhrase());
  // Switching sync on restarts the preview with the selected phrase at its base note, moved
  // to the host's beat position.
  ChangeAndRun([&] { Document().mPlaybackSync = true; });
  ASSERT_TRUE(Preview().PlaysPhrase());
  EXPECT_EQ(Preview().PhraseInstrument(), mInstrument);
  EXPECT_EQ(Preview().PhraseIndex(), 2);
  // The base note comes from phrase 2, where it was set to 60 before the engine started. Phrase 1
  // is untouched and later gives the default, 48.
  EXPECT_EQ(Preview().TriggerNote(), 60);
  // 6.5 beats at 4 lines per beat.
  EXPECT_EQ(Preview().PhraseLine(), 26);
  // A new selection replaces it.
  mHostBeats = 9.0;
  ChangeAndRun([&] { Document().SelectPhrase(1); });
  EXPECT_EQ(Preview().PhraseIndex(), 1);
  EXPECT_EQ(Preview().TriggerNote(), 48);
  // Line 36 lies past the loop of lines 0..31: line 4 of it.
  EXPECT_EQ(Preview().PhraseLine(), 4);
  // "Off" stops it and starts nothing.
  ChangeAndRun([&] { Document().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackOff); });
  EXPECT_FALSE(Preview().PlaysPhrase());
}

TEST_F(PlayerPhraseSyncTest, KeymapModePlaysTheSelectedMappingsPhraseAtItsBaseNote) {
  AddPhrases(2);
  ClearMappings();
  AddMapping(0, 0, 59);
  TInstrumentPhraseMapping* second = AddMapping(1, 60, 119);
  // Set on the mapping and not on its phrase, so the trigger note 72 below shows that key map mode
  // takes the options of the mapping.
  second->TriggerOptions().mBaseNote = 72;
  // Selected before playing starts, so the mode change further down finds mapping 1 and plays its
  // phrase.
  Document().PhraseMap().SelectMapping(1);
  Document().mPlaybackSync = true;
  StartPlaying();
  ChangeAndRun([&] { Document().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap); });
  ASSERT_TRUE(Preview().PlaysPhrase());
  EXPECT_EQ(Preview().PhraseIndex(), 1);
  EXPECT_EQ(Preview().TriggerNote(), 72);
  EXPECT_EQ(Preview().PhraseLine(), 26);
  // A negative host position (pre-roll) starts the phrase but does not move it.
  mHostBeats = -2.0;
  ChangeAndRun([&] { Document().PhraseMap().SelectMapping(0); });
  EXPECT_EQ(Preview().PhraseIndex(), 0);
  EXPECT_EQ(Preview().PhraseLine(), 0);
}

// The master and the send tracks have no note columns to play a phrase on: with one of them
// selected the synced phrase plays on the last sequencer track, where the editor's previews
// play and look for it.
TEST_F(PlayerPhraseSyncTest, AMasterOrSendSelectionPlaysOnTheLastSequencerTrack) {
  AddPhrases(1);
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  Document().mPlaybackSync = true;
  StartPlaying();
  TPlayerSong& song = mpEngine->PlayerSong();
  const int master = song.MasterTrackIndex();
  // The tracks A and B are 0 and 1, so the last sequencer track is master - 1 = 1. The first track
  // would be a wrong answer that the checks below can tell apart.
  ASSERT_EQ(master, 2);
  ChangeAndRun([&] { Document().SelectPhrase(0); });
  ASSERT_TRUE(song.IsPhrasePreviewPlaying(0)) << "the first track was selected";
  // Takes the master, the last track of the song and an index past the end; all three must fall
  // back to the same sequencer track.
  for (const int selected : {master, song.TrackCount() - 1, song.TrackCount() + 3}) {
    SCOPED_TRACE(selected);
    ChangeAndRun([&] { Song().mSelectedTrackIndex = selected; });
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // Called by hand, so the result does not hang on whether a new track selection alone makes
      // the engine sync.
      mpEngine->ApplyPhrasePlaybackSync(true, true);
    }
    EXPECT_EQ(song.PhrasePreviewTrackIndex(), master - 1);
    EXPECT_TRUE(song.IsPhrasePreviewPlaying(master - 1));
    EXPECT_TRUE(song.Track(master - 1)->ColumnPlayer(TPlayerSong::kPhrasePreviewColumn)->PlaysPhrase());
    EXPECT_FALSE(song.IsPhrasePreviewPlaying(master));
  }
}

TEST_F(PlayerPhraseSyncTest, StoppedEngineOnlyStopsThePreview) {
  AddPhrases(1);
  Document().mPlaybackSync = true;
  StartPlaying();
  ChangeAndRun([&] { Document().SelectPhrase(0); });
  ASSERT_TRUE(Preview().PlaysPhrase());
  ProcessBlock(*mpEngine, mNoInputs, mOutputs, kFrames, nullptr);
  {
    const THostTimeInfo stopped = PlayState(false);
    ProcessBlock(*mpEngine, mNoInputs, mOutputs, kFrames, &stopped);
  }
  ASSERT_FALSE(mpEngine->IsPlaying());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Playback sync is still on and a phrase is selected, the conditions under which a playing
    // engine starts the preview. With the engine stopped the same call ends the preview and starts
    // no new one.
    mpEngine->ApplyPhrasePlaybackSync(true, true);
  }
  EXPECT_FALSE(Preview().PlaysPhrase());
}

TEST_F(PlayerInstrumentPhraseTest, ANoteColumnLeavingActiveStopsThatColumnInThePlayersOfThePhrase) {
  // Every new phrase holds a C-4 on line 0 of its first note column.
  AddPhrases(2);
  // Both instruments get a sample, so that the C-4 of each phrase has something to sound and can
  // be held.
  AddSample();
  const int other = AddOtherInstrument(1);
  AddSample(Song().Instruments().At(other));
  StartEngine();
  TPlayerTrack& track = *mpEngine->PlayerSong().Track(0);
  // Columns 0 and 1 play phrase 0, column 2 phrase 1, column 3 phrase 0 of another instrument;
  // their first lines sound.
  PlayPhrase(*track.ColumnPlayer(0), mInstrument, 0);
  PlayPhrase(*track.ColumnPlayer(1), mInstrument, 0);
  PlayPhrase(*track.ColumnPlayer(2), mInstrument, 1);
  PlayPhrase(*track.ColumnPlayer(3), other, 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int column = 0; column < 4; ++column) {
      track.ColumnPlayer(column)->Process(64);
    }
  }
  const auto held = [&track] {
    std::vector<bool> result;
    for (int column = 0; column < 4; ++column) {
      // The column may be missing, which counts as not held, so a player without a phrase column
      // gives false instead of a null access.
      const TPlayerNoteColumn* phraseColumn = track.ColumnPlayer(column)->PhraseColumn(0);
      result.push_back(phraseColumn && phraseColumn->IsNoteHeld());
    }
    return result;
  };
  ASSERT_EQ(held(), (std::vector<bool>{true, true, true, true}));
  struct TCase {
    int mColumn;
    TSequencerTrackTypes::TTrackState mState;
    std::vector<bool> mHeld;
  };
  // The notes sit in column 0, so switching column 3 off or back on stops nothing. Muting column 0
  // stops it in the two players of phrase 0; phrase 1 and the phrase with the same index in the
  // other instrument go on. The cases share the players, so the one that stops notes comes last.
  const std::vector<TCase> cases = {
      {3, TSequencerTrackTypes::kTrackStateOff, {true, true, true, true}},
      {3, TSequencerTrackTypes::kTrackStateActive, {true, true, true, true}},
      {0, TSequencerTrackTypes::kTrackStateMute, {false, false, true, true}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mColumn);
    DocumentPhrase(0).mNoteColumnStates.At(test.mColumn)->SetEnumValue(test.mState);
    PumpUntilIdle();
    EXPECT_EQ(Phrase(0).NoteColumnState(test.mColumn), static_cast<int>(test.mState));
    EXPECT_EQ(held(), test.mHeld);
  }
}

TEST_F(PlayerInstrumentPhraseTest, ALinesPerBeatChangeReappliesTheTimingOfThePlayersOfTheInstrument) {
  AddPhrases(2);
  DocumentPhrase(0).mLinesPerBeat = 4;
  DocumentPhrase(1).mLinesPerBeat = 4;
  const int other = AddOtherInstrument(0);
  StartEngine();
  TPlayerTrack& track = *mpEngine->PlayerSong().Track(0);
  PlayPhrase(*track.ColumnPlayer(0), mInstrument, 0);
  PlayPhrase(*track.ColumnPlayer(1), mInstrument, 1);
  // The other instrument has no phrases: nothing starts.
  PlayPhrase(*track.ColumnPlayer(2), other, 0);
  // Read before the edit, so the last check compares column 2 with the timing the song had before
  // the phrase changed.
  const int songLinesPerBeat = mpEngine->LinesPerBeat();
  // Both phrases start at 4 and just the second one changes. Column 0 must keep its 4 even if the
  // timing of the instrument's players is applied again, since each takes the value of its own
  // phrase.
  DocumentPhrase(1).mLinesPerBeat = 12;
  PumpUntilIdle();
  EXPECT_EQ(track.ColumnPlayer(0)->PhraseLinesPerBeat(), 4);
  EXPECT_EQ(track.ColumnPlayer(1)->PhraseLinesPerBeat(), 12);
  // Its player runs at the song's timing, untouched.
  EXPECT_EQ(track.ColumnPlayer(2)->PhraseLinesPerBeat(), songLinesPerBeat);
}

}  // namespace
