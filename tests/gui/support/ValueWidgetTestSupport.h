#pragma once

// What the value widgets' tests share: a cursor whose pointer lives in the test (it goes where
// it is warped unless the test refuses warps, as a host that owns the pointer does), and a
// fixture on the skin's (headless port, fonts, theme) with the fake clock, the skin and the
// toolkit preferences of the instance, that shows a main frame in a window at (100, 50) so that
// window and screen coordinates differ and warping can be watched.

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/Cursor.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragWarp.h"
#include "gui/widgets/values/ValueDragger.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

// Records what the widgets' delegates report.
struct TValueWidgetRecorder {
  void OnChange(bool flag) { mFlags.push_back(flag); }
  void OnEdit() { ++mEdits; }
  void OnStep(int code) { mSteps.push_back(code); }
  std::vector<bool> mFlags;
  std::vector<int> mSteps;
  int mEdits = 0;
};

// The middle of a view, in window coordinates.
inline TPointT<int> CentreOf(const TView& view) {
  const TRectT<int> rect = view.AbsoluteRect();
  return {rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2};
}

class ValueWidgetTest : public SkinTest {
protected:
  static constexpr TPointT<int> kWindowOrigin{100, 50};

  void SetUp() override {
    InstallFakeScreen(MakeFullHdScreen());
    SkinTest::SetUp();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    // After the windowing start-up, which makes the display's cursor.
    TCursor::DestroyInstance();
    TCursor::CreateInstanceOf<TFakePointerCursor>()->OnCreated();
    TSkin::CreateInstance();
    TBaseViewsPrefs::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 300);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mWindow->Native().SetPosition(kWindowOrigin);
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    WriteArrows();
  }
  void TearDown() override {
    TValueDragWarp::SetWarpRefusedForTesting(false);
    mMouse.reset();
    if (mWindow) {
      mWindow->SetFrame(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    ForgetGuiInputState();
    TBaseViewsPrefs::DestroyInstance();
    TCursor::DestroyInstance();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // The arrow pair's pictures: 7 × 9 grey triangles.
  void WriteArrows() {
    for (const char* name : {"ArrowLeft", "ArrowRight"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 9, [name](int x, int y) {
        return (name[5] == 'L' ? 6 - x : x) <= 4 - std::abs(y - 4) ? 255 : 0;
      });
    }
  }
  static void SetScale(TGraphPort::TScaleFactor factor) {
    TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(factor);
  }
  static void SetWarpPreference(bool on) { TBaseViewsPrefs::Instance()->mWarpCursorOnDrag.SetValue(on); }
  static TFakePointerCursor& Pointer() { return TFakePointerCursor::Current(); }
  // Puts the pointer at a point of the window.
  void PlacePointer(int x, int y) { Pointer().mPointer = {kWindowOrigin.mX + x, kWindowOrigin.mY + y}; }
  TPointT<int> PointerInWindow() const {
    return {Pointer().mPointer.mX - kWindowOrigin.mX, Pointer().mPointer.mY - kWindowOrigin.mY};
  }

  // Mouse events with the pointer where they happen, as the window's routing sees them.
  bool Press(int x, int y, int modifiers = 0) {
    PlacePointer(x, y);
    return mMouse->Send(x, y, kMouseLeftDown, modifiers | kMouseLeftHeld);
  }
  bool RightPress(int x, int y, int modifiers = 0) {
    PlacePointer(x, y);
    return mMouse->Send(x, y, kMouseRightDown, modifiers | kMouseRightHeld);
  }
  bool DoubleClick(int x, int y, int modifiers = 0) {
    PlacePointer(x, y);
    return mMouse->Send(x, y, kMouseLeftDoubleClick, modifiers | kMouseLeftHeld);
  }
  // A move while the left button is held (add kMouseRightHeld for the right one).
  bool Drag(int x, int y, int modifiers = kMouseLeftHeld) {
    PlacePointer(x, y);
    return mMouse->Send(x, y, kMouseMove, modifiers);
  }
  // A step relative to where the pointer is now (after a warp, from where it was put).
  bool DragBy(int dx, int dy, int modifiers = kMouseLeftHeld) {
    const TPointT<int> at = PointerInWindow();
    return Drag(at.mX + dx, at.mY + dy, modifiers);
  }
  bool Release(int x, int y, int code = kMouseLeftUp) {
    PlacePointer(x, y);
    return mMouse->Send(x, y, code, 0);
  }
  bool ReleaseHere(int code = kMouseLeftUp) {
    const TPointT<int> at = PointerInWindow();
    return Release(at.mX, at.mY, code);
  }
  bool Wheel(int x, int y, int code = kMouseWheelUp) { return mMouse->Send(x, y, code, 0); }
  // Double-clicks the box's number, types the text and runs an update pass.
  template <class T>
  void TypeIntoBox(TValueBox<T>& box, const char16_t* text) {
    const TPointT<int> at = CentreOf(*box.Dragger());
    DoubleClick(at.mX, at.mY);
    ASSERT_NE(box.Dragger()->Editor(), nullptr);
    box.Dragger()->Editor()->SetText(TString(text));
    box.Dragger()->Editor()->EndEditing();
    mFrame->RefreshLinkedValues();
  }

  template <class TViewClass>
  TViewClass* Place(TViewClass* view, int x, int y) {
    view->SetPosition(x, y);
    mFrame->InsertChild(view, mFrame->ChildCount());
    return view;
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
};
