/*
 * Converts the compressor's threshold between its stored log2 form and dB text. Display goes from
 * log2 to a level relative to full scale and then to dB; typed input takes the reverse path and
 * ends in LimitThreshold, which the device's chunk reader also uses. Neither direction uses the
 * range argument or the display range given to the base.
 */
#include "model/devices/dynamics/CompressorThresholdValueConverter.h"

#include "base/text/NumberFormatting.h"

#include <cmath>

namespace {

// Equals 20 / ln(10), so a natural logarithm becomes dB: ln(0.1) × 8.6859 = -20.
constexpr double kThresholdDecibelsPerNaturalLog = 8.685889638065035;
constexpr float kThresholdNaturalLogOfTwo = 0.6931472f;

}  // namespace

TCompressorThresholdValueConverter::TCompressorThresholdValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString("dB"), TString(), TString("%.3f"),
                             DefaultFloatScanFormat()) {
  SetSteps(0.01f, 0.1f);
}

TString TCompressorThresholdValueConverter::ValueToString(float value, const TRange<float>& range) const {
  // Stored 11.678 gives 3276.7 / 32767 = 0.1, shown as -20.00 dB. Stored 15 gives 32768 / 32767, a
  // hair above full scale, which still rounds to 0.00.
  const float level = std::exp2(value) * (1.0f / kFullScale);
  // Stays in place for levels of 1e-12 or less and for NaN, so the logarithm never receives zero.
  double decibels = -200.0;
  if (level == 1.0f) {
    decibels = 0.0;
  } else if (level > 1e-12f) {
    decibels = std::log(static_cast<double>(level)) * kThresholdDecibelsPerNaturalLog;
  }
  TString text = mPrefix + FloatToString(static_cast<float>(decibels), TString("%.2f"));
  if (!mUnit.IsEmpty()) {
    text += TString(" ") + mUnit;
  }
  return text;
}

bool TCompressorThresholdValueConverter::StringToValue(float& value, const TString& text,
                                                       const TRange<float>& range) const {
  TString number = text;
  if (!mPrefix.IsEmpty()) {
    number.RemoveFirstNoCase(mPrefix);
  }
  float decibels = 0.0f;
  if (!StringToFloat(decibels, number, TString("%f"))) {
    return false;
  }
  // The limit has to come after the conversion, which returns minus infinity for -200 dB and
  // below.
  value = LimitThreshold(DecibelsToThreshold(decibels));
  return true;
}

float TCompressorThresholdValueConverter::DecibelsToThreshold(float decibels) {
  float level = 0.0f;
  if (decibels == 0.0f) {
    level = 1.0f;
  } else if (decibels > -200.0f) {
    level = static_cast<float>(std::exp(static_cast<double>(decibels) * (std::log(10.0) / 20.0)));
  }
  // Dividing by ln(2) turns the natural logarithm into log2. For -20 dB: ln(0.1 × 32767) = 8.0946,
  // divided by 0.6931 gives 11.678. For 0 dB the result is just under 15.
  return std::log(level * kFullScale) / kThresholdNaturalLogOfTwo;
}

float TCompressorThresholdValueConverter::LimitThreshold(float threshold) {
  // With fmax innermost, both NaN and minus infinity come out as 0.
  return std::fmin(std::fmax(threshold, kMinimum), kMaximum);
}
