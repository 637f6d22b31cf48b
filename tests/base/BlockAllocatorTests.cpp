#include "base/memory/BlockAllocator.h"

#include "base/text/ReadableException.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

struct TBlockTestObject {
  static inline int sLive = 0;
  explicit TBlockTestObject(int value) : mValue(value) { ++sLive; }
  ~TBlockTestObject() { --sLive; }
  int mValue;
};

struct TThrowingBlockObject {
  TThrowingBlockObject() { throw std::runtime_error("refused"); }
};

// The members that a misaligned slot would break: UBSan checks every access below.
struct TAlignmentProbe {
  char mTag;
  double mValue;
  void* mPointer;
  std::atomic<int64_t> mCounter;
  alignas(16) float mVector[4];
};

namespace {

uintptr_t BlockAddress(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(BlockAllocatorTest, TheSeventeenthAllocationStartsABlockAndAnEmptiedOlderBlockIsFreed) {
  TBlockAllocator allocator(TString("Test"), 13);
  std::vector<void*> first;
  for (int i = 0; i < TBlockAllocator::kSlotsPerBlock; ++i) {
    first.push_back(allocator.Allocate());
  }
  EXPECT_EQ(allocator.BlockCount(), 1);
  EXPECT_EQ(allocator.UsedSlotsOfCurrentBlock(), 16);

  void* seventeenth = allocator.Allocate();
  EXPECT_EQ(allocator.BlockCount(), 2);
  EXPECT_EQ(allocator.UsedSlotsOfCurrentBlock(), 1);

  for (std::size_t i = 0; i + 1 < first.size(); ++i) {
    allocator.Free(first[i]);
  }
  EXPECT_EQ(allocator.BlockCount(), 2) << "one object still lives in the older block";
  allocator.Free(first.back());
  EXPECT_EQ(allocator.BlockCount(), 1);
  allocator.Free(seventeenth);
}

TEST(BlockAllocatorTest, AnEmptiedMiddleBlockIsUnlinkedFromBothNeighbours) {
  TBlockAllocator allocator(TString("Test"), 8);
  std::vector<void*> slots;
  for (int i = 0; i < 3 * TBlockAllocator::kSlotsPerBlock; ++i) {
    slots.push_back(allocator.Allocate());
  }
  ASSERT_EQ(allocator.BlockCount(), 3);
  for (int i = 16; i < 32; ++i) {
    allocator.Free(slots[i]);
  }
  EXPECT_EQ(allocator.BlockCount(), 2);
  for (int i = 0; i < 16; ++i) {
    allocator.Free(slots[i]);
  }
  EXPECT_EQ(allocator.BlockCount(), 1);
  for (int i = 32; i < 48; ++i) {
    allocator.Free(slots[i]);
  }
  EXPECT_EQ(allocator.BlockCount(), 1);
  EXPECT_EQ(allocator.UsedSlotsOfCurrentBlock(), 0);
}

TEST(BlockAllocatorTest, AnEmptiedCurrentBlockHandsOutItsFirstSlotAgain) {
  TBlockAllocator allocator(TString("Test"), 32);
  void* a = allocator.Allocate();
  void* b = allocator.Allocate();
  void* c = allocator.Allocate();
  allocator.Free(b);
  // A slot freed while others live in the block is not reused.
  void* d = allocator.Allocate();
  EXPECT_NE(d, b);
  allocator.Free(a);
  allocator.Free(c);
  allocator.Free(d);
  EXPECT_EQ(allocator.UsedSlotsOfCurrentBlock(), 0);
  void* again = allocator.Allocate();
  EXPECT_EQ(again, a);
  allocator.Free(again);
}

TEST(BlockAllocatorTest, SlotsAreSixteenByteAlignedWhateverTheObjectSize) {
  struct TCase {
    std::size_t mObjectSize;
    std::size_t mSlotSize;
  };
  // Back pointer and object fill a multiple of 16 bytes.
  const TCase cases[] = {{1, 8}, {4, 8}, {8, 8}, {9, 24}, {13, 24}, {16, 24}, {24, 24}, {25, 40}, {100, 104}};
  for (const TCase& c : cases) {
    TBlockAllocator allocator(TString("Test"), c.mObjectSize);
    EXPECT_EQ(allocator.SlotSize(), c.mSlotSize) << c.mObjectSize;
    EXPECT_EQ(allocator.BlockSize(), 24 + 16 * (8 + c.mSlotSize)) << c.mObjectSize;
    std::vector<void*> slots;
    for (int i = 0; i < 20; ++i) {
      slots.push_back(allocator.Allocate());
      EXPECT_EQ(BlockAddress(slots.back()) % 16, 0u) << "object size " << c.mObjectSize << ", slot " << i;
    }
    for (std::size_t i = 1; i < 16; ++i) {
      EXPECT_EQ(BlockAddress(slots[i]) - BlockAddress(slots[i - 1]), allocator.SlotStride());
    }
    for (void* slot : slots) {
      allocator.Free(slot);
    }
  }
}

TEST(BlockAllocatorTest, ObjectsWithDoublesPointersAndAtomicsWorkInEverySlot) {
  TBlockObjectAllocator<TAlignmentProbe> allocator;
  std::vector<TAlignmentProbe*> probes;
  for (int i = 0; i < 40; ++i) {
    TAlignmentProbe* probe = allocator.New();
    probe->mTag = static_cast<char>(i);
    probe->mValue = i * 0.5;
    probe->mPointer = probe;
    probe->mCounter.store(i);
    probe->mCounter.fetch_add(1);
    probe->mVector[0] = 1.0f;
    EXPECT_EQ(BlockAddress(&probe->mValue) % alignof(double), 0u);
    EXPECT_EQ(BlockAddress(&probe->mCounter) % alignof(std::atomic<int64_t>), 0u);
    EXPECT_EQ(BlockAddress(probe->mVector) % 16, 0u);
    probes.push_back(probe);
  }
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(probes[i]->mValue, i * 0.5);
    EXPECT_EQ(probes[i]->mCounter.load(), i + 1);
    EXPECT_EQ(probes[i]->mPointer, probes[i]);
    allocator.Delete(probes[i]);
  }
}

TEST(BlockAllocatorTest, TypedAllocationConstructsInPlaceAndReleaseDestroys) {
  TBlockObjectAllocator<TBlockTestObject> allocator;
  EXPECT_EQ(allocator.TypeName(), TString("TBlockTestObject"));
  TBlockTestObject* object = allocator.New(42);
  EXPECT_EQ(object->mValue, 42);
  EXPECT_EQ(TBlockTestObject::sLive, 1);
  allocator.Delete(object);
  EXPECT_EQ(TBlockTestObject::sLive, 0);
  EXPECT_EQ(allocator.UsedSlotsOfCurrentBlock(), 0);
}

TEST(BlockAllocatorTest, AConstructorThatThrowsGivesItsSlotBack) {
  TBlockObjectAllocator<TThrowingBlockObject> allocator;
  EXPECT_THROW(allocator.New(), std::runtime_error);
  EXPECT_EQ(allocator.UsedSlotsOfCurrentBlock(), 0);
}

TEST(BlockAllocatorTest, ExhaustedMemoryThrowsOutOfMemoryAndLeavesTheAllocatorUsable) {
  {
    TestEnvironment::TScopedExhaustedMemory exhausted;
    EXPECT_THROW(TBlockAllocator(TString("Test"), 8), TOutOfMemoryException);
  }
  TBlockAllocator allocator(TString("Test"), 8);
  std::vector<void*> slots;
  for (int i = 0; i < 16; ++i) {
    slots.push_back(allocator.Allocate());
  }
  {
    TestEnvironment::TScopedExhaustedMemory exhausted;
    EXPECT_THROW(allocator.Allocate(), TOutOfMemoryException);
  }
  EXPECT_EQ(allocator.BlockCount(), 1);
  slots.push_back(allocator.Allocate());
  EXPECT_EQ(allocator.BlockCount(), 2);
  for (void* slot : slots) {
    allocator.Free(slot);
  }
}

}  // namespace
