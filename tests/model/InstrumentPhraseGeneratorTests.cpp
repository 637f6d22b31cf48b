/*
 * Puts an instrument's phrase list through inserting, deleting, duplicating, moving and loading,
 * and checks that what refers to a phrase by its index still fits afterwards: keymap mappings,
 * targets of macro 0, the selection and the "0Z" commands in patterns. The two free helpers write
 * and read the macro targets, while the phrases, mappings and song come from the shared PhraseTest
 * fixture, which googletest builds anew for each test. Later tests cover the note ranges of the
 * phrase map and what the instrument derives from its phrases, such as sounding keys. Throughout,
 * -1 stands for no selection, note 48 is C4 and phrase programs count from 1 where indices count
 * from 0.
 */
#include "tests/model/PhraseTestSupport.h"

#include "document/DocumentRoot.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using InstrumentPhraseGeneratorTest = PhraseTest;

// A macro mapping of macro 0 to the script of the phrase at the index.
TInstrumentParameterMapping* MapMacroToPhrase(TKorvaneInstrument& instrument, int phraseIndex) {
  // The local pointer ends with the function, so the returned raw pointer relies on the macro's
  // mapping list keeping the node alive.
  const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
  mapping->mDestChainType.SetEnumValue(TInstrumentParameterMapping::kTargetChainPhraseScript);
  mapping->mDestChainIndex = phraseIndex;
  instrument.GlobalProperties().GetMacro(0)->Mappings().AppendNode(mapping.Get());
  return mapping.Get();
}

// Returns the phrase indices in list order, so a comparison shows shifted targets and dropped
// mappings alike.
std::vector<int> MacroPhraseTargets(TKorvaneInstrument& instrument) {
  std::vector<int> targets;
  TDocumentList<TInstrumentParameterMapping>& mappings = instrument.GlobalProperties().GetMacro(0)->Mappings();
  for (int i = 0; i < mappings.Count(); ++i) {
    targets.push_back(mappings.At(i)->mDestChainIndex.Value());
  }
  return targets;
}

}  // namespace

TEST_F(InstrumentPhraseGeneratorTest, InsertingIntoAnEmptyGeneratorGivesPhrase01WithAC4) {
  // Set before the insertion, because the new phrase takes its lines per beat from the song at
  // that moment.
  mpSong->GlobalSongData().mLinesPerBeat = 8;
  TInstrumentPhrase* phrase = Generator().InsertPhrase(0);
  ASSERT_EQ(Generator().Phrases().Count(), 1);
  EXPECT_EQ(SongUtf8(phrase->mName.Value()), "Phrase 01");
  EXPECT_EQ(phrase->GetLine(0).NoteColumn(0).mNote, 48);
  EXPECT_EQ(phrase->mLinesPerBeat.Value(), 8);
  // Inserting does not select: with no selection before, there is none after, even for the first
  // phrase.
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), -1);
  EXPECT_TRUE(Generator().HasPhrases().Value());
  EXPECT_FALSE(mpInstrument->IsEmpty());
}

// An insertion at index 1 raises references to index 1 and above by one and leaves those below
// alone. The macro targets 1 and 0 therefore become 2 and 0. Names the user gave, such as "Lead",
// travel with their phrase, while default names are rewritten to match the new position, so the
// last phrase at index 3 reads "Phrase 04".
TEST_F(InstrumentPhraseGeneratorTest, InsertingInTheMiddleShiftsMappingsMacrosAndRenumbersDefaultNames) {
  AddPhrases({u"", u"Lead", u""});
  TInstrumentPhraseMapping* mapping = AddMapping(1, 0, 119);
  MapMacroToPhrase(*mpInstrument, 1);
  MapMacroToPhrase(*mpInstrument, 0);
  Generator().InsertPhrase(1);
  EXPECT_EQ(mapping->mPhraseIndex.Value(), 2);
  EXPECT_EQ(MacroPhraseTargets(*mpInstrument), (std::vector<int>{2, 0}));
  EXPECT_EQ(PhraseNames(), (std::vector<std::string>{"Phrase 01", "Phrase 02", "Lead", "Phrase 04"}));
  // Appending shifts nothing.
  Generator().InsertPhrase(4);
  // Index 4 was the phrase count before this insertion, so the new phrase lies behind the mapped
  // one at index 2.
  EXPECT_EQ(mapping->mPhraseIndex.Value(), 2);
}

