#pragma once

// TFilterDeviceChainContentView: the row inside a device chain view that holds the chain's
// device views. A right click on one of its device views opens that device's context menu
// with the chain's own entries added; the device view finds its content view among its
// ancestors for that. GUI thread only.

#include "base/values/Point.h"
#include "gui/core/View.h"
#include "gui/widgets/menus/ContextMenu.h"

class TFilterDeviceView;

class TFilterDeviceChainContentView : public TView {
public:
  TFilterDeviceChainContentView();
  ~TFilterDeviceChainContentView() override;

  // ---- slots, in order
  // The entries the chain adds to a device's menu (window texts, placeholders expanded).
  virtual TContextMenuEntries ChainMenuEntries() { return {}; }

  // The menu of the device view at the point (window coordinates): its device becomes the
  // selected one and its menu opens with the chain's entries.
  void ShowContextMenu(TFilterDeviceView* deviceView, const TPointT<int>& point);

  // The nearest ancestor of the view that is a chain content view, or null.
  static TFilterDeviceChainContentView* Enclosing(const TView* view);
};
