/*
 * Runs a comb filter whose delay comes from a frequency position. Notifications set four ramps;
 * Process checks which of them move and picks the ProcessRun instance compiled for that
 * combination. The run reads the ring, feeds back a damped copy and writes the output in place.
 * mPreviousDelay carries the delay from one block to the next, so that a new length is reached
 * gradually.
 */
#include "devices/filters/CombDspDevice.h"

#include "dsp/CurveLookups.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/CombDevice.h"

#include <algorithm>

namespace {

constexpr float kCombFeedbackScale = 0.92f;

// The feedback gain, damped towards high frequency positions.
inline float CombFeedbackGain(float feedback, float frequency) {
  // At position 0 the feedback passes unchanged, at 1 it keeps 78%. A feedback of 0.92 at position
  // 0.5 gives 0.92 x 0.945, about 0.869.
  return feedback * (0.78f + 0.22f * (1.0f - frequency * frequency));
}

}  // namespace

TCombDspDevice::TCombDspDevice(TCombDevice* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpComb(document) {
  RegisterRampable(&mFrequency, kSnapOnPlaybackStart);
  RegisterRampable(&mFeedback, kSnapOnPlaybackStart);
  RegisterRampable(&mWet, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mDry, kSnapOnPlaybackStart | kSnapOnWakeUp);
  for (TFilterDeviceParameter* parameter :
       {&document->Frequency(), &document->Feedback(), &document->WetOut(), &document->DryOut(),
        &document->Inertia()}) {
    AddParameterNotifier<&TCombDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

float TCombDspDevice::DelayForFrequency(float position, int sampleRate) {
  // A curve value of 0 gives 20 Hz, or 2205 samples at 44100 Hz; a value of 1 gives 11025 Hz, or 4
  // samples.
  const double hertz = 20.0 + 11005.0 * LookupExponentialCurve(std::clamp(position, 0.0f, 1.0f));
  const float delay = static_cast<float>(sampleRate) / static_cast<float>(hertz);
  return std::clamp(delay, 0.0f, TCombRing::kMaxDelay);
}

void TCombDspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  TCombDevice& document = *mpComb;
  if (sender == &document.Inertia().AudioValue()) {
    const float coefficient = CombInertiaCoefficient(document.Inertia().AudioValue().Value());
    mFrequency.mCoefficient = coefficient;
    mFeedback.mCoefficient = coefficient;
    // Inertia changes only the speed of two glides and has no ramp of its own, so the table below
    // does not apply.
    return;
  }
  const struct {
    TFilterDeviceParameter* mParameter;
    TRampable<float>* mRamp;
    float mScale;
  } targets[] = {
      {&document.Frequency(), &mFrequency, 1.0f},
      {&document.Feedback(), &mFeedback, kCombFeedbackScale},
      {&document.WetOut(), &mWet, 1.0f},
      {&document.DryOut(), &mDry, 1.0f},
  };
  for (const auto& target : targets) {
    if (sender == &target.mParameter->AudioValue()) {
      // The scale is part of the stored target: a Feedback of 0.5 becomes 0.46, and the damping is
      // applied later, per run.
      const float value = target.mParameter->AudioValue().Value() * target.mScale;
      attached ? target.mRamp->SetImmediately(value) : target.mRamp->SetTarget(value);
    }
  }
}

// The flags fix at compile time which ramps are stepped; a ramp at rest is read from its target.
// The frame count must be above 0, because the step divides by it; Process ensures that.
template <bool kFrequencyMoves, bool kFeedbackMoves, bool kWetMoves, bool kDryMoves>
void TCombDspDevice::ProcessRun(float* left, float* right, int frames) {
  const int rate = SampleRate();
  float delay = DelayForFrequency(mFrequency.mTarget, rate);
  const float step = 1.0f / static_cast<float>(frames);
  float fraction = 0.0f;
  // Serves the whole block while the feedback rests, even if the frequency moves; the damping then
  // follows the frequency's target.
  const float settledGain = CombFeedbackGain(mFeedback.mTarget, mFrequency.mTarget);
  const float factor = RampRateFactor();
  for (int i = 0; i < frames; ++i) {
    if constexpr (kFrequencyMoves) {
      mFrequency.AdvanceWithFactor(factor);
    }
    if constexpr (kFeedbackMoves) {
      mFeedback.AdvanceWithFactor(factor);
    }
    if constexpr (kWetMoves) {
      mWet.AdvanceWithFactor(factor);
    }
    if constexpr (kDryMoves) {
      mDry.AdvanceWithFactor(factor);
    }
    if constexpr (kFrequencyMoves) {
      delay = DelayForFrequency(mFrequency.mCurrent, rate);
    }
    fraction += step;
    // With a resting frequency this is a straight line across the block: from 100 to 108 in 4
    // frames it gives 102, 104, 106 and 108.
    const float sampleDelay = mPreviousDelay + (delay - mPreviousDelay) * fraction;
    float delayedLeft = 0.0f;
    float delayedRight = 0.0f;
    mRing.Read(sampleDelay, delayedLeft, delayedRight);
    float gain = settledGain;
    if constexpr (kFeedbackMoves) {
      gain = CombFeedbackGain(mFeedback.mCurrent, kFrequencyMoves ? mFrequency.mCurrent : mFrequency.mTarget);
    }
    const float wet = kWetMoves ? mWet.mCurrent : mWet.mTarget;
    const float dry = kDryMoves ? mDry.mCurrent : mDry.mTarget;
    // Both fed values are taken before the output overwrites the input they need.
    const float fedLeft = delayedLeft * gain + left[i];
    const float fedRight = delayedRight * gain + right[i];
    left[i] = dry * left[i] + wet * delayedLeft;
    right[i] = dry * right[i] + wet * delayedRight;
    mRing.AddToSums(fedLeft, fedRight);
    if constexpr (kFrequencyMoves) {
      // While the frequency moves, the starting point follows each sample, so the fraction blends
      // two neighbouring samples' delays instead of spanning the block.
      mPreviousDelay = delay;
    }
    mRing.Write(fedLeft, fedRight);
  }
  mPreviousDelay = delay;
}

void TCombDspDevice::Process(float* left, float* right, int frames) {
  if (frames <= 0) {
    // An empty block has nothing to glide over, so the next block starts at the target's delay.
    mPreviousDelay = DelayForFrequency(mFrequency.mTarget, SampleRate());
    return;
  }
  static constexpr std::array<TRun, 16> kRuns = MakeRuns(std::make_index_sequence<16>());
  // The bits must match those in MakeRuns: frequency and wet moving give 1 + 4 = 5, which is
  // ProcessRun<true, false, true, false>.
  const int run = (mFrequency.IsRamping() ? 1 : 0) | (mFeedback.IsRamping() ? 2 : 0) | (mWet.IsRamping() ? 4 : 0) |
                  (mDry.IsRamping() ? 8 : 0);
  mRing.ClearSums();
  (this->*kRuns[static_cast<std::size_t>(run)])(left, right, frames);
  if (mRing.SumsRing()) {
    SetTailRinging();
  }
}

void TCombDspDevice::AdvanceIdle(float* left, float* right, int frames) {
  // mPreviousDelay is not touched, so the next processed block still glides from the last delay
  // used.
  for (int i = 0; i < frames && IsRamping(); ++i) {
    mFrequency.Advance();
    mFeedback.Advance();
  }
}

bool TCombDspDevice::IsRamping() const { return mFrequency.IsRamping() || mFeedback.IsRamping(); }

void TCombDspDevice::Reset() { mRing.Reset(); }
