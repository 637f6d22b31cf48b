#pragma once

// TLumboMidiInputRouter: turns the host's MIDI into the live input of the song playback. The
// plug-in engine hands it every host event with the routing bits of host input (30) and the
// event's frame offset; the router posts the matching live-input operation of the instance's
// live input handler for the selected instrument and track. Every channel plays the
// instrument: the channel nibble is dropped.
//
// Nothing is taken while the player engine is missing or renders (to a file, or a sample
// offline), while the MIDI device manager does not process, or from sources without one of
// the routing bits 0x02 to 0x40. Notes from 120 on, system messages and data bytes where a
// status belongs are ignored.
//
// Threads: the host's audio thread, inside the engine's ProcessMidiInput.

#include "audio_io/midi/MidiInputRouter.h"

#include <cstdint>

class TLumboMidiInputRouter : public TMidiInputRouter {
public:
  // The routing bits of host input.
  static constexpr int kHostInputRoutingBits = 30;
  // The bits of which a taken message must carry one.
  static constexpr int kAcceptedRoutingBits = 0x7E;
  // The option flags of every live-input operation posted here.
  static constexpr uint32_t kLiveInputFlags = 0x779;
  // Notes from this one on are no notes of an instrument.
  static constexpr int kFirstInvalidNote = 120;

  void ReceiveMessage(const TString& portName, int routingBits, const TMidiMessage& message, int frameOffset,
                      bool processingEnabled) override;
  // System-exclusive input plays nothing.
  void ReceiveSysex(const TString& portName, int routingBits, const TMidiSysexMessage& sysex, int frameOffset,
                    bool processingEnabled) override {}
  // The player engine exists and neither renders to a file nor renders a sample offline.
  bool IsActive() override;
};
