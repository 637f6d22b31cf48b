#pragma once

// TSingleton<T>: a per-instance singleton, kept in a slot of the current global storage.
//
// A singleton is created explicitly with CreateInstance (never on first use) on the thread
// that sets up an instance, and the creation registers how to build and destroy it, so that
// every instance created later gets its own copy while its global storage is created. The
// class names its slot with `static constexpr int kGlobalStorageSlot`, from its layer's list
// of slots (GlobalStorageSlots.h).
//
//   class TPlayerPrefs : public TSingleton<TPlayerPrefs> {
//   public:
//     static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPlayerPrefs;
//     ...
//   };
//   TPlayerPrefs::CreateInstance()->OnCreated();
//   ...
//   TPlayerPrefs::Instance()->...;
//   TPlayerPrefs::DestroyInstance();

#include "base/globals/GlobalStorage.h"

#include <type_traits>

class TReferenceCountable;

template <class T>
class TSingleton {
public:
  // The object of the current storage, or null when none was created.
  static T* Instance() {
    void* slot = GetGlobalStorageSlot(SlotIndex());
    return slot ? static_cast<T*>(static_cast<TSingleton*>(slot)) : nullptr;
  }

  // Creates the object in the current storage and registers its creator and destroyer for
  // storages created later; an object already there is destroyed first. The caller then calls
  // OnCreated on the result.
  static T* CreateInstance() { return CreateInstanceWith(&CreateObjectOf<T>); }

  // The same for an object of a class derived from T: the one implementation of an interface
  // singleton, or a product's subclass of a framework singleton. Later storages get that
  // class too.
  template <class TImplementation>
  static T* CreateInstanceOf() {
    static_assert(std::is_base_of_v<T, TImplementation>, "the implementation derives from the singleton");
    return CreateInstanceWith(&CreateObjectOf<TImplementation>);
  }

  // The same with the caller's creator, which returns a new object of T or of a class derived
  // from it (a product's factory of its subclass); later storages call it too.
  // For a reference-counted T the creator returns the object with the slot's reference taken.
  static T* CreateInstanceFrom(T* (*creator)()) { return CreateInstanceWith(creator); }

  static void DestroyInstance() {
    if (void* slot = GetGlobalStorageSlot(SlotIndex())) {
      T* object = static_cast<T*>(static_cast<TSingleton*>(slot));
      object->OnDestroying();
      (sDestroyer ? sDestroyer : &DestroyObject)(object);
      SetGlobalStorageSlot(SlotIndex(), nullptr);
    }
  }

  static int SlotIndex() { return static_cast<int>(T::kGlobalStorageSlot); }

  // A singleton that dies without DestroyInstance (one built directly, a test fixture's member)
  // takes itself out of its slot, so that no later Instance or CreateInstance meets it dead.
  virtual ~TSingleton() {
    if (GetGlobalStorageSlot(SlotIndex()) == static_cast<void*>(this)) {
      SetGlobalStorageSlot(SlotIndex(), nullptr);
    }
  }

  // Hooks around the singleton's life; OnCreated runs after CreateInstance (not for the
  // copies built for later storages), OnDestroying before DestroyInstance destroys it.
  virtual void OnCreated() {}
  virtual void OnDestroying() {}

protected:
  // Makes Instance() work while T is still being built.
  TSingleton() { SetGlobalStorageSlot(SlotIndex(), this); }

private:
  static constexpr bool kIsCounted = std::is_base_of_v<TReferenceCountable, T>;

  static T* CreateInstanceWith(T* (*creator)()) {
    // A second creation replaces the object of the current storage: the first one goes
    // properly instead of being forgotten in its slot.
    DestroyInstance();
    sCreator = creator;
    sDestroyer = &DestroyObject;
    T* object = nullptr;
    try {
      object = sCreator();
    } catch (...) {
      // The constructor already stored itself in the slot; it must not stay there.
      SetGlobalStorageSlot(SlotIndex(), nullptr);
      throw;
    }
    SetGlobalStorageSlot(SlotIndex(), static_cast<TSingleton*>(object));
    RegisterGlobalStorageCreator(SlotIndex(), &CreateForStorage);
    RegisterGlobalStorageDestroyer(SlotIndex(), &DestroyForStorage);
    return object;
  }

  template <class TImplementation>
  static T* CreateObjectOf() {
    T* object = new TImplementation();
    if constexpr (kIsCounted) {
      object->AddReference();  // the slot's reference
    }
    return object;
  }

  static void DestroyObject(T* object) {
    if constexpr (kIsCounted) {
      if (object) {
        object->Release();
      }
    } else {
      delete object;
    }
  }

  static void* CreateForStorage() {
    try {
      // Registered only after CreateInstanceWith set the creator.
      return static_cast<TSingleton*>(sCreator());
    } catch (...) {
      SetGlobalStorageSlot(SlotIndex(), nullptr);
      throw;
    }
  }

  static void DestroyForStorage(void* object) {
    (sDestroyer ? sDestroyer : &DestroyObject)(static_cast<T*>(static_cast<TSingleton*>(object)));
  }

  static inline T* (*sCreator)() = nullptr;
  static inline void (*sDestroyer)(T*) = nullptr;
};

// TGloballyAccessible<T>: one live object of T per instance is reachable globally (a dialog,
// an editor view). The class names two slots: `kGlobalStorageSlot` holds the current object
// and `kGlobalStoragePreviousSlot` the one that was current before it, so that closing the
// newest of two open objects makes the older one current again.
template <class T>
class TGloballyAccessible {
public:
  static T* Instance() {
    void* slot = GetGlobalStorageSlot(CurrentSlot());
    return slot ? static_cast<T*>(static_cast<TGloballyAccessible*>(slot)) : nullptr;
  }

protected:
  TGloballyAccessible() {
    SetGlobalStorageSlot(PreviousSlot(), GetGlobalStorageSlot(CurrentSlot()));
    SetGlobalStorageSlot(CurrentSlot(), this);
  }

  ~TGloballyAccessible() {
    if (GetGlobalStorageSlot(PreviousSlot()) == this) {
      SetGlobalStorageSlot(PreviousSlot(), nullptr);
    }
    if (GetGlobalStorageSlot(CurrentSlot()) == this) {
      SetGlobalStorageSlot(CurrentSlot(), GetGlobalStorageSlot(PreviousSlot()));
    }
  }

  TGloballyAccessible(const TGloballyAccessible&) = delete;
  TGloballyAccessible& operator=(const TGloballyAccessible&) = delete;

private:
  static int CurrentSlot() { return static_cast<int>(T::kGlobalStorageSlot); }
  static int PreviousSlot() { return static_cast<int>(T::kGlobalStoragePreviousSlot); }
};

// TGlobalStorageAware: base of objects that are entered from threads or callbacks that do
// not carry their instance (shells, listeners, the file handler, plug-in editors). It captures
// the creating thread's storage index; such an object switches to it with a
// TGlobalStorageScope before it touches singletons.
class TGlobalStorageAware {
public:
  TGlobalStorageAware() : mGlobalStorageIndex(CurrentGlobalStorageIndex()) {}
  int32_t GlobalStorageIndex() const { return mGlobalStorageIndex; }

private:
  int32_t mGlobalStorageIndex;
};
