/*
 * Checks the pixel positions and sizes that racks, aligners and view pairs give their child views.
 * A test builds a container, sets spacing and margins where it needs them, appends views through
 * AddSized and reads the geometry back without asking for a layout, so inserting, resizing or
 * hiding a child has to trigger it. The aligner modes share one parameterised test that runs over
 * a table of widths and expected positions.
 */
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RackTest : public GuiToolkitTest {
protected:
  // The size is set before the insertion, so the parent lays out with the final numbers. Inserting
  // at ChildCount() appends, which makes the order of the calls the order of the children.
  static TPtr<TView> AddSized(TView& parent, int width, int height) {
    TPtr<TView> child = new TView();
    child->SetSize(width, height);
    parent.InsertChild(child.Get(), parent.ChildCount());
    return child;
  }
};

// The rack has margins of 4 without a SetMargins call. a covers y 4 to 14, the gap of 2 puts b at
// 16 to 36, and c runs from 38 to 68. The width is the widest child plus both margins, 4 + 50 + 4
// = 58.
TEST_F(RackTest, ColumnRackStacksChildrenBetweenItsMarginsAndSizesItself) {
  TPtr<TColumnRack> rack = new TColumnRack(0, 0);
  rack->SetSpacing(0, 2);
  TPtr<TView> a = AddSized(*rack, 30, 10);
  TPtr<TView> b = AddSized(*rack, 50, 20);
  TPtr<TView> c = AddSized(*rack, 40, 30);
  EXPECT_EQ(a->Position(), TPointT<int>(4, 4));
  EXPECT_EQ(b->Position(), TPointT<int>(4, 16));
  EXPECT_EQ(c->Position(), TPointT<int>(4, 38));
  EXPECT_EQ(rack->Size(), TPointT<int>(58, 72)) << "content bottom 68 plus the bottom margin";

  b->SetSize(50, 25);
  EXPECT_EQ(c->Position(), TPointT<int>(4, 43)) << "a resized child lays the rack out again";
  EXPECT_EQ(rack->Height(), 77);
  // The gap of b goes with it: c moves to 4 + 10 + 2 = 16, not 18.
  b->SetVisible(false);
  EXPECT_EQ(c->Position(), TPointT<int>(4, 16)) << "hidden children take no room";
}

TEST_F(RackTest, RowRackPlacesChildrenLeftToRight) {
  TPtr<TRowRack> rack = new TRowRack(0, 0);
  rack->SetSpacing(3, 0);
  // Margins come in the order left, right, top, bottom. So b starts at 1 + 10 + 3 = 14, and the
  // size is 14 + 20 + 2 = 36 by 0 + 12 + 5 = 17.
  rack->SetMargins(1, 2, 0, 5);
  TPtr<TView> a = AddSized(*rack, 10, 8);
  TPtr<TView> b = AddSized(*rack, 20, 12);
  EXPECT_EQ(a->Position(), TPointT<int>(1, 0));
  EXPECT_EQ(b->Position(), TPointT<int>(14, 0));
  EXPECT_EQ(rack->Size(), TPointT<int>(36, 17));
}

TEST_F(RackTest, WrappingColumnStartsANewColumnAtTheLargestRightEdge) {
  TPtr<TColumnRack> rack = new TColumnRack(1, 50);
  rack->SetSpacing(6, 0);
  TPtr<TView> a = AddSized(*rack, 20, 20);
  TPtr<TView> b = AddSized(*rack, 30, 20);  // ends at 44, 44 + 4 = 48 fits
  TPtr<TView> c = AddSized(*rack, 10, 3);   // would end at 47 + 4 = 51 > 50
  EXPECT_EQ(a->Position(), TPointT<int>(4, 4));
  EXPECT_EQ(b->Position(), TPointT<int>(4, 24));
  EXPECT_EQ(c->Position(), TPointT<int>(34 + 6, 4)) << "previous largest right edge plus the gap";
  EXPECT_EQ(rack->Size(), TPointT<int>(54, 48));
}

