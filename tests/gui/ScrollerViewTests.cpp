/*
 * Drives scroller views inside an 800 by 600 frame, partly by direct calls and partly by mouse
 * events sent to the frame, and compares positions, sizes and bar states. A typical test builds a
 * scroller with its content through the fixture, moves it, and reads the result both from the
 * scroller and from the content view, since the two can differ once a quantum is set. Bar collapse
 * and the clip view's size are read after an update pass, which the tests run by hand. A bar takes
 * 16 pixels off the clip view, which explains sizes such as 116 for a visible height of 100.
 */
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ArrowScrollerView.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A content that counts the scroller's notifications.
class TCountingContent : public TScrollableContentView {
public:
  void OnScrolledHorizontally() override { ++mHorizontalScrolls; }
  void OnScrolledVertically() override { ++mVerticalScrolls; }
  void OnViewportChanged() override { ++mViewportChanges; }
  int mHorizontalScrolls = 0;
  int mVerticalScrolls = 0;
  int mViewportChanges = 0;
};

class ScrollerViewTest : public GuiToolkitTest {
protected:
  void SetUp() override {
    GuiToolkitTest::SetUp();
    mFrame = MakeFrame(800, 600);
  }

  // A scroller of the kinds and modes at (10, 10) in the frame, its content of the size set
  // first, then the scroller sized and one update pass run.
  TPtr<TScrollerView> AddScroller(TView& parent, int hKind, int hMode, int vKind, int vMode,
                                  const TPointT<int>& size, const TPointT<int>& contentSize,
                                  TPtr<TCountingContent>* content = nullptr) {
    TPtr<TScrollerView> scroller = new TScrollerView(hKind, hMode, vKind, vMode);
    TPtr<TCountingContent> made = new TCountingContent();
    // The sizes of content and scroller are both in place before the update pass below, so the
    // bars that pass settles already reflect whether the content fits.
    made->SetSize(contentSize.mX, contentSize.mY);
    scroller->SetContentView(made.Get());
    scroller->SetPosition(10, 10);
    parent.InsertChild(scroller.Get(), parent.ChildCount());
    scroller->SetSize(size.mX, size.mY);
    scroller->RefreshLinkedValues();
    if (content) {
      *content = made;
    }
    return scroller;
  }

  // Sends one wheel event at a point of the frame and returns whether some view consumed it. Each
  // call has its own driver, so nothing the driver remembers carries over between events.
  bool Wheel(int x, int y, int code, int modifiers = 0) {
    TMouseDriver mouse(*mFrame);
    return mouse.Send(x, y, code, modifiers);
  }

  void TearDown() override {
    // The frame and the views in it go before the base fixture takes down its own state.
    mFrame = nullptr;
    GuiToolkitTest::TearDown();
  }

  TPtr<TMainFrameView> mFrame;
};

TEST_F(ScrollerViewTest, SnapPositionRoundsToTheQuantumAndKeepsTheEnds) {
  // This scroller has no content, size or parent: SnapPosition gets the position, the quantum, the
  // content extent and the visible extent as arguments.
  TPtr<TScrollerView> scroller = new TScrollerView(0, 2, 0, 2);
  struct TCase {
    int mPosition;
    int mExpected;
  };
  // The range is 0 to 1000 − 300 = 700, which is no multiple of 16. 8 is half a quantum and rounds
  // up to 16, and 690 is 43.125 quanta and gives 43 × 16 = 688. 696 is 43.5 quanta: the next
  // multiple, 704, lies past the end, so the end itself is the answer and stays reachable.
  for (const TCase& c : {TCase{7, 0}, TCase{8, 16}, TCase{690, 688}, TCase{696, 700}, TCase{700, 700}, TCase{0, 0},
                         TCase{-5, 0}, TCase{900, 700}}) {
    EXPECT_EQ(scroller->SnapPosition(c.mPosition, 16, 1000, 300), c.mExpected) << c.mPosition;
  }
  EXPECT_EQ(scroller->SnapPosition(350, 1, 1000, 300), 350) << "quantum 1 only clamps";
  // 200 − 300 is negative, so the range shrinks to the single position 0 instead of ending below
  // it.
  EXPECT_EQ(scroller->SnapPosition(50, 16, 200, 300), 0) << "content smaller than the view";
}

