#pragma once

// TAudioPluginDevice: a device that hosts a plug-in; an instrument plays the one in its
// plug-in generator's slot.

#include "model/devices/FilterDevice.h"

class TAudioPluginDevice : public TFilterDevice {
public:
  TAudioPluginDevice() { InitTypeName(); }
};
