#pragma once

// TVADecimatorFilter: sample-and-hold rate reduction with amplitude quantisation. A new input
// is taken whenever the hold phase passes 1 (the phase step is 2 rate / fs, at most 1, so
// fs / 2 and above take every sample) and quantised up to the next multiple of the quantum
// 0.5^(bits - 1), bits = 24 (1 - sqrt(resonance)) + 2; magnitudes up to 1.584e-5 are held as
// they are. A new decimator takes its first sample at once. The frame's rules
// (VAFilterFrame.h) hold.

#include "dsp/DspRounding.h"
#include "dsp/filters/va/VAFilterFrame.h"

#include <cmath>

struct TVADecimatorChannel {
  double mPhase = 1.0;
  double mHeld = 0.0;
};

class TVADecimatorFilter : public TVAFilterFrame<TVADecimatorFilter, TVADecimatorChannel> {
public:
  static constexpr double kSmallestQuantised = 1.584e-5;

  void SetParameters(double rate, double sampleRate, double resonance, double drive);

  double Step(TVADecimatorChannel& state, double sample) const {
    if (state.mPhase >= 1.0) {
      state.mPhase -= 1.0;
      double v = sample * mInputLevel;
      if (std::fabs(v) > kSmallestQuantised) {
        // A 32-bit count of quanta; inputs far beyond full scale saturate.
        const int n = TruncateToInt(std::ceil(std::fabs(v) * mInverseQuantum));
        const double sign = std::signbit(v) ? -1.0 : 1.0;
        v = n * sign * mQuantum;
      }
      state.mHeld = v;
    }
    state.mPhase += mPhaseStep;
    return Finish(state.mHeld);
  }

  // Both channels take their next sample at once and hold 0 until then.
  void Reset() {
    mState[0] = TVADecimatorChannel();
    mState[1] = TVADecimatorChannel();
  }

  double SampleRate() const { return mInputs.mInputs[1]; }

  // Rate, sample rate, resonance, drive.
  TVASetUpCache<4> mInputs;
  double mQuantum = 1.0;
  double mInverseQuantum = 1.0;
  double mPhaseStep = 1.0;
};
