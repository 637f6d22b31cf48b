#pragma once

// TEnumValueConverter<float>: a float parameter that selects one of a list of names, one name
// per whole value counted from the range's minimum (filter types, modes and like choices).

#include "dsp/converters/ValueConverter.h"

template <class T>
class TEnumValueConverter : public TValueConverter<T> {
  static_assert(std::is_same_v<T, float>, "enumeration converters exist for float");

public:
  // The names are copied; the display range is 0 .. count − 1 and both steps are 1.
  explicit TEnumValueConverter(const TStringDeque& names);

  // The name at (value − range minimum) rounded half up; "None" outside the list.
  TString ValueToString(T value, const TRange<T>& range) const override;
  // First a name equal to the trimmed text (any letter case), then a name found inside the
  // unchanged text (exact case), each in list order; the value is the name's whole number.
  bool StringToValue(T& value, const TString& text, const TRange<T>& range) const override;

  const TStringDeque& Names() const { return mNames; }

private:
  TStringDeque mNames;
};

extern template class TEnumValueConverter<float>;
