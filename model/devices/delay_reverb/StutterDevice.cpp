/*
 * Describes the stutter's parameters and translates their values between stored numbers, displayed
 * text and pattern bytes. Repeat has its own converter and pattern encoding. The buffer parameter
 * holds one 0 .. 1 value that is read as milliseconds or as a fraction of a beat, depending on
 * Mode. A change of Mode runs UpdateBufferMode, which renames the buffer parameter, swaps its
 * converter and then notifies listeners.
 */
#include "model/devices/delay_reverb/StutterDevice.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/EnumValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kStutterMinimumRepeat = 1.0f;
constexpr float kStutterMaximumRepeat = 16.0f;
// A typed or pattern value of exactly one repeat, which is not "Original".
constexpr float kStutterOneRepeat = 1.00001f;
// One fifteenth: the step in buffer value between neighbouring Cycle divisors, since 16 divisors
// span 0 .. 1.
constexpr float kStutterFifteenth = 0.06666667f;

// Rounds half away from zero, then allows two results: 0.5 becomes 1 and gives Sync, 0.49 becomes
// 0 and gives Free. Negative values give Free, and values above 1 give Sync.
int StutterRoundedMode(float value) {
  const float rounded = value >= 0.0f ? std::trunc(value + 0.5f) : -std::trunc(-value + 0.5f);
  return rounded >= 1.0f ? TStutterDevice::kModeSync : TStutterDevice::kModeFree;
}

}  // namespace

// The scale runs backwards: 1 gives divisor 1 (a whole beat), 0.5 gives 8 (from 8.5) and 0 gives
// 16. The margin is added in double, after the float product.
int StutterCycleDivisor(float value) {
  return static_cast<int>(std::trunc(static_cast<double>((1.0f - value) * 15.0f + 1.0f) + 1e-4));
}

// ---- converters

TStutterDivisorValueConverter::TStutterDivisorValueConverter()
    : TValueConverter<float>(TRange<float>(1.0f, 16.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")) {
  SetSteps(0.001f, 1.0f);
}

TString TStutterDivisorValueConverter::ValueToString(float value, const TRange<float>& range) const {
  // Written as a negated comparison so that NaN also shows as "Original".
  if (!(value > 1.0f)) {
    return TString(u"Original");
  }
  // Decimals shrink as the number grows, which keeps four significant digits: "2.500 times", then
  // "12.50 times".
  if (value < 10.0f) {
    return FloatToString(value, TString(u"%.3f times"));
  }
  if (value < 100.0f) {
    return FloatToString(value, TString(u"%.2f times"));
  }
  return FloatToString(value, TString(u"%.1f times"));
}

bool TStutterDivisorValueConverter::StringToValue(float& value, const TString& text,
                                                   const TRange<float>& range) const {
  // The word may stand anywhere in the text and in any case. It must be caught before the numeric
  // parse, and it yields the lower end of the range passed in.
  if (text.FindNoCase(TString(u"Original")) >= 0) {
    value = range.Min();
    return true;
  }
  float parsed = 0.0f;
  if (!TValueConverter<float>::StringToValue(parsed, text, range)) {
    return false;
  }
  // A typed 1 is nudged just above 1, otherwise ValueToString would show it as "Original". The
  // clamp follows: 20 becomes 16, while 0.5 becomes exactly 1 and so does mean "Original".
  if (parsed == 1.0f) {
    parsed = kStutterOneRepeat;
  }
  value = parsed > kStutterMaximumRepeat ? kStutterMaximumRepeat : parsed < kStutterMinimumRepeat ? kStutterMinimumRepeat : parsed;
  return true;
}

TStutterFreeBufferValueConverter::TStutterFreeBufferValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")) {
  SetSteps(0.001f, 0.1f);
}

// Squaring gives the short times more of the travel: 0 shows "1 ms", 0.5 shows "251 ms" (from
// 250.75) and 1 shows "1000 ms".
TString TStutterFreeBufferValueConverter::ValueToString(float value, const TRange<float>& range) const {
  return FloatToString(value * value * 999.0f + 1.0f, TString(u"%.0f ms"));
}

bool TStutterFreeBufferValueConverter::StringToValue(float& value, const TString& text,
                                                      const TRange<float>& range) const {
  float milliseconds = 0.0f;
  if (!TValueConverter<float>::StringToValue(milliseconds, text, range)) {
    return false;
  }
  // Inverse of the square law in ValueToString: 250.75 ms gives 0.25, whose root is 0.5. Entries
  // of 1 ms or less give 0, which keeps negative numbers away from the square root.
  const float x = (milliseconds - 1.0f) * (1.0f / 999.0f);
  value = x > 0.0f ? std::sqrt(x) : 0.0f;
  return true;
}

TStutterSyncBufferValueConverter::TStutterSyncBufferValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")) {
  SetSteps(0.001f, 0.1f);
}

TString TStutterSyncBufferValueConverter::ValueToString(float value, const TRange<float>& range) const {
  const int n = StutterCycleDivisor(value);
  if (n == 1) {
    return FormatInt(1, TString(u"%d beat"));
  }
  return FormatInt(n, TString(u"1/%d beats"));
}

