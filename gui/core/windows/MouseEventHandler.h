#pragma once

// TMouseEventHandler: turns a view window's mouse events into calls on its main frame. It keeps
// the held buttons (auto-repeating the left and right ones while held: a synthetic release with
// the repeat flag, posted every frame after 600 ms at the toolkit's repeat period), the cursor
// shape of the view under the pointer, and runs the drag-and-drop loop: drop-target tracking
// (the new target's OnDragEnter before the old one's OnDragLeave), the drag cursors (3 move,
// 4 copy, 5 alias, 6 clone, 7 refused), the drag images and the modifier hint in the status
// bar, and the drop on the release. GUI thread only.

#include "app/events/ApplicationEventListener.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/values/Point.h"

class TDragContent;
class TString;
class TMainFrameView;
class TView;
class TMainFrameHolder;
class TWindow;

class TMouseEventHandler : public TApplicationEventListener {
public:
  TMouseEventHandler(TMainFrameView* frame, TWindow* window, const TMainFrameHolder* holder);

  int32_t EventMask() const override;
  // Each new frame: the auto-repeat of held buttons. Always passes the event on.
  int32_t HandleEvent(TApplicationEvent* event) override;

  const TPointT<int>& PointerPosition() const { return mPointer; }
  void SetPointerPosition(const TPointT<int>& position) { mPointer = position; }
  void UpdateButtonState(const TPointT<int>& position, int code, bool repeat);
  // Dispatches the event at the pointer position; true when a view consumed it.
  bool HandleMouseEvent(int code);
  // The mouse modifier mask for an event of the code.
  int Modifiers(int code) const;
  // 0 move, 1 copy, 2 alias, 3 clone, from the modifiers and what the content allows.
  int DragOperation() const;
  // A button is held, a capture is active or a drag runs.
  bool IsTracking() const;
  bool IsButtonHeld(int button) const { return mButtons[button].mHeld; }
  // The next repeat of a held button comes at the next frame, without the initial delay.
  void SetRepeatNow() { mRepeatNow = true; }

  void OnWindowActivated();
  void OnWindowDeactivated();
  // Posts the due synthetic releases of held buttons.
  void RunAutoRepeat();
  // Shows, retargets or closes the tooltip: only a frame update shows one (after 750 ms of
  // rest, at once within 250 ms of the last one), a mouse event may close it.
  void UpdateTooltip(bool fromMouseEvent);
  // The window restarts it after each mouse event.
  void RestartPointerRest() { mSincePointerMoved.Restart(); }
  void SkipNextTooltipUpdate() { mSkipNextTooltipUpdate = true; }
  // The drop hint for the operation ("Hold down modifiers: ..."), empty when there is none.
  static TString DropHintFor(TDragContent* content, TView* target, int operation);

private:
  struct TButtonRecord {
    bool mHeld = false;
    bool mRepeatPending = false;
    TPointT<int> mPressPosition;
    TStopwatch mSincePress;
    TStopwatch mSinceRepeat;
  };

  void UpdateCursor();
  TPointT<int> DragPosition() const;
  TMainFrameView* DragFrame() const;
  TView* DropTargetUnderPointer(TDragContent* content, int operation) const;
  bool RunDragLoop(int code);
  void TrackDropTarget(TDragContent* content, int operation);
  void MoveDragImages(TDragContent* content);

  TPointT<int> mPointer{-1, -1};
  TButtonRecord mButtons[3];
  bool mRepeatNow = false;
  bool mSkipNextTooltipUpdate = false;
  bool mTooltipRecentlyShown = false;
  TStopwatch mSincePointerMoved;
  TStopwatch mSinceTooltipShowing;
  TWeakPtr<TMainFrameView> mFrame;
  TWeakPtr<TMainFrameView> mDragFrame;
  TWindow* mWindow;
  // The window again, as the holder of the document root that groups its gestures.
  const TMainFrameHolder* mHolder;
};
