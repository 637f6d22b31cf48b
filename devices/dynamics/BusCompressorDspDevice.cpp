/*
 * Computes one gain per frame from two detector stages and applies it to both delayed channels.
 * Process works in chunks: it fills a gain array from the detector, runs the audio through the
 * delay lines in place, then multiplies. One stage sees the detector scaled by the preceding
 * frame's gain, so frames must be computed strictly in order. Reset clears delays, filters,
 * feedback and meters, while OnResumed restarts the stage levels.
 */
#include "devices/dynamics/BusCompressorDspDevice.h"

#include "devices/dynamics/MeterTracking.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/BusCompressorConverters.h"
#include "model/devices/dynamics/BusCompressorDevice.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds the gain array on the stack: 600 frames run as 256, 256 and 88, with the detector state
// carried across the seams.
constexpr int kBusCompressorGainChunk = 256;

}  // namespace

int TBusCompressorDspDevice::LookAheadOfRate(int rate) {
  return static_cast<int>(std::lround(static_cast<float>(rate) / 1000.0f));
}

TBusCompressorDspDevice::TBusCompressorDspDevice(TBusCompressorDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpBusCompressor(document) {
  // The level mode and level time set here survive later rate changes: 30 ms for the RMS stage, 2
  // ms for the peak stage.
  mStageA.Init(SampleRate(), 0, 30.0);
  mStageB.Init(SampleRate(), 1, 2.0);
  SetSampleRate(SampleRate());
  Reset();
  for (TFilterDeviceParameter* parameter : {&document->Threshold(), &document->Ratio(), &document->Attack(),
                                            &document->Release(), &document->Knee(), &document->MakeUp()}) {
    AddParameterNotifier<&TBusCompressorDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TBusCompressorDspDevice::OnParameterChanged(TObservable* sender) {
  TBusCompressorDevice& document = *mpBusCompressor;
  if (sender == &document.Threshold().AudioValue()) {
    const float offset = document.Threshold().AudioValue().Value() - 10.0f;
    mStageA.SetThresholdOffset(offset);
    mStageB.SetThresholdOffset(offset);
  } else if (sender == &document.Ratio().AudioValue()) {
    // A position beyond 0 .. 1 would raise the gain or leave it undefined.
    const float position = TBusCompressorRatioConverter::LimitPosition(document.Ratio().AudioValue().Value());
    // This comes to 0.95 * position. At position 1 the stages get s = 0.525 and 0.05, so a knee
    // curve value of 10 dB means -4.75 dB from stage A and -9.5 dB from stage B, before Process
    // squares the lower gain.
    const float slope = 1.0f - (1.0f - 0.95f * position);
    mStageA.mS = 1.0 - slope * 0.5;
    mStageB.mS = 1.0 - slope;
  } else if (sender == &document.Attack().AudioValue()) {
    const float position = document.Attack().AudioValue().Value();
    // Squaring spreads out the short times: position 0.5 gives 250.1 ms for stage A and 200.1 ms
    // for stage B. The added constant keeps the time above 0.
    const float e = position * position;
    mStageA.mAttack.SetTime(1000.0f * e + 0.1f);
    mStageB.mAttack.SetTime(800.0f * e + 0.1f);
  } else if (sender == &document.Release().AudioValue()) {
    const float position = document.Release().AudioValue().Value();
    const float e = position * position;
    mStageA.mRelease.SetTime(2000.0f * e + 1.0f);
    mStageB.mRelease.SetTime(1000.0f * e + 1.0f);
  } else if (sender == &document.Knee().AudioValue()) {
    const float knee = DynamicsDecibelsToGain(document.Knee().AudioValue().Value());
    mStageA.SetKnee(knee);
    mStageB.SetKnee(knee * 20.0f / 30.0f);
  } else if (sender == &document.MakeUp().AudioValue()) {
    mMakeup = DynamicsDecibelsToGain(document.MakeUp().AudioValue().Value());
  }
}

void TBusCompressorDspDevice::SetSampleRate(int rate) {
  // At 44.1 kHz the look-ahead is 44 samples, and 45 goes to both delay lines and the tail length.
  const int delay = LookAheadOfRate(rate) + 1;
  mLeftDelay.SetDelay(delay, false);
  mRightDelay.SetDelay(delay, false);
  SetTailLength(delay);
  mStageA.SetSampleRate(rate);
  mStageB.SetSampleRate(rate);
  mGainMeterDecay = std::pow(0.5, 1.0 / (0.2 * rate));
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TBusCompressorDspDevice::Reset() {
  mLeftDelay.Clear();
  mRightDelay.Clear();
  mStageA.mHighPass.Reset();
  mStageB.mHighPass.Reset();
  mFeedback[0] = mFeedback[1] = 0.0;
  std::fill(std::begin(mInputLevels), std::end(mInputLevels), 0.0f);
  std::fill(std::begin(mOutputLevels), std::end(mOutputLevels), 0.0f);
  mpBusCompressor->mInputLevels.Clear();
  mpBusCompressor->mOutputLevels.Clear();
  mpBusCompressor->mGainLevel.Store(TGainReductionLevel::kNoReduction);
}

// Reset leaves the level followers and envelopes alone, so without this the stages would wake with
// the levels they had before sleeping.
void TBusCompressorDspDevice::OnResumed() {
  mStageA.ResetLevels();
  mStageB.ResetLevels();
}

void TBusCompressorDspDevice::Process(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  TBusCompressorDevice& document = *mpBusCompressor;
  const float rate = static_cast<float>(SampleRate());
  const auto [detectorLeft, detectorRight] =
      MeteredDetectorInput(*this, left, right, frames, rate, mInputLevels, document.mInputLevels);

  const double makeup = mMakeup;
  // Picks the meter up where the last block left it, undoing the scaling of the Store at the end.
  double reduction = 1.0 - static_cast<double>(document.mGainLevel.Value()) / TGainReductionLevel::kNoReduction;
  double gains[kBusCompressorGainChunk];
  double gain = mLastGain;
  for (int start = 0; start < frames; start += kBusCompressorGainChunk) {
    const int count = std::min(kBusCompressorGainChunk, frames - start);
    // The detector is read before the delay overwrites an in-place input.
    for (int j = 0; j < count; ++j) {
      // Maps a sample of 32767 to 1.0, which the stages read as 0 dB; the audio itself is not
      // rescaled.
      const double xl = detectorLeft[start + j] * (1.0f / 32767.0f);
      const double xr = detectorRight[start + j] * (1.0f / 32767.0f);
      const double gainA = mStageA.RmsGain(xl, xr);
      // mFeedback still holds the preceding frame's values here; it is rewritten once this frame's
      // gain is known.
      const double gainB = mStageB.PeakGain(mFeedback[0], mFeedback[1]);
      const double lower = std::min(gainA, gainB);
      // Squaring doubles the reduction in dB: a lower gain of 0.5 (-6 dB) is applied as 0.25 (-12
      // dB).
      gain = lower * lower;
      mFeedback[0] = gain * xl;
      mFeedback[1] = gain * xr;
      gains[j] = gain;
      reduction = 1.0 - gain > reduction ? 1.0 - gain : reduction * mGainMeterDecay;
    }
    float* const l = left + start;
    float* const r = right + start;
    mLeftDelay.Process(l, l, count);
    mRightDelay.Process(r, r, count);
    for (int j = 0; j < count; ++j) {
      l[j] = static_cast<float>(gains[j] * l[j] * makeup);
      r[j] = static_cast<float>(gains[j] * r[j] * makeup);
    }
  }
  mLastGain = gain;
  document.mGainLevel.Store(static_cast<float>((1.0 - reduction) * TGainReductionLevel::kNoReduction));
  TrackMeterLevels(left, right, frames, rate, mOutputLevels);
  document.mOutputLevels.Store(mOutputLevels);
}

void TBusCompressorDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  BypassLookAheadCompressor(left, right, frames, static_cast<float>(SampleRate()), mLeftDelay, mRightDelay,
                            mInputLevels, mOutputLevels, mpBusCompressor->mInputLevels, mpBusCompressor->mOutputLevels, mpBusCompressor->mGainLevel);
}
