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

// Only the exact kind: a class derived from a kind is not that kind.
template <class TDevice, class TDeviceView>
bool TryView(TFilterDevice* device, TPtr<TFilterDeviceView>& view) {
  if (view || typeid(*device) != typeid(TDevice)) {
    return false;
  }
  view = new TDeviceView(static_cast<TDevice*>(device));
  return true;
}

}  // namespace

TPtr<TFilterDeviceView> NewModulationDeviceView(TFilterDevice* device) {
  TPtr<TFilterDeviceView> view;
  if (!dynamic_cast<TSampleModulationDevice*>(device)) {
    return view;
  }
  TryView<TSampleOperandModulationDevice, TSampleOperandModulationDeviceView>(device, view) ||
      TryView<TSampleVelocityTrackingModulationDevice, TSampleVelocityTrackingModulationDeviceView>(device, view) ||
      TryView<TSampleKeyTrackingModulationDevice, TSampleKeyTrackingModulationDeviceView>(device, view) ||
      TryView<TSampleLfoModulationDevice, TSampleLfoModulationDeviceView>(device, view) ||
      TryView<TSampleFaderModulationDevice, TSampleFaderModulationDeviceView>(device, view) ||
      TryView<TSampleAutoAmpModulationDevice, TSampleAutoAmpModulationDeviceView>(device, view) ||
      TryView<TSampleAhdsrModulationDevice, TSampleAhdsrModulationDeviceView>(device, view) ||
      TryView<TSampleMixerModulationDevice, TSampleMixerModulationDeviceView>(device, view) ||
      TryView<TSampleStepperModulationDevice, TSampleStepperModulationDeviceView>(device, view) ||
      TryView<TSampleEnvelopeModulationDevice, TSampleEnvelopeModulationDeviceView>(device, view) ||
      TryView<TSampleCompatibilityModulationDevice, TSampleCompatibilityModulationDeviceView>(device, view);
  return view;
}

void RegisterModulationDeviceViews() {
  if (TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance()) {
    factory->RegisterFallbackViewCreator(&NewModulationDeviceView);
  }
}
