#pragma once

// TMidiCCDspDevice: the audio side of the "*Instr. MIDI-CC". A slot's value change sends a
// control change (status 0xB0, the slot's number & 0x7F, the value truncated toward zero) at
// once, to the linked instrument's MIDI output and hosted plug-in, unless it equals the value
// last sent; a disabled slot forgets its last value. A full resend (the first tick after
// creation, after a link change or a MIDI device rescan; MIDI re-enabling; the engine's resend
// request) sends every enabled slot, but skips a slot that still holds its position's built-in
// number and value unless its parameter is automated. Reset, playback start and a new play
// position forget the last-sent values. Nothing is sent, and no last-sent value touched, while
// the device or a container above it is bypassed, without a playing song or instrument.
//
// The slot numbers are copied from the document on the Audio role, as the link is. Audio role;
// sending allocates nothing. The audio passes untouched.

#include "devices/meta/InstrumentMidiSlotsDspDevice.h"

class TMidiCCDevice;

class TMidiCCDspDevice : public TInstrumentMidiSlotsDspDevice {
public:
  static constexpr int kSlotCount = 14;

  explicit TMidiCCDspDevice(TMidiCCDevice* document);

  void SendSlot(int slot, bool forced) override;

private:
  TMidiCCDevice* mpMidiCC;
};
