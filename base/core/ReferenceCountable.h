#pragma once

#include "base/core/Memory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

// TReferenceCountable: base of every object that is shared by counted references (TPtr).
//
// The count starts at 0; the first counted pointer takes it to 1. When the last reference is
// released the object dies, and where it dies follows one rule: an object that asks to die on
// the GUI thread (every object except commands) and is released last on another thread, while
// the thread system of its instance is up, is handed to the GUI role as a delete command;
// everything else is deleted at once on the releasing thread. Audio and worker threads may
// therefore drop references without freeing memory themselves. On the audio thread the whole
// end goes to the GUI role, its MayBeDeletedNow included: an observer detaches from what it
// observes there (which locks and frees), never on the audio thread.
class TReferenceCountable {
public:
  constexpr TReferenceCountable() noexcept = default;
  // A copy is a new object: it starts without references.
  TReferenceCountable(const TReferenceCountable&) : mReferenceCount(0) {}
  TReferenceCountable& operator=(const TReferenceCountable&) { return *this; }
  virtual ~TReferenceCountable() = default;

  // True (the default) when a last release on another thread must hand the deletion to the
  // GUI role. Commands answer false.
  virtual bool DeleteInGuiThread() const { return true; }
  // False takes over the deletion: the object stays alive after its last release and whoever
  // answered false deletes it later.
  virtual bool MayBeDeletedNow() { return true; }

  void AddReference() const noexcept { mReferenceCount.fetch_add(1, std::memory_order_relaxed); }
  // The same, for a holder that may be the first: an object that nobody holds yet (just made,
  // known only to the calling thread) gets its first reference by a plain store, without the
  // locked instruction, which would fence every store before it.
  void AddFirstOrAnotherReference() const noexcept {
    if (mReferenceCount.load(std::memory_order_relaxed) == 0) {
      mReferenceCount.store(1, std::memory_order_relaxed);
    } else {
      AddReference();
    }
  }
  void Release() const {
    // Holding the only reference, nobody else may add one: the count is not decremented then
    // (a locked instruction fences every store before it, which would wait for the lines they
    // write).
    if (mReferenceCount.load(std::memory_order_acquire) == 1 ||
        mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const_cast<TReferenceCountable*>(this)->ReleaseLastReference();
    }
  }

  // Counted objects take their memory from the framework allocator: the heap first, then the
  // emergency reserve, and only then TOutOfMemoryException.
  static void* operator new(std::size_t byteCount) { return AllocateMemory(byteCount ? byteCount : 1); }
  static void* operator new(std::size_t byteCount, std::align_val_t alignment) {
    return AllocateAlignedMemory(byteCount ? byteCount : 1, static_cast<std::size_t>(alignment));
  }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* memory) noexcept { FreeMemory(memory); }
  static void operator delete(void* memory, std::align_val_t) noexcept { FreeAlignedMemory(memory); }
  static void operator delete(void*, void*) noexcept {}

  // The end of a last release after the count went: asks MayBeDeletedNow, then deletes here or
  // through the GUI role. Called by the release itself, or by the GUI role for a release that
  // began on the audio thread.
  void FinishLastRelease();

  // -1 once the last release began.
  int32_t ReferenceCount() const noexcept { return mReferenceCount.load(std::memory_order_relaxed); }

protected:
  // Objects with static storage that must never die start with one reference held forever.
  struct TPermanentReference {};
  static constexpr TPermanentReference kPermanentReference{};
  constexpr explicit TReferenceCountable(TPermanentReference) noexcept : mReferenceCount(1) {}

private:
  void ReleaseLastReference();

  mutable std::atomic<int32_t> mReferenceCount{0};
};

// Where the deletion of an object whose last reference went goes. Answers true when the
// object was handed to the GUI role (as a command, or parked when no command could be made:
// ThreadCommunicator.h), false when the caller must delete it now.
bool PostDeletionToGuiRole(TReferenceCountable* object);
// On the audio thread, with the thread system up: hands the rest of the object's last release
// (FinishLastRelease) to the GUI role in the same way and answers true; else false, and the
// caller finishes it.
bool PostLastReleaseToGuiRole(TReferenceCountable* object);
