#include "base/process/ProcessPipe.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TString UniqueEventName(const char* role) {
  static int count = 0;
  return TString(("KVN_PipeTrigger-" + std::to_string(::getpid()) + "-" + role + std::to_string(count++)).c_str());
}

}  // namespace

// Two threads hand a value back and forth, each waking the other: every wait passes exactly
// once per signal, and what was written before a signal is seen after the wait.
TEST(ProcessEventConcurrencyTest, TwoThreadsWakeEachOtherInTurn) {
  TProcessEvent request;
  TProcessEvent reply;
  ASSERT_TRUE(request.Create(UniqueEventName("request")));
  ASSERT_TRUE(reply.Create(UniqueEventName("reply")));
  constexpr int kRounds = 2000;
  uint32_t value = 0;
  std::thread answerer([&] {
    for (int round = 0; round < kRounds; ++round) {
      ASSERT_TRUE(request.Wait(-1));
      value = value * 3 + 1;
      reply.Signal();
    }
  });
  uint32_t expected = 0;
  for (int round = 0; round < kRounds; ++round) {
    value += 1;
    request.Signal();
    ASSERT_TRUE(reply.Wait(-1));
    expected = (expected + 1) * 3 + 1;
    ASSERT_EQ(value, expected);
  }
  answerer.join();
  EXPECT_FALSE(request.Wait(0));
  EXPECT_FALSE(reply.Wait(0));
}

// Signals do not add up: however many came, one wait passes.
TEST(ProcessEventConcurrencyTest, SignalsFromManyThreadsReleaseOneWait) {
  TProcessEvent event;
  ASSERT_TRUE(event.Create(UniqueEventName("many")));
  std::vector<std::thread> signallers;
  for (int thread = 0; thread < 4; ++thread) {
    signallers.emplace_back([&event] {
      for (int i = 0; i < 1000; ++i) {
        event.Signal();
      }
    });
  }
  for (std::thread& signaller : signallers) {
    signaller.join();
  }
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}
