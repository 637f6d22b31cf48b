/*
 * Turns document values into a stereo swept delay that is mixed into the input. Notifications
 * store ramp targets, LFO settings and filter settings; Process works from this state and picks a
 * loop with or without ramp steps. Each frame derives a whole-sample base delay, swings the read
 * around it, writes input plus feedback to the ring, then filters the read and mixes it in.
 * FinishBlock moves the shared running phase on, and RestartLfos starts from that phase after a
 * change. The rings must have been sized by SetSampleRate before a frame is read.
 */
#include "devices/modulation/FlangerDspDevice.h"

#include "devices/modulation/ModulatedDelayRead.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"
#include "model/devices/modulation/FlangerDevice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFlangerRampFlags = TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp;
// The single-precision 0.95999998: feedback above it asks for a longer base delay.
constexpr float kFlangerLongFeedback = 0.96f;

// A float sample count as an int no larger than the ring's last index; NaN and negative values
// count as 0 (old files store values unclamped).
int FlangerSamplesWithin(float samples, int longest) {
  if (!(samples > 0.0f)) {
    return 0;
  }
  // The comparison comes before the cast because converting a float beyond the int range is
  // undefined.
  return samples >= static_cast<float>(longest) ? longest : static_cast<int>(samples);
}

}  // namespace

