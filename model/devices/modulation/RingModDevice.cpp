/*
 * Builds the parameters of the older ring modulator and registers them in saved order. Oscillator
 * is an index into a fixed name list, Frequency a position on an exponential scale that its
 * converter turns into a readable value, and the rest are plain ranges. There is no chunk reader,
 * so the class adds only construction to what the base device does.
 */
#include "model/devices/modulation/RingModDevice.h"

#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/InertiaValueConverter.h"
#include "dsp/converters/RingModCutoffConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/modulation/ModulationConverters.h"

namespace {

// The position in the list is the stored value: 0 is Sine, 2 Exponent, 4 Square. Reordering or
// inserting names would change the waveform of saved songs, and a new name also needs a larger
// parameter maximum.
TStringDeque RingModOscillatorNames() {
  return {TString(u"Sine"), TString(u"Triangle"), TString(u"Exponent"), TString(u"Sawtooth"), TString(u"Square")};
}

}  // namespace

TString TRingModDevice::DeviceName() { return TString(u"RingMod"); }

// Phase is held in degrees, so the default 45 is shown as 45, whereas the phasers hold radians.
// Inertia runs from 2^-14 to 2^-6, a lower top than the 2^-4 of TRingMod2Device, so its values do
// not carry over between the two devices either.
TRingModDevice::TRingModDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpOscillatorType(MakeDeviceParameter(u"Oscillator", 0.0f, 4.0f, 0.0f, TFilterDeviceParameter::kQuantized,
                                           TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                           new TEnumValueConverter<float>(RingModOscillatorNames()))),
      mpFrequency(MakeDeviceParameter(u"Frequency", 0.0f, 1.0f, kDefaultFrequency, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                      new TRingModCutoffConverter())),
      mpAmount(MakeDeviceParameter(u"Amount", 0.0f, 1.0f, 0.75f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpPhase(MakeDeviceParameter(u"Phase", 0.0f, 180.0f, 45.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  NewModulationConverter(0.0f, 180.0f, TString(u"\u00B0"), u"%.3f"))),
      mpInertia(MakeDeviceParameter(u"Inertia", kMinimumInertia, kMaximumInertia, kMaximumInertia,
                                    TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                    TFilterDeviceParameter::kDeviceOnly, new TInertiaValueConverter<float>())) {
  AddParameterMember(mpOscillatorType.Get(), TString(u"mpOscillatorType"));
  AddParameterMember(mpFrequency.Get(), TString(u"mpFrequency"));
  AddParameterMember(mpAmount.Get(), TString(u"mpAmount"));
  AddParameterMember(mpPhase.Get(), TString(u"mpPhase"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  InitTypeName();
}
