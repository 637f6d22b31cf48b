#pragma once

// TPresentableWindow: what the graph port needs of a window to present its back buffer: the
// X11 window to draw into, the back buffer, the window's UI scale ratio and whether it is shown.
// The X11 window system's native window (TX11Window) implements it; a TWindow may implement
// it itself, which the graph port then prefers to its native window's. The port presents
// nothing into a window where neither does.
//
// GUI thread only.

#include "base/values/Decibels.h"

class TSurface;

class TPresentableWindow {
public:
  virtual ~TPresentableWindow() = default;

  // The X11 window (an XID); 0 while there is none.
  virtual unsigned long PresentationWindowId() const = 0;
  virtual TSurface* BackBufferSurface() const = 0;
  virtual TRatio PresentationScaleRatio() const = 0;
  virtual bool IsPresentationShown() const = 0;
  // Whether the user may resize it; a window that may not never goes full screen.
  virtual bool IsPresentationResizable() const = 0;
};
