/*
 * Checks when a tooltip window opens, where it is placed, what it shows and which one is current.
 * The timing test sends mouse moves through the parent window and advances time by frames, so the
 * installed presenter opens the windows. The other tests set the pointer and construct the windows
 * directly, because a window places itself by the pointer when it is created. All of them share
 * the one current tooltip, so the fixture closes any that is left before the next test.
 */
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "gui/core/windows/TooltipPresenter.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/ToolTipWindow.h"
#include "gui/windows/text/MultilineTextView.h"
#include "tests/gui/support/PopupWindowTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

// Gives a control an action to look up a key for; no key is bound to it, which leads to the
// [noKey] line.
void ToolTipTestAction(uint32_t, bool) {}

// The parent window at (100, 100) holds views with tooltips; the mouse goes through its
// routing, which reaches the tooltip windows through the installed presenter.
class ToolTipWindowTest : public PopupWindowTest {
protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    InstallToolTipWindowPresenter();
    mSystem.mUnder = mParent->NativeWindow();
    // Focus is set by hand on the fake window, so that a test can tell whether opening a tooltip
    // took it away.
    mParent->Native().mHasFocus = true;
  }
  void TearDown() override {
    // An open tooltip is closed while its parent still exists, before the presenter and the parent
    // go.
    if (TToolTipWindow* current = TToolTipWindow::Current(); current && current->HasNativeWindow()) {
      current->DestroyNativeWindow();
    }
    InstallTooltipPresenter(nullptr);
    PopupWindowTest::TearDown();
  }

  TMainFrameView& ParentFrame() { return *mParent->MainFrameView(); }

  template <class TViewClass = TView>
  TPtr<TViewClass> AddTipView(const TRectT<int>& rect, const char16_t* tooltip) {
    TPtr<TViewClass> view = new TViewClass();
    view->SetPosition(rect.mX, rect.mY);
    view->SetSize(rect.mWidth, rect.mHeight);
    view->SetTooltip(TString(tooltip));
    ParentFrame().InsertChild(view.Get(), ParentFrame().ChildCount());
    return view;
  }

  // A move of the pointer to the point of the parent window (which sits at 100, 100).
  void MoveTo(int x, int y) {
    // The pointer is set in screen coordinates and the event carries window ones: MoveTo(30, 30)
    // puts the pointer at (130, 130). Both must agree, as tooltips are placed by the pointer.
    PointAt({100 + x, 100 + y});
    TPtr<TMouseEvent> event = new TMouseEvent(kMouseMove, {x, y}, false, mParent.Get());
    mParent->OnMouseEvent(event.Get());
  }

  static TToolTipWindow* Shown() {
    TToolTipWindow* current = TToolTipWindow::Current();
    // The current tooltip may be an object whose native window is already closed, so being current
    // does not yet mean being on screen.
    return current && current->HasNativeWindow() ? current : nullptr;
  }
  static TFakeWindowImpl& Native(TWindow& window) { return static_cast<TFakeWindowImpl&>(*window.NativeWindow()); }
  static TToolTipMainFrameView& Content(TToolTipWindow& window) {
    return static_cast<TToolTipMainFrameView&>(*window.MainFrameView());
  }
  static int TextWidth(const char16_t* text) { return TGraphPort::Instance()->Font(0)->TextWidth(TString(text)); }
};

// 700 ms of rest show nothing, 751 ms do. The two views touch, one covering x from 20 to 49 and
// the other from 50 to 79, so the move to 60 goes straight from one to the other and the second
// tooltip needs no new rest. The parent's child count shows that the windows do not pile up.
TEST_F(ToolTipWindowTest, OpensAfterRestAndAtOnceForANeighbour) {
  TPtr<TView> left = AddTipView({20, 20, 30, 30}, u"Left");
  TPtr<TView> right = AddTipView({50, 20, 30, 30}, u"Right");
  MoveTo(30, 30);
  Frame(700);
  EXPECT_EQ(Shown(), nullptr);
  Frame(51);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(Shown()->Target(), left.Get());
  EXPECT_EQ(Shown()->Text(), TString(u"Left"));
  EXPECT_EQ(Shown()->Parent(), mParent.Get());
  EXPECT_EQ(mParent->Children().size(), 1u);

  MoveTo(60, 30);
  Frame(100);
  ASSERT_NE(Shown(), nullptr) << "a neighbour within 250 ms shows at once";
  EXPECT_EQ(Shown()->Target(), right.Get());
  EXPECT_EQ(static_cast<TMultilineTextView*>(Content(*Shown()).TextView())->Text(), TString(u"Right"));
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mParent->Children().size(), 1u) << "one tooltip window at a time";

  // No view covers this point, so the tooltip has to go within a single short frame.
  MoveTo(300, 250);
  Frame(20);
  EXPECT_EQ(Shown(), nullptr) << "no view with a tooltip under the pointer";
}

