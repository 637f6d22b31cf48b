#pragma once

// TLof2RateValueConverter: the "Rate" of "LofiMat 2". The parameter value x (0 .. 1) is the
// hold rate a = (16^x - 1) / 15 of 22050 Hz, shown as "%.0lf Hz" with at least 20 Hz (Rate 0
// reads "20 Hz", Rate 1 "22050 Hz"). A typed rate reads back through the exact inverse
// log16(15 h + 1) of h = Hz / 22050, without the 20 Hz floor and unclamped (the parameter
// clamps); text after the number, such as the unit, is ignored.

#include "dsp/converters/ValueConverter.h"

class TLof2RateValueConverter : public TValueConverter<float> {
public:
  TLof2RateValueConverter();

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // The hold rate (16^x - 1) / 15 of a value, 0 for 0 (no floor).
  static double HoldRate(double value);
};
