/*
 * Tracks the loudness of the passing audio and drives the parameter of link 0 with it. Process
 * feeds a filtered copy of the input through FollowSample into mEnvelope, then delays the audible
 * signal by the look-ahead. On ticks a queued command calls SendEnvelope, which shapes the
 * envelope and schedules it as automation on the target. mMoving and mPendingSends decide whether
 * there is anything to send; mFramesDone places the send within the block. Changed settings arrive
 * through OnParameterChanged, which refreshes the derived values Process uses.
 */
#include "devices/meta/SignalFollowerDspDevice.h"

#include "devices/meta/MetaSignalScaling.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kFollowerSilence = 0.000000000001f;
constexpr double kFollowerFilterQ = 1.25;
constexpr uint32_t kFollowerLowPassKind = 0;
constexpr uint32_t kFollowerHighPassKind = 1;

float FollowerCutoffFrequency(float value) {
  // Runs from 20 Hz at 0 to 18020 Hz at 127; the midpoint 63.5 gives about 5560 Hz.
  return 20.0f + 18000.0f * std::pow(value / 127.0f, 1.7f);
}

}  // namespace

TSignalFollowerDspDevice::TSignalFollowerDspDevice(TSignalFollowerDevice* document)
    : TMetaDspDevice(document, kSleepAfterTail), mpFollower(document) {
  mSide.SetNumFrames(MaxBlockSize());
  // One second plus one sample, which holds the samples + 1 that UpdateLookAhead requests for
  // look-aheads up to 1000 ms.
  mLeftDelay.Reserve(SampleRate() + 1);
  mRightDelay.Reserve(SampleRate() + 1);
  UpdateCoefficients();
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mPluginDelayCompensationIsOn.AddNotifier(this, &TSignalFollowerDspDevice::OnDelayCompensationChanged);
  }
  TObservable* const parameters[] = {&document->Attack().AudioValue(),     &document->Release().AudioValue(),
                                     &document->Sensitivity().AudioValue(), &document->mInputMode,
                                     &document->DestOffset().AudioValue(),  &document->LowPass().AudioValue(),
                                     &document->HighPass().AudioValue(),    &document->mListenToInput,
                                     &document->mLookAhead};
  for (TObservable* parameter : parameters) {
    AddParameterNotifier<&TSignalFollowerDspDevice::OnParameterChanged>(*parameter);
  }
  UpdateLookAhead();
}

// ---- settings

void TSignalFollowerDspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  // One handler serves all the settings. The cheap values are recomputed on every call; the
  // filters and the look-ahead only when their own parameter is the sender.
  const TSignalFollowerDevice& document = *mpFollower;
  mAttackTime = document.Attack().AudioValue().Value();
  mReleaseTime = document.Release().AudioValue().Value();
  UpdateCoefficients();
  const double sensitivity = document.Sensitivity().AudioValue().Value();
  // A parameter of 0 gives 0.01, 0.5 about 0.000316 and 1 gives 0.00001. With 0.01, a rectified
  // sample of 100 already reaches the envelope's ceiling of 1.
  mSensitivityFactor =
      std::clamp(static_cast<float>(std::pow(10.0, 3.0 * (1.0 - sensitivity) - 5.0)), 0.00001f, 0.01f);
  // Maps 0 .. 1 to -1 .. 1, so 0.5 means no offset.
  mOffset = document.DestOffset().AudioValue().Value() * 2.0f - 1.0f;
  mInputMode = static_cast<int>(document.mInputMode.Value());
  mListen = document.mListenToInput.Value();
  if (sender == &document.HighPass().AudioValue() || sender == &document.LowPass().AudioValue()) {
    UpdateFilters();
  }
  if (sender == &document.mLookAhead) {
    const float lookAhead = document.mLookAhead.Value();
    if (lookAhead != mLookAhead) {
      mLookAhead = lookAhead;
      if (!attached) {
        // Listeners that ask for the latency now get the new figure, since it is computed from
        // mLookAhead and not from the delay lines.
        LatencyChangedObservable().Notify(TObservable::kDidChange);
      }
    }
    UpdateLookAhead();
  }
  if (!attached && sender == &document.DestOffset().AudioValue()) {
    OnLinkChanged();
  }
}

