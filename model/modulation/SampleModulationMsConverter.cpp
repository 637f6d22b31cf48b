/*
 * Writes and reads modulation times through two free functions that know only milliseconds and
 * units. The converter adds the curve between stored value and milliseconds, and carries the unit
 * of the last text from ValueToString over to StringToValue.
 */
#include "model/modulation/SampleModulationMsConverter.h"

#include "base/text/NumberFormatting.h"

namespace {

constexpr double kMsConverterExponent = 3.0;

}  // namespace

TSampleModulationMsConverter::TSampleModulationMsConverter(const TRange<float>& displayRange)
    : TExponentialValueConverter<float>(displayRange, TString(u"ms"), TString(), TString(u"%.3f"), TString(u"%g"),
                                        kMsConverterExponent) {}

TString ModulationTimeText(float milliseconds, bool& inSeconds) {
  inSeconds = milliseconds >= 1000.0f;
  // The limits are tested from the largest down, because 12000 also satisfies inSeconds: it must
  // be caught here to read "12.00 s", while 1500 falls through to "1.500 s".
  if (milliseconds >= 10000.0f) {
    return FloatToString(milliseconds / 1000.0f, TString(u"%.2f")) + u" s";
  }
  if (inSeconds) {
    return FloatToString(milliseconds / 1000.0f, TString(u"%.3f")) + u" s";
  }
  if (milliseconds >= 10.0f) {
    return FloatToString(milliseconds, TString(u"%.0f")) + u" ms";
  }
  return FloatToString(milliseconds, TString(u"%.1f")) + u" ms";
}

bool ParseModulationTimeText(float& milliseconds, const TString& text, const TString& parseFormat,
                             bool bareNumbersInSeconds) {
  float number = 0.0f;
  if (!StringToFloat(number, text, parseFormat)) {
    return false;
  }
  TString trimmed = text;
  trimmed.Trim();
  bool inSeconds = bareNumbersInSeconds;
  // "ms" has to be tested before "s", since it ends in "s" too: in the other order "250 ms" would
  // be taken as seconds and give 250000.
  if (trimmed.EndsWithNoCase(TString(u"ms"))) {
    inSeconds = false;
  } else if (trimmed.EndsWithNoCase(TString(u"s"))) {
    inSeconds = true;
  }
  milliseconds = inSeconds ? number * 1000.0f : number;
  return true;
}

TString TSampleModulationMsConverter::ValueToString(float value, const TRange<float>& range) const {
  bool seconds = false;
  TString text = ModulationTimeText(ToDisplayValue(value, range), seconds);
  // The store happens in a const method, hence the mutable member. Relaxed order is enough because
  // no other data is published through the flag.
  mShowedSeconds.store(seconds, std::memory_order_relaxed);
  return text;
}

bool TSampleModulationMsConverter::StringToValue(float& value, const TString& text,
                                                 const TRange<float>& range) const {
  float milliseconds = 0.0f;
  if (!ParseModulationTimeText(milliseconds, text, ParseFormat(), ShowedSeconds())) {
    return false;
  }
  value = FromDisplayValue(milliseconds, range);
  return true;
}
