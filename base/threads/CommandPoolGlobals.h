#pragma once

// TCommandPoolGlobals: the command pools of one instance. The thread in the Audio role
// allocates from the Audio pool and each audio slave from the pool of its slave index; every
// other thread allocates from the shared pool (CommandPoolAllocator.h: no free takes a lock,
// nor an allocation in the audio thread's or a mixing thread's pool; only allocations in the
// shared pool, by threads that may wait, lock their class's chain). A thread that runs the
// Audio role's commands in its place uses the shared pool: the Audio pool's one allocating
// thread is the audio thread.
// There is one slave pool per hardware thread on machines with more than one; a slave whose
// index has no pool of its own uses the shared one, still as a real-time thread.
//
// The audio thread and the mixing threads never grow a pool: when a pool's unclaimed blocks run
// low there (or it takes a block from its reserve), it posts one refill command to the GUI
// role, which grows the pool's stock and restores the reserve (the commands are made in
// advance too, so the post needs no memory). Only the other threads grow pools directly.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/threads/CommandPoolAllocator.h"

#include <atomic>
#include <vector>

class TCommand;

class TCommandPoolGlobals : public TSingleton<TCommandPoolGlobals> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotCommandPoolGlobals;
  // The Audio pool's blocks made in advance: the audio thread posts most commands (every
  // parameter change the host sends notifies the views), often many blocks before the GUI role
  // drains them.
  static constexpr std::size_t kAudioPoolPreallocatedBytes = std::size_t{1} << 20;
  // Each slave pool's blocks made in advance: a mixing thread posts only what the components
  // it renders post inside a block, and its first claims ask for a refill that doubles the
  // stock, so a busy slave's pool grows to its load within a few blocks. One pool per hardware
  // thread of the default 256 KiB kept several megabytes resident in every idle instance.
  static constexpr std::size_t kSlavePoolPreallocatedBytes = std::size_t{64} << 10;

  TCommandPoolGlobals();
  ~TCommandPoolGlobals() override;

  // The memory of a new command from the calling thread's pool; null when it does not fit a
  // block, when memory is exhausted, or on a real-time thread whose pool and reserve are used up.
  void* Allocate(std::size_t byteCount) noexcept;
  // The pool that Allocate takes from on the calling thread, as its role and slave index are
  // now; `realTime` says whether that thread allocates as a real-time thread. A batch of
  // commands looks it up once (TCommandAllocationScope).
  TCommandPoolAllocator& PoolOfCallingThread(bool& realTime) noexcept;

  // False while the pools are still being built or already being destroyed.
  bool IsReady() const { return mReady.load(std::memory_order_acquire); }

  TCommandPoolAllocator& AudioPool() { return *mAudioPool; }
  TCommandPoolAllocator& SharedPool() { return *mSharedPool; }
  std::size_t SlavePoolCount() const { return mSlavePools.size(); }
  TCommandPoolAllocator& SlavePool(std::size_t index) { return *mSlavePools[index]; }

  // How many refills the GUI role ran.
  int64_t RefillCount() const { return mRefillCount.load(std::memory_order_acquire); }

private:
  class TRefillCommand;
  static void PostRefill(TCommandPoolAllocator& pool, void* refill);
  void MakeRefill(TCommandPoolAllocator& pool);

  std::atomic<bool> mReady{false};
  TPtr<TCommandPoolAllocator> mAudioPool;
  std::vector<TPtr<TCommandPoolAllocator>> mSlavePools;
  TPtr<TCommandPoolAllocator> mSharedPool;
  // One refill command per pool, made with it.
  std::vector<TPtr<TCommand>> mRefills;
  std::atomic<int64_t> mRefillCount{0};
};
