#pragma once

// TBpmValueConverter: a tempo in beats per minute shows without decimals when it is whole
// ("120") and with one decimal otherwise ("120.5"); everything else is the base converter's.

#include "dsp/converters/ValueConverter.h"

class TBpmValueConverter : public TValueConverter<float> {
public:
  TBpmValueConverter(const TRange<float>& displayRange, const TString& unit, const TString& prefix,
                     const TString& displayFormat, const TString& parseFormat);
  ~TBpmValueConverter() override;

  TString ValueToString(float value, const TRange<float>& range) const override;
};
