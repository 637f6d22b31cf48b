/*
 * Gives the views layer's per-instance objects their storage slots, each made from the layer and
 * an index within it.
 */
#pragma once

// The views layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

// Indices must differ within the layer, or two objects would share a slot. A new entry needs an
// unused one.
enum EViewsGlobalStorageSlot : int {
  kGlobalStorageSlotFileHandler = GlobalStorageSlot(kGlobalStorageLayerViews, 0),
  kGlobalStorageSlotKorvaneSongViewsPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 1),
  kGlobalStorageSlotPatternEditorPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 2),
  kGlobalStorageSlotSampleEditorPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 3),
  kGlobalStorageSlotInstrumentEditorPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 4),
  // The device views' parameter-edit hook (views/devices/ParameterEditHook.h).
  kGlobalStorageSlotParameterEditHook = GlobalStorageSlot(kGlobalStorageLayerViews, 40),
};
