#include "base/text/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>

namespace {

// A CString pointer belongs to its thread: it stays intact through three more conversions
// of the same thread while other threads, none of which has a role, convert all the time.
TEST(StringEncodingConcurrencyTest, EveryThreadHasItsOwnRingOfBuffers) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::latch start(kThreads);
  std::atomic<int> damaged{0};
  std::atomic<int> wrong{0};
  auto work = [&](int index) {
    const std::string mine = "thread " + std::to_string(index) + " keeps this text";
    const std::string other = "thread " + std::to_string(index) + " converts this one";
    const TString mineText(mine.c_str(), TString::kEncodingUtf8);
    const TString otherText(other.c_str(), TString::kEncodingUtf8);
    start.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) {
      const char* kept = mineText.CString();
      for (int k = 0; k < 3; ++k) {
        wrong += other != otherText.CString(TString::kEncodingUtf8);
      }
      damaged += mine != kept;
    }
  };
  std::thread threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = std::thread(work, i);
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(damaged.load(), 0);
}

}  // namespace
