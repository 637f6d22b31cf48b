#pragma once

// TInertiaValueConverter<float>: the display of the filter devices' "Inertia" parameters, a
// smoothing coefficient between the parameter's minimum (slowest) and maximum (instant). The
// percentage shown runs the other way round, 100 × (max − v) / (max − min) " %", so a high
// percentage means slow smoothing; the ends read "Slow" and "Instant", and those words (any
// letter case, anywhere in the text) are understood when typed.
//
// Built like every converter (display range 0 .. 100, unit "%", "%.3f" / "%g"); holds nothing
// else, so any thread may use it once it is handed out.

#include "dsp/converters/ValueConverter.h"

template <class T>
class TInertiaValueConverter : public TValueConverter<T> {
  static_assert(std::is_same_v<T, float>, "inertia converters exist for float");

public:
  TInertiaValueConverter();

  // "Slow" at or below the minimum, "Instant" at or above the maximum, else the mirrored
  // percentage.
  TString ValueToString(T value, const TRange<T>& range) const override;
  // "Slow" gives the minimum, "Instant" the maximum; a number is a percentage, mirrored back.
  // False, with the value untouched, when the text holds neither word nor number.
  bool StringToValue(T& value, const TString& text, const TRange<T>& range) const override;
};

extern template class TInertiaValueConverter<float>;
