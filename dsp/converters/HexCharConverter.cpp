/*
 * Shows a parameter as a hexadecimal byte and reads such text back, using the base class's mapping
 * between parameter range and display range in both directions.
 */
#include "dsp/converters/HexCharConverter.h"

#include "base/text/NumberFormatting.h"
#include "dsp/DspRounding.h"

THexCharConverter::THexCharConverter(bool withPrefix)
    : TValueConverter<float>(TRange<float>(0.0f, 255.0f), TString(), withPrefix ? TString(u"0x") : TString(),
                             TString(u"%02X"), TString(u"%2X")) {
  SetSteps(1.0f, 16.0f);
}

// The fraction is cut, not rounded: a shown 254.9 reads "FE".
TString THexCharConverter::ValueToString(float value, const TRange<float>& range) const {
  const double shown = ToDisplayValue(value, range);
  // Outside the byte the digits would grow or wrap: the text stays two digits.
  const int byte = TruncateToInt(shown < 0.0 ? 0.0 : (shown > 255.0 ? 255.0 : shown));
  return mPrefix + IntToString(byte, mDisplayFormat) + UnitSuffix(shown);
}

bool THexCharConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  TString rest = text;
  rest.RemoveFirstNoCase(mPrefix);
  int32_t number = 0;
  // Parsing goes into a local, so failure leaves the value untouched. With the prefix on, "0x1F"
  // is read as "1F", display value 31.
  if (!StringToInt(number, rest, mParseFormat)) {
    return false;
  }
  value = FromDisplayValue(static_cast<float>(number), range);
  return true;
}
