/*
 * Checks scroll bars, plain and zoomable, through the three observable values they share with the
 * fixture: total, visible size and position. A test sets the values, adds a bar at (10, 20) with a
 * known track length, then changes a value, calls the bar or drives the mouse, and reads the
 * values or the thumb back. The bars follow the values by themselves, and mouse positions are in
 * frame coordinates, so the track starts at x 10.
 */
#include "document/ObservableValue.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollBarButtons.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ScrollBarTest : public GuiToolkitTest {
protected:
  void SetUp() override {
    GuiToolkitTest::SetUp();
    mFrame = MakeFrame(400, 300);
  }

  // The tests call this before they add a bar, so the bar starts out with a complete set of
  // values.
  void SetValues(int total, int visible, int position) {
    mTotal = total;
    mVisible = visible;
    mPosition = position;
  }

  // A horizontal bar over the values, its track `length` long, at (10, 20).
  template <class TBar>
  TPtr<TBar> AddBar(TBar* made, int length) {
    TPtr<TBar> bar = made;
    bar->SetPosition(10, 20);
    bar->SetSize(length, 16);
    mFrame->InsertChild(bar.Get(), mFrame->ChildCount());
    return bar;
  }
  TPtr<TScrollBar> AddPlainBar(int length) {
    return AddBar(new TScrollBar(&mPosition, &mVisible, &mTotal, 0, 1), length);
  }
  // The form whose handles change the total.
  TPtr<TZoomableScrollBar> AddZoomableBar(int length) {
    // The casts pick the constructor: the visible size goes in as read-only, which leaves the
    // total as the value that a zoom can change.
    return AddBar(new TZoomableScrollBar(&mPosition, static_cast<TConstValue<int>*>(&mVisible), &mTotal, 0), length);
  }
  // The form whose handles change the visible size.
  TPtr<TZoomableScrollBar> AddVisibleZoomBar(int length) {
    // The casts are the other way round here, so a zoom writes the visible size and the total
    // stays fixed.
    return AddBar(new TZoomableScrollBar(&mPosition, static_cast<TValue<int>*>(&mVisible),
                                         static_cast<TConstValue<int>*>(&mTotal)),
                  length);
  }

  void TearDown() override {
    mFrame = nullptr;
    GuiToolkitTest::TearDown();
  }

  // Declared before the values, so the destructor alone would destroy it after them. TearDown
  // releases it earlier, while the values that its bars point to still exist.
  TPtr<TMainFrameView> mFrame;
  TObservableBaseType<int> mPosition{0};
  TObservableBaseType<int> mVisible{0};
  TObservableBaseType<int> mTotal{0};
};

TEST_F(ScrollBarTest, ThumbGeometryFollowsTheValuesAndTheMinimumLength) {
  struct TCase {
    // mLength and mStart are the exact geometry, the shown pair is what remains after the minimum
    // length. For the first case 250 / 1000 of 200 pixels is 50 and 375 / 1000 is 75. In the
    // fourth the position is halfway through its range, so the shown thumb sits halfway through
    // the 100 - 12 = 88 pixels left to it, at 44.
    int mTotal, mVisible, mPosition, mTrack;
    bool mZoomable;
    int mLength, mShownLength, mStart, mShownStart;
  };
  const TCase cases[] = {
      {1000, 250, 375, 200, false, 50, 50, 75, 75},
      // A thumb of no length shows at the minimum, placed within what the minimum leaves.
      {100000, 10, 99990, 100, false, 0, 12, 100, 88},
      {100000, 10, 99990, 100, true, 0, 40, 100, 60},
      {100000, 10, 49995, 100, false, 0, 12, 50, 44},
      // Nothing to scroll, also a zero total: the full track, no division by zero.
      {0, 0, 0, 100, false, 100, 100, 0, 0},
      {50, 80, 0, 100, false, 100, 100, 0, 0},
  };
  for (const TCase& c : cases) {
    SetValues(c.mTotal, c.mVisible, c.mPosition);
    TPtr<TScrollBarBase> bar;
    if (c.mZoomable) {
      bar = AddZoomableBar(c.mTrack);
    } else {
      bar = AddPlainBar(c.mTrack);
    }
    const TScrollBarButtonBase* thumb = bar->ThumbControl();
    EXPECT_EQ(thumb->TrackStart(), 10);
    EXPECT_EQ(thumb->ThumbLength(), c.mLength) << c.mTotal << "/" << c.mVisible;
    EXPECT_EQ(thumb->ShownThumbLength(), c.mShownLength) << c.mTotal << "/" << c.mVisible;
    EXPECT_EQ(thumb->ThumbStart(), 10 + c.mStart) << c.mTotal << "/" << c.mVisible;
    EXPECT_EQ(thumb->ShownThumbStart(), 10 + c.mShownStart) << c.mTotal << "/" << c.mVisible;
    // Each case puts its bar on the same spot, so the old one goes first.
    mFrame->RemoveChild(bar.Get());
  }
}

