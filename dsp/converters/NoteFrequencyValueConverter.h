#pragma once

// TNoteFrequencyValueConverter: a parameter whose value is a position inside its range, shown
// as the note that position stands for, from C-0 at the bottom of the range to B-9 at the top
// (119 semitones spread over the range, rounded half away from zero).

#include "dsp/converters/ValueConverter.h"

class TNoteFrequencyValueConverter : public TValueConverter<float> {
public:
  TNoteFrequencyValueConverter();

  TString ValueToString(float value, const TRange<float>& range) const override;
  // A note name reads as its place in the range; "off" reads as note 120, a value above the
  // range's maximum, which is left to the caller to clamp.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};