// Checks the selection after a deletion, both as an index and as the phrase found there. The
// expected index applies to the list as it is once the phrase has gone.
TEST_F(InstrumentPhraseGeneratorTest, DeletionChoosesTheSelectionBeforeRemoving) {
  struct TDeleteCase {
    int mCount;
    int mSelected;
    int mDeleted;
    int mExpected;
  };
  // The columns are count, selected, deleted and expected. In {4, 3, 0, 0} the selection ends on
  // index 0 and does not follow its old phrase, which drops from 3 to 2. In {3, 2, 1, 1} index 1
  // is the phrase that was at 2. In {1, 0, 0, -1} nothing is left to select.
  const TDeleteCase cases[] = {{4, 2, 2, 1}, {4, 3, 0, 0}, {1, 0, 0, -1}, {3, 0, 0, 0}, {3, 2, 1, 1}};
  for (const TDeleteCase& deleteCase : cases) {
    SCOPED_TRACE(std::to_string(deleteCase.mCount) + " phrases, selected " + std::to_string(deleteCase.mSelected) +
                 ", deleting " + std::to_string(deleteCase.mDeleted));
    // The cases share one generator, so what the previous case left over has to go before the
    // count can be built up.
    while (Generator().Phrases().Count() > 0) {
      Generator().DeletePhrase(0);
    }
    for (int i = 0; i < deleteCase.mCount; ++i) {
      Generator().InsertPhrase(i);
    }
    Generator().SelectPhrase(deleteCase.mSelected);
    Generator().DeletePhrase(deleteCase.mDeleted);
    EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), deleteCase.mExpected);
    // In the emptied case this asks the list for index -1, and both sides have to agree there too.
    EXPECT_EQ(Generator().SelectedPhrase(), Generator().Phrases().At(deleteCase.mExpected));
  }
}

