// The line container across threads: receivers register and unregister their line-change
// callbacks from another thread while the GUI thread stores rows, and containers come and go
// on several threads at once, sharing the empty line.

#include "tests/model/LineContainerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class PatternLineContainerConcurrencyTest : public LineContainerTest {};

std::atomic<int> sContainerCallbackCalls{0};

void CountLineChange(void*, TPatternLineContainer*, int row, const TPatternLine&,
                     const TPatternLine& newLine) {
  if (newLine.LineIndex() == row || newLine.IsEmpty()) {
    ++sContainerCallbackCalls;
  }
}

}  // namespace

TEST_F(PatternLineContainerConcurrencyTest, CallbacksComeAndGoWhileRowsAreStored) {
  TTestLineContainer container;
  TLineChangeRecorder steady(container);
  std::atomic<bool> storing{true};
  std::thread receivers([&container, &storing] {
    int receiver = 0;
    while (storing.load()) {
      container.AddLineChangeCallback(&receiver, &CountLineChange);
      container.RemoveLineChangeCallback(&receiver, &CountLineChange);
    }
  });
  for (int pass = 0; pass < 20; ++pass) {
    for (int row = 0; row < 64; ++row) {
      container.SetLine(row, NoteLine(static_cast<uint8_t>((row + pass) % 120)), true);
    }
  }
  storing = false;
  receivers.join();
  // The first pass adds 64 rows, every later one changes them.
  EXPECT_EQ(steady.TakeChanges().size(), 20u * 64u);
}

TEST_F(PatternLineContainerConcurrencyTest, ContainersAreMadeOnSeveralThreadsAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 40; ++i) {
        // Nodes made off the GUI thread die on it, after the notifications they posted there.
        const TPtr<TTestLineContainer> container(new TTestLineContainer());
        container->SetLine(i, NoteLine(static_cast<uint8_t>(t * 40 + i)), false);
        if (!TPatternLineContainer::SharedEmptyLine().IsEmpty() || container->IsLineEmpty(i) ||
            !container->IsLineEmpty(i + 1)) {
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
