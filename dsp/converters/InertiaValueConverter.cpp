/*
 * Mirrors a value inside its range before the base class formats it and mirrors again after
 * parsing, with words in place of numbers at the two ends.
 */
#include "dsp/converters/InertiaValueConverter.h"

template <class T>
TInertiaValueConverter<T>::TInertiaValueConverter()
    : TValueConverter<T>(TRange<T>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                         TString(u"%g")) {}

template <class T>
TString TInertiaValueConverter<T>::ValueToString(T value, const TRange<T>& range) const {
  if (value <= range.Min()) {
    return TString(u"Slow");
  }
  if (value >= range.Max()) {
    return TString(u"Instant");
  }
  // In a range of 0 .. 1, 0.25 becomes 0.75 and shows as 75 percent.
  return TValueConverter<T>::ValueToString(range.Min() + range.Max() - value, range);
}

template <class T>
bool TInertiaValueConverter<T>::StringToValue(T& value, const TString& text, const TRange<T>& range) const {
  // Tested first, so text holding both words gives the minimum.
  if (text.FindNoCase(TString(u"Slow")) >= 0) {
    value = range.Min();
    return true;
  }
  if (text.FindNoCase(TString(u"Instant")) >= 0) {
    value = range.Max();
    return true;
  }
  T parsed = value;
  if (!TValueConverter<T>::StringToValue(parsed, text, range)) {
    return false;
  }
  // The mirror is its own inverse: 75 percent parses to 0.75 and returns to 0.25.
  value = range.Min() + range.Max() - parsed;
  return true;
}

template class TInertiaValueConverter<float>;