// The normal place is 6 right of and 18 below the pointer: (300, 300) gives (306, 318). At the
// right edge the window is pushed left until it ends at 1024. Near the bottom it flips above the
// pointer instead, with a gap of 20: a height of 16 at y 760 gives 760 - 20 - 16 = 724.
TEST_F(ToolTipWindowTest, StaysOnTheWorkAreaBelowRightOrAboveThePointer) {
  TPtr<TView> view = AddTipView({20, 20, 30, 30}, u"A tooltip");
  struct TCase {
    const char* mName;
    TPointT<int> mPointer;
    bool mRightEdge;
    bool mBottomEdge;
  };
  const TCase cases[] = {
      {"free", {300, 300}, false, false},
      {"near the right edge", {1010, 300}, true, false},
      {"near the bottom", {300, 760}, false, true},
      {"in the corner", {1020, 765}, true, true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    PointAt(test.mPointer);
    TPtr<TToolTipWindow> window = new TToolTipWindow(view.Get());
    const TPointT<int> size = window->MainFrameView()->Size();
    EXPECT_EQ(Native(*window).StoredSize(), size);
    const TPointT<int> expected{test.mRightEdge ? 1024 - size.mX : test.mPointer.mX + 6,
                                test.mBottomEdge ? test.mPointer.mY - 20 - size.mY : test.mPointer.mY + 18};
    EXPECT_EQ(Native(*window).StoredPosition(), expected);
    window->DestroyNativeWindow();
  }
  // A short target: the tooltip goes only that far above the pointer.
  TPtr<TView> low = AddTipView({100, 20, 30, 8}, u"Low");
  PointAt({300, 760});
  TPtr<TToolTipWindow> window = new TToolTipWindow(low.Get());
  // The gap shrinks to the target's height of 8 here, while the view of height 30 above got the
  // full 20. A height of 16 would give 736.
  EXPECT_EQ(Native(*window).StoredPosition().mY, 760 - 8 - window->MainFrameView()->Height());
}

// A key line appears for a control with a fixed key or with an action, even an unbound one, and is
// left out when there is neither. The plain control's text height serves as the base for the other
// two, which works because all three texts are a single short word.
TEST_F(ToolTipWindowTest, ControlsShowTheirKeyOrNoKey) {
  TPtr<TControl> fixed = AddTipView<TControl>({20, 20, 30, 30}, u"Play");
  fixed->mFixedKey = TKeyboardKey(TKeyboardKey::BackspaceKeyCode(), 0);
  TPtr<TControl> unbound = AddTipView<TControl>({60, 20, 30, 30}, u"Stop");
  unbound->SetKeyBindingAction(&ToolTipTestAction);
  TPtr<TControl> plain = AddTipView<TControl>({100, 20, 30, 30}, u"Pause");

  PointAt({200, 200});
  TPtr<TToolTipWindow> window = new TToolTipWindow(plain.Get());
  const int textHeight = Content(*window).TextView()->Height();
  EXPECT_EQ(window->MainFrameView()->Height(), textHeight) << "no key line";

  const int lineHeight = TGraphPort::Instance()->Font(0)->LineHeight();
  window = new TToolTipWindow(unbound.Get());
  EXPECT_EQ(window->MainFrameView()->Height(), textHeight + lineHeight);
  EXPECT_GE(window->MainFrameView()->Width(), TextWidth(u"[noKey]") + 8);
  {
    const TPtr<TSurface> surface = Canvas(80, 40);
    // The canvas is only 80 by 40, so the content is moved to the origin before it is drawn.
    window->MainFrameView()->SetPosition(0, 0);
    window->MainFrameView()->DrawTree(*surface);
    ExpectSurfaceMatchesGoldenImage(*surface, "gui/ToolTipNoKey", "the text, then [noKey] on the key line");
  }

  window = new TToolTipWindow(fixed.Get());
  EXPECT_EQ(window->MainFrameView()->Height(), textHeight + lineHeight);
  EXPECT_GE(window->MainFrameView()->Width(), fixed->HintKeyNameWidth() + 8);
  const TPtr<TSurface> surface = Canvas(80, 40);
  window->MainFrameView()->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ToolTipFixedKey", "the text, then [Backspace] on the key line");
}

// The first two texts are equal on purpose, since equal texts give equal sizes. The pointer moves
// before the first retarget, so a window that placed itself again would be noticed.
TEST_F(ToolTipWindowTest, RetargetingKeepsAWindowOfTheSameSizeInPlace) {
  TPtr<TView> first = AddTipView({20, 20, 30, 30}, u"Same size");
  TPtr<TView> second = AddTipView({60, 20, 30, 30}, u"Same size");
  TPtr<TView> longer = AddTipView({100, 20, 30, 30}, u"A much longer tooltip text");
  PointAt({300, 300});
  TPtr<TToolTipWindow> window = new TToolTipWindow(first.Get());
  const TPointT<int> placed = Native(*window).StoredPosition();
  PointAt({340, 310});
  window->Retarget(second.Get());
  EXPECT_EQ(window->Target(), second.Get());
  EXPECT_EQ(Native(*window).StoredPosition(), placed);
  window->Retarget(longer.Get());
  // The new size makes the window follow the pointer, now at (340, 310): 340 + 6 and 310 + 18.
  EXPECT_EQ(Native(*window).StoredPosition(), TPointT<int>(346, 328)) << "resized and placed again";
  EXPECT_EQ(Native(*window).StoredSize(), window->MainFrameView()->Size());
  EXPECT_EQ(window->Text(), TString(u"A much longer tooltip text"));
}

TEST_F(ToolTipWindowTest, LongTextsWrapAtATirdOfTheWorkAreaOrAt420) {
  const TString text(u"This tooltip runs on for quite a while so that it cannot fit into one line of any "
                     u"sensible width and has to wrap into several lines of text, as long help texts do.");
  TPtr<TView> view = AddTipView({20, 20, 30, 30}, u"");
  view->SetTooltip(text);
  for (const int screenWidth : {1024, 1920}) {
    SCOPED_TRACE(screenWidth);
    // The screen has to be in place before the window is built, because the wrap width is taken
    // from it.
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, screenWidth, 768}}, 0, 96));
    // A width of 1024 gives 341 by integer division; 1920 would give 640 and is capped at 420.
    const int wrap = std::min(420, screenWidth / 3);
    EXPECT_EQ(TToolTipMainFrameView::WrapWidth({8, 8}), wrap);
    PointAt({10, 10});
    TPtr<TToolTipWindow> window = new TToolTipWindow(view.Get());
    TMultilineTextView* textView = Content(*window).TextView();
    EXPECT_GT(textView->VisualLineCount(), 2);
    // Together with the next check this bounds the text width: above 281 and up to 345 on the
    // small screen, above 360 and up to 424 on the large one.
    EXPECT_LE(textView->Width(), wrap + 4);
    EXPECT_GT(textView->Width(), wrap - 60) << "filled up to about the wrap width";
    window->DestroyNativeWindow();
  }
}

