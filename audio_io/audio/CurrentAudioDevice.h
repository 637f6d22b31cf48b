#pragma once

// TCurrentAudioDevice: the audio device manager as the editors see it: the driver in use, whose
// state, input channels and latency they show, and the bangs that tell them it changed (2 before,
// 3 after; the host-driven driver notifies from the Audio role too). TAudioIO implements it; the
// views are handed a door to it (model/hooks/Door.h), which the shell opens to the instance's
// manager, so that a view whose manager went first at shut-down finds none.
//
//   if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
//     audio->DeviceStateNotifier().AddDidChangeNotifier<&TLineInDeviceView::OnAudioDeviceChanged>(this);
//   }

#include "document/Observable.h"

class TAudioIOArchitecture;

class TCurrentAudioDevice {
public:
  // The driver in use; any thread may ask (the drivers live as long as the manager).
  virtual TAudioIOArchitecture* CurrentArchitecture() const = 0;
  // Opening, closing, rescanning, every host-driver setting.
  virtual TObservableBang& DeviceStateNotifier() = 0;
  // A buffer-length change.
  virtual TObservableBang& BufferLengthNotifier() = 0;

protected:
  virtual ~TCurrentAudioDevice() = default;
};
