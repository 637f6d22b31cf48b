#include "base/threads/CommandScheduler.h"

#include "base/core/Ptr.h"

#include <algorithm>
#include <limits>

namespace {

// The distance of a position from now, on the low 32 bits (positions further away than the
// 32-bit range wrap; they only split a block early, the run test itself uses 64 bits).
int32_t LowDistance(int64_t due, int64_t now) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(due) - static_cast<uint64_t>(now)));
}

// Takes over the list's reference to a command that left the list and releases it on leaving
// the scope, also when the command throws; a failure in the last release does not escape, as
// from a TPtr's destructor. No reference of its own is added (each is a locked instruction).
class TListReferenceRelease {
public:
  explicit TListReferenceRelease(TCommand* command) : mpCommand(command) {}
  ~TListReferenceRelease() {
    try {
      mpCommand->Release();
    } catch (...) {
    }
  }
  TListReferenceRelease(const TListReferenceRelease&) = delete;
  TListReferenceRelease& operator=(const TListReferenceRelease&) = delete;

private:
  TCommand* mpCommand;
};

}  // namespace

TCommandScheduler::~TCommandScheduler() { Clear(); }

void TCommandScheduler::Schedule(TCommand* command, int32_t delay) {
  if (!command) {
    return;
  }
  if (delay <= 0) {
    TPtr<TCommand> held(command);
    command->Execute();
    return;
  }
  // Nothing runs before the list holds it: the list's reference alone keeps it.
  command->mDuePosition = mNow + delay;
  TCommand** link = &mPending;
  while (*link && (*link)->mDuePosition <= command->mDuePosition) {
    link = &(*link)->mNext;
  }
  command->AddReference();  // the list's reference
  command->mNext = *link;
  *link = command;
  RecomputeDistance();
}

void TCommandScheduler::RecomputeDistance() {
  mDistance = -1;
  for (TCommand* command = mPending; command; command = command->mNext) {
    mDistance = LowDistance(command->mDuePosition, mNow);
    if (mDistance > 0) {
      break;
    }
  }
}

void TCommandScheduler::RunFirst() {
  // The run takes over the list's reference, so that it goes also when the command throws.
  TCommand* command = mPending;
  mPending = command->mNext;
  command->mNext = nullptr;
  const TListReferenceRelease release(command);
  mNow = command->mDuePosition;
  command->Execute();
}

int32_t TCommandScheduler::Advance(int32_t amount) {
  const int64_t start = mNow;
  if (!mPending) {
    mNow += amount;
    return amount;
  }
  // Only what is due where the call begins runs here. A command that schedules again while it
  // runs (a periodic one) lands after the start and so bounds the step instead of running in
  // this call: the loop ends however short its period is.
  while (mPending && mPending->mDuePosition <= start) {
    RunFirst();
  }
  mNow = start;
  RecomputeDistance();
  const int64_t step = mDistance > 0 ? std::min<int64_t>(mDistance, amount) : amount;
  mNow = start + step;
  RecomputeDistance();
  return static_cast<int32_t>(step);
}

void TCommandScheduler::RunUntil(int64_t position) {
  while (mPending && mPending->mDuePosition < position) {
    RunFirst();
  }
  mNow = position;
  RecomputeDistance();
}

void TCommandScheduler::Clear() {
  TCommand* command = mPending;
  mPending = nullptr;
  mDistance = -1;
  while (command) {
    TCommand* next = command->mNext;
    command->mNext = nullptr;
    command->Release();
    command = next;
  }
}

TCommand* TCommandScheduler::TakeDue() {
  TCommand* due = nullptr;
  TCommand** dueTail = &due;
  while (mPending && mPending->mDuePosition <= mNow) {
    TCommand* command = mPending;
    mPending = command->mNext;
    command->mNext = nullptr;
    *dueTail = command;
    dueTail = &command->mNext;
  }
  if (due) {
    RecomputeDistance();
  }
  return due;
}

int32_t TCommandScheduler::AdvanceClock(int32_t amount) {
  RecomputeDistance();
  const int64_t step = mDistance > 0 ? std::min<int64_t>(mDistance, amount) : amount;
  mNow += step;
  RecomputeDistance();
  return static_cast<int32_t>(step);
}

void TCommandScheduler::RunTakenCommands(TCommand* chain) {
  while (chain) {
    // Held, so that the scheduler's reference goes also when the command throws; the rest of
    // the chain is released then.
    TPtr<TCommand> command(chain);
    chain = command->mNext;
    command->mNext = nullptr;
    command->Release();
    try {
      command->Execute();
    } catch (...) {
      while (chain) {
        TCommand* next = chain->mNext;
        chain->mNext = nullptr;
        chain->Release();
        chain = next;
      }
      throw;
    }
  }
}
