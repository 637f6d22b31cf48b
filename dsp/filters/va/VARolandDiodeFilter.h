#pragma once

// TVARolandDiodeFilter: a four-pole diode-ladder low-pass, four coupled trapezoidal integrators
// solved in closed form per sample, a clipped input (Clip2) and feedback through a first-order
// section at 50 Hz. No tangent prewarping: wc = pi fc sqrt(2) / (2 fs). The feedback K runs
// from 0 to 17.1 at resonance and drive 1. The frame's rules (VAFilterFrame.h) hold.

#include "dsp/filters/va/VAFilterFrame.h"

// The ladder's integrators and the first-order section, of one channel (double) or of both
// (TVADoublePair).
template <class V>
struct TVARolandDiodeState {
  V mZ1 = 0.0;
  V mZ2 = 0.0;
  V mZ3 = 0.0;
  V mZ4 = 0.0;
  V mZ5 = 0.0;
};
using TVARolandDiodeChannel = TVARolandDiodeState<double>;

class TVARolandDiodeFilter : public TVAFilterFrame<TVARolandDiodeFilter, TVARolandDiodeChannel> {
public:
  void SetParameters(double cutoff, double sampleRate, double resonance, double drive);

  double Step(TVARolandDiodeChannel& state, double sample) const { return StepLanes<double>(state, sample); }

  // Both channels at once in the lanes of pairs, with the bits of their own steps.
  void ProcessStereo(float* left, float* right, int count) {
    const TVARolandDiodeChannel& l = mState[0];
    const TVARolandDiodeChannel& r = mState[1];
    TVARolandDiodeState<TVADoublePair> both{
        {l.mZ1, r.mZ1}, {l.mZ2, r.mZ2}, {l.mZ3, r.mZ3}, {l.mZ4, r.mZ4}, {l.mZ5, r.mZ5}};
    ProcessStereoInLanes(both, left, right, count);
    mState[0] = {both.mZ1.Left(), both.mZ2.Left(), both.mZ3.Left(), both.mZ4.Left(), both.mZ5.Left()};
    mState[1] = {both.mZ1.Right(), both.mZ2.Right(), both.mZ3.Right(), both.mZ4.Right(), both.mZ5.Right()};
    QuietChannelStateNaNs();
  }

  // The per-sample update of one channel (double) or of both (TVADoublePair).
  template <class V>
  V StepLanes(TVARolandDiodeState<V>& state, V sample) const {
    const double wc = mWc;
    const double wc2 = mWcSquared;
    const V s = (state.mZ1 * wc2 * wc + wc2 * state.mZ2 * mB + (mA - 2.0 * wc2) * state.mZ3 * wc +
                 (mA - 3.0 * wc2) * state.mZ4 * mB) * mD;
    const V t = mSectionB * s - state.mZ5;
    const V x = sample * mInputLevel;
    const V x1 = x - (mF * x + t) * mH * mK;
    const V c = Clip2Lanes<V>(x1);
    const V w = c * mE + s;
    state.mZ5 = (mF * c + t) * mSectionA1 + mSectionB * w;
    const V p = (mB * w - state.mZ4) * mInverseWc;
    const V q = (mB * p - wc * w - state.mZ3) * mInverseWc;
    const V r = (mB * q - wc * p - state.mZ2) * mInverseWc;
    state.mZ1 = state.mZ1 + 4.0 * wc * (c - r + q);
    state.mZ2 = state.mZ2 + 2.0 * wc * (r - 2.0 * q + p);
    state.mZ3 = state.mZ3 + 2.0 * wc * (q - 2.0 * p + w);
    state.mZ4 = state.mZ4 + 2.0 * wc * (p - 2.0 * w);
    return FinishLanes<V>(w * mMakeUpGain);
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
