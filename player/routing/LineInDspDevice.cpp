/*
 * Adds a driver input to the chain's signal, with volume, panning, headroom and meters. The return
 * delay lines hold back the signal that comes through the chain, and the input delay lines hold
 * back the added input. UpdateReturnDelay and UpdateInputDelay work out their lengths from the
 * latency mode, driver latency, sample rate, track delay and compensation. Process picks the
 * driver channels and cuts the block into pieces that fit mWork; AddInput then scales, delays,
 * mixes and meters each piece. The call offset has to advance by each call's frames, since it
 * locates the input samples of the next call.
 */
#include "player/routing/LineInDspDevice.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/LevelFollowers.h"
#include "model/SequencerTrackTypes.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LineInDevice.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// What the meters count as clipping, engine scale.
constexpr float kLineInClipLevel = 32767.0f;

bool LineInAppliesCode(int code) { return code == TObservable::kNotifierAttached || code == TObservable::kDidChange; }

float LineInClamped(float value, float minimum, float maximum, float fallback) {
  // std::clamp lets a NaN through, because comparisons with it are false, and it would then spread
  // into the gains and delay lines.
  if (std::isnan(value)) {
    return fallback;
  }
  return std::clamp(value, minimum, maximum);
}

// One side of the meters: RMS, first and second peak.
struct TLineInMeterSide {
  TLineInDevice::TMeterValue mRms;
  TLineInDevice::TMeterValue mPeak;
  TLineInDevice::TMeterValue mSecondPeak;
};

constexpr TLineInMeterSide kLineInLeftMeters{TLineInDevice::kMeterRmsLeft, TLineInDevice::kMeterPeakLeft,
                                             TLineInDevice::kMeterSecondPeakLeft};
constexpr TLineInMeterSide kLineInRightMeters{TLineInDevice::kMeterRmsRight, TLineInDevice::kMeterPeakRight,
                                              TLineInDevice::kMeterSecondPeakRight};

// Follows one side's levels over the samples, which the gain scales: the stored levels are
// taken back to the samples' scale for the followers and brought out again.
void FollowLineInMeterSide(TLineInDevice& document, const TLineInMeterSide& side, const float* samples, int frames,
                           float gain, float sampleRate) {
  // Written as a negation so that a NaN gain ends here too; a gain of 0 must not reach the
  // divisions below.
  if (!(gain > 0.0f)) {
    document.SetMeterValue(side.mRms, 0.0f);
    document.SetMeterValue(side.mPeak, 0.0f);
    document.SetMeterValue(side.mSecondPeak, 0.0f);
    return;
  }
  // With a gain of 0.5, a stored peak of 1000 goes to the follower as 2000, and a result of 1800
  // is stored as 900.
  float rms = document.MeterValue(side.mRms) / gain;
  float peak = document.MeterValue(side.mPeak) / gain;
  float secondPeak = document.MeterValue(side.mSecondPeak) / gain;
  TrackRmsLevel(samples, frames, sampleRate, &rms);
  TrackPeakLevels(samples, frames, sampleRate, &peak, &secondPeak);
  document.SetMeterValue(side.mRms, rms * gain);
  document.SetMeterValue(side.mPeak, peak * gain);
  document.SetMeterValue(side.mSecondPeak, secondPeak * gain);
  // Judged after the gain, so a loud input that is turned down far enough does not count as
  // clipped.
  if (secondPeak * gain >= kLineInClipLevel) {
    document.SetClipped();
  }
}

// Both lines delay by `frames` with crossfade (a line of length d + 1 delays by d), or are
// freed for 0. On the Audio role the growth keeps room ahead for the next change.
void SetLineInDelayPair(TReferenceCountable* owner, TSampleDelayLine& left, TSampleDelayLine& right,
                        TDelayLineGrowth& growth, int frames) {
  const bool audio = CurrentThreadRole() == kThreadRoleAudio;
  if (audio) {
    // Has to come before SetDelay, while the lines still have their old size.
    TDelayLineGrowth::CountIfOutgrows(left, right, frames > 0 ? frames + 1 : 0);
  }
  // A delay of 480 frames needs a length of 481. Negative values free the lines just as 0 does,
  // and the processing methods run a pair only while its delay is above 0.
  if (frames > 0) {
    left.SetDelay(frames + 1, true);
    right.SetDelay(frames + 1, true);
  } else {
    left.Release();
    right.Release();
  }
  if (audio) {
    growth.KeepRoomAhead(owner, left, right);
  }
}

}  // namespace

