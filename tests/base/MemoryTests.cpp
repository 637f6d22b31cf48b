#include "base/core/Memory.h"
#include "base/log/Log.h"
#include "base/text/ReadableException.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using TestEnvironment::TScopedExhaustedMemory;
using TestEnvironment::TScopedFailingHeap;

bool IsAligned(const void* pointer, std::size_t alignment) {
  return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

// Every test starts with the reserve as the library's load leaves it, and leaves it so. The
// process's log is made first, on the heap: made by the reserve's warning while a test fails the
// heap, it would lie inside the reserve, which the next set-up wipes.
class MemoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    TLog::Instance();
    SetUpEmergencyReserve();
  }
  void TearDown() override { SetUpEmergencyReserve(); }
};

TEST_F(MemoryTest, ZeroBytesYieldNullWithoutAnException) {
  EXPECT_EQ(AllocateMemory(0), nullptr);
  EXPECT_EQ(AllocateAlignedMemory(0, 64), nullptr);
  EXPECT_EQ(AllocateFromEmergencyReserve(0), nullptr);
  void* block = AllocateMemory(10);
  EXPECT_EQ(ReallocateMemory(block, 0), nullptr);
  FreeMemory(nullptr);
  FreeAlignedMemory(nullptr);
}

TEST_F(MemoryTest, AtLoadTheReserveIsOneFreeBlockFilledWithFC) {
  const TEmergencyReserveState state = EmergencyReserveState();
  EXPECT_FALSE(state.mWarned);
  EXPECT_TRUE(state.mHoldsSpareBlock);
  EXPECT_EQ(state.mFreeBytes, kEmergencyReserveSize - kEmergencyBlockHeaderSize);
  auto* block = static_cast<unsigned char*>(AllocateFromEmergencyReserve(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(block[i], 0xFC) << i;
  }
  FreeMemory(block);
}

// Whether each page of [begin, begin + length) is resident; begin on a page boundary.
std::vector<bool> ResidentPages(const unsigned char* begin, std::size_t length) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags((length + page - 1) / page);
  std::vector<bool> resident(flags.size(), false);
  if (::mincore(const_cast<unsigned char*>(begin), length, flags.data()) == 0) {
    for (std::size_t index = 0; index < flags.size(); ++index) {
      resident[index] = (flags[index] & 1) != 0;
    }
  }
  return resident;
}

// The fill reaches the region's pages only as blocks are taken: an idle reserve costs the
// process one page of resident memory, a block the pages up to its end, and each byte handed
// out still reads 0xFC.
TEST_F(MemoryTest, TheReservesPagesBecomeResidentOnlyAsBlocksReachThem) {
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kBlock = 64 * 1024;
  auto* block = static_cast<unsigned char*>(AllocateFromEmergencyReserve(kBlock));
  ASSERT_NE(block, nullptr);
  // The first block of a fresh reserve lies behind the region's first header.
  const unsigned char* region = block - kEmergencyBlockHeaderSize;
  ASSERT_EQ(reinterpret_cast<uintptr_t>(region) % kPage, 0u);
  const std::vector<bool> resident = ResidentPages(region, kEmergencyReserveSize);
  ASSERT_EQ(resident.size(), kEmergencyReserveSize / kPage);
  std::size_t residentCount = 0;
  for (const bool page : resident) {
    residentCount += page ? 1 : 0;
  }
  // The block, its header and the free header behind it: 17 pages.
  EXPECT_TRUE(resident[0]);
  EXPECT_TRUE(resident[kBlock / kPage]);
  EXPECT_EQ(residentCount, kBlock / kPage + 1);
  for (std::size_t i = 0; i < kBlock; ++i) {
    ASSERT_EQ(block[i], 0xFC) << i;
  }

  // The block written and freed, a larger block from the same start reads what was written
  // there, the free header that stood behind it, and 0xFC beyond, as in a region filled whole
  // at load.
  std::memset(block, 0x22, kBlock);
  FreeMemory(block);
  auto* larger = static_cast<unsigned char*>(AllocateFromEmergencyReserve(2 * kBlock));
  ASSERT_EQ(larger, block);
  EXPECT_EQ(larger[kBlock - 1], 0x22);
  for (std::size_t i = kBlock + kEmergencyBlockHeaderSize; i < 2 * kBlock; ++i) {
    ASSERT_EQ(larger[i], 0xFC) << i;
  }
  FreeMemory(larger);

  // A set-up again starts over from untouched pages.
  SetUpEmergencyReserve();
  const std::vector<bool> fresh = ResidentPages(region, kEmergencyReserveSize);
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), true), 1);
}

