#include "devices/meta/MidiCCDspDevice.h"

#include "devices/meta/InstrumentMidiSending.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiCCDevice.h"

TMidiCCDspDevice::TMidiCCDspDevice(TMidiCCDevice* document)
    : TInstrumentMidiSlotsDspDevice(document, document->mLinkedInstrument, kSlotCount), mpMidiCC(document) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    mNumbers[static_cast<std::size_t>(slot)] = document->mControllerNumbers[static_cast<std::size_t>(slot)].Value();
    document->mControllerNumbers[static_cast<std::size_t>(slot)].AddNotifier(this, &TMidiCCDspDevice::OnNumberChanged);
    document->ControllerValue(slot).AudioValue().AddNotifier(this, &TMidiCCDspDevice::OnValueChanged);
  }
}

TMidiCCDspDevice::~TMidiCCDspDevice() = default;

// ---- notifications

void TMidiCCDspDevice::OnNumberChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    if (sender == &mpMidiCC->mControllerNumbers[at]) {
      mNumbers[at] = mpMidiCC->mControllerNumbers[at].Value();
      return;
    }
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

// ---- sending

void TMidiCCDspDevice::SendSlot(int slot, bool forced) {
  TInstrumentMidiReceiver receiver;
  if (!FindInstrumentMidiReceiver(*this, LinkedIndex(), receiver)) {
    return;
  }
  // Sent at once, whatever delay the chain has pending.
  receiver.mLineDelay = 0;
  const TMidiCCDevice& document = *mpMidiCC;
  int& last = LastSentAt(slot);
  const int number = mNumbers[static_cast<std::size_t>(slot)];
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
  const TInstrumentMidiData data{number, value};
  SendInstrumentMidiOutput(receiver, TInstrumentMidiMessage::kControlChange, data);
  SendInstrumentPluginMidi(receiver, TInstrumentMidiMessage::kControlChange, data);
}
