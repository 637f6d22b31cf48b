#pragma once

// TVivuzDspDevice: the audio side of the "*Vivuz". A change of "Input" sends all nine outputs
// at once, in order, from within the notification; a change of an output's link (destination,
// range, curve) flags that output, and ResendAllOutputs flags all nine, for the next tick. A new
// device starts with every output flagged. Nothing is sent while the device or a container
// above it is bypassed; flags met then are dropped.
//
// Audio role; sends allocate nothing.

#include "devices/meta/MetaOutputSending.h"
#include "player/routing/MetaDspDevice.h"

class TVivuzDevice;

class TVivuzDspDevice : public TMetaDspDevice {
public:
  explicit TVivuzDspDevice(TVivuzDevice* document);
  ~TVivuzDspDevice() override;

  void ResendAllOutputs() override;
  void OnTick() override;
  void OnTargetTrackChanged(int link) override { mPending.Set(link); }
  void OnTargetDeviceChanged(int link) override { mPending.Set(link); }
  void OnTargetParameterChanged(int link) override { mPending.Set(link); }
  void OnTargetMinChanged(int link) override { mPending.Set(link); }
  void OnTargetMaxChanged(int link) override { mPending.Set(link); }
  void OnTargetScalingChanged(int link) override { mPending.Set(link); }

  // Output 0 .. 8.
  void SendOutput(int output);
  const TMetaPendingOutputs& Pending() const { return mPending; }

private:
  void OnInputChanged(TObservable* sender, int code);

  TVivuzDevice* mpVivuz;
  float mInput = 0.0f;
  TMetaPendingOutputs mPending;
};
