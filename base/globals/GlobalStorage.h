#pragma once

#include <cstdint>

// Per-instance global storages.
//
// Every plug-in instance owns one global storage: a table of kGlobalStorageSlotCount slots
// that holds its singletons. Each thread has a current storage index; index 0 is the default
// storage, created when the library is loaded and used by every thread that never switched.
// Indices are never reused: a destroyed storage leaves an empty entry behind.
//
// Lookups are lock-free and allocation-free, so any thread (the audio thread included) may
// read singletons. Creating and destroying storages is serialised by a lock and happens on the
// host thread that creates or destroys instances.

#include "base/globals/GlobalStorageSlots.h"

struct TGlobalStorage {
  int32_t mIndex = 0;
  void* mSlots[kGlobalStorageSlotCount] = {};
};

using TGlobalStorageCreator = void* (*)();
using TGlobalStorageDestroyer = void (*)(void* object);

// Creates a storage and returns its index. The first storage ever created becomes the default
// storage. A storage other than the default one gets every registered singleton at once,
// built in registration order while the new storage is current on the calling thread.
int32_t CreateGlobalStorage();

// Destroys the storage's objects (in reverse registration order) and the storage. Nothing
// happens for an index that was destroyed already. A thread whose current storage is the
// destroyed one falls back to index 0.
void DestroyGlobalStorage(int32_t index);

// Runs the destroyers for the storage's non-empty slots (not for the default storage, whose
// objects are only forgotten) and clears all its slots.
void DestroyGlobalStorageObjects(TGlobalStorage* storage);

// The calling thread's current storage (null only before the library's load initialisers ran).
TGlobalStorage* GetGlobalStorage();
bool HasGlobalStorage();

int32_t CurrentGlobalStorageIndex();

void SetGlobalStorageSlot(int slotIndex, void* value);
void* GetGlobalStorageSlot(int slotIndex);

// Registered creators build the slot's object for storages created later; destroyers release
// it when a storage goes. Registering a slot again replaces its function in place.
void RegisterGlobalStorageCreator(int slotIndex, TGlobalStorageCreator creator);
void RegisterGlobalStorageDestroyer(int slotIndex, TGlobalStorageDestroyer destroyer);

// Empties both lists: a later first instance starts from scratch.
void ClearGlobalStorageRegistrations();

// Hands out a slot index after every layer's range (GlobalStorageSlots.h), for per-instance
// objects that are not part of any layer's list (tests use it). Throws TReadableException
// when no slot is left.
int ReserveGlobalStorageSlot();

// Library unload: frees every storage still alive without running destroyers, and the lists.
void FreeAllGlobalStorages();

// Makes a storage current on the calling thread for the scope's lifetime.
class TGlobalStorageScope {
public:
  explicit TGlobalStorageScope(int32_t index);
  ~TGlobalStorageScope();
  TGlobalStorageScope(const TGlobalStorageScope&) = delete;
  TGlobalStorageScope& operator=(const TGlobalStorageScope&) = delete;

private:
  int32_t mPreviousIndex;
  int32_t mIndex;
};
