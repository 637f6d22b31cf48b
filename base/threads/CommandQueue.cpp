#include "base/threads/CommandQueue.h"

#include "base/threads/Clock.h"
#include "base/threads/ThreadManager.h"

#include <immintrin.h>
#include <chrono>
#include <thread>

namespace {

std::atomic_ref<TCommand*> QueueLinkOf(TCommand* command) { return std::atomic_ref<TCommand*>(command->mNext); }

// Waits for a producer between its two steps: a few pauses, then yields (it may have been
// preempted right there).
TCommand* AwaitQueueLink(TCommand* command) {
  TCommand* next;
  for (int spins = 0; !(next = QueueLinkOf(command).load(std::memory_order_acquire)); ++spins) {
    if (spins < 64) {
      _mm_pause();
    } else {
      std::this_thread::yield();
    }
  }
  return next;
}

void ReleaseQueuedCommand(TCommand* command) {
  try {
    command->Release();
  } catch (...) {
  }
}

}  // namespace

TCommandQueue::TCommandQueue() : mTail(&mStub), mHead(&mStub) {
  // The stub is never released; the reference keeps anyone from ever deleting it.
  mStub.AddReference();
}

void TCommandQueue::PushLink(TCommand* command) {
  QueueLinkOf(command).store(nullptr, std::memory_order_relaxed);
  TCommand* previous = mTail.exchange(command, std::memory_order_acq_rel);
  QueueLinkOf(previous).store(command, std::memory_order_release);
}

void TCommandQueue::Push(TCommand* command) {
  command->AddReference();
  // Counted before it is linked: every command a drain can take is counted, so a take count
  // that has caught up with the push count means every counted command was taken.
  mPushCount.fetch_add(1, std::memory_order_seq_cst);
  PushLink(command);
}

TCommand* TCommandQueue::TakeOldest(bool mayWait) {
  TCommand* head = mHead;
  TCommand* next = QueueLinkOf(head).load(std::memory_order_acquire);
  if (head == &mStub) {
    if (!next) {
      if (mTail.load(std::memory_order_acquire) == &mStub || !mayWait) {
        return nullptr;
      }
      next = AwaitQueueLink(head);
    }
    mHead = next;
    head = next;
    next = QueueLinkOf(head).load(std::memory_order_acquire);
  }
  if (!next) {
    if (mTail.load(std::memory_order_acquire) == head) {
      // The oldest is the newest: the stub goes behind it, so that taking it leaves a list.
      PushLink(&mStub);
      next = QueueLinkOf(head).load(std::memory_order_acquire);
    }
    if (!next) {
      // A push after `head` is half done.
      if (!mayWait) {
        return nullptr;
      }
      next = AwaitQueueLink(head);
    }
  }
  mHead = next;
  QueueLinkOf(head).store(nullptr, std::memory_order_relaxed);
  return head;
}

bool TCommandQueue::BeginConsuming() {
  // One consumer at a time: claiming the count and testing it is one step.
  int32_t idle = 0;
  return mDrainingCount.compare_exchange_strong(idle, 1, std::memory_order_acq_rel);
}

int TCommandQueue::Drain(TStopTest stop, void* stopContext) {
  if (IsHeld() || !IsQueued() || !BeginConsuming()) {
    return 0;
  }
  const bool mayWait = !IsRealTimeThread();
  // What was pushed when the drain starts; later pushes stay for the next drain.
  uint64_t taken = mTakeCount.load(std::memory_order_relaxed);
  const uint64_t end = mPushCount.load(std::memory_order_seq_cst);
  int count = 0;
  while (taken != end) {
    if (stop && stop(stopContext)) {
      break;
    }
    TCommand* command = TakeOldest(mayWait);
    if (!command) {
      break;
    }
    mTakeCount.store(++taken, std::memory_order_release);
    try {
      command->Execute();
    } catch (...) {
      // A failing command must not keep the others from running.
    }
    ++count;
    ReleaseQueuedCommand(command);
  }
  EndConsuming();
  return count;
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

void TCommandQueue::DiscardAll() {
  if (!BeginConsuming()) {
    return;
  }
  uint64_t taken = mTakeCount.load(std::memory_order_relaxed);
  const uint64_t end = mPushCount.load(std::memory_order_acquire);
  while (taken != end) {
    TCommand* command = TakeOldest(true);
    if (!command) {
      break;
    }
    mTakeCount.store(++taken, std::memory_order_release);
    ReleaseQueuedCommand(command);
  }
  EndConsuming();
}
