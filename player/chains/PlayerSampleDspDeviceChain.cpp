/*
 * Renders one sample effect chain per block and reports changes in its devices and routing to its
 * owner. Voices and earlier chains add into two input buffers; Process moves the voice input to a
 * work buffer, runs it through input delay, devices and output delay, then applies the post gains,
 * routes the result and updates the meters. The filled flags and the count of silent work frames
 * let idle blocks skip mixing and clearing, so code that writes to these buffers must keep them in
 * step.
 */
#include "player/chains/PlayerSampleDspDeviceChain.h"

#include "dsp/audio/BufferArithmetic.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/chains/PlayerChainSongContext.h"
#include "player/chains/PlayerSampleChainOwner.h"
#include "player/chains/PlayerSampleMixerDspDevice.h"
#include "player/chains/PlayerSendDevices.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <typeinfo>

TPlayerSampleDspDeviceChain::TPlayerSampleDspDeviceChain(TPlayerChainSongContext* song,
                                                         TPlayerSampleChainOwner* owner,
                                                         TSampleFilterDeviceChain* document, int chainIndex)
    : TPlayerDspDeviceChain(song, nullptr, owner ? owner->ChainInstrument() : nullptr, nullptr, document),
      mRouting(this, &document->mRoutingIndex),
      mChainIndex(chainIndex),
      mpOwner(owner),
      mpSampleChainDocument(document) {
  // The sample delay compensation sets these on the audio thread; once grown they keep room
  // ahead (no first storage: most chains never delay).
  mInputDelay.SetGrowthOwner(this, 0);
  mOutputDelay.SetGrowthOwner(this, 0);
  // Runs here and not in the base constructor, where virtual calls could not yet reach this
  // class's overrides.
  Build();
  OnMaxBlockSizeChanged(CurrentBlockSize());
  document->mRoutingIndex.AddDidChangeNotifier<&TPlayerSampleDspDeviceChain::FollowRouting>(this);
}

TPlayerSampleDspDeviceChain::~TPlayerSampleDspDeviceChain() {
  mpSampleChainDocument->mRoutingIndex.RemoveDidChangeNotifier<&TPlayerSampleDspDeviceChain::FollowRouting>(
      this);
  // Devices still in the chain hold notifiers bound to this object, which must go before it does.
  for (int index = 0; index < DeviceCount(); ++index) {
    UnwatchDevice(Device(index));
  }
}

void TPlayerSampleDspDeviceChain::OnMaxBlockSizeChanged(int frames) {
  mVoiceInputFilled = false;
  mChainInputFilled = false;
  for (TStereoBuffer* buffer : {mpVoiceInput, &mChainInput, mpWork}) {
    buffer->SetNumFrames(frames);
    buffer->Clear();
  }
  // Both buffers behind the two pointers were just cleared, so the whole work buffer counts as
  // silent.
  mSilentWorkFrames = mpWork->NumFrames();
}

// ---- the devices' latencies and targets

void TPlayerSampleDspDeviceChain::RecomputeLatencies() {
  // A chain made off the Audio role has no index until its generator links it.
  if (mpOwner && mChainIndex >= 0) {
    mpOwner->ChainLatenciesChanged();
  }
}

void TPlayerSampleDspDeviceChain::WatchDevice(TDspDevice* device) {
  device->LatencyChangedObservable().AddDidChangeNotifier<&TPlayerSampleDspDeviceChain::RecomputeLatencies>(
      this);
  // Null for a device that offers no such observable; UnwatchDevice makes the same tests so that
  // the two stay symmetrical.
  if (TObservable* targets = device->SendTargetsChangedObservable()) {
    targets->AddDidChangeNotifier<&TPlayerSampleDspDeviceChain::RecomputeLatencies>(this);
  }
  if (TObservable* targets = device->ModulationTargetsChangedObservable()) {
    targets->AddDidChangeNotifier<&TPlayerSampleDspDeviceChain::RecomputeLatencies>(this);
  }
}

void TPlayerSampleDspDeviceChain::UnwatchDevice(TDspDevice* device) {
  device->LatencyChangedObservable()
      .RemoveDidChangeNotifier<&TPlayerSampleDspDeviceChain::RecomputeLatencies>(this);
  if (TObservable* targets = device->SendTargetsChangedObservable()) {
    targets->RemoveDidChangeNotifier<&TPlayerSampleDspDeviceChain::RecomputeLatencies>(this);
  }
  if (TObservable* targets = device->ModulationTargetsChangedObservable()) {
    targets->RemoveDidChangeNotifier<&TPlayerSampleDspDeviceChain::RecomputeLatencies>(this);
  }
}

// Watching and reserving happen at preparation; the release comes with removal and the unwatching
// with detachment.
void TPlayerSampleDspDeviceChain::OnDevicePrepared(TDspDevice* device) {
  WatchDevice(device);
  if (mpOwner) {
    mpOwner->ReserveChainLatencyRoom(device->LatencyBoundInSamples());
  }
}

