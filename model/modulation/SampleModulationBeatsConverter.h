#pragma once

// TSampleModulationBeatsConverter: shows a tempo-synced modulation time in beats. Its display
// value counts units of 1/256 beat along the cubic curve of the exponential converter; the
// text divides by the units per beat of the current song's engine (256 from engine version 3
// on, ticks per line * 256 / 24 before; 256 without a song) and shows "2.000 beats". Typed
// beats are multiplied back.

#include "model/modulation/ExponentialValueConverter.h"

class TSampleModulationBeatsConverter : public TExponentialValueConverter<float> {
public:
  explicit TSampleModulationBeatsConverter(const TRange<float>& displayRange);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // Display units per shown beat, read from the current song at each call.
  static float UnitsPerBeat();
  // The prefix, the count with the precision its size calls for, and " " + unit when given.
  static TString BeatCountText(const TString& prefix, float count, const TString& unit);
  // The count a typed text gives once the prefix is taken out; false for no number.
  static bool ParseBeatCount(const TString& text, const TString& prefix, float& count);
};