TEST_F(MemoryTest, WithAFailingHeapSmallRequestsComeFromTheReserve) {
  const TScopedFailingHeap failingHeap;
  // 1 MiB or more fails although the reserve has room.
  EXPECT_THROW(AllocateMemory(kEmergencyReserveRequestLimit), TOutOfMemoryException);
  EXPECT_THROW(AllocateAlignedMemory(kEmergencyReserveRequestLimit, 16), TOutOfMemoryException);

  void* largest = AllocateMemory(kEmergencyReserveRequestLimit - 1);
  EXPECT_TRUE(IsEmergencyReserveBlock(largest));
  EXPECT_TRUE(IsAligned(largest, kFrameworkAlignment));
  EXPECT_GE(EmergencyBlockSize(largest), kEmergencyReserveRequestLimit - 1);
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{8}, std::size_t{17}, std::size_t{100}, std::size_t{4095}}) {
    void* block = AllocateMemory(size);
    EXPECT_TRUE(IsEmergencyReserveBlock(block)) << size;
    EXPECT_TRUE(IsAligned(block, 16)) << size;
    std::memset(block, 0x11, size);
    FreeMemory(block);
  }
  FreeMemory(largest);
}

TEST_F(MemoryTest, TheFirstReserveAllocationGivesBackTheSpareBlockOnce) {
  void* first = AllocateFromEmergencyReserve(32);
  TEmergencyReserveState state = EmergencyReserveState();
  EXPECT_TRUE(state.mWarned);
  EXPECT_FALSE(state.mHoldsSpareBlock);
  void* second = AllocateFromEmergencyReserve(32);
  state = EmergencyReserveState();
  EXPECT_TRUE(state.mWarned);
  EXPECT_FALSE(state.mHoldsSpareBlock);
  FreeMemory(first);
  FreeMemory(second);
  // Never reset: the reserve stays "in use".
  EXPECT_TRUE(EmergencyReserveState().mWarned);
}

TEST_F(MemoryTest, WhenBothAreExhaustedAllocationThrows) {
  const TScopedExhaustedMemory exhausted;
  EXPECT_THROW(AllocateMemory(1), TOutOfMemoryException);
  EXPECT_THROW(AllocateAlignedMemory(1, 16), TOutOfMemoryException);
  EXPECT_EQ(AllocateFromEmergencyReserve(1), nullptr);
}

TEST_F(MemoryTest, AdjacentFreedBlocksAreMergedByTheNextAllocation) {
  void* a = AllocateFromEmergencyReserve(64);
  void* b = AllocateFromEmergencyReserve(96);
  void* fence = AllocateFromEmergencyReserve(16);
  EXPECT_EQ(static_cast<char*>(b), static_cast<char*>(a) + 64 + kEmergencyBlockHeaderSize);
  FreeMemory(a);
  FreeMemory(b);
  // a's and b's bytes plus b's former header.
  void* merged = AllocateFromEmergencyReserve(64 + 96);
  EXPECT_EQ(merged, a);
  EXPECT_EQ(EmergencyBlockSize(merged), 64u + 96u + kEmergencyBlockHeaderSize);
  FreeMemory(merged);
  FreeMemory(fence);
}

TEST_F(MemoryTest, AFreeBlockIsTakenWholeWhenOnlyAHeaderWouldRemain) {
  void* a = AllocateFromEmergencyReserve(64);
  void* fence = AllocateFromEmergencyReserve(16);
  FreeMemory(a);
  // 64 = 48 + a header: the block is used whole.
  void* whole = AllocateFromEmergencyReserve(48);
  EXPECT_EQ(whole, a);
  EXPECT_EQ(EmergencyBlockSize(whole), 64u);
  FreeMemory(whole);
  // A request of the block's own size leaves no room for the header after it: it goes on.
  void* skipped = AllocateFromEmergencyReserve(64);
  EXPECT_NE(skipped, a);
  EXPECT_GT(skipped, fence);
  // Sizes round up to 16: 49 bytes need the whole 64 plus a header too.
  void* rounded = AllocateFromEmergencyReserve(49);
  EXPECT_NE(rounded, a);
  FreeMemory(skipped);
  FreeMemory(rounded);
  FreeMemory(fence);
}

