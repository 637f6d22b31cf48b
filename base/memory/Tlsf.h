#pragma once

// TTlsf: a Two-Level Segregated Fit allocator over memory regions that the caller supplies.
// Allocation and release take constant time: free blocks are kept in 25 × 32 size classes
// whose non-empty ones are marked in two levels of bitmaps, a request takes the first block of
// the smallest class that surely fits it, and a released block is merged at once with its free
// physical neighbours.
//
// Parameters: every block and every returned address is aligned to 8 bytes (so doubles,
// pointers and 64-bit atomics inside are naturally aligned; ask AllocateAligned for more);
// requests are rounded up to a multiple of 8 and to at least 24 bytes; the largest block is
// below 2^32 bytes. Classes: sizes under 256 bytes form first-level class 0 in steps of 8
// bytes; above that each power of two is one first-level class split into 32 second-level
// classes. A region loses 16 bytes to its sentinel headers.
//
// The control structure lives in the first kControlSize bytes of the memory given to Create
// (placement, no allocation); nothing here allocates or locks. Callers serialise all calls on
// one allocator themselves.

#include <cstddef>
#include <cstdint>

class TTlsf {
public:
  static constexpr std::size_t kAlignment = 8;
  static constexpr std::size_t kControlSize = 6536;
  static constexpr std::size_t kRegionOverhead = 16;
  static constexpr std::size_t kMinimumBlockSize = 24;
  static constexpr uint64_t kMaximumBlockSize = uint64_t(1) << 32;
  static constexpr int kFirstLevelCount = 25;
  static constexpr int kSecondLevelCount = 32;

  // Builds an allocator without memory in the first kControlSize bytes of `memory`. Memory not
  // aligned to 8 bytes is refused with a diagnostic on standard output: null.
  static TTlsf* Create(void* memory);
  // Create, then AddRegion with the bytes after the control structure.
  static TTlsf* CreateWithRegion(void* memory, std::size_t byteCount);

  // Adds a region. Refused with a diagnostic on standard output (false) when it is not aligned
  // to 8 bytes, or when its usable size (byteCount less 16, rounded down to a multiple of 8)
  // is below 24 bytes or not below 2^32 bytes.
  bool AddRegion(void* memory, std::size_t byteCount);

  // A block of at least `byteCount` bytes; null for 0 bytes, for 2^32 bytes or more and when no
  // free block fits.
  void* Allocate(std::size_t byteCount);
  // The same, at an address that is a multiple of `alignment` (a power of two; 8 or less
  // means 8). For more than 8 it looks for byteCount + alignment + 32 bytes and gives the
  // leading gap, at least 32 bytes, back as a free block.
  void* AllocateAligned(std::size_t alignment, std::size_t byteCount);
  // Null block: Allocate. Zero size: releases the block and yields null. Growth stays in
  // place when the following block is free and large enough, else it allocates, copies the
  // smaller size and releases the old block (null, with the old block intact, when nothing
  // fits). Shrinking stays in place.
  void* Reallocate(void* block, std::size_t byteCount);
  // Null is ignored.
  void Free(void* block);

  // The size recorded for a block (at least what was asked); 0 for null.
  static std::size_t BlockSize(const void* block);

  // Diagnosis and tests: every free list and bitmap agrees with the blocks in them, and no
  // two free blocks are physical neighbours.
  bool CheckIntegrity() const;
  // Visits every block of a region given to AddRegion, in address order.
  using TBlockVisitor = void (*)(void* block, std::size_t byteCount, bool used, void* context);
  static void WalkRegion(void* regionMemory, TBlockVisitor visitor, void* context);

private:
  struct TBlockHeader {
    // Valid only while the previous block is free.
    TBlockHeader* mPreviousPhysical;
    // The payload size; bit 0: this block is free, bit 1: the previous block is free.
    std::size_t mSizeAndFlags;
    // Valid only while this block is free.
    TBlockHeader* mNextFree;
    TBlockHeader* mPreviousFree;
  };

  TTlsf();

  void InsertFreeBlock(TBlockHeader* block, int firstLevel, int secondLevel);
  void RemoveFreeBlock(TBlockHeader* block, int firstLevel, int secondLevel);
  void InsertBlock(TBlockHeader* block);
  void RemoveBlock(TBlockHeader* block);
  TBlockHeader* SearchSuitableBlock(int& firstLevel, int& secondLevel) const;
  TBlockHeader* LocateFree(std::size_t size);
  void* PrepareUsed(TBlockHeader* block, std::size_t size);
  TBlockHeader* MergePrevious(TBlockHeader* block);
  TBlockHeader* MergeNext(TBlockHeader* block);
  void TrimFree(TBlockHeader* block, std::size_t size);
  void TrimUsed(TBlockHeader* block, std::size_t size);
  TBlockHeader* TrimFreeLeading(TBlockHeader* block, std::size_t size);

  // The end of every free list; its links are scribbled on and never read.
  TBlockHeader mNullBlock;
  uint32_t mFirstLevelBitmap;
  uint32_t mSecondLevelBitmaps[kFirstLevelCount];
  TBlockHeader* mFreeLists[kFirstLevelCount][kSecondLevelCount];
};
