#pragma once

// The model layer's per-instance objects (see base/core/GlobalStorageSlots.h).

#include "base/core/GlobalStorageSlots.h"

enum EModelGlobalStorageSlot : int {
  // the song model
  kGlobalStorageSlotPlayerPrefs = GlobalStorageSlot(kGlobalStorageLayerModel, 0),
  kGlobalStorageSlotPlayerEngineHook = GlobalStorageSlot(kGlobalStorageLayerModel, 1),
  kGlobalStorageSlotAudioAndMidiDevicesHook = GlobalStorageSlot(kGlobalStorageLayerModel, 2),
  kGlobalStorageSlotFilterDeviceFactory = GlobalStorageSlot(kGlobalStorageLayerModel, 3),
  kGlobalStorageSlotCurrentSong = GlobalStorageSlot(kGlobalStorageLayerModel, 4),
  kGlobalStorageSlotPreviousSong = GlobalStorageSlot(kGlobalStorageLayerModel, 5),
  // the device model
  kGlobalStorageSlotPresetFileCache = GlobalStorageSlot(kGlobalStorageLayerModel, 6),
  kGlobalStorageSlotDeviceParameterConverters = GlobalStorageSlot(kGlobalStorageLayerModel, 7),
  // the application's clipboard, reached through a hook the app side fills
  kGlobalStorageSlotApplicationClipboardHook = GlobalStorageSlot(kGlobalStorageLayerModel, 8),
  // the document readers and writers, reached through a hook the document I/O layer fills
  kGlobalStorageSlotFileHandlerHook = GlobalStorageSlot(kGlobalStorageLayerModel, 9),
};