// References to the deleted index 1 disappear with it, and those to index 2 become 1. The pointer
// to the last mapping is read after the deletion, which works because that mapping survives and is
// changed in place.
TEST_F(InstrumentPhraseGeneratorTest, DeletingAPhraseRemovesItsMappingsAndMacrosAndLowersTheOthers) {
  AddPhrases({u"A", u"B", u"C"});
  AddMapping(0, 0, 10);
  AddMapping(1, 11, 20);
  TInstrumentPhraseMapping* last = AddMapping(2, 21, 30);
  MapMacroToPhrase(*mpInstrument, 1);
  MapMacroToPhrase(*mpInstrument, 2);
  Generator().DeletePhrase(1);
  EXPECT_EQ(MappingRanges(), (std::vector<std::string>{"0-10", "21-30"}));
  EXPECT_EQ(last->mPhraseIndex.Value(), 1);
  EXPECT_EQ(MacroPhraseTargets(*mpInstrument), (std::vector<int>{1}));
  EXPECT_EQ(PhraseNames(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(InstrumentPhraseGeneratorTest, DuplicatesArePrefixedOnceAndFollowTheSelection) {
  AddPhrases({u"Lead", u"", u"Other"});
  AddMapping(2, 0, 119);
  Generator().SelectPhrase(0);
  // Without a position the copy goes right behind its source, here to index 1. That pushes the
  // phrase at index 2, and the mapping to it, on to 3.
  TInstrumentPhrase* copy = Generator().DuplicatePhrase(0);
  EXPECT_EQ(Generator().IndexOfPhrase(copy), 1);
  EXPECT_EQ(SongUtf8(copy->mName.Value()), "#Lead");
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 1);
  EXPECT_EQ(Map().Mappings().At(0)->mPhraseIndex.Value(), 3);
  // The source is itself a copy named "#Lead", so no second "#" is added. The second argument is
  // the index for the new phrase; 4 equals the current count and so appends it.
  TInstrumentPhrase* again = Generator().DuplicatePhrase(1, 4);
  EXPECT_EQ(SongUtf8(again->mName.Value()), "#Lead");
  EXPECT_EQ(PhraseNames(), (std::vector<std::string>{"Lead", "#Lead", "Phrase 03", "Other", "#Lead"}));
  // The copy is a document of its own.
  copy->SetNumberOfLines(5);
  // Shortening the copy to 5 lines must leave the source at its 32, which would fail if the two
  // shared their lines.
  EXPECT_EQ(Generator().Phrases().At(0)->NumberOfLines(), 32);
}

TEST_F(InstrumentPhraseGeneratorTest, MovingIsOneUndoStepOfSwaps) {
  AddPhrases({u"A", u"B", u"C", u"D"});
  TInstrumentPhraseMapping* mapping = AddMapping(0, 0, 119);
  MapMacroToPhrase(*mpInstrument, 3);
  Generator().SelectPhrase(0);
  // Drops the steps recorded while setting up, so that the count taken next is the baseline for
  // the move alone.
  mpSong->ClearUndoHistory();
  const int steps = UndoStepCount(*mpSong);
  {
    // The scope joins the swaps of the move into one undo step. It has to close before the steps
    // are counted, hence the inner braces.
    const TManeuverScope step(mpSong.Get());
    Generator().MovePhrase(0, 3);
  }
  EXPECT_EQ(PhraseNames(), (std::vector<std::string>{"B", "C", "D", "A"}));
  // The move carries A from 0 to 3, and its mapping and the selection go with it. D slides from 3
  // to 2 to fill the gap, and so does the macro that targets it.
  EXPECT_EQ(mapping->mPhraseIndex.Value(), 3);
  EXPECT_EQ(MacroPhraseTargets(*mpInstrument), (std::vector<int>{2}));
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 3);
  EXPECT_EQ(UndoStepCount(*mpSong), steps + 1);
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Move Phrase");
  mpSong->Undo();
  EXPECT_EQ(PhraseNames(), (std::vector<std::string>{"A", "B", "C", "D"}));
  // The pointer from before the move is read again, so undo has to put the index back into the
  // same mapping object.
  EXPECT_EQ(mapping->mPhraseIndex.Value(), 0);
}

// Program 0 switches phrases off, 127 chooses the keymap, and a number in between selects the
// phrase one index below it.
TEST_F(InstrumentPhraseGeneratorTest, HostProgramsSelectModesAndPhrases) {
  AddPhrases({u"Bass", u"", u"Pad"});
  struct TProgramCase {
    int mProgram;
    TInstrumentTypes::TPhrasePlaybackMode mMode;
    int mSelected;
    const char* mName;
  };
  // Program 5 goes beyond the three phrases: the selection stops at the last one, index 2, while
  // the name reports slot 05 as empty. A phrase with a name of its own gets the number in front,
  // as in "01 - Bass"; a default name already holds it and stands alone.
  const TProgramCase cases[] = {
      {0, TInstrumentTypes::kPhrasePlaybackOff, -1, "No Phrase"},
      {127, TInstrumentTypes::kPhrasePlaybackKeymap, -1, "Phrase Keymap"},
      {5, TInstrumentTypes::kPhrasePlaybackSelective, 2, "05 - Empty"},
      {1, TInstrumentTypes::kPhrasePlaybackSelective, 0, "01 - Bass"},
      {2, TInstrumentTypes::kPhrasePlaybackSelective, 1, "Phrase 02"},
  };
  for (const TProgramCase& programCase : cases) {
    SCOPED_TRACE(programCase.mProgram);
    // An mSelected of -1 in the table means that the program must leave the selection alone, so
    // the old value is read before the program is set.
    const int before = Generator().mSelectedPhraseIndex.Value();
    Generator().SetActivePhraseProgram(programCase.mProgram);
    // This holds for program 5 too, although the selection is then 2, so the value read back is
    // not simply the selection plus one.
    EXPECT_EQ(Generator().ActivePhraseProgramValue(), programCase.mProgram);
    EXPECT_EQ(Generator().mPlaybackMode.EnumValue(), programCase.mMode);
    EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), programCase.mSelected == -1 ? before : programCase.mSelected);
    EXPECT_EQ(SongUtf8(Generator().PhraseProgramName(programCase.mProgram)), programCase.mName);
  }
  // The program follows the mode and the selection.
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  EXPECT_EQ(Generator().ActivePhraseProgramValue(), 127);
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
  Generator().SelectPhrase(2);
  // In selective mode the value is the selected index plus one, so index 2 gives 3, and the
  // program set earlier no longer counts.
  EXPECT_EQ(Generator().ActivePhraseProgramValue(), 3);
}

