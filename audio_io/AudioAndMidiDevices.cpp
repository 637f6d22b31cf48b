#include "audio_io/AudioAndMidiDevices.h"

#include "base/threads/ThreadManager.h"

TAudioAndMidiDevices::TAudioAndMidiDevices(TObservableBang& audioDeviceState)
    : TObserver(kThreadRoleGui), mpAudioDeviceState(&audioDeviceState) {
  mpAudioDeviceState->AddNotifier(this, &TAudioAndMidiDevices::OnAudioDeviceState);
  Register(this);
}

TAudioAndMidiDevices::~TAudioAndMidiDevices() { Unregister(this); }

void TAudioAndMidiDevices::Withdraw() {
  Unregister(this);
  if (mpAudioDeviceState) {
    mpAudioDeviceState->RemoveNotifier(this, &TAudioAndMidiDevices::OnAudioDeviceState);
    mpAudioDeviceState = nullptr;
  }
}

void TAudioAndMidiDevices::OnAudioDeviceState(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    AudioDeviceChangedObservable().Notify(code);
  }
}
