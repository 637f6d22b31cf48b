#pragma once

// TFilterDeviceInputPort: where a connection of the device graph ends.

#include "model/devices/FilterDevicePort.h"

class TFilterDeviceInputPort : public TFilterDevicePort {
public:
  TFilterDeviceInputPort() : TFilterDevicePort(kInput) { InitTypeName(); }
};
