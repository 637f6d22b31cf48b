#pragma once

// TCommandQueue: a lock-free list of commands that one consumer runs in posting order.
// Any thread pushes (one exchange, no allocation, never waits); the consumer takes commands
// from the oldest end, so arrival order is kept without reversing a list. A queue can be held:
// a held queue is not drained until the hold ends. Also used on its own, outside the
// communicator.
//
// The list is an intrusive first-in-first-out queue through TCommand::mNext with a stub
// command of the queue's own at its start: a push swaps itself in as the newest command and
// then links the command before it to itself. Between those two steps the list is broken for
// an instant; a drain that meets the break either waits for the link (any thread but the
// real-time ones) or stops there and leaves the rest for its next drain (the audio thread and
// the mixing threads, which never wait). Pushes are counted before they link, takes once taken:
// the two counts tell whether anything is queued, and how many commands a drain may take,
// however the list looks at that instant.

#include "base/threads/Command.h"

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
  TCommandQueue(const TCommandQueue&) = delete;
  TCommandQueue& operator=(const TCommandQueue&) = delete;

  // Adds a reference to the command and pushes it.
  void Push(TCommand* command);

  // Runs every command pushed before the call, oldest first; commands pushed meanwhile stay
  // for the next drain. Each command is released after it ran; an exception it throws is
  // swallowed and the drain goes on. Nothing happens while the queue is held or a drain of it
  // runs already (a command that drains its own queue again). On the audio thread and the
  // mixing threads a drain never waits for a push that is half done. Answers the number of
  // commands run.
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
  // The start of the list; never executed, never released.
  class TStub final : public TCommand {
  public:
    void Execute() override {}
  };

  // The oldest command, unlinked; null when the queue is empty or broken by a half-done push
  // that the caller may not wait for. Consumer only.
  TCommand* TakeOldest(bool mayWait);
  void PushLink(TCommand* command);
  // Claims the consumer's side; false while another drain runs.
  bool BeginConsuming();
  void EndConsuming() { mDrainingCount.fetch_sub(1, std::memory_order_acq_rel); }

  std::atomic<int32_t> mDrainingCount{0};
  std::atomic<int32_t> mHoldCount{0};
  // Producers' end: the newest command (the stub when nothing is queued), and the pushes.
  alignas(64) std::atomic<TCommand*> mTail;
  std::atomic<uint64_t> mPushCount{0};
  // Consumer's end: the oldest queued command, or the stub before it; and the takes.
  alignas(64) TCommand* mHead;
  std::atomic<uint64_t> mTakeCount{0};
  TStub mStub;
};
