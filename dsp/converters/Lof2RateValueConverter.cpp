/*
 * Turns a rate into hertz along an exponential curve and typed hertz back through its inverse: 0.5
 * gives (4 - 1) / 15 = 0.2, shown as "4410 Hz", and 4410 reads back as 0.5.
 */
#include "dsp/converters/Lof2RateValueConverter.h"

#include "base/text/NumberFormatting.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLof2LowestHoldRate = 0.0009070294784580499;  // 20 Hz of 22050 Hz

}  // namespace

TLof2RateValueConverter::TLof2RateValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 22050.0f), TString(u"Hz"), TString(), TString(u"%.0f"),
                             DefaultFloatScanFormat()) {}

double TLof2RateValueConverter::HoldRate(double value) {
  return value == 0.0 ? 0.0 : (std::pow(10.0, 1.2041199826559248 * value) - 1.0) * 0.06666666666666667;
}

TString TLof2RateValueConverter::ValueToString(float value, const TRange<float>& /*range*/) const {
  // The floor acts on the text alone: values below about 0.0049 all show 20 Hz, yet a typed 20
  // reads as about 0.0049.
  const double hz = 22050.0 * std::max(HoldRate(value), kLof2LowestHoldRate);
  return DoubleToString(hz, TString(u"%.0lf Hz"));
}

bool TLof2RateValueConverter::StringToValue(float& value, const TString& text, const TRange<float>& /*range*/) const {
  double number = 0.0;
  if (!StringToDouble(number, text)) {
    return false;
  }
  const double h = number * 4.5351473922902495e-05;
  value = h == 0.0 ? 0.0f : static_cast<float>(std::log10(15.0 * h + 1.0) * 0.8304820237218405);
  return true;
}