TLineInDspDevice::TLineInDspDevice(TLineInDevice* document)
    : TRoutingDspDevice(document, kSleepAfterTail), mpLineIn(document) {
  // The sound comes from the driver, so a quiet chain says nothing about whether there is
  // something to play.
  SetAutoSuspend(false);
  mVolume.mCoefficient = 1.0f / 256.0f;
  mVolume.SetImmediately(1.0f);
  mPanning.SetCoefficient(1.0f / 256.0f);
  RegisterRampable(&mVolume, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mPanning, kSnapOnPlaybackStart | kSnapOnWakeUp);
  mWork.SetNumFrames(MaxBlockSize());
  // The engine's delay compensation and the driver's notification set the delays on the audio
  // thread.
  TDelayLineGrowth::Prepare(mInputDelayLeft, mInputDelayRight);
  TDelayLineGrowth::Prepare(mReturnDelayLeft, mReturnDelayRight);
  // Read before the notifiers are attached, because attaching the latency mode can already work
  // out the return delay from it.
  ReadDriverLatency();
  document->Volume().AudioValue().AddNotifier(this, &TLineInDspDevice::OnDocumentChanged);
  document->Panning().AudioValue().AddNotifier(this, &TLineInDspDevice::OnDocumentChanged);
  document->mInputChannel.AddNotifier(this, &TLineInDspDevice::OnDocumentChanged);
  document->mInputChannelMode.AddNotifier(this, &TLineInDspDevice::OnDocumentChanged);
  document->mInputLatencyMode.AddNotifier(this, &TLineInDspDevice::OnDocumentChanged);
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    devices->AudioDeviceChangedObservable().AddDidChangeNotifier<&TLineInDspDevice::FollowDriverLatency>(
        this);
  }
  // Needed if the document's mode equals the initial one, as SetLatencyMode then returns early.
  // Otherwise the delay is found unchanged and nothing happens.
  UpdateReturnDelay();
  if (IsActive()) {
    WakeUp();
  }
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

// A NaN becomes 1, which leaves the level as it is.
float TLineInDspDevice::ClampedVolume(float volume) {
  return LineInClamped(volume, 0.0f, TLineInDevice::kMaximumVolume, 1.0f);
}

// A NaN becomes 0.5, the middle of the range.
float TLineInDspDevice::ClampedPanning(float panning) { return LineInClamped(panning, 0.0f, 1.0f, 0.5f); }

// ---- following the document and the driver

void TLineInDspDevice::OnDocumentChanged(TObservable* sender, int code) {
  if (!LineInAppliesCode(code)) {
    return;
  }
  TLineInDevice& document = *mpLineIn;
  if (sender == &document.Volume().AudioValue()) {
    // Only the target moves; AddInput follows it sample by sample, so a jump of the parameter
    // makes no step in the sound.
    mVolume.SetTarget(ClampedVolume(document.Volume().AudioValue().Value()));
  } else if (sender == &document.Panning().AudioValue()) {
    mPanning.SetPanning(ClampedPanning(document.Panning().AudioValue().Value()));
  } else if (sender == &document.mInputChannel) {
    // Negative values all become -1, which Process treats as no input.
    mInputChannel = std::max(-1, document.mInputChannel.Value());
  } else if (sender == &document.mInputChannelMode) {
    const int mode = document.mInputChannelMode.Value();
    // An unknown mode counts as both channels, where each side keeps its own source.
    mChannelMode = mode >= TAudioTypes::kChannelMixLeft && mode <= TAudioTypes::kChannelMixLeftAndRight
                       ? mode
                       : TAudioTypes::kChannelMixLeftAndRight;
  } else if (sender == &document.mInputLatencyMode) {
    SetLatencyMode(document.mInputLatencyMode.Value());
  }
}

void TLineInDspDevice::FollowDriverLatency() {
  const float before = mDriverLatency;
  ReadDriverLatency();
  // A device notification that leaves the latency as it was does not touch the delay lines.
  if (mDriverLatency != before) {
    UpdateReturnDelay();
  }
}

void TLineInDspDevice::ReadDriverLatency() {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  // Without a running device the latency is 0, and UpdateReturnDelay then frees its lines.
  mDriverLatency = devices && devices->IsAudioDeviceRunning() ? devices->AudioDriverLatencyMilliseconds() : 0.0f;
}

void TLineInDspDevice::SetLatencyMode(int mode) {
  // Any other value counts as live recording, so the delay code needs to test for one mode only.
  mode = mode == kMidiReturnMode ? kMidiReturnMode : kLiveRecordingMode;
  if (!AssignIfChanged(mLatencyMode, mode)) {
    return;
  }
  // Both delays depend on the mode, so both are worked out again.
  UpdateReturnDelay();
  UpdateInputDelay();
}

