#pragma once

// What a device chain view drags: an existing device of a chain ("ExistingFilterDevice", made by
// the device's view when the user drags its header or its minimised strip) and a new device
// from the device list ("NewFilterDevice": a device document not yet in any chain, with the
// preset the list row stands for). Both hold their device until the drag ends; the drop
// target, a chain view, inserts, moves or copies it. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/DragContent.h"
#include "model/devices/DeviceDescription.h"

class TFilterDevice;

class TExistingFilterDeviceDragContent : public TDragContent {
public:
  static TString ContentTypeName() { return TString(u"ExistingFilterDevice"); }

  // The source is the parent view of the dragged device view (its chain's content).
  TExistingFilterDeviceDragContent(TGuiEventTarget* source, TFilterDevice* device, std::vector<TDragImage> images);

  TFilterDevice* Device() const { return mDevice.Get(); }

private:
  TPtr<TFilterDevice> mDevice;
};

class TNewFilterDeviceDragContent : public TDragContent {
public:
  static TString ContentTypeName() { return TString(u"NewFilterDevice"); }

  TNewFilterDeviceDragContent(TGuiEventTarget* source, TFilterDevice* device, const TDevicePresetRef& preset,
                              std::vector<TDragImage> images);

  TFilterDevice* Device() const { return mDevice.Get(); }
  // A copy: the drop passes it with the device to the chain's insertion.
  TDevicePresetRef DeviceInfo() const { return mPreset; }

private:
  TPtr<TFilterDevice> mDevice;
  TDevicePresetRef mPreset;
};