TEST_F(InstrumentPhraseGeneratorTest, LoadingBringsTheSavedSelectionIntoTheList) {
  AddPhrases({u"A", u"B"});
  struct TLoadCase {
    int mSaved;
    int mExpected;
  };
  // With two phrases, a saved 7 comes back as the last index, 1, and a saved -1 as 0. A valid
  // index is kept.
  for (const TLoadCase& loadCase : {TLoadCase{7, 1}, TLoadCase{-1, 0}, TLoadCase{1, 1}}) {
    SCOPED_TRACE(loadCase.mSaved);
    // Written straight to the field and not through SelectPhrase, so that an index outside the
    // list can reach the saved XML.
    Generator().mSelectedPhraseIndex = loadCase.mSaved;
    std::vector<uint8_t> bytes;
    Generator().SaveToXmlMemory(bytes, 0);
    // The reading generator is created on its own and never put into an instrument, so loading has
    // to manage without one.
    const TPtr<TInstrumentPhraseGenerator> read(new TInstrumentPhraseGenerator());
    read->LoadFromXmlMemory(bytes.data(), bytes.size());
    EXPECT_EQ(read->Phrases().Count(), 2);
    EXPECT_EQ(read->mSelectedPhraseIndex.Value(), loadCase.mExpected);
    EXPECT_EQ(read->SelectedPhrase(), read->Phrases().At(loadCase.mExpected));
    EXPECT_EQ(read->ActivePhraseProgramValue(), loadCase.mExpected + 1);
  }
}

// A compile error counts for the instrument only while its phrase is in script mode. Switching the
// mode is enough to raise the flag for an error that is already there, and clearing the text
// lowers it again.
TEST_F(InstrumentPhraseGeneratorTest, ScriptErrorsOfScriptPhrasesRaiseTheFlag) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Script"})[0];
  phrase.ScriptDevice().CompileError() = TString(u"compile error: x");
  EXPECT_FALSE(Generator().HasScriptErrors().Value());
  phrase.SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_TRUE(Generator().HasScriptErrors().Value());
  phrase.ScriptDevice().CompileError() = TString();
  EXPECT_FALSE(Generator().HasScriptErrors().Value());
}

// A macro mapping holds just an index and looks its phrase up when asked. Once the index is 1 with
// a single phrase in the list, both the phrase and its script device come back as null.
TEST_F(InstrumentPhraseGeneratorTest, MacroTargetsNameTheirPhrase) {
  AddPhrases({u"Bass"});
  TInstrumentParameterMapping* mapping = MapMacroToPhrase(*mpInstrument, 0);
  EXPECT_EQ(mapping->GetTargetPhrase(), Generator().Phrases().At(0));
  EXPECT_EQ(mapping->GetTargetDevice(), &Generator().Phrases().At(0)->ScriptDevice());
  mapping->mDestChainIndex = 1;
  EXPECT_EQ(mapping->GetTargetPhrase(), nullptr);
  EXPECT_EQ(mapping->GetTargetDevice(), nullptr);
}

// ---- the phrase map

TEST_F(InstrumentPhraseGeneratorTest, CreateInitialPhraseMapsANewPhraseOverAllNotes) {
  AddPhrases({u"Kept"});
  AddMapping(0, 0, 50);
  Generator().Phrases().At(0)->TriggerOptions().mBaseNote = 60;
  // Replaces the existing mappings with one over notes 0 to 119, but adds its phrase behind those
  // already there, so "Kept" stays in the list without a mapping.
  TInstrumentPhraseMapping* mapping = Map().CreateInitialPhrase();
  EXPECT_EQ(Generator().Phrases().Count(), 2);
  EXPECT_EQ(MappingRanges(), (std::vector<std::string>{"0-119"}));
  EXPECT_EQ(mapping->mPhraseIndex.Value(), 1);
  EXPECT_EQ(mapping->GetPhrase(), Generator().Phrases().At(1));
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 0);
  EXPECT_EQ(Map().GetSelectedMapping(), mapping);
  // Both selections move to the new pair: mapping 0 in the map and phrase 1 in the generator.
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 1);
  // Base note 60 was set on "Kept"; the new mapping must start at 48 and not pick that up.
  EXPECT_EQ(mapping->TriggerOptions().mBaseNote.Value(), 48);
}