TEST_F(ScrollerViewTest, TheContentSitsAtTheSnappedPositionWhileTheGetterKeepsTheStoredOne) {
  TPtr<TCountingContent> content;
  // A horizontal bar only: the clip view is 300 × 100.
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 0, 1, 0, 2, {300, 116}, {1000, 100}, &content);
  ASSERT_EQ(scroller->VisibleWidth(), 300);
  scroller->SetScrollQuantum(16, 1);
  // The stored position stays at 690 while the content is placed at the nearest multiple of 16,
  // 688, with its sign turned because scrolling right moves the content left. One call gives one
  // notification.
  scroller->SetHorizontalPosition(690, false);
  EXPECT_EQ(scroller->HorizontalPosition(), 690);
  EXPECT_EQ(content->Position().mX, -688);
  EXPECT_EQ(content->mHorizontalScrolls, 1);
  scroller->SetHorizontalPosition(5000, false);
  EXPECT_EQ(scroller->HorizontalPosition(), 700) << "clamped to content − visible";
  EXPECT_EQ(content->Position().mX, -700);
  // The content reports the offset it is drawn at, which matches the stored position here because
  // the end of the range is its own snap point.
  EXPECT_EQ(content->GetScrollPosition(), TPointT<int>(700, 0));
}

TEST_F(ScrollerViewTest, ContentNarrowerThanTheViewportCollapsesAutoHideBarsAndPassesTheWheelOn) {
  TPtr<TCountingContent> content;
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 0, 0, 0, 0, {300, 200}, {200, 100}, &content);
  EXPECT_TRUE(scroller->HorizontalBar()->IsCollapsed());
  EXPECT_TRUE(scroller->VerticalBar()->IsCollapsed());
  EXPECT_EQ(scroller->ClipView()->Size(), TPointT<int>(300, 200)) << "collapsed bars take no room";
  EXPECT_FALSE(scroller->Corner()->IsVisible());
  // The content is 100 narrower and 100 lower than the view, so both ranges are empty and 50 is
  // clamped to 0.
  scroller->SetHorizontalPosition(50, false);
  scroller->SetVerticalPosition(50, false);
  EXPECT_EQ(scroller->HorizontalPosition(), 0);
  EXPECT_EQ(scroller->VerticalPosition(), 0);
  EXPECT_FALSE(content->CanScrollHorizontally(1));
  EXPECT_FALSE(content->CanScrollHorizontally(-1));
  EXPECT_FALSE(content->ExceedsViewport());
  EXPECT_FALSE(Wheel(50, 50, kMouseWheelDown)) << "nothing to scroll: the wheel is not consumed";
  EXPECT_FALSE(scroller->HorizontalBar()->ContainsPoint(50, 205)) << "a collapsed bar takes no mouse input";
}

TEST_F(ScrollerViewTest, InnerScrollersGetTheWheelWhileTheyCanScrollAndKeepItAtTheirEnds) {
  TPtr<TCountingContent> outerContent;
  // Vertical bar only; the outer content is 1000 high.
  TPtr<TScrollerView> outer = AddScroller(*mFrame, 0, 2, 0, 1, {300, 200}, {284, 1000}, &outerContent);
  ASSERT_EQ(outer->VerticalBar()->mStep, 10);

  // An inner scroller with nothing to scroll passes the wheel to the outer one.
  TPtr<TCountingContent> still;
  // Placed at (10, 10) of the outer content, which is itself at (10, 10) of the frame, the idle
  // scroller starts at (20, 20), so the wheel at (40, 40) lands on it first.
  TPtr<TScrollerView> idle = AddScroller(*outerContent, 0, 0, 0, 2, {200, 80}, {100, 80}, &still);
  EXPECT_TRUE(Wheel(40, 40, kMouseWheelDown));
  EXPECT_EQ(outer->VerticalPosition(), 10);
  // The next inner scroller goes to the same place, so this one has to leave before it could take
  // the pointer's events.
  outerContent->RemoveChild(idle.Get());

  // A horizontal inner scroller at its right end keeps consuming the wheel: the outer stays.
  TPtr<TCountingContent> wide;
  TPtr<TScrollerView> inner = AddScroller(*outerContent, 0, 1, 0, 2, {200, 116}, {400, 100}, &wide);
  // 400 − 200 = 200 is the right end. The outer content has moved up by 10 meanwhile, so the inner
  // scroller now starts at y 10 of the frame and the wheel at (60, 50) is still over it.
  inner->SetHorizontalPosition(200, false);
  ASSERT_TRUE(inner->FindScrollerAt(60, 60 - 10) == inner.Get());
  EXPECT_TRUE(Wheel(60, 50, kMouseWheelDown));
  EXPECT_EQ(inner->HorizontalPosition(), 200);
  EXPECT_EQ(outer->VerticalPosition(), 10) << "the enclosing scroller did not move";
  EXPECT_TRUE(Wheel(60, 50, kMouseWheelUp));
  EXPECT_EQ(inner->HorizontalPosition(), 190) << "only the horizontal bar: the vertical wheel scrolls sideways";
}

