#include "base/files/Directory.h"

#include "tests/base/FileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Settings and temporary folders are made from whichever thread needs them first: threads
// that race to make the same folder all succeed.
TEST(DirectoryConcurrencyTest, ThreadsMakingTheSameFolderAtOnceAllSucceed) {
  TSandbox sandbox;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const TDirectory folder(sandbox.Path("race" + std::to_string(round) + "/a/b/c/"));
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) {
        }
        if (!folder.Create(true)) {
          failures.fetch_add(1);
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    EXPECT_EQ(failures.load(), 0) << "round " << round;
    EXPECT_TRUE(folder.Exists());
  }
}

}  // namespace
