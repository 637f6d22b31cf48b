/*
 * Builds the parameter set of the note-tuned comb effect; no audio is computed here. The
 * constructor creates five parameters, takes feedback and inertia from the factories shared with
 * the older comb, and then registers the parameters for saving. Note has a class of its own
 * because pattern effects address it by whole note number, so it converts between pattern values
 * and notes itself.
 */
#include "model/devices/filters/Comb2Device.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/NoteValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/filters/CombDevice.h"
#include "model/devices/filters/CombDeviceParameters.h"

#include <algorithm>

namespace {

// Upper limit shared by the parameter range, the display converter and both pattern conversions,
// which therefore stay in step when it changes.
constexpr float kComb2HighestNote = 119.0f;

TValueConverter<float>* NewComb2PlainConverter(float minimum, float maximum, const char16_t* unit) {
  return new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(),
                                    DefaultFloatDisplayFormat(), DefaultFloatScanFormat());
}

}  // namespace

TString CombFilter2DeviceName() { return TString(u"Comb Filter 2"); }

TComb2NoteFilterDeviceParameter::TComb2NoteFilterDeviceParameter()
    : TFilterDeviceParameter(TString(u"Note"), TRange<float>(0.0f, kComb2HighestNote), 48.0f, kQuantized, kUnipolar,
                             kDeviceOnly) {
  SetValueConverter(TPtr<TValueConverter<float>>(
      new TNoteValueConverter<float>(TRange<float>(0.0f, kComb2HighestNote), kComb2HighestNote + 1.0f)));
}

// Clamping comes before the cast because converting a negative float to unsigned is undefined.
// 48.7 gives 48 and 130 gives 119.
unsigned TComb2NoteFilterDeviceParameter::ValueToPatternValue(float value) const {
  return static_cast<unsigned>(std::clamp(value, 0.0f, kComb2HighestNote));
}

// An unsigned value cannot fall below 0, so only the top needs a limit: 200 becomes 119.
float TComb2NoteFilterDeviceParameter::PatternValueToValue(unsigned patternValue) const {
  return std::min(static_cast<float>(patternValue), kComb2HighestNote);
}

TString TComb2Device::DeviceName() { return CombFilter2DeviceName(); }

TComb2Device::TComb2Device()
    : TEffectDevice(CombFilter2DeviceName(), CombFilterDeviceName(), TString(u"Comb")),
      mpNote(new TComb2NoteFilterDeviceParameter()),
      mpTranspose(MakeDeviceParameter(u"Transpose", -12.0f, 12.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                      NewComb2PlainConverter(-12.0f, 12.0f, u"st"))),
      mpFeedback(MakeCombFeedbackParameter()),
      mpInertia(MakeCombInertiaParameter()),
      mpDryWet(MakeDeviceParameter(u"Dry/Wet", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                   NewComb2PlainConverter(0.0f, 100.0f, u"%"))) {
  // The strings correspond to the saved names, not the displayed ones: the last parameter is shown
  // as "Dry/Wet" but saved as "DryWet". Renaming a string here would change the stored format.
  AddParameterMember(mpNote.Get(), TString(u"mpNote"));
  AddParameterMember(mpTranspose.Get(), TString(u"mpTranspose"));
  AddParameterMember(mpFeedback.Get(), TString(u"mpFeedback"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  AddParameterMember(mpDryWet.Get(), TString(u"mpDryWet"));
  InitTypeName();
}
