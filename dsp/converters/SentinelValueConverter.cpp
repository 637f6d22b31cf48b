#include "dsp/converters/SentinelValueConverter.h"

#include <cmath>
#include <type_traits>

template <class T>
TSpecialValueValueConverter<T>::TSpecialValueValueConverter(const TRange<T>& displayRange,
                                                            const TString& unit, const TString& prefix,
                                                            T specialValue, const TString& specialText,
                                                            const TString& displayFormat,
                                                            const TString& parseFormat)
    : TValueConverter<T>(displayRange, unit, prefix, displayFormat, parseFormat),
      mSpecialValue(specialValue),
      mSpecialText(specialText) {}

template <class T>
TString TSpecialValueValueConverter<T>::ValueToString(T value, const TRange<T>& range) const {
  if (value == mSpecialValue) {
    return mSpecialText;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(value)) {
      return mSpecialText;
    }
  }
  return TValueConverter<T>::ValueToString(value, range);
}

template <class T>
bool TSpecialValueValueConverter<T>::StringToValue(T& value, const TString& text,
                                                   const TRange<T>& range) const {
  if (text.FindNoCase(mSpecialText) >= 0) {
    value = mSpecialValue;
    return true;
  }
  return TValueConverter<T>::StringToValue(value, text, range);
}

template class TSpecialValueValueConverter<int>;
template class TSpecialValueValueConverter<float>;
