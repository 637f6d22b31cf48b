#pragma once

// The plug-in hosting layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EHostingGlobalStorageSlot : int {
  // the plug-in host's preferences
  kGlobalStorageSlotAudioPluginHostPrefs = GlobalStorageSlot(kGlobalStorageLayerHosting, 0),
  // the VST3 back end (current and previous)
  kGlobalStorageSlotVst3Host = GlobalStorageSlot(kGlobalStorageLayerHosting, 12),
  kGlobalStorageSlotVst3HostPrevious = GlobalStorageSlot(kGlobalStorageLayerHosting, 13),
};
