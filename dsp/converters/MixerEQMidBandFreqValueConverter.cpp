/*
 * Squares the value ahead of the base class's linear mapping and takes the root after its inverse:
 * 0.5 becomes 0.25 and shows 1150, and 1150 comes back as 0.25, then 0.5.
 */
#include "dsp/converters/MixerEQMidBandFreqValueConverter.h"

#include "base/text/NumberFormatting.h"

#include <cmath>

TMixerEQMidBandFreqValueConverter::TMixerEQMidBandFreqValueConverter()
    : TValueConverter<float>(TRange<float>(400.0f, 3400.0f), TString("Hz"), TString(), TString("%0.f"),
                             DefaultFloatScanFormat()) {
  SetSteps(10.0f, 100.0f);
}

float TMixerEQMidBandFreqValueConverter::ToDisplayValue(float value, const TRange<float>& range) const {
  return TValueConverter<float>::ToDisplayValue(value * value, range);
}

float TMixerEQMidBandFreqValueConverter::FromDisplayValue(float displayValue,
                                                          const TRange<float>& range) const {
  const float linear = TValueConverter<float>::FromDisplayValue(displayValue, range);
  // The guard keeps a negative share from std::sqrt, which would give NaN.
  return linear > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(linear))) : 0.0f;
}
