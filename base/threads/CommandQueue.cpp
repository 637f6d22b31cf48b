#include "base/threads/CommandQueue.h"

#include "base/threads/Clock.h"

#include <chrono>
#include <thread>

namespace {

void ReleaseQueuedCommand(TCommand* command) {
  try {
    command->Release();
  } catch (...) {
  }
}

// Unlinks the first command of a chain; answers the rest.
TCommand* UnlinkQueuedCommand(TCommand* command) {
  TCommand* next = command->mNext;
  command->mNext = nullptr;
  return next;
}

}  // namespace

TCommandQueue::TCommandQueue() = default;

TCommandQueue::~TCommandQueue() { DiscardAll(); }

void TCommandQueue::Push(TCommand* command) {
  // Counted before it is linked: every command a drain can take is counted, so a take count
  // that has caught up with the push count means every counted command was taken.
  mPushCount.fetch_add(1, std::memory_order_seq_cst);
  mList.Push(command);
}

void TCommandQueue::PushBatch(TCommand* const* commands, int count) {
  uint64_t pushed = 0;
  for (int i = 0; i < count; ++i) {
    pushed += commands[i] ? 1 : 0;
  }
  if (pushed == 0) {
    return;
  }
  mPushCount.fetch_add(pushed, std::memory_order_seq_cst);
  mList.PushBatch(commands, count);
}

TCommand* TCommandQueue::TakeQueued() {
  TCommand* taken = mList.TakeAll();
  TCommand* queued = mLeftOver;
  mLeftOver = nullptr;
  if (!queued) {
    return taken;
  }
  TCommand* last = queued;
  while (last->mNext) {
    last = last->mNext;
  }
  last->mNext = taken;
  return queued;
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
  // What was pushed when the drain starts; later pushes stay for the next drain.
  TCommand* command = TakeQueued();
  uint64_t taken = mTakeCount.load(std::memory_order_relaxed);
  int count = 0;
  while (command) {
    if (stop && stop(stopContext)) {
      mLeftOver = command;
      break;
    }
    TCommand* next = UnlinkQueuedCommand(command);
    // Written by the posting processor: the next command's line comes while this one runs.
    if (next) {
      __builtin_prefetch(next, 1);
    }
    mTakeCount.store(++taken, std::memory_order_release);
    try {
      command->Execute();
    } catch (...) {
      // A failing command must not keep the others from running.
    }
    ++count;
    ReleaseQueuedCommand(command);
    command = next;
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
  TCommand* command = TakeQueued();
  uint64_t taken = mTakeCount.load(std::memory_order_relaxed);
  while (command) {
    TCommand* next = UnlinkQueuedCommand(command);
    mTakeCount.store(++taken, std::memory_order_release);
    ReleaseQueuedCommand(command);
    command = next;
  }
  EndConsuming();
}
