#pragma once
#include "views/devices/chain/FilterDeviceChainView.h"
