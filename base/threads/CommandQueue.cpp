#include "base/threads/CommandQueue.h"

#include "base/threads/CachePrefetch.h"
#include "base/threads/Clock.h"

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

// A link that a pusher writes while the consumer may be reading it.
TCommand* LoadQueueLink(TCommand* command) {
  return std::atomic_ref<TCommand*>(command->mNext).load(std::memory_order_acquire);
}
void StoreQueueLink(TCommand* command, TCommand* next, std::memory_order order) {
  std::atomic_ref<TCommand*>(command->mNext).store(next, order);
}

}  // namespace

TCommandQueue::TCommandQueue() : mOldest(&mEndMark), mNewest(&mEndMark) {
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

void TCommandQueue::Push(TCommand* command) {
  command->AddReference();
  Append(command, command);
}

void TCommandQueue::PushBatch(TCommand* const* commands, int count) {
  TCommand* first = nullptr;
  TCommand* last = nullptr;
  for (int i = 0; i < count; ++i) {
    TCommand* command = commands[i];
    if (!command) {
      continue;
    }
    command->AddReference();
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

int TCommandQueue::Drain(TStopTest stop, void* stopContext) {
  if (IsHeld() || !IsQueued() || !BeginConsuming()) {
    return 0;
  }
  // What was pushed when the drain starts; later pushes stay for the next drain.
  const TCommand* const last = mNewest.load(std::memory_order_acquire);
  int count = 0;
  bool more = true;
  while (more) {
    if (stop && stop(stopContext)) {
      break;
    }
    TCommand* command = TakeOldest(last, more);
    if (!command) {
      break;
    }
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
  const TCommand* const last = mNewest.load(std::memory_order_acquire);
  bool more = true;
  while (more) {
    TCommand* command = TakeOldest(last, more);
    if (!command) {
      break;
    }
    ReleaseQueuedCommand(command);
  }
  EndConsuming();
}
