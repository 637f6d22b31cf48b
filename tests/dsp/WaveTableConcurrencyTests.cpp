/*
 * Starts six threads that wait for one another, builds an oscillator in each of them and counts,
 * in an atomic they share, the threads that found a wrong entry in the square or triangle table.
 */
#include "dsp/filters/WavetableOscillator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Oscillators built on several threads at once, as devices may be: each finds the tables whole.
TEST(WaveTableConcurrencyTest, OscillatorsBuiltAtOnceAllSeeFilledTables) {
  constexpr int kThreads = 6;
  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ++ready;
      // Holds back the early threads until all six have started, so that the constructors can
      // overlap.
      while (ready.load() < kThreads) {
        std::this_thread::yield();
      }
      TWavetableOscillator oscillator(44100.0);
      const double* square = oscillator.mTable + kWaveTableSquare * kWaveTableLength;
      const double* triangle = oscillator.mTable + kWaveTableTriangle * kWaveTableLength;
      if (square[1023] != -1.0 || triangle[256] != 1.0 || square[0] != 1.0) {
        ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
