#include "base/memory/Tlsf.h"

#include <cstdio>
#include <cstring>
#include <new>

// Block layout. A block's header begins 8 bytes before its size field with the address of the
// previous physical block; that word is the last word of the previous block's payload and is
// written only while the previous block is free. The payload begins right after the size
// field, so a used block costs 8 bytes of overhead; a free block keeps its free-list links in
// the first 16 payload bytes and its own address in the next block's first word, which is why
// the smallest block holds 24 bytes.
//
//   previous physical | size + flags | payload ...                 | next block's previous physical
//   ^ header          ^ +8           ^ +16 (returned address)

namespace {

constexpr int kAlignmentLog2 = 3;
constexpr int kSecondLevelLog2 = 5;
constexpr int kFirstLevelShift = kSecondLevelLog2 + kAlignmentLog2;  // classes below 256 bytes are linear
constexpr std::size_t kSmallBlockSize = std::size_t(1) << kFirstLevelShift;

constexpr std::size_t kFreeBit = 1;
constexpr std::size_t kPreviousFreeBit = 2;
constexpr std::size_t kFlagBits = kFreeBit | kPreviousFreeBit;

// The size field of a used block.
constexpr std::size_t kBlockOverhead = sizeof(std::size_t);
// From a block's header to its payload.
constexpr std::size_t kPayloadOffset = 2 * sizeof(void*);
// Header plus free links: the least a split must leave.
constexpr std::size_t kFullHeaderSize = 4 * sizeof(void*);

int FindLastSet(std::size_t value) { return value ? 63 - __builtin_clzll(value) : -1; }
int FindFirstSet(uint32_t value) { return value ? __builtin_ctz(value) : -1; }

std::size_t AlignUp(std::size_t value, std::size_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}
std::size_t AlignDown(std::size_t value, std::size_t alignment) { return value & ~(alignment - 1); }

bool IsPowerOfTwo(std::size_t value) { return value && (value & (value - 1)) == 0; }

// The request rounded up to the alignment and to the smallest block; 0 when it cannot be had.
std::size_t AdjustRequestSize(std::size_t size, std::size_t alignment) {
  if (size == 0 || size >= TTlsf::kMaximumBlockSize) {
    return 0;
  }
  const std::size_t aligned = AlignUp(size, alignment);
  if (aligned >= TTlsf::kMaximumBlockSize) {
    return 0;
  }
  return aligned < TTlsf::kMinimumBlockSize ? TTlsf::kMinimumBlockSize : aligned;
}

// The class a free block of this size is filed under.
void MappingInsert(std::size_t size, int& firstLevel, int& secondLevel) {
  if (size < kSmallBlockSize) {
    firstLevel = 0;
    secondLevel = static_cast<int>(size / (kSmallBlockSize / TTlsf::kSecondLevelCount));
    return;
  }
  const int last = FindLastSet(size);
  secondLevel = static_cast<int>((size >> (last - kSecondLevelLog2)) ^ (std::size_t(1) << kSecondLevelLog2));
  firstLevel = last - (kFirstLevelShift - 1);
}

// The smallest class all of whose blocks are large enough: the size is rounded up to the next
// class boundary first.
void MappingSearch(std::size_t size, int& firstLevel, int& secondLevel) {
  if (size >= kSmallBlockSize) {
    size += (std::size_t(1) << (FindLastSet(size) - kSecondLevelLog2)) - 1;
  }
  MappingInsert(size, firstLevel, secondLevel);
}

}  // namespace

