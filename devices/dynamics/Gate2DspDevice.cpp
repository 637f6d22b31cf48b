/*
 * Lets a detector signal turn the gain of a stereo block up or down, a millisecond ahead of the
 * audio it acts on. Parameter notifications are turned into cached gains, coefficients and filter
 * settings, and the processing calls read those instead of the document's parameters. Process cuts
 * a block into pieces that fit the mono mix buffer; ProcessPiece picks the detector, feeds the
 * meters, computes gains in chunks, then delays the audio and applies them. Envelopes, hold
 * counters, filter histories and delay lines carry over from piece to piece until Reset.
 */
#include "devices/dynamics/Gate2DspDevice.h"

#include "devices/dynamics/MeterTracking.h"
#include "dsp/converters/CutoffToHz.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/Gate2Device.h"
#include "player/chains/PlayerDspDeviceChain.h"

#include <algorithm>
#include <cmath>

namespace {

// The gains are computed for this many frames at a time before the delayed audio takes them.
constexpr int kGate2GainChunk = 256;
// The float nearest 1/32767: full scale becomes 1.
constexpr float kGate2FromEngineScale = 3.0518509e-05f;

// The factor by which the distance to a target shrinks per sample, so that 1 % is left after `ms`.
// At 44100 Hz and 10 ms that is 0.01 to the power 1/441, about 0.9896. A time of 0 makes the
// exponent infinite and the factor 0, which is a jump in one sample.
float Gate2Coefficient(double rate, float ms) { return static_cast<float>(std::pow(0.01, 1000.0 / (rate * ms))); }

// A cutoff value limited to 0 .. 127 (automation may go beyond) as its frequency.
float Gate2CutoffFrequency(float cutoff) { return CutoffToHz(std::fmin(std::fmax(cutoff, 0.0f), 127.0f)); }

// The envelope step of one channel towards its target.
void StepGate2Envelope(float target, float attack, float release, int32_t holdLength, float& envelope,
                       int32_t& hold) {
  if (target > envelope) {
    envelope = (envelope - target) * attack + target;
    // Every rising step reloads the hold, so the countdown starts only after the last rise; the
    // envelope stands still until it has run out.
    hold = holdLength;
  } else if (hold != 0) {
    --hold;
  } else {
    envelope = (envelope - target) * release + target;
  }
}

}  // namespace

int TGate2DspDevice::LookAheadOfRate(int rate) {
  // 44100 Hz gives 44.1 and so 44 samples, 48000 Hz gives 48.
  return static_cast<int>(std::lround(static_cast<float>(rate) / 1000.0f));
}

TGate2DspDevice::TGate2DspDevice(TGate2Device* document)
    : TDspDevice(document, kSleepAfterTail), mpGate(document) {
  SizeLookAhead(SampleRate());
  // At least one frame, because Process advances by this size and would not get on with 0.
  mMonoMix.assign(static_cast<std::size_t>(std::max(MaxBlockSize(), 1)), 0.0f);
  for (TObservable* observable :
       {static_cast<TObservable*>(&document->Threshold().AudioValue()),
        static_cast<TObservable*>(&document->Attack().AudioValue()),
        static_cast<TObservable*>(&document->Release().AudioValue()),
        static_cast<TObservable*>(&document->Hold().AudioValue()),
        static_cast<TObservable*>(&document->Floor().AudioValue()), static_cast<TObservable*>(&document->mListenToSideChain),
        static_cast<TObservable*>(&document->SideChainLpFreq().AudioValue()),
        static_cast<TObservable*>(&document->SideChainHpFreq().AudioValue()),
        static_cast<TObservable*>(&document->Type().AudioValue()),
        static_cast<TObservable*>(&document->MixMode().AudioValue())}) {
    AddParameterNotifier<&TGate2DspDevice::OnParameterChanged>(*observable);
  }
}

void TGate2DspDevice::UpdateFilterSwitch() {
  // Both limits are strict: with the high-pass at 20 Hz and the low-pass at 18020 Hz or beyond,
  // the detector skips the filters.
  const bool on = mHighPassFrequency > 20.0f || mLowPassFrequency < 18020.0f;
  if (on != mFiltersOn) {
    mFiltersOn = on;
    // The gate path does not run the filters while they are off, so their histories are out of
    // date by the time they are switched on again.
    mHighPass.Reset();
    mLowPass.Reset();
  }
}

void TGate2DspDevice::UpdateTimes() {
  const double rate = SampleRate();
  mAttackCoefficient = Gate2Coefficient(rate, mAttack);
  mReleaseCoefficient = Gate2Coefficient(rate, mRelease);
  // The fraction of a sample is dropped: 0.5 ms at 44100 Hz is 22.05 and becomes 22.
  mHoldLength = static_cast<int32_t>(rate * mHold / 1000.0);
}

