#pragma once

// The shell layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EShellGlobalStorageSlot : int {
  kGlobalStorageSlotApplicationClipboardsHook = GlobalStorageSlot(kGlobalStorageLayerShell, 0),
  kGlobalStorageSlotSampleChainRender = GlobalStorageSlot(kGlobalStorageLayerShell, 1),
};