// Block helpers, a template so that the member functions can instantiate them with the
// class's private header type.
namespace {

template <class TBlock>
struct TBlockOps {
  static std::size_t Size(const TBlock* b) { return b->mSizeAndFlags & ~kFlagBits; }
  static void SetSize(TBlock* b, std::size_t size) {
    b->mSizeAndFlags = size | (b->mSizeAndFlags & kFlagBits);
  }
  static bool IsLast(const TBlock* b) { return Size(b) == 0; }
  static bool IsFree(const TBlock* b) { return (b->mSizeAndFlags & kFreeBit) != 0; }
  static void SetFree(TBlock* b) { b->mSizeAndFlags |= kFreeBit; }
  static void SetUsed(TBlock* b) { b->mSizeAndFlags &= ~kFreeBit; }
  static bool IsPreviousFree(const TBlock* b) { return (b->mSizeAndFlags & kPreviousFreeBit) != 0; }
  static void SetPreviousFree(TBlock* b) { b->mSizeAndFlags |= kPreviousFreeBit; }
  static void SetPreviousUsed(TBlock* b) { b->mSizeAndFlags &= ~kPreviousFreeBit; }

  static TBlock* FromPayload(const void* p) {
    return reinterpret_cast<TBlock*>(const_cast<char*>(static_cast<const char*>(p)) - kPayloadOffset);
  }
  static void* Payload(const TBlock* b) {
    return const_cast<char*>(reinterpret_cast<const char*>(b)) + kPayloadOffset;
  }
  static TBlock* OffsetToBlock(const void* p, std::ptrdiff_t offset) {
    return reinterpret_cast<TBlock*>(const_cast<char*>(static_cast<const char*>(p)) + offset);
  }
  static TBlock* Next(const TBlock* b) {
    return OffsetToBlock(Payload(b), static_cast<std::ptrdiff_t>(Size(b) - kBlockOverhead));
  }
  static TBlock* LinkNext(TBlock* b) {
    TBlock* next = Next(b);
    next->mPreviousPhysical = b;
    return next;
  }
  static void MarkAsFree(TBlock* b) {
    TBlock* next = LinkNext(b);
    SetPreviousFree(next);
    SetFree(b);
  }
  static void MarkAsUsed(TBlock* b) {
    SetPreviousUsed(Next(b));
    SetUsed(b);
  }
  static bool CanSplit(const TBlock* b, std::size_t size) { return Size(b) >= kFullHeaderSize + size; }
  // Cuts the block after `size` payload bytes; the rest becomes a free block.
  static TBlock* Split(TBlock* b, std::size_t size) {
    TBlock* rest = OffsetToBlock(Payload(b), static_cast<std::ptrdiff_t>(size - kBlockOverhead));
    rest->mSizeAndFlags = Size(b) - (size + kBlockOverhead);
    SetSize(b, size);
    MarkAsFree(rest);
    return rest;
  }
  // The previous physical block swallows `b`.
  static TBlock* Absorb(TBlock* previous, TBlock* b) {
    SetSize(previous, Size(previous) + Size(b) + kBlockOverhead);
    LinkNext(previous);
    return previous;
  }
};

}  // namespace

TTlsf::TTlsf() : mNullBlock{}, mFirstLevelBitmap(0), mSecondLevelBitmaps{} {
  mNullBlock.mNextFree = &mNullBlock;
  mNullBlock.mPreviousFree = &mNullBlock;
  for (auto& row : mFreeLists) {
    for (auto& list : row) {
      list = &mNullBlock;
    }
  }
}

TTlsf* TTlsf::Create(void* memory) {
  static_assert(sizeof(TTlsf) == kControlSize, "the control structure has a fixed size");
  if (reinterpret_cast<uintptr_t>(memory) % kAlignment != 0) {
    std::printf("tlsf_create: Memory must be aligned to %u bytes.\n", static_cast<unsigned>(kAlignment));
    return nullptr;
  }
  return ::new (memory) TTlsf();
}

TTlsf* TTlsf::CreateWithRegion(void* memory, std::size_t byteCount) {
  TTlsf* tlsf = Create(memory);
  if (tlsf && byteCount > kControlSize) {
    tlsf->AddRegion(static_cast<char*>(memory) + kControlSize, byteCount - kControlSize);
  }
  return tlsf;
}

