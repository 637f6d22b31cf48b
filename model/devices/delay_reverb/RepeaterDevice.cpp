/*
 * Sets up the beat repeat's parameters and translates the Divisor between value, pattern value and
 * text. All three forms share one scale, on which each step of 1/8 in the value doubles the
 * denominator. Typed text becomes a value through a logarithm, and display goes back through a
 * power of two, with the device's Mode choosing whole or fractional denominators. The order of
 * registration in the device's constructor settles parameter indices and saved order.
 */
#include "model/devices/delay_reverb/RepeaterDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "base/text/NumberFormatting.h"

#include <algorithm>
#include <cmath>

namespace {

// No automation slot, MIDI- and macro-mappable.
constexpr int kRepeaterTriggerFlags =
    TFilterDeviceParameter::kFlagMidiMappable | TFilterDeviceParameter::kFlagMacroMappable;
// ln(x) x this is log2(x) / 8.
constexpr double kRepeaterLog2Over8 = 0.18033688;

int RepeaterRoundedMode(float value) {
  return static_cast<int>(value >= 0.0f ? std::trunc(value + 0.5f) : -std::trunc(-value + 0.5f));
}

}  // namespace

// ---- TRepeaterDeviceDivisorParameter

TRepeaterDeviceDivisorParameter::TRepeaterDeviceDivisorParameter()
    : TFilterDeviceParameter(TString(u"Divisor"), TRange<float>(0.0f, 1.0f), 0.5f, kRamped, kUnipolar,
                             kDeviceOnly) {}

// A value of 1.0 scales to 256, hence the cap at 255. The negated comparison sends NaN to 0
// together with zero and negative values, before the cast to unsigned. Example: 0.375 x 256 = 96,
// or 0x60.
unsigned TRepeaterDeviceDivisorParameter::ValueToPatternValue(float value) const {
  const float scaled = std::trunc(value * 256.0f);
  if (!(scaled > 0.0f)) {
    return 0u;
  }
  return scaled >= 255.0f ? 255u : static_cast<unsigned>(scaled);
}

// Dividing by 256 keeps the eighths exact: 0x60 gives 0.375. 255 gives 0.99609375, not 1.0, which
// the stepped modes still show as 1 / 128.
float TRepeaterDeviceDivisorParameter::PatternValueToValue(unsigned patternValue) const {
  return std::clamp(static_cast<float>(patternValue) * (1.0f / 256.0f), 0.0f, 1.0f);
}

// ---- TRepeaterMidiTriggerParameter

TString TRepeaterMidiTriggerParameter::TriggerName(int index) {
  // Index 19 gives step 3 and group 2, so "1/8 dotted"; group 0 gets no suffix.
  const int step = index % 8;
  const int group = index / 8;
  TString name = TString(u"1/") + IntToString(1 << step);
  if (group == 1) {
    name += TString(u" triplet");
  } else if (group == 2) {
    name += TString(u" dotted");
  }
  return name;
}

TRepeaterMidiTriggerParameter::TRepeaterMidiTriggerParameter(int index)
    : TFilterDeviceParameter(TriggerName(index), TRange<float>(0.0f, 1.0f), 0.0f, kQuantized, kUnipolar,
                             kDeviceOnly) {
  SetFlags(kRepeaterTriggerFlags);
  RemoveObservableMember(mValue);
  RemoveObservableMember(mVisualization);
}

// ---- TRepeaterDeviceDivisorConverter

TRepeaterDeviceDivisorConverter::TRepeaterDeviceDivisorConverter(TRepeaterDevice* device)
    : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")),
      mpDevice(device) {}

