/*
 * Turns a float position into a name and typed text back into that position, counting from the
 * minimum of the range passed in. Stored values are list positions, so reordering the names
 * changes what they mean.
 */
#include "dsp/converters/EnumValueConverter.h"

#include "base/text/NumberFormatting.h"
#include "dsp/DspRounding.h"

#include <cmath>

// The count becomes a float before 1 is taken off, so an empty list gives a maximum of −1, not a
// wrapped unsigned number.
template <class T>
TEnumValueConverter<T>::TEnumValueConverter(const TStringDeque& names)
    : TValueConverter<T>(TRange<T>(0.0f, static_cast<float>(names.size()) - 1.0f), TString(), TString(),
                         DefaultFloatDisplayFormat(), DefaultFloatScanFormat()),
      mNames(names) {
  this->SetSteps(1.0f, 1.0f);
}

template <class T>
TString TEnumValueConverter<T>::ValueToString(T value, const TRange<T>& range) const {
  const int index = TruncateToInt(static_cast<double>(value) - static_cast<double>(range.Min()) + 0.5);
  if (index < 0 || index >= static_cast<int>(mNames.size())) {
    return TString("None");
  }
  return mNames[static_cast<size_t>(index)];
}

template <class T>
bool TEnumValueConverter<T>::StringToValue(T& value, const TString& text, const TRange<T>& range) const {
  TString trimmed = text;
  trimmed.Trim();
  int hit = -1;
  for (size_t i = 0; i < mNames.size() && hit < 0; ++i) {
    const TString& name = mNames[i];
    if (name.Length() == trimmed.Length() && trimmed.StartsWithNoCase(name)) {
      hit = static_cast<int>(i);
    }
  }
  // Entered only when no whole name matched. With "LP" listed before "LP Moog", the text "LP Moog
  // x" picks "LP".
  for (size_t i = 0; i < mNames.size() && hit < 0; ++i) {
    if (text.Find(mNames[i]) >= 0) {
      hit = static_cast<int>(i);
    }
  }
  if (hit < 0) {
    return false;
  }
  value = static_cast<float>(std::trunc(static_cast<double>(range.Min()) + hit + 0.5));
  return true;
}

template class TEnumValueConverter<float>;
