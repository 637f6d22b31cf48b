/*
 * Bumps an index through the newest block and gets memory back by whole blocks. Each block counts
 * its live objects, and the Free that brings the count to zero either rewinds the current block or
 * cuts an older one out of the doubly linked chain that mCurrent heads. The back pointer written
 * by Allocate is what leads Free to the right count, so nothing may overwrite the bytes in front
 * of an object.
 */
#include "base/memory/BlockAllocator.h"

#include "base/core/Memory.h"

struct TBlockAllocator::TBlock {
  TBlock* mOlder;
  TBlock* mNewer;
  int64_t mLiveCount;
};

namespace {

std::size_t RoundedSlotSize(std::size_t objectSize) {
  if (objectSize == 0) {
    objectSize = 1;
  }
  const std::size_t a = TBlockAllocator::kObjectAlignment;
  // The sum of back pointer and object is what gets rounded, not the object alone: 20 bytes give
  // (20 + 8 + 15) & ~15 = 32, leaving a slot of 24.
  const std::size_t stride = (objectSize + TBlockAllocator::kBackPointerSize + a - 1) & ~(a - 1);
  return stride - TBlockAllocator::kBackPointerSize;
}

}  // namespace

TBlockAllocator::TBlockAllocator(const TString& typeName, std::size_t objectSize)
    : mTypeName(typeName), mSlotSize(RoundedSlotSize(objectSize)) {
  static_assert(sizeof(TBlock) == kBlockHeaderSize);
  // The first object lies at header + back pointer, which must be a 16-byte boundary.
  static_assert((kBlockHeaderSize + kBackPointerSize) % kObjectAlignment == 0);
  mCurrent = NewBlock();
}

TBlockAllocator::~TBlockAllocator() { FreeMemory(mCurrent); }

TBlockAllocator::TBlock* TBlockAllocator::NewBlock() {
  auto* block = static_cast<TBlock*>(AllocateMemory(BlockSize()));
  block->mOlder = nullptr;
  block->mNewer = nullptr;
  block->mLiveCount = 0;
  return block;
}

void* TBlockAllocator::Allocate() {
  if (mUsedSlots == kSlotsPerBlock) {
    // NewBlock may throw. The links and mUsedSlots change only after it has succeeded, so a failed
    // call leaves the pool as it was.
    TBlock* block = NewBlock();
    block->mOlder = mCurrent;
    mCurrent->mNewer = block;
    mCurrent = block;
    mUsedSlots = 0;
  }
  char* slot = reinterpret_cast<char*>(mCurrent) + kBlockHeaderSize +
               static_cast<std::size_t>(mUsedSlots) * SlotStride();
  *reinterpret_cast<TBlock**>(slot) = mCurrent;
  ++mCurrent->mLiveCount;
  ++mUsedSlots;
  return slot + kBackPointerSize;
}

void TBlockAllocator::Free(void* object) {
  if (!object) {
    return;
  }
  TBlock* block = *reinterpret_cast<TBlock**>(static_cast<char*>(object) - kBackPointerSize);
  if (--block->mLiveCount > 0) {
    return;
  }
  if (block == mCurrent) {
    // The whole block is handed out again from its first slot.
    mUsedSlots = 0;
    return;
  }
  // An older block: the current block is always newer, so mNewer is set.
  block->mNewer->mOlder = block->mOlder;
  if (block->mOlder) {
    block->mOlder->mNewer = block->mNewer;
  }
  FreeMemory(block);
}

int TBlockAllocator::BlockCount() const {
  int count = 0;
  for (const TBlock* block = mCurrent; block; block = block->mOlder) {
    ++count;
  }
  return count;
}