TString TRepeaterDeviceDivisorConverter::ValueToString(float value, const TRange<float>& range) const {
  const TRepeaterDevice* device = mpDevice.Get();
  // The device is held weakly; once it is gone, the text falls back to the fractional format of
  // Off.
  const int mode = device ? RepeaterRoundedMode(device->Mode().AudioValue().Value()) : TRepeaterDevice::kModeOff;
  if (mode >= TRepeaterDevice::kModeEven && mode <= TRepeaterDevice::kModeDotted) {
    // Truncation picks the step: 0.4 gives 3.2, step 3 and "1 / 8", where Free shows "1 / 9.19".
    // The cap at 7 keeps 1.0 from showing 1 / 256.
    const int steps = std::min(static_cast<int>(std::trunc(8.0f * value)), 7);
    const int divisor = static_cast<int>(std::trunc(std::pow(2.0, static_cast<double>(std::max(steps, -31)))));
    return FormatInt(divisor, TString(u"1 / %d"));
  }
  const double factor = std::pow(2.0, std::min(8.0 * static_cast<double>(value), 7.0));
  return DoubleToString(factor, TString(u"1 / %.2f"));
}

bool TRepeaterDeviceDivisorConverter::StringToValue(float& value, const TString& text,
                                                     const TRange<float>& range) const {
  float x = 0.0f;
  if (text.FindChar(u'/') < 0) {
    StringToFloat(x, text, ParseFormat());
  } else {
    TString copy = text;
    copy.ReplaceAll(TString(u" "), TString());
    copy.ReplaceAll(TString(u"\t"), TString());
    if (copy.StartsWith(TString(u"/"))) {
      copy.ReplaceAll(TString(u"/"), TString());
      StringToFloat(x, copy, ParseFormat());
    } else {
      const TStringDeque pieces = copy.SplitAtChar(u'/');
      if (pieces.size() >= 2) {
        StringToFloat(x, pieces[1], ParseFormat());
      }
    }
  }
  if (!(x > 0.0f)) {
    return false;
  }
  // Inverse of the display: ln(8) = 2.0794, times the constant, is 0.375. The check above keeps
  // zero, negative numbers and NaN away from the logarithm.
  value = static_cast<float>(std::log(static_cast<double>(x)) * kRepeaterLog2Over8);
  return true;
}

// ---- TRepeaterDevice

TString TRepeaterDevice::DisplayName() { return TString(u"Repeater"); }

TRepeaterDevice::TRepeaterDevice() : TEffectDevice(DisplayName(), DisplayName(), TString()) {
  mpMode = MakeDeviceParameter(
      TString(u"Mode"), 0.0f, 4.0f, 0.0f, TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
      TFilterDeviceParameter::kDeviceOnly,
      new TEnumValueConverter<float>(TStringDeque{TString(u"Off"), TString(u"Free"), TString(u"Even"),
                                                  TString(u"Triplet"), TString(u"Dotted")}));
  mpDivisor = TPtr<TFilterDeviceParameter>(new TRepeaterDeviceDivisorParameter());
  mpDivisor->SetValueConverter(TPtr<TValueConverter<float>>(new TRepeaterDeviceDivisorConverter(this)));
  mpSyncMode = MakeDeviceParameter(TString(u"Sync"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kQuantized,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                   new TEnumValueConverter<float>(TStringDeque{TString(u"Repeats"), TString(u"Lines")}));
  for (int i = 0; i < kNumberOfTriggers; ++i) {
    mpMidiTriggers[static_cast<std::size_t>(i)] = TPtr<TFilterDeviceParameter>(new TRepeaterMidiTriggerParameter(i));
  }

  AddParameterMember(mpMode.Get(), TString(u"mpMode"));
  AddParameterMember(mpDivisor.Get(), TString(u"mpDivisor"));
  // Hold is a plain value, not a parameter: it takes no index, so Sync still gets 3, yet it is
  // saved between Divisor and SyncMode because it is registered here.
  AddObservableMember(mHold, MemberNameToElementName(TString(u"mHold")), kXmlReadWrite | kUndoable);
  WatchForPresetChange(mHold);
  AddParameterMember(mpSyncMode.Get(), TString(u"mpSyncMode"));
  for (int i = 0; i < kNumberOfTriggers; ++i) {
    // The element name carries the running number, not the note length, so reordering the pads
    // would move saved MIDI mappings to other pads.
    AddParameterMember(mpMidiTriggers[static_cast<std::size_t>(i)].Get(),
                       TString(u"mpMidiTrigger") + IntToString(i));
  }
  InitTypeName();
}
