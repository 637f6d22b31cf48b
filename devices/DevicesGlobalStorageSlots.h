#pragma once

// The devices layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EDevicesGlobalStorageSlot : int {
  kGlobalStorageSlotKorvaneTrackDspsPrefs = GlobalStorageSlot(kGlobalStorageLayerDevices, 0),
  kGlobalStorageSlotKorvaneTrackDspsFactory = GlobalStorageSlot(kGlobalStorageLayerDevices, 1),
};
