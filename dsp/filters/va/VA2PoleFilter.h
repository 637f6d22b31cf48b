#pragma once

// TVA2PoleFilter: the "Clean" state-variable filter of the third filter generation, a
// trapezoidal two-integrator filter whose integrators store a clipped band output (Clip4).
// Modes: 0 low-pass, 1 high-pass, 2 band-pass (resonance sets the q), 3 band-pass of a
// bandwidth (4 octaves at resonance 0 narrowing to 0.075 at 1, peak gain 1) and 4 band-stop
// (the notch widening with resonance). Other modes are silent. The frame's rules
// (VAFilterFrame.h) hold.

#include "dsp/filters/va/VAFilterFrame.h"

#include <cstdint>

// The band integrator and the low integrator, of one channel (double) or of both
// (TVADoublePair).
template <class V>
struct TVA2PoleState {
  V mS1 = 0.0;
  V mS2 = 0.0;
};
using TVA2PoleChannel = TVA2PoleState<double>;

class TVA2PoleFilter : public TVAFilterFrame<TVA2PoleFilter, TVA2PoleChannel> {
public:
  void SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance, double drive);

  double Step(TVA2PoleChannel& state, double sample) const { return StepLanes<double>(state, sample); }

  // Both channels at once in the lanes of pairs, with the bits of their own steps.
  void ProcessStereo(float* left, float* right, int count) {
    TVA2PoleState<TVADoublePair> both{{mState[0].mS1, mState[1].mS1}, {mState[0].mS2, mState[1].mS2}};
    ProcessStereoInLanes(both, left, right, count);
    mState[0] = {both.mS1.Left(), both.mS2.Left()};
    mState[1] = {both.mS1.Right(), both.mS2.Right()};
    QuietChannelStateNaNs();
  }

  // The per-sample update of one channel (double) or of both (TVADoublePair).
  template <class V>
  V StepLanes(TVA2PoleState<V>& state, V sample) const {
    const V x = sample * mInputLevel;
    const V hp = (x - mK * state.mS1 - mG * state.mS1 - state.mS2) * mH;
    const V bp = mG * hp + state.mS1;
    const V clipped = Clip4Lanes<V>(bp);
    const V lp = mG * bp + state.mS2;
    state.mS1 = mG * hp + clipped;
    state.mS2 = lp + mG * clipped;
    return FinishLanes<V>((mWeightLP * lp + mWeightBP * bp + mWeightHP * hp) * mOutputScale);
  }

  double SampleRate() const { return mInputs.mInputs[2]; }

  // Mode, cutoff, sample rate, resonance, drive.
  TVASetUpCache<5> mInputs;
  double mG = 0.0;
  double mH = 0.0;
  double mK = 0.0;
  double mOutputScale = 0.0;
  double mWeightLP = 0.0;
  double mWeightBP = 0.0;
  double mWeightHP = 0.0;
};
