#pragma once

// TAudioIODeviceLayer: what the audio device manager keeps of the device layer that answers the
// song model's hook from both managers (TAudioAndMidiDevices, audio_io/AudioAndMidiDevices.h,
// above the audio and MIDI folders). The layer is made with the manager by the manager's
// singleton creator (CreateAudioDeviceManager) and attached before the manager is used; the
// manager withdraws it when it goes, and the MIDI device manager joins it while it lives. The
// manager and the MIDI side reach the layer only through this interface, so that the audio
// folder never includes the one above it.
//
// Threads: attached, joined, left and withdrawn on the thread that makes instances or on the
// GUI role, like the managers themselves.

#include "base/threads/ThreadRole.h"
#include "document/Observer.h"

class TMidiIO;

class TAudioIODeviceLayer : public TObserver {
public:
  explicit TAudioIODeviceLayer(EThreadRole role) : TObserver(role) {}

  // Leaves the instance's slot and stops following; the manager calls it before it releases
  // the layer.
  virtual void Withdraw() = 0;
  // The MIDI device manager, from its making to its end.
  virtual void JoinMidiManager(TMidiIO& midi) = 0;
  virtual void LeaveMidiManager(TMidiIO& midi) = 0;
};
