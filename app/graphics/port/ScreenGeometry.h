#pragma once

// Questions about the desktop and its monitors, asked by the graph port, its preferences and
// the windows. All rectangles are in virtual-screen pixels.
//
// The answers come from the installed screen (app/platform/Screen.h). While the screen is
// unknown, every question is answered with kAssumedWorkArea, the work area of a common
// full-HD desktop with one panel; callers that check stored geometry against the screen ask
// IsScreenKnown first, since checking against an assumed screen would destroy a placement
// that was saved on a real one.
//
// The full-screen override: while the graph port shows a window full screen, work-area
// questions about points inside that monitor answer the whole monitor (the window covers its
// panels).
//
// GUI thread only; the override is process-wide.

#include "base/values/Point.h"
#include "base/values/Rect.h"

inline constexpr TRectT<int> kAssumedWorkArea{0, 0, 1920, 1040};

bool IsScreenKnown();

TRectT<int> GetDesktopWorkArea();
// The full-screen override when it is set and holds the point; else the work area of the
// monitor nearest the point.
TRectT<int> GetScreenWorkArea(const TPointT<int>& point);
// The whole monitor nearest the point; the override plays no part.
TRectT<int> GetMonitorRect(const TPointT<int>& point);

// Where a pop-up of the outer pixel size goes when it wants the position: moved left to end at
// the area's right edge, to aboveY when it would leave the bottom, never left of or above the
// area, and up to end at its bottom when it is still too low.
TPointT<int> FitPopupIntoWorkArea(TPointT<int> position, const TPointT<int>& size, int aboveY,
                                  const TRectT<int>& area);

// Nothing when both equal the current values; else they are stored, and setting it logs
// "Running fullscreen at 'x,y,width,height'..." under "GraphPort".
void SetFullscreenOverride(bool set, const TRectT<int>& rectangle);
bool IsFullscreenOverrideSet();
