#pragma once

// The per-instance slots through which the layers above fill the song model's hooks: a slot
// holds a pointer to an object that its owner keeps alive; emptying checks that the slot
// still holds that object, so that a late unregistration never drops a newer registration.

#include "base/globals/GlobalStorage.h"

template <class THook, int kSlot>
struct THookSlot {
  static THook* Get() { return static_cast<THook*>(GetGlobalStorageSlot(kSlot)); }
  static void Fill(THook* hook) { SetGlobalStorageSlot(kSlot, hook); }
  static void Empty(THook* hook) {
    if (Get() == hook) {
      SetGlobalStorageSlot(kSlot, nullptr);
    }
  }
};

// The registration of a hook interface in its slot, for hooks that need nothing more:
//
//   class TEditorFrameHook : public TRegisteredHook<TEditorFrameHook, kGlobalStorageSlotEditorFrameHook> {
//     ...
//   };
//
// Instance() is null while no owner registered; the owner stays the owner and unregisters
// before it dies, and unregistering a hook that is not the registered one changes nothing.
template <class THook, int kSlot>
class TRegisteredHook {
public:
  static THook* Instance() { return THookSlot<THook, kSlot>::Get(); }
  static void Register(THook* hook) { THookSlot<THook, kSlot>::Fill(hook); }
  static void Unregister(THook* hook) { THookSlot<THook, kSlot>::Empty(hook); }

protected:
  ~TRegisteredHook() = default;
};