bool TStutterSyncBufferValueConverter::StringToValue(float& value, const TString& text,
                                                      const TRange<float>& range) const {
  // Just the part after the slash is parsed, so "1/4" and a bare "4" both mean a quarter beat.
  TString number = text;
  const int slash = text.FindChar(u'/');
  if (slash >= 0) {
    number = text.SubString(slash + 1);
  }
  float beats = 0.0f;
  if (!TValueConverter<float>::StringToValue(beats, number, range)) {
    return false;
  }
  // Inverse of StutterCycleDivisor: 4 gives 1 - 3/15 = 0.8, which is shown as "1/4 beats" again,
  // and 1 gives 1.0, a whole beat.
  value = 1.0f - (beats - 1.0f) * kStutterFifteenth;
  return true;
}

// ---- parameters

TStutterDivisorDeviceParameter::TStutterDivisorDeviceParameter()
    : TFilterDeviceParameter(TString(u"Repeat"), TRange<float>(kStutterMinimumRepeat, kStutterMaximumRepeat), 1.0f,
                             kRamped, kUnipolar, kMixerAndDevice) {
  SetValueConverter(TPtr<TValueConverter<float>>(new TStutterDivisorValueConverter()));
}

// Packs the value as 4.4 fixed point and drops finer fractions: 2.5 becomes 16 x 2 + 8 = 40
// (0x28). A value of 16 would need 256, so it is held at 255. Zero, negative values and NaN give
// 0.
unsigned TStutterDivisorDeviceParameter::ValueToPatternValue(float value) const {
  if (!(value > 0.0f)) {
    return 0u;
  }
  const float whole = std::trunc(std::min(value, 16.0f));
  const float pattern = 16.0f * whole + std::trunc(16.0f * (std::min(value, 16.0f) - whole));
  return pattern >= 255.0f ? 255u : static_cast<unsigned>(pattern);
}

float TStutterDivisorDeviceParameter::PatternValueToValue(unsigned patternValue) const {
  const unsigned high = (patternValue >> 4) & 15u;
  const unsigned low = patternValue & 15u;
  // 0x10 reads as 1.00001, so a pattern can ask for one repeat as distinct from "Original". High
  // nibble 0 stays below 1 and is clamped up to 1, which is "Original". 0x28 gives 2 + 8/16 = 2.5,
  // and 0xFF gives 15.9375.
  const float whole = high == 1u && low == 0u ? kStutterOneRepeat : static_cast<float>(high);
  return std::clamp(whole + static_cast<float>(low) * 0.0625f, kStutterMinimumRepeat, kStutterMaximumRepeat);
}

TStutterBufferDeviceParameter::TStutterBufferDeviceParameter()
    : TFilterDeviceParameter(TString(u"Skew"), TRange<float>(0.0f, 1.0f), 0.5f, kRamped, kUnipolar, kDeviceOnly) {
  // Run once here so that name, key name and converter agree with the mode from the start.
  SetSyncMode(TStutterDevice::kModeFree);
}

// Changes how the value is labelled and read, not the value itself: a stored 0.5 shows as "251 ms"
// under Skew and as "1/8 beats" under Cycle.
void TStutterBufferDeviceParameter::SetSyncMode(int mode) {
  mSyncMode = mode;
  const TString name(mode == TStutterDevice::kModeFree ? u"Skew" : u"Cycle");
  DisplayName().SetValue(name);
  SetKeyName(name);
  if (mode == TStutterDevice::kModeFree) {
    SetValueConverter(TPtr<TValueConverter<float>>(new TStutterFreeBufferValueConverter()));
  } else {
    SetValueConverter(TPtr<TValueConverter<float>>(new TStutterSyncBufferValueConverter()));
  }
}

// ---- TStutterDevice

TString TStutterDevice::DisplayName() { return TString(u"Stutter"); }

TStutterDevice::TStutterDevice()
    : TEffectDevice(DisplayName(), DisplayName(), TString()),
      mpDivisor(new TStutterDivisorDeviceParameter()),
      mpBuffer(new TStutterBufferDeviceParameter()),
      mpWet(MakeDeviceParameter(TString(u"Wet"), 0.0f, 1.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpDry(MakeDeviceParameter(TString(u"Dry"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpMode(MakeDeviceParameter(TString(u"Mode"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kQuantized,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 new TEnumValueConverter<float>(TStringDeque{TString(u"Free"), TString(u"Sync")}))) {
  AddParameterMember(mpDivisor.Get(), TString(u"mpDivisor"));
  AddParameterMember(mpBuffer.Get(), TString(u"mpBuffer"));
  AddParameterMember(mpWet.Get(), TString(u"mpWet"));
  AddParameterMember(mpDry.Get(), TString(u"mpDry"));
  AddParameterMember(mpMode.Get(), TString(u"mpMode"));
  InitTypeName();
  // Later Mode changes arrive through this notifier. The direct call below handles the initial
  // state, for which no change is reported.
  mpMode->mValue.AddDidChangeNotifier<&TStutterDevice::UpdateBufferMode>(this);
  UpdateBufferMode();
}

void TStutterDevice::UpdateBufferMode() {
  // The parameter is switched before the bang, so a listener that reads it in response finds the
  // new name and converter.
  mpBuffer->SetSyncMode(StutterRoundedMode(mpMode->AudioValue().Value()));
  mBufferModeChanged.Notify(TObservable::kDidChange);
}
