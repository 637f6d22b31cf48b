#pragma once

// TDspDeviceSetParameterValueCommand: sets a parameter's audio value when it falls due in the
// device's command scheduler. The scheduler belongs to the device, so the uncounted pointer
// outlives the command; the index was checked against the parameter table when scheduled.

#include "base/threads/Command.h"
#include "player/chains/DspDevice.h"

class TDspDeviceSetParameterValueCommand : public TCommand {
public:
  TDspDeviceSetParameterValueCommand(TDspDevice* device, int index, float value)
      : mpDevice(device), mIndex(index), mValue(value) {}
  void Execute() override { mpDevice->ApplyParameterValue(mIndex, mValue); }

private:
  TDspDevice* mpDevice;
  int mIndex;
  float mValue;
};
