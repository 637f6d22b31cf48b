#include "base/threads/CommandQueue.h"

#include "base/platform/ProcessBarrier.h"
#include "base/system/Clock.h"
#include "base/threads/CachePrefetch.h"

#include <chrono>
#include <thread>

namespace {

// How many commands ahead a drain asks for, and the widest stride it takes for one.
constexpr int kQueuePrefetchDistance = 6;
constexpr std::ptrdiff_t kQueuePrefetchMaxStride = 512;

void ReleaseQueuedCommand(TCommand* command) {
  try {
    command->Release();
  } catch (...) {
  }
}

// Runs the command (unless the drain only discards) and releases the queue's reference.
void FinishQueuedCommand(TCommand* command, bool run) {
  if (run) {
    try {
      command->Execute();
    } catch (...) {
      // A failing command must not keep the others from running.
    }
  }
  ReleaseQueuedCommand(command);
}

// A link that a pusher writes while the consumer may be reading it.
TCommand* LoadQueueLink(TCommand* command) {
  return std::atomic_ref<TCommand*>(command->mNext).load(std::memory_order_acquire);
}
void StoreQueueLink(TCommand* command, TCommand* next, std::memory_order order) {
  std::atomic_ref<TCommand*>(command->mNext).store(next, order);
}

// A number of the calling thread's own, never 0 and never given to another thread.
uint64_t QueueThreadToken() {
  static std::atomic<uint64_t> next{1};
  __attribute__((tls_model("initial-exec"))) thread_local uint64_t token = 0;
  if (token == 0) {
    token = next.fetch_add(1, std::memory_order_relaxed);
  }
  return token;
}

constexpr uint32_t kRingMask = TCommandQueue::kRingCapacity - 1;
static_assert((TCommandQueue::kRingCapacity & kRingMask) == 0, "the ring's capacity is a power of two");
constexpr uint32_t kRingSlotsPerLine = 64 / sizeof(std::atomic<TCommand*>);

}  // namespace

TCommandQueue::TCommandQueue() : mOldest(&mEndMark), mNewest(&mEndMark), mRingAllowed(CanFenceAllThreads()) {
  static_assert(sizeof(TEndMark) <= 56, "the end mark shares the producers' line");
}

TCommandQueue::~TCommandQueue() { DiscardAll(); }

void TCommandQueue::Append(TCommand* first, TCommand* last) {
  StoreQueueLink(last, nullptr, std::memory_order_relaxed);
  // The chain is written before the exchange publishes it; the old newest command (never
  // taken while its link is null) then points at it. Sequentially consistent: the pending
  // mask's protocol (ThreadCommunicator.cpp) orders it against the post's look at the mask.
  TCommand* previous = mNewest.exchange(last, std::memory_order_seq_cst);
  StoreQueueLink(previous, first, std::memory_order_release);
}

bool TCommandQueue::MayUseRing(uint32_t count) {
  if (!mRingAllowed) {
    return false;
  }
  const uint64_t token = QueueThreadToken();
  uint64_t owner = mRingOwner.load(std::memory_order_relaxed);
  if (owner != token) {
    if (owner != 0 || !mRingOwner.compare_exchange_strong(owner, token, std::memory_order_acq_rel)) {
      return false;
    }
  }
  // Anything in the list, seen from here, was posted before: this post goes behind it.
  if (mNewest.load(std::memory_order_acquire) != &mEndMark) {
    return false;
  }
  // One slot stays free: the consumer publishes its position before it empties the slot it
  // passed, so a slot is filled again only once the position has passed the one after it.
  if (mRingTail - mRingHeadSeen + count > kRingUsableSlots) {
    mRingHeadSeen = mRingHeadPublished.load(std::memory_order_acquire);
    if (mRingTail - mRingHeadSeen + count > kRingUsableSlots) {
      return false;
    }
  }
  return true;
}

