/*
 * Spreads 119 semitones over the parameter's range and lets the shared note functions write and
 * read the name: over a range of 0 .. 1, 0.5 is 59.5, rounds to 60 and shows "C-5", which reads
 * back as 60 / 119, about 0.504.
 */
#include "dsp/converters/NoteFrequencyValueConverter.h"

#include "base/text/NumberFormatting.h"
#include "dsp/DspRounding.h"
#include "dsp/converters/NoteNames.h"

namespace {

constexpr int kNoteFrequencyTopNote = 119;
// Lies one above the top note, so no position inside the range shows "OFF".
constexpr int kNoteFrequencyOffNote = 120;

}  // namespace

TNoteFrequencyValueConverter::TNoteFrequencyValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 119.0f), TString(), TString(), TString("%.2f"),
                             DefaultFloatScanFormat()) {}

TString TNoteFrequencyValueConverter::ValueToString(float value, const TRange<float>& range) const {
  // The range must have a length other than zero, as it is the divisor here.
  const double minimum = range.Min();
  const double t = (static_cast<double>(value) - minimum) / (static_cast<double>(range.Max()) - minimum) *
                   kNoteFrequencyTopNote;
  return NoteNumberToText(RoundToInt(t), TRange<int>(0, kNoteFrequencyTopNote), kNoteFrequencyOffNote);
}

bool TNoteFrequencyValueConverter::StringToValue(float& value, const TString& text,
                                                 const TRange<float>& range) const {
  int note = 0;
  if (!NoteTextToNumber(note, text, kNoteFrequencyOffNote)) {
    return false;
  }
  const double minimum = range.Min();
  value = static_cast<float>(static_cast<double>(note) / kNoteFrequencyTopNote *
                                 (static_cast<double>(range.Max()) - minimum) +
                             minimum);
  return true;
}
