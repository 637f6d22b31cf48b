#pragma once

// The shell layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EShellGlobalStorageSlot : int {
  kGlobalStorageSlotApplicationClipboardsHook = GlobalStorageSlot(kGlobalStorageLayerShell, 0),
};
