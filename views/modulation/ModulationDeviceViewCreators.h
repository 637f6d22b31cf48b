#pragma once

// The views of the modulation device kinds in the instance's device view factory. The kinds
// are offered to the factory as one fallback creator, which answers a device of a modulation
// kind with that kind's view and any other device with none:
//
//   RegisterModulationDeviceViews();   // once the instance's factory exists
//   TPtr<TFilterDeviceView> view = TFilterDeviceViewFactory::Instance()->CreateView(lfo);
//
// GUI thread only.

#include "base/core/Ptr.h"

class TFilterDevice;
class TFilterDeviceView;

// The view of a device of a modulation kind, or null for any other device.
TPtr<TFilterDeviceView> NewModulationDeviceView(TFilterDevice* device);
// Nothing without a current factory.
void RegisterModulationDeviceViews();
