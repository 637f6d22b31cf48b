#pragma once

// TCommandQueue: a lock-free list of commands that one consumer runs in posting order.
// Any thread pushes (one exchange, no allocation, never waits), a batch of commands linked
// beforehand with one as well; each drain runs what was pushed before it began, oldest first. A queue can be held: a held queue is not drained until the
// hold ends. Also used on its own, outside the communicator.
//
// The list runs oldest first, so that a drain walks it once, in the order it runs it: a push
// puts its command behind the newest one (one exchange of the newest end, then the old newest
// command's link is written). The consumer keeps an end of its own, the oldest command, and a
// stand-in command of the queue's own marks the end when the list ran dry. Between a push's
// exchange and its link the list is broken there: a drain then runs what lies before the
// break, never waits, and leaves the rest, in order, for the next drain. A drain that its stop
// test ended leaves the rest in the list too. The newest end alone tells whether anything is
// queued, however the list looks at that instant: the consumer takes the newest command only
// by putting the end mark in its place there (one compare-exchange, which a push meanwhile
// makes fail), so the newest end is the end mark exactly when every pushed command was taken.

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

  // Something is queued.
  bool IsQueued() const { return mNewest.load(std::memory_order_seq_cst) != &mEndMark; }
  // Something is queued, or a drain runs.
  bool IsPending() const { return IsQueued() || mDrainingCount.load(std::memory_order_acquire) > 0; }
  bool IsHeld() const { return mHoldCount.load(std::memory_order_acquire) != 0; }

  void Hold() { mHoldCount.fetch_add(1, std::memory_order_acq_rel); }
  void Unhold() { mHoldCount.fetch_sub(1, std::memory_order_acq_rel); }

private:
  // Marks the list's end while the consumer has run everything; never run or released.
  class TEndMark final : public TCommand {
  public:
    void Execute() override {}
  };

  // Claims the consumer's side; false while another drain runs.
  bool BeginConsuming();
  void EndConsuming() { mDrainingCount.fetch_sub(1, std::memory_order_acq_rel); }
  // Puts the linked chain first..last behind the newest command.
  void Append(TCommand* first, TCommand* last);
  // Consumer only: the oldest command, unlinked; null when nothing is linked yet. `last` is the newest command when the drain began (null: no limit); `more`
  // becomes false once it was taken.
  TCommand* TakeOldest(const TCommand* last, bool& more);
  // Consumer only: puts the end mark in place of the newest command when it is still the
  // newest, which then leaves the list; false when a push came first.
  bool CloseBehind(TCommand* newest);

  std::atomic<int32_t> mDrainingCount{0};
  std::atomic<int32_t> mHoldCount{0};
  // Consumer's end: the oldest command still listed (the end mark when everything ran).
  TCommand* mOldest;
  // Producers' end: the newest command (the end mark when everything was taken), and the end
  // mark, whose link the push after an emptied list writes: a drain that starts finds both on
  // one line.
  alignas(64) std::atomic<TCommand*> mNewest;
  TEndMark mEndMark;
};
