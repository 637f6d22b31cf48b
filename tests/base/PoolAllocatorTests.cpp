/*
 * Exercises a memory pool that serves blocks from preallocated regions and can be given more of
 * them. The tests follow the pool's own counts: Used rises and falls with the recorded block
 * sizes, and Total and Regions grow with AddPool. Failure is covered in two forms, a null result
 * when no region can serve a request and an exception when the system has no memory for a region.
 * The last tests cover AllocateOrGrow, which logs, adds a region and tries again, and the rule for
 * that region's size.
 */
#include "base/memory/PreallocatedMemoryPool.h"

#include "base/core/LogEntry.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The log observer is a plain function and carries no state of its own, so the entries live in a
// static that outlasts a single test. A test has to clear it before it starts to record.
std::vector<std::pair<std::u16string, std::u16string>>& LoggedEntries() {
  static std::vector<std::pair<std::u16string, std::u16string>> entries;
  return entries;
}

void RecordLogEntry(const TString& category, const TString& text) {
  LoggedEntries().emplace_back(category.Chars(), text.Chars());
}

TEST(PoolAllocatorTest, ANewPoolHoldsItsFirstRegionAndUsesNothing) {
  TPreallocatedMemoryPool pool(TPreallocatedMemoryPool::kPhraseScriptPoolName, 64 * 1024);
  EXPECT_STREQ(pool.Name(), "#PhraseScriptProcessor");
  EXPECT_STREQ(TPreallocatedMemoryPool::kFormulaDevicePoolName, "#FormulatMetaDspDevice");
  EXPECT_EQ(pool.InitialSize(), 64u * 1024);
  EXPECT_EQ(pool.Total(), 64u * 1024);
  EXPECT_EQ(pool.Used(), 0u);
  ASSERT_EQ(pool.Regions().size(), 1u);
  EXPECT_EQ(pool.Regions()[0].mSize, 64u * 1024);
  EXPECT_GE(pool.Regions().capacity(), 128u);
}