// With both bars shown, a plain vertical wheel scrolls sideways. Alt and the flag each switch the
// axis, so together they cancel out, and the horizontal wheel takes the axis the vertical one
// would not.
TEST_F(ScrollerViewTest, WheelAxisWithBothBarsFollowsAltAndThePrefersVerticalFlag) {
  struct TCase {
    int mCode;
    int mModifiers;
    bool mPrefersVertical;
    TPointT<int> mExpected;
  };
  // Steps: 5 % of 400 horizontally, of 300 vertically.
  const TCase cases[] = {
      {kMouseWheelDown, 0, false, {20, 0}},        {kMouseWheelDown, kMouseAlt, false, {0, 15}},
      {kMouseWheelDown, 0, true, {0, 15}},         {kMouseWheelDown, kMouseAlt, true, {20, 0}},
      {kMouseWheelRight, 0, false, {0, 15}},       {kMouseWheelRight, kMouseAlt, false, {20, 0}},
  };
  // The steps come from the scroller's full size, not from the clip view: 5 % of 300 is 15, while
  // 5 % of the 284 left beside the bar would be 14.
  for (const TCase& c : cases) {
    TPtr<TScrollerView> scroller = AddScroller(*mFrame, 0, 1, 0, 1, {400, 300}, {2000, 2000});
    scroller->mWheelPrefersVertical = c.mPrefersVertical;
    EXPECT_TRUE(Wheel(100, 100, c.mCode, c.mModifiers));
    EXPECT_EQ(TPointT<int>(scroller->HorizontalPosition(), scroller->VerticalPosition()), c.mExpected)
        << "code " << c.mCode << " modifiers " << c.mModifiers << " prefers " << c.mPrefersVertical;
    // Every case starts from position 0 with a new scroller, and the old one must not stay
    // underneath at the same place.
    mFrame->RemoveChild(scroller.Get());
  }
}

TEST_F(ScrollerViewTest, DefaultStepsAreFivePercentOfTheScrollerAndQuantaReplaceThem) {
  // 5 % of a height of 10 is 0.5, yet the step is 1: a step of 0 would leave the wheel and the
  // arrows without effect.
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 0, 1, 0, 1, {400, 10}, {1000, 1000});
  EXPECT_EQ(scroller->HorizontalBar()->mStep, 20);
  EXPECT_EQ(scroller->VerticalBar()->mStep, 1);
  // Both quanta replace their steps, including the quantum of 1, which takes the horizontal step
  // from 20 down to 1.
  scroller->SetScrollQuantum(1, 16);
  EXPECT_EQ(scroller->VerticalBar()->mStep, 16);
  EXPECT_EQ(scroller->HorizontalBar()->mStep, 1);
}

TEST_F(ScrollerViewTest, AZoomableScrollerScalesPositionAndContentWidthWithItsWidth) {
  TPtr<TCountingContent> content;
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 1, 1, 0, 2, {400, 116}, {1000, 100}, &content);
  scroller->SetHorizontalPosition(100, false);
  // The width grows by 600 / 400 = 1.5, and position and content width grow with it. The left edge
  // stays a tenth into the content: 100 of 1000 before, 150 of 1500 after.
  scroller->SetSize(600, 116);
  EXPECT_EQ(scroller->HorizontalPosition(), 150);
  EXPECT_EQ(scroller->ContentWidth(), 1500);
  EXPECT_EQ(content->Position().mX, -150);
}

