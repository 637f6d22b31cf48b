#pragma once

// TLogarithmicValueConverter<float>: a converter whose display value grows along a
// logarithmic curve of the parameter value: the middle of the value range shows 9/99 of the
// way through the display range, (100^a - 1) / 99 for the position a. Used where a wide range
// needs fine control at its bottom (LFO speeds in Hertz). Built like a plain converter.
//
// Display values below the bottom of the display range read back as the parameter minimum;
// neither direction clamps above the top.

#include "dsp/converters/ValueConverter.h"

template <class T>
class TLogarithmicValueConverter : public TValueConverter<T> {
public:
  using TValueConverter<T>::TValueConverter;

  T ToDisplayValue(T value, const TRange<T>& range) const override;
  T FromDisplayValue(T displayValue, const TRange<T>& range) const override;
};

extern template class TLogarithmicValueConverter<float>;
