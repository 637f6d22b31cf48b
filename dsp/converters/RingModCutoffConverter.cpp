/*
 * Shows a cutoff along the curve (20000^x - 1) / 19999 and reads typed hertz back through its
 * inverse: over a range of 0 .. 1, 0.5 gives about 0.00702, shown as "154.82 Hz", and that text
 * reads back as about 0.5.
 */
#include "dsp/converters/RingModCutoffConverter.h"

#include "base/text/NumberFormatting.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRingModInverseRange = 0.00005000250012500625;  // 1 / 19999
constexpr double kRingModLog10Range = 4.301029995663981;        // log10 20000
// Must stay the reciprocal of the constant above, or typed text would not return to its value.
constexpr double kRingModInverseLog10Range = 0.23250244732264946;
constexpr double kRingModLowestHz = 0.1;

}  // namespace

TRingModCutoffConverter::TRingModCutoffConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 22050.0f), TString(u"Hz"), TString(), TString(u"%.3f"),
                             TString(u"%g")) {}

double TRingModCutoffConverter::CurveOfValue(double x) {
  return x == 0.0 ? 0.0 : std::pow(10.0, x * kRingModLog10Range) * kRingModInverseRange - kRingModInverseRange;
}

TString TRingModCutoffConverter::ValueToString(float value, const TRange<float>& range) const {
  const double a = CurveOfValue(value);
  const double length = static_cast<double>(range.Max()) - static_cast<double>(range.Min());
  const double displayLength = static_cast<double>(mDisplayRange.Max()) - static_cast<double>(mDisplayRange.Min());
  double hz = (a - static_cast<double>(range.Min())) * displayLength / length + static_cast<double>(mDisplayRange.Min());
  // Raised before the format is chosen; over a range of 0 .. 1, value 0 shows "0.10 Hz", though a
  // typed 0.1 reads as about 0.009.
  hz = std::max(hz, kRingModLowestHz);
  const char16_t* format = hz >= 10000.0 ? u"%.0f Hz" : hz >= 1000.0 ? u"%.1f Hz" : u"%.2f Hz";
  return DoubleToString(hz, TString(format));
}

bool TRingModCutoffConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  // A separate variable leaves value untouched when the text fails to read.
  float share = 0.0f;
  if (!TValueConverter<float>::StringToValue(share, text, range)) {
    return false;
  }
  // Shares at or below 0 (a typed 0 Hz or less) are the bottom of the scale.
  value = share > 0.0f
              ? static_cast<float>(std::log10(19999.0 * static_cast<double>(share) + 1.0) * kRingModInverseLog10Range)
              : 0.0f;
  return true;
}
