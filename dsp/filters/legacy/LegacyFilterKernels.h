#pragma once

// The per-sample steps that the first two filter generations share (FilterBank1.h,
// FilterBank2.h): the resonant two-pole low-pass, the table biquad, the bell equaliser, the
// rectifying distortion and the ring or amplitude modulator. Each bank keeps these steps' state
// at places of its own and computes their coefficients by its own laws; the arithmetic of a
// step is the same in both and stays in single precision in the order written, so that a block
// equals the same samples filtered one by one, bit for bit.
//
// Everything here is inline and allocation-free: the banks run on the audio thread and on the
// engine's mixing threads.

#include "dsp/DspRounding.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/LegacyFilterDesign.h"

#include <cmath>

// Cutoff and resonance reach the banks from automation, formula devices and hosted plug-ins,
// so they can lie outside 0 .. 127 or be NaN; every table index is built from the limited
// value (NaN counts as 0).
inline float ClampLegacyFilterParameter(float value) {
  return value > 127.0f ? 127.0f : (value >= 0.0f ? value : 0.0f);
}

// The two-pole step on integrators s1 (first) and s2 (second, the output) with pole factor A
// and feedback F.
struct TLegacyTwoPole {
  float mA;
  float mOneMinusA;
  float mFeedback;
};

inline float LegacyTwoPoleStep(const TLegacyTwoPole& pole, float& s1, float& s2, float input) {
  s1 = ((s1 - s2) * pole.mFeedback + input) * pole.mA + s1 * pole.mOneMinusA;
  s2 = s2 * pole.mOneMinusA + s1 * pole.mA;
  return s2;
}

// The value written back is y; the peaking set limits y before it becomes the stored output.
inline float LegacyBiquadStep(const TLegacyBiquadEntry& entry, bool limitOutput, float& x1, float& x2, float& y1,
                              float& y2, float x) {
  const float* e = entry.mE;
  float y = e[0] * x + e[1] * x1 + e[2] * x2 + e[3] * y1 + e[4] * y2;
  if (limitOutput) {
    y = y < -2147483648.0f ? -2147483648.0f : (y > 2147483648.0f ? 2147483648.0f : y);
  }
  y2 = y1;
  x2 = x1;
  y1 = y;
  x1 = x;
  return y;
}

// The bell equaliser of types 11 .. 14, designed at a nominal 44100 Hz for the centre
// frequency fc with the width factor q (the resonance's share, at least 0.01).
struct TLegacyBell {
  float mA1;
  float mA2;
  float mB0;
  float mB2;
};

inline TLegacyBell LegacyBellCoefficients(float frequency, float q, int type) {
  // Pole and zero weights of the four bells, from -15 dB (11) to +15 dB (14).
  static constexpr float kLegacyBellWeights[4][2] = {
      {5.272727f, 0.72727275f},
      {3.909091f, 2.090909f},
      {2.090909f, 3.909091f},
      {0.72727275f, 5.272727f},
  };
  const float* weights = kLegacyBellWeights[type - 11];
  const float tau = 1.0f / (frequency * 6.2831855f);
  const float t = std::tan(tau / 88200.0f);
  const float k = tau / t;
  const float u = tau * tau * k * k;
  const float p = q * (k * tau);
  const float a0 = p * weights[0] + u + 1.0f;
  return {2.0f * (1.0f - u) / a0, (1.0f - p * weights[0] + u) / a0, (p * weights[1] + u + 1.0f) / a0,
          (1.0f - p * weights[1] + u) / a0};
}

// w1 and w2 are the internal values; last receives the new internal value too (it is written
// and never read). The middle tap takes the new w and the last tap the old w1.
inline float LegacyBellStep(const TLegacyBell& bell, float& last, float& w1, float& w2, float x) {
  const float w = x - bell.mA1 * w1 - bell.mA2 * w2;
  const float y = bell.mB0 * w + bell.mA1 * w + bell.mB2 * w1;
  w2 = w1;
  w1 = w;
  last = w;
  return y;
}

// The distortion's shaping exponent of a resonance value.
inline float LegacyDistortionExponent(float resonance) { return 1.0f - (resonance * 0.0787401f) / 11.0f; }

// Full-wave rectification and power shaping of the low-passed signal on the 16-bit scale,
// then a DC-blocking high-pass on the previous output and the previous shaped value.
inline float LegacyDistortionStep(const TLegacyTwoPole& pole, float exponent, float& s1, float& s2,
                                  float& previousOutput, float& previousShaped, float x) {
  LegacyTwoPoleStep(pole, s1, s2, x);
  // |n| through float: the rounded value may be INT_MIN (NaN or a huge state), whose int
  // magnitude does not exist.
  const float magnitude = std::fabs(static_cast<float>(RoundToInt(s2)));
  const float shaped = std::pow(magnitude / 32767.0f, exponent) * 32767.0f;
  const float y = shaped - previousShaped + 0.99f * previousOutput;
  previousOutput = y;
  previousShaped = shaped;
  return y;
}

// The ring or amplitude modulator on a phase in degrees. The phase is folded back below 360
// once it would pass 360000. The table is read at the rounded phase modulo 360, taken into
// 0 .. 359 for a negative phase too: bank 1 keeps its state across type changes, so the phase
// may start from a negative value another type left there.
inline float LegacyModulatorStep(const float* sine, float increment, float& phase, float x) {
  if (increment + phase > 360000.0f) {
    phase = std::fmod(phase, 360.0f);
  }
  phase = phase + increment;
  int degree = RoundToInt(phase) % 360;
  if (degree < 0) {
    degree += 360;
  }
  return x * sine[degree];
}

// The two loops of both banks over a kernel type TKernel, which offers
// `TCoefficients Prepare(const TInputs&)` and `float Step(const TCoefficients&, TState&, float)`.

// Both loops work on local copies of the state and the ramps and store them back at the end:
// the samples are floats too, so the compiler would otherwise have to assume that writing a
// sample may change them and reload them for every sample.

// Fixed parameters: the coefficients once, then every sample.
template <class TKernel, class TInputs, class TState>
void RunLegacyFilterBlock(const TInputs& inputs, TState& state, float* samples, int count) {
  const auto coefficients = TKernel::Prepare(inputs);
  TState local = state;
  for (int i = 0; i < count; ++i) {
    samples[i] = TKernel::Step(coefficients, local, samples[i]);
  }
  state = local;
}

// Gliding parameters: before each sample the ramps take one step with the factor read once
// for the call (the resonance only when stepsResonance), then the coefficients of their
// current values filter it; makeInputs(cutoff, resonance) makes the kernel's inputs.
template <class TKernel, class TMakeInputs, class TState>
void RunLegacyFilterRamped(TRampable<float>& cutoff, TRampable<float>& resonance, bool stepsResonance,
                           float rampRateFactor, const TMakeInputs& makeInputs, TState& state, float* samples,
                           int count) {
  TState local = state;
  TRampable<float> localCutoff = cutoff;
  TRampable<float> localResonance = resonance;
  for (int i = 0; i < count; ++i) {
    localCutoff.AdvanceWithFactor(rampRateFactor);
    if (stepsResonance) {
      localResonance.AdvanceWithFactor(rampRateFactor);
    }
    samples[i] = TKernel::Step(TKernel::Prepare(makeInputs(localCutoff.mCurrent, localResonance.mCurrent)), local,
                               samples[i]);
  }
  state = local;
  cutoff = localCutoff;
  resonance = localResonance;
}