void TCommandQueue::PutInRing(TCommand* command) {
  mRing[mRingTail & kRingMask].store(command, std::memory_order_release);
  // The next line of slots, which the consumer emptied a lap ago: asked for now, it is here
  // when the posts reach it, where the first store into it would hold up every later store of
  // the post until the line came from the draining processor.
  PrefetchLineForWriting(&mRing[(mRingTail + kRingSlotsPerLine) & kRingMask]);
  ++mRingTail;
}

TCommand* TCommandQueue::RingFront() const {
  uint32_t head = mRingHeadPublished.load(std::memory_order_acquire);
  for (;;) {
    if (TCommand* command = mRing[head & kRingMask].load(std::memory_order_seq_cst)) {
      return command;
    }
    // An empty slot is the end, unless the consumer emptied it after it passed it: it
    // publishes its new position first, and this sees it once it saw the slot empty.
    const uint32_t now = mRingHeadPublished.load(std::memory_order_acquire);
    if (now == head) {
      return nullptr;
    }
    head = now;
  }
}

bool TCommandQueue::IsQueuedForDrain() const {
  if (TCommand* first = RingFront()) {
    // Written by the posting processor; the drain reads and writes it first thing.
    PrefetchLineForWriting(first);
    return true;
  }
  TCommand* newest = mNewest.load(std::memory_order_seq_cst);
  if (newest != &mEndMark) {
    // The first to run when it is the only one.
    PrefetchLineForWriting(newest);
    return true;
  }
  return false;
}

uint32_t TCommandQueue::RingCommandCount() const {
  uint32_t count = 0;
  while (count < kRingCapacity && mRing[(mRingHead + count) & kRingMask].load(std::memory_order_acquire)) {
    ++count;
  }
  return count;
}

TCommand* TCommandQueue::TakeFromRing() {
  std::atomic<TCommand*>& slot = mRing[mRingHead & kRingMask];
  TCommand* command = slot.load(std::memory_order_acquire);
  ++mRingHead;
  // The new position first, then the emptied slot (see RingFront and MayUseRing).
  mRingHeadPublished.store(mRingHead, std::memory_order_release);
  slot.store(nullptr, std::memory_order_release);
  return command;
}

void TCommandQueue::Push(TCommand* command) {
  command->AddFirstOrAnotherReference();
  if (MayUseRing(1)) {
    PutInRing(command);
    return;
  }
  Append(command, command);
}

void TCommandQueue::PushBatch(TCommand* const* commands, int count) {
  uint32_t given = 0;
  for (int i = 0; i < count; ++i) {
    if (commands[i]) {
      commands[i]->AddFirstOrAnotherReference();
      ++given;
    }
  }
  if (given == 0) {
    return;
  }
  if (MayUseRing(given)) {
    for (int i = 0; i < count; ++i) {
      if (commands[i]) {
        PutInRing(commands[i]);
      }
    }
    return;
  }
  TCommand* first = nullptr;
  TCommand* last = nullptr;
  for (int i = 0; i < count; ++i) {
    TCommand* command = commands[i];
    if (!command) {
      continue;
    }
    if (last) {
      StoreQueueLink(last, command, std::memory_order_relaxed);
    } else {
      first = command;
    }
    last = command;
  }
  if (!last) {
    return;
  }
  Append(first, last);
}

void TCommandQueue::PushChain(TCommand* first, TCommand* last, uint32_t count) {
  if (!first) {
    return;
  }
  const bool ring = MayUseRing(count);
  for (TCommand* command = first; command;) {
    TCommand* next = command->mNext;
    command->AddFirstOrAnotherReference();
    if (ring) {
      StoreQueueLink(command, nullptr, std::memory_order_relaxed);
      PutInRing(command);
    }
    command = next;
  }
  if (!ring) {
    Append(first, last);
  }
}

