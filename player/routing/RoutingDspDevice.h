#pragma once

// TRoutingDspDevice: the audio side of a device that brings outside audio into a chain (the
// line input devices). Such a device answers IsInputDevice; the owner of the chain's delay
// compensation tells it how much compensated delay lies in front of it in its chain, so that
// it can line its input up with what the chain's other sources play.
//
// This form keeps that chain compensation and the hook a subclass recomputes its input delay
// in. Audio role.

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

private:
  int mChainCompensation = 0;
};