bool TTlsf::AddRegion(void* memory, std::size_t byteCount) {
  using Ops = TBlockOps<TBlockHeader>;
  // A region smaller than its overhead wraps around to a huge size and is refused below.
  const std::size_t usable = AlignDown(byteCount - kRegionOverhead, kAlignment);
  if (reinterpret_cast<uintptr_t>(memory) % kAlignment != 0) {
    std::printf("tlsf_add_pool: Memory must be aligned by %u bytes.\n", static_cast<unsigned>(kAlignment));
    return false;
  }
  if (usable < kMinimumBlockSize || usable >= kMaximumBlockSize) {
    std::printf("tlsf_add_pool: Memory size must be between 0x%x and 0x%x00 bytes.\n",
                static_cast<unsigned>(kRegionOverhead + kMinimumBlockSize),
                static_cast<unsigned>(kMaximumBlockSize / 256));
    return false;
  }
  // The first block's header starts one word before the region: its previous-physical word
  // is never touched, because the block is marked as having a used predecessor.
  TBlockHeader* block = Ops::OffsetToBlock(memory, -static_cast<std::ptrdiff_t>(kBlockOverhead));
  block->mSizeAndFlags = usable;
  Ops::SetFree(block);
  InsertBlock(block);
  // The sentinel: a used block of size 0 at the end.
  TBlockHeader* sentinel = Ops::LinkNext(block);
  sentinel->mSizeAndFlags = 0;
  Ops::SetPreviousFree(sentinel);
  return true;
}

void TTlsf::InsertFreeBlock(TBlockHeader* block, int firstLevel, int secondLevel) {
  TBlockHeader* head = mFreeLists[firstLevel][secondLevel];
  block->mNextFree = head;
  block->mPreviousFree = &mNullBlock;
  head->mPreviousFree = block;
  mFreeLists[firstLevel][secondLevel] = block;
  mFirstLevelBitmap |= 1u << firstLevel;
  mSecondLevelBitmaps[firstLevel] |= 1u << secondLevel;
}

void TTlsf::RemoveFreeBlock(TBlockHeader* block, int firstLevel, int secondLevel) {
  TBlockHeader* previous = block->mPreviousFree;
  TBlockHeader* next = block->mNextFree;
  next->mPreviousFree = previous;
  previous->mNextFree = next;
  if (mFreeLists[firstLevel][secondLevel] == block) {
    mFreeLists[firstLevel][secondLevel] = next;
    if (next == &mNullBlock) {
      mSecondLevelBitmaps[firstLevel] &= ~(1u << secondLevel);
      if (mSecondLevelBitmaps[firstLevel] == 0) {
        mFirstLevelBitmap &= ~(1u << firstLevel);
      }
    }
  }
}

void TTlsf::InsertBlock(TBlockHeader* block) {
  int firstLevel, secondLevel;
  MappingInsert(TBlockOps<TBlockHeader>::Size(block), firstLevel, secondLevel);
  InsertFreeBlock(block, firstLevel, secondLevel);
}

void TTlsf::RemoveBlock(TBlockHeader* block) {
  int firstLevel, secondLevel;
  MappingInsert(TBlockOps<TBlockHeader>::Size(block), firstLevel, secondLevel);
  RemoveFreeBlock(block, firstLevel, secondLevel);
}

TTlsf::TBlockHeader* TTlsf::SearchSuitableBlock(int& firstLevel, int& secondLevel) const {
  uint32_t secondMap = mSecondLevelBitmaps[firstLevel] & (~0u << secondLevel);
  if (!secondMap) {
    const uint32_t firstMap = firstLevel + 1 < 32 ? mFirstLevelBitmap & (~0u << (firstLevel + 1)) : 0;
    if (!firstMap) {
      return nullptr;
    }
    firstLevel = FindFirstSet(firstMap);
    secondMap = mSecondLevelBitmaps[firstLevel];
  }
  secondLevel = FindFirstSet(secondMap);
  return mFreeLists[firstLevel][secondLevel];
}

