#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"

#include "tests/document/ObservationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using VACombPoolConcurrencyTest = ObservationTest;

// The Audio role takes most free lines again and again, so that refills keep travelling, and
// appends them while an audio slave walks the list for lines of its own; this thread, the GUI
// role, allocates the refills.
TEST_F(VACombPoolConcurrencyTest, LinesComeAndGoWhileRefillsArrive) {
  constexpr int kRefills = 6;
  TVACombFilterDelayLineAllocator* pool = TVACombFilterDelayLineAllocator::Register();
  const int32_t target = pool->NumLines() + kRefills * TVACombFilterDelayLineAllocator::kRefillLineCount;
  std::atomic<bool> done{false};
  std::atomic<int> slaveRounds{0};

  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    std::vector<float*> lines;
    // The slave has to be walking the list while the refills arrive, however late it starts.
    while (slaveRounds.load() == 0) {
      std::this_thread::yield();
    }
    while (pool->NumLines() < target) {
      const int count = pool->NumLines() - pool->NumLinesInUse() - 20;
      for (int i = 0; i < count; ++i) {
        float* line = pool->AllocDelayLine();
        line[0] = 1.0f;
        lines.push_back(line);
      }
      for (float* line : lines) {
        pool->FreeDelayLine(line);
      }
      lines.clear();
      TThreadCommunicator::Instance()->ProcessCommands();
      std::this_thread::yield();
    }
    done = true;
  });
  std::thread slave([&] {
    const TScopedAudioSlave asSlave;
    while (!done.load()) {
      float* a = pool->AllocDelayLine();
      float* b = pool->AllocDelayLine();
      a[1] = 2.0f;
      b[1] = 2.0f;
      pool->FreeDelayLine(a);
      pool->FreeDelayLine(b);
      ++slaveRounds;
    }
  });
  while (!done.load()) {
    Communicator().ProcessCommands();
    std::this_thread::yield();
  }
  audio.join();
  slave.join();

  EXPECT_EQ(pool->NumLinesInUse(), 0);
  EXPECT_GE(pool->NumLines(), target);
  EXPECT_GT(slaveRounds.load(), 0);
  PumpUntilIdle();
  TVACombFilterDelayLineAllocator::DestroyInstance();
}

}  // namespace
