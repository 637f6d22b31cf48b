#pragma once

// TFilterDeviceViewHost: what a device panel (TFilterDeviceView) asks of the view that holds it,
// without knowing that view. The device chain views (views/devices/chain) implement it; a panel
// shown outside a chain (a mixer strip, a panel in a test) has no host and answers for itself.
//
//   right click on the panel   host->ShowContextMenu(panel, at)   window coordinates: the host
//                                                                 opens the panel's menu with
//                                                                 its own entries added
//   no host                    the panel's own menu alone
//
//   if (TFilterDeviceViewHost* host = TFilterDeviceViewHost::Enclosing(this)) {
//     host->ShowContextMenu(this, {x, y});
//   }
//
// GUI thread only.

#include "base/values/Point.h"

class TFilterDeviceView;
class TView;

class TFilterDeviceViewHost {
public:
  // The nearest ancestor of the view that is a host, or null.
  static TFilterDeviceViewHost* Enclosing(const TView* view);

  // ---- slots, in order
  virtual void ShowContextMenu(TFilterDeviceView* deviceView, const TPointT<int>& point) = 0;

protected:
  TFilterDeviceViewHost() = default;
  virtual ~TFilterDeviceViewHost() = default;
};
