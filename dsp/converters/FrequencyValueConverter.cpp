/*
 * Bends a position along an exponential curve within the parameter's own range, then leaves
 * scaling to kHz and formatting to the base class. Typed text takes the reverse path: the base
 * class parses it, then the curve is undone.
 */
#include "dsp/converters/FrequencyValueConverter.h"

#include "base/text/NumberFormatting.h"

#include <cmath>

TFrequencyValueConverter::TFrequencyValueConverter(float minHz, float maxHz)
    : TValueConverter<float>(TRange<float>(minHz * 0.001f, maxHz * 0.001f), TString("kHz"), TString(),
                             TString("%.2f"), DefaultFloatScanFormat()) {}

TString TFrequencyValueConverter::ValueToString(float value, const TRange<float>& range) const {
  const double minimum = range.Min();
  const double span = static_cast<double>(range.Max()) - minimum;
  const double t = (static_cast<double>(value) - minimum) / span;
  // 10^(2t) equals 100^t. Halfway, t = 0.5 gives (10 − 1) / 99, about 0.091 of the span.
  const double curve = t > 0.0 ? (std::pow(10.0, 2.0 * t) - 1.0) / 99.0 : 0.0;
  return TValueConverter<float>::ValueToString(static_cast<float>(span * curve + minimum), range);
}

bool TFrequencyValueConverter::StringToValue(float& value, const TString& text,
                                             const TRange<float>& range) const {
  float linear = 0.0f;
  if (!TValueConverter<float>::StringToValue(linear, text, range)) {
    return false;
  }
  const double minimum = range.Min();
  const double span = static_cast<double>(range.Max()) - minimum;
  const double d = (static_cast<double>(linear) - minimum) / span;
  // Inverts the curve: d = 1/11 gives log10(10) / 2 = 0.5. The test keeps log10 away from zero and
  // negative arguments.
  const double curve = d > 0.0 ? std::log10(99.0 * d + 1.0) / 2.0 : 0.0;
  value = static_cast<float>(span * curve + minimum);
  return true;
}