void TPlayerSampleDspDeviceChain::OnDeviceInserted(TDspDevice* device, int index) { RecomputeLatencies(); }

void TPlayerSampleDspDeviceChain::OnDeviceRemoved(TDspDevice* device, int index) {
  if (mpOwner) {
    // Gives back what OnDevicePrepared reserved, which balances as long as the device's bound has
    // not changed in between.
    mpOwner->ReleaseChainLatencyRoom(device->LatencyBoundInSamples());
  }
  RecomputeLatencies();
}

void TPlayerSampleDspDeviceChain::OnDeviceDetached(TDspDevice* device) { UnwatchDevice(device); }

void TPlayerSampleDspDeviceChain::OnDevicesSwapped(int first, int second) { RecomputeLatencies(); }

void TPlayerSampleDspDeviceChain::FollowRouting() {
  if (TPlayerChainSongContext* song = SongContext()) {
    // The mixer plan is renewed as well as the owner's routing; either the song or the owner may
    // be null.
    song->SongEngine().RequestMixerReplan();
  }
  if (mpOwner) {
    mpOwner->ChainRoutingChanged();
  }
}

void TPlayerSampleDspDeviceChain::Silence() {
  {
    // The lock covers the voice input and its flag, which voices on other threads write together.
    TSpinLockGuard guard(&mVoiceInputLock);
    mpVoiceInput->Clear();
    mVoiceInputFilled = false;
  }
  mChainInput.Clear();
  mChainInputFilled = false;
  mpWork->Clear();
  mSilentWorkFrames = mpWork->NumFrames();
  mInputDelay.Clear();
  mOutputDelay.Clear();
  Flush();
}

// ---- inputs

void TPlayerSampleDspDeviceChain::MixIntoVoiceInput(const float* left, const float* right, int frames, int offset) {
  TSpinLockGuard guard(&mVoiceInputLock);
  TStereoBuffer& input = *mpVoiceInput;
  // Cuts the input at the buffer's end: with 512 frames and offset 500, a 64-frame voice adds 12.
  // An offset at or past the end gives a count of zero or less and adds nothing.
  const int count = std::min(frames, input.NumFrames() - offset);
  if (offset < 0 || count <= 0) {
    return;
  }
  MixStereoBuffers(left, right, input.Left() + offset, input.Right() + offset, count, 1.0f);
  mVoiceInputFilled = true;
}

void TPlayerSampleDspDeviceChain::MixIntoChainInput(const float* left, const float* right, int frames, int offset,
                                                    float gain) {
  const int count = std::min(frames, mChainInput.NumFrames() - offset);
  if (offset < 0 || count <= 0) {
    return;
  }
  MixStereoBuffers(left, right, mChainInput.Left() + offset, mChainInput.Right() + offset, count, gain);
  mChainInputFilled = true;
}

// ---- the block

bool TPlayerSampleDspDeviceChain::Process(float* left, float* right, int frames) {
  // A request beyond the buffer size is cut to it; the rest of the given buffers stays untouched.
  frames = std::min(frames, mpWork->NumFrames());
  bool signal = false;
  if (mVoiceInputFilled) {
    if (frames == mpWork->NumFrames()) {
      // A whole block of input becomes the block's work buffer, and the last one's, cleared,
      // the voice input: nothing is copied.
      std::swap(mpVoiceInput, mpWork);
    } else {
      CopyStereoBuffers(mpVoiceInput->Left(), mpVoiceInput->Right(), mpWork->Left(), mpWork->Right(), frames);
    }
    // Voices add to this buffer, so it must start at zero. After a swap it is the previous work
    // buffer and still holds old sound.
    ClearStereoBuffers(mpVoiceInput->Left(), mpVoiceInput->Right(), frames);
    mVoiceInputFilled = false;
    mSilentWorkFrames = 0;
    signal = true;
  } else if (frames > mSilentWorkFrames) {
    // Clears just when too few zeros are known: after a block with signal the count is 0, so an
    // idle block of 128 clears 128 frames, another 128 clears none, and one of 256 clears 256.
    ClearStereoBuffers(mpWork->Left(), mpWork->Right(), frames);
    mSilentWorkFrames = frames;
  }
  float* workLeft = mpWork->Left();
  float* workRight = mpWork->Right();
  // The delay line's answer replaces the flag, and it runs without new input too, so that sound it
  // still holds can come out.
  signal = mInputDelay.Process(signal, workLeft, workRight, frames);
  if (mChainInputFilled) {
    // Mixed in behind the input delay, so sends from earlier chains are not held back by it.
    MixStereoBuffers(mChainInput.Left(), mChainInput.Right(), workLeft, workRight, frames, 1.0f);
    ClearStereoBuffers(mChainInput.Left(), mChainInput.Right(), frames);
    mChainInputFilled = false;
    signal = true;
  }
  // The compound assignment calls Process even when the flag is already true; a short-circuiting
  // "or" would skip the devices.
  signal |= TPlayerDspDeviceChain::Process(signal, workLeft, workRight, frames);
  signal |= mOutputDelay.Process(signal, workLeft, workRight, frames);
  // The zeros stay only where nothing wrote: a line with latency writes its ring's output, a
  // device that ran may write anything.
  if (signal || DevicesRanLastBlock() || mInputDelay.Latency() > 0 || mOutputDelay.Latency() > 0) {
    mSilentWorkFrames = 0;
  }
  // Tested after the delays and devices have run, as any of them may report signal in a block
  // without input.
  if (!signal) {
    DecayMeters(frames);
    return false;
  }
  // The fixed mixer's class is final: its type alone tells it, without a cast's search.
  TDspDevice* first = DeviceCount() > 0 ? Device(0) : nullptr;
  if (first && typeid(*first) == typeid(TPlayerSampleMixerDspDevice)) {
    static_cast<TPlayerSampleMixerDspDevice*>(first)->ApplyPostVolumeAndPanning(workLeft, workRight, frames);
  }
  const bool toGivenBuffers = RouteOutput(left, right, frames);
  // Measures the work buffer, after the post gains but without the headroom that RouteOutput
  // applies on a bus.
  UpdateMeters(workLeft, workRight, frames);
  return toGivenBuffers;
}