TEST_F(ScrollBarTest, PositionsAreClampedToTheScrollableRange) {
  SetValues(1000, 250, 0);
  TPtr<TScrollBar> bar = AddPlainBar(200);
  // The highest position is the total minus the visible size, 1000 - 250 = 750.
  bar->SetScrollPosition(5000);
  EXPECT_EQ(mPosition.Value(), 750);
  bar->ScrollBy(-2000);
  EXPECT_EQ(mPosition.Value(), 0);
  bar->mStep = 30;
  TMouseDriver mouse(*mFrame);
  EXPECT_TRUE(mouse.Send(50, 25, kMouseWheelDown));
  EXPECT_EQ(mPosition.Value(), 30);
}

TEST_F(ScrollBarTest, AutoHideCollapsesOnceAndTellsTheListenersOnce) {
  SetValues(100, 50, 0);
  TPtr<TScrollBar> bar = AddPlainBar(200);
  int calls = 0;
  bar->AddCollapseListener([&] { ++calls; });
  bar->mAutoHide = true;
  bar->UpdateVisibility();
  EXPECT_FALSE(bar->IsCollapsed());
  EXPECT_EQ(calls, 0);
  // No call to UpdateVisibility is needed: the bar reacts to the value. It collapses once the
  // visible size reaches the total.
  mVisible = 100;
  EXPECT_TRUE(bar->IsCollapsed());
  EXPECT_FALSE(bar->ThumbControl()->IsVisible());
  EXPECT_FALSE(bar->TrackBackground()->IsVisible());
  EXPECT_EQ(calls, 1);
  mTotal = 100;  // equal again: no change of the collapsed state
  mVisible.SetValueAlways(100);
  bar->UpdateVisibility();
  EXPECT_EQ(calls, 1);
  mTotal = 400;
  EXPECT_FALSE(bar->IsCollapsed());
  EXPECT_EQ(calls, 2);
}

TEST_F(ScrollBarTest, APressBesideTheThumbDoesNotDragAndItsReleasePagesOnce) {
  SetValues(1000, 250, 0);
  TPtr<TScrollBar> bar = AddPlainBar(200);
  bar->mPageFactor = 0.75f;
  TMouseDriver mouse(*mFrame);
  // The thumb covers x 10 to 60; press at 150, move, release there.
  mouse.Press(150, 25);
  mouse.Move(120, 25);
  EXPECT_EQ(mPosition.Value(), 0) << "no drag from outside the thumb";
  EXPECT_FALSE(bar->ThumbControl()->IsDragging());
  mouse.Release(120, 25);
  // A page is 0.75 × 250 = 187.5, rounded to 188. The second page leads to 375.5 and so to 376.
  EXPECT_EQ(mPosition.Value(), 188);
  // A repeat release of the held button pages nothing.
  mouse.Press(180, 25);
  mouse.Send(180, 25, kMouseLeftUp, kMouseAutoRepeat);
  EXPECT_EQ(mPosition.Value(), 188);
  mouse.Release(180, 25);
  EXPECT_EQ(mPosition.Value(), 376);
}

TEST_F(ScrollBarTest, DraggingTheThumbMovesByTheValuePerPixel) {
  SetValues(1000, 250, 0);
  TPtr<TScrollBar> bar = AddPlainBar(200);
  TMouseDriver mouse(*mFrame);
  mouse.Press(20, 25);
  // 1000 units on 200 pixels make 5 for each pixel. The later move to 400 would ask for 1900 and
  // stops at 750.
  mouse.Move(50, 25);
  EXPECT_EQ(mPosition.Value(), 150) << "30 px at 5 per pixel";
  mouse.Move(400, 25);
  EXPECT_EQ(mPosition.Value(), 750);
  mouse.Release(400, 25);
  EXPECT_EQ(mPosition.Value(), 750) << "the release after a drag does not page";
}

