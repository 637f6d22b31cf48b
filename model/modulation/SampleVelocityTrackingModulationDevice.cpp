/*
 * Sets up the parameters and mode of a modulation device: two bounds in 0 to 127 and a switch
 * between clamping and scaling. The constructor registers them with the base class and a reset
 * runs the base part before it restores the mode.
 */
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"

#include "document/NamingRules.h"
#include "model/modulation/SampleModulationDeviceParameter.h"

namespace {

TPtr<TSampleModulationDeviceParameter> NewVelocityBound(const char16_t* name, float defaultValue) {
  TPtr<TSampleModulationDeviceParameter> parameter(new TSampleModulationDeviceParameter(
      TString(name), TRange<float>(0.0f, 127.0f), defaultValue, TFilterDeviceParameter::kQuantized));
  return parameter;
}

}  // namespace

TSampleVelocityTrackingModulationDevice::TSampleVelocityTrackingModulationDevice()
    : TSampleModulationDevice(TString(u"Velocity Tracking"), TString(u"Vel.")),
      mpMin(NewVelocityBound(u"Min", 0.0f)),
      mpMax(NewVelocityBound(u"Max", 127.0f)) {
  for (TSampleModulationDeviceParameter* bound : {mpMin.Get(), mpMax.Get()}) {
    // No decimals are shown, so a bound of 64.0 reads "64".
    bound->SetValueConverter(NewDisplayConverter(0.0f, 127.0f, u"", u"%.0f"));
  }
  AddParameterMember(mpMin.Get(), TString(u"mpMin"));
  AddParameterMember(mpMax.Get(), TString(u"mpMax"));
  // The mode is an enum and not a device parameter, so it is registered, and later reset,
  // separately from the bounds.
  AddObservableMember(mMode, LUMBO_MEMBER_ELEMENT_NAME(mMode), kXmlReadWrite | kUndoable);
  WatchForPresetChange(mMode);
  InitTypeName();
}

void TSampleVelocityTrackingModulationDevice::ResetPropertiesToDefaults() {
  TSampleModulationDevice::ResetPropertiesToDefaults();
  mMode.SetEnumValue(kModeClamp);
}
