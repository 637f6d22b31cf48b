#include "base/threads/ThreadCommunicator.h"

#include "base/core/GlobalStorage.h"
#include "base/log/LogEntry.h"
#include "base/memory/Memory.h"
#include "base/text/String.h"
#include "base/threads/Clock.h"

#include <immintrin.h>
#include <cstdio>

namespace {

bool IsCommunicatorRole(int role) { return role >= 0 && role < kThreadRoleCount; }

void RunHook(TCommandHook hook, void* context) {
  if (hook) {
    hook(context);
  }
}

}  // namespace

TThreadCommunicator::TThreadCommunicator() = default;

// Commands still queued here are not released: the shut-down drains every queue first.
TThreadCommunicator::~TThreadCommunicator() = default;

void TThreadCommunicator::SetWaitTimes(float audioGraceMilliseconds, float flushTimeoutMilliseconds) {
  mAudioGraceMilliseconds = audioGraceMilliseconds;
  mFlushTimeoutMilliseconds = flushTimeoutMilliseconds;
}

void TThreadCommunicator::PostCommand(int targetRole, TCommand* command) {
  if (!command) {
    return;
  }
  if (!IsCommunicatorRole(targetRole)) {
    // Posted nowhere: a command that only the caller's new-expression made dies here
    // instead of leaking; one that the caller holds lives on.
    command->AddReference();
    command->Release();
    return;
  }
  Queue(CurrentThreadRole(), targetRole).Push(command);
}

void TThreadCommunicator::PostFunction(int targetRole, std::function<void()> function) {
  PostCommand(targetRole, new TInvokeFunctionCommand(std::move(function)));
}

void TThreadCommunicator::SetRoleHooks(int role, TCommandHook before, TCommandHook after, void* context) {
  if (!IsCommunicatorRole(role)) {
    return;
  }
  TDrainRecord& drain = mDrains[role];
  TCriticalSection::TScopedLock lock(drain.mLock);
  drain.mBefore = before;
  drain.mAfter = after;
  drain.mContext = context;
}

bool TThreadCommunicator::IsTargetPending(int role) const {
  if (mRolelessQueues[role].IsPending()) {
    return true;
  }
  for (int sender = 0; sender < kThreadRoleCount; ++sender) {
    if (mQueues[sender][role].IsPending()) {
      return true;
    }
  }
  return false;
}

void TThreadCommunicator::DrainRoleUnderLock(int role, TCommandQueue& queue) {
  TDrainRecord& drain = mDrains[role];
  TCriticalSection::TScopedLock lock(drain.mLock);
  RunHook(drain.mBefore, drain.mContext);
  queue.Drain();
  RunHook(drain.mAfter, drain.mContext);
}

void TThreadCommunicator::ProcessCommands() {
  const int role = CurrentThreadRole();
  if (!IsCommunicatorRole(role) || !IsTargetPending(role)) {
    return;
  }
  TDrainRecord& drain = mDrains[role];
  TCriticalSection::TScopedLock lock(drain.mLock);
  RunHook(drain.mBefore, drain.mContext);
  for (int sender = 0; sender < kThreadRoleCount; ++sender) {
    mQueues[sender][role].Drain();
  }
  mRolelessQueues[role].Drain();
  RunHook(drain.mAfter, drain.mContext);
}

void TThreadCommunicator::AudioGraceSpin(TThreadManager& manager, int target,
                                         const TCommandQueue& queue) const {
  if (target != kThreadRoleAudio) {
    return;
  }
  TStopwatch stopwatch;
  while (!manager.IsRoleServed(kThreadRoleAudio) && queue.IsPending() &&
         stopwatch.ElapsedMilliseconds() < mAudioGraceMilliseconds) {
    _mm_pause();
  }
}

bool TThreadCommunicator::RunInPlace(TThreadManager& manager, int current, int target, TCommandQueue& queue) {
  TCriticalSection& roleLock = manager.RoleLock(target);
  roleLock.Enter();
  if (manager.IsRoleServed(target) || !queue.IsPending()) {
    roleLock.Leave();
    return false;
  }
  // The caller's own role stays marked served meanwhile: the caller comes back to it, and
  // may be inside a drain of it right now (a command that flushes). Were it marked free, a
  // third thread could start running the caller's role in place, take that role's lock and
  // then wait for the drain lock the caller holds, while the caller, done here, waits for that
  // role's lock to enter its role again. For the same reason the caller's role is entered
  // again only after the target's locks are gone.
  struct TRestore {
    TThreadManager& mManager;
    TCriticalSection& mRoleLock;
    int mCurrent;
    int mTarget;
    ~TRestore() {
      mManager.LeaveRole(mTarget);
      mRoleLock.Leave();
      mManager.EnterRole(mCurrent);
    }
  } restore{manager, roleLock, current, target};
  manager.EnterRole(target);
  DrainRoleUnderLock(target, queue);
  return true;
}

