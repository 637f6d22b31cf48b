#pragma once

// TCommandQueue: a lock-free list of commands that one consumer runs in posting order.
// Any thread pushes (one compare-and-exchange, no allocation); the consumer takes the whole
// list at once, so pushing and draining never block each other. A queue can be held: a held
// queue is not drained until the hold ends. Also used on its own, outside the communicator.

#include <atomic>
#include <cstdint>

class TCommand;

class TCommandQueue {
public:
  // How long WaitUntilIdle waits before it gives up.
  static constexpr float kIdleWaitTimeoutMilliseconds = 10000.0f;
  // Its pause between two looks.
  static constexpr int kIdleWaitPollMilliseconds = 10;

  TCommandQueue() = default;
  TCommandQueue(const TCommandQueue&) = delete;
  TCommandQueue& operator=(const TCommandQueue&) = delete;

  // Adds a reference to the command and pushes it.
  void Push(TCommand* command);

  // Runs every command pushed before the call, oldest first; commands pushed meanwhile stay
  // for the next drain. Each command is released after it ran; an exception it throws is
  // swallowed and the drain goes on. Nothing happens while the queue is held or a drain of it
  // runs already (a command that drains its own queue again).
  void Drain();

  // Sleeps until the queue is no longer pending or is held; false when it is still busy
  // after the time-out.
  bool WaitUntilIdle(float timeoutMilliseconds = kIdleWaitTimeoutMilliseconds);

  // Releases every queued command without running it.
  void DiscardAll();

  // Something is queued, or a drain runs.
  bool IsPending() const {
    return mHead.load(std::memory_order_acquire) != nullptr ||
           mDrainingCount.load(std::memory_order_acquire) > 0;
  }
  bool IsHeld() const { return mHoldCount.load(std::memory_order_acquire) != 0; }

  void Hold() { mHoldCount.fetch_add(1, std::memory_order_acq_rel); }
  void Unhold() { mHoldCount.fetch_sub(1, std::memory_order_acq_rel); }

private:
  // The list, oldest first.
  TCommand* TakeAll();
  // Unlinks every command of a list, runs it (when asked) and releases the queue's reference.
  static void ReleaseList(TCommand* command, bool execute);

  std::atomic<int32_t> mDrainingCount{0};
  std::atomic<int32_t> mHoldCount{0};
  // The newest command; older ones follow through TCommand::mNext.
  std::atomic<TCommand*> mHead{nullptr};
};
