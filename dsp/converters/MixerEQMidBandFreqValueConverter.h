#pragma once

// The mixer EQ's mid-band frequency: a 0..1 value shown as 400 + 3000 × value² whole hertz
// (the middle of the range is 1150 Hz), the square law of the kernel's band centre. The mixer
// EQ kernel names it as its nested TMidBandFreqValueConverter.

#include "dsp/converters/ValueConverter.h"

class TMixerEQMidBandFreqValueConverter : public TValueConverter<float> {
public:
  TMixerEQMidBandFreqValueConverter();

  // The base mapping of the squared value.
  float ToDisplayValue(float value, const TRange<float>& range) const override;
  // The square root of the base mapping; shown values below the display range read as 0.
  float FromDisplayValue(float displayValue, const TRange<float>& range) const override;
};
