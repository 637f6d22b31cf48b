/*
 * Copies the chain's signal into the input of a send track's mixer, with amount, pan and optional
 * post volume applied. Document notifications write new values into the slots; Process resolves
 * the receiver afresh on each call, runs the send-path delay in the shared scratch buffer, mixes,
 * feeds the source's meters and last clears the muted input. That order matters, because metering
 * overwrites the scratch buffer that may hold the sent signal. The slots are made in the
 * constructor and keep their number, and the block position places each sub-block within the
 * receiver's input.
 */
#include "player/routing/MultiSendDspDevice.h"

#include "dsp/audio/BufferArithmetic.h"
#include "model/SequencerTrackTypes.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MultiSendDevice.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// The plain constant-power gain at the centre, the pan law's reference.
constexpr float kMultiSendCentreGain = 0.70710677f;

// An attach notification counts like a change, so the document's current values can enter the
// slots through the same branches that handle later edits.
bool MultiSendAppliesCode(int code) {
  return code == TObservable::kNotifierAttached || code == TObservable::kDidChange;
}

// The track's position in the playing song's track list; -1 when absent.
int MultiSendTrackPosition(const TPlayerSong& song, const TPlayerTrack* track) {
  for (int index = 0; index < song.TrackCount(); ++index) {
    if (song.Track(index) == track) {
      return index;
    }
  }
  return -1;
}

}  // namespace

// Amount and post volume start settled at 1, so a slot that has received no value yet neither
// fades in nor counts as ramping.
TMultiSendDspDevice::TSendSlot::TSendSlot() {
  mAmount.mCoefficient = kRampCoefficient;
  mAmount.SetImmediately(1.0f);
  mPan.SetCoefficient(kRampCoefficient);
  mPostVolume.mCoefficient = kRampCoefficient;
  mPostVolume.SetImmediately(1.0f);
  mPostPan.SetCoefficient(kRampCoefficient);
}

