#pragma once

// TVARolandDiodeFilter: a four-pole diode-ladder low-pass, four coupled trapezoidal integrators
// solved in closed form per sample, a clipped input (Clip2) and feedback through a first-order
// section at 50 Hz. No tangent prewarping: wc = pi fc sqrt(2) / (2 fs). The feedback K runs
// from 0 to 17.1 at resonance and drive 1. The frame's rules (VAFilterFrame.h) hold.

#include "dsp/filters/va/VAFilterFrame.h"

struct TVARolandDiodeChannel {
  // The ladder's integrators and the first-order section.
  double mZ1 = 0.0;
  double mZ2 = 0.0;
  double mZ3 = 0.0;
  double mZ4 = 0.0;
  double mZ5 = 0.0;
};

class TVARolandDiodeFilter : public TVAFilterFrame<TVARolandDiodeFilter, TVARolandDiodeChannel> {
public:
  void SetParameters(double cutoff, double sampleRate, double resonance, double drive);

  double Step(TVARolandDiodeChannel& state, double sample) const {
    const double wc = mWc;
    const double wc2 = mWcSquared;
    const double s = (state.mZ1 * wc2 * wc + wc2 * state.mZ2 * mB + (mA - 2.0 * wc2) * state.mZ3 * wc +
                      (mA - 3.0 * wc2) * state.mZ4 * mB) * mD;
    const double t = mSectionB * s - state.mZ5;
    const double x = sample * mInputLevel;
    const double x1 = x - (mF * x + t) * mH * mK;
    const double c = Clip2(x1);
    const double w = c * mE + s;
    state.mZ5 = (mF * c + t) * mSectionA1 + mSectionB * w;
    const double p = (mB * w - state.mZ4) * mInverseWc;
    const double q = (mB * p - wc * w - state.mZ3) * mInverseWc;
    const double r = (mB * q - wc * p - state.mZ2) * mInverseWc;
    state.mZ1 = state.mZ1 + 4.0 * wc * (c - r + q);
    state.mZ2 = state.mZ2 + 2.0 * wc * (r - 2.0 * q + p);
    state.mZ3 = state.mZ3 + 2.0 * wc * (q - 2.0 * p + w);
    state.mZ4 = state.mZ4 + 2.0 * wc * (p - 2.0 * w);
    return Finish(w * mMakeUpGain);
  }

  double SampleRate() const { return mInputs.mInputs[1]; }

  // Cutoff, sample rate, resonance, drive.
  TVASetUpCache<4> mInputs;
  double mWn = 0.0;
  double mWc = 0.0;
  double mWcSquared = 0.0;
  double mInverseWc = 0.0;
  double mB = 0.0;
  double mA = 0.0;
  double mD = 0.0;
  double mE = 0.0;
  double mF = 0.0;
  double mH = 0.0;
  double mK = 0.0;
  double mMakeUpGain = 0.0;
  // The first-order section's a1 and b.
  double mSectionA1 = 0.0;
  double mSectionB = 0.0;
};
