#pragma once

// TMetaMixerDspDevice: the audio side of the "*Meta Mixer". A change of an input or a weight
// mixes and sends at once; a change of the link (destination, range, curve) and a resend
// request mark the device dirty, and the next tick mixes and sends once. A new device starts
// dirty. Nothing is sent while the device or a container above it is bypassed; a dirty mark met
// then is dropped.
//
// The mix: (wA x A + wB x B + wC x C) / (wA + wB + wC) in single precision (0 without weight),
// bent by the link's curve (powf, then the exponential in double less the float 1/15), clamped
// to 0 .. 1, mapped into the link's range and clamped again.
//
// Audio role; sends allocate nothing.

#include "player/routing/MetaDspDevice.h"

class TMetaMixerDevice;

class TMetaMixerDspDevice : public TMetaDspDevice {
public:
  explicit TMetaMixerDspDevice(TMetaMixerDevice* document);

  void ResendAllOutputs() override;
  void OnTick() override;
  void OnTargetTrackChanged(int link) override { mDirty = true; }
  void OnTargetDeviceChanged(int link) override { mDirty = true; }
  void OnTargetParameterChanged(int link) override { mDirty = true; }
  void OnTargetMinChanged(int link) override { mDirty = true; }
  void OnTargetMaxChanged(int link) override { mDirty = true; }
  void OnTargetScalingChanged(int link) override { mDirty = true; }

  void MixAndSend();
  bool IsDirty() const { return mDirty; }
  // The mix of three inputs by three weights under a curve exponent (-1: none), before the
  // link's range.
  static float Mix(const float* inputs, const float* weights, float curve);

private:
  void OnParameterChanged(TObservable* sender, bool attached);

  TMetaMixerDevice* mpMixer;
  float mInputs[3] = {};
  float mWeights[3] = {};
  bool mDirty = true;
};
