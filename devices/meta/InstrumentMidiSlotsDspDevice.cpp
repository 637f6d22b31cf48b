/*
 * Watches a linked instrument index and a set of value slots, and decides when each slot is sent;
 * the sending itself is the subclass's SendSlot. The subclass registers its slots through
 * FollowSlot, after which a value change sends a single slot unforced. Link and MIDI device
 * changes just raise a flag that the next OnTick turns into one forced pass over the slots, so
 * several changes between two ticks cost one resend.
 */
#include "devices/meta/InstrumentMidiSlotsDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

#include <cassert>

TInstrumentMidiSlotsDspDevice::TInstrumentMidiSlotsDspDevice(TFilterDevice* document,
                                                             TObservableBaseType<int>& linkedInstrument,
                                                             int slotCount)
    : TDspDevice(document, kControlOnly), mLinkedInstrument(linkedInstrument), mSlotCount(slotCount) {
  assert(slotCount <= kMaximumSlotCount);
  mLastSent.fill(-1);
  mLinkedIndex = linkedInstrument.Value();
  linkedInstrument.AddDidChangeNotifier<&TInstrumentMidiSlotsDspDevice::FollowLink>(this);
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    if (TObservableBang* changed = devices->MidiIoDevicesChangedObservable()) {
      changed->AddDidChangeNotifier<&TInstrumentMidiSlotsDspDevice::FollowMidiDevices>(this);
    }
  }
}

// ---- notifications

void TInstrumentMidiSlotsDspDevice::FollowLink() {
  mLinkedIndex = mLinkedInstrument.Value();
  mResendPending = true;
}

void TInstrumentMidiSlotsDspDevice::FollowSlot(int slot, TObservableBaseType<int>& number,
                                               TFilterDeviceParameter& value) {
  // The addresses are stored before the notifiers are added, since the handlers find the slot by
  // comparing the sender with them.
  const auto at = static_cast<std::size_t>(slot);
  mNumbers[at] = number.Value();
  mpSlotNumbers[at] = &number;
  mpSlotValues[at] = &value.AudioValue();
  number.AddNotifier(this, &TInstrumentMidiSlotsDspDevice::OnSlotNumberChanged);
  value.AudioValue().AddNotifier(this, &TInstrumentMidiSlotsDspDevice::OnSlotValueChanged);
}

void TInstrumentMidiSlotsDspDevice::OnSlotNumberChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < mSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    if (sender == mpSlotNumbers[at]) {
      // A new number is only cached. It causes no send by itself and is there for the slot's next
      // SendSlot.
      mNumbers[at] = mpSlotNumbers[at]->Value();
      return;
    }
  }
}

void TInstrumentMidiSlotsDspDevice::OnSlotValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < mSlotCount; ++slot) {
    if (sender == mpSlotValues[static_cast<std::size_t>(slot)]) {
      SendSlot(slot, false);
      return;
    }
  }
}

// ---- the audio base

void TInstrumentMidiSlotsDspDevice::OnTick() {
  if (mResendPending) {
    // Clearing the flag first keeps a request raised during SendAll alive for the following tick.
    mResendPending = false;
    SendAll();
  }
}

void TInstrumentMidiSlotsDspDevice::ResendAllOutputs() {
  // A bypassed device leaves the flag untouched, so a resend already pending is still left to
  // OnTick.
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
  // Slots go out in ascending order, so when two share a controller number the higher slot is sent
  // last.
  for (int slot = 0; slot < mSlotCount; ++slot) {
    SendSlot(slot, true);
  }
}
