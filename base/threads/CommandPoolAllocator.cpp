#include "base/threads/CommandPoolAllocator.h"

#include "base/core/Memory.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/CachePrefetch.h"

#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <new>
#include <type_traits>

// The first word of a free slot (its payload while it is free), and of a block while it lies
// on the unclaimed or the reserve stack: the link of the list it is on. Only ever read and
// written atomically: a block's link may be read by another thread's pop that is about to fail
// (its head changed meanwhile).
struct TCommandPoolAllocator::TSlotHeader {
  TSlotHeader* mNextFree;
};

// The first kBlockHeaderSize bytes of every block (and of a heap payload's own block): its
// link while it lies on a block stack, the class it was cut for (null before, and for a heap
// payload), and a heap payload's size.
struct TCommandPoolAllocator::TBlockHeader {
  TSlotHeader mLink;
  TSlotClass* mClass;
  std::size_t mHeapPayloadSize;
};

struct alignas(64) TCommandPoolAllocator::TSlotClass {
  // Pushed by every free: on a line of its own, away from the allocating side.
  TSlotStack mFree;
  alignas(64) TCommandPoolAllocator* mPool = nullptr;
  uint32_t mSlotSize = 0;
  // The allocating side's chain; in a pool of any threads guarded by mChainLock and used only
  // by threads that ended (the others have chains of their own).
  TSlotHeader* mChain = nullptr;
  std::mutex mChainLock;
  // The rest of a list that a real-time thread took in the shared pool, parked for the next
  // one (taken and put back with single exchanges).
  std::atomic<TSlotHeader*> mRealTimeChain{nullptr};
};

