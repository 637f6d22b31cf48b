/*
 * Runs the legacy chorus as a swept delay with feedback per channel. OnParameterChanged turns
 * document values into ramp targets, except for rate, phase and filter type, which act without a
 * ramp. Process picks the build of ProcessFrames that advances the ramps or the one that reads
 * fixed targets. Each frame filters the input if needed, reads the ring at the LFO's position,
 * writes input plus feedback back and mixes. The rings and the depth scale come from
 * SetSampleRate, which the constructor calls before it registers the notifiers.
 */
#include "devices/modulation/ChorusDspDevice.h"

#include "devices/modulation/ModulatedDelayRead.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/ChorusDevice.h"
#include "model/devices/modulation/FilterTypeHandler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kChorusRampFlags = TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp;

}  // namespace

TChorusDspDevice::TChorusDspDevice(TChorusDevice* document)
    : TLegacySweptDelayDspDevice(document), mpChorus(document) {
  mDepth.SetImmediately(1.0f);
  mFeedback.SetImmediately(0.2f);
  mDelay.SetImmediately(0.0f);
  mDryWet.SetImmediately(1.0f);
  mResonance.SetImmediately(0.0f);
  mCutoff.SetImmediately(127.0f);
  for (TRampable<float>* ramp : {&mDepth, &mFeedback, &mDelay, &mResonance, &mCutoff, &mDryWet}) {
    RegisterRampable(ramp, kChorusRampFlags);
  }
  // The rings get their length before Reset clears them, and both happen before a parameter
  // handler is registered.
  TChorusDspDevice::SetSampleRate(SampleRate());
  TChorusDspDevice::Reset();
  for (TFilterDeviceParameter* parameter :
       {&document->LfoRate(), &document->LfoDepth(), &document->Feedback(), &document->Delay(),
        &document->DryWetMix(), &document->Phase(), &document->FilterType(), &document->FilterFreq(),
        &document->FilterResonance()}) {
    AddParameterNotifier<&TChorusDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TChorusDspDevice::OnParameterChanged(TObservable* sender) {
  TChorusDevice& document = *mpChorus;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.LfoRate().AudioValue()) {
    mRate = value;
    // Rate is stored without a ramp and takes effect through the LFO restart; the phase offset
    // below works the same way.
    RestartLfos();
  } else if (sender == &document.LfoDepth().AudioValue()) {
    mDepth.SetTarget(value);
  } else if (sender == &document.Feedback().AudioValue()) {
    mFeedback.SetTarget(std::clamp(value, -kMaximumFeedback, kMaximumFeedback));
  } else if (sender == &document.Delay().AudioValue()) {
    // Squared for finer control over short delays: 0.1 sets 10 ms, 0.5 sets 250 ms and 1 the full
    // second.
    mDelay.SetTarget(1000.0f * value * value);
  } else if (sender == &document.DryWetMix().AudioValue()) {
    mDryWet.SetTarget(value);
  } else if (sender == &document.Phase().AudioValue()) {
    mPhaseOffset = value;
    RestartLfos();
  } else if (sender == &document.FilterType().AudioValue()) {
    SetFilterType(LegacyFilterCodeOfValue(value));
  } else if (sender == &document.FilterFreq().AudioValue()) {
    mCutoff.SetTarget(value);
  } else if (sender == &document.FilterResonance().AudioValue()) {
    mResonance.SetTarget(value);
  }
}

void TChorusDspDevice::SetSampleRate(int rate) {
  const float sampleRate = static_cast<float>(rate);
  // Three depth spans of a full depth plus one second and a sample: the longest read.
  const int depthSpan = static_cast<int>(256.0f * sampleRate / 44100.0f + 1.0f) + 1;
  // At 44.1 kHz this is 44101 and a depth span is 258, so the length is 3 * 258 + 44101 = 44875.
  // The longest read, 3 * 256 + 1 + 44100 = 44869, stays inside it. A longer delay or a deeper
  // sweep needs this sum to grow with it.
  const int second = static_cast<int>(static_cast<double>(sampleRate * 1000.0f) / 1000.0 + 1.0);
  const int length = 3 * depthSpan + second;
  mLeftLine.SetLength(length);
  mRightLine.SetLength(length);
  mDepthScale = sampleRate / 44100.0f * 256.0f;
  RestartLfos();
}

void TChorusDspDevice::Reset() {
  ClearLinesAndFilters();
}

bool TChorusDspDevice::FiltersRun() const {
  // The ramps are checked as well as the targets: a cutoff still gliding up to 127 is audible, so
  // the filters run until it has arrived. The left filter's type answers for both channels.
  return !(mpLeftFilter->FilterType() == kLegacyFilterLowPassMoog && mCutoff.mTarget >= 127.0f &&
           mResonance.mTarget <= 0.0f && !mCutoff.IsRamping() && !mResonance.IsRamping());
}

template <bool kRamping>
void TChorusDspDevice::ProcessFrames(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  // Decided once per block, so the filters are not switched in or out between two frames.
  const bool filters = FiltersRun();
  // Samples per millisecond, which turns the ramped delay time into a ring distance.
  const float ms = static_cast<float>(SampleRate()) / 1000.0f;
  float delayMs = mDelay.mTarget;
  float depthUnit = mDepth.mTarget;
  float feedback = mFeedback.mTarget;
  float cutoff = mCutoff.mTarget;
  float resonance = mResonance.mTarget;
  float dryWet = mDryWet.mTarget;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int i = 0; i < frames; ++i) {
    if constexpr (kRamping) {
      for (TRampable<float>* ramp : {&mDelay, &mDepth, &mFeedback, &mCutoff, &mResonance, &mDryWet}) {
        ramp->AdvanceWithFactor(factor);
      }
      delayMs = mDelay.mCurrent;
      depthUnit = mDepth.mCurrent;
      feedback = mFeedback.mCurrent;
      cutoff = mCutoff.mCurrent;
      resonance = mResonance.mCurrent;
      dryWet = mDryWet.mCurrent;
    }
    const float delay = delayMs * ms;
    const float depth = depthUnit * mDepthScale;
    // The filter changes these copies, while left[i] and right[i] stay dry for the mix below.
    float inLeft = left[i];
    float inRight = right[i];
    if (filters) {
      mpLeftFilter->ProcessSample(cutoff, resonance, &inLeft);
      mpRightFilter->ProcessSample(cutoff, resonance, &inRight);
    }
    const double lfoLeft = mLeftLfo.Next();
    const double lfoRight = mRightLfo.Next();
    // This is the near end of the sweep, reached with the LFO at -1. With 10 ms at 44.1 kHz and
    // full depth it is 256 + 1 + 441 = 698, and the LFO at +1 reads at 1210.
    const double centre = static_cast<double>(depth) + 1.0 + static_cast<double>(delay);
    const double yLeft = ReadModulatedDelay(mLeftLine, (lfoLeft + 1.0) * depth + centre);
    // The read comes first, so that what is fed back is the sample heard in this frame.
    WriteModulatedDelay(mLeftLine, feedback * yLeft + inLeft);
    const double yRight = ReadModulatedDelay(mRightLine, (lfoRight + 1.0) * depth + centre);
    WriteModulatedDelay(mRightLine, feedback * yRight + inRight);
    const float wetLeft = static_cast<float>(yLeft);
    const float wetRight = static_cast<float>(yRight);
    left[i] = (1.0f - dryWet) * left[i] + dryWet * wetLeft;
    right[i] = (1.0f - dryWet) * right[i] + dryWet * wetRight;
    // Summed before Dry/Wet, so FinishBlock sees the delayed signal at its full level whatever the
    // mix.
    leftSum += wetLeft;
    rightSum += wetRight;
  }
  FinishBlock(frames, leftSum, rightSum);
}

void TChorusDspDevice::Process(float* left, float* right, int frames) {
  // Checked once at the block's start. A ramp added to ProcessFrames belongs in this test too, or
  // its changes would skip the glide whenever the others rest.
  const bool ramping = mDelay.IsRamping() || mDepth.IsRamping() || mFeedback.IsRamping() || mCutoff.IsRamping() ||
                       mResonance.IsRamping() || mDryWet.IsRamping();
  ramping ? ProcessFrames<true>(left, right, frames) : ProcessFrames<false>(left, right, frames);
}
