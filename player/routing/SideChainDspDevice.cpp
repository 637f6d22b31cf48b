/*
 * Copies the signal passing through its chain into the side-chain input of a device further on,
 * which it looks up anew from the document's two destination values in each processing call.
 * Process and ProcessBypassed share the frame position, the delay line and the gain ramps:
 * BeginBlock sets the position to 0, every call moves it on by its frames, and Send mixes at that
 * offset. Active, they send the live signal; bypassed, what the delay line still holds. Before the
 * destination changes, and when the device leaves its chain, the old target is settled.
 */
#include "player/routing/SideChainDspDevice.h"

#include "dsp/audio/BufferArithmetic.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SideChainDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// The position of the chain's track in the song's track list; -1 when absent.
int SideChainTrackPosition(const TPlayerSong& song, const TPlayerTrack* track) {
  for (int index = 0; index < song.TrackCount(); ++index) {
    if (song.Track(index) == track) {
      return index;
    }
  }
  return -1;
}

}  // namespace

TSideChainDspDevice::TSideChainDspDevice(TSideChainDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpSideChainDocument(document), mMuteSource(this, &document->mMuteSource) {
  SetTailLength(0);
  // Set by the engine's delay compensation on the audio thread.
  mDelayLine.SetGrowthOwner(this);
  mAmount.mCoefficient = kRampCoefficient;
  mAmount.SetImmediately(1.0f);
  mPanning.SetCoefficient(kRampCoefficient);
  mPanning.SetPanningImmediately(0.5f);
  RegisterRampable(&mAmount, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mPanning, kSnapOnPlaybackStart | kSnapOnWakeUp);
  // The ramps have their coefficients and start values by now, because attaching calls the Follow
  // methods at once and sets the document's values as ramp targets.
  document->SendAmount().AudioValue().AddAttachAndDidChangeNotifier<&TSideChainDspDevice::FollowAmount>(this);
  document->SendPan().AudioValue().AddAttachAndDidChangeNotifier<&TSideChainDspDevice::FollowPanning>(this);
  document->DestChainIndex().AudioValue().AddNotifier(this, &TSideChainDspDevice::OnTargetChanged);
  document->DestEffectIndex().AudioValue().AddNotifier(this, &TSideChainDspDevice::OnTargetChanged);
  // The qualified name makes plain that a virtual call in a constructor runs this class's version.
  TSideChainDspDevice::SetMaxBlockSize(MaxBlockSize());
}

TSideChainDspDevice::~TSideChainDspDevice() {
  TSideChainDevice& document = *mpSideChainDocument;
  // Each removal has to name the same binding as the constructor's registration, or the document
  // would go on calling a destroyed device.
  document.SendAmount().AudioValue().RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TSideChainDspDevice::FollowAmount>(this));
  document.SendPan().AudioValue().RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TSideChainDspDevice::FollowPanning>(this));
  document.DestChainIndex().AudioValue().RemoveNotifier(this, &TSideChainDspDevice::OnTargetChanged);
  document.DestEffectIndex().AudioValue().RemoveNotifier(this, &TSideChainDspDevice::OnTargetChanged);
}

// ---- the target

int TSideChainDspDevice::RoundIndex(float value) { return static_cast<int>(std::round(value)); }

TPlayerDspDeviceChain* TSideChainDspDevice::FindTargetChain() const {
  const float destination = mpSideChainDocument->DestChainIndex().AudioValue().Value();
  // The negated comparison also turns away NaN, and it tests the value before rounding: -0.3 means
  // no target, although it would round to index 0.
  if (!(destination >= 0.0f)) {
    return nullptr;
  }
  const int target = RoundIndex(destination);
  TPlayerDspDeviceChain* own = ParentChain();
  if (!own || own->ParentDevice()) {
    return nullptr;
  }
  if (own->Track()) {
    TPlayerSong* song = own->Song();
    if (!song) {
      return nullptr;
    }
    const int position = SideChainTrackPosition(*song, own->Track());
    // With the sender at position 2 of a song with 5 tracks, only targets 3 and 4 pass; its own
    // track and earlier ones have already had their turn in the block.
    if (position < 0 || position >= target || target >= song->TrackCount()) {
      return nullptr;
    }
    return song->Track(target)->DeviceChain();
  }
  if (TPlayerInstrument* instrument = own->Instrument()) {
    // A sample effect chain: a later chain of the same instrument.
    const auto* sampleChain = dynamic_cast<const TPlayerSampleDspDeviceChain*>(own);
    if (!sampleChain || sampleChain->ChainIndex() >= target) {
      return nullptr;
    }
    return instrument->SampleGenerator().DeviceChain(target);
  }
  return nullptr;
}