// The argument is not used: the delay comes from SampleRate(), which must already give the new
// rate.
void TLineInDspDevice::SetSampleRate(int /*rate*/) {
  // The round trip is a time: in frames it follows the rate.
  UpdateReturnDelay();
}

// ---- the delays

void TLineInDspDevice::UpdateReturnDelay() {
  int delay = 0;
  if (mLatencyMode == kMidiReturnMode && mDriverLatency > 0.0f) {
    // A latency of 10 ms at a rate of 48000 gives 480 frames.
    delay = static_cast<int>(std::lround(static_cast<double>(mDriverLatency) * SampleRate() / 1000.0));
  }
  // Stops here if the frames are the same, so no crossfade starts and no latency notification goes
  // out.
  if (!AssignIfChanged(mReturnDelay, delay)) {
    return;
  }
  // r is what the device reports, so that the compensation matches what is applied.
  SetLineInDelayPair(this, mReturnDelayLeft, mReturnDelayRight, mReturnGrowth, delay);
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TLineInDspDevice::UpdateInputDelay() {
  // In MIDI return mode the input also waits for the chain's compensation: a track delay of 100
  // and a compensation of 480 give 580 frames, while live recording mode gives 100.
  const int delay = TrackDelay() + (mLatencyMode == kMidiReturnMode ? ChainCompensation() : 0);
  if (!AssignIfChanged(mInputDelay, delay)) {
    return;
  }
  SetLineInDelayPair(this, mInputDelayLeft, mInputDelayRight, mInputGrowth, delay);
  // The tail covers the input still held in the delay lines; a negative delay counts as no tail.
  SetTailLength(std::max(delay, 0));
}

// ---- processing

bool TLineInDspDevice::InputIsTakenElsewhere() const {
  // Live input does not belong in an offline render, which does not run in step with the driver.
  // In real time, a recording linked to this track also keeps the input out. Without a chain or
  // track the answer is no.
  const TPlayerSongEngine* engine = Engine();
  if (engine && (engine->IsRenderingOffline() || engine->mOfflineProcessing)) {
    return true;
  }
  const TPlayerDspDeviceChain* chain = ParentChain();
  const TPlayerTrack* track = chain ? chain->FindTrack() : nullptr;
  return track && track->Song().RecordManager().IsRecordingLinkedTo(track->Index());
}

bool TLineInDspDevice::IsSilent() const {
  if (!IsEffectivelyActive()) {
    return true;
  }
  // A device whose chain belongs to no track is not silent on that account.
  const TPlayerDspDeviceChain* chain = ParentChain();
  const TPlayerTrack* track = chain ? chain->FindTrack() : nullptr;
  return track && track->State() != TSequencerTrackTypes::kTrackStateActive;
}

void TLineInDspDevice::Process(float* left, float* right, int frames) {
  // Done ahead of the early returns, because the reported latency has to be applied whether or not
  // there is input to add.
  if (mReturnDelay > 0) {
    mReturnDelayLeft.Process(left, left, frames);
    mReturnDelayRight.Process(right, right, frames);
  }
  const TPlayerSongEngine* engine = Engine();
  if (!engine || InputIsTakenElsewhere()) {
    AdvanceCallOffset(frames);
    return;
  }
  const int channel = mInputChannel;
  // The right side is asked for only if the left one exists. If either is missing the meters are
  // cleared, so they do not stay at their last level.
  const float* inputLeft = channel >= 0 && channel < engine->InputPairCount() ? engine->InputLeft(channel) : nullptr;
  const float* inputRight = inputLeft ? engine->InputRight(channel) : nullptr;
  if (!inputLeft || !inputRight || mWork.NumFrames() <= 0) {
    mpLineIn->ClearMeterValues();
    AdvanceCallOffset(frames);
    return;
  }
  // A single-channel mode feeds the chosen channel to both sides, and the panning then places it.
  if (mChannelMode == TAudioTypes::kChannelMixLeft) {
    inputRight = inputLeft;
  } else if (mChannelMode == TAudioTypes::kChannelMixRight) {
    inputLeft = inputRight;
  }
  const float headroom = engine->PlayerSong().GlobalSongData().mGlobalTrackHeadroom.Value();
  const bool silent = IsSilent();
  int done = 0;
  // A block of 1000 frames with 512 in mWork is done as 512 and 488. The input is read at the call
  // offset, which moves with each piece, but the output at the frames done in this call.
  while (done < frames) {
    const int piece = std::min(frames - done, mWork.NumFrames());
    const int at = std::max(0, mCallOffset);
    AddInput(inputLeft + at, inputRight + at, left + done, right + done, piece, headroom, silent);
    done += piece;
    AdvanceCallOffset(piece);
  }
}

void TLineInDspDevice::AddInput(const float* sourceLeft, const float* sourceRight, float* left, float* right,
                                int frames, float headroom, bool silent) {
  float* workLeft = mWork.Left();
  float* workRight = mWork.Right();
  TRampable<float>& leftPan = mPanning.mLeftGain;
  TRampable<float>& rightPan = mPanning.mRightGain;
  // One moving ramp is enough for the sample-by-sample path; with all three settled the gains are
  // constant and worked out once.
  if (mVolume.IsRamping() || leftPan.IsRamping() || rightPan.IsRamping()) {
    const float factor = RampRateFactor();
    for (int i = 0; i < frames; ++i) {
      mVolume.AdvanceWithFactor(factor);
      leftPan.AdvanceWithFactor(factor);
      rightPan.AdvanceWithFactor(factor);
      workLeft[i] = mVolume.mCurrent * leftPan.mCurrent * headroom * sourceLeft[i];
      workRight[i] = mVolume.mCurrent * rightPan.mCurrent * headroom * sourceRight[i];
    }
  } else {
    const float leftGain = mVolume.mCurrent * leftPan.mCurrent * headroom;
    const float rightGain = mVolume.mCurrent * rightPan.mCurrent * headroom;
    for (int i = 0; i < frames; ++i) {
      workLeft[i] = leftGain * sourceLeft[i];
    }
    for (int i = 0; i < frames; ++i) {
      workRight[i] = rightGain * sourceRight[i];
    }
  }
  // Comes after the gains, so a volume change is heard later by the input delay, together with the
  // samples it applied to.
  if (mInputDelay > 0) {
    mInputDelayLeft.Process(workLeft, workLeft, frames);
    mInputDelayRight.Process(workRight, workRight, frames);
  }
  // Only the mixing is left out when silent. The delay lines and meters still get the input, so it
  // comes back in step.
  if (!silent) {
    MixStereoBuffers(workLeft, workRight, left, right, frames, 1.0f);
  }
  FollowMeters(sourceLeft, sourceRight, frames, headroom);
}

void TLineInDspDevice::FollowMeters(const float* sourceLeft, const float* sourceRight, int frames, float headroom) {
  TLineInDevice& document = *mpLineIn;
  const float rate = static_cast<float>(SampleRate());
  // The target volume keeps the gain constant over the piece, as the follower needs one gain to
  // scale by. The single-channel modes meter the source ahead of panning and delay; otherwise
  // mWork already holds the gains, hence the 1.
  const float gain = headroom * mVolume.mTarget;
  if (mChannelMode == TAudioTypes::kChannelMixLeft) {
    FollowLineInMeterSide(document, kLineInLeftMeters, sourceLeft, frames, gain, rate);
  } else if (mChannelMode == TAudioTypes::kChannelMixRight) {
    FollowLineInMeterSide(document, kLineInRightMeters, sourceRight, frames, gain, rate);
  } else {
    FollowLineInMeterSide(document, kLineInLeftMeters, mWork.Left(), frames, 1.0f, rate);
    FollowLineInMeterSide(document, kLineInRightMeters, mWork.Right(), frames, 1.0f, rate);
  }
}

void TLineInDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  // The reported latency also holds under bypass, so the chain's signal is delayed just as in
  // Process.
  if (mReturnDelay > 0) {
    mReturnDelayLeft.Process(left, left, frames);
    mReturnDelayRight.Process(right, right, frames);
  }
  if (mInputDelay > 0 && mWork.NumFrames() > 0) {
    int done = 0;
    while (done < frames) {
      const int piece = std::min(frames - done, mWork.NumFrames());
      mInputDelayLeft.Process(left + done, mWork.Left(), piece);
      mInputDelayRight.Process(right + done, mWork.Right(), piece);
      done += piece;
    }
  }
  AdvanceCallOffset(frames);
}

void TLineInDspDevice::SetMaxBlockSize(int frames) {
  // This size limits the pieces Process works in; with 0 frames it adds no input.
  mWork.SetNumFrames(frames);
  if (mWork.NumFrames() > 0) {
    mWork.Clear();
  }
}

void TLineInDspDevice::Reset() {
  if (mWork.NumFrames() > 0) {
    mWork.Clear();
  }
  // Drops the sound held in the lines, so nothing from before the reset comes out later. The delay
  // values stay, and the lines go on with the same delay.
  mInputDelayLeft.Clear();
  mInputDelayRight.Clear();
  mReturnDelayLeft.Clear();
  mReturnDelayRight.Clear();
  mpLineIn->ClearMeterValues();
}
