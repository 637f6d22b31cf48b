/*
 * Translates between stored 0 .. 1 positions and the ratio or time a user reads and types. Both
 * converters follow the same path: ValueToString applies a curve and joins prefix, number and
 * unit, while StringToValue strips the prefix, parses the number and applies the inverse curve. A
 * curve and its inverse must be changed together, or a shown text typed back would move the
 * parameter.
 */
#include "model/devices/dynamics/BusCompressorConverters.h"

#include "base/text/NumberFormatting.h"

#include <cmath>

namespace {

// The text without the first occurrence of the prefix, as typed numbers are read.
TString BusCompressorNumberText(const TString& text, const TString& prefix) {
  TString number = text;
  if (!prefix.IsEmpty()) {
    number.RemoveFirstNoCase(prefix);
  }
  return number;
}

TString BusCompressorText(const TString& prefix, float shown, const TString& format, const TString& unit) {
  TString text = prefix + FloatToString(shown, format);
  if (!unit.IsEmpty()) {
    text += TString(" ") + unit;
  }
  return text;
}

}  // namespace

TBusCompressorRatioConverter::TBusCompressorRatioConverter(const TRange<float>& displayRange)
    : TValueConverter<float>(displayRange, TString(":1"), TString(), TString("%.3f"), DefaultFloatScanFormat()) {}

TString TBusCompressorRatioConverter::ValueToString(float value, const TRange<float>& range) const {
  // Position 0.5 gives 1 / (1 - 0.475) = 1.905, and position 1 gives 1 / 0.05 = 20. The factor
  // 0.95 keeps the divisor above zero over the whole 0 .. 1 range.
  const float ratio = 1.0f / (1.0f - value * 0.95f);
  return BusCompressorText(mPrefix, ratio, TString("%.3f"), mUnit);
}

bool TBusCompressorRatioConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  float ratio = 0.0f;
  // On unreadable text the function leaves before value is written, so the caller's value
  // survives.
  if (!StringToFloat(ratio, BusCompressorNumberText(text, mPrefix), TString("%f"))) {
    return false;
  }
  // Inverse of the display formula, with 1.0526316 = 1 / 0.95. A typed 4 gives (0.25 - 1) ×
  // -1.0526316 = 0.789. A typed 0 divides to infinity, becomes minus infinity and is limited to 0.
  value = LimitPosition((1.0f / ratio - 1.0f) * -1.0526316f);
  return true;
}

float TBusCompressorRatioConverter::LimitPosition(float position) {
  // fmax has to run first: it returns the 0 when the position is NaN, whereas an inner fmin would
  // turn NaN into 1.
  return std::fmin(std::fmax(position, 0.0f), 1.0f);
}

TBusCompressorMsConverter::TBusCompressorMsConverter(const TRange<float>& displayRange)
    : TValueConverter<float>(displayRange, TString("ms"), TString(), TString("%.3f"), DefaultFloatScanFormat()) {}

TString TBusCompressorMsConverter::ValueToString(float value, const TRange<float>& range) const {
  // Squaring gives short times more of the travel: with a display range of 1 .. 2000, position 0.5
  // shows 1 + 1999 × 0.25 = 500.75 ms.
  const float shown = mDisplayRange.Min() + (mDisplayRange.Max() - mDisplayRange.Min()) * value * value;
  return BusCompressorText(mPrefix, shown, TString("%.2f"), mUnit);
}

bool TBusCompressorMsConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  float shown = 0.0f;
  if (!StringToFloat(shown, BusCompressorNumberText(text, mPrefix), TString("%f"))) {
    return false;
  }
  const float minimum = mDisplayRange.Min();
  // The comparison keeps a negative number out of the square root and sends NaN to the minimum as
  // well. With 1 .. 2000, a typed 50 gives sqrt(49 / 1999) = 0.1566.
  value = shown > minimum ? std::sqrt((shown - minimum) / (mDisplayRange.Max() - minimum)) : range.Min();
  return true;
}
