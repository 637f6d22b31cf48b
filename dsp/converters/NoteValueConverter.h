#pragma once

// TNoteValueConverter<T> (T = int or float): the value is a note number and shows as its name
// with octave ("C-4", "C#5"); one value, the off value, shows "OFF". The display range is the
// range of valid notes, not a mapping: the value is the note itself. Steps are a semitone and
// an octave. Float values are cut toward zero to a whole note first (48.9 shows as "C-4").

#include "dsp/converters/ValueConverter.h"

template <class T>
class TNoteValueConverter : public TValueConverter<T> {
public:
  TNoteValueConverter(const TRange<T>& noteRange, T offValue);

  // "OFF" alone for the off value, else prefix, note name and the unit suffix.
  TString ValueToString(T value, const TRange<T>& range) const override;
  // NoteTextToNumber with the off value; no range mapping.
  bool StringToValue(T& value, const TString& text, const TRange<T>& range) const override;

  T OffValue() const { return mOffValue; }

private:
  T mOffValue;
};

extern template class TNoteValueConverter<int>;
extern template class TNoteValueConverter<float>;
