#pragma once

// TCommandQueue: a lock-free list of commands that one consumer runs in posting order.
// Any thread pushes (one compare-and-exchange, no allocation, never waits), a batch of
// commands linked beforehand with one as well; the consumer takes the whole list at once per
// drain and runs it oldest first. A queue can be held: a held queue is not drained until the
// hold ends. Also used on its own, outside the communicator.
//
// The list is a TCommandList: a push links its command in front of the newest one, so the
// list is whole at every instant and a drain never meets a half-done push. Commands that a
// drain took but did not run (its stop test ended it) stay with the consumer, oldest first,
// and run before anything taken later. Pushes are counted before they link, takes once taken:
// the two counts tell whether anything is queued however the list looks at that instant.

#include "base/threads/Command.h"
#include "base/threads/CommandList.h"

#include <atomic>
#include <cstdint>

class TCommandQueue {
public:
  // How long WaitUntilIdle waits before it gives up.
  static constexpr float kIdleWaitTimeoutMilliseconds = 10000.0f;
  // Its pause between two looks.
  static constexpr int kIdleWaitPollMilliseconds = 10;

  // Asked before each command of a drain: true ends the drain there, and the commands left
  // stay queued, in order, for the next drain.
  using TStopTest = bool (*)(void* context);

  TCommandQueue();
  // Releases what is still queued, without running it.
  ~TCommandQueue();
  TCommandQueue(const TCommandQueue&) = delete;
  TCommandQueue& operator=(const TCommandQueue&) = delete;

  // Adds a reference to the command and pushes it.
  void Push(TCommand* command);
  // Pushes the non-null commands of the array at once, in their order, each with a
  // reference added.
  void PushBatch(TCommand* const* commands, int count);

  // Runs every command pushed before the call, oldest first; commands pushed meanwhile stay
  // for the next drain. Each command is released after it ran; an exception it throws is
  // swallowed and the drain goes on. Nothing happens while the queue is held or a drain of it
  // runs already (a command that drains its own queue again). On the audio thread and the
  // mixing threads a drain never waits. Answers the number of commands run.
  int Drain(TStopTest stop = nullptr, void* stopContext = nullptr);

  // Sleeps until the queue is no longer pending or is held; false when it is still busy
  // after the time-out.
  bool WaitUntilIdle(float timeoutMilliseconds = kIdleWaitTimeoutMilliseconds);

  // Releases every queued command without running it (nothing while a drain of it runs).
  void DiscardAll();

  // Something is queued. (The take count is read first: it never passes the push count.)
  bool IsQueued() const {
    const uint64_t taken = mTakeCount.load(std::memory_order_acquire);
    return mPushCount.load(std::memory_order_seq_cst) != taken;
  }
  // Something is queued, or a drain runs.
  bool IsPending() const { return IsQueued() || mDrainingCount.load(std::memory_order_acquire) > 0; }
  bool IsHeld() const { return mHoldCount.load(std::memory_order_acquire) != 0; }

  void Hold() { mHoldCount.fetch_add(1, std::memory_order_acq_rel); }
  void Unhold() { mHoldCount.fetch_sub(1, std::memory_order_acq_rel); }

private:
  // Claims the consumer's side; false while another drain runs.
  bool BeginConsuming();
  void EndConsuming() { mDrainingCount.fetch_sub(1, std::memory_order_acq_rel); }
  // What the consumer kept from the last drain, then everything pushed since, oldest first.
  TCommand* TakeQueued();

  std::atomic<int32_t> mDrainingCount{0};
  std::atomic<int32_t> mHoldCount{0};
  // Producers' end: the list and the pushes.
  alignas(64) TCommandList mList;
  std::atomic<uint64_t> mPushCount{0};
  // Consumer's end: the commands a stopped drain left, oldest first; and the takes.
  alignas(64) TCommand* mLeftOver = nullptr;
  std::atomic<uint64_t> mTakeCount{0};
};
