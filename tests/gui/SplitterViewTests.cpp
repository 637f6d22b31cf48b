/*
 * Checks how a splitter divides its length between two views with a separator over the gap between
 * them, mostly through direct calls and once through simulated mouse input. MakeSplitter
 * overwrites the fixture's frame and view pointers, so expectations on mFirst and mSecond concern
 * the splitter built last. DragTo sends a distance measured from the current split position, so
 * what a drag does depends on the drags before it. The expected numbers rest on a gap of 4 pixels
 * between the views.
 */
#include "gui/widgets/SplitterView.h"

#include "gui/core/GuiInputState.h"
#include "gui/widgets/ResizeSeparator.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SplitterViewTest : public GuiToolkitTest {
protected:
  // A splitter of the length along its axis (and 100 across) with two views, anchored as
  // given, inside a frame.
  TPtr<TSplitterView> MakeSplitter(int length, int anchor, int orientation = 0) {
    mFrame = MakeFrame(1000, 1000);
    TPtr<TSplitterView> splitter = new TSplitterView();
    splitter->mAnchor = anchor;
    splitter->SetOrientation(orientation);
    mFirst = new TView();
    mSecond = new TView();
    splitter->SetFirstView(mFirst.Get());
    splitter->SetSecondView(mSecond.Get());
    mFrame->InsertChild(splitter.Get(), 0);
    // The length goes along the axis of the split: the width for orientation 0, the height
    // otherwise. Both views are in place before the size is set.
    if (orientation == 0) {
      splitter->SetSize(length, 100);
    } else {
      splitter->SetSize(100, length);
    }
    return splitter;
  }
  // Turns a target position into the distance that OnSeparatorDragged takes. From 300, a target of
  // 15 sends 15 − 300 = −285.
  static void DragTo(TSplitterView& splitter, int position) {
    splitter.OnSeparatorDragged(position - splitter.SplitPosition());
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TView> mFirst;
  TPtr<TView> mSecond;
};

TEST_F(SplitterViewTest, SplitsInTheMiddleAndLaysOutBothViewsAroundTheGap) {
  TPtr<TSplitterView> splitter = MakeSplitter(600, 0);
  EXPECT_EQ(splitter->SplitPosition(), 300);
  EXPECT_EQ(mFirst->Position(), TPointT<int>(0, 0));
  EXPECT_EQ(mFirst->Size(), TPointT<int>(300, 100));
  // The second view starts behind the gap, 300 + 4 = 304, and gets the remaining 600 − 304 = 296.
  EXPECT_EQ(mSecond->Position(), TPointT<int>(304, 0));
  EXPECT_EQ(mSecond->Size(), TPointT<int>(296, 100));
  EXPECT_EQ(splitter->Separator()->Position(), TPointT<int>(300, 0));
  // The separator is 8 wide over a gap of 4, so it reaches across the second view's first 4 pixels
  // and has to be the last child to lie above them.
  EXPECT_EQ(splitter->Separator()->Size(), TPointT<int>(8, 100));
  EXPECT_EQ(splitter->ChildAt(splitter->ChildCount() - 1), splitter->Separator()) << "the separator stays on top";
  EXPECT_EQ(splitter->mAnchoredSize.Value(), 300);

  // With anchor 1 the second view gets the even half, 400 / 2 = 200, and the first pays for the
  // gap: 400 − 200 − 4 = 196.
  TPtr<TSplitterView> column = MakeSplitter(400, 1, 1);
  EXPECT_EQ(column->SplitPosition(), 196) << "the second view keeps its half, 200";
  EXPECT_EQ(mFirst->Size(), TPointT<int>(100, 196));
  EXPECT_EQ(mSecond->Position(), TPointT<int>(0, 200));
  EXPECT_EQ(mSecond->Size(), TPointT<int>(100, 200));
  EXPECT_EQ(column->Separator()->Orientation(), 0) << "one above the other: dragged up and down";
}

