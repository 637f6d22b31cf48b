#include "dsp/converters/VolumeValueConverter.h"

#include "base/text/NumberFormatting.h"
#include "base/values/Decibels.h"

#include <cmath>

namespace {

// Below this level a step is one fixed gain instead of a decibel step.
constexpr float kVolumeStepFloorDecibels = -96.0f;

}  // namespace

TVolumeValueConverter::TVolumeValueConverter(float minGain, float maxGain)
    : TValueConverter<float>(TRange<float>(LinearToDb(minGain), LinearToDb(maxGain)), TString("dB"),
                             TString(), DefaultFloatDisplayFormat(), DefaultFloatScanFormat()) {}

float TVolumeValueConverter::DecibelStepSize(float decibels) {
  if (decibels > -3.0f) {
    return 0.1f;
  }
  if (decibels > -9.0f) {
    return 0.2f;
  }
  if (decibels > -16.0f) {
    return 0.3f;
  }
  if (decibels > -32.0f) {
    return 0.5f;
  }
  if (decibels > -48.0f) {
    return 1.0f;
  }
  return 2.0f;
}

float TVolumeValueConverter::Step(float value, const TRange<float>& range, float steps, bool up) const {
  const float decibels = PositionToDb(value, range, mDisplayRange);
  if (decibels < kVolumeStepFloorDecibels) {
    return DbToLinear(kVolumeStepFloorDecibels);
  }
  const float size = DecibelStepSize(decibels) * steps;
  return up ? DbToPosition(decibels + size, range, mDisplayRange) - value
            : value - DbToPosition(decibels - size, range, mDisplayRange);
}

float TVolumeValueConverter::StepUp(float value, const TRange<float>& range) const {
  return Step(value, range, 1.0f, true);
}

float TVolumeValueConverter::StepDown(float value, const TRange<float>& range) const {
  return Step(value, range, 1.0f, false);
}

float TVolumeValueConverter::LargeStepUp(float value, const TRange<float>& range) const {
  return Step(value, range, 5.0f, true);
}

float TVolumeValueConverter::LargeStepDown(float value, const TRange<float>& range) const {
  return Step(value, range, 5.0f, false);
}

TString TVolumeValueConverter::ValueToString(float value, const TRange<float>& range) const {
  const float decibels = PositionToDb(value, range, mDisplayRange);
  if (decibels == kMinimumDecibels) {
    return TString("-INF") + UnitSuffix(decibels);
  }
  int decimals = mDecimals;
  if (decimals < 0) {
    const float magnitude = std::fabs(decibels);
    decimals = magnitude < 10.0f ? 3 : (magnitude < 100.0f ? 2 : 1);
  }
  const TString format = TString("%.") + IntToString(decimals, DefaultIntFormat()) + TString("f");
  return mPrefix + FloatToString(decibels, format) + UnitSuffix(decibels);
}

bool TVolumeValueConverter::StringToValue(float& value, const TString& text,
                                          const TRange<float>& range) const {
  if (text.FindNoCase(TString("INF")) >= 0) {
    value = 0.0f;
    return true;
  }
  float decibels = 0.0f;
  if (!StringToFloat(decibels, text, TString("%f"))) {
    return false;
  }
  value = DbToPosition(decibels, range, mDisplayRange);
  return true;
}
