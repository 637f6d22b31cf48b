// The modulation matrix's set edits on a real instrument: creating the first set, inserting
// after the selection, dropping dragged sets (moves as one undo step, copies with Control),
// stepping the selection, and the drop and scroll positions over the rows. Every edit is
// checked in the model and undone in one step back to exactly what was there.

#include "views/modulation/SampleModulationMatrixEdits.h"

#include "document/DocumentList.h"
#include "gui/core/GuiEventTarget.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleModulationSet.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace matrix = sample_modulation_matrix;

// The sets' names, the selection and each sample's set, as one comparable picture.
struct TMatrixState {
  // In list order, so a moved set shows up as a different vector even though the same names are in
  // it.
  std::vector<std::string> mSets;
  // -1 stands for no selected set, which is the matrix's "None" row.
  int mSelected = -1;
  // One entry per sample in sample order: the index of its set, or -1 for a sample without one.
  std::vector<int> mSamples;
  // Compares all three members. A check on the whole state therefore also fails when nothing but
  // the selection has moved.
  bool operator==(const TMatrixState&) const = default;
};

class SampleModulationMatrixEditsTest : public InstrumentSongTest {
protected:
  // Leaves one instrument with no sets and three samples, none of them on a set, and an empty undo
  // history. The tests' "one step" checks count from that empty history.
  void SetUp() override {
    InstrumentSongTest::SetUp();
    BuildInstruments(1);
    Generator().ModulationSets().Clear();
    Generator().InsertSample(1);
    Generator().InsertSample(2);
    mSong->ClearUndoHistory();
  }

  TInstrumentSampleGenerator& Generator() const { return Instrument(0).SampleGenerator(); }
  // Copies names and indices out of the model, so a state taken before an edit stays as it was
  // while the model changes.
  TMatrixState State() const {
    TMatrixState state;
    for (int i = 0; i < Generator().GetModulationSetCount(); ++i) {
      state.mSets.push_back(SongUtf8(Generator().ModulationSets().At(i)->mName.Value()));
    }
    state.mSelected = Generator().GetSelectedModulationSetIndex();
    for (int i = 0; i < Generator().GetSampleCount(); ++i) {
      state.mSamples.push_back(Generator().GetSample(i)->mModulationSetIndex.Value());
    }
    return state;
  }
  // Sets "A", "B", "C", the samples on sets 0, 1 and 2, set 1 selected, no undo history.
  void BuildThreeSets() {
    // Appends at the current count, so the names get indices 0 to 2 only in an empty list. Tests
    // that need exactly three sets clear the list before calling this.
    for (const char16_t* name : {u"A", u"B", u"C"}) {
      Generator().InsertModulationSet(Generator().GetModulationSetCount())->mName = TString(name);
    }
    for (int i = 0; i < 3; ++i) {
      // Written explicitly after the sets exist, whatever inserting them did to the samples. With
      // a different set per sample, each later shift of an index can be told apart.
      Generator().GetSample(i)->mModulationSetIndex = i;
    }
    Generator().SelectModulationSet(1);
    mSong->ClearUndoHistory();
  }
  // Needs a history that was empty before the edit, since the last line expects nothing left to
  // undo. The selection is not compared, because undo does not bring it back.
  void ExpectOneUndoStepBackTo(const TMatrixState& before) {
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(State().mSets, before.mSets);
    EXPECT_EQ(State().mSamples, before.mSamples);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }
};

TEST_F(SampleModulationMatrixEditsTest, CreatingTheFirstSetAssignsEverySample) {
  const TMatrixState before = State();
  EXPECT_EQ(before.mSamples, std::vector<int>({-1, -1, -1}));
  // Creating the set, selecting it and putting the samples on it must together be a single undo
  // step, which takes the samples back to -1.
  matrix::CreateFirstSet(Generator());
  EXPECT_EQ(State(), (TMatrixState{{"Set 01"}, 0, {0, 0, 0}}));
  ExpectOneUndoStepBackTo(before);
}

