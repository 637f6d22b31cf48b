#pragma once

// TFilterDeviceOutputPort: where a connection of the device graph starts.

#include "model/devices/FilterDevicePort.h"

class TFilterDeviceOutputPort : public TFilterDevicePort {
public:
  TFilterDeviceOutputPort() : TFilterDevicePort(kOutput) { InitTypeName(); }
};