TEST_F(SplitterViewTest, DragsCollapseAndReopenEitherView) {
  const struct {
    int mAnchor;
    // Target positions, dragged to in turn; mPositions holds the split after each. In {15, 3} the
    // second drag sends 3 − 0 = 3 from the collapsed state and opens the view at 20, not at 3.
    std::vector<int> mDrags;
    std::vector<int> mPositions;
    bool mFirstVisible;
    bool mSecondVisible;
  } cases[] = {
      // Within 20 pixels of the start the first view collapses; any drag right opens it at 20.
      {1, {15}, {0}, false, true},
      {1, {15, 3}, {0, 20}, true, true},
      {0, {15, 100}, {0, 20}, true, true},
      // Within 20 pixels of the end the second view collapses (600 − gap); back below reopens at 580.
      {1, {590}, {596}, true, false},
      {1, {590, 586}, {596, 580}, true, true},
      {0, {590, 400}, {596, 580}, true, true},
      // A drag past the ends stays inside.
      {1, {-50}, {0}, false, true},
      {1, {900}, {596}, true, false},
      {0, {450}, {450}, true, true},
  };
  for (const auto& c : cases) {
    TPtr<TSplitterView> splitter = MakeSplitter(600, c.mAnchor);
    for (size_t i = 0; i < c.mDrags.size(); ++i) {
      DragTo(*splitter, c.mDrags[i]);
      EXPECT_EQ(splitter->SplitPosition(), c.mPositions[i]) << "anchor " << c.mAnchor << ", drag " << i;
    }
    EXPECT_EQ(mFirst->IsVisible(), c.mFirstVisible) << "anchor " << c.mAnchor << ", " << c.mDrags.back();
    EXPECT_EQ(mSecond->IsVisible(), c.mSecondVisible) << "anchor " << c.mAnchor << ", " << c.mDrags.back();
  }
}

TEST_F(SplitterViewTest, CollapsedSecondViewLeavesTheFirstItsPosition) {
  TPtr<TSplitterView> splitter = MakeSplitter(600, 1);
  DragTo(*splitter, 590);
  // The gap stays even beside a collapsed view: 600 − 4 = 596.
  EXPECT_EQ(mFirst->Size(), TPointT<int>(596, 100));
  EXPECT_EQ(splitter->mAnchoredSize.Value(), 0) << "the anchored second view is 0 wide";
  // This sends 10 − 596 = −586, but a drag that reopens a view does nothing more.
  DragTo(*splitter, 10);
  EXPECT_EQ(splitter->SplitPosition(), 580) << "a collapsed second view opens at 20 pixels, however far the drag";
  EXPECT_TRUE(mFirst->IsVisible());
  EXPECT_TRUE(mSecond->IsVisible());
  // The 20 pixels at the end include the gap, so the reopened view starts at 580 + 4 = 584 and is
  // 16 wide.
  EXPECT_EQ(mSecond->Position(), TPointT<int>(584, 0));
  EXPECT_EQ(mSecond->Size(), TPointT<int>(16, 100));
  // The same target now meets two open views, and 10 is close enough to the start to collapse the
  // first.
  DragTo(*splitter, 10);
  EXPECT_EQ(splitter->SplitPosition(), 0);
  EXPECT_FALSE(mFirst->IsVisible());
  EXPECT_EQ(mSecond->Position(), TPointT<int>(4, 0));
  EXPECT_EQ(mSecond->Size(), TPointT<int>(596, 100));
}

// The anchor is not set at first, which shows that the second view is the anchored one by default:
// 600 − 260 − 4 = 336, then 800 − 260 − 4 = 536.
TEST_F(SplitterViewTest, AnchoredViewKeepsItsSizeWhenTheSplitterIsResized) {
  mFrame = MakeFrame(1000, 200);
  TPtr<TSplitterView> splitter = new TSplitterView();
  mFirst = new TView();
  mSecond = new TView();
  splitter->SetFirstView(mFirst.Get());
  splitter->SetSecondView(mSecond.Get());
  mFrame->InsertChild(splitter.Get(), 0);
  splitter->mAnchoredSize.SetValue(260);
  splitter->SetSize(600, 100);
  EXPECT_EQ(splitter->SplitPosition(), 336);
  splitter->SetSize(800, 100);
  EXPECT_EQ(splitter->SplitPosition(), 536);
  EXPECT_EQ(mSecond->Size(), TPointT<int>(260, 100));
  EXPECT_EQ(splitter->mAnchoredSize.Value(), 260);

  // From here the first view's 200 survives the resize, and the second takes 500 − 200 − 4 = 296.
  splitter->mAnchor = 0;
  splitter->SetSplitPosition(200);
  splitter->SetSize(500, 100);
  EXPECT_EQ(splitter->SplitPosition(), 200) << "a first-anchored splitter keeps the first view's size";
  EXPECT_EQ(mSecond->Size(), TPointT<int>(296, 100));
}