TEST_F(RackTest, WrappingRowStartsANewRowBelowTheLargestBottomEdge) {
  TPtr<TRowRack> rack = new TRowRack(1, 40);
  rack->SetSpacing(0, 2);
  TPtr<TView> a = AddSized(*rack, 20, 10);
  // Beside a, this view would end at 44, and 44 + 4 = 48 is over the limit of 40, so it starts a
  // new row at the left margin.
  TPtr<TView> b = AddSized(*rack, 20, 5);
  EXPECT_EQ(b->Position(), TPointT<int>(4, 14 + 2));
}

TEST_F(RackTest, UniformRacksGiveEveryChildTheLargestCrossSize) {
  // Only the size across the stacking direction is evened out. A child inserted earlier has to
  // grow when a larger one follows, as a does from 30 to 70 once b arrives.
  TPtr<TUniformedColumnRack> column = new TUniformedColumnRack();
  TPtr<TView> a = AddSized(*column, 30, 10);
  TPtr<TView> b = AddSized(*column, 70, 10);
  TPtr<TView> c = AddSized(*column, 50, 10);
  for (TView* child : {a.Get(), b.Get(), c.Get()}) {
    EXPECT_EQ(child->Width(), 70);
    EXPECT_EQ(child->Height(), 10);
  }
  TPtr<TUniformedRowRack> row = new TUniformedRowRack();
  TPtr<TView> d = AddSized(*row, 10, 15);
  TPtr<TView> e = AddSized(*row, 10, 25);
  EXPECT_EQ(d->Size(), TPointT<int>(10, 25));
  EXPECT_EQ(e->Size(), TPointT<int>(10, 25));
}

TEST_F(RackTest, RackWhoseOnlyChildIsHiddenKeepsItsSize) {
  TPtr<TColumnRack> rack = new TColumnRack(0, 0);
  TPtr<TView> child = AddSized(*rack, 20, 10);
  ASSERT_EQ(rack->Size(), TPointT<int>(28, 18));
  child->SetVisible(false);
  EXPECT_EQ(rack->Size(), TPointT<int>(28, 18));
}

TEST_F(RackTest, RackMeasuresAnAlignerByItsPreferredSize) {
  TPtr<TColumnRack> rack = new TColumnRack(0, 0);
  TPtr<THorizontalAligner> aligner = new THorizontalAligner(0);
  // Makes the actual size differ from the preferred 10 × 10 before the rack measures; with equal
  // sizes the check could not tell which one was used.
  aligner->SetSize(200, 30);
  AddSized(*aligner, 10, 10);
  rack->InsertChild(aligner.Get(), 0);
  EXPECT_EQ(rack->Size(), TPointT<int>(4 + 10 + 4, 4 + 10 + 4)) << "not the aligner's 200 × 30";
}

// mExpectedX is indexed by child, so it needs one entry for each width.
struct TAlignerCase {
  int mMode;
  std::vector<int> mWidths;
  std::vector<int> mExpectedX;
};

class AlignerModeTest : public RackTest, public ::testing::WithParamInterface<TAlignerCase> {};

TEST_P(AlignerModeTest, PlacesChildrenByTheMode) {
  const TAlignerCase& row = GetParam();
  TPtr<THorizontalAligner> aligner = new THorizontalAligner(row.mMode);
  aligner->SetMargins(10, 10, 2, 0);
  aligner->SetSpacing(4);
  aligner->SetSize(200, 20);
  std::vector<TPtr<TView>> children;
  for (int width : row.mWidths) {
    children.push_back(AddSized(*aligner, width, 10));
  }
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(children[i]->Position(), TPointT<int>(row.mExpectedX[i], 2)) << "child " << i;
  }
  EXPECT_EQ(aligner->Size(), TPointT<int>(200, 20));
}

