#include "devices/meta/MidiCCDspDevice.h"

#include "devices/meta/LinkedPlayerInstrument.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiCCDevice.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

TMidiCCDspDevice::TMidiCCDspDevice(TMidiCCDevice* document)
    : TDspDevice(document, kControlOnly), mpMidiCC(document), mpDevices(TAudioAndMidiDevicesHook::Instance()) {
  mLastSent.fill(-1);
  mLinkedIndex = document->mLinkedInstrument.Value();
  document->mLinkedInstrument.AddNotifier(this, &TMidiCCDspDevice::OnLinkChanged);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    document->ControllerValue(slot).AudioValue().AddNotifier(this, &TMidiCCDspDevice::OnValueChanged);
  }
  if (mpDevices) {
    mpDevices->MidiDeviceListObservable().AddNotifier(this, &TMidiCCDspDevice::OnMidiDevicesChanged);
  }
}

TMidiCCDspDevice::~TMidiCCDspDevice() {
  // The layer may have gone first (it is the process's, the device the song's).
  if (mpDevices && TAudioAndMidiDevicesHook::Instance() == mpDevices) {
    mpDevices->MidiDeviceListObservable().RemoveNotifier(this, &TMidiCCDspDevice::OnMidiDevicesChanged);
  }
}

// ---- notifications

void TMidiCCDspDevice::OnLinkChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mLinkedIndex = mpMidiCC->mLinkedInstrument.Value();
    mResendPending = true;
  }
}

void TMidiCCDspDevice::OnMidiDevicesChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mResendPending = true;
  }
}

void TMidiCCDspDevice::OnValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (sender == &mpMidiCC->ControllerValue(slot).AudioValue()) {
      SendSlot(slot, false);
      return;
    }
  }
}

// ---- the audio base

void TMidiCCDspDevice::OnTick() {
  if (mResendPending) {
    mResendPending = false;
    SendAll();
  }
}

void TMidiCCDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    mResendPending = false;
    SendAll();
  }
}

void TMidiCCDspDevice::OnMidiIoReenabled() {
  mResendPending = false;
  SendAll();
}

void TMidiCCDspDevice::ForgetLastSent() { mLastSent.fill(-1); }

void TMidiCCDspDevice::Reset() { ForgetLastSent(); }

void TMidiCCDspDevice::OnPlaybackStarted(double) { ForgetLastSent(); }

void TMidiCCDspDevice::OnPlayPositionChanged(double) { ForgetLastSent(); }

// ---- sending

bool TMidiCCDspDevice::FindReceiver(TPlayerSong*& song, TPlayerInstrument*& instrument, int& track) const {
  const TPlayerDspDeviceChain* chain = ParentChain();
  TPlayerEngine* engine = Engine();
  if (!chain || !IsEffectivelyActive() || !engine || !engine->HasPlayerSong()) {
    return false;
  }
  song = &engine->PlayerSong();
  instrument = ResolveLinkedPlayerInstrument(chain, mLinkedIndex);
  if (!instrument || instrument->Index() < 0 || instrument->Index() >= song->InstrumentCount()) {
    return false;
  }
  const TPlayerTrack* owner = chain->FindTrack();
  if (owner && !owner->IsSendTrack()) {
    track = owner->Index();
    return true;
  }
  // Send tracks and instrument chains send through the first track after the sequencer tracks.
  track = 0;
  for (int index = 0; index < song->TrackCount(); ++index) {
    const TPlayerTrack* at = song->Track(index);
    if (!at->IsMasterTrack() && !at->IsSendTrack()) {
      ++track;
    }
  }
  return true;
}

void TMidiCCDspDevice::SendSlot(int slot, bool forced) {
  TPlayerSong* song = nullptr;
  TPlayerInstrument* instrument = nullptr;
  int track = 0;
  if (!FindReceiver(song, instrument, track)) {
    return;
  }
  const TMidiCCDevice& document = *mpMidiCC;
  int& last = mLastSent[static_cast<std::size_t>(slot)];
  const int number = document.mControllerNumbers[static_cast<std::size_t>(slot)].Value();
  if (number == -1) {
    last = -1;
    return;
  }
  const TFilterDeviceParameter& parameter = document.ControllerValue(slot);
  // Truncated toward zero, not rounded.
  const int value = static_cast<int>(parameter.AudioValue().Value());
  if (forced && number == TMidiCCDevice::BuiltInNumber(slot) && value == TMidiCCDevice::BuiltInValue(slot) &&
      !parameter.IsAutomatedByEnvelope() && !parameter.IsAutomatedByPattern()) {
    last = -1;
    return;
  }
  if (!forced && value == last) {
    return;
  }
  last = value;
  song->MidiController(instrument->Index(), track, -1, -1, number & 0x7F, value, 0, true);
  song->PluginController(instrument->Index(), track, -1, -1, number & 0x7F, value, 0, true);
}

void TMidiCCDspDevice::SendAll() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    SendSlot(slot, true);
  }
}
