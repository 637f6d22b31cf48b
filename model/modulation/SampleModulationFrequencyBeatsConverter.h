#pragma once

// TSampleModulationFrequencyBeatsConverter: shows a tempo-synced LFO speed as beats per cycle.
// Its display value is the phase advance in degrees per 1/256 beat, along the logarithmic
// curve; the text is 360 / speed / 256 beats ("1.000 beats" for one cycle per beat). A typed
// count of 0 or below gives the fastest speed.

#include "model/modulation/LogarithmicValueConverter.h"

class TSampleModulationFrequencyBeatsConverter : public TLogarithmicValueConverter<float> {
public:
  explicit TSampleModulationFrequencyBeatsConverter(const TRange<float>& displayRange);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};
