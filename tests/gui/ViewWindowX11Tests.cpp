// The view window over the X11 native window in an Xvfb of the test's own: a click and drag
// driven through XTest reaches the view as press, drags and release at view coordinates.

// Before the X11 headers, whose macros (None) clash with its names.
#include "tests/gui/support/X11ToolkitTestSupport.h"

#include "app/graphics/port/GraphPortPrefs.h"

#include <algorithm>

#include <X11/extensions/XTest.h>

namespace {

class ViewWindowX11Test : public X11ToolkitTest, public ::testing::WithParamInterface<TGraphPort::TScaleFactor> {};

TEST_P(ViewWindowX11Test, ClickAndDragArriveAtTheViewInUIUnits) {
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(GetParam());
  const float scale = GetParam() == TGraphPort::kScale150 ? 1.5f : 1.0f;
  mWindow = new TViewWindow(nullptr, TWindow::kMainWindow);
  ASSERT_TRUE(mWindow->HasNativeWindow());
  TPtr<TMainFrameView> frame = new TMainFrameView();
  mWindow->SetMainFrameView(frame.Get());
  mWindow->NativeWindow()->SetSize({200, 100});
  mWindow->Show(false, false);
  Pump();
  ASSERT_EQ(frame->Size(), TPointT<int>(200, 100));
  TPtr<TRecordingView> view = AddView(*frame, {20, 10, 100, 50});
  view->mWantsCapture = true;
  const auto pixel = [scale](int units) { return int(float(units) * scale); };
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), pixel(30), pixel(20), 0);
  Pump();
  XTestFakeButtonEvent(mDisplay, 1, True, 0);
  Pump();
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), pixel(60), pixel(30), 0);
  Pump();
  // Far outside the view, still inside the window: the capture keeps the drags coming.
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), pixel(180), pixel(90), 0);
  Pump();
  XTestFakeButtonEvent(mDisplay, 1, False, 0);
  Pump();
  std::vector<std::string> events;
  for (const std::string& event : view->Take()) {
    if (event.rfind("down", 0) == 0 || event.rfind("drag", 0) == 0 || event.rfind("up", 0) == 0) {
      events.push_back(event);
    }
  }
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "down 30,20");
  EXPECT_NE(std::find(events.begin(), events.end(), "drag 60,30"), events.end());
  EXPECT_EQ(events[events.size() - 2], "drag 180,90");
  EXPECT_EQ(events.back(), "up 180,90");
  EXPECT_FALSE(view->HasMouseCapture());
}

INSTANTIATE_TEST_SUITE_P(UIScales, ViewWindowX11Test,
                         ::testing::Values(TGraphPort::kScale100, TGraphPort::kScale150));

}  // namespace