TTlsf::TBlockHeader* TTlsf::LocateFree(std::size_t size) {
  if (!size) {
    return nullptr;
  }
  int firstLevel, secondLevel;
  MappingSearch(size, firstLevel, secondLevel);
  // Requests just below the largest block round up past the last class.
  if (firstLevel >= kFirstLevelCount) {
    return nullptr;
  }
  TBlockHeader* block = SearchSuitableBlock(firstLevel, secondLevel);
  if (!block || block == &mNullBlock) {
    return nullptr;
  }
  RemoveFreeBlock(block, firstLevel, secondLevel);
  return block;
}

void* TTlsf::PrepareUsed(TBlockHeader* block, std::size_t size) {
  if (!block) {
    return nullptr;
  }
  TrimFree(block, size);
  TBlockOps<TBlockHeader>::MarkAsUsed(block);
  return TBlockOps<TBlockHeader>::Payload(block);
}

TTlsf::TBlockHeader* TTlsf::MergePrevious(TBlockHeader* block) {
  using Ops = TBlockOps<TBlockHeader>;
  if (Ops::IsPreviousFree(block)) {
    TBlockHeader* previous = block->mPreviousPhysical;
    RemoveBlock(previous);
    block = Ops::Absorb(previous, block);
  }
  return block;
}

TTlsf::TBlockHeader* TTlsf::MergeNext(TBlockHeader* block) {
  using Ops = TBlockOps<TBlockHeader>;
  TBlockHeader* next = Ops::Next(block);
  if (Ops::IsFree(next)) {
    RemoveBlock(next);
    block = Ops::Absorb(block, next);
  }
  return block;
}

// `block` is free and out of the lists; what it has beyond `size` goes back as a free block.
void TTlsf::TrimFree(TBlockHeader* block, std::size_t size) {
  using Ops = TBlockOps<TBlockHeader>;
  if (Ops::CanSplit(block, size)) {
    TBlockHeader* rest = Ops::Split(block, size);
    Ops::LinkNext(block);
    Ops::SetPreviousFree(rest);
    InsertBlock(rest);
  }
}

// `block` is used; its tail beyond `size` goes back, merged with a free successor.
void TTlsf::TrimUsed(TBlockHeader* block, std::size_t size) {
  using Ops = TBlockOps<TBlockHeader>;
  if (Ops::CanSplit(block, size)) {
    TBlockHeader* rest = Ops::Split(block, size);
    Ops::SetPreviousUsed(rest);
    rest = MergeNext(rest);
    InsertBlock(rest);
  }
}

// Gives the first `size` bytes of a free block (header included) back as a free block and
// returns the block that follows them.
TTlsf::TBlockHeader* TTlsf::TrimFreeLeading(TBlockHeader* block, std::size_t size) {
  using Ops = TBlockOps<TBlockHeader>;
  TBlockHeader* rest = block;
  if (Ops::CanSplit(block, size)) {
    rest = Ops::Split(block, size - kBlockOverhead);
    Ops::SetPreviousFree(rest);
    Ops::LinkNext(block);
    InsertBlock(block);
  }
  return rest;
}

void* TTlsf::Allocate(std::size_t byteCount) {
  const std::size_t size = AdjustRequestSize(byteCount, kAlignment);
  return PrepareUsed(LocateFree(size), size);
}

void* TTlsf::AllocateAligned(std::size_t alignment, std::size_t byteCount) {
  using Ops = TBlockOps<TBlockHeader>;
  if (alignment < kAlignment) {
    alignment = kAlignment;
  }
  if (!IsPowerOfTwo(alignment)) {
    return nullptr;
  }
  const std::size_t size = AdjustRequestSize(byteCount, kAlignment);
  if (!size) {
    return nullptr;
  }
  // A gap in front of the aligned address must hold a whole free block.
  constexpr std::size_t kGapMinimum = kFullHeaderSize;
  std::size_t searchSize = size;
  if (alignment > kAlignment) {
    searchSize = AdjustRequestSize(size + alignment + kGapMinimum, alignment);
    if (!searchSize) {
      return nullptr;
    }
  }
  TBlockHeader* block = LocateFree(searchSize);
  if (!block) {
    return nullptr;
  }
  const auto payload = reinterpret_cast<uintptr_t>(Ops::Payload(block));
  uintptr_t aligned = AlignUp(payload, alignment);
  std::size_t gap = aligned - payload;
  if (gap && gap < kGapMinimum) {
    const std::size_t gapRemaining = kGapMinimum - gap;
    const std::size_t offset = gapRemaining > alignment ? gapRemaining : alignment;
    aligned = AlignUp(aligned + offset, alignment);
    gap = aligned - payload;
  }
  if (gap) {
    block = TrimFreeLeading(block, gap);
  }
  return PrepareUsed(block, size);
}

