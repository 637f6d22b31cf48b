#pragma once

// TSampleModulationDeviceFactory: makes the eleven modulation device kinds known to the
// instance: the device factory files each kind under "Modulation" with its creator, the device
// lists offer the kinds that are not hidden (Mixer, Modulation and Follower are), and the device
// view factory learns each kind's editor view by its document class name.
//
//   TSampleModulationDeviceFactory::CreateInstance();        // the API start-up
//   TSampleModulationDeviceFactory::RegisterDeviceKinds();   // the application's start
//
// A repeated registration replaces the kinds under "Modulation" instead of adding them again.
// Where a kind may go is the modulation set's business, not the description's. GUI thread only.

#include "app/events/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "model/devices/DeviceDescription.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <vector>

class TFilterDevice;
class TFilterDeviceView;

class TSampleModulationDeviceFactory : public TSingleton<TSampleModulationDeviceFactory>, public TGuiObject {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleModulationDeviceFactory;

  // The eleven descriptions, in registration order, and their view creators.
  static std::vector<TDeviceDescription> DeviceDescriptions();
  static std::vector<TFilterDeviceViewFactory::TEntry> ViewCreators();

  // Into the current instance's device factory and device view factory (each only when it
  // exists).
  static void RegisterDeviceKinds();
};

// The view of a device of one of the eleven kinds (exactly that class), or null for any other
// device; what the registered view creators build.
TPtr<TFilterDeviceView> NewModulationDeviceView(TFilterDevice* device);
