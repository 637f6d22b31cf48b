#include "devices/meta/InstrumentMidiSlotsDspDevice.h"

#include "model/hooks/AudioAndMidiDevicesHook.h"

#include <cassert>

TInstrumentMidiSlotsDspDevice::TInstrumentMidiSlotsDspDevice(TFilterDevice* document,
                                                             TObservableBaseType<int>& linkedInstrument,
                                                             int slotCount)
    : TDspDevice(document, kControlOnly), mLinkedInstrument(linkedInstrument), mSlotCount(slotCount) {
  assert(slotCount <= kMaximumSlotCount);
  mLastSent.fill(-1);
  mLinkedIndex = linkedInstrument.Value();
  linkedInstrument.AddNotifier(this, &TInstrumentMidiSlotsDspDevice::OnLinkChanged);
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    if (TObservableBang* changed = devices->MidiIoDevicesChangedObservable()) {
      changed->AddNotifier(this, &TInstrumentMidiSlotsDspDevice::OnMidiDevicesChanged);
    }
  }
}

TInstrumentMidiSlotsDspDevice::~TInstrumentMidiSlotsDspDevice() = default;

// ---- notifications

void TInstrumentMidiSlotsDspDevice::OnLinkChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mLinkedIndex = mLinkedInstrument.Value();
    mResendPending = true;
  }
}

void TInstrumentMidiSlotsDspDevice::OnMidiDevicesChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mResendPending = true;
  }
}

// ---- the audio base

void TInstrumentMidiSlotsDspDevice::OnTick() {
  if (mResendPending) {
    mResendPending = false;
    SendAll();
  }
}

void TInstrumentMidiSlotsDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    mResendPending = false;
    SendAll();
  }
}

void TInstrumentMidiSlotsDspDevice::OnMidiIoReenabled() {
  mResendPending = false;
  SendAll();
}

void TInstrumentMidiSlotsDspDevice::ForgetLastSent() { mLastSent.fill(-1); }

void TInstrumentMidiSlotsDspDevice::Reset() { ForgetLastSent(); }

void TInstrumentMidiSlotsDspDevice::OnPlaybackStarted(double) { ForgetLastSent(); }

void TInstrumentMidiSlotsDspDevice::OnPlayPositionChanged(double) { ForgetLastSent(); }

void TInstrumentMidiSlotsDspDevice::SendAll() {
  for (int slot = 0; slot < mSlotCount; ++slot) {
    SendSlot(slot, true);
  }
}
