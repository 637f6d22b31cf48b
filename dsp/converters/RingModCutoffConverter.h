#pragma once

// TRingModCutoffConverter: the "Frequency" of the legacy "RingMod". The parameter value x
// (0 .. 1) stands for (20000^x − 1) / 19999 of the display range 0 .. 22050 Hz, at least 0.1 Hz:
// shown with no decimals from 10 kHz, one from 1 kHz and two below ("440.00 Hz"). A typed
// frequency reads back through the inverse curve.

#include "dsp/converters/ValueConverter.h"

class TRingModCutoffConverter : public TValueConverter<float> {
public:
  TRingModCutoffConverter();

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // (20000^x − 1) / 19999, 0 for x = 0: the share of the display range a value stands for.
  static double CurveOfValue(double x);
};