TEST_F(SplitterViewTest, MinimumAndMaximumLimitTheAnchoredView) {
  TPtr<TSplitterView> first = MakeSplitter(600, 0);
  first->mMaximum.SetValue(300);
  // Moves the split away from 300 first, so that the next drag has to come up to the maximum to
  // pass.
  DragTo(*first, 100);
  DragTo(*first, 400);
  EXPECT_EQ(first->SplitPosition(), 300) << "the drag stops at the maximum";
  first->mMinimum.SetValue(150);
  DragTo(*first, 60);
  EXPECT_EQ(first->SplitPosition(), 150);

  TPtr<TSplitterView> second = MakeSplitter(600, 1);
  second->mMaximum.SetValue(200);
  second->mMinimum.SetValue(50);
  // Position 100 would make the second view 496 wide; held at 200, it puts the split at 600 − 200
  // − 4 = 396.
  DragTo(*second, 100);
  EXPECT_EQ(second->SplitPosition(), 396) << "the second view at most 200 wide";
  EXPECT_EQ(second->mAnchoredSize.Value(), 200);
  DragTo(*second, 580);
  EXPECT_EQ(second->SplitPosition(), 546) << "and at least 50";
  EXPECT_EQ(second->mAnchoredSize.Value(), 50);

  second->SetSplitPosition(100);
  EXPECT_EQ(second->SplitPosition(), 100) << "a position set by the owner ignores the limits";
  // The owner may pass the limits but not the end of the splitter: 700 becomes 600 − 4 = 596.
  second->SetSplitPosition(700);
  EXPECT_EQ(second->SplitPosition(), 596);
}

TEST_F(SplitterViewTest, DraggingTheSeparatorWithTheMouseMovesTheSplit) {
  TPtr<TSplitterView> splitter = MakeSplitter(600, 0);
  TMouseDriver mouse(*mFrame);
  // The pointer grabs the separator 2 pixels from its edge at 300. The split moves by the
  // pointer's 50 pixels, to 350, and does not jump to the pointer at 352.
  mouse.Move(302, 50);
  mouse.Press(302, 50);
  EXPECT_EQ(MouseCaptureView(), splitter->Separator());
  mouse.Send(352, 50, kMouseMove, kMouseLeftHeld);
  mouse.Release(352, 50);
  EXPECT_EQ(splitter->SplitPosition(), 350);
  EXPECT_EQ(mFirst->Width(), 350);
}

TEST_F(SplitterViewTest, WithoutSecondViewTheFirstTakesEverythingAndTheSeparatorHides) {
  mFrame = MakeFrame(1000, 200);
  TPtr<TSplitterView> splitter = new TSplitterView();
  mFirst = new TView();
  splitter->SetFirstView(mFirst.Get());
  mFrame->InsertChild(splitter.Get(), 0);
  splitter->SetSize(600, 100);
  EXPECT_EQ(mFirst->Size(), TPointT<int>(600, 100));
  EXPECT_FALSE(splitter->Separator()->IsVisible());

  mSecond = new TView();
  // Setting the view lays both out at once; no further SetSize is needed.
  splitter->SetSecondView(mSecond.Get());
  EXPECT_TRUE(splitter->Separator()->IsVisible());
  EXPECT_EQ(mFirst->Width(), splitter->SplitPosition());
  TPtr<TView> replacement = new TView();
  splitter->SetSecondView(replacement.Get());
  EXPECT_EQ(mSecond->Parent(), nullptr) << "the old second view left";
  EXPECT_EQ(replacement->Parent(), splitter.Get());
}

}  // namespace
