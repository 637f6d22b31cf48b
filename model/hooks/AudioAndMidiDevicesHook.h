#pragma once

// TAudioAndMidiDevicesHook: the audio and MIDI device layer as the song model sees it. The
// device layer lives above the model; its device objects derive from this class and register
// themselves in the instance's slot when they are made, before any song. The two events are
// kept here, on the model's side, so that songs can attach to them without knowing the device
// layer; the device layer notifies them. With the slot empty a song attaches nothing and
// opens no device.
//
// Registration, notification and attachment happen on the GUI thread of the instance.

#include "document/Observable.h"

class TAudioAndMidiDevicesHook {
public:
  virtual ~TAudioAndMidiDevicesHook() = default;

  // The device layer of the calling thread's instance, or null.
  static TAudioAndMidiDevicesHook* Instance();
  // The registered object stays owned by the device layer, which unregisters it before it
  // dies. Unregistering another object than the registered one changes nothing.
  static void Register(TAudioAndMidiDevicesHook* devices);
  static void Unregister(TAudioAndMidiDevicesHook* devices);

  // Code 2 before and code 3 after the current audio device changes (rate, format, channels).
  TObservableBang& AudioDeviceChangedObservable() { return mAudioDeviceChanged; }
  // Code 2 before and code 3 after the list of MIDI devices changes.
  TObservableBang& MidiDeviceListObservable() { return mMidiDeviceListChanged; }

private:
  TObservableBang mAudioDeviceChanged;
  TObservableBang mMidiDeviceListChanged;
};
