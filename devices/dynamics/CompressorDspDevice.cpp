/*
 * Derives one gain per frame from the detector and applies it, with makeup, to both delayed
 * channels. Process splits a block into chunks, and ComputeGains steps the envelope, the gain ramp
 * and the reduction meter through each chunk. The reduction meter lives in the document between
 * blocks. Reset does not touch the gain ramp, which OnResumed sets instead.
 */
#include "devices/dynamics/CompressorDspDevice.h"

#include "devices/dynamics/MeterTracking.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/devices/dynamics/CompressorThresholdValueConverter.h"

#include <algorithm>
#include <cmath>

namespace {

// The gains are computed for this many frames at a time before the delayed audio takes them.
constexpr int kCompressorGainChunk = 256;

}  // namespace

int TCompressorDspDevice::LookAheadOfRate(int rate) {
  return static_cast<int>(std::lround(static_cast<float>(rate) / 1000.0f * 2.0f));
}

TCompressorDspDevice::TCompressorDspDevice(TCompressorDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpCompressor(document) {
  mGain.mCoefficient = 0.25f;
  mGain.SetImmediately(1.0f);
  RegisterRampable(&mGain, 0);
  SetSampleRate(SampleRate());
  Reset();
  for (TFilterDeviceParameter* parameter : {&document->LogThreshold(), &document->Ratio(), &document->Attack(),
                                            &document->Release(), &document->Gain()}) {
    AddParameterNotifier<&TCompressorDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TCompressorDspDevice::OnParameterChanged(TObservable* sender) {
  TCompressorDevice& document = *mpCompressor;
  const double rate = SampleRate();
  if (sender == &document.LogThreshold().AudioValue()) {
    // Below 0 (down to minus infinity from a level of nothing) the gain law is undefined.
    mThreshold = TCompressorThresholdValueConverter::LimitThreshold(document.LogThreshold().AudioValue().Value());
  } else if (sender == &document.Ratio().AudioValue()) {
    mRatio = document.Ratio().AudioValue().Value();
  } else if (sender == &document.Attack().AudioValue()) {
    // Kept as well as applied, because SetSampleRate has to set the envelope up again from the
    // same time.
    mAttack = document.Attack().AudioValue().Value();
    mEnvelope.SetAttack(rate, mAttack);
  } else if (sender == &document.Release().AudioValue()) {
    mRelease = document.Release().AudioValue().Value();
    mEnvelope.SetRelease(rate, mRelease);
  } else if (sender == &document.Gain().AudioValue()) {
    mMakeup = document.Gain().AudioValue().Value();
  }
}

void TCompressorDspDevice::SetSampleRate(int rate) {
  const int lookAhead = LookAheadOfRate(rate);
  // mLookAhead is still -1 during the constructor's call, so that call sizes the delays without
  // announcing a latency change. Later calls announce only a real difference, such as 88 samples
  // at 44.1 kHz becoming 96 at 48 kHz.
  const bool changed = mLookAhead >= 0 && lookAhead != mLookAhead;
  mLookAhead = lookAhead;
  mLeftDelay.SetDelay(lookAhead + 1, false);
  mRightDelay.SetDelay(lookAhead + 1, false);
  SetTailLength(lookAhead + 1);
  mEnvelope.SetAttack(rate, mAttack);
  mEnvelope.SetRelease(rate, mRelease);
  // The per-sample factor that halves the shown reduction every 0.2 s, which is 8820 samples at
  // 44.1 kHz.
  mGainMeterDecay = std::pow(0.5, 1.0 / (0.2 * rate));
  if (changed) {
    LatencyChangedObservable().Notify(TObservable::kDidChange);
  }
}

void TCompressorDspDevice::Reset() {
  mLeftDelay.Clear();
  mRightDelay.Clear();
  mEnvelope.Reset(0.0);
  std::fill(std::begin(mInputLevels), std::end(mInputLevels), 0.0f);
  std::fill(std::begin(mOutputLevels), std::end(mOutputLevels), 0.0f);
  mpCompressor->mInputLevels.Clear();
  mpCompressor->mOutputLevels.Clear();
  mpCompressor->mGainLevel.Store(TGainReductionLevel::kNoReduction);
}

void TCompressorDspDevice::ComputeGains(const float* detectorLeft, const float* detectorRight, int frames,
                                        float* gains, double& reduction) {
  const float factor = RampRateFactor();
  const double ratio = mRatio;
  const double threshold = mThreshold;
  // The threshold is a base-2 logarithm: 8 stands for a level of 256 in sample units.
  const double thresholdLevel = std::exp2(mThreshold);
  const double decay = mGainMeterDecay;
  for (int i = 0; i < frames; ++i) {
    // The mid signal's size: the sum in single precision, the rest in double.
    const double x = std::fabs(0.5 * static_cast<double>(detectorLeft[i] + detectorRight[i]));
    // Only the mid counts, so channels of 1000 and -1000 cancel to 0 and cause no compression.
    const double s = mEnvelope.Step(x);
    // The factor is log2(10), so this is log2(s), in the threshold's unit. An envelope of 0 gives
    // minus infinity, fails the test below and leaves the target at 1.
    const double level = std::log10(s) * 3.321928094887362;
    float target = 1.0f;
    if (level > threshold) {
      // The excess over the threshold is divided by the ratio squared: threshold 8, level 12 and
      // ratio 2 give (8 + 4 / 4) / 12 = 0.75. From the limit ratio on the excess is dropped,
      // giving 8 / 12. The level is above a threshold of at least 0 here, so it is never a zero
      // divisor.
      const double curve = ratio >= TCompressorDevice::kLimitRatio
                               ? threshold / level
                               : (threshold + (level - threshold) / (ratio * ratio)) / level;
      // A growing ratio moves the weight from the curve to thresholdLevel / s, the gain that
      // brings the envelope down to the threshold, such as 256 / 1024 = 0.25. At the limit ratio
      // the curve has no weight left.
      target = static_cast<float>(((TCompressorDevice::kLimitRatio - ratio) * curve + ratio * thresholdLevel / s) *
                                  0.0625);
    }
    mGain.SetTarget(target);
    mGain.AdvanceWithFactor(factor);
    const float gain = mGain.mCurrent;
    gains[i] = gain;
    const double gainReduction = 1.0 - static_cast<double>(gain);
    // The meter jumps up to a larger reduction at once and otherwise decays, so short peaks stay
    // visible.
    reduction = gainReduction > reduction ? gainReduction : reduction * decay;
  }
}

void TCompressorDspDevice::Process(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  TCompressorDevice& document = *mpCompressor;
  const float rate = static_cast<float>(SampleRate());
  const auto [detectorLeft, detectorRight] =
      MeteredDetectorInput(*this, left, right, frames, rate, mInputLevels, document.mInputLevels);

  const float makeup = mMakeup;
  double reduction = 1.0 - static_cast<double>(document.mGainLevel.Value()) / TGainReductionLevel::kNoReduction;
  float gains[kCompressorGainChunk];
  for (int start = 0; start < frames; start += kCompressorGainChunk) {
    const int count = std::min(kCompressorGainChunk, frames - start);
    // The detector is read before the delay overwrites an in-place input.
    ComputeGains(detectorLeft + start, detectorRight + start, count, gains, reduction);
    float* const l = left + start;
    float* const r = right + start;
    mLeftDelay.Process(l, l, count);
    mRightDelay.Process(r, r, count);
    for (int i = 0; i < count; ++i) {
      l[i] = l[i] * gains[i] * makeup;
      r[i] = r[i] * gains[i] * makeup;
    }
  }
  document.mGainLevel.Store(static_cast<float>((1.0 - reduction) * TGainReductionLevel::kNoReduction));

  // Runs after the gain loop because it measures the finished output, makeup included.
  TrackMeterLevels(left, right, frames, rate, mOutputLevels);
  document.mOutputLevels.Store(mOutputLevels);
}

void TCompressorDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  // Process and bypass share the delay lines, so switching keeps the audio continuous. The
  // envelope and the gain ramp are not handed over and stay as the last Process left them.
  BypassLookAheadCompressor(left, right, frames, static_cast<float>(SampleRate()), mLeftDelay, mRightDelay,
                            mInputLevels, mOutputLevels, mpCompressor->mInputLevels, mpCompressor->mOutputLevels,
                            mpCompressor->mGainLevel);
}
