#pragma once

// TGuiEventTarget: the event side of every view. The mouse routing hands it codes (below); it
// turns each into one typed handler, keeps the positions of the last event and press, and
// carries the keyboard-modifier state that the main frame propagates down the tree.
//
// The toolkit has one mouse capture and at most one drag and drop per plug-in instance
// (GuiInputState.h): the capture view receives every mouse event until it releases it. The
// capture is started and released below, beside the target whose handlers it calls.
//
//   view takes a press     WantsMouseCapture → StartMouseCapture → OnLeftButtonDown ...
//   moves                  OnMouseDrag on the capture view, wherever the pointer is
//   release                OnLeftButtonUp, then ReleaseMouseCapture (unless an auto-repeat)
//
// Typed handlers answer true when they consumed the event; the defaults forward other buttons
// to the left ones and double clicks to presses. All positions are window coordinates (UI
// units). GUI thread only.

#include "app/events/GuiObject.h"
#include "app/windows/MouseCode.h"
#include "base/system/Clock.h"
#include "base/values/Point.h"

#include <cstdint>

class TDragContent;
class TKeyboardKey;
class TString;

// The modifier mask passed with every mouse call. 0x10 means only "a synthetic release of a
// held, auto-repeating button" (it keeps the capture); code that asks whether a release ends a
// drag uses TView::IsDragGesture instead of giving the bit a second meaning.
enum EMouseModifier : int32_t {
  kMouseControl = 0x1,
  kMouseAlt = 0x2,
  kMouseShift = 0x4,
  kMouseAutoRepeat = 0x10,
  kMouseLeftHeld = 0x20,
  kMouseRightHeld = 0x40,
  kMouseMiddleHeld = 0x80,
};

enum EDragOperation : int32_t {
  kDragMove = 0,
  kDragCopy = 1,
  kDragAlias = 2,
  kDragClone = 3,
};

constexpr bool IsMousePressCode(int code) { return (code >= 1 && code <= 3) || (code >= 7 && code <= 9); }
constexpr bool IsMouseReleaseCode(int code) { return code >= 4 && code <= 6; }
constexpr bool IsMouseWheelCode(int code) { return code >= 10 && code <= 13; }

class TGuiEventTarget : public TGuiObject {
public:
  TGuiEventTarget();

  // ---- slots, in order
  virtual bool HandleMouseEvent(int x, int y, int code, int modifiers);
  virtual void UpdateHover(int x, int y, int modifiers) {}
  // Hands a copy of the key to OnKeyDown.
  virtual bool HandleRawKey(const TKeyboardKey& key, int released, int repeat);
  virtual void PropagateState(int state);
  virtual bool IsHit(int x, int y) { return true; }
  virtual bool WantsMouseCapture(int x, int y, int modifiers) { return false; }
  virtual void OnCaptureStarted(int x, int y, int modifiers) {}
  virtual void OnCaptureReleased(int x, int y, int modifiers) {}
  virtual bool AcceptsDrop(int x, int y, TDragContent* content, int operation) { return false; }
  virtual TString DropHintText(TDragContent* content, int operation);
  virtual void OnDrop(int x, int y, TDragContent* content, int operation) {}
  virtual void OnDragEnter(int x, int y, TDragContent* content) {}
  virtual void OnDragLeave(int x, int y, TDragContent* content) {}
  virtual void OnDragMove(int x, int y, TDragContent* content) {}
  // On the source after a drop.
  virtual void OnDragCompleted(TDragContent* content, int operation) {}
  // On the source when the drag ends without a drop.
  virtual void OnDragEnded(TDragContent* content) {}
  virtual bool OnLeftButtonDown(int x, int y, int modifiers) { return false; }
  virtual bool OnRightButtonDown(int x, int y, int modifiers) { return OnLeftButtonDown(x, y, modifiers); }
  virtual bool OnMiddleButtonDown(int x, int y, int modifiers) { return OnLeftButtonDown(x, y, modifiers); }
  virtual bool OnLeftButtonUp(int x, int y, int modifiers) { return false; }
  virtual bool OnRightButtonUp(int x, int y, int modifiers) { return OnLeftButtonUp(x, y, modifiers); }
  virtual bool OnMiddleButtonUp(int x, int y, int modifiers) { return OnLeftButtonUp(x, y, modifiers); }
  virtual bool OnLeftDoubleClick(int x, int y, int modifiers) { return OnLeftButtonDown(x, y, modifiers); }
  virtual bool OnRightDoubleClick(int x, int y, int modifiers) { return OnRightButtonDown(x, y, modifiers); }
  virtual bool OnMiddleDoubleClick(int x, int y, int modifiers) { return OnMiddleButtonDown(x, y, modifiers); }
  // Moves while this target holds the capture.
  virtual bool OnMouseDrag(int x, int y, int modifiers) { return false; }
  virtual bool OnMouseMove(int x, int y, int modifiers) { return false; }
  virtual void OnMouseEnter(int x, int y, int modifiers) {}
  virtual void OnMouseLeave(int x, int y, int modifiers) {}
  virtual bool OnWheelUp(int x, int y, int modifiers) { return false; }
  virtual bool OnWheelDown(int x, int y, int modifiers) { return false; }
  virtual bool OnWheelLeft(int x, int y, int modifiers) { return false; }
  virtual bool OnWheelRight(int x, int y, int modifiers) { return false; }
  // Gets releases too: released 0 for a press, 1 for its release; repeat 1 for an automatic
  // repeat of a held key.
  virtual bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) { return false; }
  virtual void OnStateChanged(int state) {}

  // ---- state
  int ModifierState() const { return mModifierState; }
  const TPointT<int>& CapturePoint() const { return mCapturePoint; }
  const TPointT<int>& LastMousePosition() const { return mLastMousePosition; }
  void SetLastMousePosition(const TPointT<int>& position) { mLastMousePosition = position; }
  // Where the last press or double click reached this target.
  const TPointT<int>& LastPressPosition() const { return mLastPressPosition; }
  // Restarted when the target takes the capture.
  const TStopwatch& PressStopwatch() const { return mPressStopwatch; }
  // 1: the target's own handlers see mouse and key events before its children; 0: after them.
  int HandlesEventsFirst() const { return mHandlesEventsFirst; }
  void SetHandlesEventsFirst(int first) { mHandlesEventsFirst = first; }

  // Whether this target holds the mouse capture.
  bool HasMouseCapture() const;

protected:
  // Calls the typed handler of the code; false for codes above 13.
  bool CallTypedHandler(int x, int y, int code, int modifiers);
  void StoreModifierState(int state) { mModifierState = state; }

private:
  friend void StartMouseCapture(TGuiEventTarget* target, int x, int y, int modifiers);

  int mModifierState = 0;
  TPointT<int> mCapturePoint;
  TPointT<int> mLastMousePosition;
  TPointT<int> mLastPressPosition;
  TStopwatch mPressStopwatch;
  int mHandlesEventsFirst = 1;
};

// Makes the target the capture view (an earlier one is replaced without being told), stores
// the point as its capture point, restarts its press stopwatch and calls OnCaptureStarted.
void StartMouseCapture(TGuiEventTarget* target, int x, int y, int modifiers);
// Clears the capture and calls OnCaptureReleased on the view that held it; nothing without one.
void ReleaseMouseCapture(int x, int y, int modifiers);
