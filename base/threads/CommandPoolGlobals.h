#pragma once

// TCommandPoolGlobals: the command allocators of one instance. The thread in the Audio role
// allocates from the Audio allocator and each audio slave from the allocator of its slave
// index, all without a lock (each is searched by its one thread only); every other thread
// allocates from the shared allocator under the shared lock. There is one slave allocator per
// hardware thread on machines with more than one; a slave whose index has no allocator of its
// own uses the shared one.

#include "base/core/CriticalSection.h"
#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "base/threads/CommandPoolAllocator.h"

#include <atomic>
#include <vector>

class TCommandPoolGlobals : public TSingleton<TCommandPoolGlobals> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotCommandPoolGlobals;

  TCommandPoolGlobals();
  ~TCommandPoolGlobals() override;

  // The memory of a new command from the calling thread's allocator; null when it does not
  // fit a block or memory is exhausted.
  void* Allocate(std::size_t byteCount) noexcept;

  // False while the pools are still being built or already being destroyed.
  bool IsReady() const { return mReady.load(std::memory_order_acquire); }

  TCommandPoolAllocator& AudioAllocator() { return *mAudioAllocator; }
  TCommandPoolAllocator& SharedAllocator() { return *mSharedAllocator; }
  std::size_t SlaveAllocatorCount() const { return mSlaveAllocators.size(); }
  TCommandPoolAllocator& SlaveAllocator(std::size_t index) { return *mSlaveAllocators[index]; }
  TCriticalSection& SharedLock() { return mSharedLock; }

private:
  std::atomic<bool> mReady{false};
  TPtr<TCommandPoolAllocator> mAudioAllocator;
  std::vector<TPtr<TCommandPoolAllocator>> mSlaveAllocators;
  TPtr<TCommandPoolAllocator> mSharedAllocator;
  TCriticalSection mSharedLock;
};
