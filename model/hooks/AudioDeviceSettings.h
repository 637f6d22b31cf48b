#pragma once

// TAudioDeviceSettings: the running audio device as the device layer reports it, the part of
// the song model's device hook (TAudioAndMidiDevicesHook, which derives from it) that the
// editors read: whether the device is open and runs, its rate and block size, its driver kind
// and its recording input, and the bang of its changes. The sample recorder and the phrase
// script preview are handed a door (model/hooks/Door.h) to it, which the shell opens to the
// instance's registered device layer.
//
// The base answers as the layer without devices (the plug-in's). The bang is notified on the
// GUI thread; the questions take no lock and may come from any thread.

#include "document/Observable.h"

class TAudioDeviceSettings {
public:
  virtual ~TAudioDeviceSettings() = default;

  // The current audio device is open.
  virtual bool IsAudioDeviceOpen() const { return false; }
  // An active device is open and running.
  virtual bool IsAudioDeviceRunning() const { return false; }
  // The running device's settings.
  virtual int AudioDeviceSampleRate() const { return 44100; }
  virtual int AudioDeviceBlockSize() const { return 256; }
  // The current device's recording side: whether an input device is chosen on it, and its
  // number of input pairs (0 while closed or without input).
  virtual bool HasRecordingInputDevice() const { return false; }
  virtual int InputPairCount() const { return 0; }
  // The kind of the current audio driver: 0 DirectSound, 1 WASAPI, 2 ASIO, 3 dummy, -1 the
  // host that drives a plug-in (no output stage of its own); the layer without devices is
  // the plug-in's.
  virtual int AudioDriverType() const { return -1; }

  // Code 2 before and code 3 after the current audio device changes (rate, format, channels).
  TObservableBang& AudioDeviceChangedObservable() { return mAudioDeviceChanged; }

private:
  TObservableBang mAudioDeviceChanged;
};