TEST_F(InstrumentPhraseGeneratorTest, MappingsGoOnlyWhereTheGapBeforeThemIsFree) {
  struct TGapCase {
    std::vector<std::pair<int, int>> mRanges;
    int mPosition;
    bool mFree;
  };
  // The position is an index in the mapping list, and the question is whether notes are free just
  // before it. Between 0-47 and 60-119 the notes 48 to 59 are free. Ahead of the first mapping a
  // lone free note 0 is not enough, but two are; behind the last one the single note 119 will do.
  const TGapCase cases[] = {
      {{{0, 47}, {60, 119}}, 1, true},  {{{0, 59}, {60, 119}}, 1, false}, {{{1, 119}}, 0, false},
      {{{2, 119}}, 0, true},            {{}, 0, true},                    {{{0, 118}}, 1, true},
      {{{0, 119}}, 1, false},
  };
  for (const TGapCase& gapCase : cases) {
    SCOPED_TRACE(std::to_string(gapCase.mRanges.size()) + " at " + std::to_string(gapCase.mPosition));
    Map().Mappings().Clear();
    for (const auto& [start, end] : gapCase.mRanges) {
      // No phrase exists at this point, so index 0 leads nowhere; the answer depends on the note
      // ranges alone.
      AddMapping(0, start, end);
    }
    EXPECT_EQ(Map().CanInsertMappingAt(gapCase.mPosition), gapCase.mFree);
  }
  Map().Mappings().Clear();
  EXPECT_EQ(Map().InsertionIndexForNote(30), 0);
  AddMapping(0, 0, 47);
  AddMapping(0, 60, 119);
  EXPECT_EQ(Map().InsertionIndexForNote(50), 1);
  // A note above the last range gives the list size, which is the position for appending.
  EXPECT_EQ(Map().InsertionIndexForNote(120), 2);
  // The new mapping fills the whole gap, 48 to 59, and its phrase is the first in the generator.
  // The map's selection stays empty, unlike after CreateInitialPhrase.
  TInstrumentPhraseMapping* inserted = Map().InsertNewPhrase(1, nullptr);
  EXPECT_EQ(MappingRanges(), (std::vector<std::string>{"0-47", "48-59", "60-119"}));
  EXPECT_EQ(inserted->GetPhrase(), Generator().Phrases().At(0));
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), -1);
}

TEST_F(InstrumentPhraseGeneratorTest, MovingABlockUpStopsBeforeTheNextMapping) {
  AddPhrases({u"A"});
  AddMapping(0, 0, 20);
  TInstrumentPhraseMapping* moved = AddMapping(0, 60, 71);
  moved->TriggerOptions().mBaseNote = 65;
  AddMapping(0, 76, 100);
  // Ten notes up would give 70-81, but the next mapping starts at 76. The block therefore moves by
  // 4 to 64-75, and its base note goes from 65 to 69. The result 0 says that its place in the list
  // has not changed.
  EXPECT_EQ(Map().MoveMappings(1, 1, 10), 0);
  EXPECT_EQ(MappingRanges(), (std::vector<std::string>{"0-20", "64-75", "76-100"}));
  EXPECT_EQ(Map().Mappings().At(1)->TriggerOptions().mBaseNote.Value(), 69);
  EXPECT_EQ(Map().MoveMappings(1, 1, 0), 0);
}

