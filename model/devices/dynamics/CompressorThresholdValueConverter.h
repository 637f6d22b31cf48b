#pragma once

// TCompressorThresholdValueConverter: the compressor's threshold, stored as log2 of a level in
// the engine's sample scale (full scale 32767, so 0 is about -90.31 dB and 15 about 0 dB) and
// shown and typed in dB with two decimals ("-20.00 dB"). Typed levels are limited to the
// threshold's range 0 .. 15: "-200" dB and below (no level at all) give 0, levels above 0 dB
// give 15, so the compressor never sees a threshold it cannot compute with.

#include "dsp/converters/ValueConverter.h"

class TCompressorThresholdValueConverter : public TValueConverter<float> {
public:
  static constexpr float kFullScale = 32767.0f;
  static constexpr float kMinimum = 0.0f;
  static constexpr float kMaximum = 15.0f;

  TCompressorThresholdValueConverter();

  TString ValueToString(float value, const TRange<float>& range) const override;
  // False, with the value untouched, when no number is read.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // The log2 threshold of a level in dB (-200 and below: no level), before the range limit.
  static float DecibelsToThreshold(float decibels);
  // A threshold inside 0 .. 15; NaN gives 0.
  static float LimitThreshold(float threshold);
};
