#pragma once

// TVolumeValueConverter: a linear gain shown in decibels, "-INF dB" for silence, with steps in
// decibels that grow as the level falls (0.1 dB near 0 dB, 2 dB far below). Values map to
// decibels in the gain domain between the gains of the display range's ends, so over the gain
// range given to the constructor (with a minimum of 0) the value is the gain itself.

#include "dsp/converters/ValueConverter.h"

#include <cstdint>

class TVolumeValueConverter : public TValueConverter<float> {
public:
  // The display range is the decibels of both gains.
  TVolumeValueConverter(float minGain, float maxGain);

  // One step of DecibelStepSize at the value's level, as a positive value difference; below
  // −96 dB every step is the gain of −96 dB, so one step up from silence lands there.
  float StepUp(float value, const TRange<float>& range) const override;
  float StepDown(float value, const TRange<float>& range) const override;
  // Five steps.
  float LargeStepUp(float value, const TRange<float>& range) const override;
  float LargeStepDown(float value, const TRange<float>& range) const override;

  // "-6.021 dB", "-20.00 dB", "-120.0 dB", "-INF dB".
  TString ValueToString(float value, const TRange<float>& range) const override;
  // Any text holding "INF" (any case) reads as 0; otherwise decibels ("%f", either decimal
  // separator), not clamped: "6" over a range ending at 0 dB gives about 1.995.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // The step in decibels at a level of `decibels`: 0.1 above −3 dB, 0.2 above −9, 0.3 above −16,
  // 0.5 above −32, 1 above −48, else 2.
  static float DecibelStepSize(float decibels);

  // Decimals shown; negative chooses them from the size of the number (3 below 10 dB, 2 below
  // 100 dB, else 1).
  int32_t mDecimals = -1;

private:
  float Step(float value, const TRange<float>& range, float steps, bool up) const;
};