bool TCommandQueue::CloseBehind(TCommand* newest) {
  // The mark is out of the list (the consumer walked past it), so its link is the consumer's
  // to reset.
  StoreQueueLink(&mEndMark, nullptr, std::memory_order_relaxed);
  TCommand* expected = newest;
  if (!mNewest.compare_exchange_strong(expected, &mEndMark, std::memory_order_seq_cst,
                                       std::memory_order_acquire)) {
    return false;
  }
  // Nobody links behind it any more: it leaves with its link still null.
  mOldest = &mEndMark;
  return true;
}

TCommand* TCommandQueue::TakeOldest(const TCommand* last, bool& more) {
  TCommand* oldest = mOldest;
  if (oldest == &mEndMark) {
    TCommand* first = LoadQueueLink(oldest);
    if (!first || oldest == last) {
      // Empty, or nothing older than the drain's start behind the mark.
      more = false;
      return nullptr;
    }
    mOldest = oldest = first;
  }
  if (oldest == last && mNewest.load(std::memory_order_acquire) == oldest) {
    // The drain's newest command is still the newest of all, so its link is null (a push
    // writes it only after its exchange passed it): the command's line, written by the
    // posting processor, is not waited for here; it is asked for and comes while the end
    // mark takes the command's place.
    PrefetchLineForWriting(oldest);
    if (CloseBehind(oldest)) {
      more = false;
      return oldest;
    }
  }
  TCommand* next = LoadQueueLink(oldest);
  if (!next) {
    // The oldest command is the newest one linked. It may leave once something follows it,
    // or, when it is the newest of all, by putting the end mark in its place as the newest.
    if (CloseBehind(oldest)) {
      more = false;
      return oldest;
    }
    next = LoadQueueLink(oldest);
    if (!next) {
      // A push is linking behind it: what follows waits for the next drain.
      more = false;
      return nullptr;
    }
  }
  mOldest = next;
  // Written by the posting processor: its line comes while this command runs. Not the newest
  // command of the drain's start, whose link a push may be about to write.
  if (next != last) {
    PrefetchLineForWriting(next);
    // And the one a few further on, when the commands lie at one stride (CachePrefetch.h);
    // never past the drain's newest command, whose followers a push may be writing.
    PrefetchStrideAhead(oldest, next, kQueuePrefetchDistance, kQueuePrefetchMaxStride, last);
  }
  // Its link was written once, by the push that followed it; nobody writes it again.
  StoreQueueLink(oldest, nullptr, std::memory_order_relaxed);
  more = oldest != last;
  return oldest;
}

bool TCommandQueue::BeginConsuming() {
  // One consumer at a time: claiming the count and testing it is one step.
  int32_t idle = 0;
  return mDrainingCount.compare_exchange_strong(idle, 1, std::memory_order_acq_rel);
}

int TCommandQueue::Consume(TStopTest stop, void* stopContext, bool run) {
  // The list's end first, then the ring's: a ring command posted before a list command that
  // this drain runs is then in the ring's part.
  const TCommand* const last = mNewest.load(std::memory_order_acquire);
  const uint32_t ringCount = RingCommandCount();
  int count = 0;
  for (uint32_t i = 0; i < ringCount; ++i) {
    if (stop && stop(stopContext)) {
      return count;
    }
    // A few slots on: that command's line, written by the posting processor, comes meanwhile.
    if (i + kQueuePrefetchDistance < ringCount) {
      PrefetchLineForWriting(mRing[(mRingHead + kQueuePrefetchDistance) & kRingMask].load(std::memory_order_relaxed));
    }
    FinishQueuedCommand(TakeFromRing(), run);
    ++count;
  }
  bool more = true;
  while (more) {
    if (stop && stop(stopContext)) {
      break;
    }
    TCommand* command = TakeOldest(last, more);
    if (!command) {
      break;
    }
    FinishQueuedCommand(command, run);
    ++count;
  }
  return count;
}

int TCommandQueue::Drain(TStopTest stop, void* stopContext) {
  if (IsHeld() || !IsQueued() || !BeginConsuming()) {
    return 0;
  }
  const int count = Consume(stop, stopContext, true);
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
  Consume(nullptr, nullptr, false);
  EndConsuming();
}
