/*
 * Pairs each concrete modulation device kind with its view class in a table of maker functions.
 * NewModulationDeviceView screens out null and foreign devices, then tries the makers in turn and
 * returns the first view one of them builds. RegisterModulationDeviceViews hands that function to
 * the current view factory, which must exist by then.
 */
#include "views/modulation/ModulationDeviceViewCreators.h"

#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/modulation/ParameterModulationDeviceViews.h"
#include "views/modulation/SampleCompatibilityModulationDeviceView.h"
#include "views/modulation/SampleEnvelopeModulationDeviceView.h"
#include "views/modulation/SampleStepperModulationDeviceView.h"

#include <typeinfo>

namespace {

using TViewMaker = TPtr<TFilterDeviceView> (*)(TFilterDevice* device);

// Only the exact kind: a class derived from a kind is not that kind.
template <class TDevice, class TDeviceView>
TPtr<TFilterDeviceView> MakeView(TFilterDevice* device) {
  // A null pointer dereferenced inside typeid throws std::bad_typeid, so null has to be ruled out
  // before a maker is called. The equality test is also what makes the unchecked static_cast below
  // valid.
  if (typeid(*device) != typeid(TDevice)) {
    return TPtr<TFilterDeviceView>();
  }
  return TPtr<TFilterDeviceView>(new TDeviceView(static_cast<TDevice*>(device)));
}

// Makers compare exact types, so at most one entry matches a device and the order of entries does
// not affect the result. A kind without an entry gets no view.
constexpr TViewMaker kViewMakers[] = {
    &MakeView<TSampleOperandModulationDevice, TSampleOperandModulationDeviceView>,
    &MakeView<TSampleVelocityTrackingModulationDevice, TSampleVelocityTrackingModulationDeviceView>,
    &MakeView<TSampleKeyTrackingModulationDevice, TSampleKeyTrackingModulationDeviceView>,
    &MakeView<TSampleLfoModulationDevice, TSampleLfoModulationDeviceView>,
    &MakeView<TSampleFaderModulationDevice, TSampleFaderModulationDeviceView>,
    &MakeView<TSampleAutoAmpModulationDevice, TSampleAutoAmpModulationDeviceView>,
    &MakeView<TSampleAhdsrModulationDevice, TSampleAhdsrModulationDeviceView>,
    &MakeView<TSampleMixerModulationDevice, TSampleMixerModulationDeviceView>,
    &MakeView<TSampleStepperModulationDevice, TSampleStepperModulationDeviceView>,
    &MakeView<TSampleEnvelopeModulationDevice, TSampleEnvelopeModulationDeviceView>,
    &MakeView<TSampleCompatibilityModulationDevice, TSampleCompatibilityModulationDeviceView>,
};

}  // namespace

TPtr<TFilterDeviceView> NewModulationDeviceView(TFilterDevice* device) {
  // dynamic_cast gives null for a null pointer as well as for a device of another family, so this
  // one test covers both before the makers dereference the device.
  if (!dynamic_cast<TSampleModulationDevice*>(device)) {
    return TPtr<TFilterDeviceView>();
  }
  for (const TViewMaker make : kViewMakers) {
    if (TPtr<TFilterDeviceView> view = make(device)) {
      return view;
    }
  }
  return TPtr<TFilterDeviceView>();
}

void RegisterModulationDeviceViews() {
  // Looked up once, at the time of the call: if there is no factory yet, nothing is remembered for
  // later.
  if (TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance()) {
    factory->RegisterFallbackViewCreator(&NewModulationDeviceView);
  }
}