namespace {

using TSlotHeader = TCommandPoolAllocator::TSlotHeader;
using TSlotClass = TCommandPoolAllocator::TSlotClass;

using TBlockHeader = TCommandPoolAllocator::TBlockHeader;

constexpr std::size_t kBlockHeader = TCommandPoolAllocator::kBlockHeaderSize;
constexpr std::size_t kSlotAlignment = TCommandPoolAllocator::kSlotAlignment;
// How many slots ahead an allocation asks for.
constexpr int kPoolPrefetchDistance = 6;
static_assert(sizeof(TBlockHeader) <= kBlockHeader, "a block header fits its line");

// Head words: the address without its four zero bits (44 bits of a 48-bit address) and a
// 20-bit change count.
constexpr int kSlotAddressBits = 44;
constexpr uint64_t kSlotAddressMask = (uint64_t{1} << kSlotAddressBits) - 1;

bool FitsSlotHeadWord(const void* address) {
  return (reinterpret_cast<uintptr_t>(address) >> (kSlotAddressBits + 4)) == 0;
}
uint64_t PackSlotHead(TSlotHeader* top, uint64_t previous) {
  const uint64_t count = (previous >> kSlotAddressBits) + 1;
  return (reinterpret_cast<uintptr_t>(top) >> 4) | (count << kSlotAddressBits);
}
TSlotHeader* UnpackSlotHead(uint64_t head) {
  return reinterpret_cast<TSlotHeader*>(static_cast<uintptr_t>((head & kSlotAddressMask) << 4));
}

TSlotHeader* LoadNextFree(TSlotHeader* header) {
  return std::atomic_ref<TSlotHeader*>(header->mNextFree).load(std::memory_order_relaxed);
}
void StoreNextFree(TSlotHeader* header, TSlotHeader* next) {
  std::atomic_ref<TSlotHeader*>(header->mNextFree).store(next, std::memory_order_relaxed);
}

// A free slot's second word: the slot of its class that the thread which freed it had freed
// kFreeHintDistance frees before. A thread that drains commands frees them in the order they
// were allocated, so on the class's free list (a stack) that slot mostly lies as many slots
// further on: the allocation that takes this slot asks for that one's line, which then comes
// while the slots in between are used, where walking the list alone would wait for each line
// that the freeing processor wrote, one after the other. Only a hint: a slot that was taken
// again meanwhile costs a line and nothing else.
constexpr uint32_t kFreeHintDistance = 8;
TSlotHeader* LoadFreeHint(TSlotHeader* header) {
  return std::atomic_ref<TSlotHeader*>(reinterpret_cast<TSlotHeader**>(header)[1]).load(std::memory_order_relaxed);
}
void StoreFreeHint(TSlotHeader* header, TSlotHeader* hint) {
  std::atomic_ref<TSlotHeader*>(reinterpret_cast<TSlotHeader**>(header)[1]).store(hint, std::memory_order_relaxed);
}
static_assert(TCommandPoolAllocator::kSlotSizes[0] >= 2 * sizeof(TSlotHeader*), "a free slot holds its hint");

// The slots the calling thread freed last, with their classes, the oldest at mNext.
// Zero-initialised static TLS, no destructor.
struct TRecentFrees {
  struct TFree {
    TSlotHeader* mSlot;
    const TSlotClass* mClass;
  };
  TFree mFrees[kFreeHintDistance];
  uint32_t mNext;
};
static_assert(std::is_trivially_destructible_v<TRecentFrees>);
__attribute__((tls_model("initial-exec"))) thread_local TRecentFrees tRecentFrees;

// Blocks lie at multiples of their size, so a payload finds its block's header by its address.
TBlockHeader* BlockOf(const void* payload) {
  const uintptr_t blockSize = TCommandPoolAllocator::BlockSizeOfThisProcess();
  return reinterpret_cast<TBlockHeader*>(reinterpret_cast<uintptr_t>(payload) & ~(blockSize - 1));
}
TSlotClass* LoadBlockClass(const TBlockHeader* block) {
  return std::atomic_ref<TSlotClass*>(const_cast<TBlockHeader*>(block)->mClass).load(std::memory_order_relaxed);
}
void StoreBlockClass(TBlockHeader* block, TSlotClass* slotClass) {
  std::atomic_ref<TSlotClass*>(block->mClass).store(slotClass, std::memory_order_relaxed);
}

TSlotHeader* SlotOfPayload(void* payload) { return static_cast<TSlotHeader*>(payload); }
void* PayloadOfSlot(TSlotHeader* slot) { return slot; }

std::size_t RoundUpToSlotAlignment(std::size_t byteCount) {
  return (byteCount + kSlotAlignment - 1) & ~(kSlotAlignment - 1);
}

std::atomic<uint64_t> gNextCommandPoolId{1};

// A thread's chains in the shared pool it allocates from. Zero-initialised static TLS, no
// destructor (see ARCHITECTURE.md): a thread-end function of a pthread key gives the chains
// back, and marks them ended, so that an allocation after it uses the pool's locked chain.
struct TThreadCommandChains {
  uint64_t mPoolId;
  bool mEnded;
  bool mKeyed;
  TSlotHeader* mChains[TCommandPoolAllocator::kClassCount];
};
static_assert(std::is_trivially_destructible_v<TThreadCommandChains>);
__attribute__((tls_model("initial-exec"))) thread_local TThreadCommandChains tCommandChains;

pthread_key_t gCommandChainsKey;
std::atomic<bool> gCommandChainsKeyMade{false};
std::once_flag gCommandChainsKeyOnce;

void ReturnCommandChainsAtThreadEnd(void* value) {
  auto* chains = static_cast<TThreadCommandChains*>(value);
  chains->mEnded = true;
  TCommandPoolAllocator::ReturnThreadChains(chains->mPoolId, chains->mChains);
  chains->mPoolId = 0;
}

void KeepCommandChainsForThreadEnd(TThreadCommandChains& chains) {
  std::call_once(gCommandChainsKeyOnce, [] {
    if (pthread_key_create(&gCommandChainsKey, &ReturnCommandChainsAtThreadEnd) == 0) {
      gCommandChainsKeyMade.store(true, std::memory_order_release);
    }
  });
  if (gCommandChainsKeyMade.load(std::memory_order_acquire)) {
    pthread_setspecific(gCommandChainsKey, &chains);
  }
  chains.mKeyed = true;
}

// The shared pools that live, linked through mLiveNext: a thread's chains go back only to
// one of these. Constant-initialised, nothing to destroy.
std::mutex gLiveCommandPoolsLock;
TCommandPoolAllocator* gLiveCommandPools = nullptr;

}  // namespace

