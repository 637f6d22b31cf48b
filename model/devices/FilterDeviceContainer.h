#pragma once

// TFilterDeviceContainer: a device chain, an ordered list of devices with at most one of them
// selected. Every chain of the system derives from it (track chains, sample effect chains).
// This form holds the list and the selection.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "model/devices/FilterDevice.h"

class TFilterDeviceContainer : public TDocumentNode {
public:
  TFilterDeviceContainer();
  ~TFilterDeviceContainer() override;

  TDocumentList<TFilterDevice>& Devices() const { return *mpDevices; }
  int DeviceCount() const { return mpDevices->Count(); }
  // Null outside the list.
  TFilterDevice* GetDevice(int index) const { return mpDevices->At(index); }
  int IndexOfDevice(const TFilterDevice* device) const { return mpDevices->IndexOf(device); }

  // The first device, in list order, whose mIsSelected is set; null when none.
  TFilterDevice* GetSelectedDevice() const;
  // Code 2, every device deselected, the given one (or none) selected, code 3; also when the
  // device was selected already. Not undoable.
  void SelectDevice(TFilterDevice* device);
  // Code 2 before and code 3 after the selected device changes.
  TObservableBang& SelectionObservable() { return mSelectionChanged; }

private:
  TObservableBang mSelectionChanged;
  TPtr<TDocumentList<TFilterDevice>> mpDevices;
};
