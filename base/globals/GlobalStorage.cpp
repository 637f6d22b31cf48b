/*
 * Keeps a table of per-instance storages and a per-thread index that selects one, so the same slot
 * number reaches a different object in each instance. Creation publishes a storage and then, for
 * an index other than 0, runs the registered creators with that index current; destruction runs
 * the destroyers in reverse under the same switch before the table entry is emptied. The creator
 * and destroyer lists are shared by all storages and are not covered by the lock.
 */
#include "base/globals/GlobalStorage.h"

#include "base/text/ReadableException.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The list of storages is a two-level table of atomic pointers: lookups walk it without any
// lock, and growing it never moves an entry that a reader may be looking at. 256 chunks of
// 256 entries allow 65536 instances over the lifetime of one loaded library.
constexpr int32_t kStoragesPerChunk = 256;
constexpr int32_t kChunkCount = 256;

struct TStorageChunk {
  std::atomic<TGlobalStorage*> mEntries[kStoragesPerChunk] = {};
};

std::atomic<TStorageChunk*> gChunks[kChunkCount] = {};
std::atomic<int32_t> gStorageCount{0};
std::atomic<TGlobalStorage*> gDefaultStorage{nullptr};

// Serialises creation and destruction of storages.
std::mutex gStorageListLock;

// The host's dlopen'ed library must not allocate thread-local blocks lazily on the audio
// thread, so the hot per-thread values live in the static TLS block.
__attribute__((tls_model("initial-exec"))) thread_local int32_t tCurrentIndex = 0;

struct TCreatorEntry {
  int mSlotIndex;
  TGlobalStorageCreator mCreator;
};
struct TDestroyerEntry {
  int mSlotIndex;
  TGlobalStorageDestroyer mDestroyer;
};

// Touched only while the host sets up or tears down an instance, on one thread.
std::vector<TCreatorEntry> gCreators;
std::vector<TDestroyerEntry> gDestroyers;

// A slot keeps one entry in a list: registering it again replaces its function.
template <class TEntry, class TFunction>
void RegisterGlobalStorageEntry(std::vector<TEntry>& entries, int slotIndex, TFunction function) {
  for (TEntry& entry : entries) {
    if (entry.mSlotIndex == slotIndex) {
      entry = {slotIndex, function};
      return;
    }
  }
  entries.push_back({slotIndex, function});
}

// The layer ranges add up to 272 slots, so 272 is the first number handed out and 319 the last.
int gNextDynamicSlot = kFirstReservableGlobalStorageSlot;

TGlobalStorage* StorageAt(int32_t index) {
  // Negative indices and those not issued yet give null, as does the emptied entry of a destroyed
  // storage. Index 300 lies in chunk 1 at entry 44.
  if (index < 0 || index >= gStorageCount.load(std::memory_order_acquire)) {
    return nullptr;
  }
  TStorageChunk* chunk = gChunks[index / kStoragesPerChunk].load(std::memory_order_acquire);
  return chunk ? chunk->mEntries[index % kStoragesPerChunk].load(std::memory_order_acquire) : nullptr;
}

// A scope that switches without the public class's bookkeeping of equal indices.
class TIndexSwitch {
public:
  explicit TIndexSwitch(int32_t index) : mPrevious(tCurrentIndex) { tCurrentIndex = index; }
  ~TIndexSwitch() { tCurrentIndex = mPrevious; }

private:
  int32_t mPrevious;
};

}  // namespace

int32_t CreateGlobalStorage() {
  TGlobalStorage* storage = nullptr;
  int32_t index = 0;
  {
    // The lock ends before the creators run: it is not recursive, so a creator that calls
    // ReserveGlobalStorageSlot would otherwise block on it.
    std::lock_guard<std::mutex> lock(gStorageListLock);
    index = gStorageCount.load(std::memory_order_relaxed);
    if (index >= kStoragesPerChunk * kChunkCount) {
      throw TReadableException(TString("Too many plug-in instances were created in this process."));
    }
    std::atomic<TStorageChunk*>& chunkEntry = gChunks[index / kStoragesPerChunk];
    TStorageChunk* chunk = chunkEntry.load(std::memory_order_relaxed);
    if (!chunk) {
      chunk = new TStorageChunk();
      chunkEntry.store(chunk, std::memory_order_release);
    }
    storage = new TGlobalStorage();
    storage->mIndex = index;
    chunk->mEntries[index % kStoragesPerChunk].store(storage, std::memory_order_release);
    // The count goes up last, so a reader that sees the new count also finds the chunk and the
    // entry.
    gStorageCount.store(index + 1, std::memory_order_release);
  }

  TGlobalStorage* expected = nullptr;
  gDefaultStorage.compare_exchange_strong(expected, storage);

  if (index != 0) {
    TIndexSwitch scope(index);
    // The size is read again on each step and the entry is copied, because a creator may register
    // more entries and make the vector reallocate.
    for (std::size_t i = 0; i < gCreators.size(); ++i) {
      const TCreatorEntry entry = gCreators[i];
      storage->mSlots[entry.mSlotIndex] = entry.mCreator();
    }
  }
  return index;
}

