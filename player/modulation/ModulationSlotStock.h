#pragma once

// TModulationSlotStorage and TModulationSlotStock: where the voices of a song keep their
// modulation processors.
//
// A voice's processors live in one storage of slots that its six target lists share (each list
// takes a run of it at every note). A voice of a song takes its storage from the song's stock,
// made off the audio thread at the stock's capacity: the largest processor count that any
// modulation set of the song has asked for, rounded up to a multiple of four and at least
// kDefaultCapacity (a state without a stock holds room for a full set, kFullCapacity).
//
// When a set grows beyond the capacity, the editing thread calls Ensure before the set's change
// reaches the audio side: the capacity goes up and a batch of storages at the new capacity is
// made, one for every voice the stock has made storage for. A voice that attaches a set needing
// more than its storage holds claims one of the batch on the audio thread (a wait-free index);
// its old storage goes on the retired stack and is freed off the audio thread by the next
// Ensure or with the stock. Every voice claims at most one storage of a batch (after it, its
// storage holds the batch's capacity), so a batch never runs short: a note-on never allocates
// and never finds too few slots.
//
//   stock->Ensure(set needs);                 // editing thread, before the audio side sees it
//   TModulationSlotStorage* s = stock->Claim(n); // audio thread: null when no batch holds n
//   stock->Retire(old);                       // audio thread
//
// Threads: MakeStorage and FreeStorage on any thread but the audio thread (a column that the audio
// thread makes on the spot, allowed to allocate, calls MakeStorage there too); Ensure and FreeRetired on non-audio threads
// (they take the stock's mutex); Claim and Retire on any thread, without locks.

#include "base/core/ReferenceCountable.h"
#include "player/modulation/PlayerSampleModulationProcessor.h"

#include <atomic>
#include <mutex>

class TModulationSlotStorage {
public:
  using TSlot = TPlayerSampleModulationProcessor::TSlot;

  // A storage of `capacity` empty slots, every page of it written.
  static TModulationSlotStorage* Make(int capacity);
  // Destroys the slots and frees the storage. Null does nothing.
  static void Free(TModulationSlotStorage* storage);

  int Capacity() const { return mCapacity; }
  TSlot* Slots() { return reinterpret_cast<TSlot*>(this + 1); }

private:
  friend class TModulationSlotStock;
  explicit TModulationSlotStorage(int capacity) : mCapacity(capacity) {}

  TModulationSlotStorage* mpNext = nullptr;
  int mCapacity;
  // Keeps the slots that follow the header aligned.
  alignas(alignof(TSlot)) unsigned char mPadding[1] = {};
};

class TModulationSlotStock : public TReferenceCountable {
public:
  // 6 targets × 12 devices.
  static constexpr int kFullCapacity = 72;
  static constexpr int kDefaultCapacity = 4;

  TModulationSlotStock();
  ~TModulationSlotStock() override;
  TModulationSlotStock(const TModulationSlotStock&) = delete;
  TModulationSlotStock& operator=(const TModulationSlotStock&) = delete;

  // The capacity for `slots` processors: a multiple of 4, at least the default, at most full.
  static int CapacityFor(int slots);
  int Capacity() const { return mCapacity.load(); }

  // A voice's storage at the current capacity; counted until FreeStorage.
  TModulationSlotStorage* MakeStorage();
  // Frees a storage that MakeStorage or Claim gave.
  void FreeStorage(TModulationSlotStorage* storage);

  // Makes sure every voice can hold `slots` processors (see the file comment).
  void Ensure(int slots);
  // A storage of the batch that holds at least `slots` processors; null when none.
  TModulationSlotStorage* Claim(int slots);
  // A storage given up by a voice (its slots empty), to be freed off the audio thread.
  void Retire(TModulationSlotStorage* storage);
  // Frees the retired storages.
  void FreeRetired();

  // The storages counted as voices' (made and not freed).
  int LiveStorageCount() const { return mLive.load(); }
  // The storages of the current batch not claimed yet.
  int UnclaimedCount() const;

private:
  struct TBatch {
    int mCapacity = 0;
    int mCount = 0;
    std::atomic<int> mNext{0};
    TModulationSlotStorage** mpStorages = nullptr;
    TBatch* mpOlder = nullptr;
  };

  // Frees the storages of the batch that nobody claimed.
  static void Drain(TBatch* batch);
  void FreeRetiredLocked();

  std::atomic<int> mCapacity{kDefaultCapacity};
  std::atomic<int> mLive{0};
  std::atomic<TBatch*> mpBatch{nullptr};
  // Batches replaced by a newer one: their headers stay until the stock dies (a claim may still
  // read them).
  TBatch* mpOldBatches = nullptr;
  std::atomic<TModulationSlotStorage*> mpRetired{nullptr};
  std::mutex mMutex;
};
