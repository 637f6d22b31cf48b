#include "player/chains/PlayerMixerGainsDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"

namespace {

bool MixerGainsAppliesCode(int code) { return code == TObservable::kNotifierAttached || code == TObservable::kDidChange; }

}  // namespace

TPlayerMixerGainsDspDevice::TPlayerMixerGainsDspDevice(TFilterDevice* document, TFilterDeviceParameter& volume,
                                                       TFilterDeviceParameter& panning,
                                                       TFilterDeviceParameter& postVolume,
                                                       TFilterDeviceParameter& postPanning)
    : TDspDevice(document, kSleepAtOnce),
      mpVolume(&volume),
      mpPanning(&panning),
      mpPostVolume(&postVolume),
      mpPostPanning(&postPanning) {
  mVolume.SetImmediately(1.0f);
  mPostVolume.SetImmediately(1.0f);
  for (TRampableBase* rampable : {static_cast<TRampableBase*>(&mVolume), static_cast<TRampableBase*>(&mPanning),
                                  static_cast<TRampableBase*>(&mPostVolume),
                                  static_cast<TRampableBase*>(&mPostPanning)}) {
    RegisterRampable(rampable, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  volume.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnVolumeChanged);
  panning.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnPanningChanged);
  postVolume.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnPostVolumeChanged);
  postPanning.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnPostPanningChanged);
}

TPlayerMixerGainsDspDevice::~TPlayerMixerGainsDspDevice() {
  mpVolume->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnVolumeChanged);
  mpPanning->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnPanningChanged);
  mpPostVolume->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnPostVolumeChanged);
  mpPostPanning->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnPostPanningChanged);
}

void TPlayerMixerGainsDspDevice::SetSmoothing(bool smoothing) {
  mSmoothing = smoothing;
  if (!mSmoothing) {
    mVolume.SnapToTarget();
    mPanning.SnapToTarget();
    mPostVolume.SnapToTarget();
    mPostPanning.SnapToTarget();
  }
}

void TPlayerMixerGainsDspDevice::OnVolumeChanged(TObservable* sender, int code) {
  if (MixerGainsAppliesCode(code)) {
    const float value = mpVolume->AudioValue().Value();
    mSmoothing ? mVolume.SetTarget(value) : mVolume.SetImmediately(value);
  }
}

void TPlayerMixerGainsDspDevice::OnPostVolumeChanged(TObservable* sender, int code) {
  if (MixerGainsAppliesCode(code)) {
    const float value = mpPostVolume->AudioValue().Value();
    mSmoothing ? mPostVolume.SetTarget(value) : mPostVolume.SetImmediately(value);
  }
}

void TPlayerMixerGainsDspDevice::OnPanningChanged(TObservable* sender, int code) {
  if (MixerGainsAppliesCode(code)) {
    const float value = mpPanning->AudioValue().Value();
    mSmoothing ? mPanning.SetPanning(value) : mPanning.SetPanningImmediately(value);
  }
}

void TPlayerMixerGainsDspDevice::OnPostPanningChanged(TObservable* sender, int code) {
  if (MixerGainsAppliesCode(code)) {
    const float value = mpPostPanning->AudioValue().Value();
    mSmoothing ? mPostPanning.SetPanning(value) : mPostPanning.SetPanningImmediately(value);
  }
}