void DestroyGlobalStorageObjects(TGlobalStorage* storage) {
  if (!storage) {
    return;
  }
  if (storage->mIndex != 0) {
    TIndexSwitch scope(storage->mIndex);
    // Re-read the list on every step: a destroyer may register further entries.
    for (std::size_t i = gDestroyers.size(); i-- > 0;) {
      // Covers a list that a destroyer has shortened meanwhile.
      if (i >= gDestroyers.size()) {
        continue;
      }
      const TDestroyerEntry entry = gDestroyers[i];
      if (void* object = storage->mSlots[entry.mSlotIndex]) {
        entry.mDestroyer(object);
        // Cleared after the call, so that the object can still be reached through its slot while
        // it is being destroyed.
        storage->mSlots[entry.mSlotIndex] = nullptr;
      }
    }
  }
  // Also clears slots without a destroyer and those of storage 0, whose objects are not deleted
  // here.
  for (void*& slot : storage->mSlots) {
    slot = nullptr;
  }
}

void DestroyGlobalStorage(int32_t index) {
  TGlobalStorage* storage = StorageAt(index);
  if (!storage) {
    return;
  }
  // The objects go while the table still holds the storage, since destroyers look up their slots
  // through it, and before the lock is taken, which a destroyer may need itself.
  DestroyGlobalStorageObjects(storage);
  // Only the calling thread's index can be reset; another thread still set to this index gets null
  // from StorageAt.
  if (tCurrentIndex == index) {
    tCurrentIndex = 0;
  }
  std::lock_guard<std::mutex> lock(gStorageListLock);
  TStorageChunk* chunk = gChunks[index / kStoragesPerChunk].load(std::memory_order_relaxed);
  chunk->mEntries[index % kStoragesPerChunk].store(nullptr, std::memory_order_release);
  TGlobalStorage* expected = storage;
  gDefaultStorage.compare_exchange_strong(expected, nullptr);
  delete storage;
}

TGlobalStorage* GetGlobalStorage() {
  const int32_t index = tCurrentIndex;
  // Index 0 is looked up through the default pointer, not through table entry 0.
  if (index == 0) {
    return gDefaultStorage.load(std::memory_order_acquire);
  }
  return StorageAt(index);
}

bool HasGlobalStorage() {
  const int32_t index = tCurrentIndex;
  if (index == 0) {
    return gDefaultStorage.load(std::memory_order_acquire) != nullptr;
  }
  return StorageAt(index) != nullptr;
}

int32_t CurrentGlobalStorageIndex() { return tCurrentIndex; }

void SetGlobalStorageSlot(int slotIndex, void* value) {
  if (TGlobalStorage* storage = GetGlobalStorage()) {
    storage->mSlots[slotIndex] = value;
  }
}

void* GetGlobalStorageSlot(int slotIndex) {
  TGlobalStorage* storage = GetGlobalStorage();
  return storage ? storage->mSlots[slotIndex] : nullptr;
}

void RegisterGlobalStorageCreator(int slotIndex, TGlobalStorageCreator creator) {
  RegisterGlobalStorageEntry(gCreators, slotIndex, creator);
}

void RegisterGlobalStorageDestroyer(int slotIndex, TGlobalStorageDestroyer destroyer) {
  RegisterGlobalStorageEntry(gDestroyers, slotIndex, destroyer);
}

void ClearGlobalStorageRegistrations() {
  gCreators.clear();
  gCreators.shrink_to_fit();
  gDestroyers.clear();
  gDestroyers.shrink_to_fit();
}

int ReserveGlobalStorageSlot() {
  std::lock_guard<std::mutex> lock(gStorageListLock);
  if (gNextDynamicSlot >= kGlobalStorageSlotCount) {
    throw TReadableException(TString("All global storage slots are in use."));
  }
  return gNextDynamicSlot++;
}

void FreeAllGlobalStorages() {
  std::lock_guard<std::mutex> lock(gStorageListLock);
  const int32_t count = gStorageCount.load(std::memory_order_relaxed);
  // With 300 indices issued, chunks 0 and 1 are visited. Entries of destroyed storages are null,
  // and deleting null does nothing.
  for (int32_t chunkIndex = 0; chunkIndex * kStoragesPerChunk < count; ++chunkIndex) {
    TStorageChunk* chunk = gChunks[chunkIndex].exchange(nullptr);
    if (!chunk) {
      continue;
    }
    for (std::atomic<TGlobalStorage*>& entry : chunk->mEntries) {
      delete entry.exchange(nullptr);
    }
    delete chunk;
  }
  // Numbering starts from 0 again, and the next storage created becomes the default one.
  gStorageCount.store(0);
  gDefaultStorage.store(nullptr);
  tCurrentIndex = 0;
  gCreators.clear();
  gCreators.shrink_to_fit();
  gDestroyers.clear();
  gDestroyers.shrink_to_fit();
}

TGlobalStorageScope::TGlobalStorageScope(int32_t index) : mPreviousIndex(tCurrentIndex), mIndex(index) {
  if (mIndex != mPreviousIndex) {
    tCurrentIndex = mIndex;
  }
}

TGlobalStorageScope::~TGlobalStorageScope() {
  // With equal indices nothing is written back: if DestroyGlobalStorage reset the thread to 0
  // inside such a scope, it stays at 0 instead of returning to the destroyed index.
  if (mIndex != mPreviousIndex) {
    tCurrentIndex = mPreviousIndex;
  }
}
