#pragma once

// TFilterDeviceHeaderOwner: what a device panel's header line (TFilterDeviceHeaderView) asks of
// the panel it heads, without knowing that panel. The panel base (TFilterDeviceView) implements
// it, so that the panel includes its header and the header never includes the panel:
//
//   the header asks                       for
//   HasPresetControls()                   whether the preset controls are built (once)
//   HasComparePresets()                   whether the compare buttons A and B show
//   ShowsHeaderTitle(), HeaderTitle()     whether the title gets width, and its text
//   OpenPresetMenu(header, point, ...)    the preset menu, opened where the panel shows menus
//
//   header = new TFilterDeviceHeaderView(device, this);  // in the panel that implements it
//
// The header watches the owner's object (HeaderOwnerObject); once that died it asks nothing,
// keeps its compare buttons and shows its own title. GUI thread only.

#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/widgets/menus/ContextMenu.h"

class TView;
class TWeakReferenceable;

class TFilterDeviceHeaderOwner {
public:
  // ---- slots, in order
  // The object whose death ends the ownership.
  virtual TWeakReferenceable* HeaderOwnerObject() = 0;
  virtual bool HasPresetControls() const = 0;
  virtual bool HasComparePresets() const = 0;
  virtual bool ShowsHeaderTitle() const = 0;
  virtual TString HeaderTitle() const = 0;
  virtual void OpenPresetMenu(TView* header, const TPointT<int>& point, const TContextMenuEntries& entries) = 0;

protected:
  TFilterDeviceHeaderOwner() = default;
  virtual ~TFilterDeviceHeaderOwner() = default;
};
