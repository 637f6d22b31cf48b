// The host call gate between two threads: a second thread's call waits for the owner's whole
// call, nested entries included, and a try never waits; a notice that the owner queued goes out
// after the gate is free, so that a host handler that waits for the host's other thread, which
// waits for the gate, returns.

#include "base/threads/HostCallGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(HostCallGateConcurrencyTest, ASecondThreadWaitsForTheOwnersWholeCallAndATryNeverWaits) {
  std::atomic<bool> ownerLeft{false};
  std::atomic<bool> triedWhileOwned{true};
  std::atomic<bool> sawOwnerElsewhere{false};
  std::atomic<bool> enteredBeforeTheOwnerLeft{false};
  std::atomic<bool> waiting{false};
  THostCallGate::Enter();
  THostCallGate::Enter();
  std::thread second([&] {
    triedWhileOwned = THostCallGate::TryEnter();
    sawOwnerElsewhere = THostCallGate::IsOwnedElsewhere();
    waiting = true;
    const TScopedHostCallGate call;
    enteredBeforeTheOwnerLeft = !ownerLeft.load();
  });
  while (!waiting.load()) {
    std::this_thread::yield();
  }
  // A while by the clock for the second thread to get in, were it let.
  std::this_thread::sleep_for(50ms);
  THostCallGate::Leave();
  std::this_thread::sleep_for(50ms);
  ownerLeft = true;
  THostCallGate::Leave();
  second.join();
  EXPECT_FALSE(triedWhileOwned.load());
  EXPECT_TRUE(sawOwnerElsewhere.load());
  EXPECT_FALSE(enteredBeforeTheOwnerLeft.load()) << "the second call got in during the owner's call";
  EXPECT_FALSE(THostCallGate::IsOwnedElsewhere());
}

// The owner tells the host something; the host's handler hands it to its other thread and
// waits for that thread, which is waiting to call into the plug-in.
TEST(HostCallGateConcurrencyTest, AHostHandlerThatWaitsForTheHostsOtherThreadReturns) {
  std::atomic<bool> otherCalled{false};
  std::atomic<bool> handlerReturned{false};
  std::atomic<bool> otherWaiting{false};
  std::thread other;
  {
    const TScopedHostCallGate call;
    other = std::thread([&] {
      otherWaiting = true;
      const TScopedHostCallGate otherCall;
      otherCalled = true;
    });
    while (!otherWaiting.load()) {
      std::this_thread::yield();
    }
    const int sender = 0;
    ASSERT_TRUE(THostCallGate::QueueHostNotice(&sender, [&] {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (!otherCalled.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      handlerReturned = otherCalled.load();
    }));
  }
  other.join();
  EXPECT_TRUE(handlerReturned.load()) << "the handler waited for the other thread in vain";
}

}  // namespace
