#include "base/threads/CommandPoolAllocator.h"

#include "base/core/ReadableException.h"
#include "base/memory/Memory.h"
#include "base/text/String.h"
#include "base/threads/CachePrefetch.h"

#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <new>
#include <type_traits>

// The two words of a slot's header. Both are only ever read and written atomically: a block
// being cut into slots on one thread may still be looked at by another thread's pop that is
// about to fail (its head changed meanwhile).
struct TCommandPoolAllocator::TSlotHeader {
  TSlotClass* mClass;
  TSlotHeader* mNextFree;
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
};

namespace {

using TSlotHeader = TCommandPoolAllocator::TSlotHeader;
using TSlotClass = TCommandPoolAllocator::TSlotClass;

constexpr std::size_t kSlotHeader = TCommandPoolAllocator::kSlotHeaderSize;
// How many slots ahead an allocation asks for.
constexpr int kPoolPrefetchDistance = 6;
static_assert(sizeof(TSlotHeader) == kSlotHeader, "a slot header is 16 bytes");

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

TSlotClass* LoadSlotClass(TSlotHeader* header) {
  return std::atomic_ref<TSlotClass*>(header->mClass).load(std::memory_order_relaxed);
}
void StoreSlotClass(TSlotHeader* header, TSlotClass* slotClass) {
  std::atomic_ref<TSlotClass*>(header->mClass).store(slotClass, std::memory_order_relaxed);
}
TSlotHeader* LoadNextFree(TSlotHeader* header) {
  return std::atomic_ref<TSlotHeader*>(header->mNextFree).load(std::memory_order_relaxed);
}
void StoreNextFree(TSlotHeader* header, TSlotHeader* next) {
  std::atomic_ref<TSlotHeader*>(header->mNextFree).store(next, std::memory_order_relaxed);
}

TSlotHeader* SlotHeaderOf(const void* payload) {
  return reinterpret_cast<TSlotHeader*>(const_cast<std::byte*>(static_cast<const std::byte*>(payload)) -
                                        kSlotHeader);
}
void* PayloadOfSlot(TSlotHeader* header) { return reinterpret_cast<std::byte*>(header) + kSlotHeader; }

// Heap payloads carry their payload size where pooled ones carry the link.
std::size_t HeapPayloadSize(TSlotHeader* header) {
  return static_cast<std::size_t>(reinterpret_cast<uintptr_t>(LoadNextFree(header)));
}

std::size_t RoundUpToSlotAlignment(std::size_t byteCount) { return (byteCount + kSlotHeader - 1) & ~(kSlotHeader - 1); }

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

TCommandPoolAllocator::TCommandPoolAllocator(EAllocators allocators)
    : mBlockSize(std::max<std::size_t>(PageSize(), 4096)),
      mAllocators(allocators),
      mPoolId(gNextCommandPoolId.fetch_add(1, std::memory_order_relaxed)),
      mClasses(new TSlotClass[kClassCount]) {
  for (int i = 0; i < kClassCount; ++i) {
    mClasses[i].mPool = this;
    mClasses[i].mSlotSize = i + 1 < kClassCount ? kSlotSizes[i] : static_cast<uint32_t>(mBlockSize);
  }
  const std::size_t count = kPreallocatedBytes / mBlockSize;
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
      FreeMemory(block);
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
    FreeMemory(block);
  }
  delete[] mClasses;
}

void* TCommandPoolAllocator::NewBlock() {
  void* block = AllocateMemory(mBlockSize);
  if (!FitsSlotHeadWord(static_cast<std::byte*>(block) + mBlockSize)) {
    // Above the addresses a head word can hold (not on today's 48-bit address spaces).
    FreeMemory(block);
    return nullptr;
  }
  try {
    std::lock_guard<std::mutex> lock(mBlocksLock);
    mBlocks.push_back(block);
  } catch (...) {
    FreeMemory(block);
    throw;
  }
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
  if (byteCount == 0 || byteCount > mBlockSize - kSlotHeader) {
    return -1;
  }
  const std::size_t slotSize = RoundUpToSlotAlignment(byteCount) + kSlotHeader;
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
  return classIndex < 0 ? 0 : mClasses[classIndex].mSlotSize - kSlotHeader;
}

