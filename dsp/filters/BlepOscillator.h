#pragma once

// TBlepOscillator: the set-up of a band-limited oscillator (sine, triangle, saw and pulse with
// polynomial step correction) that the second ring modulator and the amplitude-modulation
// filter model embed per channel and run sample by sample themselves. dt, the frequency in
// cycles per sample, is held at 0.5 at most (the smaller of the two on a tie); w = 2 pi dt is
// the phase step and 1 - (2 dt)^2 the triangle integrator's leak. Setters change nothing for an
// equal value or NaN.

#include <cmath>
#include <cstdint>

struct TBlepOscillator {
  TBlepOscillator() : TBlepOscillator(44100.0) {}
  explicit TBlepOscillator(double sampleRate) : mSampleRate(sampleRate) { Recompute(); }

  void SetSampleRate(double rate) {
    if (rate == mSampleRate || rate != rate) {
      return;
    }
    mSampleRate = rate;
    Recompute();
  }
  void SetFrequency(double hz) {
    if (hz == mFrequency || hz != hz) {
      return;
    }
    mFrequency = hz;
    Recompute();
  }

  void Recompute() {
    const double ratio = mFrequency / mSampleRate;
    mDt = 0.5 < ratio ? 0.5 : ratio;
    mW = mDt * 6.283185307179586;
    mLeak = 1.0 - (2.0 * mDt) * (2.0 * mDt);
  }

  double mSampleRate;
  double mFrequency = 440.0;
  double mSpare1 = 0.0;
  // 0 sine, 1 triangle, 2 saw, 3 pulse.
  int32_t mShape = 0;
  // Radians, 0 <= phase < 2 pi while running.
  double mPhase = 0.0;
  double mSpare2 = 0.0;
  double mW = 0.0;
  double mDt = 0.0;
  double mIntegrator = 0.0;
  double mLeak = 1.0;
};

// The names it also goes by, so that a search under either finds it.
using TBandLimitedOscillator = TBlepOscillator;

// The polynomial band-limited step at position u (0 .. 1) of a cycle of dt cycles per sample.
inline double BlepCorrection(double u, double dt) {
  if (u < dt) {
    const double p = u / dt;
    return 2.0 * p - p * p - 1.0;
  }
  if (u > 1.0 - dt) {
    const double p = (u - 1.0) / dt;
    return p * p + 2.0 * p + 1.0;
  }
  return 0.0;
}

// The band-limited square at the oscillator's phase; t is the phase in cycles.
inline double BlepSquare(const TBlepOscillator& oscillator, double t) {
  const double level = oscillator.mPhase < 3.141592653589793 ? 1.0 : -1.0;
  return level + BlepCorrection(t, oscillator.mDt) - BlepCorrection(std::fmod(t + 0.5, 1.0), oscillator.mDt);
}
