/*
 * Builds three inputs and three weights that share one value range and registers them behind the
 * link's parameters. The device's title follows the link's destination.
 */
#include "model/devices/meta/MetaMixerDevice.h"

#include "dsp/converters/ValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// Values run from 0 to 1 but are shown from 0 to 100, so a weight of 0.5 reads as 50.
TPtr<TFilterDeviceParameter> MakeMetaMixerParameter(const TString& name, float defaultValue, const TString& unit) {
  TPtr<TFilterDeviceParameter> parameter = MakeDeviceParameter(
      name, 0.0f, 1.0f, defaultValue, TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
      TFilterDeviceParameter::kDeviceOnly,
      new TValueConverter<float>(TRange<float>(0.0f, 100.0f), unit, TString(), TString(u"%.3f"), TString(u"%g")));
  parameter->SetAppliedImmediately(1);
  return parameter;
}

}  // namespace

TString TMetaMixerDevice::DisplayName() { return TString(u"*Meta Mixer"); }

TMetaMixerDevice::TMetaMixerDevice() : TMetaDevice(DisplayName(), TString(), TString(), 1) {
  // One letter serves both names of a parameter: "Input A" on display and "mpInputA" as its
  // member.
  const char16_t* const letters[] = {u"A", u"B", u"C"};
  for (int index = 0; index < 3; ++index) {
    mInputs[index] = MakeMetaMixerParameter(TString(u"Input ") + TString(letters[index]), 0.0f, TString(u"%"));
  }
  for (int index = 0; index < 3; ++index) {
    mWeights[index] = MakeMetaMixerParameter(TString(u"Weight ") + TString(letters[index]), 0.5f, TString());
  }
  // The order of these calls fixes the saved order and the parameter numbers: link first, then all
  // inputs, then all weights, so the loops must not be merged into input and weight pairs.
  RegisterLinkScaling();
  RegisterLinkTrack();
  RegisterLinkEffect();
  RegisterLinkParameter();
  RegisterLinkMin();
  RegisterLinkMax();
  for (int index = 0; index < 3; ++index) {
    AddParameterMember(mInputs[index].Get(), TString(u"mpInput") + TString(letters[index]));
  }
  for (int index = 0; index < 3; ++index) {
    AddParameterMember(mWeights[index].Get(), TString(u"mpWeight") + TString(letters[index]));
  }
  InitTypeName();
}

void TMetaMixerDevice::UpdateDisplayName() { SetLinkTargetName(TString(u"*MMix>") + Link(0).DestinationName()); }
