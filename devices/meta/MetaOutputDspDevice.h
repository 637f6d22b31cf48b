#pragma once

// TMetaOutputDspDevice: the audio base of the "*Vivuz" and the "*XY Pad", whose outputs each
// curve one input value into their link's range. A change of an input sends every output at
// once, in order, from within the notification; a change of an output's link (destination,
// range, curve) flags that output, and ResendAllOutputs flags all, for the next tick. A new
// device starts with every output flagged. Nothing is sent, and no output value shown, while
// the device or a container above it is bypassed; flags met then are dropped. Without a
// destination the output value is still shown.
//
// Audio role; sends allocate nothing.

#include "devices/meta/MetaOutputSending.h"
#include "player/routing/MetaDspDevice.h"

class TFilterDeviceParameter;

class TMetaOutputDspDevice : public TMetaDspDevice {
public:
  void ResendAllOutputs() override;
  void OnTick() override;
  void OnTargetTrackChanged(int link) override { mPending.Set(link); }
  void OnTargetDeviceChanged(int link) override { mPending.Set(link); }
  void OnTargetParameterChanged(int link) override { mPending.Set(link); }
  void OnTargetMinChanged(int link) override { mPending.Set(link); }
  void OnTargetMaxChanged(int link) override { mPending.Set(link); }
  void OnTargetScalingChanged(int link) override { mPending.Set(link); }

  // Output 0 .. count - 1; others send nothing.
  void SendOutput(int output);
  const TMetaPendingOutputs& Pending() const { return mPending; }

protected:
  // Sleep mode kControlOnly.
  TMetaOutputDspDevice(TMetaDevice* document, int outputs);

  // An input parameter's notification: its value into `input`; a change sends every output.
  void TakeInput(int code, TFilterDeviceParameter& parameter, float& input);
  // The input value the output curves.
  virtual float OutputInput(int output) const = 0;

private:
  TMetaPendingOutputs mPending;
};
