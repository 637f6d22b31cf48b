#pragma once

// TMidiInputRouter: where the MIDI device manager delivers the MIDI that reaches the instrument
// from input ports, the host and the on-screen keyboards. An observer of the MIDI role; the
// product's router turns messages into the live input of the song playback.
//
// Routing bits tell where a message came from: 1 the sync input port, 2, 4, 8, 16 the master
// input ports A to D, 64 any other port, 32 the on-screen keyboard.

#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "base/threads/ThreadManager.h"
#include "document/Observer.h"

class TString;

enum EMidiRoutingBits : int32_t {
  kMidiRoutingSyncIn = 1,
  kMidiRoutingMasterInA = 2,
  kMidiRoutingMasterInB = 4,
  kMidiRoutingMasterInC = 8,
  kMidiRoutingMasterInD = 16,
  kMidiRoutingOnScreenKeyboard = 32,
  kMidiRoutingOtherPort = 64,
};

class TMidiInputRouter : public TObserver {
public:
  TMidiInputRouter() : TObserver(kThreadRoleMidi) {}

  // `processingEnabled` is whether the MIDI device manager processes MIDI right now.
  virtual void ReceiveMessage(const TString& portName, int routingBits, const TMidiMessage& message, int frameOffset,
                              bool processingEnabled) = 0;
  virtual void ReceiveSysex(const TString& portName, int routingBits, const TMidiSysexMessage& sysex, int frameOffset,
                            bool processingEnabled) = 0;
  virtual bool IsActive() = 0;
};

// The on-screen keyboards' way in: posts the message to the MIDI role, where the router
// receives it with routing bits 32 and frame offset 0.
void PostRouterMessage(TMidiInputRouter* router, const TString& portName, const TMidiMessage& message,
                       bool processingEnabled);
