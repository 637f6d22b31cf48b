#pragma once

// The model layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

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
  // the scripting engine, which the song's MIDI action script reaches through a hook the
  // scripting layer fills
  kGlobalStorageSlotScriptingEngineHook = GlobalStorageSlot(kGlobalStorageLayerModel, 11),
  // the file handler and the document file writers, reached through hooks the layers above fill
  kGlobalStorageSlotFileHandlerHook = GlobalStorageSlot(kGlobalStorageLayerModel, 12),
  kGlobalStorageSlotDocumentFilesHook = GlobalStorageSlot(kGlobalStorageLayerModel, 13),
  // the file preferences of the editor frame and the application's busy cursor, which the
  // document files reach through hooks the layers above fill
  kGlobalStorageSlotEditorFrameHook = GlobalStorageSlot(kGlobalStorageLayerModel, 14),
  kGlobalStorageSlotBusyCursorHook = GlobalStorageSlot(kGlobalStorageLayerModel, 15),
  // the plug-in host, which the plug-in devices reach through a hook the hosting layer fills
  kGlobalStorageSlotAudioPluginHostHook = GlobalStorageSlot(kGlobalStorageLayerModel, 10),
  // the Lua evaluators of the formula devices, made through a hook the scripting layer fills
  kGlobalStorageSlotFormulaEvaluatorHook = GlobalStorageSlot(kGlobalStorageLayerModel, 9),
  // the screens' work areas, which hosted plug-in editors are moved into, reached through a
  // hook the GUI layer fills
  kGlobalStorageSlotScreenWorkAreaHook = GlobalStorageSlot(kGlobalStorageLayerModel, 16),
  // the sample operations' preferences and the application's audio clipboard, reached through
  // hooks the editor fills
  kGlobalStorageSlotSampleEditingPrefsHook = GlobalStorageSlot(kGlobalStorageLayerModel, 17),
  kGlobalStorageSlotAudioClipboardHook = GlobalStorageSlot(kGlobalStorageLayerModel, 18),
  // the render of a device chain into a sample, which drives the player and the audio driver
  // and is reached through a hook the sample editor fills
  kGlobalStorageSlotSampleChainRenderHook = GlobalStorageSlot(kGlobalStorageLayerModel, 19),
  // the player's live note input, which the editors' keyboards and note displays reach through
  // a hook the player fills
  kGlobalStorageSlotLiveNoteInputHook = GlobalStorageSlot(kGlobalStorageLayerModel, 20),
};
