#pragma once

// TX11Screen: the screen as the X server tells it (Screen.h): the monitors from RandR (the
// root window as one monitor without it), the desktop's work area from the window manager's
// _NET_WORKAREA (the root's size without a window manager), and the logical DPI from the
// "Xft.dpi" resource, else from the screen's size in millimetres. Read once when made and again
// on Refresh (after a RandR screen change).
//
// GUI thread only; every request holds TX11Display::Lock().

#include "app/platform/Screen.h"

#include <vector>

class TX11Display;

class TX11Screen : public TScreen {
public:
  explicit TX11Screen(TX11Display& display);

  void Refresh();

  TRectT<int> DesktopWorkArea() const override { return mWorkArea; }
  TMonitor NearestMonitor(const TPointT<int>& point) const override;
  int LogicalDpi() const override { return mDpi; }

private:
  TX11Display& mDisplay;
  std::vector<TRectT<int>> mMonitors;
  TRectT<int> mWorkArea;
  int mDpi = 0;
};
