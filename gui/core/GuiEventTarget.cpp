/*
 * Turns coded mouse events into calls of typed handlers and runs the mouse capture.
 * HandleMouseEvent notes the position, may start a capture on a press, and then takes one of three
 * ways: a running drag, the capture view, or this target's own hit test. The capture view sits in
 * the shared input record and not in a target, so whichever target is handed an event passes it on
 * to the holder.
 */
#include "gui/core/GuiEventTarget.h"

#include "app/keyboard/KeyboardKey.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputRecord.h"

void StartMouseCapture(TGuiEventTarget* target, int x, int y, int modifiers) {
  if (!target) {
    return;
  }
  // The record is set before the callback, so HasMouseCapture is already true inside
  // OnCaptureStarted.
  GuiInputRecord().mCaptureView = target;
  target->mCapturePoint = {x, y};
  target->mPressStopwatch.Restart();
  target->OnCaptureStarted(x, y, modifiers);
}

void ReleaseMouseCapture(int x, int y, int modifiers) {
  TGuiInputRecord* record = ExistingGuiInputRecord();
  if (!record) {
    return;
  }
  TGuiInputRecord& state = *record;
  // The record holds the view only weakly, so a strong reference keeps it alive through the
  // callback.
  TPtr<TGuiEventTarget> view = state.mCaptureView.Get();
  if (!view) {
    return;
  }
  // Cleared before the callback, so OnCaptureReleased sees no capture, and one that it starts
  // itself is not wiped afterwards.
  state.mCaptureView = nullptr;
  view->OnCaptureReleased(x, y, modifiers);
}

TGuiEventTarget::TGuiEventTarget() = default;

bool TGuiEventTarget::HasMouseCapture() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return MouseCaptureView() == this;
}

TString TGuiEventTarget::DropHintText(TDragContent*, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TString();
}

bool TGuiEventTarget::HandleRawKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKeyboardKey copy(key);
  return OnKeyDown(copy, released, repeat);
}

void TGuiEventTarget::PropagateState(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Repeating the same state is silent; OnStateChanged runs on a real change only.
  if (AssignIfChanged(mModifierState, state)) {
    OnStateChanged(state);
  }
}

bool TGuiEventTarget::HandleMouseEvent(int x, int y, int code, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A handler may drop the last other reference to this target.
  const TPtr<TGuiEventTarget> keep = this;
  mLastMousePosition = {x, y};
  if (IsMousePressCode(code)) {
    mLastPressPosition = {x, y};
    // A press during a capture does not move it: with left held and captured, a right press still
    // goes to the same holder.
    if (!MouseCaptureView() && WantsMouseCapture(x, y, modifiers)) {
      StartMouseCapture(this, x, y, modifiers);
    }
  }
  // While a drag runs, events other than the wheel are consumed here and reach no typed handler.
  if (IsDragAndDropRunning()) {
    if (!IsMouseWheelCode(code)) {
      return true;
    }
    return IsHit(x, y) && CallTypedHandler(x, y, code, modifiers);
  }
  if (const TPtr<TGuiEventTarget> capture = MouseCaptureView()) {
    // No hit test here, so the holder also gets events outside its bounds. Its answer is ignored
    // and the event counts as consumed.
    capture->CallTypedHandler(x, y, code, modifiers);
    // Released after the handler, which therefore still sees the capture. The release of any
    // button ends it, not just the one that started it, unless the auto-repeat bit is set.
    if (IsMouseReleaseCode(code) && !(modifiers & kMouseAutoRepeat)) {
      ReleaseMouseCapture(x, y, modifiers);
    }
    return true;
  }
  return IsHit(x, y) && CallTypedHandler(x, y, code, modifiers);
}

bool TGuiEventTarget::CallTypedHandler(int x, int y, int code, int modifiers) {
  switch (code) {
    case kMouseMove:
      return HasMouseCapture() ? OnMouseDrag(x, y, modifiers) : OnMouseMove(x, y, modifiers);
    case kMouseLeftDown:
      return OnLeftButtonDown(x, y, modifiers);
    case kMouseRightDown:
      return OnRightButtonDown(x, y, modifiers);
    case kMouseMiddleDown:
      return OnMiddleButtonDown(x, y, modifiers);
    case kMouseLeftUp:
      return OnLeftButtonUp(x, y, modifiers);
    case kMouseRightUp:
      return OnRightButtonUp(x, y, modifiers);
    case kMouseMiddleUp:
      return OnMiddleButtonUp(x, y, modifiers);
    case kMouseLeftDoubleClick:
      return OnLeftDoubleClick(x, y, modifiers);
    case kMouseRightDoubleClick:
      return OnRightDoubleClick(x, y, modifiers);
    case kMouseMiddleDoubleClick:
      return OnMiddleDoubleClick(x, y, modifiers);
    case kMouseWheelUp:
      return OnWheelUp(x, y, modifiers);
    case kMouseWheelDown:
      return OnWheelDown(x, y, modifiers);
    case kMouseWheelLeft:
      return OnWheelLeft(x, y, modifiers);
    case kMouseWheelRight:
      return OnWheelRight(x, y, modifiers);
    default:
      return false;
  }
}