TEST(PoolAllocatorTest, UsedFollowsTheRecordedBlockSizes) {
  TPreallocatedMemoryPool pool("#Test", 16 * 1024);
  void* one = pool.Allocate(1);
  // Used counts block sizes, not requested bytes: 1 byte takes a block of 24, 100 bytes take 104
  // and 50 bytes take 56, the last two being the next multiples of 8.
  EXPECT_EQ(pool.Used(), 24u);
  void* hundred = pool.Allocate(100);
  EXPECT_EQ(pool.Used(), 24u + 104u);
  void* aligned = pool.AllocateAligned(50, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
  EXPECT_EQ(pool.Used(), 24u + 104u + 56u);

  void* grown = pool.Reallocate(hundred, 1000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(pool.Used(), 24u + 1000u + 56u);
  // Reallocating to size 0 frees the block and returns null, so its 1000 bytes leave the count.
  EXPECT_EQ(pool.Reallocate(grown, 0), nullptr);
  EXPECT_EQ(pool.Used(), 24u + 56u);
  // Null here means failure, unlike the null for size 0: the old block stays allocated and keeps
  // its 24 bytes, so it still has to be freed below.
  EXPECT_EQ(pool.Reallocate(one, 100000), nullptr) << "does not fit";
  EXPECT_EQ(pool.Used(), 24u + 56u);
  pool.Free(one);
  pool.Free(aligned);
  pool.Free(nullptr);
  EXPECT_EQ(pool.Used(), 0u);
  EXPECT_TRUE(pool.CheckIntegrity());
}

TEST(PoolAllocatorTest, AddedRegionsServeRequestsTheFirstCannot) {
  TPreallocatedMemoryPool pool("#Test", 4096);
  EXPECT_EQ(pool.Allocate(10000), nullptr);
  pool.AddPool(16 * 1024);
  EXPECT_EQ(pool.Total(), 4096u + 16 * 1024);
  EXPECT_EQ(pool.Regions().size(), 2u);
  void* block = pool.Allocate(10000);
  ASSERT_NE(block, nullptr);
  const auto& region = pool.Regions()[1];
  // The address has to lie inside the second region, because the first has just refused the same
  // size.
  EXPECT_GE(static_cast<char*>(block), static_cast<char*>(region.mStart));
  EXPECT_LT(static_cast<char*>(block), static_cast<char*>(region.mStart) + region.mSize);
  pool.Free(block);
}

TEST(PoolAllocatorTest, ARefusedRegionIsRecordedAndCountedButGivesNoMemory) {
  TPreallocatedMemoryPool pool("#Test", 0);
  testing::internal::CaptureStdout();
  // One byte less than the minimum of 0x28, which is 40. The refusal is printed to standard
  // output, hence the capture.
  pool.AddPool(39);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "tlsf_add_pool: Memory size must be between 0x28 and 0x100000000 bytes.\n");
  // The constructor records a region even for size 0, so the refused one is the second.
  EXPECT_EQ(pool.Regions().size(), 2u);
  EXPECT_EQ(pool.Total(), 39u);
  EXPECT_EQ(pool.Allocate(1), nullptr);

  testing::internal::CaptureStdout();
  pool.AddPool(40);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The refused 39 bytes stay in the total: 39 + 40 = 79, although just the 40 can serve requests.
  EXPECT_EQ(pool.Total(), 79u);
  void* block = pool.Allocate(1);
  EXPECT_NE(block, nullptr);
  pool.Free(block);
}

TEST(PoolAllocatorTest, ExhaustedMemoryThrowsOutOfMemoryOnCreationAndGrowth) {
  {
    TestEnvironment::TScopedExhaustedMemory exhausted;
    EXPECT_THROW(TPreallocatedMemoryPool("#Test", 4096), TOutOfMemoryException);
  }
  TPreallocatedMemoryPool pool("#Test", 4096);
  {
    TestEnvironment::TScopedExhaustedMemory exhausted;
    EXPECT_THROW(pool.AddPool(4096), TOutOfMemoryException);
  }
  // A growth that throws leaves the pool as it was, with neither the total nor the region list
  // changed.
  EXPECT_EQ(pool.Total(), 4096u);
  EXPECT_EQ(pool.Regions().size(), 1u);
}

TEST(PoolAllocatorTest, EmergencyGrowthLogsAddsARegionAndRetriesOnce) {
  TPreallocatedMemoryPool pool(TPreallocatedMemoryPool::kFormulaDevicePoolName, 4096);
  LoggedEntries().clear();
  SetLogEntryObserver(&RecordLogEntry);
  void* fits =
      pool.AllocateOrGrow(100, 8, TPreallocatedMemoryPool::kFormulaDeviceRegionSize, TString("Formula"),
                          TString("Running out of preallocated memory. Doing a forced emergency alloc..."));
  EXPECT_TRUE(LoggedEntries().empty());
  void* grown =
      pool.AllocateOrGrow(20000, 8, TPreallocatedMemoryPool::kFormulaDeviceRegionSize, TString("Formula"),
                          TString("Running out of preallocated memory. Doing a forced emergency alloc..."));
  // The observer is taken off before the first assertion that can leave the test, so it does not
  // stay set for later tests.
  SetLogEntryObserver(nullptr);
  ASSERT_NE(grown, nullptr);
  ASSERT_EQ(LoggedEntries().size(), 1u);
  EXPECT_EQ(LoggedEntries()[0].first, u"Formula");
  EXPECT_EQ(LoggedEntries()[0].second,
            u"Running out of preallocated memory. Doing a forced emergency alloc...");
  // The request of 20000 needs 30000 + 48 bytes by the rule of the next test, which is less than
  // the step, so a whole step of 256 KiB is added.
  EXPECT_EQ(pool.Total(), 4096u + 256 * 1024);
  pool.Free(fits);
  pool.Free(grown);
}

TEST(PoolAllocatorTest, EmergencyRegionsAreAStepOrOneAndAHalfTimesTheRequest) {
  struct TCase {
    std::size_t mRequest;
    std::size_t mStep;
    std::size_t mRegion;
  };
  // The region is the larger of the step and the request plus its half plus 48. The last two cases
  // sit on either side of the change: 87349 + 43674 + 48 = 131071 still fits the step of 131072,
  // while 87350 + 43675 + 48 = 131073 does not.
  const TCase cases[] = {
      {1000, 256 * 1024, 256 * 1024},
      {400000, 256 * 1024, 400000 + 200000 + 48},
      {87349, 128 * 1024, 131072},
      {87350, 128 * 1024, 87350 + 43675 + 48},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TPreallocatedMemoryPool::EmergencyRegionSize(c.mRequest, c.mStep), c.mRegion) << c.mRequest;
  }
}

}  // namespace
