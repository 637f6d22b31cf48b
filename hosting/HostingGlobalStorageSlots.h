#pragma once

// The plug-in hosting layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EHostingGlobalStorageSlot : int {
  // the plug-in host's preferences
  kGlobalStorageSlotAudioPluginHostPrefs = GlobalStorageSlot(kGlobalStorageLayerHosting, 0),
  // the watchdog of the plug-in server processes
  kGlobalStorageSlotRemoteAudioPluginWatchDog = GlobalStorageSlot(kGlobalStorageLayerHosting, 3),
};
