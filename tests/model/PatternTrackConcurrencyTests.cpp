// Pattern slots are made and dropped on several threads at once (file threads read songs while
// the GUI thread edits), sharing the undo names of their alias operations.

#include "model/pattern/PatternTrack.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class PatternTrackConcurrencyTest : public ModelTest {};

TEST_F(PatternTrackConcurrencyTest, SlotsAreMadeOnSeveralThreadsAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 40; ++i) {
        const TPtr<TPatternTrack> slot(new TPatternTrack());
        // Outside a pool the alias operations only name their steps.
        slot->CreateSlotAlias(1);
        slot->ReleaseSlotAlias();
        slot->MakeSlotUnique();
        if (slot->IsAlias() || slot->mAliasPatternIndex.Value() != -1 || slot->GetPatternIndex() != -1) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  PumpUntilIdle();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
