#pragma once

// The plug-in hosting layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EHostingGlobalStorageSlot : int {
  // the plug-in host's preferences
  kGlobalStorageSlotAudioPluginHostPrefs = GlobalStorageSlot(kGlobalStorageLayerHosting, 0),
  // the plug-in host, and the key state its scans ask through a hook the GUI layer fills
  kGlobalStorageSlotAudioPluginHost = GlobalStorageSlot(kGlobalStorageLayerHosting, 1),
  kGlobalStorageSlotPluginScanKeyStateHook = GlobalStorageSlot(kGlobalStorageLayerHosting, 2),
  // the watchdog of the plug-in server processes
  kGlobalStorageSlotRemoteAudioPluginWatchDog = GlobalStorageSlot(kGlobalStorageLayerHosting, 3),
  // the VST3 back end (current and previous)
  kGlobalStorageSlotVst3Host = GlobalStorageSlot(kGlobalStorageLayerHosting, 12),
  kGlobalStorageSlotVst3HostPrevious = GlobalStorageSlot(kGlobalStorageLayerHosting, 13),
};