TDspDevice* TSideChainDspDevice::FindTargetDevice() const {
  const float destination = mpSideChainDocument->DestEffectIndex().AudioValue().Value();
  if (!(destination >= 0.0f)) {
    return nullptr;
  }
  TPlayerDspDeviceChain* chain = FindTargetChain();
  const int device = RoundIndex(destination);
  if (!chain || device >= chain->DeviceCount()) {
    return nullptr;
  }
  return chain->Device(device);
}

void TSideChainDspDevice::SetSendDelay(int frames) {
  // An unchanged delay leaves the line and the audio in it alone; negative values become 0.
  if (frames != mDelayLine.Latency()) {
    mDelayLine.SetLatency(std::max(0, frames), true);
  }
}

// A chain without a track or a song counts as not recording.
bool TSideChainDspDevice::SourceIsRecording() const {
  const TPlayerDspDeviceChain* own = ParentChain();
  if (!own || !own->Track() || !own->Song()) {
    return false;
  }
  const TPlayerRecordManager& recorder = own->Song()->RecordManager();
  return recorder.IsRecording() && recorder.LinkedTrackIndex() == own->Track()->Index();
}

// Appends to lists that may already hold entries from other senders, so the track and the device
// are each searched for first and entered once. A target without a side-chain input adds nothing,
// as nothing is sent to it either.
void TSideChainDspDevice::CollectAffectedTracks(std::pmr::vector<TDspDevice*>& devices,
                                                std::pmr::vector<int32_t>& tracks) {
  TDspDevice* target = FindTargetDevice();
  if (!target || !target->HasSideChainInput() || !target->ParentChain()) {
    return;
  }
  const TPlayerTrack* track = target->ParentChain()->FindTrack();
  if (!track) {
    return;
  }
  if (std::find(tracks.begin(), tracks.end(), track->Index()) == tracks.end()) {
    tracks.push_back(track->Index());
  }
  if (std::find(devices.begin(), devices.end(), target) == devices.end()) {
    devices.push_back(target);
  }
}

// ---- sending

bool TSideChainDspDevice::GainsSettled() const {
  return !mAmount.IsRamping() && !mPanning.mLeftGain.IsRamping() && !mPanning.mRightGain.IsRamping();
}

// Ten frames sent during a ramp go out as 4, 4 and 2 at offsets 0, 4 and 8, and the short last
// piece takes a whole ramp step too. If the gains settle after the first piece, the other 6 frames
// follow in one call with the target gains.
void TSideChainDspDevice::Send(TDspDevice& target, const float* left, const float* right, int frames) {
  int offset = std::max(0, mFramePosition);
  while (frames > 0) {
    if (GainsSettled()) {
      target.MixIntoSideChainInput(left, right, frames, offset, mAmount.mTarget, mPanning.mLeftGain.mTarget,
                                   mPanning.mRightGain.mTarget);
      return;
    }
    mAmount.Advance();
    mPanning.mLeftGain.Advance();
    mPanning.mRightGain.Advance();
    const int count = std::min(frames, kRampStepFrames);
    target.MixIntoSideChainInput(left, right, count, offset, mAmount.mCurrent, mPanning.mLeftGain.mCurrent,
                                 mPanning.mRightGain.mCurrent);
    offset += count;
    left += count;
    right += count;
    frames -= count;
  }
}

