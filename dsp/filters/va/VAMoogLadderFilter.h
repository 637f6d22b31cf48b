#pragma once

// TVAMoogLadderFilter: four one-pole low-pass stages in a ladder with global feedback and a
// clipped input; ten output mixes of the input and the four stage outputs give low-, high- and
// band-pass responses of one to four poles (the mode table). The feedback K rises from 0 at
// resonance 0 to just under 4. Modes outside 0 .. 9 act as 0. The frame's rules
// (VAFilterFrame.h) hold; a change of mode keeps the ladder's states.

#include "dsp/filters/va/VAFilterFrame.h"
#include "dsp/filters/va/VADoublePair.h"

#include <cstdint>

struct TVAMoogLadderChannel {
  double mZ[4] = {};
  // The feedback sum the next step subtracts, K alpha0 / 2 times the betas' sum of the states,
  // formed by the previous step from its clip and states (StepLanes).
  double mFeedbackSum = 0.0;
  // The same sum in its two parts, as the fused steps carry it: the clip's q of the last step
  // and the states' share (the sum is their feedback-weighted q plus the share). Steps without
  // fused multiply-adds leave q 0 and the share the whole sum, so that either kind of step
  // continues from the other.
  double mLastClip = 0.0;
  double mStateFeedback = 0.0;
};

class TVAMoogLadderFilter : public TVAFilterFrame<TVAMoogLadderFilter, TVAMoogLadderChannel> {
public:
  static constexpr int kModeCount = 10;
  // The weights of u, y1, y2, y3 and y4 per mode.
  static const double kModeWeights[kModeCount][5];

  void SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance, double drive);

  double Step(TVAMoogLadderChannel& state, double sample) const {
    const double y = StepLanes<double>(state.mZ, state.mFeedbackSum, sample);
    state.mLastClip = 0.0;
    state.mStateFeedback = state.mFeedbackSum;
    return y;
  }

  // Where the processor has fused multiply-adds and the vector layer takes its AVX kernels
  // (VectorDispatch.h), every step below runs fused (VAMoogLadderFilter.cpp): the latency of
  // the chain from one sample's clip to the next one's is what a block costs, and the fused
  // form is shorter. It rounds differently from the plain steps, within a millionth of full
  // scale; each path gives its own bits alike for stereo, mono, single samples and any split.
  double StepChannel(int channel, double x);
  void Process(float* samples, int count);

  // Both channels' states in the lanes of pairs, as a stereo block carries them.
  struct TLanes {
    TVADoublePair mZ[4];
    TVADoublePair mFeedbackSum;
  };

  // Left with channel 0's state and right with channel 1's, both in the lanes of one register
  // with the state held there for the whole block: the bits of the channels' single steps.
  void ProcessStereo(float* left, float* right, int count);

  // The per-sample update of one channel (double) or of both (TVADoublePair). The ladder is
  // linear but for the clip of its input u, so each stage output and each next state is an
  // affine function of u and the four states, with coefficients SetParameters expands once: the
  // chain from one sample's u to the next one's is a multiply-add into the feedback sum, not
  // four stages in series. The clip's factor 4 and the halving of its input are folded into
  // those coefficients (powers of two: the same bits as applying them).
  template <class V>
  V StepLanes(V (&z)[4], V& feedbackSum, V sample) const {
    const V x = sample * mInputLevel;
    // Half the clip's input, (x - K sigma) alpha0 / 2.
    const V half = x * mHalfInputGain - feedbackSum;
    // The clip 4 tanh(u / 4) of the approximation TanhApproxLanes, without its factor 4; its
    // polynomial in two halves that form side by side.
    const V t = VAAbs(half);
    const V polynomial = (t + 6.0) * (t * t) + (12.0 * t + 24.0);
    const V q = half * polynomial / (t * polynomial + 48.0);
    const V out = mOutputFromInput * q + ((mOutputFromState[0] * z[0] + mOutputFromState[1] * z[1]) +
                                          (mOutputFromState[2] * z[2] + mOutputFromState[3] * z[3]));
    const V z0 = z[0];
    const V z1 = z[1];
    const V z2 = z[2];
    const V z3 = z[3];
    const double* w = mStateFromState;
    z[0] = mStateFromInput[0] * q + w[0] * z0;
    z[1] = mStateFromInput[1] * q + (w[1] * z0 + w[2] * z1);
    z[2] = mStateFromInput[2] * q + ((w[3] * z0 + w[4] * z1) + w[5] * z2);
    z[3] = mStateFromInput[3] * q + ((w[6] * z0 + w[7] * z1) + (w[8] * z2 + w[9] * z3));
    // The next step's feedback from q and the old states, so that it waits on the clip alone.
    feedbackSum = mFeedbackFromInput * q + ((mFeedbackFromState[0] * z0 + mFeedbackFromState[1] * z1) +
                                            (mFeedbackFromState[2] * z2 + mFeedbackFromState[3] * z3));
    return FinishLanes<V>(out);
  }


  // Two models' blocks side by side in one register of four lanes (each model's left and right
  // in two of them, its own coefficients beside them): each runs its left and right in place
  // over count frames with the bits and the states its own ProcessStereo gives, or with a null
  // right its left as its own Process runs a mono block, the two chains of steps overlapping.
  // Two distinct models, no buffer shared; false, with nothing run, where their blocks would
  // not take the fused steps (then each model runs alone). Allocates nothing.
  static bool ProcessPair(TVAMoogLadderFilter& a, TVAMoogLadderFilter& b, float* leftA, float* rightA, float* leftB,
                          float* rightB, int count);

  // Four models' blocks side by side, as ProcessPair runs two (models[j] over lefts[j] and
  // rights[j], a null right for a mono block), with the bits and the states of each model's own
  // blocks: two pairs of lanes in one loop, the two chains of steps overlapping. Four distinct
  // models, no buffer shared; false, with nothing run, where their blocks would not take the
  // fused steps. Allocates nothing.
  static constexpr int kQuadModels = 4;
  static bool ProcessQuad(TVAMoogLadderFilter* const (&models)[kQuadModels], float* const (&lefts)[kQuadModels],
                          float* const (&rights)[kQuadModels], int count);

  double SampleRate() const { return mInputs.mInputs[2]; }

  // Mode, cutoff, sample rate, resonance, drive.
  TVASetUpCache<5> mInputs;
  double mMakeUpGain = 1.0;
  double mK = 0.0;
  double mAlpha0 = 0.0;
  double mWeights[5] = {};
  // g / (1 + g), the gain of all four stages.
  double mStageGain = 1.0;
  double mBeta[4] = {1.0, 1.0, 1.0, 1.0};
  // The step's expanded coefficients (StepLanes): alpha0 / 2; K alpha0 beta_i / 2; the output
  // (make-up gain included) and the next states from the clip's q = u / 4 and the states.
  double mHalfInputGain = 0.5;
  double mFeedback[4] = {};
  double mOutputFromInput = 0.0;
  double mOutputFromState[4] = {};
  double mStateFromInput[4] = {};
  // State i's weights of states 0 .. i, from kStateRow[i] on (a state takes no later one).
  static constexpr int kStateRow[4] = {0, 1, 3, 6};
  double mStateFromState[10] = {};
  // The feedback sum of the next states, from q and the states.
  double mFeedbackFromInput = 0.0;
  double mFeedbackFromState[4] = {};

private:
  void ExpandStep();
  void ProcessStereoPlain(float* left, float* right, int count);
};
