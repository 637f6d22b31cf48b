#pragma once

// TDspDeviceSetParameterValueFromPatternValueCommand: sets a parameter's audio value from the
// 8-bit value of a pattern effect command when it falls due in the device's command scheduler.

#include "base/threads/Command.h"
#include "player/chains/DspDevice.h"

class TDspDeviceSetParameterValueFromPatternValueCommand : public TCommand {
public:
  TDspDeviceSetParameterValueFromPatternValueCommand(TDspDevice* device, int index, int patternValue)
      : mpDevice(device), mIndex(index), mPatternValue(patternValue) {}
  void Execute() override { mpDevice->ApplyParameterPatternValue(mIndex, mPatternValue); }

private:
  TDspDevice* mpDevice;
  int mIndex;
  int mPatternValue;
};
