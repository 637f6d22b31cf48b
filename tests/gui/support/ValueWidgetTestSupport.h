#pragma once

// What the value widgets' tests share: a cursor whose pointer lives in the test (it goes where
// it is warped unless the test refuses warps, as a host that owns the pointer does), and a
// fixture that shows a main frame in a window at (100, 50) on a fake screen, with the toolkit
// preferences of the instance, so that window and screen coordinates differ and warping can
// be watched.

#include "app/services/Cursor.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/values/ValueDragWarp.h"
#include "tests/gui/support/ViewTestSupport.h"

class TFakePointerCursor : public TCursor {
public:
  TPointT<int> GetMousePosition() const override { return mPointer; }
  void SetMousePosition(const TPointT<int>& point) override {
    ++mWarps;
    if (!mRefuseWarps) {
      mPointer = point;
    }
  }
  void ApplyCursor(int index) override { mApplied.push_back(index); }

  static TFakePointerCursor& Current() { return static_cast<TFakePointerCursor&>(*TCursor::Instance()); }

  TPointT<int> mPointer{0, 0};
  bool mRefuseWarps = false;
  int mWarps = 0;
  std::vector<int> mApplied;
};

class ValueWidgetTest : public GuiToolkitTest {
protected:
  static constexpr TPointT<int> kWindowOrigin{100, 50};

  void SetUp() override {
    GuiToolkitTest::SetUp();
    InstallFakeScreen(MakeFullHdScreen());
    StartWindowing();
    // After the windowing start-up, which makes the display's cursor.
    TCursor::DestroyInstance();
    TCursor::CreateInstanceOf<TFakePointerCursor>()->OnCreated();
    TBaseViewsPrefs::CreateInstance();
    mFrame = MakeFrame(400, 300);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mWindow->Native().SetPosition(kWindowOrigin);
  }
  void TearDown() override {
    TValueDragWarp::SetWarpRefusedForTesting(false);
    if (mWindow) {
      mWindow->SetFrame(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    TBaseViewsPrefs::DestroyInstance();
    GuiToolkitTest::TearDown();
  }

  static void SetWarpPreference(bool on) { TBaseViewsPrefs::Instance()->mWarpCursorOnDrag.SetValue(on); }
  static TFakePointerCursor& Pointer() { return TFakePointerCursor::Current(); }
  // Puts the pointer at a point of the window.
  void PlacePointer(int x, int y) { Pointer().mPointer = {kWindowOrigin.mX + x, kWindowOrigin.mY + y}; }
  TPointT<int> PointerInWindow() const {
    return {Pointer().mPointer.mX - kWindowOrigin.mX, Pointer().mPointer.mY - kWindowOrigin.mY};
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
};
