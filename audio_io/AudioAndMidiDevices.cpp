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
  if (mpMidiDeviceList) {
    StopFollowingMidiDeviceList(*mpMidiDeviceList);
  }
}

void TAudioAndMidiDevices::FollowMidiDeviceList(TObservableBang& devicesChanged) {
  if (mpMidiDeviceList) {
    StopFollowingMidiDeviceList(*mpMidiDeviceList);
  }
  mpMidiDeviceList = &devicesChanged;
  devicesChanged.AddNotifier(this, &TAudioAndMidiDevices::OnMidiDeviceList);
}

void TAudioAndMidiDevices::StopFollowingMidiDeviceList(TObservableBang& devicesChanged) {
  if (mpMidiDeviceList != &devicesChanged) {
    return;
  }
  devicesChanged.RemoveNotifier(this, &TAudioAndMidiDevices::OnMidiDeviceList);
  mpMidiDeviceList = nullptr;
}

void TAudioAndMidiDevices::OnMidiDeviceList(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    MidiDeviceListObservable().Notify(code);
  }
}

void TAudioAndMidiDevices::OnAudioDeviceState(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    AudioDeviceChangedObservable().Notify(code);
  }
}
