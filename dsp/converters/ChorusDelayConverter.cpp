/*
 * Maps a control value to milliseconds along a square curve and back through the root. Over 0 ..
 * 1000 a value of 0.5 shows as "250.00 ms", and 250 reads back as sqrt(0.25) = 0.5.
 */
#include "dsp/converters/ChorusDelayConverter.h"

#include "base/text/NumberFormatting.h"

#include <cmath>

TChorusDelayConverter::TChorusDelayConverter(const TRange<float>& displayRange)
    : TValueConverter<float>(displayRange, TString(u"ms"), TString(), TString(u"%.3f"), TString(u"%g")) {}

TString TChorusDelayConverter::ValueToString(float value, const TRange<float>& /*range*/) const {
  const float minimum = mDisplayRange.Min();
  const float maximum = mDisplayRange.Max();
  const float shown = minimum + (maximum - minimum) * value * value;
  TString text = mPrefix;
  text += FloatToString(shown, TString(u"%.2f"));
  if (!mUnit.IsEmpty()) {
    text += TString(u" ");
    text += mUnit;
  }
  return text;
}

bool TChorusDelayConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  TString number = text;
  if (!mPrefix.IsEmpty()) {
    number.RemoveFirstNoCase(mPrefix);
  }
  float shown = 0.0f;
  // On failure value is left unwritten. Only the prefix was removed; a typed unit is still in the
  // text.
  if (!StringToFloat(shown, number, TString(u"%f"))) {
    return false;
  }
  const float minimum = mDisplayRange.Min();
  const float maximum = mDisplayRange.Max();
  // The comparison keeps a negative number out of the root.
  value = shown > minimum ? std::sqrt((shown - minimum) / (maximum - minimum)) : range.Min();
  return true;
}