TEST_F(InstrumentPhraseGeneratorTest, MovingABlockPastOthersPushesTheOverlappedAway) {
  AddPhrases({u"A"});
  AddMapping(0, 0, 9);
  AddMapping(0, 10, 19);
  AddMapping(0, 30, 39);
  // Down: the block 30..39 lands on 15..24 before 10..19, which is pushed down.
  EXPECT_EQ(Map().MoveMappings(2, 2, -15), -1);
  // The result -1 is the change in list position, from 2 to 1. The pushed mapping keeps its length
  // of ten notes and starts right behind the block, at 25.
  EXPECT_EQ(MappingRanges(), (std::vector<std::string>{"0-9", "15-24", "25-34"}));
  // The pushed mapping keeps its base note; the moved one takes its along.
  AddMapping(0, 36, 40);
  AddMapping(0, 41, 50);
  // A value other than the default 48 makes the shift visible: 45 - 8 = 37.
  Map().Mappings().At(4)->TriggerOptions().mBaseNote = 45;
  // The block lands before the first mapping ending at or above its new start, and every
  // mapping after it that it overlaps is pushed up in turn.
  EXPECT_EQ(Map().MoveMappings(4, 4, -8), -2);
  // The block 41-50 lands on 33-42. The first mapping ending at 33 or above is 25-34 at index 2,
  // so the block goes from index 4 to 2. Then 25-34 is pushed to 43-52 and 36-40 behind that to
  // 53-57, lengths unchanged.
  EXPECT_EQ(MappingRanges(), (std::vector<std::string>{"0-9", "15-24", "33-42", "43-52", "53-57"}));
  EXPECT_EQ(Map().Mappings().At(2)->TriggerOptions().mBaseNote.Value(), 37);
  EXPECT_EQ(Map().Mappings().At(3)->TriggerOptions().mBaseNote.Value(), 48);
}

TEST_F(InstrumentPhraseGeneratorTest, MovingAllMappingsShiftsEverythingUnclamped) {
  AddPhrases({u"A"});
  TInstrumentPhraseMapping* first = AddMapping(0, 2, 40);
  first->TriggerOptions().mBaseNote = 30;
  TInstrumentPhraseMapping* second = AddMapping(0, 41, 119);
  second->TriggerOptions().mBaseNote = 10;
  // The block covers the whole list, so there is no neighbour to stop at, and the lower end of the
  // note range does not stop it either: 2 - 5 gives a start of -3.
  EXPECT_EQ(Map().MoveMappings(0, 1, -5), 0);
  EXPECT_EQ(MappingRanges(), (std::vector<std::string>{"-3-35", "36-114"}));
  EXPECT_EQ(first->TriggerOptions().mBaseNote.Value(), 25);
  // Base note 10 lies outside this mapping's own range of 41 to 119 and stays put, while 30 lies
  // inside 2 to 40 and drops to 25 with its mapping.
  EXPECT_EQ(second->TriggerOptions().mBaseNote.Value(), 10);
}

TEST_F(InstrumentPhraseGeneratorTest, RemovingMappingsKeepsTheSelectionInTheList) {
  AddPhrases({u"A", u"B", u"C"});
  AddMapping(0, 0, 9);
  AddMapping(1, 10, 19);
  AddMapping(2, 20, 29);
  Map().SelectMapping(2);
  // Selecting a mapping also selects its phrase in the generator; the expectations below depend on
  // this link.
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 2);
  // A middle one goes while the last is selected: the one before the last is selected first.
  Map().RemoveMapping(0);
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 1);
  EXPECT_EQ(Map().GetSelectedMapping()->mPhraseIndex.Value(), 2);
  // Index 1 was selected while it still held the mapping to phrase 1. The removal then moved the
  // mapping to phrase 2 into that place, but the phrase selection is not updated again.
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 1);
  // The selected last one goes: the one before it and its phrase are selected.
  Map().RemoveMapping(1);
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 0);
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 1);
  // Removing mappings leaves the phrases themselves in the generator.
  EXPECT_EQ(Generator().Phrases().Count(), 3);
}

