#pragma once

// TLfoDeviceTpcConverter: shows an LFO frequency (degrees of phase per tick) as lines per
// cycle ("64.00 LPC") and reads such texts back. The conversion depends on the timing in
// force: the engine's ticks per line (6 without an engine) and, with an engine, whether the
// song's playback engine version (3 or higher) makes the phase step independent of the ticks
// per line. GUI thread.

#include "dsp/converters/ValueConverter.h"

struct TLfoTiming {
  int mTicksPerLine = 6;
  bool mNewTiming = false;

  // The engine's and the song's timing, or 6 ticks per line and the old timing without an
  // engine.
  static TLfoTiming Current();
  // Degrees per tick -> phase step per tick.
  double PhaseIncrement(double frequency) const {
    return mNewTiming ? frequency * 6.0 / mTicksPerLine : frequency;
  }
};

class TLfoDeviceTpcConverter : public TValueConverter<float> {
public:
  TLfoDeviceTpcConverter();
  ~TLfoDeviceTpcConverter() override;

  // "INF LPC" at the range minimum.
  TString ValueToString(float value, const TRange<float>& range) const override;
  // Any text holding "inf" (any case) gives the minimum, a negative number the maximum.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // The same conversions under a given timing.
  TString ValueToString(float value, const TRange<float>& range, const TLfoTiming& timing) const;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range,
                     const TLfoTiming& timing) const;
};
