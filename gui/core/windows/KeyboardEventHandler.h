#pragma once

// TKeyboardEventHandler: turns a view window's key events into calls on its main frame. A
// modifier key sets the tree's modifier state; every key then goes to the frame's HandleRawKey
// (its key dispatch, then the focus chain) with its released and repeat flags. Each frame it
// polls the held keys: a key held past 250 ms repeats at the toolkit's repeat period (a release
// and a press posted with the repeat flag), and 60 frames in a row that disagree with the
// keyboard's real state send the missing releases. GUI thread only.

#include "app/events/ApplicationEventListener.h"
#include "app/windows/KeyboardState.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"

class TKeyboardKey;
class TMainFrameView;
class TMainFrameHolder;
class TWindow;

class TKeyboardEventHandler : public TApplicationEventListener {
public:
  TKeyboardEventHandler(TMainFrameView* frame, TWindow* window, const TMainFrameHolder* holder);

  int32_t EventMask() const override;
  int32_t HandleEvent(TApplicationEvent* event) override;

  bool HandleKey(const TKeyboardKey& key, int released, int repeat);
  // The window records each key event's state here before and after the dispatch.
  void RecordKeyState(const TKeyboardKey& key, int released);
  // Whether the recorded state holds the key down: what the window's key events said, not a
  // poll of the keyboard. False for codes outside 0 to 136.
  bool IsKeyHeld(int32_t keyCode) const;
  void OnWindowActivated();
  void OnWindowDeactivated();
  // The per-frame poll: repeats and the consistency check.
  void PollHeldKeys();
  bool IsRepeating() const { return mRepeating; }

private:
  TKeyTable mKeys;
  bool mRepeating = false;
  TStopwatch mSinceKeyEvent;
  TStopwatch mSinceRepeat;
  int mMismatchFrames = 0;
  TWeakPtr<TMainFrameView> mFrame;
  TWindow* mWindow;
  // The window again, as the holder of the document root that groups its gestures.
  const TMainFrameHolder* mHolder;
};
