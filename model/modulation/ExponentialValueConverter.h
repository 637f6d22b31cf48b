#pragma once

// TExponentialValueConverter<float>: a converter whose display value follows a power e of the
// parameter's position in its range: dmin + (dmax - dmin) * a^e. With e = 3 the middle of the
// range shows an eighth of the display span, so short times get most of a control's travel.
//
// A display value at or below the bottom of the display range reads back as the parameter
// minimum: a typed negative time never makes a root of a negative number.

#include "dsp/converters/ValueConverter.h"

template <class T>
class TExponentialValueConverter : public TValueConverter<T> {
public:
  TExponentialValueConverter(const TRange<T>& displayRange, const TString& unit, const TString& prefix,
                             const TString& displayFormat, const TString& parseFormat, double exponent)
      : TValueConverter<T>(displayRange, unit, prefix, displayFormat, parseFormat), mExponent(exponent) {}

  T ToDisplayValue(T value, const TRange<T>& range) const override;
  T FromDisplayValue(T displayValue, const TRange<T>& range) const override;

  double Exponent() const { return mExponent; }

private:
  double mExponent;
};

extern template class TExponentialValueConverter<float>;
