#include "model/modulation/SampleModulationMsConverter.h"

#include "base/text/NumberFormatting.h"

namespace {

constexpr double kMsConverterExponent = 3.0;

}  // namespace

TSampleModulationMsConverter::TSampleModulationMsConverter(const TRange<float>& displayRange)
    : TExponentialValueConverter<float>(displayRange, TString(u"ms"), TString(), TString(u"%.3f"), TString(u"%g"),
                                        kMsConverterExponent) {}

TString TSampleModulationMsConverter::ValueToString(float value, const TRange<float>& range) const {
  const float milliseconds = ToDisplayValue(value, range);
  const bool seconds = milliseconds >= 1000.0f;
  mShowedSeconds.store(seconds, std::memory_order_relaxed);
  if (milliseconds >= 10000.0f) {
    return FloatToString(milliseconds / 1000.0f, TString(u"%.2f")) + u" s";
  }
  if (seconds) {
    return FloatToString(milliseconds / 1000.0f, TString(u"%.3f")) + u" s";
  }
  if (milliseconds >= 10.0f) {
    return FloatToString(milliseconds, TString(u"%.0f")) + u" ms";
  }
  return FloatToString(milliseconds, TString(u"%.1f")) + u" ms";
}

bool TSampleModulationMsConverter::StringToValue(float& value, const TString& text,
                                                 const TRange<float>& range) const {
  float number = 0.0f;
  if (!StringToFloat(number, text, ParseFormat())) {
    return false;
  }
  TString trimmed = text;
  trimmed.Trim();
  bool inSeconds = ShowedSeconds();
  if (trimmed.EndsWithNoCase(TString(u"ms"))) {
    inSeconds = false;
  } else if (trimmed.EndsWithNoCase(TString(u"s"))) {
    inSeconds = true;
  }
  value = FromDisplayValue(inSeconds ? number * 1000.0f : number, range);
  return true;
}
