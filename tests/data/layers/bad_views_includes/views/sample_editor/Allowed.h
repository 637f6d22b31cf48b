#pragma once
#include "devices/native/NativeDeviceTable.h"
#include "model/hooks/PlayerEngineHook.h"