// Creating a second tooltip closes the first one's native window, but the first object lives on
// while the test holds it. The current tooltip is therefore the newest living object, not
// necessarily a visible one.
TEST_F(ToolTipWindowTest, NeverTakesTheFocusAndOnlyOneLives) {
  TPtr<TView> view = AddTipView({20, 20, 30, 30}, u"Tip");
  TPtr<TToolTipWindow> first = new TToolTipWindow(view.Get());
  EXPECT_EQ(first->Kind(), TWindow::kTransientWindow);
  EXPECT_TRUE(first->ForwardsKeysToParent());
  EXPECT_TRUE(first->IsOpen());
  EXPECT_FALSE(first->HasKeyboardFocus());
  EXPECT_TRUE(mParent->HasKeyboardFocus());
  EXPECT_EQ(TToolTipWindow::Current(), first.Get());

  TPtr<TToolTipWindow> second = new TToolTipWindow(view.Get());
  EXPECT_FALSE(first->HasNativeWindow()) << "the previous tooltip closes";
  EXPECT_EQ(TToolTipWindow::Current(), second.Get());
  second->DestroyNativeWindow();
  second = nullptr;
  // The queue is pumped after the pointer is released and before the check, so that cleanup
  // deferred to the GUI thread has run.
  PumpRole(kThreadRoleGui);
  // The first tooltip is current again although its native window stayed closed, the case for
  // which Shown() tests both.
  EXPECT_EQ(TToolTipWindow::Current(), first.Get()) << "the one before takes its place";
  first = nullptr;
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TToolTipWindow::Current(), nullptr);
}

}  // namespace