// --- TSlotStack ----------------------------------------------------------------------------

void TCommandPoolAllocator::TSlotStack::Push(TSlotHeader* first, TSlotHeader* last) {
  uint64_t head = mHead.load(std::memory_order_relaxed);
  for (;;) {
    StoreNextFree(last, UnpackSlotHead(head));
    if (mHead.compare_exchange_weak(head, PackSlotHead(first, head), std::memory_order_release,
                                    std::memory_order_relaxed)) {
      return;
    }
  }
}

TSlotHeader* TCommandPoolAllocator::TSlotStack::TakeAll() {
  uint64_t head = mHead.load(std::memory_order_relaxed);
  while (UnpackSlotHead(head) &&
         !mHead.compare_exchange_weak(head, PackSlotHead(nullptr, head), std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
  }
  return UnpackSlotHead(head);
}

TSlotHeader* TCommandPoolAllocator::TSlotStack::Pop() {
  uint64_t head = mHead.load(std::memory_order_acquire);
  for (;;) {
    TSlotHeader* top = UnpackSlotHead(head);
    if (!top) {
      return nullptr;
    }
    // May read a link that changes meanwhile; the exchange then fails, the count having moved.
    TSlotHeader* next = LoadNextFree(top);
    if (mHead.compare_exchange_weak(head, PackSlotHead(next, head), std::memory_order_acq_rel,
                                    std::memory_order_acquire)) {
      return top;
    }
  }
}

// --- TCommandPoolAllocator -----------------------------------------------------------------

std::size_t TCommandPoolAllocator::PageSize() {
  static const std::size_t pageSize = [] {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  return pageSize;
}

std::size_t TCommandPoolAllocator::BlockSizeOfThisProcess() {
  static const std::size_t blockSize = std::max<std::size_t>(PageSize(), 4096);
  return blockSize;
}

TCommandPoolAllocator::TCommandPoolAllocator(EAllocators allocators, std::size_t preallocatedBytes)
    : mBlockSize(BlockSizeOfThisProcess()),
      mAllocators(allocators),
      mPoolId(gNextCommandPoolId.fetch_add(1, std::memory_order_relaxed)),
      mClasses(new TSlotClass[kClassCount]) {
  for (int i = 0; i < kClassCount; ++i) {
    mClasses[i].mPool = this;
    mClasses[i].mSlotSize = i + 1 < kClassCount ? kSlotSizes[i] : static_cast<uint32_t>(mBlockSize - kBlockHeader);
  }
  const std::size_t count = std::max<std::size_t>(preallocatedBytes / mBlockSize, 1);
  mUnclaimedTarget.store(static_cast<int32_t>(count), std::memory_order_relaxed);
  mBlocks.reserve(count + kReserveBlockCount * 4);
  try {
    for (std::size_t i = 0; i < count + kReserveBlockCount; ++i) {
      void* block = NewBlock();
      if (!block) {
        throw TReadableException(TString("Fatal Error. Failed to preallocate basic command queue memory!"));
      }
      if (i < count) {
        PushBlock(mUnclaimed, mUnclaimedCount, block);
      } else {
        PushBlock(mReserve, mReserveCount, block);
      }
    }
  } catch (...) {
    for (void* block : mBlocks) {
      FreeAlignedMemory(block);
    }
    delete[] mClasses;
    throw;
  }
  if (mAllocators == kAnyThreads) {
    const std::lock_guard<std::mutex> lock(gLiveCommandPoolsLock);
    mLiveNext = gLiveCommandPools;
    gLiveCommandPools = this;
  }
}

TCommandPoolAllocator::~TCommandPoolAllocator() {
  if (mAllocators == kAnyThreads) {
    // After this no thread gives chains back here; one that is giving back holds the lock.
    const std::lock_guard<std::mutex> lock(gLiveCommandPoolsLock);
    for (TCommandPoolAllocator** link = &gLiveCommandPools; *link; link = &(*link)->mLiveNext) {
      if (*link == this) {
        *link = mLiveNext;
        break;
      }
    }
  }
  for (void* block : mBlocks) {
    FreeAlignedMemory(block);
  }
  delete[] mClasses;
}

void* TCommandPoolAllocator::NewBlock() {
  void* block = AllocateAlignedMemory(mBlockSize, mBlockSize);
  if (!FitsSlotHeadWord(static_cast<std::byte*>(block) + mBlockSize)) {
    // Above the addresses a head word can hold (not on today's 48-bit address spaces).
    FreeAlignedMemory(block);
    return nullptr;
  }
  try {
    std::lock_guard<std::mutex> lock(mBlocksLock);
    mBlocks.push_back(block);
  } catch (...) {
    FreeAlignedMemory(block);
    throw;
  }
  auto* header = static_cast<TBlockHeader*>(block);
  StoreNextFree(&header->mLink, nullptr);
  StoreBlockClass(header, nullptr);
  header->mHeapPayloadSize = 0;
  return block;
}

std::size_t TCommandPoolAllocator::BlockCount() const {
  std::lock_guard<std::mutex> lock(mBlocksLock);
  return mBlocks.size();
}

void TCommandPoolAllocator::PushBlock(TSlotStack& stack, std::atomic<int32_t>& count, void* block) {
  TSlotHeader* header = static_cast<TSlotHeader*>(block);
  stack.Push(header, header);
  count.fetch_add(1, std::memory_order_relaxed);
}

void* TCommandPoolAllocator::PopBlock(TSlotStack& stack, std::atomic<int32_t>& count) {
  TSlotHeader* block = stack.Pop();
  if (block) {
    count.fetch_sub(1, std::memory_order_relaxed);
  }
  return block;
}

int TCommandPoolAllocator::ClassFor(std::size_t byteCount) const {
  if (byteCount == 0 || byteCount > mBlockSize - kBlockHeader) {
    return -1;
  }
  const std::size_t slotSize = RoundUpToSlotAlignment(byteCount);
  // The first class that holds it; the table is short and its first entries serve most commands.
  for (int i = 0; i + 1 < kClassCount; ++i) {
    if (slotSize <= kSlotSizes[i]) {
      return i;
    }
  }
  return kClassCount - 1;
}

std::size_t TCommandPoolAllocator::PayloadSizeFor(std::size_t byteCount) const {
  const int classIndex = ClassFor(byteCount);
  return classIndex < 0 ? 0 : mClasses[classIndex].mSlotSize;
}

TSlotHeader* TCommandPoolAllocator::CarveSlots(void* block, int classIndex, TSlotHeader** chain) {
  const bool toFreeList = chain == nullptr;
  TSlotClass& slotClass = mClasses[classIndex];
  const std::size_t slotSize = slotClass.mSlotSize;
  const std::size_t slotCount = (mBlockSize - kBlockHeader) / slotSize;
  StoreBlockClass(static_cast<TBlockHeader*>(block), &slotClass);
  std::byte* memory = static_cast<std::byte*>(block) + kBlockHeader;
  TSlotHeader* first = reinterpret_cast<TSlotHeader*>(memory);
  TSlotHeader* previous = nullptr;
  for (std::size_t i = 0; i < slotCount; ++i) {
    TSlotHeader* header = reinterpret_cast<TSlotHeader*>(memory + i * slotSize);
    StoreNextFree(header, nullptr);
    StoreFreeHint(header, nullptr);
    if (previous) {
      StoreNextFree(previous, header);
    }
    previous = header;
  }
  if (slotCount > 1) {
    TSlotHeader* second = reinterpret_cast<TSlotHeader*>(memory + slotSize);
    if (toFreeList) {
      slotClass.mFree.Push(second, previous);
    } else {
      StoreNextFree(previous, *chain);
      *chain = second;
    }
  }
  return first;
}

TSlotHeader* TCommandPoolAllocator::CarveBlock(void* block, int classIndex, bool toFreeList) {
  return toFreeList ? CarveSlots(block, classIndex, nullptr) : CarveSlots(block, classIndex, &mClasses[classIndex].mChain);
}

TSlotHeader* TCommandPoolAllocator::CarveBlockInto(void* block, int classIndex, TSlotHeader*& chain) {
  return CarveSlots(block, classIndex, &chain);
}

void* TCommandPoolAllocator::ClaimBlock(bool realTime) {
  void* block = PopBlock(mUnclaimed, mUnclaimedCount);
  if (realTime) {
    // Asks for more while a quarter of the stock is left, so that the refill comes before the
    // reserve is needed.
    const bool low = mUnclaimedCount.load(std::memory_order_relaxed) * 4 <= mUnclaimedTarget.load(std::memory_order_relaxed);
    if (!block) {
      block = PopBlock(mReserve, mReserveCount);
    }
    if ((low || !block) && !mRefillRequested.load(std::memory_order_relaxed) &&
        !mRefillRequested.exchange(true, std::memory_order_acq_rel) && mReserveUseHook) {
      mReserveUseHook(*this, mReserveUseContext);
    }
  }
  if (!block && !realTime) {
    try {
      block = NewBlock();
    } catch (...) {
      // Out of memory: no memory came back, and the command is not made.
      return nullptr;
    }
  }
  return block;
}

void* TCommandPoolAllocator::AllocateFromChainOf(TSlotHeader*& chain, TSlotClass& slotClass, int classIndex,
                                                 bool realTime) {
  TSlotHeader* slot = chain;
  const bool taken = !slot;
  if (taken) {
    slot = slotClass.mFree.TakeAll();
  }
  if (slot) {
    chain = LoadNextFree(slot);
    if (TSlotHeader* hint = LoadFreeHint(slot)) {
      PrefetchLineForWriting(hint);
    }
    // The next slot was most likely freed on another processor: its line starts coming now,
    // for writing, instead of at the next allocation, which would wait for it.
    if (chain) {
      PrefetchLineForWriting(chain);
      // Freed slots mostly come back in address order: the one a few further on too, and at
      // the start of a run just taken every one up to it.
      for (int distance = taken ? 2 : kPoolPrefetchDistance; distance <= kPoolPrefetchDistance; ++distance) {
        PrefetchStrideAhead(slot, chain, distance, slotClass.mSlotSize, nullptr);
      }
    }
    return PayloadOfSlot(slot);
  }
  void* block = ClaimBlock(realTime);
  return block ? PayloadOfSlot(CarveBlockInto(block, classIndex, chain)) : nullptr;
}

void* TCommandPoolAllocator::AllocateFromChain(TSlotClass& slotClass, int classIndex, bool realTime) {
  return AllocateFromChainOf(slotClass.mChain, slotClass, classIndex, realTime);
}

TSlotHeader** TCommandPoolAllocator::ThreadChains() {
  TThreadCommandChains& chains = tCommandChains;
  if (chains.mEnded) {
    return nullptr;
  }
  if (chains.mPoolId != mPoolId) {
    if (!chains.mKeyed) {
      KeepCommandChainsForThreadEnd(chains);
    }
    ReturnThreadChains(chains.mPoolId, chains.mChains);
    chains.mPoolId = mPoolId;
  }
  return chains.mChains;
}

void TCommandPoolAllocator::ReturnThreadChains(uint64_t poolId, TSlotHeader** chains) {
  if (poolId != 0) {
    const std::lock_guard<std::mutex> lock(gLiveCommandPoolsLock);
    TCommandPoolAllocator* live = gLiveCommandPools;
    while (live && live->mPoolId != poolId) {
      live = live->mLiveNext;
    }
    if (live) {
      TCommandPoolAllocator& pool = *live;
      for (int i = 0; i < kClassCount; ++i) {
        if (TSlotHeader* first = chains[i]) {
          TSlotHeader* last = first;
          while (TSlotHeader* next = LoadNextFree(last)) {
            last = next;
          }
          pool.mClasses[i].mFree.Push(first, last);
        }
      }
    }
  }
  // The slots of a pool that is gone went with its blocks.
  std::fill(chains, chains + kClassCount, nullptr);
}

void* TCommandPoolAllocator::Allocate(std::size_t byteCount, bool realTime) {
  const int classIndex = ClassFor(byteCount);
  if (classIndex < 0) {
    return nullptr;
  }
  TSlotClass& slotClass = mClasses[classIndex];
  if (mAllocators == kOneAllocatingThread) {
    return AllocateFromChain(slotClass, classIndex, realTime);
  }
  if (!realTime) {
    if (TSlotHeader** chains = ThreadChains()) {
      return AllocateFromChainOf(chains[classIndex], slotClass, classIndex, realTime);
    }
    std::lock_guard<std::mutex> lock(slotClass.mChainLock);
    return AllocateFromChain(slotClass, classIndex, realTime);
  }
  // A real-time thread in the shared pool: never its lock. It takes the chain parked by the
  // last such allocation, else the whole free list, and parks the rest: a slot's link is read
  // only by the thread that holds the slot's list, never while another thread may be filling
  // the slot with a command (the link is the payload's first word).
  TSlotHeader* slot = slotClass.mRealTimeChain.exchange(nullptr, std::memory_order_acquire);
  if (!slot) {
    slot = slotClass.mFree.TakeAll();
  }
  if (slot) {
    if (TSlotHeader* rest = LoadNextFree(slot)) {
      TSlotHeader* parked = nullptr;
      if (!slotClass.mRealTimeChain.compare_exchange_strong(parked, rest, std::memory_order_release,
                                                            std::memory_order_relaxed)) {
        // Another real-time thread parked its rest meanwhile (rare): this one goes back to the
        // free list whole.
        TSlotHeader* last = rest;
        while (TSlotHeader* next = LoadNextFree(last)) {
          last = next;
        }
        slotClass.mFree.Push(rest, last);
      }
    }
    return PayloadOfSlot(slot);
  }
  void* block = ClaimBlock(true);
  return block ? PayloadOfSlot(CarveBlock(block, classIndex, true)) : nullptr;
}

int TCommandPoolAllocator::AllocateRun(std::size_t byteCount, bool realTime, void** payloads, int count) {
  const int classIndex = ClassFor(byteCount);
  // The chain that every allocation of the run takes from; none for the paths that have no
  // chain of their own (a real-time thread in the shared pool, a thread after its end).
  TSlotHeader** chain = nullptr;
  if (classIndex >= 0 && mAllocators == kOneAllocatingThread) {
    chain = &mClasses[classIndex].mChain;
  } else if (classIndex >= 0 && !realTime) {
    if (TSlotHeader** chains = ThreadChains()) {
      chain = &chains[classIndex];
    }
  }
  int made = 0;
  for (int i = 0; i < count; ++i) {
    void* payload = nullptr;
    if (chain) {
      payload = AllocateFromChainOf(*chain, mClasses[classIndex], classIndex, realTime);
    } else if (classIndex >= 0) {
      payload = Allocate(byteCount, realTime);
    }
    payloads[i] = payload;
    made += payload ? 1 : 0;
  }
  return made;
}

void CloseCommandPoolThreadChains() {
  // The chains of threads that are still alive stay theirs: the function that would give them
  // back at their end goes with the library (their pools' blocks go with the pools).
  if (gCommandChainsKeyMade.exchange(false, std::memory_order_acq_rel)) {
    pthread_key_delete(gCommandChainsKey);
  }
}

void TCommandPoolAllocator::SetReserveUseHook(TReserveUseHook hook, void* context) {
  mReserveUseHook = hook;
  mReserveUseContext = context;
}

void TCommandPoolAllocator::RefillReserve() {
  // Every refill was asked for by a stock that ran low between two drains: the stock doubles.
  const int32_t maximum = static_cast<int32_t>(kMaximumUnclaimedBytes / mBlockSize);
  const int32_t target = std::min(maximum, 2 * mUnclaimedTarget.load(std::memory_order_relaxed));
  mUnclaimedTarget.store(std::max(target, mUnclaimedTarget.load(std::memory_order_relaxed)), std::memory_order_relaxed);
  const auto topUp = [this](TSlotStack& stack, std::atomic<int32_t>& count, int32_t wanted) {
    while (count.load(std::memory_order_acquire) < wanted) {
      void* block = nullptr;
      try {
        block = NewBlock();
      } catch (...) {
      }
      if (!block) {
        // Memory is short: the stock stays low, and the next claim asks again.
        return;
      }
      PushBlock(stack, count, block);
    }
  };
  topUp(mReserve, mReserveCount, kReserveBlockCount);
  topUp(mUnclaimed, mUnclaimedCount, mUnclaimedTarget.load(std::memory_order_relaxed));
  mRefillRequested.store(false, std::memory_order_release);
}

void* TCommandPoolAllocator::AllocateFromHeap(std::size_t byteCount) {
  if (byteCount == 0) {
    return nullptr;
  }
  const std::size_t payloadSize = RoundUpToSlotAlignment(byteCount);
  const std::size_t blockSize = BlockSizeOfThisProcess();
  auto* block = static_cast<TBlockHeader*>(AllocateAlignedMemory(kBlockHeader + payloadSize, blockSize));
  StoreNextFree(&block->mLink, nullptr);
  StoreBlockClass(block, nullptr);
  block->mHeapPayloadSize = payloadSize;
  return reinterpret_cast<std::byte*>(block) + kBlockHeader;
}

void TCommandPoolAllocator::Free(void* payload) {
  if (!payload) {
    return;
  }
  TBlockHeader* block = BlockOf(payload);
  TSlotClass* slotClass = LoadBlockClass(block);
  if (!slotClass) {
    FreeAlignedMemory(block);
    return;
  }
  TSlotHeader* slot = SlotOfPayload(payload);
  TRecentFrees& recent = tRecentFrees;
  TRecentFrees::TFree& oldest = recent.mFrees[recent.mNext];
  StoreFreeHint(slot, oldest.mClass == slotClass ? oldest.mSlot : nullptr);
  oldest = {slot, slotClass};
  recent.mNext = (recent.mNext + 1) % kFreeHintDistance;
  slotClass->mFree.Push(slot, slot);
}

const TCommandPoolAllocator* TCommandPoolAllocator::OwnerOf(const void* payload) {
  TSlotClass* slotClass = LoadBlockClass(BlockOf(payload));
  return slotClass ? slotClass->mPool : nullptr;
}

std::size_t TCommandPoolAllocator::PayloadSizeOf(const void* payload) {
  const TBlockHeader* block = BlockOf(payload);
  TSlotClass* slotClass = LoadBlockClass(block);
  return slotClass ? slotClass->mSlotSize : block->mHeapPayloadSize;
}
