#pragma once

// TSpecialValueValueConverter<T> (T = int or float): a converter that shows one chosen value as
// a fixed text ("Auto", "Off", "None", "LIMIT") and reads any text that holds that text (any
// letter case) back as the value; every other value is shown and read as by the base. The
// special value need not lie in the range. A float NaN, unordered with every value, shows the
// special text too.

#include "dsp/converters/ValueConverter.h"

template <class T>
class TSpecialValueValueConverter : public TValueConverter<T> {
  static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>, "special-value converters exist for int and float");

public:
  TSpecialValueValueConverter(const TRange<T>& displayRange, const TString& unit, const TString& prefix,
                              T specialValue, const TString& specialText, const TString& displayFormat,
                              const TString& parseFormat);

  // The special value gives the special text alone: no prefix, unit or range mapping.
  TString ValueToString(T value, const TRange<T>& range) const override;
  // A text holding the special text anywhere gives the special value; an empty special text
  // never matches.
  bool StringToValue(T& value, const TString& text, const TRange<T>& range) const override;

  T SpecialValue() const { return mSpecialValue; }
  const TString& SpecialText() const { return mSpecialText; }

private:
  T mSpecialValue;
  TString mSpecialText;
};

extern template class TSpecialValueValueConverter<int>;
extern template class TSpecialValueValueConverter<float>;
