#pragma once

// The audio_io layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EAudioIoGlobalStorageSlot : int {
  kGlobalStorageSlotAudioIO = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 0),
  kGlobalStorageSlotMidiIO = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 1),
  // The live hardware drivers that are reachable globally, and the ones current before them.
  kGlobalStorageSlotAsio = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 2),
  kGlobalStorageSlotPreviousAsio = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 3),
  kGlobalStorageSlotWasapi = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 4),
  kGlobalStorageSlotPreviousWasapi = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 5),
};
