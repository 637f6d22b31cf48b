/*
 * Fills the routing rows of the native device table with functions that build the matching view.
 * Each binding pairs a device class name with an instance of one template, which casts the device
 * it is given to that class and wraps it in the view.
 */
#include "views/devices/registry/RoutingDeviceViewCreators.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/LineInDevice.h"
#include "model/devices/RewireInDevice.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SendDevice.h"
#include "model/devices/SplitterDevice.h"
#include "views/devices/routing/CrossoverDeviceView.h"
#include "views/devices/routing/LineInDeviceViews.h"
#include "views/devices/routing/RodudiDeviceView.h"
#include "views/devices/routing/SendDeviceView.h"
#include "views/devices/routing/SplitterDeviceView.h"

namespace {

// The registry hands the first reference to the factory's caller; a device of another class
// gets no view.
template <class TDevice, class TDeviceView>
TReferenceCountable* NewRoutingView(TFilterDevice* device) {
  // The cast also yields null for a null device, so both cases end without a view.
  auto* own = dynamic_cast<TDevice*>(device);
  return own ? new TDeviceView(own) : nullptr;
}

void BindRouting(const char16_t* className, TNativeDeviceViewCreator creator) {
  const int row = NativeDeviceRowIndexOf(TString(className));
  if (row >= 0) {
    // The lookup counts from 0 and returns a negative index for an unknown name, while the bind
    // takes a number one higher: index 4 is bound as 5.
    BindNativeDeviceView(row + 1, creator);
  }
}

}  // namespace

void BindRoutingDeviceViews() {
  BindRouting(u"TRodudiDevice", &NewRoutingView<TRodudiDevice, TRodudiDeviceView>);
  BindRouting(u"TSplitterDevice", &NewRoutingView<TSplitterDevice, TSplitterDeviceView>);
  BindRouting(u"TSendDevice", &NewRoutingView<TSendDevice, TSendDeviceView>);
  BindRouting(u"TCrossoverDevice", &NewRoutingView<TCrossoverDevice, TCrossoverDeviceView>);
  BindRouting(u"TLineInDevice", &NewRoutingView<TLineInDevice, TLineInDeviceView>);
  BindRouting(u"TRewireInDevice", &NewRoutingView<TRewireInDevice, TRewireInDeviceView>);
}
