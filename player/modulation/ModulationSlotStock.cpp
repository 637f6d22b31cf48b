/*
 * Supplies voices with slot storages that are made off the audio thread and exchanged there
 * without locks. MakeStorage counts its storages in mLive; when Ensure raises the capacity, it
 * builds a batch of that many, publishes it through mpBatch, and Claim deals them out by a
 * counter. Storages given to Retire form a linked stack that the next growing Ensure, FreeRetired
 * or the destructor empties. Claim and Retire leave mLive alone, since a voice swaps one storage
 * for another.
 */
#include "player/modulation/ModulationSlotStock.h"

#include <algorithm>
#include <new>

// -----------------------------------------------------------------------------------------------
// TModulationSlotStorage

TModulationSlotStorage* TModulationSlotStorage::Make(int capacity) {
  // Header and slots share one block, so Free ends with a single delete of the same alignment.
  void* memory = ::operator new(sizeof(TModulationSlotStorage) + sizeof(TSlot) * static_cast<std::size_t>(capacity),
                                std::align_val_t(alignof(TModulationSlotStorage)));
  auto* storage = new (memory) TModulationSlotStorage(capacity);
  TSlot* slots = storage->Slots();
  for (int index = 0; index < capacity; ++index) {
    new (&slots[index]) TSlot();
  }
  return storage;
}

void TModulationSlotStorage::Free(TModulationSlotStorage* storage) {
  if (!storage) {
    return;
  }
  TSlot* slots = storage->Slots();
  // The count is read from the header, so the slots must go before the header is destroyed.
  for (int index = storage->mCapacity - 1; index >= 0; --index) {
    slots[index].~TSlot();
  }
  storage->~TModulationSlotStorage();
  ::operator delete(static_cast<void*>(storage), std::align_val_t(alignof(TModulationSlotStorage)));
}

// -----------------------------------------------------------------------------------------------
// TModulationSlotStock

TModulationSlotStock::TModulationSlotStock() = default;

TModulationSlotStock::~TModulationSlotStock() {
  FreeRetired();
  TBatch* batch = mpBatch.exchange(nullptr);
  if (batch) {
    // The current batch joins the old ones so that one loop frees them all. A batch that Ensure
    // has drained has its counter past mCount, so draining it again frees nothing twice.
    batch->mpOlder = mpOldBatches;
    mpOldBatches = batch;
  }
  while (mpOldBatches) {
    TBatch* older = mpOldBatches->mpOlder;
    Drain(mpOldBatches);
    delete[] mpOldBatches->mpStorages;
    delete mpOldBatches;
    mpOldBatches = older;
  }
}

int TModulationSlotStock::CapacityFor(int slots) {
  // 5 slots give 8 / 4 * 4 = 8; 0 stays 0 and is raised to 4; 100 is cut to 72.
  const int rounded = (std::max(slots, 0) + 3) / 4 * 4;
  return std::clamp(rounded, kDefaultCapacity, kFullCapacity);
}

TModulationSlotStorage* TModulationSlotStock::MakeStorage() {
  // Counted before the capacity is read: an Ensure that raises the capacity after this read
  // counts this storage in its batch (both are sequentially consistent).
  mLive.fetch_add(1);
  return TModulationSlotStorage::Make(mCapacity.load());
}

void TModulationSlotStock::FreeStorage(TModulationSlotStorage* storage) {
  if (!storage) {
    return;
  }
  mLive.fetch_sub(1);
  TModulationSlotStorage::Free(storage);
}

void TModulationSlotStock::Ensure(int slots) {
  const int capacity = CapacityFor(slots);
  if (capacity <= mCapacity.load()) {
    return;
  }
  const std::lock_guard<std::mutex> guard(mMutex);
  // Another thread may have raised the capacity while this one waited for the mutex.
  if (capacity <= mCapacity.load()) {
    return;
  }
  mCapacity.store(capacity);
  // Every storage made from here on holds the new capacity; every one made before is counted.
  const int count = mLive.load();
  auto* batch = new TBatch();
  batch->mCapacity = capacity;
  batch->mCount = count;
  batch->mpStorages = new TModulationSlotStorage*[static_cast<std::size_t>(std::max(count, 1))];
  // With capacity 4 and 10 storages counted, Ensure(6) makes 10 storages of 8 slots.
  for (int index = 0; index < count; ++index) {
    batch->mpStorages[index] = TModulationSlotStorage::Make(capacity);
  }
  TBatch* older = mpBatch.exchange(batch);
  if (older) {
    // Voices still claiming from the older batch get nothing more of it; its storages go.
    Drain(older);
    older->mpOlder = mpOldBatches;
    mpOldBatches = older;
  }
  FreeRetiredLocked();
}

void TModulationSlotStock::Drain(TBatch* batch) {
  for (;;) {
    // Uses the same counter as Claim, so a storage goes either to a voice or to this loop.
    const int index = batch->mNext.fetch_add(1);
    if (index >= batch->mCount) {
      return;
    }
    TModulationSlotStorage::Free(batch->mpStorages[index]);
  }
}

TModulationSlotStorage* TModulationSlotStock::Claim(int slots) {
  TBatch* batch = mpBatch.load(std::memory_order_acquire);
  if (!batch || batch->mCapacity < slots) {
    return nullptr;
  }
  // Relaxed is enough: the acquire load above made the array visible, and the atomic add alone
  // keeps indices unique.
  const int index = batch->mNext.fetch_add(1, std::memory_order_relaxed);
  if (index >= batch->mCount) {
    return nullptr;
  }
  return batch->mpStorages[index];
}

void TModulationSlotStock::Retire(TModulationSlotStorage* storage) {
  if (!storage) {
    return;
  }
  TModulationSlotStorage* head = mpRetired.load(std::memory_order_relaxed);
  do {
    // A failed exchange reloads head, so the link is set again on each try.
    storage->mpNext = head;
  } while (!mpRetired.compare_exchange_weak(head, storage, std::memory_order_release, std::memory_order_relaxed));
}

void TModulationSlotStock::FreeRetired() {
  const std::lock_guard<std::mutex> guard(mMutex);
  FreeRetiredLocked();
}

void TModulationSlotStock::FreeRetiredLocked() {
  TModulationSlotStorage* storage = mpRetired.exchange(nullptr, std::memory_order_acquire);
  while (storage) {
    TModulationSlotStorage* next = storage->mpNext;
    TModulationSlotStorage::Free(storage);
    storage = next;
  }
}

int TModulationSlotStock::UnclaimedCount() const {
  const TBatch* batch = mpBatch.load(std::memory_order_acquire);
  // Failed claims push mNext past mCount, hence the floor at 0.
  return batch ? std::max(batch->mCount - batch->mNext.load(std::memory_order_relaxed), 0) : 0;
}