bool TPlayerSampleDspDeviceChain::RouteOutput(float* left, float* right, int frames) {
  const float* workLeft = mpWork->Left();
  const float* workRight = mpWork->Right();
  TPlayerChainSongContext* song = SongContext();
  const int routing = mRouting;
  // Without a song, or while processing offline, the routing is ignored and the result goes to the
  // given buffers.
  if (!song || song->SongEngine().mOfflineProcessing) {
    MixStereoBuffers(workLeft, workRight, left, right, frames, 1.0f);
    return true;
  }
  TPlayerSongEngine& engine = song->SongEngine();
  if (!song->RoutesInstrumentOutputToTracks()) {
    // Without output buses there is no bus to add to.
    const int buses = engine.OutputPairCount();
    if (buses <= 0) {
      return false;
    }
    // Out-of-range routings are clamped: with 4 buses, -1 plays on bus 0 and 9 on bus 3.
    const int bus = std::min(buses - 1, std::max(routing, 0));
    float* busLeft = engine.OutputLeft(bus);
    float* busRight = engine.OutputRight(bus);
    if (busLeft && busRight) {
      const float headroom = song->TrackHeadroom();
      // Several chains may add to one bus, so the mix is done under that bus's lock.
      TSpinLockGuard guard(engine.OutputBusLock(bus));
      MixStereoBuffers(workLeft, workRight, busLeft, busRight, frames, headroom);
    }
    return false;
  }
  if (routing == -1) {
    MixStereoBuffers(workLeft, workRight, left, right, frames, 1.0f);
    return true;
  }
  song->MixIntoInstrumentTarget(routing, mpOwner, workLeft, workRight, frames);
  return false;
}

bool TPlayerSampleDspDeviceChain::SomeSendDeviceMutesTheChain() const {
  for (int index = 0; index < DeviceCount(); ++index) {
    const TDspDevice* device = Device(index);
    // The cheap tests come first and spare most devices the dynamic cast; an inactive send does
    // not mute.
    if (!device->IsActive() || !device->IsSendDevice()) {
      continue;
    }
    if (const auto* send = dynamic_cast<const TPlayerSendDevice*>(device); send && send->MutesChainOutput()) {
      return true;
    }
  }
  return false;
}

// ---- meters

float TPlayerSampleDspDeviceChain::MeterSampleRate() const {
  return static_cast<float>(SongContext() ? SongContext()->SongEngine().mSampleRate : CurrentSampleRate());
}

bool TPlayerSampleDspDeviceChain::WatchMeters() {
  const bool watched = mpSampleChainDocument && AreMeterLevelsWatched(mpSampleChainDocument->MeterBlock());
  if (watched && !mMetersWatched) {
    // Levels left from an earlier watch are long stale: a meter view that comes sees the sound
    // from its coming on.
    ClearMeterLevels(mMeters);
  }
  // Recorded on every call, also when unwatched, so that the next view to appear is recognized as
  // new.
  mMetersWatched = watched;
  return watched;
}

void TPlayerSampleDspDeviceChain::UpdateMeters(const float* left, const float* right, int frames) {
  // WatchMeters stands first because it also records the watched state, which a muted chain would
  // otherwise skip.
  if (!WatchMeters() || SomeSendDeviceMutesTheChain()) {
    return;
  }
  FollowMeterLevels(mMeters, left, right, frames, MeterSampleRate());
  PublishMeters(false);
}

void TPlayerSampleDspDeviceChain::DecayMeters(int frames) {
  if (!WatchMeters()) {
    return;
  }
  DecayMeterLevels(mMeters, frames, MeterSampleRate());
  // The mute state is looked up here too, since a chain without signal can still be muted by a
  // send.
  PublishMeters(SomeSendDeviceMutesTheChain());
}

void TPlayerSampleDspDeviceChain::PublishMeters(bool muted) {
  PublishMeterLevels(mMeters, muted, mpSampleChainDocument->MeterBlock());
}
