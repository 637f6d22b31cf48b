/*
 * Sets up the maximizer's five parameters with their ranges, defaults and text formats, then
 * registers them as saved members. One local factory serves them all, and its arguments carry the
 * differences in unit, scan format, step sizes and visibility. The level meters and the
 * peak-release flag get no registration here, which keeps them out of songs.
 */
#include "model/devices/dynamics/MaximizerDevice.h"

#include "base/text/NumberFormatting.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// The value as it is with three decimals; a zero small step keeps the converter's own steps.
TPtr<TFilterDeviceParameter> MakeMaximizerParameter(const char16_t* name, float minimum, float maximum,
                                                    float defaultValue, const char* unit, const char* scanFormat,
                                                    float smallStep, float largeStep,
                                                    TFilterDeviceParameter::TVisualizationMode visualization =
                                                        TFilterDeviceParameter::kDeviceOnly) {
  // The converter gets the parameter's own bounds, so text entry and stored value share one range.
  // The default threshold of -0.02 needs the three decimals: it is formatted as -0.020.
  auto* converter = new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(),
                                               TString("%.3f"), TString(scanFormat));
  // Only the small step is tested, so a large step passed along with a zero small step is ignored.
  // Boost sets 0.2 and 1.0, while Ceiling passes two zeros and skips the call.
  if (smallStep > 0.0f) {
    converter->SetSteps(smallStep, largeStep);
  }
  return MakeDeviceParameter(name, minimum, maximum, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, visualization, converter);
}

}  // namespace

TString TMaximizerDevice::DeviceName() { return TString(u"Maximizer"); }

TMaximizerDevice::TMaximizerDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpInputGain(MakeMaximizerParameter(u"Boost", 0.0f, 18.0f, 0.0f, "dB", "%f", 0.2f, 1.0f)),
      mpThreshold(MakeMaximizerParameter(u"Threshold", -60.0f, 0.0f, -0.02f, "dB", "%f", 0.2f, 1.0f)),
      mpTransientRelease(MakeMaximizerParameter(u"Peak Rel.", 1.0f, 160.0f, 1.0f, "ms", "%g", 0.1f, 1.0f)),
      mpLongTermRelease(MakeMaximizerParameter(u"Slow Rel.", 60.0f, 400.0f, 80.0f, "ms", "%g", 0.1f, 1.0f)),
      mpCeiling(MakeMaximizerParameter(u"Ceiling", -6.0f, 3.0f, 0.0f, "dB", "%f", 0.0f, 0.0f,
                                       TFilterDeviceParameter::kMixerAndDevice)) {
  // The order and the names match the saved members listed in the header. "Boost" is only a
  // display name: the gain is saved as "InputGain", so the label can change without affecting
  // songs, but this string cannot.
  AddParameterMember(mpInputGain.Get(), TString(u"mpInputGain"));
  AddParameterMember(mpThreshold.Get(), TString(u"mpThreshold"));
  AddParameterMember(mpTransientRelease.Get(), TString(u"mpTransientRelease"));
  AddParameterMember(mpLongTermRelease.Get(), TString(u"mpLongTermRelease"));
  AddParameterMember(mpCeiling.Get(), TString(u"mpCeiling"));
  InitTypeName();
}
