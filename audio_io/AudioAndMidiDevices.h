#pragma once

// TAudioAndMidiDevices: the device layer behind the song model's hook
// (TAudioAndMidiDevicesHook). The audio device manager makes one when it is made, before any
// song exists, and it registers itself in the instance's slot. Its audio-device observable
// follows the manager's device-state bang (2 and 3, on the GUI role, where the songs observe);
// its MIDI device-list observable follows the MIDI device manager's port-list bang.
//
// GUI thread.

#include "document/Observable.h"
#include "document/Observer.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

class TAudioAndMidiDevices : public TObserver, public TAudioAndMidiDevicesHook {
public:
  explicit TAudioAndMidiDevices(TObservableBang& audioDeviceState);
  ~TAudioAndMidiDevices() override;

  // Leaves the slot and stops following; the owner calls it before it releases the object.
  void Withdraw();

  // The MIDI device manager's port-list bang, followed by the MIDI device-list observable while
  // that manager lives.
  void FollowMidiDeviceList(TObservableBang& devicesChanged);
  void StopFollowingMidiDeviceList(TObservableBang& devicesChanged);

  void OnAudioDeviceState(TObservable* sender, int code);
  void OnMidiDeviceList(TObservable* sender, int code);

private:
  TObservableBang* mpAudioDeviceState;
  TObservableBang* mpMidiDeviceList = nullptr;
};
