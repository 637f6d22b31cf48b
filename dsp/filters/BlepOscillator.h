#pragma once

// TBlepOscillator: the set-up of a band-limited oscillator (sine, triangle, saw and pulse with
// polynomial step correction) that the second ring modulator and the amplitude-modulation
// filter model embed per channel and run sample by sample themselves. dt, the frequency in
// cycles per sample, is held at 0.5 at most (the smaller of the two on a tie); w = 2 pi dt is
// the phase step and 1 - (2 dt)^2 the triangle integrator's leak. Setters change nothing for an
// equal value or NaN.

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
