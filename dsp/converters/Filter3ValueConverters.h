#pragma once

// The display converters of "Filter 3" and the Q maps behind them. The Q parameter (0 .. 14)
// means a resonance, a quality factor, a bandwidth or nothing, depending on the model and the
// type, so the device swaps these converters whenever either changes; the audio side designs
// with the same maps, so the number shown is the Q the filter uses.
//
// Filter 3 types: 0 LowPass, 1 HighShelf, 2 BandPass, 3 BandStop, 4 LowShelf, 5 HighPass.

#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/ValueConverter.h"

#include <cstdint>

// The TRbjBiquad kind of a Filter 3 type: 0, 8, 3, 4, 7, 1; 0 for any other value.
int32_t Filter3TypeToRbjType(int32_t filter3Type);
// The TButterworthFilter type of a Filter 3 type: 0, 4, 2, 3, 5, 1; 0 for any other value.
int32_t Filter3TypeToButterworthType(int32_t filter3Type);

// The biquad's design Q of a parameter value: v + 1 for the low- and high-pass, a falling
// fourth-root curve (14 .. 0) for the band-passes, a steep fourth power (0.001 .. 14) for the
// notch, at least 1 for the shelves, v otherwise. The To maps invert them for typed text.
double RbjQFromParameter(int32_t rbjType, double value);
double RbjQToParameter(int32_t rbjType, double q);
// The Butterworth design Q: the band-pass as the biquad's band-passes, the band-stop as its
// notch, v for every other type.
double ButterworthQFromParameter(int32_t butterworthType, double value);
double ButterworthQToParameter(int32_t butterworthType, double q);

// Frequency 0 .. 1 shown as 0 .. 22.05 kHz along (100^x − 1) / 99, with two decimals.
class TFilter3CutoffValueConverter : public TFrequencyValueConverter {
public:
  TFilter3CutoffValueConverter();
};

// Q 0 .. 14 shown as a filter kind's design Q with three decimals; typed numbers are limited
// to 0 .. 14 before they are mapped back. The kinds below give the maps and their type code.
class TFilter3QValueConverter : public TValueConverter<float> {
public:
  using TQMap = double (*)(int32_t type, double value);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // The filter kind's type code the maps are asked with.
  const int32_t mFilterType;

protected:
  TFilter3QValueConverter(int32_t filterType, TQMap fromParameter, TQMap toParameter);

private:
  const TQMap mFromParameter;
  const TQMap mToParameter;
};

// The biquad's design Q (RbjQFromParameter) for a TRbjBiquad kind.
class TFilter3BiquadRbjQValueConverter : public TFilter3QValueConverter {
public:
  explicit TFilter3BiquadRbjQValueConverter(int32_t rbjType);
};

// The Butterworth design Q for a TButterworthFilter type, for the cascade of order N (4 or 8;
// both behave alike).
template <int N>
class TFilter3BiquadButterworthQValueConverter : public TFilter3QValueConverter {
public:
  explicit TFilter3BiquadButterworthQValueConverter(int32_t butterworthType)
      : TFilter3QValueConverter(butterworthType, &ButterworthQFromParameter, &ButterworthQToParameter) {}
};

// A control without effect in the current model and type: shows "None", accepts no text.
class TFilter3VoidValueConverter : public TValueConverter<float> {
public:
  TFilter3VoidValueConverter();

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

// The shelf gain: −60 .. 0 "dB", "%.2f".
TValueConverter<float>* NewFilter3GainValueConverter();
// The ladder's resonance: the Q parameter shown as 0 .. 100 "%".
TValueConverter<float>* NewFilter3ResonanceValueConverter();
