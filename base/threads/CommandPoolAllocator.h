#pragma once

// TCommandPoolAllocator: the memory of commands. Blocks of the system's page size (at least
// 4096 bytes), each at an address that is a multiple of its size, are cut into slots of one
// fixed size class each, behind a block header of one cache line that names the class: a
// payload finds its class through its block, so a slot is its payload alone and commands lie
// densely (two of 32 bytes on one line, one of 64). Slot sizes are multiples of 16, so
// payloads are 16-byte aligned. A free slot's first word links it into its class's free list.
//
// Each class keeps a lock-free free list (a stack whose head carries a change count against
// reuse races): a free pushes the slot back onto the list of the class it came from,
// whichever thread frees it, without a lock. Allocations do not pop that list one slot at a
// time, which would make the allocating and the freeing thread fight over its head for every
// command: the allocating side takes the whole list at once into a chain of its own and serves
// from there. The audio thread and each mixing thread have a pool of their own
// (TCommandPoolGlobals), whose one allocating thread owns that chain outright. In the shared
// pool of all other threads each thread keeps chains of its own (one per class, for the pool
// it last allocated from), so that no allocation takes a lock either: a thread that moves on
// to another pool, or ends, gives its chains back to the free lists of the pool they came
// from, if that pool still lives. Only a thread that allocates after its end (from the
// destructor of a thread-local or static object) uses the pool's shared chain under a lock
// (a real-time thread that has to use the shared pool takes its free list whole, without a
// lock, and parks the rest in the class for the next one).

// 256 KiB of blocks (or what the pool is made with) are made in advance, unclaimed; a class
// whose list runs dry claims one of them and cuts it into slots. A real-time thread (the audio
// thread, the mixing threads) never calls the system allocator: when its claim leaves a quarter
// of the unclaimed stock or less, or it has to take a block from the small reserve made in
// advance, the pool tells its reserve-use hook once, which posts one refill to a thread that
// may allocate (RefillReserve). The refill doubles the stock the pool keeps unclaimed (up to
// kMaximumUnclaimedBytes) and makes it, and brings the reserve back: a pool whose commands
// outrun the drains that free them (a host rendering faster than real time, many automated
// parameters) grows to what the session needs, off the real-time threads, instead of refusing
// commands. With the unclaimed stock and the reserve gone, an allocation fails (null) and the
// caller's post is refused visibly. Any other thread takes a new block from the framework
// allocator where none is unclaimed. Blocks are kept until the allocator dies.

#include "base/core/ReferenceCountable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class TCommandPoolAllocator : public TReferenceCountable {
public:
  // The block header in front of a block's slots, and the payload alignment.
  static constexpr std::size_t kBlockHeaderSize = 64;
  static constexpr std::size_t kSlotAlignment = 16;
  // What is made in advance: this many bytes of unclaimed blocks, and the reserve.
  static constexpr std::size_t kPreallocatedBytes = 262144;
  static constexpr int kReserveBlockCount = 4;
  // What refills may grow the unclaimed stock to.
  static constexpr std::size_t kMaximumUnclaimedBytes = std::size_t{32} << 20;
  // The slot sizes below the whole-block class, whose one slot takes a block's room behind
  // its header.
  static constexpr uint32_t kSlotSizes[] = {16,  32,  48,  64,  80,  96,  112, 144, 176,
                                            208, 240, 304, 368, 496, 752, 1008, 1344, 2016};
  static constexpr int kClassCount = static_cast<int>(sizeof(kSlotSizes) / sizeof(kSlotSizes[0])) + 1;

  // Called (on the allocating, real-time thread) when the pool's unclaimed stock ran low or it
  // took a block from the reserve, the first time since the last refill; it must not allocate
  // or wait.
  using TReserveUseHook = void (*)(TCommandPoolAllocator& pool, void* context);

  // Who allocates: one thread at a time (the audio thread's and each mixing thread's pool), or
  // any threads (the shared pool).
  enum EAllocators { kOneAllocatingThread, kAnyThreads };

  // Throws TOutOfMemoryException, or TReadableException "Fatal Error. Failed to preallocate
  // basic command queue memory!", when the blocks made in advance cannot be had.
  explicit TCommandPoolAllocator(EAllocators allocators = kAnyThreads,
                                 std::size_t preallocatedBytes = kPreallocatedBytes);
  ~TCommandPoolAllocator() override;
  bool DeleteInGuiThread() const override { return false; }

  // A payload of at least byteCount bytes; null for 0 bytes and for more than a block's room
  // (block size - kBlockHeaderSize), and on a real-time thread when neither an unclaimed block
  // nor the reserve is left. A thread that is not real-time grows the pool by one block when it
  // has to; null when that block cannot be had.
  void* Allocate(std::size_t byteCount, bool realTime);
  // `count` payloads of at least byteCount bytes each into `payloads`, as `count` calls of
  // Allocate would give them, with the class and the calling thread's chain looked up once
  // for the run (a batch of posts). A payload that Allocate would have refused is null;
  // answers how many are not.
  int AllocateRun(std::size_t byteCount, bool realTime, void** payloads, int count);

  // A payload from the framework allocator, without a pool (for commands made while no pools
  // exist), in a block of its own that is aligned like the pools' blocks, so that Free finds
  // its header the same way; Free gives it back to the framework allocator.
  static void* AllocateFromHeap(std::size_t byteCount);

  // Returns a payload to the free list of its class (any thread, no lock).
  static void Free(void* payload);

  void SetReserveUseHook(TReserveUseHook hook, void* context);
  // Doubles the unclaimed stock the pool keeps (up to kMaximumUnclaimedBytes) and makes the
  // blocks missing from it, brings the reserve back to kReserveBlockCount blocks, all from the
  // framework allocator, and lets the hook be called again. Not on a real-time thread.
  void RefillReserve();
  // The unclaimed blocks that refills make up to.
  std::size_t UnclaimedTargetCount() const { return static_cast<std::size_t>(mUnclaimedTarget.load()); }

  std::size_t BlockSize() const { return mBlockSize; }
  // Every block the pool owns: claimed, unclaimed and in the reserve.
  std::size_t BlockCount() const;
  std::size_t UnclaimedBlockCount() const { return static_cast<std::size_t>(mUnclaimedCount.load()); }
  std::size_t ReserveBlockCount() const { return static_cast<std::size_t>(mReserveCount.load()); }
  bool IsRefillRequested() const { return mRefillRequested.load(std::memory_order_acquire); }

  // The payload bytes of the class that serves a request; 0 when none does.
  std::size_t PayloadSizeFor(std::size_t byteCount) const;
  // What a payload's block header holds (for diagnostics and tests): its pool (null for one
  // from the heap) and its payload size.
  static const TCommandPoolAllocator* OwnerOf(const void* payload);
  static std::size_t PayloadSizeOf(const void* payload);

  // The system page size, read once per process.
  static std::size_t PageSize();
  // The size (and alignment) of every pool's blocks: the page size, at least 4096 bytes.
  static std::size_t BlockSizeOfThisProcess();

  struct TSlotHeader;
  struct TBlockHeader;
  struct TSlotClass;

