#pragma once

// TMidiInDevice: a MIDI input port. It remembers the plug-in instance of the thread that made
// it: its callback thread dispatches what it receives (TMidiIO::DispatchInputMessage) to that
// instance's MIDI device manager.

#include "audio_io/midi/MidiDevice.h"
#include "base/globals/Singleton.h"

class TMidiInDevice : public TMidiDevice, public TGlobalStorageAware {
public:
  explicit TMidiInDevice(const TString& name) : TMidiDevice(name) {}
};