TEST_F(ScrollBarTest, ZoomableHandlesGrowWithLongThumbs) {
  // Shares of 800 and 500 in 1000 give thumbs of 160 and 100 pixels on the track of 200.
  for (auto [visible, length, handle] : {std::tuple{800, 160, 13}, std::tuple{500, 100, 12}}) {
    SetValues(1000, visible, 0);
    TPtr<TZoomableScrollBar> bar = AddZoomableBar(200);
    auto* thumb = static_cast<TZoomableScrollBarButton*>(bar->ThumbControl());
    ASSERT_EQ(thumb->ShownThumbLength(), length);
    EXPECT_EQ(thumb->HandleLength(), handle);
    mFrame->RemoveChild(bar.Get());
  }
}

TEST_F(ScrollBarTest, DraggingTheStartHandleOfARangeAtTheEndKeepsItThere) {
  // The total follows the zoom; the range [750, 1000) ends at the total.
  SetValues(1000, 250, 750);
  TPtr<TZoomableScrollBar> bar = AddZoomableBar(200);
  auto* thumb = static_cast<TZoomableScrollBarButton*>(bar->ThumbControl());
  ASSERT_EQ(thumb->ShownThumbStart(), 160);
  TMouseDriver mouse(*mFrame);
  // The thumb begins at 10 + 150 = 160, so x 163 hits the start handle. In this form the visible
  // size stays at 250 and the total shrinks, and the position has to shrink with it to keep the
  // range at the end.
  mouse.Press(163, 25);
  mouse.Move(110, 25);
  EXPECT_EQ(thumb->DragMode(), TZoomableScrollBarButton::kStartHandle);
  EXPECT_LT(mTotal.Value(), 1000) << "zoomed out: the same view covers more";
  EXPECT_EQ(mPosition.Value() + mVisible.Value(), mTotal.Value());
  mouse.Move(60, 25);
  EXPECT_EQ(mPosition.Value() + mVisible.Value(), mTotal.Value());
  mouse.Release(60, 25);
  EXPECT_EQ(thumb->DragMode(), TZoomableScrollBarButton::kUndecided);
}

TEST_F(ScrollBarTest, DraggingTheEndHandleChangesTheVisibleSize) {
  SetValues(1000, 250, 0);
  TPtr<TZoomableScrollBar> bar = AddVisibleZoomBar(200);
  TMouseDriver mouse(*mFrame);
  // Thumb [10, 60), end handle [48, 60).
  mouse.Press(55, 25);
  // The pointer moves 50 pixels, so the thumb's end goes from 60 to 110. A thumb of 100 pixels on
  // a track of 200 stands for half of the total.
  mouse.Move(105, 25);
  EXPECT_EQ(static_cast<TZoomableScrollBarButton*>(bar->ThumbControl())->DragMode(), TZoomableScrollBarButton::kEndHandle);
  EXPECT_EQ(mVisible.Value(), 500) << "the thumb end follows the pointer";
  EXPECT_EQ(mTotal.Value(), 1000);
  mouse.Release(105, 25);
}

TEST_F(ScrollBarTest, DoubleClickOnAZoomableThumbWithoutResetActionShowsEverything) {
  SetValues(1000, 250, 300);
  TPtr<TZoomableScrollBar> bar = AddVisibleZoomBar(200);
  TMouseDriver mouse(*mFrame);
  // The thumb is 50 pixels long with handles of 12, so 20 pixels in lies between the handles.
  const int middle = bar->ThumbControl()->ShownThumbStart() + 20;
  mouse.Send(middle, 25, kMouseLeftDoubleClick, kMouseLeftHeld);
  mouse.Release(middle, 25);
  EXPECT_EQ(mPosition.Value(), 0);
  EXPECT_EQ(mVisible.Value(), 1000);

  int resets = 0;
  bar->mZoomResetAction = [&] { ++resets; };
  mVisible = 250;
  const int again = bar->ThumbControl()->ShownThumbStart() + 20;
  mouse.Send(again, 25, kMouseLeftDoubleClick, kMouseLeftHeld);
  mouse.Release(again, 25);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(mVisible.Value(), 250) << "the reset action replaces the default";
}

TEST_F(ScrollBarTest, ZoomingByTheTotalStaysWithinTheIntRange) {
  SetValues(2000000000, 10, 0);
  TPtr<TZoomableScrollBar> bar = AddZoomableBar(200);
  // Showing 1 unit instead of 10 asks for ten times the total, 20000000000, which an int cannot
  // hold. The total stops one below the largest int.
  bar->SetVisibleSize(1);
  EXPECT_EQ(mTotal.Value(), 2147483646);
  bar->SetVisibleSize(0);
  EXPECT_EQ(mTotal.Value(), 2147483646) << "a visible size of 0 is ignored";
}

}  // namespace
