/*
 * Answers where the desktop and its monitors lie by asking the installed screen afresh on each
 * call, with an assumed work area standing in while no screen is installed. A full-screen
 * rectangle, set and cleared from outside, is the state kept here and takes precedence in the
 * work-area question for points inside it. The pop-up placement is plain arithmetic on the area it
 * is handed.
 */
#include "app/graphics/port/ScreenGeometry.h"

#include "app/platform/Screen.h"
#include "base/core/LogEntry.h"
#include "base/text/String.h"

#include <algorithm>
#include <cstdio>

namespace {

bool gFullscreenOverrideSet = false;
TRectT<int> gFullscreenOverrideRect;

}  // namespace

bool IsScreenKnown() { return InstalledScreen() != nullptr; }

TRectT<int> GetDesktopWorkArea() {
  const TScreen* screen = InstalledScreen();
  return screen ? screen->DesktopWorkArea() : kAssumedWorkArea;
}

TRectT<int> GetScreenWorkArea(const TPointT<int>& point) {
  if (gFullscreenOverrideSet && gFullscreenOverrideRect.ContainsPoint(point)) {
    return gFullscreenOverrideRect;
  }
  const TScreen* screen = InstalledScreen();
  return screen ? screen->NearestMonitor(point).mWorkArea : kAssumedWorkArea;
}

TRectT<int> GetMonitorRect(const TPointT<int>& point) {
  const TScreen* screen = InstalledScreen();
  return screen ? screen->NearestMonitor(point).mArea : kAssumedWorkArea;
}

void SetFullscreenOverride(bool set, const TRectT<int>& rectangle) {
  if (set == gFullscreenOverrideSet && rectangle == gFullscreenOverrideRect) {
    return;
  }
  gFullscreenOverrideSet = set;
  gFullscreenOverrideRect = rectangle;
  if (set) {
    char text[96];
    std::snprintf(text, sizeof text, "Running fullscreen at '%d,%d,%d,%d'...", rectangle.mX, rectangle.mY,
                  rectangle.mWidth, rectangle.mHeight);
    WriteLogEntry(TString(u"GraphPort"), TString(text));
  }
}

bool IsFullscreenOverrideSet() { return gFullscreenOverrideSet; }

TPointT<int> FitPopupIntoWorkArea(TPointT<int> position, const TPointT<int>& size, int aboveY,
                                  const TRectT<int>& area) {
  const int right = area.mX + area.mWidth;
  const int bottom = area.mY + area.mHeight;
  // In an area of 0,0,1920,1040 a 300 × 200 pop-up wanted at (1800, 900) with aboveY 680 moves to
  // x 1620, since 2100 passes 1920, and to y 680, since 1100 passes 1040.
  if (position.mX + size.mX > right) {
    position.mX = right - size.mX;
  }
  if (position.mY + size.mY > bottom) {
    position.mY = aboveY;
  }
  position.mX = std::max(position.mX, area.mX);
  position.mY = std::max(position.mY, area.mY);
  if (position.mY + size.mY > bottom) {
    position.mY = bottom - size.mY;
  }
  return position;
}