void TSideChainDspDevice::Process(float* left, float* right, int frames) {
  TDspDevice* target = FindTargetDevice();
  if (target && target->HasSideChainInput()) {
    if (SourceIsRecording()) {
      // The position moves on although nothing is sent, so a later part of the same block still
      // lands at its own offset.
      mFramePosition = std::max(0, mFramePosition) + frames;
      return;
    }
    if (mDelayLine.Latency() > 0 && mDelayBuffer.NumFrames() >= frames) {
      // The delay line works in place, so it gets a copy; the own chain goes on with the undelayed
      // signal in left and right.
      CopyStereoBuffers(left, right, mDelayBuffer.Left(), mDelayBuffer.Right(), frames);
      mDelayLine.Process(true, mDelayBuffer.Left(), mDelayBuffer.Right(), frames);
      Send(*target, mDelayBuffer.Left(), mDelayBuffer.Right(), frames);
    } else {
      Send(*target, left, right, frames);
    }
  }
  // Muting has to follow the send, which may read straight from left and right.
  if (mMuteSource) {
    ClearStereoBuffers(left, right, frames);
  }
  // Outside a block the position is -1 and counts as 0. A block processed in parts of 32 and 96
  // frames is sent at offsets 0 and 32.
  mFramePosition = std::max(0, mFramePosition) + frames;
}

void TSideChainDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  TDspDevice* target = FindTargetDevice();
  if (target && target->HasSideChainInput() && !SourceIsRecording()) {
    bool sentTail = false;
    if (mDelayLine.Latency() > 0 && mDelayBuffer.NumFrames() >= frames) {
      // Silence goes in to push out what the line still holds; a false result means there is no
      // tail left to send.
      ClearStereoBuffers(mDelayBuffer.Left(), mDelayBuffer.Right(), frames);
      if (mDelayLine.Process(false, mDelayBuffer.Left(), mDelayBuffer.Right(), frames)) {
        Send(*target, mDelayBuffer.Left(), mDelayBuffer.Right(), frames);
        sentTail = true;
      }
    }
    if (!sentTail) {
      // Without a send the ramps are stepped here, at the pace Send keeps: 10 frames give 3 steps.
      // Otherwise the gains would stand still while bypassed and resume from an old value.
      for (int done = 0; done < frames && !GainsSettled(); done += kRampStepFrames) {
        mAmount.Advance();
        mPanning.mLeftGain.Advance();
        mPanning.mRightGain.Advance();
      }
      if (IsEffectivelyActive()) {
        target->MarkSideChainInputFed();
      }
    }
  }
  mFramePosition = std::max(0, mFramePosition) + frames;
}

// ---- sizes and state

void TSideChainDspDevice::SetMaxBlockSize(int frames) {
  mDelayBuffer.SetNumFrames(frames);
  if (mDelayBuffer.NumFrames() > 0) {
    mDelayBuffer.Clear();
  }
}

void TSideChainDspDevice::Reset() {
  mDelayLine.Clear();
  if (mDelayBuffer.NumFrames() > 0) {
    mDelayBuffer.Clear();
  }
}

void TSideChainDspDevice::SettleTarget() {
  TDspDevice* target = FindTargetDevice();
  if (!target || !target->HasSideChainInput()) {
    return;
  }
  // Being active is not enough to count as processing: the target must also have an input signal,
  // be woken or be awake. Otherwise the sound already mixed into its input would wait there.
  const bool processing = target->IsActive() && (target->InputSignal() || target->IsWoken() || target->IsAwake());
  if (!processing) {
    target->ClearSideChainInput();
    target->WakeUp();
  }
}

void TSideChainDspDevice::OnDetachedFromChain() { SettleTarget(); }

// The settling belongs to the code sent before the change, while the document's values still lead
// to the old target; afterwards the lookup would find the new one. Listeners are told of both
// moments, each time after that step.
void TSideChainDspDevice::OnTargetChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange) {
    SettleTarget();
  }
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mTargetsChanged.Notify(code);
  }
}

void TSideChainDspDevice::FollowAmount() {
  mAmount.SetTarget(mpSideChainDocument->SendAmount().AudioValue().Value());
}

void TSideChainDspDevice::FollowPanning() {
  mPanning.SetPanning(mpSideChainDocument->SendPan().AudioValue().Value());
}
