// Lines of different threads are converted at the same time: each thread has a node of its
// own, and the nodes go and come again as the last line of the process dies and new ones are
// made.

#include "tests/model/PatternLineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class PatternLineConcurrencyTest : public PatternLineTest {};

// Converts lines of its own to XML and back, counting the lines that do not come back equal.
void ConvertLinesOnThisThread(int seed, std::atomic<int>& mismatches) {
  for (int i = 0; i < 150; ++i) {
    TPatternLine line;
    line.SetLineIndex(i);
    line.SetNoteColumn(
        i % 4, NoteColumnOf(static_cast<uint8_t>((seed * 7 + i) % 120), static_cast<uint8_t>(i), "40"),
        false);
    line.SetEffectColumn(1, EffectColumnOf("0S", static_cast<uint8_t>(seed + i)), false);
    TPatternLine read;
    read.FromString(line.ToString());
    if (!(read == line) || read.LineIndex() != i) {
      ++mismatches;
    }
  }
}

}  // namespace

TEST_F(PatternLineConcurrencyTest, TwoThreadsConvertLinesAtOnce) {
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int seed = 1; seed <= 2; ++seed) {
    threads.emplace_back([seed, &mismatches] { ConvertLinesOnThisThread(seed, mismatches); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
}

// While a line of the test thread lives, the threads' nodes stay; they go with the last line.
TEST_F(PatternLineConcurrencyTest, ThreadsConvertWhileAnotherThreadHoldsALine) {
  const TPatternLine held;
  std::atomic<int> mismatches{0};
  std::thread first([&mismatches] { ConvertLinesOnThisThread(3, mismatches); });
  std::thread second([&mismatches] { ConvertLinesOnThisThread(4, mismatches); });
  first.join();
  second.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_TRUE(held.ToString().IsEmpty());
}
