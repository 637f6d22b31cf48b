#pragma once

// The slots of the per-instance objects in a global storage. A TSingleton<T> names its slot as
// `static constexpr int kGlobalStorageSlot`; a TGloballyAccessible<T> names two,
// `kGlobalStorageSlot` (the current instance) and `kGlobalStoragePreviousSlot`.
//
// Every layer owns a fixed range of slots and lists its own objects in a header of its own
// (base's list is below), numbering them with GlobalStorageSlot(layer, position). A layer adds
// a singleton without touching any other layer, and every slot number is fixed at compile time,
// whatever order the program's static initialisers happen to run in:
//
//   // player/PlayerGlobalStorageSlots.h
//   enum EPlayerGlobalStorageSlot : int {
//     kGlobalStorageSlotPlayerPrefs = GlobalStorageSlot(kGlobalStorageLayerPlayer, 0),
//     kGlobalStorageSlotPlayerOscServer = GlobalStorageSlot(kGlobalStorageLayerPlayer, 1),
//   };
//
// A position past the end of its layer's range does not compile. The slots after all ranges
// are handed out at run time by ReserveGlobalStorageSlot (GlobalStorage.h).

// The number of slots every global storage holds.
inline constexpr int kGlobalStorageSlotCount = 320;

// The layers, in the order of their ranges (cmake/Layers.cmake names the same layers).
enum EGlobalStorageLayer : int {
  kGlobalStorageLayerBase,
  kGlobalStorageLayerDocument,
  kGlobalStorageLayerFormats,
  kGlobalStorageLayerModel,
  kGlobalStorageLayerDsp,
  kGlobalStorageLayerPlayer,
  kGlobalStorageLayerDevices,
  kGlobalStorageLayerHosting,
  kGlobalStorageLayerAudioIo,
  kGlobalStorageLayerScripting,
  kGlobalStorageLayerApp,
  kGlobalStorageLayerGui,
  kGlobalStorageLayerViews,
  kGlobalStorageLayerShell,
  kGlobalStorageLayerCount
};

// How many slots each layer's range holds; a globally accessible class takes two. The sizes
// leave each layer room to grow.
inline constexpr int kGlobalStorageSlotsOfLayer[kGlobalStorageLayerCount] = {
    16,  // base
    8,   // document
    8,   // formats
    24,  // model
    8,   // dsp
    24,  // player
    16,  // devices
    16,  // hosting
    8,   // audio_io
    8,   // scripting
    16,  // app
    24,  // gui
    80,  // views
    16,  // shell
};

// The first slot of a layer's range.
constexpr int FirstGlobalStorageSlotOf(EGlobalStorageLayer layer) {
  int first = 0;
  for (int i = 0; i < layer; ++i) {
    first += kGlobalStorageSlotsOfLayer[i];
  }
  return first;
}

// The first slot after every range: where ReserveGlobalStorageSlot starts.
inline constexpr int kFirstReservableGlobalStorageSlot = FirstGlobalStorageSlotOf(kGlobalStorageLayerCount);
static_assert(kFirstReservableGlobalStorageSlot <= kGlobalStorageSlotCount, "the layer ranges exceed the storage");

namespace GlobalStorageSlotsDetail {
// Not constexpr: calling it in a constant expression, as a position past the range does, fails
// to compile.
inline int PositionPastTheLayersRange() { return -1; }
}  // namespace GlobalStorageSlotsDetail

// The slot of the object at `position` in its layer's list.
consteval int GlobalStorageSlot(EGlobalStorageLayer layer, int position) {
  return position >= 0 && position < kGlobalStorageSlotsOfLayer[layer]
             ? FirstGlobalStorageSlotOf(layer) + position
             : GlobalStorageSlotsDetail::PositionPastTheLayersRange();
}

// The system base's per-instance objects.
enum EGlobalStorageSlot : int {
  kGlobalStorageSlotThreadManager = GlobalStorageSlot(kGlobalStorageLayerBase, 0),
  kGlobalStorageSlotThreadCommunicator = GlobalStorageSlot(kGlobalStorageLayerBase, 1),
  kGlobalStorageSlotSystemGlobals = GlobalStorageSlot(kGlobalStorageLayerBase, 2),
  kGlobalStorageSlotCommandPoolGlobals = GlobalStorageSlot(kGlobalStorageLayerBase, 3),
};
