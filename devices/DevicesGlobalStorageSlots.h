#pragma once

// The devices layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EDevicesGlobalStorageSlot : int {
  kGlobalStorageSlotKorvaneTrackDspsPrefs = GlobalStorageSlot(kGlobalStorageLayerDevices, 0),
  kGlobalStorageSlotKorvaneTrackDspsFactory = GlobalStorageSlot(kGlobalStorageLayerDevices, 1),
};
