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
  // the services of the file handler, the editor frame and the application that document files
  // use, and the document files themselves, each reached through a hook its owner fills
  kGlobalStorageSlotFileHandlerHook = GlobalStorageSlot(kGlobalStorageLayerModel, 9),
  kGlobalStorageSlotEditorFrameHook = GlobalStorageSlot(kGlobalStorageLayerModel, 10),
  kGlobalStorageSlotBusyCursorHook = GlobalStorageSlot(kGlobalStorageLayerModel, 11),
  kGlobalStorageSlotDocumentFilesHook = GlobalStorageSlot(kGlobalStorageLayerModel, 12),
};
