#include "player/chains/PlayerSampleMixerDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"

TPlayerSampleMixerDspDevice::TPlayerSampleMixerDspDevice(TSampleMixerDevice* document)
    : TDspDevice(document, kSleepAtOnce), mpMixerDocument(document) {
  mVolume.SetImmediately(1.0f);
  mPostVolume.SetImmediately(1.0f);
  for (TRampableBase* rampable : {static_cast<TRampableBase*>(&mVolume), static_cast<TRampableBase*>(&mPanning),
                                  static_cast<TRampableBase*>(&mPostVolume),
                                  static_cast<TRampableBase*>(&mPostPanning)}) {
    RegisterRampable(rampable, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  document->Volume().AudioValue().AddNotifier(this, &TPlayerSampleMixerDspDevice::OnVolumeChanged);
  document->Panning().AudioValue().AddNotifier(this, &TPlayerSampleMixerDspDevice::OnPanningChanged);
  document->PostVolume().AudioValue().AddNotifier(this, &TPlayerSampleMixerDspDevice::OnPostVolumeChanged);
  document->PostPanning().AudioValue().AddNotifier(this, &TPlayerSampleMixerDspDevice::OnPostPanningChanged);
}

TPlayerSampleMixerDspDevice::~TPlayerSampleMixerDspDevice() {
  mpMixerDocument->Volume().AudioValue().RemoveNotifier(this, &TPlayerSampleMixerDspDevice::OnVolumeChanged);
  mpMixerDocument->Panning().AudioValue().RemoveNotifier(this, &TPlayerSampleMixerDspDevice::OnPanningChanged);
  mpMixerDocument->PostVolume().AudioValue().RemoveNotifier(this, &TPlayerSampleMixerDspDevice::OnPostVolumeChanged);
  mpMixerDocument->PostPanning().AudioValue().RemoveNotifier(this,
                                                              &TPlayerSampleMixerDspDevice::OnPostPanningChanged);
}

void TPlayerSampleMixerDspDevice::Process(float* left, float* right, int frames) {
  TPlayerTrackMixerDspDevice::ApplyGains(mVolume, mPanning, 1.0f, left, right, frames, true);
}

void TPlayerSampleMixerDspDevice::ApplyPostVolumeAndPanning(float* left, float* right, int frames) {
  TPlayerTrackMixerDspDevice::ApplyGains(mPostVolume, mPostPanning, 1.0f, left, right, frames, true);
}

void TPlayerSampleMixerDspDevice::OnVolumeChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierAttached || code == TObservable::kDidChange) {
    mVolume.SetTarget(mpMixerDocument->Volume().AudioValue().Value());
  }
}

void TPlayerSampleMixerDspDevice::OnPanningChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierAttached || code == TObservable::kDidChange) {
    mPanning.SetPanning(mpMixerDocument->Panning().AudioValue().Value());
  }
}

void TPlayerSampleMixerDspDevice::OnPostVolumeChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierAttached || code == TObservable::kDidChange) {
    mPostVolume.SetTarget(mpMixerDocument->PostVolume().AudioValue().Value());
  }
}

void TPlayerSampleMixerDspDevice::OnPostPanningChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierAttached || code == TObservable::kDidChange) {
    mPostPanning.SetPanning(mpMixerDocument->PostPanning().AudioValue().Value());
  }
}
