#pragma once

// The Bus Compressor's own texts. TBusCompressorRatioConverter shows a 0..1 position as the
// ratio 1 / (1 - 0.95 × position) ("1.250 :1") and reads a typed ratio back, limited to the
// positions 0 .. 1 (ratios below 1, "0" among them, give 0; above 20 give 1).
// TBusCompressorMsConverter shows a 0..1 position as min + (max - min) × position² ms of its
// display range with two decimals and reads a typed time back through the square root (times
// at or below the display minimum give the parameter's minimum).

#include "dsp/converters/ValueConverter.h"

class TBusCompressorRatioConverter : public TValueConverter<float> {
public:
  explicit TBusCompressorRatioConverter(const TRange<float>& displayRange);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // A position inside 0 .. 1; NaN gives 0.
  static float LimitPosition(float position);
};

class TBusCompressorMsConverter : public TValueConverter<float> {
public:
  explicit TBusCompressorMsConverter(const TRange<float>& displayRange);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};
