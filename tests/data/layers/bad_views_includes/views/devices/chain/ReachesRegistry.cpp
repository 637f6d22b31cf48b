#include "views/devices/registry/NativeDeviceViewBindings.h"
