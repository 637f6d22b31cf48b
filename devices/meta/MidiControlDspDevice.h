#pragma once

// TMidiControlDspDevice: the audio side of the "*Instr. MIDI Control". A slot's value change
// sends the slot's message (pitch bend, channel pressure, control change or program change) to
// the linked instrument: its MIDI output, its hosted plug-in, then its own voices (a program
// change that reached a plug-in selects the phrase program and goes no further). A slot sends
// when its change key (the value rounded; for pitch bend the value x 127 rounded) differs from
// the one it last sent; a forced send (the first tick after creation, after a link change or a
// rescan of the MIDI devices; MIDI re-enabling; the engine's resend request) sends every
// enabled slot whatever it sent before. Reset, playback start and a new play position forget
// the last-sent keys. Disabled slots, a bypassed device or container, a missing song or
// instrument send nothing and forget the slot's key.
//
// The slot numbers and types are copied from the document on the Audio role, as the link is,
// and read from the copies when sending. Audio role; sending allocates nothing. The audio
// passes untouched.

#include "devices/meta/InstrumentMidiSlotsDspDevice.h"

#include <array>

class TMidiControlDevice;

class TMidiControlDspDevice : public TInstrumentMidiSlotsDspDevice {
public:
  static constexpr int kSlotCount = 35;
  static_assert(kSlotCount <= kMaximumSlotCount);

  explicit TMidiControlDspDevice(TMidiControlDevice* document);

  void SendSlot(int slot, bool forced) override;

private:
  void OnTypeChanged(TObservable* sender, int code);

  TMidiControlDevice* mpMidiControl;
  std::array<int, kSlotCount> mTypes;
};
