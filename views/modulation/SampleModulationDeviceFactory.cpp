/*
 * Describes the modulation device kinds in one table and feeds it to two registries: one that
 * creates devices and one that creates their views. A single template call per kind fills both
 * halves, so a device and its view share the same class name. That name is the key by which
 * NewModulationDeviceView finds the view for an existing device. RegisterDeviceKinds passes the
 * two halves on to the global factories.
 */
#include "views/modulation/SampleModulationDeviceFactory.h"

#include "base/text/String.h"
#include "base/text/TypeNames.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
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
#include "views/devices/FilterDeviceView.h"
#include "views/modulation/ParameterModulationDeviceViews.h"
#include "views/modulation/SampleCompatibilityModulationDeviceView.h"
#include "views/modulation/SampleEnvelopeModulationDeviceView.h"
#include "views/modulation/SampleStepperModulationDeviceView.h"

#include <typeinfo>

namespace {

// Used both in the descriptions and as the path for registration, so the two can't drift apart.
const char16_t kSampleModulationDeviceFactoryPath[] = u"Modulation";

// One kind: its description and the view creator under the same class name.
struct TSampleModulationKindEntry {
  TDeviceDescription mDescription;
  TFilterDeviceViewFactory::TEntry mView;
};

// TDevice must be default constructible and derive from TFilterDevice, and TDeviceView must accept
// a TDevice pointer. The name serves as device, display, short and favorite name alike.
template <class TDevice, class TDeviceView>
TSampleModulationKindEntry SampleModulationKind(const char16_t* name, int32_t visibility) {
  const TString kindName(name);
  TSampleModulationKindEntry entry;
  TDeviceDescription& description = entry.mDescription;
  description.mDevicePath = TString(kSampleModulationDeviceFactoryPath);
  description.mDeviceName = kindName;
  description.mDisplayName = kindName;
  description.mShortDisplayName = kindName;
  description.mFavoriteDisplayName = kindName;
  description.mVisibility = visibility;
  // Taken from the C++ type and not from the name argument, so changing a displayed name leaves
  // the view lookup intact. It has to equal what ClassNameOf yields for an instance.
  description.mTypeName = CppTypeNameOf(typeid(TDevice));
  description.mCreator = [] { return TPtr<TFilterDevice>(new TDevice()); };
  entry.mView.mClassName = description.mTypeName;
  // Captures nothing, so the creator can be copied or moved out of the table freely. The cast
  // guards the typed view constructor: a device of another class, or null, gives an empty pointer.
  entry.mView.mCreator = [](TFilterDevice* device) {
    auto* kind = dynamic_cast<TDevice*>(device);
    return kind ? TPtr<TFilterDeviceView>(new TDeviceView(kind)) : TPtr<TFilterDeviceView>();
  };
  return entry;
}

// Builds a new table on each call. Hidden kinds are listed like the others, so they too get a
// device creator and a view creator; the flag affects their description alone. A new kind needs
// one line here.
std::vector<TSampleModulationKindEntry> SampleModulationKinds() {
  constexpr int32_t kHidden = TDeviceDescription::kHidden;
  constexpr int32_t kShown = TDeviceDescription::kVisible;
  return {
      SampleModulationKind<TSampleMixerModulationDevice, TSampleMixerModulationDeviceView>(u"Mixer", kHidden),
      SampleModulationKind<TSampleCompatibilityModulationDevice, TSampleCompatibilityModulationDeviceView>(
          u"Modulation", kHidden),
      SampleModulationKind<TSampleAutoAmpModulationDevice, TSampleAutoAmpModulationDeviceView>(u"Follower", kHidden),
      SampleModulationKind<TSampleOperandModulationDevice, TSampleOperandModulationDeviceView>(u"Operand", kShown),
      SampleModulationKind<TSampleKeyTrackingModulationDevice, TSampleKeyTrackingModulationDeviceView>(
          u"Key Tracking", kShown),
      SampleModulationKind<TSampleVelocityTrackingModulationDevice, TSampleVelocityTrackingModulationDeviceView>(
          u"Velocity Tracking", kShown),
      SampleModulationKind<TSampleAhdsrModulationDevice, TSampleAhdsrModulationDeviceView>(u"AHDSR", kShown),
      SampleModulationKind<TSampleEnvelopeModulationDevice, TSampleEnvelopeModulationDeviceView>(u"Envelope",
                                                                                                  kShown),
      SampleModulationKind<TSampleStepperModulationDevice, TSampleStepperModulationDeviceView>(u"Stepper", kShown),
      SampleModulationKind<TSampleLfoModulationDevice, TSampleLfoModulationDeviceView>(u"LFO", kShown),
      SampleModulationKind<TSampleFaderModulationDevice, TSampleFaderModulationDeviceView>(u"Fader", kShown),
  };
}

}  // namespace

std::vector<TDeviceDescription> TSampleModulationDeviceFactory::DeviceDescriptions() {
  std::vector<TDeviceDescription> descriptions;
  for (TSampleModulationKindEntry& kind : SampleModulationKinds()) {
    // Moving out is harmless because the table is a temporary built for this loop; the view halves
    // are simply dropped with it.
    descriptions.push_back(std::move(kind.mDescription));
  }
  return descriptions;
}

std::vector<TFilterDeviceViewFactory::TEntry> TSampleModulationDeviceFactory::ViewCreators() {
  std::vector<TFilterDeviceViewFactory::TEntry> entries;
  for (TSampleModulationKindEntry& kind : SampleModulationKinds()) {
    entries.push_back(std::move(kind.mView));
  }
  return entries;
}

// Searches the local table, so it works without the global view factory. Names are compared for
// equality: a class derived from a listed kind but not listed itself gets an empty pointer, as
// does a null device. The table is rebuilt per call.
TPtr<TFilterDeviceView> NewModulationDeviceView(TFilterDevice* device) {
  if (!device) {
    return TPtr<TFilterDeviceView>();
  }
  const TString className = ClassNameOf(device);
  for (const TFilterDeviceViewFactory::TEntry& entry : TSampleModulationDeviceFactory::ViewCreators()) {
    if (entry.mClassName == className) {
      return entry.mCreator(device);
    }
  }
  return TPtr<TFilterDeviceView>();
}

// The two factories are handled independently, so when one has no instance the other is still
// filled.
void TSampleModulationDeviceFactory::RegisterDeviceKinds() {
  if (TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    // The factory drops what was filed under the path before.
    factory->RegisterDevices(DeviceDescriptions(), TString(kSampleModulationDeviceFactoryPath));
  }
  if (TFilterDeviceViewFactory* views = TFilterDeviceViewFactory::Instance()) {
    views->RegisterViewCreators(ViewCreators());
  }
}
