/*
 * Describes the bus compressor's controls: which range is stored, how it is displayed and under
 * which name it is saved. Threshold, makeup and knee are stored directly in dB, whereas ratio,
 * attack and release are stored as positions 0 .. 1 whose meaning lies in their converters. The
 * defaults of those three are therefore tied to the converter formulas and display ranges, and
 * changing either side changes what a stored position means to the user.
 */
#include "model/devices/dynamics/BusCompressorDevice.h"

#include "base/text/NumberFormatting.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/dynamics/BusCompressorConverters.h"

namespace {

// Device-only visualization is the default; Makeup is the one parameter here that overrides it,
// with kMixerAndDevice.
TPtr<TFilterDeviceParameter> MakeBusCompressorParameter(const char16_t* name, float minimum, float maximum,
                                                        float defaultValue, TValueConverter<float>* converter,
                                                        TFilterDeviceParameter::TVisualizationMode visualization =
                                                            TFilterDeviceParameter::kDeviceOnly) {
  return MakeDeviceParameter(name, minimum, maximum, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, visualization, converter);
}

// dB with two decimals; a zero small step keeps the converter's own steps.
TValueConverter<float>* NewBusCompressorDecibels(float minimum, float maximum, float smallStep, float largeStep) {
  auto* converter = new TValueConverter<float>(TRange<float>(minimum, maximum), TString("dB"), TString(),
                                               TString("%.2f"), TString("%f"));
  // Makeup and Knee pass 0 for both steps and skip this call; largeStep is ignored whenever
  // smallStep is 0.
  if (smallStep > 0.0f) {
    converter->SetSteps(smallStep, largeStep);
  }
  return converter;
}

// The minimum and maximum are the milliseconds shown at positions 0 and 1, not the range of the
// parameter, which stays 0 .. 1.
TValueConverter<float>* NewBusCompressorTime(float minimum, float maximum, float smallStep, float largeStep) {
  auto* converter = new TBusCompressorMsConverter(TRange<float>(minimum, maximum));
  converter->SetSteps(smallStep, largeStep);
  return converter;
}

}  // namespace

TString TBusCompressorDevice::DeviceName() { return TString(u"Bus Compressor"); }

// The position defaults come from inverting the display curves. Ratio: 1 / (1 - 0.95 × 0.21052632)
// = 1.25. Attack: 0.1 + 999.9 × 0.02001² = 0.50 ms. Release: 1 + 1999 × 0.15656391² = 50.00 ms. If
// a time range is edited, its default has to be recomputed to keep showing the same time.
TBusCompressorDevice::TBusCompressorDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString(u"Bus Compr.")),
      mpThreshold(MakeBusCompressorParameter(u"Threshold", -60.0f, 0.0f, -12.0f,
                                             NewBusCompressorDecibels(-60.0f, 0.0f, 0.2f, 1.0f))),
      // Ratio 1.25, attack 0.50 ms, release 50.00 ms.
      mpRatio(MakeBusCompressorParameter(u"Ratio", 0.0f, 1.0f, 0.21052632f,
                                         new TBusCompressorRatioConverter(TRange<float>(1.0f, 20.0f)))),
      mpAttack(MakeBusCompressorParameter(u"Attack", 0.0f, 1.0f, 0.0200100075f,
                                          NewBusCompressorTime(0.1f, 1000.0f, 0.1f, 1.0f))),
      mpRelease(MakeBusCompressorParameter(u"Release", 0.0f, 1.0f, 0.15656391f,
                                           NewBusCompressorTime(1.0f, 2000.0f, 1.0f, 10.0f))),
      mpMakeUp(MakeBusCompressorParameter(u"Makeup", 0.0f, 18.0f, 0.0f, NewBusCompressorDecibels(0.0f, 18.0f, 0.0f, 0.0f),
                                          TFilterDeviceParameter::kMixerAndDevice)),
      mpKnee(MakeBusCompressorParameter(u"Knee", 0.0f, 30.0f, 10.0f, NewBusCompressorDecibels(0.0f, 30.0f, 0.0f, 0.0f))) {
  // Registration is what makes a value a saved member. The level and gain reduction meters are
  // left out, so they remain run-time state. As the label and the saved name are independent,
  // "Makeup" on screen is "MakeUp" in the song.
  AddParameterMember(mpThreshold.Get(), TString(u"mpThreshold"));
  AddParameterMember(mpRatio.Get(), TString(u"mpRatio"));
  AddParameterMember(mpAttack.Get(), TString(u"mpAttack"));
  AddParameterMember(mpRelease.Get(), TString(u"mpRelease"));
  AddParameterMember(mpMakeUp.Get(), TString(u"mpMakeUp"));
  AddParameterMember(mpKnee.Get(), TString(u"mpKnee"));
  InitTypeName();
}
