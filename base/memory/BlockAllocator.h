#pragma once

// TBlockAllocator: a pool of equally sized object slots, taken from blocks of 16 slots. The
// document model is full of small objects of one size (the elements of an observable list,
// pattern lines), and a slot costs a pointer bump instead of a heap allocation.
//
// A block is one framework allocation: a 24-byte header {older block, newer block, live
// objects} and 16 slots. Each slot holds the address of its block in the 8 bytes just before
// the object, so that Free finds the block in constant time. Slots start 16 bytes apart at a
// 16-byte boundary, like every block of the framework allocator: doubles, pointers, atomics
// and SSE values inside the objects are naturally aligned.
//
// The newest block is the current one; slots are handed out from it in order and a freed slot
// is not reused before its whole block empties. An emptied older block is freed at once; an
// emptied current block starts again from its first slot.
//
// No lock: an allocator belongs to the thread that owns its list (in practice the GUI role).
// Destroying it frees the current block only, so every object must have been freed before.
//
//   TBlockObjectAllocator<TPatternLine> lines;
//   TPatternLine* line = lines.New();
//   lines.Delete(line);

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "base/text/TypeNames.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <utility>

class TBlockAllocator : public TReferenceCountable {
public:
  static constexpr int kSlotsPerBlock = 16;
  // The alignment of every object and the granularity of the slot stride.
  static constexpr std::size_t kObjectAlignment = 16;
  // {older block, newer block, live object count}.
  static constexpr std::size_t kBlockHeaderSize = 24;
  // The back pointer in front of every object.
  static constexpr std::size_t kBackPointerSize = 8;

  // Allocates the first block at once; throws TOutOfMemoryException when that fails.
  TBlockAllocator(const TString& typeName, std::size_t objectSize);
  ~TBlockAllocator() override;
  TBlockAllocator(const TBlockAllocator&) = delete;
  TBlockAllocator& operator=(const TBlockAllocator&) = delete;

  // An uninitialised slot of SlotSize() bytes, 16-byte aligned. Throws TOutOfMemoryException
  // when a new block is needed and cannot be had.
  void* Allocate();
  // Gives back a slot that Allocate returned.
  void Free(void* slot);

  const TString& TypeName() const { return mTypeName; }
  // The bytes an object may use: its size rounded up so that back pointer and object together
  // fill a multiple of 16 bytes.
  std::size_t SlotSize() const { return mSlotSize; }
  // Back pointer plus slot.
  std::size_t SlotStride() const { return mSlotSize + kBackPointerSize; }
  // The size of one block allocation.
  std::size_t BlockSize() const { return kBlockHeaderSize + kSlotsPerBlock * SlotStride(); }

  // Diagnosis and tests: the number of blocks in the chain, and how many slots of the current
  // block have been handed out (0..16).
  int BlockCount() const;
  int UsedSlotsOfCurrentBlock() const { return mUsedSlots; }

private:
  struct TBlock;
  TBlock* NewBlock();

  TString mTypeName;
  std::size_t mSlotSize;
  TBlock* mCurrent = nullptr;
  int mUsedSlots = 0;
};

// The typed pool: allocation is a slot followed by construction in place, release is
// destruction followed by TBlockAllocator::Free.
template <class T>
class TBlockObjectAllocator : public TBlockAllocator {
  static_assert(alignof(T) <= kObjectAlignment, "the slots are 16-byte aligned");

public:
  TBlockObjectAllocator() : TBlockAllocator(CppTypeNameOf(typeid(T)), sizeof(T)) {}

  template <class... TArguments>
  T* New(TArguments&&... arguments) {
    void* slot = Allocate();
    try {
      return ::new (slot) T(std::forward<TArguments>(arguments)...);
    } catch (...) {
      Free(slot);
      throw;
    }
  }

  void Delete(T* object) {
    if (object) {
      object->~T();
      Free(object);
    }
  }
};
