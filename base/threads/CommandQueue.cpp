#include "base/threads/CommandQueue.h"

#include "base/threads/Clock.h"
#include "base/threads/Command.h"

#include <chrono>
#include <thread>

void TCommandQueue::Push(TCommand* command) {
  command->AddReference();
  TCommand* head = mHead.load(std::memory_order_relaxed);
  do {
    command->mNext = head;
  } while (!mHead.compare_exchange_weak(head, command, std::memory_order_release, std::memory_order_relaxed));
}

TCommand* TCommandQueue::TakeAll() {
  TCommand* newestFirst = mHead.exchange(nullptr, std::memory_order_acquire);
  TCommand* oldestFirst = nullptr;
  while (newestFirst) {
    TCommand* next = newestFirst->mNext;
    newestFirst->mNext = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  return oldestFirst;
}

void TCommandQueue::Drain() {
  if (IsHeld() || mHead.load(std::memory_order_acquire) == nullptr) {
    return;
  }
  // One drain at a time: claiming the count and testing it is one step.
  int32_t idle = 0;
  if (!mDrainingCount.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
    return;
  }
  ReleaseList(TakeAll(), true);
  mDrainingCount.fetch_sub(1, std::memory_order_acq_rel);
}

bool TCommandQueue::WaitUntilIdle(float timeoutMilliseconds) {
  TStopwatch stopwatch;
  while (IsPending() && !IsHeld()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitPollMilliseconds));
    if (stopwatch.ElapsedMilliseconds() > timeoutMilliseconds) {
      return false;
    }
  }
  return true;
}

void TCommandQueue::DiscardAll() { ReleaseList(TakeAll(), false); }

void TCommandQueue::ReleaseList(TCommand* command, bool execute) {
  while (command) {
    TCommand* next = command->mNext;
    command->mNext = nullptr;
    if (execute) {
      try {
        command->Execute();
      } catch (...) {
        // A failing command must not keep the others from running.
      }
    }
    try {
      command->Release();
    } catch (...) {
    }
    command = next;
  }
}
