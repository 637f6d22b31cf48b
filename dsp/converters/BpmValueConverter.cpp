/*
 * Formats a tempo with its own two number formats instead of the display format handed to the
 * constructor, then adds prefix and unit.
 */
#include "dsp/converters/BpmValueConverter.h"

#include "base/text/NumberFormatting.h"

#include <cmath>

TBpmValueConverter::TBpmValueConverter(const TRange<float>& displayRange, const TString& unit, const TString& prefix,
                                       const TString& displayFormat, const TString& parseFormat)
    : TValueConverter<float>(displayRange, unit, prefix, displayFormat, parseFormat) {}

TBpmValueConverter::~TBpmValueConverter() = default;

TString TBpmValueConverter::ValueToString(float value, const TRange<float>& range) const {
  const float shown = ToDisplayValue(value, range);
  // Tested before rounding: 120 shows as "120", but 119.98 is not whole and shows as "120.0".
  const bool whole = std::floor(shown) == shown;
  TString text = Prefix();
  text += FloatToString(shown, TString(whole ? "%.0f" : "%.1f"));
  if (!Unit().IsEmpty()) {
    text += TString(" ");
    text += Unit();
  }
  return text;
}
