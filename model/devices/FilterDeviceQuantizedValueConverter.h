#pragma once

// TFilterDeviceQuantizedValueConverter: the shared converter of stepped (Quantized) device
// parameters: whole numbers, written rounded halves away from zero ("3" for 2.5, "-3" for
// -2.5) and read as integers, stepped by 1 and by 10.

#include "dsp/converters/ValueConverter.h"

class TFilterDeviceQuantizedValueConverter : public TValueConverter<float> {
public:
  TFilterDeviceQuantizedValueConverter();

  float StepUp(float value, const TRange<float>& range) const override;
  float StepDown(float value, const TRange<float>& range) const override;
  float LargeStepUp(float value, const TRange<float>& range) const override;
  float LargeStepDown(float value, const TRange<float>& range) const override;
  TString ValueToString(float value, const TRange<float>& range) const override;
  // An integer read with "%d"; false when there is none.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};
