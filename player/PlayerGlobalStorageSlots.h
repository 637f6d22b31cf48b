#pragma once

// The player layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EPlayerGlobalStorageSlot : int {
  kGlobalStorageSlotPlayerEngine = GlobalStorageSlot(kGlobalStorageLayerPlayer, 0),
  kGlobalStorageSlotPlayerDspDeviceFactory = GlobalStorageSlot(kGlobalStorageLayerPlayer, 1),
  kGlobalStorageSlotNoteOnOffInputHandler = GlobalStorageSlot(kGlobalStorageLayerPlayer, 2),
  kGlobalStorageSlotMidiSyncAgent = GlobalStorageSlot(kGlobalStorageLayerPlayer, 3),
  kGlobalStorageSlotJackTransport = GlobalStorageSlot(kGlobalStorageLayerPlayer, 4),
};