void TSignalFollowerDspDevice::OnDelayCompensationChanged(TObservable* sender, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  const bool on = static_cast<TObservableBaseType<bool>*>(sender)->Value();
  if (on == mDelayCompensation) {
    return;
  }
  // Taken before the flag flips, so that a toggle with no look-ahead set, where the latency stays
  // 0, notifies nobody.
  const int before = LatencyInSamples();
  mDelayCompensation = on;
  UpdateLookAhead();
  if (code == TObservable::kDidChange && LatencyInSamples() != before) {
    LatencyChangedObservable().Notify(TObservable::kDidChange);
  }
}

void TSignalFollowerDspDevice::UpdateCoefficients() {
  const double rate = SampleRate();
  // One-pole smoothing: after the set time, about 37% of the distance to a steady input remains.
  // At 44100 Hz, 0.01 s gives exp(-1/441) = 0.9977.
  mAttackCoefficient = static_cast<float>(std::exp(-1.0 / (rate * mAttackTime)));
  mReleaseCoefficient = static_cast<float>(std::exp(-1.0 / (rate * mReleaseTime)));
}

void TSignalFollowerDspDevice::UpdateFilters() {
  const TSignalFollowerDevice& document = *mpFollower;
  mHighPassFrequency = FollowerCutoffFrequency(document.HighPass().AudioValue().Value());
  mLowPassFrequency = FollowerCutoffFrequency(document.LowPass().AudioValue().Value());
  mHighPass.SetParameters(kFollowerHighPassKind, mHighPassFrequency, SampleRate(), kFollowerFilterQ, 0.0);
  mLowPass.SetParameters(kFollowerLowPassKind, mLowPassFrequency, SampleRate(), kFollowerFilterQ, 0.0);
  // With the high-pass at 0 and the low-pass at 127 the filters are skipped. Switching either way
  // resets them, so they never resume from the state of older audio.
  const bool on = mHighPassFrequency > 20.0f || mLowPassFrequency < 18020.0f;
  if (on != mFiltersOn) {
    mFiltersOn = on;
    mHighPass.Reset();
    mLowPass.Reset();
  }
}

int TSignalFollowerDspDevice::LookAheadSamples() const {
  if (!mDelayCompensation) {
    return 0;
  }
  const double samples = SampleRate() / 1000.0 * mLookAhead;
  // Rounds to the nearest sample: 10 ms at 44100 Hz gives 441.
  return static_cast<int>(samples < 0.0 ? samples - 0.5 : samples + 0.5);
}

void TSignalFollowerDspDevice::UpdateLookAhead() {
  const int samples = LookAheadSamples();
  if (samples > 0) {
    mLeftDelay.SetDelay(samples + 1, true);
    mRightDelay.SetDelay(samples + 1, true);
  } else {
    mLeftDelay.SetDelay(0, false);
    mRightDelay.SetDelay(0, false);
  }
  // The tail length matches the look-ahead, as that much audio is still in the delay lines when
  // the input stops.
  SetTailLength(std::max(0, samples));
}

// ---- the audio base

void TSignalFollowerDspDevice::BeginBlock() { mFramesDone = 0; }

// -1 marks the time outside a block; readers raise it to 0 before using it.
void TSignalFollowerDspDevice::EndBlock() { mFramesDone = -1; }

int TSignalFollowerDspDevice::LatencyInSamples() const { return std::max(0, LookAheadSamples()); }

// The reported latency does not depend on bypass, so the delay lines must keep running for the
// audio to stay aligned with it.
bool TSignalFollowerDspDevice::RunsWhileBypassed() const { return mLeftDelay.Delay() > 0; }

void TSignalFollowerDspDevice::SetMaxBlockSize(int frames) { mSide.SetNumFrames(frames); }

void TSignalFollowerDspDevice::SetSampleRate(int rate) {
  UpdateCoefficients();
  mLeftDelay.Reserve(rate + 1);
  mRightDelay.Reserve(rate + 1);
  UpdateLookAhead();
  UpdateFilters();
}

