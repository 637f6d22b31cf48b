/*
 * Shows a pan value as its distance from 0.5 in whole percent with a side letter, and reads such
 * text back: 0.75 gives "25 R", which reads as 0.25 + 0.5.
 */
#include "dsp/converters/PanValueConverter.h"

#include "base/text/NumberFormatting.h"
#include "dsp/DspRounding.h"

TPanValueConverter::TPanValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(), TString(), DefaultFloatDisplayFormat(),
                             DefaultFloatScanFormat()) {}

TString TPanValueConverter::ValueToString(float value, const TRange<float>& range) const {
  if (value > 0.5f) {
    // Adding 0.5 before the cut rounds to the nearest percent, so 0.502 shows "0 R", not "Center".
    return IntToString(TruncateToInt((static_cast<double>(value) - 0.5) * 100.0 + 0.5), DefaultIntFormat()) +
           TString(" R");
  }
  if (value < 0.5f) {
    return IntToString(TruncateToInt((0.5 - static_cast<double>(value)) * 100.0 + 0.5), DefaultIntFormat()) +
           TString(" L");
  }
  return TString("Center");
}

bool TPanValueConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  // Must come before the side letters, since "Center" holds an 'r' and would count as right.
  if (text.Find(TString("Center")) >= 0) {
    value = 0.5f;
    return true;
  }
  TString trimmed = text;
  trimmed.Trim();
  if (trimmed == "0") {
    value = 0.5f;
    return true;
  }
  // A text with both letters counts as right.
  const bool right = text.FindNoCase(TString("r")) >= 0;
  if (!right && text.FindNoCase(TString("l")) < 0) {
    return false;
  }
  int32_t percent = 0;
  if (!StringToInt(percent, text, DefaultIntFormat())) {
    return false;
  }
  const double offset = static_cast<double>(percent) / 100.0;
  value = static_cast<float>(right ? offset + 0.5 : 0.5 - offset);
  return true;
}