TEST_F(ScrollerViewTest, SetContentWidthIsBoundedByTheViewportAndTheMaximumSize) {
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 1, 1, 0, 2, {400, 116}, {1000, 100});
  // The lower bound is the visible width, 400 here because there is no vertical bar. The last
  // value, 1234, lies between the bounds and is taken as it is, whatever was clamped before.
  scroller->SetContentWidth(10);
  EXPECT_EQ(scroller->ContentWidth(), 400);
  scroller->SetContentWidth(2000000000);
  EXPECT_EQ(scroller->ContentWidth(), TScrollableContentView::kMaximumExtent);
  scroller->SetContentWidth(1234);
  EXPECT_EQ(scroller->ContentWidth(), 1234);
}

TEST_F(ScrollerViewTest, WheelZoomingKeepsThePointUnderThePointer) {
  TPtr<TCountingContent> content;
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 1, 1, 0, 2, {400, 116}, {1000, 100}, &content);
  // The wheel is switched from scrolling to zooming, so a change of position below comes from the
  // zoom alone.
  scroller->mWheelScrolls = false;
  scroller->mWheelZooms = true;
  scroller->SetHorizontalPosition(200, false);
  // The content x under window x 110 is 300; after zooming out by 1.15 it stays under it.
  EXPECT_FALSE(Wheel(110, 50, kMouseWheelDown)) << "zooming passes the wheel on";
  const int width = scroller->ContentWidth();
  EXPECT_EQ(width, int(1000 / 1.15f));
  // The content x is scaled back to the old width for the comparison. One pixel of the zoomed
  // content, 869 wide, is about 1.15 old units, so a tolerance of 2 leaves room for whole-pixel
  // rounding.
  EXPECT_NEAR(content->ContentXAt(110) * 1000.0 / width, 300.0, 2.0);
}

TEST_F(ScrollerViewTest, ColumnRackStacksVisibleChildrenBetweenItsMargins) {
  TPtr<TScrollerView> scroller = new TScrollerView(0, 2, 0, 1);
  scroller->SetSize(216, 200);
  mFrame->InsertChild(scroller.Get(), 0);
  TPtr<TRackContentView> rack = new TRackContentView(1);
  rack->SetMargins(0, 0, 2, 3);
  scroller->SetContentView(rack.Get());
  TPtr<TView> children[3];
  const int heights[3] = {20, 30, 40};
  for (int i = 0; i < 3; ++i) {
    children[i] = new TView();
    children[i]->SetSize(10, heights[i]);
    children[i]->SetVisible(i != 1);
    rack->InsertChild(children[i].Get(), rack->ChildCount());
  }
  // The requested size counts for nothing: the width is the viewport's, 216 − 16, and the height
  // is 2 + 20 + 40 + 3 = 65 from the margins and the two visible children. The hidden one, 30
  // high, takes no room.
  EXPECT_EQ(rack->ConstrainSize({50, 50}), TPointT<int>(200, 65));
  EXPECT_EQ(rack->Height(), 65);
  EXPECT_EQ(children[0]->Position(), TPointT<int>(0, 2));
  EXPECT_EQ(children[2]->Position(), TPointT<int>(0, 22));
  EXPECT_EQ(children[0]->Width(), 200) << "children take the viewport's width";

  TPtr<TView> badge = new TView();
  badge->SetSize(5, 500);
  badge->SetPosition(150, 0);
  // The exclusion comes before the insertion, so the badge is already exempt when the rack first
  // lays it out. Stacked, its height of 500 would show in the rack's height at once.
  rack->Exclude(badge.Get());
  rack->InsertChild(badge.Get(), rack->ChildCount());
  EXPECT_EQ(rack->Height(), 65) << "an excluded child is not stacked";
  EXPECT_EQ(badge->Position(), TPointT<int>(150, 0));
  rack->RemoveChild(badge.Get());
  EXPECT_FALSE(rack->IsExcluded(badge.Get()));
  EXPECT_EQ(rack->LayoutCounter(), 0);
}

