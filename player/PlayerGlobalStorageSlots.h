#pragma once

// The player layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EPlayerGlobalStorageSlot : int {
  kGlobalStorageSlotPlayerEngine = GlobalStorageSlot(kGlobalStorageLayerPlayer, 0),
  kGlobalStorageSlotPlayerDspDeviceFactory = GlobalStorageSlot(kGlobalStorageLayerPlayer, 1),
  kGlobalStorageSlotMidiSyncAgent = GlobalStorageSlot(kGlobalStorageLayerPlayer, 2),
  kGlobalStorageSlotJackTransport = GlobalStorageSlot(kGlobalStorageLayerPlayer, 3),
  kGlobalStorageSlotNoteOnOffInputHandler = GlobalStorageSlot(kGlobalStorageLayerPlayer, 4),
  kGlobalStorageSlotPlayerOscServer = GlobalStorageSlot(kGlobalStorageLayerPlayer, 5),
  // The live note input as the song side plays through it (player/PlayerNoteInput.h).
  kGlobalStorageSlotPlayerNoteInput = GlobalStorageSlot(kGlobalStorageLayerPlayer, 6),
};
