#pragma once

// TFrequencyValueConverter: a parameter whose value is a position inside its range, shown as a
// frequency in kHz along the exponential control curve (100^t − 1) / 99: a 20 Hz .. 20 kHz
// parameter shows 0.02 kHz at its bottom, 1.84 kHz at its middle and 20.00 kHz at its top.
// Cutoff converters of the filter devices derive from it and keep its texts.

#include "dsp/converters/ValueConverter.h"

class TFrequencyValueConverter : public TValueConverter<float> {
public:
  TFrequencyValueConverter(float minHz, float maxHz);

  TString ValueToString(float value, const TRange<float>& range) const override;
  // Texts below the display minimum read as the range's minimum.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};
