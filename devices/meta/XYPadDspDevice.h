#pragma once

// TXYPadDspDevice: the audio side of the "*XY Pad". A change of either axis sends both outputs
// at once (X first) from within the notification; a change of an output's link flags that
// output, and ResendAllOutputs flags both, for the next tick. A new device starts with both
// flagged. Nothing is sent, and no output value shown, while the device or a container above
// it is bypassed; flags met then are dropped. Without a destination the output value is still
// shown.
//
// Audio role; sends allocate nothing.

#include "devices/meta/MetaOutputSending.h"
#include "player/routing/MetaDspDevice.h"

class TXYPadDevice;

class TXYPadDspDevice : public TMetaDspDevice {
public:
  explicit TXYPadDspDevice(TXYPadDevice* document);
  ~TXYPadDspDevice() override;

  void ResendAllOutputs() override;
  void OnTick() override;
  void OnTargetTrackChanged(int link) override { mPending.Set(link); }
  void OnTargetDeviceChanged(int link) override { mPending.Set(link); }
  void OnTargetParameterChanged(int link) override { mPending.Set(link); }
  void OnTargetMinChanged(int link) override { mPending.Set(link); }
  void OnTargetMaxChanged(int link) override { mPending.Set(link); }
  void OnTargetScalingChanged(int link) override { mPending.Set(link); }

  // Output 0 (X) or 1 (Y).
  void SendOutput(int output);
  const TMetaPendingOutputs& Pending() const { return mPending; }

private:
  void OnXChanged(TObservable* sender, int code);
  void OnYChanged(TObservable* sender, int code);

  TXYPadDevice* mpPad;
  float mX = 0.5f;
  float mY = 0.5f;
  TMetaPendingOutputs mPending;
};