// Makes one slot per output the document has at this moment. Slots are held by pointer, so the
// ramp addresses registered here stay valid while the vector grows.
TMultiSendDspDevice::TMultiSendDspDevice(TMultiSendDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpSendDocument(document) {
  for (int index = 0; index < document->OutputCount(); ++index) {
    mSlots.push_back(std::make_unique<TSendSlot>());
    RegisterRampable(&mSlots.back()->mAmount, kSnapOnPlaybackStart | kSnapOnWakeUp);
    RegisterRampable(&mSlots.back()->mPan, kSnapOnPlaybackStart | kSnapOnWakeUp);
    // The engine's delay compensation sets the path delays on the audio thread.
    mSlots.back()->mSendPathDelay.SetGrowthOwner(this);
    mSlots.back()->mSourcePathDelay.SetGrowthOwner(this);
  }
  // During construction the virtual OwnLatency resolves to this class's 0. A derived device with
  // latency of its own has to call UpdateTailLength again once it is built.
  UpdateTailLength();
  // The qualified name states that no override runs here; a derived class has to size its own
  // buffers itself.
  TMultiSendDspDevice::SetMaxBlockSize(MaxBlockSize());
}

TMultiSendDspDevice::~TMultiSendDspDevice() {
  // Without attachment there is nothing to remove. The removals below must mirror
  // AttachToDocument, since a notifier left behind would call into a destroyed device.
  if (!mAttached) {
    return;
  }
  TMultiSendDevice& document = *mpSendDocument;
  for (int index = 0; index < document.OutputCount(); ++index) {
    TMultiSendDeviceOutput& output = document.Output(index);
    output.Amount().AudioValue().RemoveNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.Panning().AudioValue().RemoveNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.Receiver().AudioValue().RemoveNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.mMuteSource.RemoveNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.mEnabled.RemoveNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
  }
  document.mSmoothParameterChanges.RemoveNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
  document.mApplyPostVolume.RemoveNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
}

// A repeated call returns at once, so no notifier is added twice. Each notifier added here needs
// its counterpart in the destructor.
void TMultiSendDspDevice::AttachToDocument() {
  if (mAttached) {
    return;
  }
  mAttached = true;
  TMultiSendDevice& document = *mpSendDocument;
  for (int index = 0; index < document.OutputCount(); ++index) {
    TMultiSendDeviceOutput& output = document.Output(index);
    output.Amount().AudioValue().AddNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.Panning().AudioValue().AddNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.Receiver().AudioValue().AddNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.mMuteSource.AddNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
    output.mEnabled.AddNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
  }
  document.mSmoothParameterChanges.AddNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
  document.mApplyPostVolume.AddNotifier(this, &TMultiSendDspDevice::OnDocumentChanged);
}

// Recognises the changed value by the sender's address: first the two device-wide switches, then
// each output's values. The loop is bounded by both the output and the slot count, so an output
// without a slot is ignored.
void TMultiSendDspDevice::OnDocumentChanged(TObservable* sender, int code) {
  if (!MultiSendAppliesCode(code)) {
    return;
  }
  TMultiSendDevice& document = *mpSendDocument;
  if (sender == &document.mSmoothParameterChanges) {
    mSmoothParameterChanges = document.mSmoothParameterChanges.Value();
    if (!mSmoothParameterChanges) {
      for (const std::unique_ptr<TSendSlot>& slot : mSlots) {
        slot->mAmount.SnapToTarget();
      }
    }
    return;
  }
  if (sender == &document.mApplyPostVolume) {
    mApplyPostVolume = document.mApplyPostVolume.Value();
    return;
  }
  for (int index = 0; index < document.OutputCount() && index < SlotCount(); ++index) {
    TMultiSendDeviceOutput& output = document.Output(index);
    TSendSlot& slot = Slot(index);
    if (sender == &output.Amount().AudioValue()) {
      const float amount = output.Amount().AudioValue().Value();
      // With smoothing on, only the target moves and MixSlotIntoReceiver steps the gain towards
      // it; with smoothing off, the gain jumps and the slot can stay settled.
      mSmoothParameterChanges ? slot.mAmount.SetTarget(amount) : slot.mAmount.SetImmediately(amount);
    } else if (sender == &output.Panning().AudioValue()) {
      const float pan = output.Panning().AudioValue().Value();
      mSmoothParameterChanges ? slot.mPan.SetPanning(pan) : slot.mPan.SetPanningImmediately(pan);
    } else if (sender == &output.Receiver().AudioValue()) {
      ApplyReceiverChange(index, output.Receiver().AudioValue().Value());
    } else if (sender == &output.mMuteSource) {
      ApplyMuteSourceChange(index, output.mMuteSource.Value());
    } else if (sender == &output.mEnabled) {
      slot.mEnabled = output.mEnabled.Value();
      // A disabled slot resolves no receiver, so this switch changes the routing just as a new
      // receiver does, and the observers of the send targets have to hear of it.
      mSendTargetsChanged.Notify(TObservable::kDidChange);
    }
  }
}

void TMultiSendDspDevice::ApplyReceiverChange(int index, float receiver) {
  // Negative values and NaN mean no receiver; NaN must be caught before the cast, which is
  // undefined for it. Others round with halves up: 1.4 gives 1, 1.5 gives 2.
  Slot(index).mReceiver = receiver < 0.0f || std::isnan(receiver) ? -1 : static_cast<int>(receiver + 0.5f);
  mSendTargetsChanged.Notify(TObservable::kDidChange);
}

// ---- receivers

TPlayerDspDeviceChain* TMultiSendDspDevice::ResolveReceiver(int index) const {
  const TPlayerDspDeviceChain* own = ParentChain();
  if (!own || index < 0 || index >= SlotCount() || !Slot(index).mEnabled) {
    return nullptr;
  }
  if (const TPlayerTrack* track = own->FindTrack()) {
    const TPlayerSong& song = track->Song();
    const int count = song.TrackCount();
    // The master and the send tracks follow every sequencer and group track, the master first.
    int sendTracks = 0;
    // Walks back from the end to the first track that is neither master nor send, so the count
    // includes the master.
    for (int position = count - 1; position >= 0; --position) {
      const TPlayerTrack* candidate = song.Track(position);
      if (!candidate->IsMasterTrack() && !candidate->IsSendTrack()) {
        break;
      }
      ++sendTracks;
    }
    // With 8 sequencer tracks, the master and 2 send tracks, count is 11, sendTracks is 3 and the
    // master sits at 8. Receiver 0 then gives track 9 and receiver 1 gives track 10.
    const int target = Slot(index).mReceiver + count - sendTracks + 1;
    const int source = MultiSendTrackPosition(song, track);
    // In the same song, receiver -1 gives 8, the master, and receiver 2 gives 11, past the end;
    // both are refused. The last test keeps sends pointing forwards, so a send track cannot feed
    // itself or an earlier one.
    if (!(count - sendTracks < target && target < count) || target <= source) {
      return nullptr;
    }
    return song.Track(target)->DeviceChain();
  }
  if (TPlayerInstrument* instrument = own->FindInstrument()) {
    // A sample effect chain: a later chain of the same instrument.
    const auto* source = dynamic_cast<const TPlayerSampleDspDeviceChain*>(own);
    const TPlayerInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    const int receiver = Slot(index).mReceiver;
    // Here the receiver is a chain index without any offset. It must exceed the sender's own
    // index: chain 1 can reach chain 2, but not itself or chain 0.
    if (!source || receiver < 0 || receiver >= generator.DeviceChainCount() || receiver <= source->ChainIndex()) {
      return nullptr;
    }
    return generator.DeviceChain(receiver);
  }
  return nullptr;
}

// Walks the chain in processing order. An earlier active send that mutes all its slots has already
// taken the output, so this device then answers false; an inactive device is skipped and never
// takes it.
bool TMultiSendDspDevice::MutesChainOutput() const {
  const TPlayerDspDeviceChain* own = ParentChain();
  if (!own) {
    return false;
  }
  for (int index = 0; index < own->DeviceCount(); ++index) {
    const TDspDevice* device = own->Device(index);
    if (!device->IsActive() || !device->IsSendDevice()) {
      continue;
    }
    // The cast is unchecked: it relies on IsSendDevice being true only for devices derived from
    // this class.
    const auto* send = static_cast<const TMultiSendDspDevice*>(device);
    // A send without slots mutes nothing; without this start value the empty loop would leave it
    // true.
    bool mutesAll = send->SlotCount() > 0;
    for (const std::unique_ptr<TSendSlot>& slot : send->mSlots) {
      mutesAll &= slot->mMuteSource && slot->mEnabled;
    }
    if (send == this) {
      return mutesAll;
    }
    if (mutesAll) {
      return false;
    }
  }
  return false;
}

// Follows the sends transitively: if track 0 sends to 9 and 9 sends to 10, both are collected. A
// track already in the list is not entered again, which ends the recursion and keeps entries
// unique.
void TMultiSendDspDevice::CollectSendTargetTracks(std::vector<int>& tracks) {
  for (int index = 0; index < SlotCount(); ++index) {
    TPlayerDspDeviceChain* receiver = ResolveReceiver(index);
    const TPlayerTrack* track = receiver ? receiver->FindTrack() : nullptr;
    if (!track || std::find(tracks.begin(), tracks.end(), track->Index()) != tracks.end()) {
      continue;
    }
    tracks.push_back(track->Index());
    for (int device = 0; device < receiver->DeviceCount(); ++device) {
      receiver->Device(device)->CollectSendTargetTracks(tracks);
    }
  }
}

// ---- delays

void TMultiSendDspDevice::SetSendPathDelay(int index, int samples, bool crossfade) {
  if (index >= 0 && index < SlotCount()) {
    Slot(index).mSendPathDelay.SetLatency(std::max(0, samples), crossfade);
    // The tail depends on both delays of each slot, so it has to be renewed whenever one of them
    // changes.
    UpdateTailLength();
  }
}

void TMultiSendDspDevice::SetSourcePathDelay(int index, int samples, bool crossfade) {
  if (index >= 0 && index < SlotCount()) {
    Slot(index).mSourcePathDelay.SetLatency(std::max(0, samples), crossfade);
    UpdateTailLength();
  }
}

// The two delays of a slot run one after the other for the meters, so they add up, while slots run
// side by side, so the largest wins. Slots with 100 + 20 and 64 + 0 samples and no own latency
// give 120.
void TMultiSendDspDevice::UpdateTailLength() {
  int tail = OwnLatency();
  for (const std::unique_ptr<TSendSlot>& slot : mSlots) {
    tail = std::max(tail, slot->mSendPathDelay.Latency() + slot->mSourcePathDelay.Latency());
  }
  SetTailLength(tail);
}

// ---- the source and the receiver

void TMultiSendDspDevice::GetSourcePostVolumeAndPanning(float& volume, float& pan) const {
  // These neutral values stand when there is no chain, no track or no track mixer as the chain's
  // first device.
  volume = 1.0f;
  pan = 0.5f;
  const TPlayerDspDeviceChain* own = ParentChain();
  if (!own || own->DeviceCount() == 0) {
    return;
  }
  const auto* mixer = dynamic_cast<const TTrackMixerDevice*>(own->Device(0)->Document());
  const TPlayerTrack* track = own->FindTrack();
  if (!mixer || !track) {
    return;
  }
  volume = mixer->PostVolume().AudioValue().Value();
  pan = mixer->PostPanning().AudioValue().Value();
  // A group without a mixer at its head contributes nothing, but the walk still goes on to its
  // parent.
  for (const TPlayerTrack* group = track->ParentGroup(); group; group = group->ParentGroup()) {
    const TPlayerDspDeviceChain* chain = group->DeviceChain();
    const auto* groupMixer =
        chain && chain->DeviceCount() > 0 ? dynamic_cast<const TTrackMixerDevice*>(chain->Device(0)->Document())
                                          : nullptr;
    if (groupMixer) {
      volume *= groupMixer->PostVolume().AudioValue().Value();
      // A centred group (0.5) leaves the pan as it is, since 2 * 0.5 is 1. A group at 0.75 moves a
      // centred source to 0.75, and a source at 0.8 to 1.2, which is clamped to 1.
      pan = std::clamp(2.0f * groupMixer->PostPanning().AudioValue().Value() * pan, 0.0f, 1.0f);
    }
  }
}

// A receiver outside any track, or a device without an engine, counts as not muted.
bool TMultiSendDspDevice::IsReceiverMutedInSequence(const TPlayerDspDeviceChain* receiver) const {
  const TPlayerTrack* track = receiver ? receiver->FindTrack() : nullptr;
  const TPlayerSongEngine* engine = Engine();
  if (!track || !engine) {
    return false;
  }
  return track->Song().PatternSequence().IsTrackMutedAt(track->Index(), engine->CurrentSequencePosition());
}

bool TMultiSendDspDevice::SourceIsRecording() const {
  const TPlayerDspDeviceChain* own = ParentChain();
  const TPlayerTrack* track = own ? own->FindTrack() : nullptr;
  if (!track) {
    return false;
  }
  return track->Song().RecordManager().IsRecordingLinkedTo(track->Index());
}

// All six gains must rest, because the settled path in MixSlotIntoReceiver multiplies their
// targets and would jump if one were still on its way.
bool TMultiSendDspDevice::SlotGainsSettled(const TSendSlot& slot) {
  return !slot.mAmount.IsRamping() && !slot.mPan.mLeftGain.IsRamping() && !slot.mPan.mRightGain.IsRamping() &&
         !slot.mPostVolume.IsRamping() && !slot.mPostPan.mLeftGain.IsRamping() &&
         !slot.mPostPan.mRightGain.IsRamping();
}

void TMultiSendDspDevice::MixSlotIntoReceiver(TSendSlot& slot, TPlayerDspDeviceChain* receiver, const float* left,
                                              const float* right, int frames, int position) {
  // The post gains are updated before any early return below, so their targets are current when a
  // receiver appears or the amount rises again.
  if (mApplyPostVolume) {
    float volume = 1.0f;
    float pan = 0.5f;
    GetSourcePostVolumeAndPanning(volume, pan);
    if (mSmoothParameterChanges) {
      slot.mPostVolume.SetTarget(volume);
      slot.mPostPan.SetPanning(pan);
    } else {
      slot.mPostVolume.SetImmediately(volume);
      slot.mPostPan.SetPanningImmediately(pan);
    }
  } else {
    slot.mPostVolume.SetImmediately(1.0f);
    slot.mPostPan.SetPanningImmediately(0.5f);
  }
  if (!receiver) {
    return;
  }
  // A zero amount is skipped only once its ramp has ended, so a fade to zero is still heard in
  // full. The negated comparison also catches NaN.
  if (!(slot.mAmount.mTarget > 0.0f) && !slot.mAmount.IsRamping()) {
    return;
  }
  const TPlayerTrack* target = receiver->FindTrack();
  TPlayerTrack* source = ParentChain() ? ParentChain()->FindTrack() : nullptr;
  if (!target || receiver->DeviceCount() == 0) {
    return;
  }
  if (target->State() == TSequencerTrackTypes::kTrackStateOff ||
      (source && source->State() == TSequencerTrackTypes::kTrackStateMute)) {
    return;
  }
  // The send track's input belongs to its mixer, which has to be the first device of the receiving
  // chain.
  auto* mixer = dynamic_cast<TPlayerSendTrackMixerDspDevice*>(receiver->Device(0));
  if (!mixer) {
    return;
  }
  TPlayerRoutedContributions* shares = source ? &source->RoutedContributions() : nullptr;
  while (frames > 0) {
    // Tested again before each piece, so when the ramps end in the middle of a block the remaining
    // frames go out in one call.
    if (SlotGainsSettled(slot)) {
      mixer->MixIntoSendInput(left, right, frames, position, slot.mAmount.mTarget * slot.mPostVolume.mTarget,
                              slot.mPan.mLeftGain.mTarget * slot.mPostPan.mLeftGain.mTarget,
                              slot.mPan.mRightGain.mTarget * slot.mPostPan.mRightGain.mTarget, shares);
      return;
    }
    // The ramps step once per piece, whatever its length: 10 moving frames go as 4, 4 and 2 with
    // three steps. Changing kRampStepFrames therefore changes how long a fade lasts.
    for (TRampable<float>* ramp : {&slot.mAmount, &slot.mPan.mLeftGain, &slot.mPan.mRightGain, &slot.mPostVolume,
                                   &slot.mPostPan.mLeftGain, &slot.mPostPan.mRightGain}) {
      ramp->Advance();
    }
    const int count = std::min(frames, kRampStepFrames);
    mixer->MixIntoSendInput(left, right, count, position, slot.mAmount.mCurrent * slot.mPostVolume.mCurrent,
                            slot.mPan.mLeftGain.mCurrent * slot.mPostPan.mLeftGain.mCurrent,
                            slot.mPan.mRightGain.mCurrent * slot.mPostPan.mRightGain.mCurrent, shares);
    left += count;
    right += count;
    position += count;
    frames -= count;
  }
}

void TMultiSendDspDevice::ScaleForSourceMeters(float* left, float* right, int frames) const {
  if (!mApplyPostVolume) {
    return;
  }
  float volume = 1.0f;
  float pan = 0.5f;
  GetSourcePostVolumeAndPanning(volume, pan);
  // Dividing by the centre gain makes the centre neutral: pan 0.5 gives 0.7071 / 0.7071 = 1 on
  // both sides, while pan 1 gives 0 on the left and about 1.414 on the right.
  ScaleFloatBuffer(left, frames, std::sqrt(1.0f - pan) / kMultiSendCentreGain * volume);
  ScaleFloatBuffer(right, frames, std::sqrt(pan) / kMultiSendCentreGain * volume);
}

void TMultiSendDspDevice::UpdateSourceMeters(const float* left, const float* right, bool signal, int frames) const {
  const TPlayerDspDeviceChain* own = ParentChain();
  TPlayerTrack* track = own ? own->FindTrack() : nullptr;
  if (!track) {
    return;
  }
  auto* mixer = own->DeviceCount() > 0 ? dynamic_cast<TPlayerTrackMixerDspDevice*>(own->Device(0)) : nullptr;
  // With signal, both the track and its mixer get the frames; without it, only the track's meters
  // are told to decay.
  if (signal) {
    track->UpdateMeters(left, right, frames, true);
    if (mixer) {
      mixer->UpdateMeters(left, right, frames);
    }
  } else {
    track->DecayMeters(frames, true);
  }
}

// Works in the scratch buffer and overwrites it, so it must run after the signal has been mixed
// into the receiver. The caller ensures that the frames fit.
void TMultiSendDspDevice::FeedSourceMeters(TSendSlot& slot, const float* left, const float* right, bool signal,
                                           int frames) {
  // After a send-path delay the signal already lies in the scratch buffer, and copying it onto
  // itself is avoided.
  if (left != mScratch.Left()) {
    CopyStereoBuffers(left, right, mScratch.Left(), mScratch.Right(), frames);
  }
  if (signal) {
    ScaleForSourceMeters(mScratch.Left(), mScratch.Right(), frames);
  }
  // The delay runs even without signal, and its result decides whether the meters show frames or
  // decay, so delayed sound is still metered after the input stops.
  const bool metered = slot.mSourcePathDelay.Process(signal, mScratch.Left(), mScratch.Right(), frames);
  UpdateSourceMeters(mScratch.Left(), mScratch.Right(), metered, frames);
}

// Pushes silence through the send-path delay and mixes what comes out. Without a delay nothing can
// be left over, so the slot is skipped.
void TMultiSendDspDevice::SendDelayTail(int index, int frames) {
  TSendSlot& slot = Slot(index);
  if (slot.mSendPathDelay.Latency() <= 0 || frames > mScratch.NumFrames()) {
    return;
  }
  ClearStereoBuffers(mScratch.Left(), mScratch.Right(), frames);
  if (slot.mSendPathDelay.Process(false, mScratch.Left(), mScratch.Right(), frames)) {
    MixSlotIntoReceiver(slot, ResolveReceiver(index), mScratch.Left(), mScratch.Right(), frames,
                        std::max(0, BlockPosition()));
  }
}

// ---- processing

void TMultiSendDspDevice::Process(float* left, float* right, int frames) {
  // On these exits the input passes on unchanged, yet the position still advances so that the next
  // sub-block lands at its right place.
  if (SlotCount() == 0 || SourceIsRecording() || frames > mScratch.NumFrames()) {
    AdvanceBlockPosition(frames);
    return;
  }
  TSendSlot& slot = Slot(0);
  TPlayerDspDeviceChain* receiver = ResolveReceiver(0);
  const float* sendLeft = left;
  const float* sendRight = right;
  bool signal = true;
  const TStereoBuffer* silent = SharedSilentBuffer();
  // For a muted receiver silence is sent instead of returning, so the delay line keeps moving and
  // sound already inside it still comes out.
  if (IsReceiverMutedInSequence(receiver) && silent && silent->NumFrames() >= frames) {
    sendLeft = silent->Left();
    sendRight = silent->Right();
    signal = false;
  }
  if (slot.mSendPathDelay.Latency() > 0) {
    CopyStereoBuffers(sendLeft, sendRight, mScratch.Left(), mScratch.Right(), frames);
    // The flag also becomes true when the delay still delivers earlier sound although the new
    // input is silent.
    signal |= slot.mSendPathDelay.Process(signal, mScratch.Left(), mScratch.Right(), frames);
    sendLeft = mScratch.Left();
    sendRight = mScratch.Right();
  }
  // The block position is -1 outside a block, so it is raised to 0 before it serves as an offset.
  MixSlotIntoReceiver(slot, receiver, sendLeft, sendRight, frames, std::max(0, BlockPosition()));
  if (slot.mMuteSource && MutesChainOutput()) {
    FeedSourceMeters(slot, sendLeft, sendRight, signal, frames);
  }
  // Cleared only when a receiver was found, so a muting send that leads nowhere lets the signal
  // pass. It comes last because without a delay the sent signal is this very buffer.
  if (receiver && slot.mMuteSource) {
    ClearStereoBuffers(left, right, frames);
  }
  // Sub-blocks of one block follow each other in the receiver: after a piece of 20 frames, the
  // next is mixed from offset 20.
  AdvanceBlockPosition(frames);
}

// Leaves the input untouched and only empties the first slot's delay, so switching to bypass does
// not cut off sound already under way.
void TMultiSendDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (SlotCount() > 0) {
    SendDelayTail(0, frames);
  }
  AdvanceBlockPosition(frames);
}

// Process and SendDelayTail do nothing for blocks longer than this size, so it must cover the
// longest block in use.
void TMultiSendDspDevice::SetMaxBlockSize(int frames) {
  mScratch.SetNumFrames(frames);
  if (mScratch.NumFrames() > 0) {
    mScratch.Clear();
  }
}

// Drops delayed sound so that none of it is heard later; gains, receivers and delay lengths stay
// as they are.
void TMultiSendDspDevice::Reset() {
  for (const std::unique_ptr<TSendSlot>& slot : mSlots) {
    slot->mSendPathDelay.Clear();
    slot->mSourcePathDelay.Clear();
  }
  if (mScratch.NumFrames() > 0) {
    mScratch.Clear();
  }
}