// A mapping finds its phrase by index in the generator it belongs to. An index past the end, an
// index of -1 and a mapping outside any map all give null.
TEST_F(InstrumentPhraseGeneratorTest, MappingsWithoutTheirPhraseHaveNone) {
  AddPhrases({u"A"});
  EXPECT_EQ(AddMapping(1, 0, 10)->GetPhrase(), nullptr);
  EXPECT_EQ(AddMapping(-1, 11, 20)->GetPhrase(), nullptr);
  EXPECT_EQ(AddMapping(0, 21, 30)->GetPhrase(), Generator().Phrases().At(0));
  const TPtr<TInstrumentPhraseMapping> loose(new TInstrumentPhraseMapping());
  EXPECT_EQ(loose->GetPhrase(), nullptr);
}

// The end is limited to the number of lines and the start to one below the end, so the loop keeps
// at least one line: 40/40 becomes 15/16 with 16 lines and 0/1 with a single line.
TEST_F(InstrumentPhraseGeneratorTest, ClampLoopToPhraseKeepsTheLoopInsideTheLines) {
  TInstrumentPhrase& phrase = *AddPhrases({u"A"})[0];
  phrase.SetNumberOfLines(16);
  TInstrumentPhraseTriggerOptions options;
  options.mLoopStart = 40;
  options.mLoopEnd = 40;
  options.ClampLoopToPhrase(phrase);
  EXPECT_EQ(options.mLoopEnd.Value(), 16);
  EXPECT_EQ(options.mLoopStart.Value(), 15);
  phrase.SetNumberOfLines(1);
  options.ClampLoopToPhrase(phrase);
  EXPECT_EQ(options.mLoopEnd.Value(), 1);
  EXPECT_EQ(options.mLoopStart.Value(), 0);
}

// ---- what the instrument asks of its phrases

TEST_F(InstrumentPhraseGeneratorTest, TheSelectedPhraseDecidesWhichKeysSound) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Keys"})[0];
  // A new phrase brings its own C4, so the lines are cleared to leave just the two notes set here.
  phrase.ClearLines();
  SetNote(phrase, 0, 0, 48);
  SetNote(phrase, 4, 1, 55);
  SampleWithZone(0, 48, 36, 59);
  Generator().SelectPhrase(0);
  TKorvaneInstrument::TSoundingKeys keys;
  mpInstrument->GetSoundingKeys(keys);
  // A key shifts the notes of the phrase by its distance from 48, and it sounds if one of them
  // falls into the zone 36 to 59. Key 30 turns 48 and 55 into 30 and 37, so the second note is
  // enough. Key 60 gives 60 and 67, key 20 gives 20 and 27, and both miss.
  EXPECT_EQ(keys[48], 1);
  EXPECT_EQ(keys[42], 1);
  EXPECT_EQ(keys[30], 1);
  EXPECT_EQ(keys[60], 0);
  EXPECT_EQ(keys[20], 0);

  // A muted column plays nothing: only 48 is left, and 60 + 48 - 48 lies outside the zone.
  phrase.ToggleNoteColumnMute(1);
  // The same array is filled again, so the call must also reset keys that no longer sound. Key 33
  // did so before through 55 + 33 - 48 = 40, and now has just 33.
  mpInstrument->GetSoundingKeys(keys);
  EXPECT_EQ(keys[59], 1);
  EXPECT_EQ(keys[33], 0);
  phrase.TriggerOptions().mKeyTracking.SetEnumValue(TInstrumentTypes::kPhraseKeyTrackingNone);
  mpInstrument->GetSoundingKeys(keys);
  // Without key tracking the phrase plays its written 48 on whichever key is pressed. That note
  // lies in the zone, so 120 keys sound.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 1), 120);

  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  AddMapping(0, 100, 110);
  mpInstrument->GetSoundingKeys(keys);
  // Key 105 lies far above the zone but sounds through its mapped phrase. Keys 40 and 70 have no
  // mapping and are judged by the zone directly.
  EXPECT_EQ(keys[105], 1);
  EXPECT_EQ(keys[40], 1);
  EXPECT_EQ(keys[70], 0);
}

