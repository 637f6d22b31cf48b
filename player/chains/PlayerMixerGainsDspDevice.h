#pragma once

// TPlayerMixerGainsDspDevice: what the track mixer and the sample chains' mixer share: the
// volume and panning before the chain's devices and the post volume and panning after them,
// four ramps that follow their parameters' audio values (one-pole, 1/256) and snap when
// playback starts and when the device wakes, so a device asleep during a change starts at the
// new value. While smoothing is off a change jumps.
//
// Audio role: the parameters' notifications and the ramps.

#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

class TFilterDeviceParameter;

class TPlayerMixerGainsDspDevice : public TDspDevice {
public:
  // Detaches the parameters' notifiers.
  ~TPlayerMixerGainsDspDevice() override;

  bool IsSmoothing() const { return mSmoothing; }

  TRampable<float> mVolume;
  TPanRampable<float> mPanning;
  TRampable<float> mPostVolume;
  TPanRampable<float> mPostPanning;

protected:
  // Sleep mode kSleepAtOnce; both volumes start at 1, the ramps registered and following the
  // parameters (which the document keeps).
  TPlayerMixerGainsDspDevice(TFilterDevice* document, TFilterDeviceParameter& volume, TFilterDeviceParameter& panning,
                             TFilterDeviceParameter& postVolume, TFilterDeviceParameter& postPanning);

  // Off snaps the four ramps to their targets.
  void SetSmoothing(bool smoothing);

private:
  // The ramp takes the parameter's audio value: glides while smoothing, else jumps.
  void FollowVolume(TRampable<float>& ramp, TFilterDeviceParameter& parameter, int code);
  void FollowPanning(TPanRampable<float>& ramp, TFilterDeviceParameter& parameter, int code);
  void OnVolumeChanged(TObservable* sender, int code);
  void OnPanningChanged(TObservable* sender, int code);
  void OnPostVolumeChanged(TObservable* sender, int code);
  void OnPostPanningChanged(TObservable* sender, int code);

  TFilterDeviceParameter* mpVolume;
  TFilterDeviceParameter* mpPanning;
  TFilterDeviceParameter* mpPostVolume;
  TFilterDeviceParameter* mpPostPanning;
  bool mSmoothing = true;
};
