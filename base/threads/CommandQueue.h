#pragma once

// TCommandQueue: a lock-free queue of commands that one consumer runs in posting order.
// Any thread pushes (no lock, no allocation, never waits), a batch of commands at once as
// well; each drain runs what was pushed before it began, oldest first. A queue can be held: a
// held queue is not drained until the hold ends. Also used on its own, outside the
// communicator.
//
// Two ways in, one order out:
//  - The ring: a fixed array of command slots that belongs to one posting thread, the first
//    one that pushes (its owner, for the queue's life). The owner pushes with plain stores,
//    no locked instruction, so a stream of posts never waits for the lines that the draining
//    processor reads. The consumer empties slots in order and tells the owner how far it got.
//  - The list: a lock-free list through the commands' own links, for every other thread, and
//    for the owner while the ring is full or the list holds anything.
// The owner pushes to the ring only while the list is empty, so a command in the list that a
// ring command was posted after is seen by the owner and the ring command goes into the list
// behind it. A drain therefore runs the ring's commands first, then the list's: it takes the
// list's newest end first and the ring's end afterwards, so that a ring command that was
// posted before a command of the list it runs is in the ring's part of the drain.
//
// The list runs oldest first, so that a drain walks it once, in the order it runs it: a push
// puts its command behind the newest one (one exchange of the newest end, then the old newest
// command's link is written). The consumer keeps an end of its own, the oldest command, and a
// stand-in command of the queue's own marks the end when the list ran dry. Between a push's
// exchange and its link the list is broken there: a drain then runs what lies before the
// break, never waits, and leaves the rest, in order, for the next drain. A drain that its stop
// test ended leaves the rest in the ring and the list too. The newest end alone tells whether
// the list holds anything, however it looks at that instant: the consumer takes the newest
// command only by putting the end mark in its place there (one compare-exchange, which a push
// meanwhile makes fail), so the newest end is the end mark exactly when every pushed command
// was taken.

#include "base/threads/Command.h"

#include <atomic>
#include <cstdint>

class TCommandQueue {
public:
  // How long WaitUntilIdle waits before it gives up.
  static constexpr float kIdleWaitTimeoutMilliseconds = 10000.0f;
  // Its pause between two looks.
  static constexpr int kIdleWaitPollMilliseconds = 10;
  // The slots of the ring.
  static constexpr uint32_t kRingCapacity = 256;
  static constexpr uint32_t kRingUsableSlots = kRingCapacity - 1;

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
  // The same for `count` commands that the caller linked through their mNext, `first` to
  // `last` (whose link is null).
  void PushChain(TCommand* first, TCommand* last, uint32_t count);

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
  bool IsQueued() const { return mNewest.load(std::memory_order_seq_cst) != &mEndMark || RingFront(); }
  // The same, for the consumer's look before a drain: the line of a command found there
  // starts coming meanwhile.
  bool IsQueuedForDrain() const;
  // Something is queued, or a drain runs.
  bool IsPending() const { return IsQueued() || mDrainingCount.load(std::memory_order_acquire) > 0; }
  bool IsHeld() const { return mHoldCount.load(std::memory_order_acquire) != 0; }

  void Hold() { mHoldCount.fetch_add(1, std::memory_order_acq_rel); }
  void Unhold() { mHoldCount.fetch_sub(1, std::memory_order_acq_rel); }

  // A push through the ring is not fenced: a later look of the pusher at another word (the
  // communicator's pending mask) may happen before its command is seen. A side that clears
  // that word and then looks at the queue has to fence every thread in between
  // (ProcessBarrier.h, ThreadCommunicator.cpp).

private:
  // Marks the list's end while the consumer has run everything; never run or released.
  class TEndMark final : public TCommand {
  public:
    void Execute() override {}
  };

  // Claims the consumer's side; false while another drain runs.
  bool BeginConsuming();
  void EndConsuming() { mDrainingCount.fetch_sub(1, std::memory_order_acq_rel); }

  // The ring's producer side: true when the calling thread owns the ring (taking it when
  // nobody does), the list is empty and `count` slots are free.
  bool MayUseRing(uint32_t count);
  // Owner only, after MayUseRing: fills the next slot.
  void PutInRing(TCommand* command);
  // The ring's oldest command; null when the ring is empty.
  TCommand* RingFront() const;
  // Consumer only: how many commands lie in the ring from the consumer's position on.
  uint32_t RingCommandCount() const;
  // Consumer only: the next ring command, its slot emptied and the position published.
  TCommand* TakeFromRing();

  // Puts the linked chain first..last behind the newest command of the list.
  void Append(TCommand* first, TCommand* last);
  // Consumer only: the oldest command, unlinked; null when nothing is linked yet. `last` is the newest command when the drain began (null: no limit); `more`
  // becomes false once it was taken.
  TCommand* TakeOldest(const TCommand* last, bool& more);
  // Consumer only: puts the end mark in place of the newest command when it is still the
  // newest, which then leaves the list; false when a push came first.
  bool CloseBehind(TCommand* newest);
  // Consumer only: the commands of the ring and then of the list that a drain starting now
  // runs, each released after `run` (null: released without running), until `stop` says so.
  int Consume(TStopTest stop, void* stopContext, bool run);

  std::atomic<int32_t> mDrainingCount{0};
  std::atomic<int32_t> mHoldCount{0};
  // Consumer's end of the list: the oldest command still listed (the end mark when everything
  // ran).
  TCommand* mOldest;
  // Consumer's position in the ring (slots taken so far), and the same for the owner to read.
  uint32_t mRingHead = 0;
  alignas(64) std::atomic<uint32_t> mRingHeadPublished{0};
  // Producers' end of the list: the newest command (the end mark when everything was taken),
  // and the end mark, whose link the push after an emptied list writes: a drain that starts
  // finds both on one line.
  alignas(64) std::atomic<TCommand*> mNewest;
  TEndMark mEndMark;
  // The ring's owner (a thread token; 0: none yet) and what only the owner uses: the slots it
  // filled so far, and the consumer's position as it last read it.
  alignas(64) std::atomic<uint64_t> mRingOwner{0};
  uint32_t mRingTail = 0;
  uint32_t mRingHeadSeen = 0;
  // Ring posts need a process-wide barrier on the side that clears pending marks; without
  // one every post goes into the list.
  const bool mRingAllowed;
  alignas(64) std::atomic<TCommand*> mRing[kRingCapacity] = {};
};