TEST_F(SampleModulationMatrixEditsTest, ANewSetGoesAfterTheSelectionAndTheFirstTakesEverySample) {
  // The new index is the selection plus one: -1 + 1 = 0 here, and 2 + 1 = 3 in the second part.
  EXPECT_EQ(matrix::InsertNewSet(Generator()), 0) << "the \"None\" row selected";
  EXPECT_EQ(State().mSamples, std::vector<int>({0, 0, 0})) << "the instrument's first set";
  mSong->ClearUndoHistory();

  // The set inserted above is still there, so this makes four sets, not three, and the next
  // insertion brings the count to five.
  BuildThreeSets();
  const TMatrixState before = State();
  Generator().SelectModulationSet(2);
  EXPECT_EQ(matrix::InsertNewSet(Generator()), 3);
  EXPECT_EQ(State().mSets.size(), 5u);
  EXPECT_EQ(State().mSelected, 3);
  EXPECT_EQ(State().mSamples, before.mSamples) << "later sets take no samples";
  ExpectOneUndoStepBackTo(before);

  Generator().SelectModulationSet(-1);
  // Inserting at 0 pushes the existing sets down by one, so the samples' indices go from 0, 1, 2
  // to 1, 2, 3 and still mean the same sets.
  EXPECT_EQ(matrix::InsertNewSet(Generator()), 0);
  EXPECT_EQ(State().mSamples, std::vector<int>({1, 2, 3})) << "the samples keep their sets";
}

TEST_F(SampleModulationMatrixEditsTest, DroppedSetsMoveInOneStepOrAreCopied) {
  const struct {
    int mFrom;
    // The index handed to DropSet, counted in the list as it stands before the set is taken out. A
    // set moved down therefore lands at mK - 1: from 0 with mK 2 it stands at 1, and with mK 3 it
    // becomes the last at 2. A set moved up lands at mK itself.
    int mK;
    bool mCopy;
    std::vector<std::string> mSets;
    int mSelected;
    // Expected set per sample, with sample i starting on set i. In the first case A and B change
    // places, so samples 0 and 1 swap to 1 and 0, and sample 2 stays.
    std::vector<int> mSamples;
  } cases[] = {
      {0, 2, false, {"B", "A", "C"}, 1, {1, 0, 2}},
      {2, 0, false, {"C", "A", "B"}, 0, {1, 2, 0}},
      {0, 3, false, {"B", "C", "A"}, 2, {2, 0, 1}},
      {1, 2, false, {"A", "B", "C"}, 1, {0, 1, 2}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::to_string(testCase.mFrom) + " onto " + std::to_string(testCase.mK));
    // Each case starts from a fresh list, as BuildThreeSets appends to what is there.
    Generator().ModulationSets().Clear();
    BuildThreeSets();
    const TMatrixState before = State();
    TSampleModulationSet& set = *Generator().ModulationSets().At(testCase.mFrom);
    EXPECT_TRUE(matrix::DropSet(Generator(), set, testCase.mK, testCase.mCopy));
    EXPECT_EQ(State().mSets, testCase.mSets);
    EXPECT_EQ(State().mSelected, testCase.mSelected);
    EXPECT_EQ(State().mSamples, testCase.mSamples) << "the samples follow their sets";
    // In the last case B is dropped right behind itself and the order stays the same. DropSet
    // still answers true, but there is no change of order to undo.
    if (State().mSets != before.mSets) {
      ExpectOneUndoStepBackTo(before);
    }
  }

  Generator().ModulationSets().Clear();
  BuildThreeSets();
  const TMatrixState before = State();
  TSampleModulationSet& first = *Generator().ModulationSets().At(0);
  // A copy takes nothing out of the list, so there is no minus one here: the copy of A stands at 2
  // and C moves on to 3.
  EXPECT_TRUE(matrix::DropSet(Generator(), first, 2, true));
  ASSERT_EQ(State().mSets.size(), 4u);
  EXPECT_EQ(State().mSets[0], "A");
  EXPECT_EQ(State().mSets[3], "C");
  EXPECT_EQ(State().mSelected, 2) << "the copy";
  ExpectOneUndoStepBackTo(before);

  // Taken anew after the undo: the selection may differ from the one in the earlier state, and the
  // refused drops below must leave even that alone.
  const TMatrixState undone = State();
  // A set's own index is refused, while the index right behind it was accepted in the table above.
  // The largest valid index with three sets is 3, the end of the list, so 4 is refused too.
  EXPECT_FALSE(matrix::DropSet(Generator(), first, 0, false)) << "onto its own row";
  EXPECT_FALSE(matrix::DropSet(Generator(), first, 4, false)) << "beyond the rows";
  EXPECT_FALSE(mSong->CanUndo());
  EXPECT_EQ(State(), undone) << "not even the selection moved";

  // This set was never put into the generator's list. Asking for a copy does not make it
  // acceptable.
  const TPtr<TSampleModulationSet> stranger(new TSampleModulationSet());
  EXPECT_FALSE(matrix::DropSet(Generator(), *stranger, 1, true)) << "a set of another instrument";
  EXPECT_EQ(State(), undone);
}

