/*
 * Checks where a TVACombFilter takes its two delay lines from and that they go back there. The
 * fixture registers a pool for each test; a comb built on the Audio role or an audio slave draws
 * from it, and one built elsewhere uses the heap. Scoped thread roles choose the side, while lines
 * in use, reference counts and allocation counts show the outcome.
 */
#include "dsp/filters/va/VACombFilter.h"

#include "base/text/ReadableException.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

class VACombFilterLinesTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    mPool = TVACombFilterDelayLineAllocator::Register();
  }
  void TearDown() override {
    // Commands still queued run while the pool is registered; then the instance is released, and
    // the base fixture goes last, in reverse of SetUp.
    PumpUntilIdle();
    TVACombFilterDelayLineAllocator::DestroyInstance();
    ObservationTest::TearDown();
  }

  static bool AllZero(const float* line) {
    return std::all_of(line, line + TVACombFilter::kLineLength, [](float v) { return v == 0.0f; });
  }

  TVACombFilterDelayLineAllocator* mPool = nullptr;
};

TEST_F(VACombFilterLinesTest, LinesComeFromThePoolOnTheAudioSideAndFromTheHeapElsewhere) {
  enum class EBuilder { kAudioRole, kAudioSlave, kGuiRole, kNoRole };
  struct TCombBuilderCase {
    EBuilder mBuilder;
    bool mFromPool;
  };
  const TCombBuilderCase cases[] = {
      {EBuilder::kAudioRole, true}, {EBuilder::kAudioSlave, true}, {EBuilder::kGuiRole, false}, {EBuilder::kNoRole, false}};
  for (const TCombBuilderCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mBuilder));
    std::unique_ptr<TVACombFilter> comb;
    // The same lambda runs here or on a helper thread. Joining the helper makes its write to comb
    // visible before the checks.
    const auto build = [&comb] { comb = std::make_unique<TVACombFilter>(); };
    if (c.mBuilder == EBuilder::kAudioRole) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      build();
    } else if (c.mBuilder == EBuilder::kAudioSlave) {
      std::thread([&] {
        const TScopedAudioSlave slave;
        build();
      }).join();
    } else if (c.mBuilder == EBuilder::kGuiRole) {
      // No role scope is needed, because the fixture's own thread already acts as the GUI role.
      build();
    } else {
      std::thread(build).join();
    }
    EXPECT_EQ(comb->LinesFromPool(), c.mFromPool);
    EXPECT_EQ(mPool->NumLinesInUse(), c.mFromPool ? 2 : 0);
    EXPECT_NE(comb->Line(0), comb->Line(1));
    EXPECT_TRUE(AllZero(comb->Line(0)));
    EXPECT_TRUE(AllZero(comb->Line(1)));
    // Each line goes back where it came from (ASan tells a heap line given to the pool).
    comb.reset();
    // The reset ran on the test thread after the building role had ended, so the comb has to
    // remember the origin of its lines rather than ask for the current role.
    EXPECT_EQ(mPool->NumLinesInUse(), 0);
  }
}

TEST_F(VACombFilterLinesTest, PooledLinesAreClearedForEveryNewComb) {
  const TScopedThreadRole audio(kThreadRoleAudio);
  auto comb = std::make_unique<TVACombFilter>();
  comb->SetParameters(60.0, 44100.0, 0.9, 0.0);
  std::vector<float> noise(1000, 0.5f);
  comb->Process(noise.data(), 1000);
  // The address is kept to prove reuse: the pool gives the earliest free line first, so the second
  // comb gets this same memory and has to clear what the 0.5 input left in it.
  float* used = const_cast<float*>(comb->Line(0));
  ASSERT_FALSE(AllZero(used));
  comb.reset();
  comb = std::make_unique<TVACombFilter>();
  EXPECT_EQ(comb->Line(0), used);
  EXPECT_TRUE(AllZero(comb->Line(0)));
}

TEST_F(VACombFilterLinesTest, AHeapThatFailsOffTheAudioSideThrowsAndKeepsNothing) {
  // This thread is not on the audio side, so the lines are requested from the exhausted heap and
  // the pool is not a fallback.
  const TestEnvironment::TScopedExhaustedMemory exhausted;
  std::optional<TVACombFilter> comb;
  EXPECT_THROW(comb.emplace(), TOutOfMemoryException);
  EXPECT_FALSE(comb.has_value());
  EXPECT_EQ(mPool->NumLinesInUse(), 0);
}

TEST_F(VACombFilterLinesTest, ACombOutlivingItsContextsPoolKeepsItAlive) {
  std::unique_ptr<TVACombFilter> comb;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    comb = std::make_unique<TVACombFilter>();
  }
  TPtr<TVACombFilterDelayLineAllocator> watch(mPool);
  // The three references are the instance slot, the comb and watch. DestroyInstance drops the
  // first; resetting the comb returns its lines and drops the second.
  EXPECT_EQ(mPool->ReferenceCount(), 3);
  TVACombFilterDelayLineAllocator::DestroyInstance();
  EXPECT_EQ(watch->ReferenceCount(), 2);
  comb.reset();
  EXPECT_EQ(watch->ReferenceCount(), 1);
  EXPECT_EQ(watch->NumLinesInUse(), 0);
  watch = nullptr;
  // Registering again gives TearDown an instance to destroy and stops mPool from pointing at the
  // pool just let go.
  mPool = TVACombFilterDelayLineAllocator::Register();
}

TEST_F(VACombFilterLinesTest, BuildingOnTheAudioSideWhileLinesAreFreeAllocatesNothing) {
  int64_t allocations = -1;
  // The optional holds the comb in place, so emplace needs no heap block for the object and the
  // count covers only what the comb itself requests.
  std::optional<TVACombFilter> comb;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    comb.emplace();
    comb->SetParameters(60.0, 44100.0, 0.5, 0.3);
    float block[64] = {};
    comb->Process(block, 64);
    // The two halves of the block serve as left and right channels of 32 frames.
    comb->ProcessStereo(block, block + 32, 32);
    comb.reset();
    // The difference is taken inside the scope and compared outside it, which keeps the test
    // framework's own work out of the measurement.
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  std::thread([&] {
    const TScopedAudioSlave slave;
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    comb.emplace();
    comb.reset();
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }).join();
  EXPECT_EQ(allocations, 0);
}

}  // namespace
