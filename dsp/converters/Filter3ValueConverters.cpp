/*
 * Translates a filter type into the code of either filter design, and a Q parameter into the
 * design's Q and back. Each design has its own code set and its own pair of maps. A Q converter
 * holds one code and one such pair, applies the forward map before the base class formats a
 * number, and applies the backward map after the base class has parsed one.
 */
#include "dsp/converters/Filter3ValueConverters.h"

#include <algorithm>
#include <cmath>

namespace {

// 14^0.25 / 14.
constexpr double kFilter3QCurve = 0.13816688716197636;

// Rounding leaves 14 − 14^0.25 / k a hair below 0, which would show as "-0.000": a Q is never
// negative.
double FallingQ(double value) {
  // The inner max keeps pow from giving NaN for a negative base with a fractional exponent. A
  // value of 0 gives 14, 1 gives about 6.76 and 14 gives 0.
  return std::max(0.0, 14.0 - std::pow(std::max(0.0, value), 0.25) / kFilter3QCurve);
}
// Solves FallingQ for its input: q = 14 gives 0, and q = 0 gives (14^0.25)^4 = 14.
double FallingQToParameter(double q) { return std::pow(std::max(0.0, (14.0 - q) * kFilter3QCurve), 4.0); }
// 2744 is 14 cubed, so 14 maps to 38416 / 2744 = 14 and 7 to 0.875. Inputs below about 1.29 all
// land on the 0.001 floor.
double NotchQ(double value) { return std::max(0.001, std::pow(std::max(0.0, value), 4.0) / 2744.0); }
double NotchQToParameter(double q) { return std::pow(std::max(0.0, 2744.0 * q), 0.25); }

}  // namespace

int32_t Filter3TypeToRbjType(int32_t filter3Type) {
  static constexpr int32_t kRbjTypes[] = {0, 8, 3, 4, 7, 1};
  return filter3Type >= 1 && filter3Type <= 5 ? kRbjTypes[filter3Type] : 0;
}

int32_t Filter3TypeToButterworthType(int32_t filter3Type) {
  static constexpr int32_t kButterworthTypes[] = {0, 4, 2, 3, 5, 1};
  return filter3Type >= 1 && filter3Type <= 5 ? kButterworthTypes[filter3Type] : 0;
}

// These codes are not the Butterworth ones: 3 is a band-pass here but the band-stop there, so a
// code must stay with the maps of its own design.
double RbjQFromParameter(int32_t rbjType, double value) {
  switch (rbjType) {
    case 0:
    case 1:
      return value + 1.0;
    case 2:
    case 3:
      return FallingQ(value);
    case 4:
      return NotchQ(value);
    case 7:
    case 8:
      // The way back is the identity for shelves, so a typed 0.5 is stored as 0.5 and shown as 1.
      return std::max(1.0, value);
    default:
      return value;
  }
}

double RbjQToParameter(int32_t rbjType, double q) {
  switch (rbjType) {
    case 0:
    case 1:
      return q - 1.0;
    case 2:
    case 3:
      return FallingQToParameter(q);
    case 4:
      return NotchQToParameter(q);
    default:
      return q;
  }
}

double ButterworthQFromParameter(int32_t butterworthType, double value) {
  if (butterworthType == 2) {
    return FallingQ(value);
  }
  return butterworthType == 3 ? NotchQ(value) : value;
}

double ButterworthQToParameter(int32_t butterworthType, double q) {
  if (butterworthType == 2) {
    return FallingQToParameter(q);
  }
  return butterworthType == 3 ? NotchQToParameter(q) : q;
}

TFilter3CutoffValueConverter::TFilter3CutoffValueConverter() : TFrequencyValueConverter(0.0f, 22050.0f) {}

TFilter3QValueConverter::TFilter3QValueConverter(int32_t filterType, TQMap fromParameter, TQMap toParameter)
    : TValueConverter<float>(TRange<float>(0.0f, 14.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")),
      mFilterType(filterType),
      mFromParameter(fromParameter),
      mToParameter(toParameter) {}

TString TFilter3QValueConverter::ValueToString(float value, const TRange<float>& range) const {
  return TValueConverter<float>::ValueToString(static_cast<float>(mFromParameter(mFilterType, value)), range);
}

bool TFilter3QValueConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  float parsed = 0.0f;
  if (!TValueConverter<float>::StringToValue(parsed, text, range)) {
    return false;
  }
  // The limit applies to the design Q, before the backward map. For the notch, a typed 20 becomes
  // 14 and is stored as (2744 × 14)^0.25 = 14.
  const double limited = parsed > 14.0f ? 14.0 : (parsed < 0.0f ? 0.0 : static_cast<double>(parsed));
  value = static_cast<float>(mToParameter(mFilterType, limited));
  return true;
}

TFilter3BiquadRbjQValueConverter::TFilter3BiquadRbjQValueConverter(int32_t rbjType)
    : TFilter3QValueConverter(rbjType, &RbjQFromParameter, &RbjQToParameter) {}

TFilter3VoidValueConverter::TFilter3VoidValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")) {}

TString TFilter3VoidValueConverter::ValueToString(float, const TRange<float>&) const { return TString(u"None"); }

bool TFilter3VoidValueConverter::StringToValue(float&, const TString&, const TRange<float>&) const { return false; }

// Each call allocates a new converter and hands it over as a raw pointer; nothing here deletes it.
TValueConverter<float>* NewFilter3GainValueConverter() {
  return new TValueConverter<float>(TRange<float>(-60.0f, 0.0f), TString(u"dB"), TString(), TString(u"%.2f"),
                                    TString(u"%f"));
}

TValueConverter<float>* NewFilter3ResonanceValueConverter() {
  return new TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                                    TString(u"%g"));
}