void TThreadCommunicator::WaitForServedRole(int target, TCommandQueue& queue) {
  if (queue.WaitUntilIdle(mFlushTimeoutMilliseconds)) {
    return;
  }
  char text[96];
  std::snprintf(text, sizeof(text), "Timeout while waiting for Thread%d to finish its commands!!", target);
  WriteLogEntry(TString("Threads"), TString(text));
}

void TThreadCommunicator::FlushQueue(int current, int target, EFlushMode mode) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || !IsCommunicatorRole(current) || !IsCommunicatorRole(target) || current == target) {
    return;
  }
  TCommandQueue& queue = mQueues[current][target];
  if (!queue.IsPending() || queue.IsHeld()) {
    return;
  }
  if (!manager->IsRoleServed(target)) {
    if (mode == EFlushMode::kWait) {
      AudioGraceSpin(*manager, target, queue);
      if (!queue.IsPending()) {
        return;
      }
    }
    if (RunInPlace(*manager, current, target, queue)) {
      return;
    }
  }
  if (mode == EFlushMode::kWait) {
    WaitForServedRole(target, queue);
  }
}

void TThreadCommunicator::FlushCommands(int targetRole) {
  FlushQueue(CurrentThreadRole(), targetRole, EFlushMode::kWait);
}

void TThreadCommunicator::FlushCommandsIfNotServed(int targetRole) {
  FlushQueue(CurrentThreadRole(), targetRole, EFlushMode::kOnlyWhenNotServed);
}

void TThreadCommunicator::FlushAndWait(int senderRole) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || !IsCommunicatorRole(senderRole)) {
    return;
  }
  const int current = manager->CurrentRole();
  for (int target = 0; target < kThreadRoleCount; ++target) {
    if (target == senderRole) {
      continue;
    }
    TCommandQueue& queue = mQueues[senderRole][target];
    if (!queue.IsPending()) {
      continue;
    }
    if (!manager->IsRoleServed(target) && current == senderRole) {
      AudioGraceSpin(*manager, target, queue);
      if (!queue.IsPending() || RunInPlace(*manager, senderRole, target, queue)) {
        continue;
      }
    } else if (current == target) {
      DrainRoleUnderLock(target, queue);
      continue;
    }
    WaitForServedRole(target, queue);
  }
}

void TThreadCommunicator::ProcessAllCommands() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager) {
    return;
  }
  manager->LeaveRole(kThreadRoleGui);
  constexpr int kMaximumPasses = 5;
  for (int pass = 0; pass < kMaximumPasses; ++pass) {
    bool anyPending = false;
    for (int role = 0; role < kThreadRoleCount; ++role) {
      TCriticalSection::TScopedLock roleLock(manager->RoleLock(role));
      manager->EnterRole(role);
      // Role senders in role order, then the role-less ones.
      for (int slot = 0; slot <= kThreadRoleCount; ++slot) {
        TCommandQueue& queue = Queue(slot < kThreadRoleCount ? slot : kThreadRoleNone, role);
        if (queue.IsPending()) {
          anyPending = true;
          DrainRoleUnderLock(role, queue);
        }
      }
      manager->LeaveRole(role);
    }
    if (!anyPending) {
      break;
    }
  }
  manager->EnterRole(kThreadRoleGui);
}

// --- TCommandDelayer, TQueueFlushHold ------------------------------------------------------

TCommandDelayer::TCommandDelayer(TCommand* command) : mCommand(command), mOriginRole(CurrentThreadRole()) {}

void TCommandDelayer::Execute() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(mOriginRole, mCommand.Get());
  }
}

TQueueFlushHold::TQueueFlushHold(int role)
    : mCommunicator(IsCommunicatorRole(role) ? TThreadCommunicator::Instance() : nullptr), mRole(role) {
  if (!mCommunicator) {
    return;
  }
  for (int target = 0; target < kThreadRoleCount; ++target) {
    mCommunicator->Queue(mRole, target).Hold();
  }
}

TQueueFlushHold::~TQueueFlushHold() {
  if (!mCommunicator) {
    return;
  }
  for (int target = 0; target < kThreadRoleCount; ++target) {
    mCommunicator->Queue(mRole, target).Unhold();
  }
}

// --- the last release of objects that die on the GUI thread --------------------------------

bool PostDeletionToGuiRole(TReferenceCountable* object) {
  if (ModuleAttachCount() <= 0 || !HasGlobalStorage()) {
    return false;
  }
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || manager->CurrentRole() == kThreadRoleGui) {
    return false;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator) {
    return false;
  }
  // Null when command memory is exhausted: then the object dies here and now.
  TCommand* command = new TDeleteCommand<TReferenceCountable>(object);
  if (!command) {
    return false;
  }
  communicator->PostCommand(kThreadRoleGui, command);
  return true;
}
