#pragma once

// TDspDeviceSetParameterValueFromNormalizedValueCommand: sets a parameter's audio value from a
// value in 0..1 of its range when it falls due in the device's command scheduler (macros, meta
// devices, automation playback).

#include "base/threads/Command.h"
#include "player/chains/DspDevice.h"

class TDspDeviceSetParameterValueFromNormalizedValueCommand : public TCommand {
public:
  TDspDeviceSetParameterValueFromNormalizedValueCommand(TDspDevice* device, int index, float normalized)
      : mpDevice(device), mIndex(index), mNormalized(normalized) {}
  void Execute() override { mpDevice->ApplyParameterNormalized(mIndex, mNormalized); }

private:
  TDspDevice* mpDevice;
  int mIndex;
  float mNormalized;
};
