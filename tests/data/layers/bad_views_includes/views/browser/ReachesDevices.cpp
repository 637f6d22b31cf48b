#include "views/devices/FilterDeviceView.h"
