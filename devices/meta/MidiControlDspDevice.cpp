#include "devices/meta/MidiControlDspDevice.h"

#include "devices/meta/InstrumentMidiSending.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

#include <cmath>

namespace {

int MidiControlKeyRounded(double value) { return static_cast<int>(std::round(value)); }

}  // namespace

TMidiControlDspDevice::TMidiControlDspDevice(TMidiControlDevice* document)
    : TDspDevice(document, kControlOnly), mpMidiControl(document) {
  mLastSent.fill(-1);
  mLinkedIndex = document->mLinkedInstrument.Value();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    mNumbers[at] = document->mControllerNumbers[at].Value();
    mTypes[at] = document->mControllerTypes[at].Value();
  }
  document->mLinkedInstrument.AddNotifier(this, &TMidiControlDspDevice::OnLinkChanged);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    document->mControllerNumbers[at].AddNotifier(this, &TMidiControlDspDevice::OnSlotSettingChanged);
    document->mControllerTypes[at].AddNotifier(this, &TMidiControlDspDevice::OnSlotSettingChanged);
    document->ControllerValue(slot).AudioValue().AddNotifier(this, &TMidiControlDspDevice::OnValueChanged);
  }
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    if (TObservableBang* changed = devices->MidiIoDevicesChangedObservable()) {
      changed->AddNotifier(this, &TMidiControlDspDevice::OnMidiDevicesChanged);
    }
  }
}

TMidiControlDspDevice::~TMidiControlDspDevice() = default;

// ---- notifications

void TMidiControlDspDevice::OnLinkChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mLinkedIndex = mpMidiControl->mLinkedInstrument.Value();
    mResendPending = true;
  }
}

void TMidiControlDspDevice::OnSlotSettingChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    if (sender == &mpMidiControl->mControllerNumbers[at]) {
      mNumbers[at] = mpMidiControl->mControllerNumbers[at].Value();
      return;
    }
    if (sender == &mpMidiControl->mControllerTypes[at]) {
      mTypes[at] = mpMidiControl->mControllerTypes[at].Value();
      return;
    }
  }
}

void TMidiControlDspDevice::OnMidiDevicesChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mResendPending = true;
  }
}

void TMidiControlDspDevice::OnValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (sender == &mpMidiControl->ControllerValue(slot).AudioValue()) {
      SendController(slot, false);
      return;
    }
  }
}

// ---- the audio base

void TMidiControlDspDevice::OnTick() {
  if (mResendPending) {
    mResendPending = false;
    SendAll();
  }
}

void TMidiControlDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    mResendPending = false;
    SendAll();
  }
}

void TMidiControlDspDevice::OnMidiIoReenabled() {
  mResendPending = false;
  SendAll();
}

void TMidiControlDspDevice::ForgetLastSent() { mLastSent.fill(-1); }

void TMidiControlDspDevice::Reset() { ForgetLastSent(); }

void TMidiControlDspDevice::OnPlaybackStarted(double) { ForgetLastSent(); }

void TMidiControlDspDevice::OnPlayPositionChanged(double) { ForgetLastSent(); }

void TMidiControlDspDevice::SendAll() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    SendController(slot, true);
  }
}

// ---- sending

void TMidiControlDspDevice::SendController(int slot, bool forced) {
  const auto at = static_cast<std::size_t>(slot);
  int& last = mLastSent[at];
  TInstrumentMidiReceiver receiver;
  if (!FindInstrumentMidiReceiver(*this, mLinkedIndex, receiver)) {
    last = -1;
    return;
  }
  const int number = mNumbers[at];
  if (number == -1) {
    last = -1;
    return;
  }
  const auto type = static_cast<TInstrumentMidiMessage>(mTypes[at]);
  const double value = mpMidiControl->ControllerValue(slot).AudioValue().Value();
  const int key = MidiControlKeyRounded(type == TInstrumentMidiMessage::kPitchBend ? value * 127.0 : value);
  if (!forced && key == last) {
    return;
  }
  last = key;

  const int rounded = MidiControlKeyRounded(value);
  TInstrumentMidiData data;
  switch (type) {
    case TInstrumentMidiMessage::kPitchBend: {
      const int bend = MidiControlKeyRounded(value / 127.0 * 16383.0);
      data.mFirst = bend & 0x7F;
      data.mSecond = bend >> 7;
      break;
    }
    case TInstrumentMidiMessage::kControlChange:
      data.mFirst = number & 0x7F;
      data.mSecond = rounded;
      break;
    case TInstrumentMidiMessage::kChannelPressure:
    case TInstrumentMidiMessage::kProgramChange:
      data.mFirst = rounded;
      break;
    default:
      return;
  }
  SendInstrumentMidiOutput(receiver, type, data);
  SendInstrumentPluginMidi(receiver, type, data);
  // The voices get every type, also behind a plug-in: their controller handling ignores what a
  // plug-in or MIDI output plays, and a program change always selects the phrase program.
  SendInstrumentVoiceMidi(receiver, type, data);
}
