// Wheel buttons 4 to 7 of a real X server (an Xvfb of the test's own, driven through XTest)
// reach a scroller as wheel codes and scroll it.

// Before the X11 headers, whose macros (None) clash with its names.
#include "tests/gui/support/X11ToolkitTestSupport.h"

#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"

#include <X11/extensions/XTest.h>

namespace {

class ScrollerViewX11Test : public X11ToolkitTest {
protected:
  // The bars' arrow icons come from the shipped resources.
  ScrollerViewX11Test() { mWithResources = true; }
  void Click(unsigned int button) {
    XTestFakeButtonEvent(mDisplay, button, True, 0);
    XTestFakeButtonEvent(mDisplay, button, False, 0);
    Pump();
  }
};

TEST_F(ScrollerViewX11Test, WheelButtonsScrollTheAxisOfTheBars) {
  mWindow = new TViewWindow(nullptr, TWindow::kMainWindow);
  ASSERT_TRUE(mWindow->HasNativeWindow());
  TPtr<TMainFrameView> frame = new TMainFrameView();
  mWindow->SetMainFrameView(frame.Get());
  mWindow->NativeWindow()->SetSize({400, 200});
  mWindow->Show(false, false);
  Pump();
  ASSERT_EQ(frame->Size(), TPointT<int>(400, 200));

  // Left: a vertical bar only (step 5 % of 200 = 10); right: a horizontal bar only (5 % of 200).
  const auto add = [&](int x, int hMode, int vMode) {
    TPtr<TScrollerView> scroller = new TScrollerView(0, hMode, 0, vMode);
    TPtr<TScrollableContentView> content = new TScrollableContentView();
    content->SetSize(1000, 1000);
    scroller->SetContentView(content.Get());
    scroller->SetPosition(x, 0);
    frame->InsertChild(scroller.Get(), frame->ChildCount());
    scroller->SetSize(200, 200);
    return scroller;
  };
  TPtr<TScrollerView> vertical = add(0, TScrollerView::kNoBar, TScrollerView::kAlwaysShownBar);
  TPtr<TScrollerView> horizontal = add(200, TScrollerView::kAlwaysShownBar, TScrollerView::kNoBar);

  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), 50, 50, 0);
  Pump();
  struct TCase {
    unsigned int mButton;
    int mVertical;
  };
  for (const TCase& c : {TCase{5, 10}, TCase{5, 20}, TCase{4, 10}, TCase{6, 10}, TCase{7, 10}}) {
    Click(c.mButton);
    EXPECT_EQ(vertical->VerticalPosition(), c.mVertical) << "button " << c.mButton;
    EXPECT_EQ(vertical->HorizontalPosition(), 0) << "button " << c.mButton;
  }

  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), 250, 50, 0);
  Pump();
  struct THorizontalCase {
    unsigned int mButton;
    int mHorizontal;
  };
  // Without a vertical bar both wheels scroll sideways.
  for (const THorizontalCase& c : {THorizontalCase{7, 10}, THorizontalCase{7, 20}, THorizontalCase{6, 10},
                                   THorizontalCase{5, 20}, THorizontalCase{4, 10}}) {
    Click(c.mButton);
    EXPECT_EQ(horizontal->HorizontalPosition(), c.mHorizontal) << "button " << c.mButton;
  }
  EXPECT_EQ(horizontal->VerticalPosition(), 0);
}

}  // namespace
