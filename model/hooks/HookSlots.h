#pragma once

// The per-instance slots through which the layers above fill the song model's hooks: a slot
// holds a pointer to an object that its owner keeps alive; emptying checks that the slot
// still holds that object, so that a late unregistration never drops a newer registration.

#include "base/core/GlobalStorage.h"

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
