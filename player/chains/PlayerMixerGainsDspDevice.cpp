/*
 * Ties four gain ramps to the audio values of four parameters. A notification reaches the handler
 * of its parameter, which passes the matching ramp and parameter to a shared follow method; that
 * reads the value and either sets a target or jumps, as the smoothing flag says. The constructor
 * attaches the handlers and the destructor detaches the same four.
 */
#include "player/chains/PlayerMixerGainsDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"

namespace {

// Accepting the attach code as well as the change code lets a ramp take a parameter's present
// value without waiting for an edit; other codes leave the ramp alone.
bool MixerGainsAppliesCode(int code) {
  return code == TObservable::kNotifierAttached || code == TObservable::kDidChange;
}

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
  // The casts give the list one element type, since volume and panning ramps are different
  // classes.
  for (TRampableBase* rampable : {static_cast<TRampableBase*>(&mVolume), static_cast<TRampableBase*>(&mPanning),
                                  static_cast<TRampableBase*>(&mPostVolume),
                                  static_cast<TRampableBase*>(&mPostPanning)}) {
    RegisterRampable(rampable, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  // The handlers dereference the parameter pointers and read the smoothing flag, both initialized
  // before this body runs.
  volume.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnVolumeChanged);
  panning.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnPanningChanged);
  postVolume.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnPostVolumeChanged);
  postPanning.AudioValue().AddNotifier(this, &TPlayerMixerGainsDspDevice::OnPostPanningChanged);
}

TPlayerMixerGainsDspDevice::~TPlayerMixerGainsDspDevice() {
  // The parameters must still exist here. A notifier left attached would later call into a
  // destroyed device.
  mpVolume->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnVolumeChanged);
  mpPanning->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnPanningChanged);
  mpPostVolume->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnPostVolumeChanged);
  mpPostPanning->AudioValue().RemoveNotifier(this, &TPlayerMixerGainsDspDevice::OnPostPanningChanged);
}

void TPlayerMixerGainsDspDevice::SetSmoothing(bool smoothing) {
  mSmoothing = smoothing;
  if (!mSmoothing) {
    // The flag alone affects later changes; a glide already under way has to be ended here.
    // Switching smoothing on moves no ramp.
    mVolume.SnapToTarget();
    mPanning.SnapToTarget();
    mPostVolume.SnapToTarget();
    mPostPanning.SnapToTarget();
  }
}

void TPlayerMixerGainsDspDevice::FollowVolume(TRampable<float>& ramp, TFilterDeviceParameter& parameter, int code) {
  if (MixerGainsAppliesCode(code)) {
    const float value = parameter.AudioValue().Value();
    mSmoothing ? ramp.SetTarget(value) : ramp.SetImmediately(value);
  }
}

void TPlayerMixerGainsDspDevice::FollowPanning(TPanRampable<float>& ramp, TFilterDeviceParameter& parameter,
                                               int code) {
  if (MixerGainsAppliesCode(code)) {
    const float value = parameter.AudioValue().Value();
    mSmoothing ? ramp.SetPanning(value) : ramp.SetPanningImmediately(value);
  }
}

void TPlayerMixerGainsDspDevice::OnVolumeChanged(TObservable*, int code) { FollowVolume(mVolume, *mpVolume, code); }

void TPlayerMixerGainsDspDevice::OnPanningChanged(TObservable*, int code) {
  FollowPanning(mPanning, *mpPanning, code);
}

void TPlayerMixerGainsDspDevice::OnPostVolumeChanged(TObservable*, int code) {
  FollowVolume(mPostVolume, *mpPostVolume, code);
}

void TPlayerMixerGainsDspDevice::OnPostPanningChanged(TObservable*, int code) {
  FollowPanning(mPostPanning, *mpPostPanning, code);
}
