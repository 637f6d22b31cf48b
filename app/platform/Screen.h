#pragma once

// TScreen: what the window system tells about the screens: the desktop's work area, the
// monitors and their work areas, and the logical DPI. The X11 layer installs one when it has a
// display; without one (no display, a host without a window system) the screen is unknown, and
// the callers (ScreenGeometry.h) fall back to an assumed screen or keep what they have.
// Tests install a fake.
//
// All rectangles are in virtual-screen pixels. GUI thread only.

#include "base/values/Point.h"
#include "base/values/Rect.h"

class TScreen {
public:
  struct TMonitor {
    // The whole monitor, and the part of it that windows may use (without panels and docks).
    TRectT<int> mArea;
    TRectT<int> mWorkArea;
  };

  virtual ~TScreen() = default;

  // The union of the monitors minus the desktop's panels.
  virtual TRectT<int> DesktopWorkArea() const = 0;
  // The monitor nearest the point (the one containing it, when there is one).
  virtual TMonitor NearestMonitor(const TPointT<int>& point) const = 0;
  // Logical pixels per inch of the screen; 0 when the window system cannot tell.
  virtual int LogicalDpi() const = 0;
};

// The installed screen; null while the screen is unknown. The screen must outlive its use;
// null uninstalls it.
TScreen* InstalledScreen();
void InstallScreen(TScreen* screen);
