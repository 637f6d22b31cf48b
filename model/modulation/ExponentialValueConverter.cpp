/*
 * Maps a value to its position in the range, bends it with the exponent and spreads it over the
 * display range; the way back applies the inverse root.
 */
#include "model/modulation/ExponentialValueConverter.h"

#include <cmath>

template <class T>
T TExponentialValueConverter<T>::ToDisplayValue(T value, const TRange<T>& range) const {
  const double a = (static_cast<double>(value) - range.Min()) / (static_cast<double>(range.Max()) - range.Min());
  const TRange<T>& display = this->DisplayRange();
  return static_cast<T>(display.Min() + (static_cast<double>(display.Max()) - display.Min()) * std::pow(a, mExponent));
}

template <class T>
T TExponentialValueConverter<T>::FromDisplayValue(T displayValue, const TRange<T>& range) const {
  const TRange<T>& display = this->DisplayRange();
  const double b =
      (static_cast<double>(displayValue) - display.Min()) / (static_cast<double>(display.Max()) - display.Min());
  // The negation also catches the NaN that an empty display range gives for 0 / 0.
  if (!(b > 0.0)) {
    return range.Min();
  }
  return static_cast<T>(range.Min() + (static_cast<double>(range.Max()) - range.Min()) * std::pow(b, 1.0 / mExponent));
}

// The members are defined here, so only types instantiated here will link.
template class TExponentialValueConverter<float>;
