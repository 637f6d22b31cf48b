#pragma once

// THexCharConverter: a byte shown as two upper-case hexadecimal digits ("0A", "FF"), with the
// prefix "0x" when asked for. The display range is 0..255; steps are 1 and 16 display units.
// Text to value cuts the prefix (any letter case) and reads at most two hexadecimal digits.
// Colour channel boxes use it.

#include "dsp/converters/ValueConverter.h"

class THexCharConverter : public TValueConverter<float> {
public:
  explicit THexCharConverter(bool withPrefix);

  // Prefix, the shown number cut to a whole byte as "%02X", then a blank and the unit when set.
  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};
