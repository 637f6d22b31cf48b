#pragma once

// TScreenKeyView: a key of an on-screen keyboard, played with the mouse. A press plays it once
// and holds the mouse; the key goes on sounding while the pointer is dragged off it and is
// released exactly once, when the button goes up or the capture is taken away. A second press
// that arrives while the key still holds the mouse, outside it, hands the mouse on to the key
// under the pointer. GUI thread only.

#include "gui/core/View.h"

class TScreenKeyView : public TView {
public:
  enum TPressState : int {
    kPressed = 0,
    kNotPressed = 2,
  };

  int PressState() const { return mPressState; }

  bool WantsMouseCapture(int x, int y, int modifiers) override { return true; }
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override { return OnLeftButtonDown(x, y, modifiers); }

protected:
  // What pressing and releasing the key sends.
  virtual void PlayKey() = 0;
  virtual void ReleaseKey() = 0;

private:
  int mPressState = kNotPressed;
  bool mPlayed = false;
};