private:
  // A stack of slots or blocks linked through their first words; its head word is the top's
  // address and a change count, so that a pop never succeeds on a head that left and came
  // back meanwhile.
  class TSlotStack {
  public:
    void Push(TSlotHeader* first, TSlotHeader* last);
    TSlotHeader* Pop();
    // The whole list, linked through its first words; null when empty.
    TSlotHeader* TakeAll();

  private:
    std::atomic<uint64_t> mHead{0};
  };

  int ClassFor(std::size_t byteCount) const;
  // A claimed block, cut into slots of the class; returns the first. The rest go to the
  // class's own chain, or, with `toFreeList`, to its free list.
  TSlotHeader* CarveBlock(void* block, int classIndex, bool toFreeList);
  // The same, the rest going to the given chain.
  TSlotHeader* CarveBlockInto(void* block, int classIndex, TSlotHeader*& chain);
  // Null chain: the rest goes to the free list.
  TSlotHeader* CarveSlots(void* block, int classIndex, TSlotHeader** chain);
  // A block for a class that has nothing left: unclaimed, then the reserve (real time) or a
  // new one (other threads); null when none.
  void* ClaimBlock(bool realTime);
  // From the class's own chain, refilled from its free list and then from a claimed block.
  void* AllocateFromChain(TSlotClass& slotClass, int classIndex, bool realTime);
  void* AllocateFromChainOf(TSlotHeader*& chain, TSlotClass& slotClass, int classIndex, bool realTime);
  // The calling thread's chains for this pool (the ones of another pool given back first);
  // null after the thread's end.
  TSlotHeader** ThreadChains();

public:
  // Gives a thread's chains back to the free lists of the pool of that id, if it still lives.
  static void ReturnThreadChains(uint64_t poolId, TSlotHeader** chains);

private:
  // A block from the framework allocator, recorded for the destructor; null when refused.
  void* NewBlock();
  void PushBlock(TSlotStack& stack, std::atomic<int32_t>& count, void* block);
  void* PopBlock(TSlotStack& stack, std::atomic<int32_t>& count);

  std::size_t mBlockSize;
  EAllocators mAllocators;
  // Unique over the process's life, so that a thread's chains never meet a later pool made
  // at the same address.
  uint64_t mPoolId;
  // The next shared pool that lives (the list of the pools that threads' chains go back to).
  TCommandPoolAllocator* mLiveNext = nullptr;
  TSlotClass* mClasses;
  TSlotStack mUnclaimed;
  TSlotStack mReserve;
  std::atomic<int32_t> mUnclaimedCount{0};
  std::atomic<int32_t> mReserveCount{0};
  std::atomic<int32_t> mUnclaimedTarget{0};
  std::atomic<bool> mRefillRequested{false};
  TReserveUseHook mReserveUseHook = nullptr;
  void* mReserveUseContext = nullptr;
  // Every block, for the destructor; changed only by threads that are not real-time.
  mutable std::mutex mBlocksLock;
  std::vector<void*> mBlocks;
};

// At the library's unload: threads that end afterwards keep their chains (no function of the
// unloaded library runs at their end).
void CloseCommandPoolThreadChains();