// Navigate returns whether something moved and changes the target through its reference argument.
// At either end it returns false and leaves the selection and the target as they are.
TEST_F(SampleModulationMatrixEditsTest, NavigationStepsTheSelectionAndTheTargetWithinBounds) {
  BuildThreeSets();
  int target = 0;
  Generator().SelectModulationSet(0);
  EXPECT_TRUE(matrix::Navigate(Generator(), matrix::kPreviousSet, target));
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), -1) << "up from set 0: the \"None\" row";
  EXPECT_FALSE(matrix::Navigate(Generator(), matrix::kPreviousSet, target));
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), -1);
  EXPECT_FALSE(matrix::Navigate(Generator(), matrix::kNextTarget, target)) << "targets need a set";
  EXPECT_EQ(target, 0);

  EXPECT_TRUE(matrix::Navigate(Generator(), matrix::kLastSet, target));
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), 2);
  EXPECT_FALSE(matrix::Navigate(Generator(), matrix::kNextSet, target));
  // Six targets, 0 to 5: five steps lead from the first to the last, and the sixth is refused.
  for (int step = 0; step < 5; ++step) {
    EXPECT_TRUE(matrix::Navigate(Generator(), matrix::kNextTarget, target));
  }
  EXPECT_FALSE(matrix::Navigate(Generator(), matrix::kNextTarget, target));
  EXPECT_EQ(target, 5);
  EXPECT_TRUE(matrix::Navigate(Generator(), matrix::kPreviousTarget, target));
  EXPECT_EQ(target, 4);
  EXPECT_TRUE(matrix::Navigate(Generator(), matrix::kNoneRow, target));
  EXPECT_EQ(Generator().GetSelectedModulationSetIndex(), -1);
  EXPECT_FALSE(mSong->CanUndo()) << "selection is no edit";
}

TEST_F(SampleModulationMatrixEditsTest, DeletingAndDuplicatingNeedASelectedSet) {
  BuildThreeSets();
  // With no set selected both edits answer false and must not leave an empty undo step behind.
  Generator().SelectModulationSet(-1);
  EXPECT_FALSE(matrix::DeleteSelectedSet(Generator()));
  EXPECT_FALSE(matrix::DuplicateSelectedSet(Generator()));
  EXPECT_FALSE(mSong->CanUndo());

  Generator().SelectModulationSet(1);
  const TMatrixState before = State();
  // A stays at 0 and C ends at 3, so B and its copy take the places 1 and 2.
  EXPECT_TRUE(matrix::DuplicateSelectedSet(Generator()));
  EXPECT_EQ(State().mSets.size(), 4u);
  EXPECT_EQ(State().mSets[0], "A");
  EXPECT_EQ(State().mSets[3], "C");
  ExpectOneUndoStepBackTo(before);
  // Selecting is no edit: undo leaves the selection where the duplicate put it.
  Generator().SelectModulationSet(1);
  EXPECT_TRUE(matrix::DeleteSelectedSet(Generator()));
  EXPECT_EQ(State().mSets, std::vector<std::string>({"A", "C"}));
  // The sample that was on B must return to set 1 and the one on C to set 2, as the helper also
  // compares the samples' indices.
  ExpectOneUndoStepBackTo(before);
}

