/*
 * Turns stepped parameter values into whole-number text and back, and hands out fixed step sizes.
 * No method looks at the range it is given, so a parsed number comes back unclamped and the caller
 * must fit it to the range.
 */
#include "model/devices/FilterDeviceQuantizedValueConverter.h"

#include "base/text/NumberFormatting.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kQuantizedDragStep = 1.0f;
constexpr float kQuantizedFineDragStep = 10.0f;

}  // namespace

TFilterDeviceQuantizedValueConverter::TFilterDeviceQuantizedValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(u"%"), TString(), TString(u"%.3f"),
                             TString(u"%g")) {}

float TFilterDeviceQuantizedValueConverter::StepUp(float, const TRange<float>&) const { return kQuantizedDragStep; }
float TFilterDeviceQuantizedValueConverter::StepDown(float, const TRange<float>&) const { return kQuantizedDragStep; }
float TFilterDeviceQuantizedValueConverter::LargeStepUp(float, const TRange<float>&) const {
  return kQuantizedFineDragStep;
}
float TFilterDeviceQuantizedValueConverter::LargeStepDown(float, const TRange<float>&) const {
  return kQuantizedFineDragStep;
}

TString TFilterDeviceQuantizedValueConverter::ValueToString(float value, const TRange<float>&) const {
  // Halves away from zero; values beyond the int range (and NaN) are cut to its ends, 0.
  const double rounded = std::round(static_cast<double>(value));
  // Stays 0 for NaN, which fails all three tests below.
  int32_t whole = 0;
  // Both ends are tested before the cast, because converting a double outside the int32_t range is
  // undefined; 3e9 is written as 2147483647.
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    whole = std::numeric_limits<int32_t>::max();
  } else if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    whole = std::numeric_limits<int32_t>::min();
  } else if (rounded == rounded) {
    whole = static_cast<int32_t>(rounded);
  }
  return IntToString(whole, TString(u"%d"));
}

bool TFilterDeviceQuantizedValueConverter::StringToValue(float& value, const TString& text,
                                                         const TRange<float>&) const {
  // Parsed into a local, so that a text that does not read leaves the caller's value untouched.
  int32_t parsed = 0;
  if (!StringToInt(parsed, text, TString(u"%d"))) {
    return false;
  }
  value = static_cast<float>(parsed);
  return true;
}