// The preview runs on once a phrase would take up the note. In selective mode that needs a
// selected phrase, not just an existing one; in keymap mode it needs a mapping, here 40 to 50,
// which includes 48. With phrases off, the selected phrase no longer matters.
TEST_F(InstrumentPhraseGeneratorTest, PhrasesThatPlayTheirC4KeepThePreviewGoing) {
  EXPECT_TRUE(mpInstrument->PreviewEndsByItself());
  AddPhrases({u"A"});
  EXPECT_TRUE(mpInstrument->PreviewEndsByItself());
  Generator().SelectPhrase(0);
  EXPECT_FALSE(mpInstrument->PreviewEndsByItself());
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  EXPECT_TRUE(mpInstrument->PreviewEndsByItself());
  AddMapping(0, 40, 50);
  EXPECT_FALSE(mpInstrument->PreviewEndsByItself());
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackOff);
  EXPECT_TRUE(mpInstrument->PreviewEndsByItself());
}

// ---- "0Z" commands in the song's patterns

namespace {

// Adds a track and a pattern to the phrase fixture, so that tests can write "0Z" commands into
// rows of one pattern track and read them back after the phrase list has changed.
class PhrasePatternTest : public PhraseTest {
protected:
  void SetUp() override {
    // The base set-up comes first, because the track and the pattern are added to the song it
    // provides.
    PhraseTest::SetUp();
    InsertTrack(*mpSong, 0, u"Track");
    mpSong->PatternPool().AppendPattern();
  }
  TPatternTrack& Slot() const { return *mpSong->PatternPool().PatternTrackAt(0, 0); }
  // Row r plays the instrument with "0Z" value v in its note column.
  void SetPhraseCommand(int row, int value) const {
    // Works on a copy of the line, which has to be written back with SetLine for the change to
    // reach the pattern.
    TPatternLine line = Slot().GetLine(row);
    TPatternLineNoteColumn notes;
    notes.mNote = 48;
    // "0Z" holds just a phrase number, so the column has to name the instrument whose phrase is
    // meant.
    notes.mInstrument = static_cast<uint8_t>(mpInstrument->InstrumentIndex());
    notes.mEffectNumber = MakeCharacterPair('0', 'Z');
    notes.mEffectValue = static_cast<uint8_t>(value);
    line.SetNoteColumn(0, notes, false);
    Slot().SetLine(row, line, false);
  }
  std::vector<int> PhraseCommands(int rows) const {
    std::vector<int> values;
    for (int row = 0; row < rows; ++row) {
      const TPatternLineNoteColumn& column = Slot().GetLine(row).NoteColumn(0);
      // Stands for a column without "0Z"; as command values are bytes, -1 cannot be mistaken for
      // one.
      values.push_back(column.mEffectNumber == MakeCharacterPair('0', 'Z') ? column.mEffectValue : -1);
    }
    return values;
  }
};

}  // namespace

TEST_F(PhrasePatternTest, PhraseCommandsFollowInsertDeleteAndMove) {
  AddPhrases({u"A", u"B", u"C"});
  SetPhraseCommand(0, 1);
  SetPhraseCommand(1, 2);
  SetPhraseCommand(2, 3);
  Generator().InsertPhrase(1);
  // Commands count from 1, so inserting at index 1 raises the values 2 and 3 by one and leaves 1
  // alone.
  EXPECT_EQ(PhraseCommands(3), (std::vector<int>{1, 3, 4}));

  // Phrases: A, new, B, C. Deleting the new one (0Z02) leaves B and C at 0Z02 and 0Z03.
  SetPhraseCommand(3, 2);
  Generator().DeletePhrase(1);
  // The command that named the deleted phrase is removed from its row and not pointed at a
  // neighbour, hence the -1 in row 3.
  EXPECT_EQ(PhraseCommands(4), (std::vector<int>{1, 2, 3, -1}));

  mpSong->ClearUndoHistory();
  {
    const TManeuverScope step(mpSong.Get());
    Generator().MovePhrase(0, 2);
  }
  // A went behind B and C: 01 -> 03, 02 -> 01, 03 -> 02.
  EXPECT_EQ(PhraseNames(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(PhraseCommands(3), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Move Phrase");
  // A single undo has to bring back the pattern commands together with the phrase order, otherwise
  // the two would no longer match.
  mpSong->Undo();
  EXPECT_EQ(PhraseCommands(3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(PhraseNames(), (std::vector<std::string>{"A", "B", "C"}));
}
