#include "base/threads/CommandPoolAllocator.h"

#include "base/core/ReadableException.h"
#include "base/memory/Memory.h"

#include <unistd.h>
#include <algorithm>

namespace {

constexpr std::size_t kHeader = TCommandPoolAllocator::kChunkHeaderSize;

struct TChunkHeader {
  TCommandPoolAllocator::TMemoryBlock* mOwner;
  // Positive: free payload bytes; negative: used. Stored atomically: a free on another
  // thread may change it while the owning allocator searches the block.
  int32_t mSize;
  int32_t mUnused;
};
static_assert(sizeof(TChunkHeader) == kHeader, "a chunk header is 16 bytes");

TChunkHeader* HeaderAt(std::byte* memory, std::size_t offset) {
  return reinterpret_cast<TChunkHeader*>(memory + offset);
}
TChunkHeader* HeaderOf(const void* payload) {
  return reinterpret_cast<TChunkHeader*>(const_cast<std::byte*>(static_cast<const std::byte*>(payload)) -
                                         kHeader);
}

int32_t LoadSize(TChunkHeader* header) {
  return std::atomic_ref<int32_t>(header->mSize).load(std::memory_order_acquire);
}
void StoreSize(TChunkHeader* header, int32_t size) {
  std::atomic_ref<int32_t>(header->mSize).store(size, std::memory_order_release);
}

void WriteHeader(TChunkHeader* header, TCommandPoolAllocator::TMemoryBlock* owner, int32_t size) {
  header->mOwner = owner;
  header->mUnused = 0;
  StoreSize(header, size);
}

int32_t RoundUpToAlignment(std::size_t byteCount) {
  return static_cast<int32_t>((byteCount + kHeader - 1) & ~(kHeader - 1));
}

}  // namespace

// --- TMemoryBlock --------------------------------------------------------------------------

TCommandPoolAllocator::TMemoryBlock::TMemoryBlock(std::size_t byteCount)
    : mMemory(static_cast<std::byte*>(AllocateMemory(byteCount))) {
  // A fresh block is one free chunk over all of it.
  WriteHeader(HeaderAt(mMemory, 0), this, static_cast<int32_t>(byteCount - kHeader));
}

TCommandPoolAllocator::TMemoryBlock::~TMemoryBlock() { FreeMemory(mMemory); }

void* TCommandPoolAllocator::TMemoryBlock::operator new(std::size_t byteCount) {
  return AllocateMemory(byteCount);
}
void TCommandPoolAllocator::TMemoryBlock::operator delete(void* memory) noexcept { FreeMemory(memory); }

// --- TCommandPoolAllocator -----------------------------------------------------------------

std::size_t TCommandPoolAllocator::PageSize() {
  static const std::size_t pageSize = [] {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  return pageSize;
}

TCommandPoolAllocator::TCommandPoolAllocator() : mBlockSize(std::max<std::size_t>(PageSize(), 4096)) {
  const std::size_t count = kPreallocatedBytes / mBlockSize;
  mBlocks.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    TMemoryBlock* block = NewBlock();
    if (!block || !block->mMemory) {
      throw TReadableException(TString("Fatal Error. Failed to preallocate basic command queue memory!"));
    }
    mBlocks.emplace_back(block);
  }
}

TCommandPoolAllocator::~TCommandPoolAllocator() = default;

TCommandPoolAllocator::TMemoryBlock* TCommandPoolAllocator::NewBlock() {
  return new TMemoryBlock(mBlockSize);
}

void* TCommandPoolAllocator::AllocateFromHeap(std::size_t byteCount) {
  if (byteCount == 0) {
    return nullptr;
  }
  auto* header = static_cast<TChunkHeader*>(
      AllocateMemory(kHeader + static_cast<std::size_t>(RoundUpToAlignment(byteCount))));
  WriteHeader(header, nullptr, -RoundUpToAlignment(byteCount));
  return reinterpret_cast<std::byte*>(header) + kHeader;
}

bool TCommandPoolAllocator::OwnsBlock(const TMemoryBlock* block) const {
  for (const TPtr<TMemoryBlock>& own : mBlocks) {
    if (own.Get() == block) {
      return true;
    }
  }
  return false;
}

const TCommandPoolAllocator::TMemoryBlock* TCommandPoolAllocator::OwnerOf(const void* payload) {
  return HeaderOf(payload)->mOwner;
}

int32_t TCommandPoolAllocator::ChunkSizeOf(const void* payload) { return LoadSize(HeaderOf(payload)); }

