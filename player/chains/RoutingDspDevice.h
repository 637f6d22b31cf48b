#pragma once

// TRoutingDspDevice: the audio side of a device that brings outside audio into a chain (the
// line input devices). Such a device answers IsInputDevice; the engine's delay compensation
// tells it how much compensated delay lies in front of it in its chain and what delay its
// track has of its own, so that it can line its input up with what the chain's other sources
// play. Each change is announced through its hook, in which a subclass recomputes its input
// delay.
//
// Audio role.

#include "player/chains/DspDevice.h"

class TRoutingDspDevice : public TDspDevice {
public:
  using TDspDevice::TDspDevice;

  bool IsInputDevice() const override { return true; }

  // Frames of compensated delay in front of the device in its chain.
  int ChainCompensation() const { return mChainCompensation; }
  void SetChainCompensation(int frames) { mChainCompensation = frames; }
  // Called after the chain compensation changed.
  virtual void OnChainCompensationChanged() {}
  // The track's own delay in frames.
  int TrackDelay() const { return mTrackDelay; }
  void SetTrackDelay(int frames) { mTrackDelay = frames; }
  // Called after the track delay changed.
  virtual void OnTrackDelayChanged() {}

private:
  int mChainCompensation = 0;
  int mTrackDelay = 0;
};
