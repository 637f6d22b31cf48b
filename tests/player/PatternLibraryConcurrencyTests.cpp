// The pattern library's memory callbacks from two threads at once, as the audio thread (a
// script phrase's instances made, run and dropped) and the GUI thread (a script compiling)
// use them: every block comes from the script pool under its lock, the pool grows in an
// emergency while the other thread allocates, and everything given back leaves the pool as it
// was.

#include "player/phrases/PatternLibrary.h"

#include "base/memory/PreallocatedMemoryPool.h"
#include "model/phrase/MotivixTypes.h"
#include "player/MotivixLibrary.h"
#include "tests/player/MotivixStandInSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

void IgnoreEvents(void* /*context*/, const TMotivixEmittedEvent* /*event*/) {}

TEST(PatternLibraryConcurrencyTest, TheMemoryCallbacksServeTwoThreadsAtOnce) {
  TMotivixStandIn library;
  ASSERT_TRUE(library.IsLoaded());
  void* (*allocate)(uintptr_t, uintptr_t) = nullptr;
  void (*release)(void*) = nullptr;
  library.Resolve("stand_in_motivix_allocate", allocate);
  library.Resolve("stand_in_motivix_free", release);
  const TMotivixFunctions* functions = MotivixFunctions();
  ASSERT_NE(functions, nullptr);
  const TMotivixTimeBase timeBase{120.0f, 4, 44100};
  const TMotivixResult compiled = functions->mNewPatternFromString(timeBase, 0, "play()", "Pattern");
  ASSERT_TRUE(compiled.mSucceeded);
  TPreallocatedMemoryPool* pool = MotivixMemoryPool();
  ASSERT_NE(pool, nullptr);
  const std::size_t usedBefore = pool->Used();
  const std::size_t totalBefore = pool->Total();

  constexpr int kRounds = 400;
  std::atomic<bool> go{false};
  std::atomic<int> failures{0};
  // The audio side: instances of the pattern, each run a little and given back.
  std::thread audio([&] {
    while (!go.load()) {
      std::this_thread::yield();
    }
    for (int round = 0; round < kRounds; ++round) {
      const TMotivixResult made = functions->mNewPatternInstance(compiled.mPayload.mPointer, timeBase);
      if (!made.mSucceeded) {
        failures.fetch_add(1);
        continue;
      }
      functions->mRunPatternUntilTime(made.mPayload.mPointer, 256, nullptr, &IgnoreEvents);
      functions->mDropPattern(made.mPayload.mPointer);
    }
  });
  // The GUI side: blocks of growing sizes, a few large enough to make the pool grow.
  std::thread gui([&] {
    while (!go.load()) {
      std::this_thread::yield();
    }
    std::vector<void*> held;
    for (int round = 0; round < kRounds; ++round) {
      const uintptr_t size = round % 100 == 99 ? 3 * 1024 * 1024 : 64 + 8 * static_cast<uintptr_t>(round % 50);
      void* block = allocate(size, 16);
      if (!block) {
        failures.fetch_add(1);
        continue;
      }
      std::memset(block, round & 0xFF, static_cast<std::size_t>(std::min<uintptr_t>(size, 256)));
      held.push_back(block);
      if (held.size() > 8) {
        release(held.front());
        held.erase(held.begin());
      }
    }
    for (void* block : held) {
      release(block);
    }
  });
  go = true;
  audio.join();
  gui.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(pool->Used(), usedBefore);
  EXPECT_GT(pool->Total(), totalBefore);
  EXPECT_TRUE(pool->CheckIntegrity());
  functions->mDropPattern(compiled.mPayload.mPointer);
}

}  // namespace