TFlangerDspDevice::TFlangerDspDevice(TFlangerDevice* document)
    : TLegacySweptDelayDspDevice(document), mpFlanger(document) {
  for (TRampable<float>* ramp : {&mAmount, &mAmplitude, &mFeedback, &mDelay}) {
    RegisterRampable(ramp, kFlangerRampFlags);
  }
  // Sizes the rings first, so that Reset has samples to clear.
  TFlangerDspDevice::SetSampleRate(SampleRate());
  TFlangerDspDevice::Reset();
  for (TFilterDeviceParameter* parameter :
       {&document->Amount(), &document->Rate(), &document->Amplitude(), &document->Feedback(), &document->Delay(),
        &document->Phase(), &document->FilterType(), &document->FilterFreq(), &document->FilterResonance()}) {
    AddParameterNotifier<&TFlangerDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TFlangerDspDevice::OnParameterChanged(TObservable* sender) {
  TFlangerDevice& document = *mpFlanger;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.Amount().AudioValue()) {
    mAmount.SetTarget(value);
  } else if (sender == &document.Rate().AudioValue()) {
    // The order of the arguments matters: std::max returns the first one when the comparison
    // fails, so a NaN rate also becomes the minimum.
    mRate = std::max(TFlangerDevice::kMinimumRate, value);
    // The step per frame is computed only in RestartLfos, so a new rate has no effect without this
    // call. The sweep goes on from the phase of the last block end.
    RestartLfos();
  } else if (sender == &document.Amplitude().AudioValue()) {
    // ProcessFrames multiplies this by four again: a value of 0.04 gives 20 units and a swing of
    // 80 samples either way.
    mAmplitude.SetTarget(500.0f * value);
  } else if (sender == &document.Feedback().AudioValue()) {
    mFeedback.SetTarget(std::clamp(value, -kMaximumFeedback, kMaximumFeedback));
  } else if (sender == &document.Delay().AudioValue()) {
    mDelay.SetTarget(value);
  } else if (sender == &document.Phase().AudioValue()) {
    mPhaseOffset = value;
    RestartLfos();
  } else if (sender == &document.FilterType().AudioValue()) {
    // The code is kept as well as passed on, because FiltersRun decides from it whether the banks
    // are run at all.
    mFilterType = LegacyFilterCodeOfValue(value);
    SetFilterType(mFilterType);
  } else if (sender == &document.FilterFreq().AudioValue()) {
    mCutoff = value;
  } else if (sender == &document.FilterResonance().AudioValue()) {
    mResonance = value;
  }
}

void TFlangerDspDevice::SetSampleRate(int rate) {
  // 100 ms and the largest swing of the amplitude (80 samples) with room for the cubic read.
  const int length = RoundToInt(static_cast<float>(rate) * 100.0f / 1000.0f) + 84;
  mLeftLine.SetLength(length);
  mRightLine.SetLength(length);
  mRunningPhase = 0.0f;
  RestartLfos();
}

void TFlangerDspDevice::Reset() {
  ClearLinesAndFilters();
  mRunningPhase = 0.0f;
  RestartLfos();
}

bool TFlangerDspDevice::FiltersRun() const {
  // All three conditions must hold for the bypass; a NaN cutoff or resonance fails its comparison
  // and leaves the filters running.
  return !(mFilterType == kLegacyFilterLowPassMoog && mCutoff >= 127.0f && mResonance <= 0.0f);
}

int TFlangerDspDevice::BaseDelay(float delayMs, float feedback, float amplitude) const {
  const int longest = mLeftLine.Size() - 1;
  const float ms = static_cast<float>(SampleRate()) / 1000.0f;
  const int byDelay = FlangerSamplesWithin(delayMs * ms, longest);
  const int byFeedback =
      feedback > kFlangerLongFeedback ? FlangerSamplesWithin((feedback - kFlangerLongFeedback) * 10000.0f, longest) : 0;
  // Keeps both reads more than half a sample behind the write position for every LFO value.
  const int byAmplitude = FlangerSamplesWithin(static_cast<float>(RoundToInt(amplitude * 4.0f)) + 1.0f, longest);
  return std::max({byDelay, byFeedback, byAmplitude});
}

template <bool kRamping>
void TFlangerDspDevice::ProcessFrames(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  // Decided once per block; cutoff and resonance have no ramps, so they cannot change inside the
  // loop.
  const bool filters = FiltersRun();
  float amount = mAmount.mTarget;
  float amplitude = mAmplitude.mTarget;
  float feedback = mFeedback.mTarget;
  float delayMs = mDelay.mTarget;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int i = 0; i < frames; ++i) {
    if constexpr (kRamping) {
      // Each ramp advances exactly once per frame, before its value is used, so both channels see
      // the same values.
      for (TRampable<float>* ramp : {&mAmount, &mAmplitude, &mFeedback, &mDelay}) {
        ramp->AdvanceWithFactor(factor);
      }
      amount = mAmount.mCurrent;
      amplitude = mAmplitude.mCurrent;
      feedback = mFeedback.mCurrent;
      delayMs = mDelay.mCurrent;
    }
    const int base = BaseDelay(delayMs, feedback, amplitude);
    const double lfoLeft = mLeftLfo.Next();
    const double lfoRight = mRightLfo.Next();
    // The phase offset in radians lengthens the right base delay by its integer part.
    const int rightBase = FlangerSamplesWithin(static_cast<float>(base) + mPhaseOffset, mRightLine.Size() - 1);
    // With a base of 220 and an amplitude of 20 the read moves between 140 and 300 samples behind
    // the write position; an LFO value of +1 gives the shortest delay.
    const double swing = 4.0 * static_cast<double>(amplitude);
    const float inLeft = amount * left[i];
    const float inRight = amount * right[i];
    // The read must precede the write, which moves the ring's position on and would shift the
    // delay by one sample. The fed-back value is the unfiltered read, so the filter colours the
    // output but not the repeats.
    const double yLeft = ReadModulatedDelay(mLeftLine, static_cast<double>(base) - lfoLeft * swing);
    WriteModulatedDelay(mLeftLine, static_cast<float>(feedback * yLeft) + inLeft);
    const double yRight = ReadModulatedDelay(mRightLine, static_cast<double>(rightBase) - lfoRight * swing);
    WriteModulatedDelay(mRightLine, static_cast<float>(feedback * yRight) + inRight);
    float wetLeft = static_cast<float>(yLeft);
    float wetRight = static_cast<float>(yRight);
    if (filters) {
      mpLeftFilter->ProcessSample(mCutoff, mResonance, &wetLeft);
      mpRightFilter->ProcessSample(mCutoff, mResonance, &wetRight);
    }
    // The dry signal keeps its full level. Amount scales only what enters the ring, so turning it
    // down lets the repeats already there fade by themselves.
    left[i] += wetLeft;
    right[i] += wetRight;
    leftSum += wetLeft;
    rightSum += wetRight;
  }
  // Passes sums of the wet signal alone, so dry input does not count as ringing.
  FinishBlock(frames, leftSum, rightSum);
}

void TFlangerDspDevice::Process(float* left, float* right, int frames) {
  const bool ramping = mAmount.IsRamping() || mAmplitude.IsRamping() || mFeedback.IsRamping() || mDelay.IsRamping();
  ramping ? ProcessFrames<true>(left, right, frames) : ProcessFrames<false>(left, right, frames);
}
