/*
 * Races four threads to construct a decimator and then checks, after joining them, that they share
 * one coefficient table. Each thread writes to its own slot of two presized vectors, so the
 * results need no lock and the main thread reads them after the joins.
 */
#include "dsp/resampler/ResamplerDecimator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Voices built on several threads at once: the shared coefficients are filled exactly once,
// and every decimator reads them complete.
TEST(ResamplerDecimatorConcurrencyTest, FourThreadsBuildingTheFirstDecimatorsFillTheCoefficientsOnce) {
  constexpr int kDecimatorThreads = 4;
  std::atomic<int> waiting{kDecimatorThreads};
  std::vector<float> firstOutputs(kDecimatorThreads);
  std::vector<const float*> coefficients(kDecimatorThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kDecimatorThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      // Holds each thread until the last one has counted down, so the constructions overlap
      // instead of running one after another.
      while (waiting.load() > 0) {
        std::this_thread::yield();
      }
      TResamplerDecimator decimator;
      float impulse[4] = {1.0f, 0.0f, 0.0f, 0.0f};
      decimator.ProcessMono(impulse, 4);
      firstOutputs[static_cast<std::size_t>(t)] = impulse[0];
      coefficients[static_cast<std::size_t>(t)] = decimator.Coefficients();
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(ResamplerDecimatorCoefficientBuilds(), 1);
  for (int t = 0; t < kDecimatorThreads; ++t) {
    EXPECT_EQ(coefficients[static_cast<std::size_t>(t)], ResamplerDecimatorCoefficients());
    EXPECT_EQ(firstOutputs[static_cast<std::size_t>(t)], ResamplerDecimatorCoefficients()[0]);
    // Rules out a match between two zeros, which a table that was not filled would also give.
    EXPECT_NE(firstOutputs[static_cast<std::size_t>(t)], 0.0f);
  }
}

}  // namespace