// The margins leave x 10 to 190. Mode 0 packs from the left, 10 + 20 + 4 = 34. Mode 1 keeps the
// order but ends at 190, while mode 2 puts the first child there, 190 - 20 = 170, and the next to
// its left, 170 - 4 - 30 = 136. Mode 3 centres a lone child, 10 + (180 - 40) / 2 = 80, and mode 4
// the whole group of 54, 10 + 63 = 73. Mode 5 drops the fractions of its positions.
INSTANTIATE_TEST_SUITE_P(Modes, AlignerModeTest,
                         ::testing::Values(TAlignerCase{0, {20, 30}, {10, 34}},
                                           TAlignerCase{1, {20, 30}, {136, 160}},
                                           TAlignerCase{2, {20, 30}, {170, 136}}, TAlignerCase{3, {40}, {80}},
                                           // free 180 - 60 = 120 between first and last: 2 gaps of 60.
                                           TAlignerCase{3, {20, 20, 20}, {10, 90, 170}},
                                           TAlignerCase{4, {20, 30}, {73, 97}},
                                           // free 130 / 3 = 43.33: 53.33, 116.67.
                                           TAlignerCase{5, {20, 30}, {53, 116}},
                                           // step 180 / 3 = 60: centres 70 and 130.
                                           TAlignerCase{6, {20, 30}, {60, 115}}));

TEST_F(RackTest, AlignerTakesItsPreferredSizeAndNeverShrinks) {
  TPtr<THorizontalAligner> aligner = new THorizontalAligner(0);
  aligner->SetMargins(1, 2, 3, 4);
  aligner->SetSpacing(5);
  TPtr<TView> a = AddSized(*aligner, 20, 10);
  TPtr<TView> b = AddSized(*aligner, 30, 16);
  EXPECT_EQ(aligner->PreferredSize(), TPointT<int>(1 + 20 + 5 + 30 + 2, 3 + 16 + 4));
  EXPECT_EQ(aligner->Size(), aligner->PreferredSize()) << "an unsized aligner takes its preferred size";
  b->SetSize(60, 30);
  EXPECT_EQ(aligner->Size(), TPointT<int>(88, 37));
  // The preferred size falls to 33 × 17 here, but the aligner keeps the 88 × 37 it had grown to.
  b->SetSize(5, 5);
  EXPECT_EQ(aligner->Size(), TPointT<int>(88, 37)) << "never smaller than it once was";
  b->SetVisible(false);
  EXPECT_EQ(aligner->Size(), TPointT<int>(88, 37));
}

TEST_F(RackTest, ViewPairFromATextKeepsTheLabelWidthAndGivesItTheRestOnResize) {
  TPtr<TView> control = new TView();
  control->SetSize(40, 18);
  // With a text, the last argument is the label's width, and -1 leaves it to the text. That width
  // depends on the font, so the test reads it from the label.
  TPtr<TViewPair> pair = new TViewPair(TString(u"Gain"), control.Get(), -1);
  TTextView* label = pair->Label();
  ASSERT_NE(label, nullptr);
  const int labelWidth = label->Width();
  EXPECT_EQ(pair->Size(), TPointT<int>(labelWidth + 40, 18));
  EXPECT_EQ(control->Position(), TPointT<int>(labelWidth, 0));

  pair->SetSize(150, 18);
  EXPECT_EQ(label->Width(), 110) << "the label takes what the control leaves";
  EXPECT_EQ(control->Width(), 40);

  TPtr<TView> other = new TView();
  other->SetSize(30, 24);
  TPtr<TViewPair> sized = new TViewPair(TString(u"Mix"), other.Get(), 70);
  EXPECT_EQ(sized->Label()->Size(), TPointT<int>(70, 24));
  EXPECT_EQ(sized->Size(), TPointT<int>(100, 24));
}

TEST_F(RackTest, ViewPairArrangesByVisibility) {
  TPtr<TView> first = new TView();
  first->SetSize(20, 10);
  TPtr<TView> second = new TView();
  second->SetSize(30, 14);
  // Between two views the last argument is the gap: 20 + 5 = 25 for the second view.
  TPtr<TViewPair> pair = new TViewPair(first.Get(), second.Get(), 5);
  EXPECT_EQ(second->Position(), TPointT<int>(25, 0));
  EXPECT_EQ(pair->Size(), TPointT<int>(55, 14));
  first->SetVisible(false);
  EXPECT_EQ(second->Position(), TPointT<int>(0, 0));
  EXPECT_EQ(pair->Size(), TPointT<int>(30, 14)) << "the height counts hidden views too";
  second->SetVisible(false);
  EXPECT_EQ(pair->Width(), 0);
}

}  // namespace
