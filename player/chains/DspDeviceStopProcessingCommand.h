#pragma once

// TDspDeviceStopProcessingCommand: puts a device to sleep when it falls due in the device's
// command scheduler (TDspDevice::StopProcessing). The scheduler belongs to the device, so the
// uncounted pointer outlives the command.

#include "base/threads/Command.h"
#include "player/chains/DspDevice.h"

class TDspDeviceStopProcessingCommand : public TCommand {
public:
  explicit TDspDeviceStopProcessingCommand(TDspDevice* device) : mpDevice(device) {}
  void Execute() override { mpDevice->StopProcessing(); }

private:
  TDspDevice* mpDevice;
};
