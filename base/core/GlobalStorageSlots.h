#pragma once

// The slot of every per-instance object in a global storage, in one fixed order. A
// TSingleton<T> names its slot as `static constexpr int kGlobalStorageSlot`; a
// TGloballyAccessible<T> names two, `kGlobalStorageSlot` (the current instance) and
// `kGlobalStoragePreviousSlot`. The order is the one of this list, whatever order the
// program's static initialisers happen to run in.
enum EGlobalStorageSlot : int {
  // system base
  kGlobalStorageSlotThreadManager,
  kGlobalStorageSlotThreadCommunicator,
  kGlobalStorageSlotSystemGlobals,
  kGlobalStorageSlotCommandPoolGlobals,

  // song model
  kGlobalStorageSlotPlayerPrefs,
  kGlobalStorageSlotPlayerEngineHook,
  kGlobalStorageSlotAudioAndMidiDevicesHook,
  kGlobalStorageSlotFilterDeviceFactory,
  kGlobalStorageSlotCurrentSong,
  kGlobalStorageSlotPreviousSong,

  // application framework, windowing and graphics
  kGlobalStorageSlotGraphPortPrefs,
  kGlobalStorageSlotApplicationEventQueue,
  kGlobalStorageSlotApplicationPreferences,
  kGlobalStorageSlotGraphPort,
  kGlobalStorageSlotApplication,

  // device model
  kGlobalStorageSlotPresetFileCache,
  kGlobalStorageSlotDeviceParameterConverters,

  // audio and MIDI devices
  kGlobalStorageSlotAudioIO,
  kGlobalStorageSlotMidiIO,

  kNumberOfFixedGlobalStorageSlots
};

// The number of slots every global storage holds.
inline constexpr int kGlobalStorageSlotCount = 256;
