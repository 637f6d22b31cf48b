#pragma once

// The dialog tests' fixture: the skin with its fonts, a window system whose native windows are
// fakes (they keep what they are told; their modal loop returns at once), a full-HD screen,
// the GUI role on this thread and the fake clock. Keys go to a dialog's frame as the window's
// keyboard handler hands them on.

#include "app/application/TimerDispatcher.h"
#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Cursor.h"
#include "app/windows/WindowImpl.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/windows/Dialog.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <memory>

class TFakeDialogWindowSystem : public TNativeWindowSystem {
public:
  TWindowImpl* CreateWindowImpl(TWindow& owner) override {
    ++mCreated;
    return new TFakeWindowImpl(owner);
  }
  TWindowImpl* WindowImplUnderPointer() override { return nullptr; }
  int mCreated = 0;
};

// A cursor that keeps the pointer position it is given.
class TDialogTestCursor : public TCursor {
public:
  TPointT<int> GetMousePosition() const override { return mPosition; }
  void SetMousePosition(const TPointT<int>& point) override { mPosition = point; }
  TPointT<int> mPosition;
};

// A left click on the middle of a view inside the dialog, through the dialog's own frame sized
// as its window.
inline void ClickInDialogFrame(TDialog& dialog, const TView& view) {
  const TPointT<int> size = dialog.NativeWindow()->GetSize();
  dialog.Frame()->SetSize(size.mX, size.mY);
  const TPointT<int> origin = view.AbsolutePosition();
  TMouseDriver mouse(*dialog.Frame());
  mouse.Press(origin.mX + view.Width() / 2, origin.mY + view.Height() / 2);
  mouse.Release(origin.mX + view.Width() / 2, origin.mY + view.Height() / 2);
}

class DialogTest : public SkinTest {
protected:
  static constexpr int kEscape = 91;
  static constexpr int kReturn = 104;
  static constexpr int kSpace = 37;

  void SetUp() override {
    SkinTest::SetUp();
    // Text views hold a multi-line field, whose scroll bar loads the arrow icons.
    CopyShippedScrollBarArrows();
    InstallFakeScreen(MakeFullHdScreen());
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    TCursor::CreateInstanceOf<TDialogTestCursor>()->OnCreated();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    InstallNativeWindowSystem(&mSystem);
    Tick();
  }
  void TearDown() override {
    InstallNativeWindowSystem(nullptr);
    PumpRole(kThreadRoleGui);
    ForgetGuiInputState();
    TCursor::DestroyInstance();
    mRole.reset();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  static TFakeWindowImpl& Native(const TWindow& window) {
    return static_cast<TFakeWindowImpl&>(*window.NativeWindow());
  }
  // A key at the dialog's frame; whether it was handled.
  static bool Key(TDialog& dialog, int code, int modifiers = 0, char16_t character = 0, int released = 0,
                  int repeat = 0) {
    return dialog.Frame()->OnKeyDown(TKeyboardKey(code, modifiers, character), released, repeat);
  }
  static bool Character(TDialog& dialog, char16_t character, int released = 0) {
    return Key(dialog, 0, 0, character, released);
  }
  // The frame takes the window's size, as the view window does when the window is sized.
  static void FitFrame(TDialog& dialog) {
    const TPointT<int> size = dialog.NativeWindow()->GetSize();
    dialog.Frame()->SetSize(size.mX, size.mY);
  }
  // The time passes, then a frame begins: the timers that are due run.
  static void Tick(int milliseconds = 0) {
    TFakeStopwatchClock::sMilliseconds += milliseconds;
    TBeginOfNewFrameEvent event;
    TTimerDispatcher::Instance()->HandleEvent(&event);
  }

  TFakeDialogWindowSystem mSystem;
  std::unique_ptr<TScopedThreadRole> mRole;
};
