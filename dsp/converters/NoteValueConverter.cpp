/*
 * Writes and reads a note number as a name through the shared note functions, leaving out the base
 * class's range mapping; the valid notes come from the display range given at construction.
 */
#include "dsp/converters/NoteValueConverter.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/NoteNames.h"

#include <cmath>

namespace {

// The argument only selects the overload for T; its value is unused.
TString NoteConverterDisplayFormat(int) { return DefaultIntFormat(); }
TString NoteConverterDisplayFormat(float) { return DefaultFloatDisplayFormat(); }
TString NoteConverterParseFormat(int) { return DefaultIntFormat(); }
TString NoteConverterParseFormat(float) { return DefaultFloatScanFormat(); }

}  // namespace

template <class T>
TNoteValueConverter<T>::TNoteValueConverter(const TRange<T>& noteRange, T offValue)
    : TValueConverter<T>(noteRange, TString(), TString(), NoteConverterDisplayFormat(T()),
                         NoteConverterParseFormat(T())),
      mOffValue(offValue) {
  this->mSmallStep = 1;
  this->mLargeStep = 12;
}

template <class T>
TString TNoteValueConverter<T>::ValueToString(T value, const TRange<T>& range) const {
  // Float notes are whole notes: 48.9 is still C-4.
  const T note = std::is_same_v<T, float> ? static_cast<T>(std::trunc(value)) : value;
  // Tested after the cut, so with an off value of 120 a float 120.7 shows "OFF" too.
  if (note == mOffValue) {
    return TString("OFF");
  }
  return this->mPrefix + NoteNumberToText(note, this->mDisplayRange, mOffValue) +
         this->UnitSuffix(static_cast<double>(note));
}

template <class T>
bool TNoteValueConverter<T>::StringToValue(T& value, const TString& text, const TRange<T>& range) const {
  return NoteTextToNumber(value, text, mOffValue);
}

// The header declares these extern, so another T needs its own line in both files.
template class TNoteValueConverter<int>;
template class TNoteValueConverter<float>;