void* TCommandPoolAllocator::TakeFromBlock(TMemoryBlock* block, int32_t payloadSize) {
  const int64_t need = payloadSize + static_cast<int64_t>(kHeader);
  const int64_t hint = block->mSearchHint.load(std::memory_order_acquire);
  if (hint != -1 && hint < need) {
    return nullptr;
  }
  std::byte* memory = block->mMemory;
  const int64_t blockSize = static_cast<int64_t>(mBlockSize);
  const int64_t maximum = blockSize - static_cast<int64_t>(kHeader);
  auto valid = [&](int64_t offset, int32_t size) {
    const int64_t magnitude = size < 0 ? -static_cast<int64_t>(size) : size;
    return size != 0 && magnitude <= maximum &&
           offset + static_cast<int64_t>(kHeader) + magnitude <= blockSize;
  };

  const uint32_t frees = block->mFreeCount.load(std::memory_order_acquire);
  int64_t offset = frees == block->mFreeCountSeen ? block->mUsedPrefix : 0;
  int64_t firstFree = -1;
  auto rememberUsedPrefix = [&](int64_t prefix) {
    block->mUsedPrefix = prefix;
    block->mFreeCountSeen = frees;
  };

  int64_t largestFree = 0;
  while (offset < blockSize) {
    TChunkHeader* header = HeaderAt(memory, static_cast<std::size_t>(offset));
    int32_t size = LoadSize(header);
    if (!valid(offset, size)) {
      break;
    }
    if (size < 0) {
      offset += -static_cast<int64_t>(size) + static_cast<int64_t>(kHeader);
      continue;
    }
    if (firstFree < 0) {
      firstFree = offset;
    }
    // A free chunk swallows every free chunk directly behind it.
    bool endOfWalk = false;
    for (;;) {
      const int64_t next = offset + static_cast<int64_t>(kHeader) + size;
      if (next >= blockSize) {
        break;
      }
      const int32_t nextSize = LoadSize(HeaderAt(memory, static_cast<std::size_t>(next)));
      if (!valid(next, nextSize)) {
        endOfWalk = true;
        break;
      }
      if (nextSize < 0) {
        break;
      }
      size += nextSize + static_cast<int32_t>(kHeader);
      StoreSize(header, size);
    }
    largestFree = std::max<int64_t>(largestFree, size);
    if (size >= need) {
      if (size > need) {
        // The rest behind the payload becomes a free chunk of its own.
        TChunkHeader* rest =
            HeaderAt(memory, static_cast<std::size_t>(offset + static_cast<int64_t>(kHeader) + payloadSize));
        WriteHeader(rest, block, static_cast<int32_t>(size - payloadSize - static_cast<int32_t>(kHeader)));
        StoreSize(header, -payloadSize);
      } else {
        // Exactly the request and one header: too little for another chunk, used whole.
        StoreSize(header, -static_cast<int32_t>(need));
      }
      rememberUsedPrefix(firstFree == offset ? offset + static_cast<int64_t>(kHeader) - LoadSize(header)
                                             : firstFree);
      if (hint != -1) {
        // Stores only when it changes: the hint's line is shared with the freeing threads.
        block->mSearchHint.store(-1, std::memory_order_release);
      }
      return reinterpret_cast<std::byte*>(header) + kHeader;
    }
    if (endOfWalk) {
      break;
    }
    offset += static_cast<int64_t>(kHeader) + size;
  }
  rememberUsedPrefix(firstFree >= 0 ? firstFree : offset);
  // Nothing fits: remember the largest free chunk, unless a free came in meanwhile (it set -1).
  int64_t expected = hint;
  block->mSearchHint.compare_exchange_strong(expected, largestFree, std::memory_order_acq_rel);
  return nullptr;
}

void* TCommandPoolAllocator::Allocate(std::size_t byteCount) {
  if (byteCount == 0 || byteCount > mBlockSize - kHeader) {
    return nullptr;
  }
  const int32_t payloadSize = RoundUpToAlignment(byteCount);
  for (const TPtr<TMemoryBlock>& block : mBlocks) {
    if (void* payload = TakeFromBlock(block.Get(), payloadSize)) {
      return payload;
    }
  }
  TPtr<TMemoryBlock> owned(NewBlock());
  TMemoryBlock* block = owned.Get();
  TChunkHeader* first = HeaderAt(block->mMemory, 0);
  if (static_cast<std::size_t>(payloadSize) + kHeader < mBlockSize) {
    WriteHeader(HeaderAt(block->mMemory, kHeader + static_cast<std::size_t>(payloadSize)), block,
                static_cast<int32_t>(mBlockSize - 2 * kHeader - static_cast<std::size_t>(payloadSize)));
  }
  WriteHeader(first, block, -payloadSize);
  block->mUsedPrefix = static_cast<int64_t>(kHeader) + payloadSize;
  mBlocks.push_back(std::move(owned));
  return block->mMemory + kHeader;
}

void TCommandPoolAllocator::Free(void* payload) {
  if (!payload) {
    return;
  }
  TChunkHeader* header = HeaderOf(payload);
  TMemoryBlock* owner = header->mOwner;
  if (!owner) {
    FreeMemory(header);
    return;
  }
  const int32_t size = LoadSize(header);
  StoreSize(header, size < 0 ? -size : size);
  owner->mFreeCount.fetch_add(1, std::memory_order_acq_rel);
  // A hint that is unknown already stays so; reading first keeps the line shared instead of
  // taking it away from the allocating thread on every free.
  if (owner->mSearchHint.load(std::memory_order_acquire) != -1) {
    owner->mSearchHint.exchange(-1, std::memory_order_acq_rel);
  }
}