void TGate2DspDevice::OnParameterChanged(TObservable* sender) {
  TGate2Device& document = *mpGate;
  // Tests for the sender and stores its value in one step. In the || chain below, the first match
  // ends the search, so just the setting that changed is written. Floor needs nothing more than
  // this store, since each piece works out its targets from mFloor.
  const auto value = [sender](TFilterDeviceParameter& parameter, float& into) {
    if (sender != &parameter.AudioValue()) {
      return false;
    }
    into = parameter.AudioValue().Value();
    return true;
  };
  float v = 0.0f;
  if (value(document.Threshold(), v)) {
    // Kept as a linear gain, so that it compares directly with detector samples scaled to 1.
    mThresholdGain = DynamicsDecibelsToGain(v);
  } else if (value(document.Attack(), mAttack) || value(document.Release(), mRelease) ||
             value(document.Hold(), mHold)) {
    UpdateTimes();
  } else if (value(document.Floor(), mFloor)) {
  } else if (sender == &document.mListenToSideChain) {
    mListen = document.mListenToSideChain.Value();
  } else if (value(document.SideChainHpFreq(), v)) {
    mHighPassFrequency = Gate2CutoffFrequency(v);
    mHighPass.SetParameters(1, mHighPassFrequency, SampleRate(), kSideChainFilterQ, 0.0);
    UpdateFilterSwitch();
  } else if (value(document.SideChainLpFreq(), v)) {
    mLowPassFrequency = Gate2CutoffFrequency(v);
    mLowPass.SetParameters(0, mLowPassFrequency, SampleRate(), kSideChainFilterQ, 0.0);
    UpdateFilterSwitch();
  } else if (value(document.Type(), v)) {
    // Automation can deliver values between the steps, so the nearest one counts. Only 1 ducks;
    // any other value gates.
    mMode = static_cast<int32_t>(std::lround(v));
  } else if (value(document.MixMode(), v)) {
    mMixMode = static_cast<int32_t>(std::lround(v));
  }
}

void TGate2DspDevice::SetMaxBlockSize(int frames) {
  const auto size = static_cast<std::size_t>(std::max(frames, 1));
  // An unchanged size keeps the buffer and its contents.
  if (mMonoMix.size() != size) {
    mMonoMix.assign(size, 0.0f);
  }
}

void TGate2DspDevice::SizeLookAhead(int rate) {
  const int delay = LookAheadOfRate(rate) + 1;
  // The tail has to outlast the delay lines, or the device would fall asleep with audio still in
  // them. At 44100 Hz the delay is 44 + 1 = 45 samples and the tail 3528 + 45 = 3573.
  SetTailLength(static_cast<int>(std::lround(80.0f * (static_cast<float>(rate) / 1000.0f))) + delay);
  mLeftDelay.SetDelay(delay, false);
  mRightDelay.SetDelay(delay, false);
}

