#pragma once

// TCommandPoolAllocator: the memory of commands. A list of page-sized blocks, each cut into
// chunks; a chunk is a 16-byte header (the owning block, the signed payload size: positive
// free, negative used) followed by its payload, and the next chunk starts right behind it.
// Payloads are 16-byte aligned: sizes are kept in multiples of 16.
//
// One allocator is searched by one thread at a time (the Audio role's own, each audio
// slave's own, or the shared one under its lock); frees come from any thread and take no
// lock: a free is one store into the chunk's size and one exchange of its block's search
// hint, and neighbouring free chunks are merged later, by the next search that passes them.
// Blocks are kept until the allocator dies; 256 KiB of them are made in advance, so that the
// audio thread's allocations normally touch no system allocator.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TCommandPoolAllocator : public TReferenceCountable {
public:
  class TMemoryBlock : public TReferenceCountable {
  public:
    explicit TMemoryBlock(std::size_t byteCount);
    ~TMemoryBlock() override;
    // Blocks die with their allocator, on its thread.
    bool DeleteInGuiThread() const override { return false; }

    // From the framework allocator, like the block's memory.
    static void* operator new(std::size_t byteCount);
    static void operator delete(void* memory) noexcept;

    // -1: not known; else the largest free chunk the last failed search saw.
    std::atomic<int64_t> mSearchHint{-1};
    // The number of frees so far (any thread).
    std::atomic<uint32_t> mFreeCount{0};
    // Kept by the searching thread: every chunk before mUsedPrefix was in use when the last
    // search ended, and stays so while mFreeCount still equals mFreeCountSeen. The next search
    // starts there instead of walking the used chunks again; after any free it starts over at
    // the first chunk, so it still takes the first chunk that fits.
    int64_t mUsedPrefix = 0;
    uint32_t mFreeCountSeen = 0;
    std::byte* mMemory;
  };

  // The size of a chunk header; also the payload alignment.
  static constexpr std::size_t kChunkHeaderSize = 16;
  // What is made in advance: this many bytes of blocks.
  static constexpr std::size_t kPreallocatedBytes = 262144;

  // Blocks of the system's page size (at least 4096 bytes). Throws TOutOfMemoryException
  // when the blocks made in advance cannot be had.
  TCommandPoolAllocator();
  ~TCommandPoolAllocator() override;
  bool DeleteInGuiThread() const override { return false; }

  // Null for 0 bytes and for more than a block's payload (block size - 16). Grows by one
  // block when no block has room; throws TOutOfMemoryException when that block cannot be had.
  void* Allocate(std::size_t byteCount);

  // A payload of the same layout from the framework allocator, without an owning block (for
  // commands made while no pools exist). Free gives it back to the framework allocator.
  static void* AllocateFromHeap(std::size_t byteCount);

  // Returns a payload to its block (any thread, no lock).
  static void Free(void* payload);

  std::size_t BlockSize() const { return mBlockSize; }
  std::size_t BlockCount() const { return mBlocks.size(); }
  const TMemoryBlock* Block(std::size_t index) const { return mBlocks[index].Get(); }
  bool OwnsBlock(const TMemoryBlock* block) const;

  // What a payload's header holds (for diagnostics and tests).
  static const TMemoryBlock* OwnerOf(const void* payload);
  static int32_t ChunkSizeOf(const void* payload);

  // The system page size, read once per process.
  static std::size_t PageSize();

private:
  TMemoryBlock* NewBlock();
  void* TakeFromBlock(TMemoryBlock* block, int32_t payloadSize);

  std::size_t mBlockSize;
  std::vector<TPtr<TMemoryBlock>> mBlocks;
};
