#pragma once

// The audio_io layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EAudioIoGlobalStorageSlot : int {
  kGlobalStorageSlotAudioIO = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 0),
  kGlobalStorageSlotMidiIO = GlobalStorageSlot(kGlobalStorageLayerAudioIo, 1),
};