void TSignalFollowerDspDevice::Reset() {
  mHighPass.Reset();
  mLowPass.Reset();
  mLeftDelay.Clear();
  mRightDelay.Clear();
}

void TSignalFollowerDspDevice::OnSuspended() {
  Reset();
  mPendingSends = 0;
}

void TSignalFollowerDspDevice::OnResumed() { mPendingSends = 0; }

// ---- processing

void TSignalFollowerDspDevice::FollowSample(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  const float e = mEnvelope;
  if (x > e) {
    // A rise that stays below the silence threshold is ignored, so that near-zero noise does not
    // start the follower.
    if (e < kFollowerSilence && x < kFollowerSilence) {
      return;
    }
    mMoving = 1;
    // A new rise cancels a pending final send, since mMoving now keeps the sends going.
    mPendingSends = 0;
    // The coefficient is the share of the distance kept: from 0 towards 1 with 0.9, one sample
    // gives 0.1 and the next 0.19.
    mEnvelope = std::min((e - x) * mAttackCoefficient + x, 1.0f);
    return;
  }
  const float next = (e - x) * mReleaseCoefficient + x;
  mEnvelope = next;
  // The decay would only creep towards 0, so it is cut off here. The one pending send delivers the
  // exact 0 after mMoving stops the regular ones.
  if (next <= kFollowerSilence && e != 0.0f) {
    mPendingSends = 1;
    mEnvelope = 0.0f;
    mMoving = 0;
  }
}

void TSignalFollowerDspDevice::Process(float* left, float* right, int frames) {
  const int capacity = std::max(1, mSide.NumFrames());
  float* sideLeft = mSide.Left();
  float* sideRight = mSide.Right();
  // Works in pieces no longer than the side buffer: 1000 frames with room for 512 run as 512 and
  // 488.
  for (int start = 0; start < frames; start += capacity) {
    const int count = std::min(capacity, frames - start);
    float* outLeft = left + start;
    float* outRight = right + start;
    std::memcpy(sideLeft, outLeft, sizeof(float) * static_cast<std::size_t>(count));
    std::memcpy(sideRight, outRight, sizeof(float) * static_cast<std::size_t>(count));
    if (mFiltersOn) {
      for (int i = 0; i < count; ++i) {
        // High-pass first, then low-pass. Each audio channel uses its own filter channel, so the
        // two histories stay apart.
        sideLeft[i] = static_cast<float>(mLowPass.ProcessChannelSample(0, mHighPass.ProcessChannelSample(0, sideLeft[i])));
        sideRight[i] =
            static_cast<float>(mLowPass.ProcessChannelSample(1, mHighPass.ProcessChannelSample(1, sideRight[i])));
      }
    }
    const float factor = mSensitivityFactor;
    if (mInputMode == TSignalFollowerDevice::kLeft) {
      for (int i = 0; i < count; ++i) {
        FollowSample(std::fabs(sideLeft[i]) * factor);
      }
    } else if (mInputMode == TSignalFollowerDevice::kRight) {
      for (int i = 0; i < count; ++i) {
        FollowSample(std::fabs(sideRight[i]) * factor);
      }
    } else {
      for (int i = 0; i < count; ++i) {
        FollowSample(std::fabs((sideLeft[i] + sideRight[i]) * 0.5f) * factor);
      }
    }
    // Only listening puts the filtered copy into the output; otherwise the filters affect the
    // envelope alone.
    if (mListen) {
      std::memcpy(outLeft, sideLeft, sizeof(float) * static_cast<std::size_t>(count));
      std::memcpy(outRight, sideRight, sizeof(float) * static_cast<std::size_t>(count));
    }
  }
  // Adds up over several Process calls in one block, so SendEnvelope knows how far into the block
  // the envelope has advanced.
  mFramesDone = std::max(mFramesDone, 0) + frames;
  MetaDocument().Link(0).mCurrentInputValue.store(mEnvelope, std::memory_order_relaxed);
  // Delayed only after following, so the envelope runs ahead of the audio that leaves the device.
  if (mLeftDelay.Delay() > 0) {
    mLeftDelay.Process(left, left, frames);
    mRightDelay.Process(right, right, frames);
  }
  // Keeps the device ringing while a value is still moving or waiting, because OnTick does nothing
  // once it sleeps.
  if (mMoving > 0 || mPendingSends > 0) {
    SetTailRinging();
  }
}

void TSignalFollowerDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (mLeftDelay.Delay() > 0) {
    mLeftDelay.Process(left, left, frames);
    mRightDelay.Process(right, right, frames);
  }
}

// ---- sends

void TSignalFollowerDspDevice::ScheduleTick() {
  if (auto* command = new TSignalFollowerEnvelopeTickCommand(this)) {
    ScheduleCommandAt(command, 0);
  }
}

void TSignalFollowerDspDevice::OnTick() {
  if (!IsEffectivelyActive() || !IsAwake() || Target(0).mBusy.load(std::memory_order_acquire) != 0) {
    return;
  }
  TDspDevice* target = FindTargetDevice(0);
  if (target && target != this) {
    ScheduleTick();
  } else if (mPendingSends > 0) {
    --mPendingSends;
  }
}

void TSignalFollowerDspDevice::OnLinkChanged() {
  // Requests one send even when the envelope is still, so that the target takes up the new range
  // or offset. OnTick returns early for an inactive or sleeping device, hence the direct
  // scheduling.
  mPendingSends = 1;
  if (!IsEffectivelyActive() || !IsAwake()) {
    ScheduleTick();
  }
}

void TSignalFollowerDspDevice::SendEnvelope() {
  if (mMoving <= 0 && mPendingSends <= 0) {
    return;
  }
  const TTarget& record = Target(0);
  TDspDevice* target = record.mBusy.load(std::memory_order_acquire) == 0 ? FindTargetDevice(0) : nullptr;
  const int parameter = record.mParameter;
  // A device cannot drive itself, and a range of zero width sends nothing, whatever the offset.
  if (target && target != this && parameter >= 0 && parameter < target->ParameterCount() &&
      record.mMaximum != record.mMinimum) {
    // The look-ahead pulls the send earlier: 480 frames done less 441, with equal latency offsets,
    // gives frame 39. Results before the block start become 0.
    const int offset =
        std::max(0, std::max(mFramesDone, 0) - LookAheadSamples() - LatencyOffset() + target->LatencyOffset());
    float g = mEnvelope;
    if (record.mCurve > 0.0f) {
      g = ScaleSignalSpan(g, record.mCurve);
    }
    // The offset is added after the range and the sum clamped: an envelope of 0.5 at curve 1
    // becomes 0.2, and over 0 .. 1 with offset 0.25 gives 0.45.
    const float out =
        std::clamp((record.mMaximum - record.mMinimum) * std::clamp(g, 0.0f, 1.0f) + record.mMinimum + mOffset, 0.0f,
                   1.0f);
    TPlayerSongEngine* engine = Engine();
    // Master tempo is submitted to the engine instead of being scheduled on the target at a frame
    // offset.
    if (engine && IsMasterTempoParameter(*target, target->Parameter(parameter))) {
      if (auto* command = new TSignalFollowerAutomationCommand(target, true, parameter, out)) {
        engine->SubmitAudioTimeAutomation(command);
      }
    } else if (auto* command = new TSignalFollowerAutomationCommand(target, false, parameter, out)) {
      target->ScheduleCommandAtFrame(command, offset);
    }
    MetaDocument().Link(0).mCurrentOutputValue.store(out, std::memory_order_relaxed);
  }
  // Counted down even if nothing could be sent, so a missing target does not keep the device
  // awake.
  if (mPendingSends > 0) {
    --mPendingSends;
  }
}

void TSignalFollowerEnvelopeTickCommand::Execute() {
  // The command runs later than it was queued, so the device may have no chain by then; in that
  // case nothing is sent.
  if (mpFollower->ParentChain()) {
    mpFollower->SendEnvelope();
  }
}