void TGate2DspDevice::SetSampleRate(int rate) {
  SizeLookAhead(rate);
  // UpdateTimes reads SampleRate() and not the argument, so the new rate must already be in force
  // here.
  UpdateTimes();
  mHighPass.SetParameters(1, mHighPassFrequency, rate, kSideChainFilterQ, 0.0);
  mLowPass.SetParameters(0, mLowPassFrequency, rate, kSideChainFilterQ, 0.0);
  // The latency is a number of samples and follows the rate, so listeners have to ask for it
  // again.
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TGate2DspDevice::Reset() {
  // A start at 0.25 means a first gain near 0.25 when gating and near 0.75 when ducking.
  mEnvelope[0] = mEnvelope[1] = 0.25f;
  mHoldCounter[0] = mHoldCounter[1] = 0;
  std::fill(std::begin(mLevels), std::end(mLevels), 0.0f);
  mHighPass.Reset();
  mLowPass.Reset();
  mLeftDelay.Clear();
  mRightDelay.Clear();
  mpGate->mInputLevels.Clear();
  mpGate->StoreEnvelopeLevels(0.0f, 0.0f);
}

void TGate2DspDevice::Process(float* left, float* right, int frames) {
  const int base = ParentChain() ? ParentChain()->CurrentSubBlockOffset() : 0;
  const int piece = static_cast<int>(mMonoMix.size());
  // A block longer than the mono buffer is split, and each piece moves on in the side-chain input
  // too. With a buffer of 512, a block of 1200 frames runs as 512, 512 and 176, at base + 0, + 512
  // and + 1024.
  for (int start = 0; start < frames; start += piece) {
    ProcessPiece(left + start, right + start, std::min(piece, frames - start), base + start);
  }
}

void TGate2DspDevice::ProcessPiece(float* left, float* right, int frames, int sideChainOffset) {
  TGate2Device& document = *mpGate;
  const float rate = static_cast<float>(SampleRate());
  // The detector starts as the own input; the call below takes both pointers by reference and may
  // point them at side-chain frames.
  const float* detectorLeft = left;
  const float* detectorRight = right;
  ReceivedSideChainFrames(sideChainOffset, frames, detectorLeft, detectorRight);
  if (mMixMode == 0) {
    float* const mono = mMonoMix.data();
    for (int i = 0; i < frames; ++i) {
      // The mix goes to a separate buffer because the detector may be the audio block itself,
      // which still has to be played.
      mono[i] = (detectorLeft[i] + detectorRight[i]) * 0.5f;
    }
    detectorLeft = mono;
    detectorRight = mono;
  }

  if (mListen) {
    // The detector through both filters, whether they are switched on or not.
    for (int i = 0; i < frames; ++i) {
      // Both samples are read before the output is written, as the detector may share its memory.
      const double l = detectorLeft[i];
      const double r = detectorRight[i];
      left[i] = static_cast<float>(mLowPass.ProcessChannelSample(0, mHighPass.ProcessChannelSample(0, l)));
      right[i] = static_cast<float>(mLowPass.ProcessChannelSample(1, mHighPass.ProcessChannelSample(1, r)));
    }
    TrackMeterLevels(detectorLeft, detectorRight, frames, rate, mLevels);
    document.mInputLevels.Store(mLevels);
    document.StoreEnvelopeLevels(0.0f, 0.0f);
    return;
  }

  TrackMeterLevels(detectorLeft, detectorRight, frames, rate, mLevels);
  document.mInputLevels.Store(mLevels);
  const bool duck = mMode == 1;
  // When ducking, the envelope holds the amount of reduction. With a floor of 0.25 a loud detector
  // drives it to 0.75, for a gain of 0.25, and a quiet one to 0, for a gain of 1. So the attack
  // time governs the reaction to a loud detector in both modes.
  const float openTarget = duck ? 1.0f - mFloor : 1.0f;
  const float closedTarget = duck ? 0.0f : mFloor;
  const float threshold = mThresholdGain;
  float gains[2][kGate2GainChunk];
  for (int start = 0; start < frames; start += kGate2GainChunk) {
    const int count = std::min(kGate2GainChunk, frames - start);
    for (int j = 0; j < count; ++j) {
      float detected[2] = {detectorLeft[start + j] * kGate2FromEngineScale,
                           detectorRight[start + j] * kGate2FromEngineScale};
      for (int c = 0; c < 2; ++c) {
        if (mFiltersOn) {
          detected[c] = static_cast<float>(
              mLowPass.ProcessChannelSample(c, mHighPass.ProcessChannelSample(c, detected[c])));
        }
        // Compares the magnitude; a sample exactly at the threshold counts as closed.
        const float target = detected[c] > threshold || detected[c] < -threshold ? openTarget : closedTarget;
        StepGate2Envelope(target, mAttackCoefficient, mReleaseCoefficient, mHoldLength, mEnvelope[c],
                          mHoldCounter[c]);
        gains[c][j] = duck ? 1.0f - mEnvelope[c] : mEnvelope[c];
      }
    }
    // The detector is read before the delay overwrites an in-place input.
    float* const l = left + start;
    float* const r = right + start;
    // The gains come from the undelayed detector but meet older audio, so the gate starts to move
    // before the sound that triggered it comes out.
    mLeftDelay.Process(l, l, count);
    mRightDelay.Process(r, r, count);
    for (int j = 0; j < count; ++j) {
      l[j] = gains[0][j] * l[j];
      r[j] = gains[1][j] * r[j];
    }
  }
  // The document gets the gain of the piece's last sample times the detector's fast peak: a peak
  // of 8000 at a gain of 0.25 is stored as 2000.
  const float leftGain = duck ? 1.0f - mEnvelope[0] : mEnvelope[0];
  const float rightGain = duck ? 1.0f - mEnvelope[1] : mEnvelope[1];
  document.StoreEnvelopeLevels(leftGain * mLevels[TMeterLevels::kFastPeakLeft],
                               rightGain * mLevels[TMeterLevels::kFastPeakRight]);
}

void TGate2DspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  DecayMeterLevels(frames, static_cast<float>(SampleRate()), mLevels);
  mpGate->mInputLevels.Store(mLevels);
  // The delay keeps running so that the latency stays the same in bypass and the lines hold
  // current audio when it ends.
  mLeftDelay.Process(left, left, frames);
  mRightDelay.Process(right, right, frames);
  mpGate->StoreEnvelopeLevels(0.0f, 0.0f);
}
