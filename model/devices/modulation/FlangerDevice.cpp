/*
 * Sets up the first-generation flanger's parameters and loads their values from old binary chunks.
 * The constructor registers its own six parameters, then the filter parameters held by the base
 * class, and finally attaches the type handler. ReadLegacyChunk works in two stages: it reads the
 * fields into locals, converting old units, and then writes them to the parameters' audio values.
 * The chunk has no filter fields, so loading one leaves the filter parameters as they are.
 */
#include "model/devices/modulation/FlangerDevice.h"

#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"
#include "model/devices/modulation/ModulationConverters.h"

namespace {

// The old files' rate unit: this stored value is 1.5 Hz (the single-precision 0.000135767579).
constexpr float kLegacyFlangerRateUnit = 0.00013576758f;
// Old delays were counted in samples at 44.1 kHz (the single-precision 44.099998).
constexpr float kLegacyFlangerSamplesPerMs = 44.1f;

// A helper is needed because the steps are set on the converter before it is handed to the
// parameter.
TValueConverter<float>* NewFlangerDelayConverter() {
  TValueConverter<float>* converter = NewModulationConverter(0.0f, 100.0f, TString(u"ms"), u"%.2f");
  converter->SetSteps(1.0f, 10.0f);
  return converter;
}

}  // namespace

TString TFlangerDevice::DeviceName() { return TString(u"Flanger"); }

// "Delay" is held directly in milliseconds, 0 .. 100, with no squaring, so the default 1.0 is 1
// ms. The default "Phase" of pi / 4 is 45 degrees.
TFlangerDevice::TFlangerDevice()
    : TFilterTypeEffectDevice(DeviceName(), DeviceName(), LegacyFilterTypeCatalogue(), MakeLegacyFilterTypeParameter(),
                              MakeLegacyFilterFreqParameter(), MakeLegacyFilterResonanceParameter()),
      mpAmount(MakeDeviceParameter(u"Amount", -1.0f, 1.0f, -1.0f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                   NewModulationConverter(-100.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpRate(MakeDeviceParameter(u"Rate", kMinimumRate, kMaximumRate, 1.0f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 NewModulationConverter(kMinimumRate, kMaximumRate, TString(u"Hz"), u"%.4f"))),
      mpAmplitude(MakeDeviceParameter(u"Amplitude", 0.0f, kMaximumAmplitude, kMaximumAmplitude,
                                      TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                      TFilterDeviceParameter::kDeviceOnly)),
      mpFeedBack(MakeDeviceParameter(u"Feedback", -1.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                     NewModulationConverter(-100.0f, 100.0f, TString(u"%"), u"%.3f"))),
      mpDelay(MakeDeviceParameter(u"Delay", 0.0f, 100.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  NewFlangerDelayConverter())),
      mpDephase(MakeDeviceParameter(u"Phase", 0.0f, kPi, kPi / 4.0f, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                    NewModulationConverter(0.0f, 180.0f, TString(u"\u00B0"), u"%.3f"))) {
  // Saved order; the filter members come after these six.
  AddParameterMember(mpAmount.Get(), TString(u"mpAmount"));
  AddParameterMember(mpRate.Get(), TString(u"mpRate"));
  AddParameterMember(mpAmplitude.Get(), TString(u"mpAmplitude"));
  AddParameterMember(mpFeedBack.Get(), TString(u"mpFeedBack"));
  AddParameterMember(mpDelay.Get(), TString(u"mpDelay"));
  AddParameterMember(mpDephase.Get(), TString(u"mpDephase"));
  AddFilterParameters();
  InitTypeName();
  // Attached last, when all parameters are registered, because attaching runs the handler
  // immediately.
  FollowFilterType();
}

void TFlangerDevice::ReadLegacyChunk(TFile& file) {
  // Whether the name is present selects the layout, which matters only for the delay field further
  // down.
  const bool named = ReadChunkName(TString(u"Flanger01"), file);
  const uint8_t active = ReadLegacyChunkByte(file);
  const float amount = ReadLegacyChunkFloat(file);
  // The value is dropped, but the read must stay: it moves the file on to the rate field.
  ReadLegacyChunkFloat(file);
  const float rate = ReadLegacyChunkFloat(file);
  const float amplitude = ReadLegacyChunkFloat(file);
  const float feedback = ReadLegacyChunkFloat(file);
  float delay = 0.0f;
  if (named) {
    delay = ReadLegacyChunkFloat(file);
  } else {
    // The older layout stores whole samples: 441 / 44.1 gives 10 ms.
    delay = static_cast<float>(ReadLegacyChunkInt32(file)) / kLegacyFlangerSamplesPerMs;
    // Limited to the range of "Delay": 8820 samples would be 200 ms and become 100, and a negative
    // count becomes 0.
    delay = delay > 100.0f ? 100.0f : delay < 0.0f ? 0.0f : delay;
  }
  const float phase = ReadLegacyChunkFloat(file);

  // Scales the old unit to Hz: a stored 0.00006788379, half the unit, gives 0.75 Hz. Larger
  // results than 1.5 Hz are cut off below.
  float hertz = rate * 1.5f / kLegacyFlangerRateUnit;
  if (hertz > kMaximumRate) {
    hertz = kMaximumRate;
  }
  // Applying starts only here, after the last read, so a read that throws cannot leave the device
  // half loaded. Any nonzero byte means active.
  SetActiveAudioValue(active != 0);
  mpAmount->AudioValue().SetValue(amount);
  mpDephase->AudioValue().SetValue(phase);
  mpRate->AudioValue().SetValue(hertz);
  mpAmplitude->AudioValue().SetValue(amplitude);
  mpFeedBack->AudioValue().SetValue(feedback);
  mpDelay->AudioValue().SetValue(delay);
}