TEST_F(SampleModulationMatrixEditsTest, TheLampsShowAndAssignTheListSelectionOrTheSelectedSample) {
  BuildThreeSets();
  Generator().SelectSample(2);
  TSample* first = Generator().GetSample(0);
  TSample* second = Generator().GetSample(1);
  // Deliberately not in sample order: the reference is the list's first entry, sample 1, not the
  // lowest index.
  const std::vector<TSample*> selection{second, first};
  // A null list and an empty list are two different inputs. Both fall back to the generator's
  // selected sample.
  const std::vector<TSample*> nothing;
  EXPECT_EQ(matrix::ReferenceSample(Generator(), nullptr), Generator().GetSample(2)) << "no list";
  EXPECT_EQ(matrix::ReferenceSample(Generator(), &nothing), Generator().GetSample(2)) << "nothing in the list";
  EXPECT_EQ(matrix::ReferenceSample(Generator(), &selection), second) << "the list's first";
  EXPECT_TRUE(matrix::IsReferenceSampleOnSet(Generator(), &selection, 1));
  EXPECT_FALSE(matrix::IsReferenceSampleOnSet(Generator(), &selection, -1));

  const TMatrixState before = State();
  // Samples 1 and 0 lose their sets. Sample 2 keeps its set although it is the generator's
  // selected sample, since a filled list takes precedence.
  EXPECT_TRUE(matrix::AssignSamplesToSet(Generator(), &selection, -1));
  EXPECT_EQ(State().mSamples, std::vector<int>({-1, -1, 2})) << "the whole selection, only it";
  EXPECT_TRUE(matrix::IsReferenceSampleOnSet(Generator(), &selection, -1)) << "the \"None\" row lights";
  ExpectOneUndoStepBackTo(before);

  EXPECT_TRUE(matrix::AssignSamplesToSet(Generator(), nullptr, 0));
  EXPECT_EQ(State().mSamples, std::vector<int>({0, 1, 0})) << "the selected sample alone";
  ExpectOneUndoStepBackTo(before);
  EXPECT_TRUE(matrix::AssignSamplesToSet(Generator(), &nothing, 1));
  EXPECT_EQ(State().mSamples, std::vector<int>({0, 1, 1})) << "what the lamp showed";
  ExpectOneUndoStepBackTo(before);

  Generator().SelectSample(-1);
  EXPECT_EQ(matrix::ReferenceSample(Generator(), nullptr), nullptr);
  // A missing sample must not be mistaken for a sample without a set, or the -1 row would light up
  // with nothing selected.
  EXPECT_FALSE(matrix::IsReferenceSampleOnSet(Generator(), nullptr, -1)) << "no sample: no lamp lit";
  EXPECT_FALSE(matrix::AssignSamplesToSet(Generator(), nullptr, 1));
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(SampleModulationMatrixEditsTest, TheDragContentCarriesTheSetWeakly) {
  BuildThreeSets();
  TSampleModulationSet* set = Generator().ModulationSets().At(0);
  const TPtr<TSampleModulationSetDragContent> content(new TSampleModulationSetDragContent(nullptr, set));
  EXPECT_EQ(SongUtf8(content->ContentType()), "SampleModulationSet");
  EXPECT_TRUE(content->AllowsCopy());
  EXPECT_FALSE(content->AllowsAlias());
  EXPECT_FALSE(content->AllowsClone());
  EXPECT_EQ(content->Set(), set);
  Generator().ModulationSets().Clear();
  // Undo could bring the removed set back, so the history has to let go of it too before the set
  // can disappear. The raw pointer taken above is not used after this.
  mSong->ClearUndoHistory();
  EXPECT_EQ(content->Set(), nullptr);
}

// Works on plain numbers without song or views, hence no fixture.
TEST(SampleModulationMatrixPositionsTest, DropsAndScrollsFollowTheRows) {
  // The "None" row and three set rows of 20 pixels with 3 below each.
  const std::vector<matrix::TRowSpan> rows{{0, 23}, {23, 23}, {46, 23}, {69, 23}};
  // Row r maps to set index r - 1, with the "None" row and anything above it giving 0. The last
  // row starts at 69 and y 92 = 69 + 23 still belongs to it. From 93 on the index is 3, behind the
  // last set.
  const struct {
    int mY;
    int mIndex;
  } drops[] = {{5, 0}, {23, 0}, {30, 0}, {50, 1}, {70, 2}, {92, 2}, {93, 3}, {200, 3}, {-4, 0}};
  for (const auto& drop : drops) {
    EXPECT_EQ(matrix::DropInsertionIndex(rows, drop.mY), drop.mIndex) << "y " << drop.mY;
  }
  EXPECT_EQ(matrix::DropInsertionIndex({{0, 23}}, 50), 0) << "no sets: index 0";

  // The press is at 10,10 and each axis may differ by up to 3 px on its own: 13,7 is still a
  // click, while 14,10 and 10,6 are 4 px off along one axis. A release carrying the auto-repeat
  // flag is refused even on the spot.
  const struct {
    TPointT<int> mRelease;
    int mModifiers;
    bool mMenu;
  } releases[] = {{{10, 10}, 0, true}, {{13, 7}, 0, true}, {{14, 10}, 0, false}, {{10, 6}, 0, false},
                  {{10, 10}, kMouseAutoRepeat, false}};
  for (const auto& release : releases) {
    EXPECT_EQ(matrix::IsContextMenuRelease({10, 10}, release.mRelease, release.mModifiers), release.mMenu)
        << release.mRelease.mX << "," << release.mRelease.mY << " " << release.mModifiers;
  }

  // The visible height is 60 and results fall on multiples of 23. A row above the view rounds
  // down: top 50 gives 46. A row below rounds up so that its bottom fits: 69 + 23 - 60 = 32 gives
  // 46, and 92 + 23 - 60 = 55 gives 69. A row fully in view leaves the position alone.
  const struct {
    int mTop;
    int mScroll;
    int mExpected;
  } scrolls[] = {{46, 69, 46}, {50, 69, 46}, {69, 0, 46}, {92, 0, 69}, {23, 0, 0}, {23, 23, 23}};
  for (const auto& scroll : scrolls) {
    EXPECT_EQ(matrix::ScrollPositionShowingRow(scroll.mTop, 23, scroll.mScroll, 60, 23), scroll.mExpected)
        << "row at " << scroll.mTop << " from " << scroll.mScroll;
  }
}

}  // namespace
