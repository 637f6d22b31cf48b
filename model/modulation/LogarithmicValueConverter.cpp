/*
 * Converts between parameter and display values through an exponential curve and its inverse, both
 * working on positions relative to their ranges.
 */
#include "model/modulation/LogarithmicValueConverter.h"

#include <cmath>

template <class T>
T TLogarithmicValueConverter<T>::ToDisplayValue(T value, const TRange<T>& range) const {
  const double a = (static_cast<double>(value) - range.Min()) / (static_cast<double>(range.Max()) - range.Min());
  // Subtracting 1 and dividing by 99 pins the ends: position 0 gives 0 and position 1 gives 1.
  const double b = a > 0.0 ? (std::pow(100.0, a) - 1.0) / 99.0 : 0.0;
  const TRange<T>& display = this->DisplayRange();
  return static_cast<T>(display.Min() + (static_cast<double>(display.Max()) - display.Min()) * b);
}

template <class T>
T TLogarithmicValueConverter<T>::FromDisplayValue(T displayValue, const TRange<T>& range) const {
  const TRange<T>& display = this->DisplayRange();
  const double b =
      (static_cast<double>(displayValue) - display.Min()) / (static_cast<double>(display.Max()) - display.Min());
  // Undoes the curve: b = 1/11 gives log10(10) / 2 = 0.5.
  const double c = b > 0.0 ? std::log10(99.0 * b + 1.0) / std::log10(100.0) : 0.0;
  return static_cast<T>(range.Min() + (static_cast<double>(range.Max()) - range.Min()) * c);
}

template class TLogarithmicValueConverter<float>;
