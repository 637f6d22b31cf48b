#pragma once

// TPanValueConverter: a pan position (0.5 the centre) shown as "Center" or a left or right
// percentage: 0 is "50 L", 1 "50 R", 0.25 "25 L". The value's range plays no part; read values
// are neither clamped nor mapped.

#include "dsp/converters/ValueConverter.h"

class TPanValueConverter : public TValueConverter<float> {
public:
  TPanValueConverter();

  TString ValueToString(float value, const TRange<float>& range) const override;
  // "Center" (exact case) anywhere or "0" alone give 0.5; a text with an 'r' or 'R' (an 'l' or
  // 'L') must start with a whole number n of percent right (left).
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};
