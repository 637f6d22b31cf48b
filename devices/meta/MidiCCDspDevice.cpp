/*
 * Turns slot values into control changes for the linked instrument. The constructor registers each
 * slot's number and value with the base through FollowSlot, and SendSlot decides whether a slot
 * has anything to send. The last-sent value belongs to the base and is updated through a
 * reference.
 */
#include "devices/meta/MidiCCDspDevice.h"

#include "devices/meta/InstrumentMidiSending.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiCCDevice.h"

TMidiCCDspDevice::TMidiCCDspDevice(TMidiCCDevice* document)
    : TInstrumentMidiSlotsDspDevice(document, document->mLinkedInstrument, kSlotCount), mpMidiCC(document) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    FollowSlot(slot, document->mControllerNumbers[static_cast<std::size_t>(slot)], document->ControllerValue(slot));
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
  const int number = SlotNumber(slot);
  if (number == -1) {
    last = -1;
    return;
  }
  const TFilterDeviceParameter& parameter = document.ControllerValue(slot);
  // Truncated toward zero, not rounded.
  const int value = static_cast<int>(parameter.AudioValue().Value());
  // A forced send passes over untouched slots. Storing -1 means "nothing sent", so a later
  // unforced call with any value from 0 up gets through, even the built-in one.
  if (forced && number == TMidiCCDevice::BuiltInNumber(slot) && value == TMidiCCDevice::BuiltInValue(slot) &&
      !parameter.IsAutomatedByEnvelope() && !parameter.IsAutomatedByPattern()) {
    last = -1;
    return;
  }
  if (!forced && value == last) {
    return;
  }
  // Forced sends are recorded too, so an unforced call with the same value right after sends
  // nothing.
  last = value;
  const TInstrumentMidiData data{number, value};
  SendInstrumentMidiOutput(receiver, TInstrumentMidiMessage::kControlChange, data);
  SendInstrumentPluginMidi(receiver, TInstrumentMidiMessage::kControlChange, data);
}
