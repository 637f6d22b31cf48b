// A knob turned by a real drag through XTest in an Xvfb of the test's own: with warping on the
// pointer comes back to the press point and the cursor shows again; when the warp is refused
// the plain movements turn the knob and the pointer stays where the hand left it.

// Before the X11 headers, whose macros (None) clash with its names.
#include "tests/gui/support/X11ToolkitTestSupport.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/X11Cursor.h"
#include "app/platform/x11/X11Display.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/values/RotaryEncoder.h"

#include <X11/extensions/XTest.h>

namespace {

class RotaryEncoderX11Test : public X11ToolkitTest {
protected:
  void SetUp() override {
    X11ToolkitTest::SetUp();
    if (SetUpStopped()) {
      return;
    }
    // The cursor talks to the server through the process's own connection, opened from $DISPLAY.
    mDisplayVariable = std::make_unique<TScopedVariable>("DISPLAY", mServer.DisplayName());
    TCursor::DestroyInstance();
    RegisterCursor();
    ASSERT_NE(TX11Display::Current(), nullptr);
    TBaseViewsPrefs::CreateInstance();
    TBaseViewsPrefs::Instance()->mWarpCursorOnDrag.SetValue(true);

    mWindow = new TViewWindow(nullptr, TWindow::kMainWindow);
    ASSERT_TRUE(mWindow->HasNativeWindow());
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mWindow->NativeWindow()->SetSize({200, 200});
    mWindow->Show(false, false);
    Pump();
    mKnob = new TRotaryEncoder<float>(&mValue, {0.0f, 1.0f}, 0.5f, 0);
    mKnob->SetPosition(50, 80);
    mFrame->InsertChild(mKnob.Get(), mFrame->ChildCount());
  }
  void ReleaseWindows() override {
    TValueDragWarp::SetWarpRefusedForTesting(false);
    mKnob = nullptr;
    mFrame = nullptr;
    if (mWindow) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    TBaseViewsPrefs::DestroyInstance();
  }
  TPointT<int> PointerOnScreen() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(mDisplay, DefaultRootWindow(mDisplay), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return {rootX, rootY};
  }
  // Presses on the knob's centre, moves up 10 times by 8 pixels and releases; answers the
  // press point on the screen.
  TPointT<int> DragUpOverTheKnob() {
    const TPointT<int> press = mWindow->WindowToScreen({68, 98});
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), press.mX, press.mY, 0);
    Pump();
    XTestFakeButtonEvent(mDisplay, 1, True, 0);
    Pump();
    for (int i = 0; i < 10; ++i) {
      XTestFakeRelativeMotionEvent(mDisplay, 0, -8, 0);
      Pump();
    }
    XTestFakeButtonEvent(mDisplay, 1, False, 0);
    Pump();
    return press;
  }

  std::unique_ptr<TScopedVariable> mDisplayVariable;
  TPtr<TMainFrameView> mFrame;
  TObservableBaseType<float> mValue{0.0f};
  TPtr<TRotaryEncoder<float>> mKnob;
};

TEST_F(RotaryEncoderX11Test, AWarpedDragLeavesThePointerAtThePressAndTheCursorVisible) {
  const TPointT<int> press = DragUpOverTheKnob();
  EXPECT_FALSE(mKnob->HasMouseCapture());
  EXPECT_EQ(PointerOnScreen(), press);
  EXPECT_NE(TCursor::ShownCursor(), TCursor::kEmptyCursor);
  EXPECT_GT(mValue.Value(), 0.2f) << "the long drag turned the knob";
}

TEST_F(RotaryEncoderX11Test, ARefusedWarpTurnsByThePlainMovements) {
  TValueDragWarp::SetWarpRefusedForTesting(true);
  const TPointT<int> press = DragUpOverTheKnob();
  EXPECT_EQ(PointerOnScreen(), TPointT<int>(press.mX, press.mY - 80)) << "the pointer stays where the hand left it";
  EXPECT_NEAR(mValue.Value(), 80.0f / 250.0f, 1e-5f);
  EXPECT_NE(TCursor::ShownCursor(), TCursor::kEmptyCursor);
}

}  // namespace
