#pragma once

// The dsp layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EDspGlobalStorageSlot : int {
  // The comb filters' delay-line pool.
  kGlobalStorageSlotVACombFilterDelayLineAllocator = GlobalStorageSlot(kGlobalStorageLayerDsp, 0),
  // The mixer's meter scale of the instance (dsp/audio/MeterScales.h).
  kGlobalStorageSlotMixerMeterScaleChoice = GlobalStorageSlot(kGlobalStorageLayerDsp, 1),
};
