/*
 * Turns each slot's value into one MIDI message of the slot's type. The constructor copies the
 * types and OnTypeChanged keeps the copies current, while FollowSlot hands numbers and values to
 * the base. SendSlot compares a change key with the slot's last one, then builds the data bytes
 * and passes the same message to each receiver.
 */
#include "devices/meta/MidiControlDspDevice.h"

#include "devices/meta/InstrumentMidiSending.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiControlDevice.h"

#include <cmath>

namespace {

int MidiControlKeyRounded(double value) { return static_cast<int>(std::round(value)); }

}  // namespace

TMidiControlDspDevice::TMidiControlDspDevice(TMidiControlDevice* document)
    : TInstrumentMidiSlotsDspDevice(document, document->mLinkedInstrument, kSlotCount), mpMidiControl(document) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    // Read here because OnTypeChanged ignores every code but kDidChange, so attaching would not
    // fill the copy.
    mTypes[at] = document->mControllerTypes[at].Value();
    document->mControllerTypes[at].AddNotifier(this, &TMidiControlDspDevice::OnTypeChanged);
    FollowSlot(slot, document->mControllerNumbers[at], document->ControllerValue(slot));
  }
}

// ---- notifications

void TMidiControlDspDevice::OnTypeChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    // The handler is shared by all slots, so the slot is found by the address of the sending
    // observable.
    if (sender == &mpMidiControl->mControllerTypes[at]) {
      mTypes[at] = mpMidiControl->mControllerTypes[at].Value();
      return;
    }
  }
}

// ---- sending

void TMidiControlDspDevice::SendSlot(int slot, bool forced) {
  const auto at = static_cast<std::size_t>(slot);
  int& last = LastSentAt(slot);
  TInstrumentMidiReceiver receiver;
  if (!FindInstrumentMidiReceiver(*this, LinkedIndex(), receiver)) {
    last = -1;
    return;
  }
  const int number = SlotNumber(slot);
  if (number == -1) {
    last = -1;
    return;
  }
  const auto type = static_cast<TInstrumentMidiMessage>(mTypes[at]);
  const double value = mpMidiControl->ControllerValue(slot).AudioValue().Value();
  // The finer pitch bend key lets fractional moves through: 64.0 gives 8128 and 64.1 gives 8141,
  // while rounding alone would give 64 for both.
  const int key = MidiControlKeyRounded(type == TInstrumentMidiMessage::kPitchBend ? value * 127.0 : value);
  if (!forced && key == last) {
    return;
  }
  last = key;

  const int rounded = MidiControlKeyRounded(value);
  TInstrumentMidiData data;
  switch (type) {
    case TInstrumentMidiMessage::kPitchBend: {
      // Scales 0 .. 127 to 14 bits and sends the low 7 bits first: 64 gives 64 x 129 = 8256, which
      // splits into 64 and 64.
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
      // These messages carry a single data value, so mSecond is left as it was initialised.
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
