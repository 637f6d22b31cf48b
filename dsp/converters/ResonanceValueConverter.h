#pragma once

// TResonanceValueConverter: resonance as a percentage, 0 .. 100 % over the parameter's range
// with three decimals ("25.000 %"); the base converter with these settings.

#include "dsp/converters/ValueConverter.h"

class TResonanceValueConverter : public TValueConverter<float> {
public:
  TResonanceValueConverter();
};
