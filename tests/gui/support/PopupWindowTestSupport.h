#pragma once

// The fixture of the pop-up window tests (notifications, tooltips): the skin with its fonts,
// native windows that live in memory, a fake screen, a parent window with a main frame placed
// on that screen, the GUI role with its command queue, and frames driven by the fake clock.

#include "app/application/TimerDispatcher.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/WindowImpl.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/Skin.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// Native windows that exist only in memory.
class TPopupTestWindowSystem : public TNativeWindowSystem {
public:
  TWindowImpl* CreateWindowImpl(TWindow& owner) override { return new TFakeWindowImpl(owner); }
  TWindowImpl* WindowImplUnderPointer() override { return mUnder; }
  TWindowImpl* mUnder = nullptr;
};

// A cursor without a display that keeps the pointer where the test puts it.
class TPopupTestCursor : public TCursor {
public:
  TPointT<int> GetMousePosition() const override { return mPosition; }
  void SetMousePosition(const TPointT<int>& point) override { mPosition = point; }
  TPointT<int> mPosition;
};

// A view window over a fake native window.
class TPopupTestParentWindow : public TViewWindow {
public:
  explicit TPopupTestParentWindow(TKind kind) : TViewWindow(nullptr, kind, &TWindowWithFakeNative::MakeNative) {
    Native().StartShown();
  }
  TFakeWindowImpl& Native() const { return static_cast<TFakeWindowImpl&>(*NativeWindow()); }
};

class PopupWindowTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // Text views hold a multi-line field, whose scroll bar loads the arrow icons.
    CopyShippedScrollBarArrows();
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1024, 768}}, 0, 96));
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    ForgetSkinResourceExistence();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    TCursor::CreateInstanceOf<TPopupTestCursor>()->OnCreated();
    InstallNativeWindowSystem(&mSystem);
    mParent = MakeParent({100, 100}, {400, 300});
    Frame(0);  // the timers' stopwatch on the fake clock
  }
  void TearDown() override {
    for (const TPtr<TPopupTestParentWindow>& window : {mParent, mOtherParent}) {
      if (window) {
        window->SetMainFrameView(nullptr);
        window->DestroyNativeWindow();
      }
    }
    mParent = nullptr;
    mOtherParent = nullptr;
    PumpRole(kThreadRoleGui);
    InstallNativeWindowSystem(nullptr);
    ForgetGuiInputState();
    TCursor::DestroyInstance();
    mRole.reset();
    ForgetSkinResourceExistence();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // A shown parent with a main frame of its size, its client area at the screen position.
  TPtr<TPopupTestParentWindow> MakeParent(const TPointT<int>& position, const TPointT<int>& size) {
    TPtr<TPopupTestParentWindow> window = new TPopupTestParentWindow(TWindow::kMainWindow);
    window->Native().SetPositionAndSize(position, size);
    TPtr<TMainFrameView> frame = new TMainFrameView();
    window->SetMainFrameView(frame.Get());
    frame->SetSize(size.mX, size.mY);
    return window;
  }

  // The time passes, then a frame begins: due GUI timers run, windows run their update pass.
  static void Frame(int milliseconds) {
    TFakeStopwatchClock::sMilliseconds += milliseconds;
    TPtr<TApplicationEvent> event = new TBeginOfNewFrameEvent();
    TApplicationEventQueue::Instance()->SendEvent(event.Get());
    TApplicationEventQueue::Instance()->FlushEvents();
  }

  // The pointer at the screen point.
  static void PointAt(const TPointT<int>& point) { TCursor::SetScreenPosition(point); }

  static void SetVisualEffects(bool on) { TGraphPortPrefs::Instance()->mVisualEffects.SetValue(on); }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPopupTestWindowSystem mSystem;
  TPtr<TPopupTestParentWindow> mParent;
  TPtr<TPopupTestParentWindow> mOtherParent;
};
