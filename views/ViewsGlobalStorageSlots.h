#pragma once

// The views layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EViewsGlobalStorageSlot : int {
  kGlobalStorageSlotFileHandler = GlobalStorageSlot(kGlobalStorageLayerViews, 0),
};