// A zoomable bar put in place of the plain one must still lay out the clip view and the corner
// when it collapses.
TEST_F(ScrollerViewTest, AReplacementZoomableBarUpdatesTheClipViewWhenItCollapses) {
  TPtr<TCountingContent> content;
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 0, 0, 0, 1, {300, 216}, {1000, 200}, &content);
  ASSERT_EQ(scroller->ClipView()->Size(), TPointT<int>(284, 200));
  ASSERT_TRUE(scroller->Corner()->IsVisible());
  scroller->SetHorizontalZoomMode(1);
  // The zoom mode puts a new bar object in place of the old one, so the pointer is fetched after
  // the change; one taken earlier would refer to the replaced bar.
  TScrollBarBase* bar = scroller->HorizontalBar();
  ASSERT_NE(dynamic_cast<TZoomableScrollBar*>(bar), nullptr);
  EXPECT_EQ(bar->Position(), TPointT<int>(0, 200)) << "the new bar takes the old one's place";
  EXPECT_TRUE(bar->mAutoHide);

  // 200 fits into the 284 visible, so the auto-hiding bar collapses and gives its 16 pixels back
  // to the clip view, 200 + 16 = 216. The corner needs both bars and goes too, and the content is
  // not stretched to the viewport.
  content->SetSize(200, 200);
  scroller->RefreshLinkedValues();
  ASSERT_TRUE(bar->IsCollapsed());
  EXPECT_EQ(scroller->ClipView()->Size(), TPointT<int>(284, 216));
  EXPECT_FALSE(scroller->Corner()->IsVisible());
  EXPECT_EQ(content->Width(), 200);

  content->SetSize(1000, 200);
  scroller->RefreshLinkedValues();
  EXPECT_FALSE(bar->IsCollapsed());
  EXPECT_EQ(scroller->ClipView()->Size(), TPointT<int>(284, 200));
  EXPECT_TRUE(scroller->Corner()->IsVisible());
}

TEST_F(ScrollerViewTest, APageClickInAScrollerMovesThreeQuartersOfTheView) {
  // Track 250 (no vertical bar), content 1000: the bar pages by round(250 × 0.75) = 188.
  TPtr<TScrollerView> scroller = AddScroller(*mFrame, 0, 1, 0, 2, {250, 116}, {1000, 100});
  scroller->SetHorizontalPosition(375, false);
  // The update pass hands the new position to the bar, so the thumb is where the clicks below
  // expect it.
  scroller->RefreshLinkedValues();
  TMouseDriver mouse(*mFrame);
  // The thumb (63 long) starts 94 into the track at x 10: click near the track's right end, then
  // left of the thumb.
  mouse.Press(250, 118);
  mouse.Release(250, 118);
  // 375 + 188 = 563 is below the end at 750, so no clamping hides the page size. The thumb now
  // starts about 141 into the track, and x 20 is still left of it.
  EXPECT_EQ(scroller->HorizontalPosition(), 375 + 188);
  mouse.Press(20, 118);
  mouse.Release(20, 118);
  EXPECT_EQ(scroller->HorizontalPosition(), 375);
}

TEST_F(ScrollerViewTest, ArrowScrollerStepsByTheQuantumAndEnablesItsButtonsByTheRoomLeft) {
  TPtr<TScrollableContentView> strip = new TScrollableContentView();
  strip->SetSize(300, 18);
  TPtr<TArrowScrollerView> arrows = new TArrowScrollerView(strip.Get());
  mFrame->InsertChild(arrows.Get(), 0);
  arrows->SetSize(136, 18);
  // The two buttons take 36 of the 136 pixels. The strip is 300 wide, so its range ends at 200,
  // five quanta of 40.
  ASSERT_EQ(arrows->Scroller()->VisibleWidth(), 100);
  arrows->Scroller()->SetScrollQuantum(40, 1);
  EXPECT_FALSE(arrows->LeftButton()->IsEnabled());
  EXPECT_TRUE(arrows->RightButton()->IsEnabled());
  arrows->ScrollRight();
  EXPECT_EQ(strip->GetScrollPosition().mX, 40);
  TMouseDriver mouse(*mFrame);
  EXPECT_TRUE(mouse.Send(60, 9, kMouseWheelDown));
  EXPECT_EQ(strip->GetScrollPosition().mX, 80);
  // Three of these ten steps reach the end from 80; the others must leave the position at 200.
  for (int i = 0; i < 10; ++i) {
    arrows->ScrollRight();
  }
  EXPECT_EQ(strip->GetScrollPosition().mX, 200);
  EXPECT_FALSE(arrows->RightButton()->IsEnabled());
  EXPECT_TRUE(mouse.Send(60, 9, kMouseWheelDown)) << "the arrow scroller always consumes the wheel";
  EXPECT_EQ(strip->GetScrollPosition().mX, 200);
}

}  // namespace
