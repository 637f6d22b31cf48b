#pragma once

// TVAModulationFilter: amplitude modulation by a note-tuned band-limited oscillator, one per
// channel (TBlepOscillator): shapes 0 sine (the table sine), 1 saw, 2 pulse, 3 triangle (the
// leaky integral of the pulse). The depth mixes the modulated signal with the dry one: 0
// passes the input, 1 gives input times oscillator. Note 0 runs at 8.18 Hz. The frame's rules
// (VAFilterFrame.h) hold; a mono block copies the whole oscillator of channel 0 to channel 1.

#include "base/math/FastSine.h"
#include "dsp/filters/BlepOscillator.h"
#include "dsp/filters/va/VAFilterFrame.h"

#include <cmath>
#include <cstdint>

class TVAModulationFilter : public TVAFilterFrame<TVAModulationFilter, TBlepOscillator> {
public:
  static constexpr double kTwoPi = 6.283185307179586;

  void SetParameters(int32_t shape, double note, double sampleRate, double depth, double drive);

  double Step(TBlepOscillator& oscillator, double sample) const {
    const double a = sample * mInputLevel;
    const double t = oscillator.mPhase / kTwoPi;
    const double dt = oscillator.mDt;
    double o;
    switch (oscillator.mShape) {
      case 2:
        o = 2.0 * t - 1.0 - Blep(t, dt);
        break;
      case 3:
        o = Pulse(oscillator, t, dt);
        break;
      case 1:
        oscillator.mIntegrator = (1.0 - oscillator.mW) * oscillator.mIntegrator * oscillator.mLeak +
                                 Pulse(oscillator, t, dt) * oscillator.mW;
        o = oscillator.mIntegrator;
        break;
      default:
        o = FastSine(oscillator.mPhase);
        break;
    }
    oscillator.mPhase += oscillator.mW;
    while (oscillator.mPhase >= kTwoPi) {
      oscillator.mPhase -= kTwoPi;
    }
    return Finish(o * a * mDepth + (1.0 - mDepth) * a);
  }

  // The polynomial band-limited step at position u of the cycle.
  static double Blep(double u, double dt) { return BlepCorrection(u, dt); }

  // Phase and triangle integrator of both channels 0; the set-up stays.
  void Reset() {
    for (TBlepOscillator& oscillator : mState) {
      oscillator.mPhase = 0.0;
      oscillator.mIntegrator = 0.0;
    }
  }

  double SampleRate() const { return mInputs.mInputs[2]; }

  // Shape, note, sample rate, depth, drive.
  TVASetUpCache<5> mInputs;
  double mFrequency = 0.0;
  double mDepth = 0.0;

private:
  static double Pulse(const TBlepOscillator& oscillator, double t, double /*dt*/) { return BlepSquare(oscillator, t); }
};
