#pragma once

// TFilterDeviceChainContentOwner: what a device chain's row (TFilterDeviceChainContentView) asks
// of the chain view that holds it, without knowing that view. The chain view
// (TFilterDeviceChainView) implements it, so that the chain view includes its row and the row
// never includes the chain view:
//
//   the row asks                                    for
//   DeviceList(), DeviceListPath()                  the list the "Add Favorites" entries come
//                                                   from (none: no such entries), and its path
//   IsDeviceVisible(device, index)                  whether a device's view shows
//   OnContentResized()                              after every layout
//   InsertNewDevice(device, preset, index)          a new device dropped into the row
//   MoveOrCopyDevice(device, index, operation)      a device of a chain dropped into the row
//   ChainCommandEntry(caption, binding, ...)        a menu entry that runs a "DSP Chain" key
//                                                   binding and shows its key
//   OpenContextMenu(row, title, point, entries)     the chain's own menu
//
//   mContent = new TFilterDeviceChainContentView(this, chain);  // in the chain view
//
// The row watches the owner's object (ContentOwnerObject) for its drops; a drop after that
// died does nothing. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/devices/DeviceDescription.h"

class TFilterDevice;
class TFocusRootView;
class TMenuEntry;
class TView;
class TWeakReferenceable;

class TFilterDeviceChainContentOwner {
public:
  // ---- slots, in order
  // The object whose death ends the ownership.
  virtual TWeakReferenceable* ContentOwnerObject() = 0;
  virtual TFocusRootView* DeviceList() const = 0;
  virtual const TString& DeviceListPath() const = 0;
  virtual bool IsDeviceVisible(TFilterDevice* device, int index) = 0;
  virtual void OnContentResized() = 0;
  virtual void InsertNewDevice(TFilterDevice* device, const TDevicePresetRef& preset, int index) = 0;
  virtual void MoveOrCopyDevice(TFilterDevice* device, int index, int operation) = 0;
  virtual TPtr<TMenuEntry> ChainCommandEntry(const char16_t* caption, const char16_t* bindingName,
                                             bool beginsGroup, bool enabled) = 0;
  virtual void OpenContextMenu(TView* owner, const TString& title, const TPointT<int>& point,
                               const TContextMenuEntries& entries) = 0;

protected:
  TFilterDeviceChainContentOwner() = default;
  virtual ~TFilterDeviceChainContentOwner() = default;
};