void* TTlsf::Reallocate(void* pointer, std::size_t byteCount) {
  using Ops = TBlockOps<TBlockHeader>;
  if (pointer && byteCount == 0) {
    Free(pointer);
    return nullptr;
  }
  if (!pointer) {
    return Allocate(byteCount);
  }
  TBlockHeader* block = Ops::FromPayload(pointer);
  TBlockHeader* next = Ops::Next(block);
  const std::size_t currentSize = Ops::Size(block);
  const std::size_t combinedSize = currentSize + Ops::Size(next) + kBlockOverhead;
  const std::size_t size = AdjustRequestSize(byteCount, kAlignment);
  if (!size) {
    return nullptr;
  }
  if (size > currentSize && (!Ops::IsFree(next) || size > combinedSize)) {
    void* moved = Allocate(byteCount);
    if (moved) {
      std::memcpy(moved, pointer, currentSize < byteCount ? currentSize : byteCount);
      Free(pointer);
    }
    return moved;
  }
  if (size > currentSize) {
    MergeNext(block);
    Ops::MarkAsUsed(block);
  }
  TrimUsed(block, size);
  return pointer;
}

void TTlsf::Free(void* pointer) {
  using Ops = TBlockOps<TBlockHeader>;
  if (!pointer) {
    return;
  }
  TBlockHeader* block = Ops::FromPayload(pointer);
  Ops::MarkAsFree(block);
  block = MergePrevious(block);
  block = MergeNext(block);
  InsertBlock(block);
}

std::size_t TTlsf::BlockSize(const void* pointer) {
  return pointer ? TBlockOps<TBlockHeader>::Size(TBlockOps<TBlockHeader>::FromPayload(pointer)) : 0;
}

bool TTlsf::CheckIntegrity() const {
  using Ops = TBlockOps<TBlockHeader>;
  for (int first = 0; first < kFirstLevelCount; ++first) {
    const bool firstBit = (mFirstLevelBitmap & (1u << first)) != 0;
    if (firstBit != (mSecondLevelBitmaps[first] != 0)) {
      return false;
    }
    for (int second = 0; second < kSecondLevelCount; ++second) {
      const bool secondBit = (mSecondLevelBitmaps[first] & (1u << second)) != 0;
      const TBlockHeader* block = mFreeLists[first][second];
      if (secondBit != (block != &mNullBlock)) {
        return false;
      }
      for (; block != &mNullBlock; block = block->mNextFree) {
        int f, s;
        MappingInsert(Ops::Size(block), f, s);
        const TBlockHeader* next = Ops::Next(block);
        if (!Ops::IsFree(block) || Ops::IsPreviousFree(block) || Ops::IsFree(next) ||
            !Ops::IsPreviousFree(next) || next->mPreviousPhysical != block || f != first || s != second) {
          return false;
        }
      }
    }
  }
  return true;
}

void TTlsf::WalkRegion(void* regionMemory, TBlockVisitor visitor, void* context) {
  using Ops = TBlockOps<TBlockHeader>;
  TBlockHeader* block = Ops::OffsetToBlock(regionMemory, -static_cast<std::ptrdiff_t>(kBlockOverhead));
  while (block && !Ops::IsLast(block)) {
    visitor(Ops::Payload(block), Ops::Size(block), !Ops::IsFree(block), context);
    block = Ops::Next(block);
  }
}
