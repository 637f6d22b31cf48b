#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"

#include "base/core/Ptr.h"
#include "base/globals/GlobalStorage.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::u16string kPoolWarning = u"Running out of preallocated delay-lines. Doing a forced emergency alloc...";

// A pool in the default instance context, driven from this thread: lines are taken on the
// Audio role, and refills travel when the test pumps the GUI and Audio queues.
class VACombPoolTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    mPool = TVACombFilterDelayLineAllocator::Register();
    mPool->OnCreated();
  }

  void TearDown() override {
    for (float* line : mTaken) {
      mPool->FreeDelayLine(line);
    }
    PumpUntilIdle();
    TVACombFilterDelayLineAllocator::DestroyInstance();
    ObservationTest::TearDown();
  }

  void Take(int count) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int i = 0; i < count; ++i) {
      mTaken.push_back(mPool->AllocDelayLine());
    }
  }

  void Give(float* line) {
    mPool->FreeDelayLine(line);
    mTaken.erase(std::find(mTaken.begin(), mTaken.end(), line));
  }

  int32_t FreeLines() { return mPool->NumLines() - mPool->NumLinesInUse(); }

  static int CountWarnings(const TLogRecorder& log) {
    int count = 0;
    for (const auto& [category, text] : log.Recorded()) {
      count += category == u"VAFilters" && text == kPoolWarning;
    }
    return count;
  }

  TVACombFilterDelayLineAllocator* mPool = nullptr;
  std::vector<float*> mTaken;
};

TEST_F(VACombPoolTest, StartsWithNinetySixFreeLinesAndTheSeventyThirdAsksForOneRefill) {
  EXPECT_EQ(TVACombFilterDelayLineAllocator::Instance(), mPool);
  EXPECT_EQ(mPool->NumLines(), 96);
  EXPECT_EQ(mPool->NumLinesInUse(), 0);

  Take(72);
  EXPECT_FALSE(mPool->IsRefillPending());
  EXPECT_FALSE(Communicator().Queue(kThreadRoleAudio, kThreadRoleGui).IsPending());
  Take(1);
  EXPECT_TRUE(mPool->IsRefillPending());
  EXPECT_TRUE(Communicator().Queue(kThreadRoleAudio, kThreadRoleGui).IsPending());
  // Further shortages while the refill travels ask for nothing more.
  Take(10);
  EXPECT_EQ(mPool->NumLinesInUse(), 83);

  // The GUI role allocates, the Audio role appends.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mPool->NumLines(), 96);
  EXPECT_TRUE(Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsPending());
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(mPool->NumLines(), 120);
  EXPECT_FALSE(mPool->IsRefillPending());
  PumpUntilIdle();
  EXPECT_EQ(mPool->NumLines(), 120);

  // The next shortage asks again.
  Take(120 - 83 - 24);
  EXPECT_FALSE(mPool->IsRefillPending());
  Take(1);
  EXPECT_TRUE(mPool->IsRefillPending());
  PumpUntilIdle();
  EXPECT_EQ(mPool->NumLines(), 144);
}

TEST_F(VACombPoolTest, WithEveryLineInUseALineIsStillGivenAndTheShortageLogged) {
  const TLogRecorder log;
  Take(96);
  EXPECT_EQ(FreeLines(), 0);
  EXPECT_EQ(CountWarnings(log), 0);
  Take(1);
  EXPECT_EQ(mPool->NumLines(), 97);
  EXPECT_EQ(mPool->NumLinesInUse(), 97);
  EXPECT_EQ(CountWarnings(log), 1);
  Take(1);
  EXPECT_EQ(mPool->NumLines(), 98);
  EXPECT_EQ(CountWarnings(log), 2);
  // Every line is a line of its own.
  std::vector<float*> sorted = mTaken;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

  PumpUntilIdle();
  EXPECT_EQ(mPool->NumLines(), 98 + 24);
}

TEST_F(VACombPoolTest, TheEarliestFreeLineInListOrderIsGivenNext) {
  Take(5);
  const std::vector<float*> first = mTaken;
  Give(first[2]);
  Give(first[0]);
  EXPECT_EQ(mPool->NumLinesInUse(), 3);
  Take(1);
  EXPECT_EQ(mTaken.back(), first[0]);
  Take(1);
  EXPECT_EQ(mTaken.back(), first[2]);
  // The whole line can be written.
  std::fill(first[2], first[2] + TVACombFilterDelayLineAllocator::kDelayLineLength, 1.0f);
}

TEST_F(VACombPoolTest, ARefillThatFailsForMemoryStillLetsThePoolAskAgain) {
  Take(73);
  ASSERT_TRUE(mPool->IsRefillPending());
  {
    const TestEnvironment::TScopedExhaustedMemory exhausted;
    PumpRole(kThreadRoleGui);
  }
  // The failed refill travels on and clears the flag there.
  EXPECT_TRUE(mPool->IsRefillPending());
  PumpRole(kThreadRoleAudio);
  EXPECT_FALSE(mPool->IsRefillPending());
  EXPECT_EQ(mPool->NumLines(), 96);

  Take(1);
  EXPECT_TRUE(mPool->IsRefillPending());
  PumpUntilIdle();
  EXPECT_EQ(mPool->NumLines(), 120);
}

TEST_F(VACombPoolTest, TakingALineWhileFreeOnesRemainAndGivingItBackAllocateNothing) {
  Take(72);
  int64_t allocations = 0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    float* line = mPool->AllocDelayLine();
    mPool->FreeDelayLine(line);
    // The 73rd asks for a refill: its command comes from the Audio role's command pool.
    mTaken.push_back(mPool->AllocDelayLine());
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(mPool->IsRefillPending());
  // The appended refill fits into the room the GUI role made: the Audio role's part allocates
  // nothing either.
  PumpRole(kThreadRoleGui);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    Communicator().ProcessCommands();
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(mPool->NumLines(), 120);
}

// Fifteen refills go beyond the 384 entries reserved at the start; the GUI role grows the list
// so that the Audio role's appends never have to.
TEST_F(VACombPoolTest, RefillsBeyondTheReservedListStillAppendWithoutAllocating) {
  for (int refill = 0; refill < 15; ++refill) {
    Take(FreeLines() - 23);
    ASSERT_TRUE(mPool->IsRefillPending());
    PumpRole(kThreadRoleGui);
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    Communicator().ProcessCommands();
    ASSERT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0) << refill;
  }
  EXPECT_EQ(mPool->NumLines(), 96 + 15 * 24);
  EXPECT_GT(mPool->NumLines(), static_cast<int32_t>(TVACombFilterDelayLineAllocator::kReservedListEntries));
}

TEST_F(VACombPoolTest, EveryLaterInstanceContextGetsAPoolOfItsOwnReleasedWithIt) {
  const int32_t context = CreateGlobalStorage();
  TPtr<TVACombFilterDelayLineAllocator> other;
  {
    const TGlobalStorageScope scope(context);
    other = TVACombFilterDelayLineAllocator::Instance();
  }
  ASSERT_NE(other.Get(), nullptr);
  EXPECT_NE(other.Get(), mPool);
  EXPECT_EQ(other->NumLines(), 96);
  // Its slot's reference and ours.
  EXPECT_EQ(other->ReferenceCount(), 2);
  DestroyGlobalStorage(context);
  EXPECT_EQ(other->ReferenceCount(), 1);
  EXPECT_EQ(TVACombFilterDelayLineAllocator::Instance(), mPool);
}

}  // namespace