TSlotHeader* TCommandPoolAllocator::CarveSlots(void* block, int classIndex, TSlotHeader** chain) {
  const bool toFreeList = chain == nullptr;
  TSlotClass& slotClass = mClasses[classIndex];
  const std::size_t slotSize = slotClass.mSlotSize;
  const std::size_t slotCount = mBlockSize / slotSize;
  std::byte* memory = static_cast<std::byte*>(block);
  TSlotHeader* first = reinterpret_cast<TSlotHeader*>(memory);
  TSlotHeader* previous = nullptr;
  for (std::size_t i = 0; i < slotCount; ++i) {
    TSlotHeader* header = reinterpret_cast<TSlotHeader*>(memory + i * slotSize);
    StoreSlotClass(header, &slotClass);
    StoreNextFree(header, nullptr);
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
  if (!block && realTime) {
    block = PopBlock(mReserve, mReserveCount);
    if (block && !mRefillRequested.exchange(true, std::memory_order_acq_rel) && mReserveUseHook) {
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
  if (!slot) {
    slot = slotClass.mFree.TakeAll();
  }
  if (slot) {
    chain = LoadNextFree(slot);
    // The next slot was most likely freed on another processor: its line starts coming now,
    // for writing, instead of at the next allocation, which would wait for it.
    if (chain) {
      PrefetchLineForWriting(chain);
      // Freed slots mostly come back in address order: the one a few further on too.
      PrefetchStrideAhead(slot, chain, kPoolPrefetchDistance, slotClass.mSlotSize, nullptr);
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
  // A real-time thread in the shared pool: its free list only, never its lock.
  if (TSlotHeader* slot = slotClass.mFree.Pop()) {
    return PayloadOfSlot(slot);
  }
  void* block = ClaimBlock(true);
  return block ? PayloadOfSlot(CarveBlock(block, classIndex, true)) : nullptr;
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
  while (mReserveCount.load(std::memory_order_acquire) < kReserveBlockCount) {
    void* block = nullptr;
    try {
      block = NewBlock();
    } catch (...) {
    }
    if (!block) {
      // Memory is short: the reserve stays low, and the next use asks again.
      break;
    }
    PushBlock(mReserve, mReserveCount, block);
  }
  mRefillRequested.store(false, std::memory_order_release);
}

void* TCommandPoolAllocator::AllocateFromHeap(std::size_t byteCount) {
  if (byteCount == 0) {
    return nullptr;
  }
  const std::size_t payloadSize = RoundUpToSlotAlignment(byteCount);
  auto* header = static_cast<TSlotHeader*>(AllocateMemory(kSlotHeader + payloadSize));
  StoreSlotClass(header, nullptr);
  StoreNextFree(header, reinterpret_cast<TSlotHeader*>(static_cast<uintptr_t>(payloadSize)));
  return PayloadOfSlot(header);
}

void TCommandPoolAllocator::Free(void* payload) {
  if (!payload) {
    return;
  }
  TSlotHeader* header = SlotHeaderOf(payload);
  TSlotClass* slotClass = LoadSlotClass(header);
  if (!slotClass) {
    FreeMemory(header);
    return;
  }
  slotClass->mFree.Push(header, header);
}

const TCommandPoolAllocator* TCommandPoolAllocator::OwnerOf(const void* payload) {
  TSlotClass* slotClass = LoadSlotClass(SlotHeaderOf(payload));
  return slotClass ? slotClass->mPool : nullptr;
}

std::size_t TCommandPoolAllocator::PayloadSizeOf(const void* payload) {
  TSlotHeader* header = SlotHeaderOf(payload);
  TSlotClass* slotClass = LoadSlotClass(header);
  return slotClass ? slotClass->mSlotSize - kSlotHeader : HeapPayloadSize(header);
}