TEST_F(MemoryTest, ReleasingABlockTwiceLeavesItFree) {
  void* block = AllocateFromEmergencyReserve(64);
  FreeMemory(block);
  const std::size_t freeBytes = EmergencyReserveState().mFreeBytes;
  FreeMemory(block);
  EXPECT_EQ(EmergencyReserveState().mFreeBytes, freeBytes);
  EXPECT_EQ(AllocateFromEmergencyReserve(64), block);
  FreeMemory(block);
}

TEST_F(MemoryTest, FreesAfterTheLibraryWasDetachedTouchNothing) {
  void* block = AllocateFromEmergencyReserve(64);
  const std::size_t freeBefore = EmergencyReserveState().mFreeBytes;
  DetachModule();
  FreeMemory(block);
  FreeAlignedMemory(block);
  AttachModule();
  EXPECT_EQ(EmergencyReserveState().mFreeBytes, freeBefore);
  FreeMemory(block);
  EXPECT_EQ(EmergencyReserveState().mFreeBytes, freeBefore + 64);
}

TEST_F(MemoryTest, AlignedReserveBlocksKeepTheirDistanceAndAreReleasedWhole) {
  const TScopedFailingHeap failingHeap;
  for (const std::size_t alignment : {std::size_t{4}, std::size_t{16}, std::size_t{64}, std::size_t{4096}}) {
    const std::size_t wanted = alignment < 16 ? 16 : alignment;
    auto* aligned = static_cast<unsigned char*>(AllocateAlignedMemory(100, alignment));
    ASSERT_TRUE(IsEmergencyReserveBlock(aligned)) << alignment;
    EXPECT_TRUE(IsAligned(aligned, wanted)) << alignment;
    int32_t distance;
    std::memcpy(&distance, aligned - 4, sizeof(distance));
    EXPECT_GE(distance, 4) << alignment;
    unsigned char* start = aligned - distance;
    EXPECT_GE(EmergencyBlockSize(start), 100 + wanted + 4) << alignment;
    std::memset(aligned, 0x22, 100);
    FreeAlignedMemory(aligned);
    // The released block is the first fit again for the same request.
    void* again = AllocateFromEmergencyReserve(100 + wanted + 4);
    EXPECT_EQ(again, start) << alignment;
    FreeMemory(again);
  }
}

TEST_F(MemoryTest, ReserveBlocksResizeInsideTheReserve) {
  unsigned char* block;
  {
    const TScopedFailingHeap failingHeap;
    block = static_cast<unsigned char*>(AllocateMemory(100));
    ASSERT_TRUE(IsEmergencyReserveBlock(block));
    for (int i = 0; i < 100; ++i) {
      block[i] = static_cast<unsigned char>(i);
    }
  }
  // The heap works again, yet the block stays in the reserve.
  auto* grown = static_cast<unsigned char*>(ReallocateMemory(block, 300));
  EXPECT_TRUE(IsEmergencyReserveBlock(grown));
  EXPECT_NE(grown, block);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(grown[i], i);
  }
  auto* shrunk = static_cast<unsigned char*>(ReallocateMemory(grown, 20));
  EXPECT_TRUE(IsEmergencyReserveBlock(shrunk));
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(shrunk[i], i);
  }
  {
    const TScopedExhaustedMemory exhausted;
    // No room: the old block stays as it was.
    EXPECT_THROW(ReallocateMemory(shrunk, 5000), TOutOfMemoryException);
    EXPECT_EQ(shrunk[19], 19);
  }
  EXPECT_EQ(ReallocateMemory(shrunk, 0), nullptr);
}

TEST_F(MemoryTest, AFailingHeapResizeKeepsTheBlock) {
  auto* block = static_cast<unsigned char*>(AllocateMemory(64));
  ASSERT_FALSE(IsEmergencyReserveBlock(block));
  block[63] = 7;
  {
    const TScopedFailingHeap failingHeap;
    EXPECT_THROW(ReallocateMemory(block, 1000), TOutOfMemoryException);
  }
  EXPECT_EQ(block[63], 7);
  FreeMemory(block);
}

}  // namespace
