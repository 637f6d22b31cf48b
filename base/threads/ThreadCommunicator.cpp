#include "base/threads/ThreadCommunicator.h"

#include "base/globals/GlobalStorage.h"
#include "base/core/LogEntry.h"
#include "base/platform/ProcessBarrier.h"
#include "base/core/Memory.h"
#include "base/text/String.h"
#include "base/system/Clock.h"
#include "base/threads/HostCallGate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

void RunHook(TCommandHook hook, void* context) {
  if (hook) {
    hook(context);
  }
}

constexpr uint32_t kRolelessSenderBit = 1u << kThreadRoleCount;

uint32_t SenderBit(EThreadRole sender) { return IsThreadRole(sender) ? 1u << sender : kRolelessSenderBit; }

// The stop test of a run in the Audio role's place: the audio thread entered its role.
bool AudioThreadHasEntered(void* manager) {
  return static_cast<TThreadManager*>(manager)->ContendedAudioEntrants() > 0;
}

}  // namespace

TThreadCommunicator::TThreadCommunicator() = default;

void TThreadCommunicator::TParkedEndsCommand::Execute() { mCommunicator.FinishParkedEnds(); }

// Commands still queued here are not released: the shut-down drains every queue first.
TThreadCommunicator::~TThreadCommunicator() = default;

void TThreadCommunicator::SetWaitTimes(float audioGraceMilliseconds, float flushTimeoutMilliseconds) {
  mAudioGraceMilliseconds = audioGraceMilliseconds;
  mFlushTimeoutMilliseconds = flushTimeoutMilliseconds;
}

void TThreadCommunicator::CountRefusal() {
  mRefusedPostCount.fetch_add(1, std::memory_order_acq_rel);
  if (IsRealTimeThread()) {
    // No log on this thread: a later drain elsewhere writes it.
    mUnloggedRefusals.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  WriteLogEntry(TString("Threads"), TString("A command could not be allocated and was not posted."));
}

bool TThreadCommunicator::ParkEndForGuiRole(TReferenceCountable* object, EParkedEnd end) {
  // Objects are aligned to at least their virtual table's pointer: the lowest bit is free.
  const uintptr_t entry = reinterpret_cast<uintptr_t>(object) | (end == EParkedEnd::kDelete ? 1u : 0u);
  const uint32_t start = mParkedEndHint.fetch_add(1, std::memory_order_relaxed);
  for (uint32_t i = 0; i < static_cast<uint32_t>(kParkedEndCapacity); ++i) {
    std::atomic<uintptr_t>& slot = mParkedEnds[(start + i) % kParkedEndCapacity];
    uintptr_t empty = 0;
    if (slot.load(std::memory_order_relaxed) != 0 ||
        !slot.compare_exchange_strong(empty, entry, std::memory_order_seq_cst)) {
      continue;
    }
    // After the slot is filled: a flag still set belongs to a queued command whose look at the
    // table comes after it clears the flag, and so after this slot was filled; a clear flag
    // makes this park queue the command.
    if (!mParkedEndsPosted.exchange(true, std::memory_order_seq_cst)) {
      PostCommand(kThreadRoleGui, &mParkedEndsCommand);
    }
    return true;
  }
  CountRefusal();
  return false;
}

void TThreadCommunicator::FinishParkedEnds() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Before the look at the table: a park that comes after that look queues the command again.
  mParkedEndsPosted.store(false, std::memory_order_seq_cst);
  for (std::atomic<uintptr_t>& slot : mParkedEnds) {
    if (slot.load(std::memory_order_seq_cst) == 0) {
      continue;
    }
    const uintptr_t entry = slot.exchange(0, std::memory_order_acq_rel);
    auto* object = reinterpret_cast<TReferenceCountable*>(entry & ~uintptr_t{1});
    if (entry & 1u) {
      delete object;
    } else {
      object->FinishLastRelease();
    }
  }
}

void TThreadCommunicator::LogRealTimeRefusals() {
  if (mUnloggedRefusals.load(std::memory_order_relaxed) == 0) {
    return;
  }
  const int64_t count = mUnloggedRefusals.exchange(0, std::memory_order_acq_rel);
  if (count == 0) {
    return;
  }
  char text[128];
  std::snprintf(text, sizeof(text),
                "%lld commands of the audio threads could not be allocated and were not posted.",
                static_cast<long long>(count));
  WriteLogEntry(TString("Threads"), TString(text));
}

bool TThreadCommunicator::PostCommand(EThreadRole targetRole, TCommand* command) {
  if (!command) {
    CountRefusal();
    return false;
  }
  if (!IsThreadRole(targetRole)) {
    // Posted nowhere: a command that only the caller's new-expression made dies here
    // instead of leaking; one that the caller holds lives on.
    command->AddReference();
    command->Release();
    return true;
  }
  const EThreadRole sender = CurrentThreadRole();
  Queue(sender, targetRole).Push(command);
  MarkPendingSender(targetRole, sender);
  return true;
}

bool TThreadCommunicator::PostCommands(EThreadRole targetRole, TCommand* const* commands, int count) {
  bool allPosted = true;
  for (int i = 0; i < count; ++i) {
    if (!commands[i]) {
      CountRefusal();
      allPosted = false;
    }
  }
  if (!IsThreadRole(targetRole)) {
    for (int i = 0; i < count; ++i) {
      if (commands[i]) {
        commands[i]->AddReference();
        commands[i]->Release();
      }
    }
    return allPosted;
  }
  const EThreadRole sender = CurrentThreadRole();
  Queue(sender, targetRole).PushBatch(commands, count);
  MarkPendingSender(targetRole, sender);
  return allPosted;
}

void TThreadCommunicator::MarkPendingSender(EThreadRole targetRole, EThreadRole sender) {
  // After the push, and only when the bit is not set already, so that a stream of posts does
  // not write the line that the draining thread keeps reading. Sequentially consistent, like
  // the drain's clearing of the mask and its look at the queue's newest end: either this
  // look sees the clearing and sets the bit again, or the drain sees the push.
  std::atomic<uint32_t>& pending = mPendingSenders[targetRole].mSenders;
  const uint32_t bit = SenderBit(sender);
  if ((pending.load(std::memory_order_seq_cst) & bit) == 0) {
    pending.fetch_or(bit, std::memory_order_seq_cst);
  }
}

bool TThreadCommunicator::PostFunction(EThreadRole targetRole, std::function<void()> function) {
  return PostCommand(targetRole, new TInvokeFunctionCommand(std::move(function)));
}

struct TThreadCommunicator::TCommandChain {
  TCommand* mFirst = nullptr;
  TCommand* mLast = nullptr;
  uint32_t mCount = 0;

  void Append(TCommand* command) {
    if (mLast) {
      mLast->mNext = command;
    } else {
      mFirst = command;
    }
    mLast = command;
    ++mCount;
  }
};

bool TThreadCommunicator::MakeFunctionCommandsOneByOne(std::function<void()>* functions, int count,
                                                       TCommandChain& chain) {
  void* memory[kPostFunctionsRun];
  TCommand::AllocateRun(sizeof(TInvokeFunctionCommand), memory, count);
  bool allMade = true;
  for (int i = 0; i < count; ++i) {
    if (!memory[i]) {
      CountRefusal();
      allMade = false;
      continue;
    }
    // Moving a function throws nothing.
    chain.Append(::new (memory[i]) TInvokeFunctionCommand(std::move(functions[i])));
  }
  return allMade;
}

void TThreadCommunicator::PostChain(EThreadRole targetRole, TCommandChain& chain) {
  if (!chain.mFirst) {
    return;
  }
  if (!IsThreadRole(targetRole)) {
    // Posted nowhere: the commands die here.
    for (TCommand* command = chain.mFirst; command;) {
      TCommand* next = command->mNext;
      command->mNext = nullptr;
      command->AddReference();
      command->Release();
      command = next;
    }
  } else {
    const EThreadRole sender = CurrentThreadRole();
    Queue(sender, targetRole).PushChain(chain.mFirst, chain.mLast, chain.mCount);
    MarkPendingSender(targetRole, sender);
  }
  chain = TCommandChain();
}

bool TThreadCommunicator::PostFunctions(EThreadRole targetRole, std::function<void()>* functions, int count) {
  // The functions are packed, as many as a command of the pools' largest class holds, into few
  // commands, and each pack goes into the queue as soon as it is made: the draining processor
  // runs one while the next is written, as it would a stream of single posts, and a pack's
  // slot is freed and written again only once per pack, not per function.
  static_assert(TInvokeFunctionsCommand::kCapacity <= kPostFunctionsRun,
                "a refused pack is made one by one in one run");
  constexpr int kPack = TInvokeFunctionsCommand::kCapacity;
  const TCommandAllocationScope allocation;
  void* memory[kPostFunctionsRun];
  TCommandChain chain;
  bool allPosted = true;
  for (int start = 0; start < count;) {
    // Full packs, up to a run of them at once; then one for the rest.
    const int fullPacks = std::min(kPostFunctionsRun, (count - start) / kPack);
    const int packs = fullPacks > 0 ? fullPacks : 1;
    const int length = fullPacks > 0 ? kPack : count - start;
    if (length == 1) {
      // One function alone fits one line as its own command, where a pack's members push it
      // over into a second.
      allPosted = MakeFunctionCommandsOneByOne(functions + start, 1, chain) && allPosted;
      break;
    }
    TCommand::AllocateRun(TInvokeFunctionsCommand::SizeFor(length), memory, packs);
    for (int i = 0; i < packs; ++i, start += length) {
      if (memory[i]) {
        chain.Append(TInvokeFunctionsCommand::MakeIn(memory[i], functions + start, length));
        PostChain(targetRole, chain);
        continue;
      }
      // No large slot (a real-time pool used up): as many as the small ones hold still go, in
      // their order, and each of the others is a refusal.
      allPosted = MakeFunctionCommandsOneByOne(functions + start, length, chain) && allPosted;
    }
  }
  PostChain(targetRole, chain);
  return allPosted;
}

void TThreadCommunicator::SetRoleHooks(EThreadRole role, TCommandHook before, TCommandHook after, void* context) {
  if (!IsThreadRole(role)) {
    return;
  }
  TDrainRecord& drain = mDrains[role];
  TCriticalSection::TScopedLock lock(drain.mLock);
  drain.mBefore = before;
  drain.mAfter = after;
  drain.mContext = context;
}

bool TThreadCommunicator::LockDrain(TDrainRecord& drain) {
  if (IsRealTimeThread()) {
    return drain.mLock.TryEnter();
  }
  drain.mLock.Enter();
  return true;
}

void TThreadCommunicator::DrainRoleUnderLock(EThreadRole role, TCommandQueue& queue, TCommandQueue::TStopTest stop,
                                             void* stopContext) {
  TDrainRecord& drain = mDrains[role];
  if (!LockDrain(drain)) {
    return;
  }
  RunHook(drain.mBefore, drain.mContext);
  queue.Drain(stop, stopContext);
  RunHook(drain.mAfter, drain.mContext);
  drain.mLock.Leave();
}

void TThreadCommunicator::ProcessCommands() {
  const EThreadRole role = CurrentThreadRole();
  if (!IsThreadRole(role)) {
    return;
  }
  if (role != kThreadRoleAudio) {
    LogRealTimeRefusals();
  }
  const uint32_t senders = mPendingSenders[role].mSenders.load(std::memory_order_seq_cst);
  if (senders == 0) {
    return;
  }
  TDrainRecord& drain = mDrains[role];
  // A bit outlives its commands (they ran, or a flush ran them): nothing queued, no lock and
  // no hooks. The bits go after a few such looks in a row, so that a sender that keeps posting
  // does not make both sides write the mask for every command.
  if (QueuedSenders(role, senders) == 0) {
    const int32_t idleLooks = drain.mIdleLooks.load(std::memory_order_relaxed) + 1;
    if (idleLooks < kIdleLooksBeforeUnmarking) {
      drain.mIdleLooks.store(idleLooks, std::memory_order_relaxed);
      return;
    }
    drain.mIdleLooks.store(0, std::memory_order_relaxed);
    ClearIdleSenders(role, senders);
    if (QueuedSenders(role, senders) == 0) {
      return;
    }
  } else if (drain.mIdleLooks.load(std::memory_order_relaxed) != 0) {
    drain.mIdleLooks.store(0, std::memory_order_relaxed);
  }
  // The role is known here, so LockDrain's look at the thread's place is not repeated: the
  // thread in the Audio role is real time unless it runs in another role's place.
  bool locked = true;
  if (role == kThreadRoleAudio && !IsRunningInPlace()) {
    locked = drain.mLock.TryEnter();
  } else {
    drain.mLock.Enter();
  }
  if (!locked) {
    // A run in this role's place holds it: the commands wait for the next block.
    return;
  }
  RunHook(drain.mBefore, drain.mContext);
  // Lowest bit first: the senders in role order, then the role-less. The bits stay set after
  // the drain; the idle looks above give them up.
  for (uint32_t rest = senders; rest; rest &= rest - 1) {
    SenderQueue(role, __builtin_ctz(rest)).Drain();
  }
  RunHook(drain.mAfter, drain.mContext);
  drain.mLock.Leave();
}

void TThreadCommunicator::ClearIdleSenders(EThreadRole role, uint32_t senders) {
  // A post through a queue's ring looks at the mask without a fence after its store, so the
  // clearing below fences every thread before it looks at the queues again: a system call,
  // which a real-time thread does not make; there the bits stay (each costs a look at one
  // queue per drain).
  const bool ringPosts = CanFenceAllThreads();
  if (ringPosts && IsRealTimeThread()) {
    return;
  }
  const uint32_t idle = senders & ~QueuedSenders(role, senders);
  if (idle == 0) {
    return;
  }
  // A post between the look at its queue and the clearing keeps its bit: its look at the mask
  // comes after its push (a list push is a sequentially consistent exchange; a ring post's
  // store has passed the barrier or its look comes after it), so either that look sees the
  // clearing and sets the bit again, or the look at the queue below sees the push.
  std::atomic<uint32_t>& pendingSenders = mPendingSenders[role].mSenders;
  pendingSenders.fetch_and(~idle, std::memory_order_seq_cst);
  if (ringPosts && !FenceAllThreads()) {
    // No barrier after all: the bits come back, as if they had never gone.
    pendingSenders.fetch_or(idle, std::memory_order_seq_cst);
    return;
  }
  if (const uint32_t queuedMeanwhile = QueuedSenders(role, idle)) {
    pendingSenders.fetch_or(queuedMeanwhile, std::memory_order_seq_cst);
  }
}

TCommandQueue& TThreadCommunicator::SenderQueue(EThreadRole role, int senderBit) {
  return senderBit < kThreadRoleCount ? mQueues[senderBit][role] : mRolelessQueues[role];
}

uint32_t TThreadCommunicator::QueuedSenders(EThreadRole role, uint32_t senders) {
  uint32_t queued = 0;
  for (uint32_t rest = senders; rest; rest &= rest - 1) {
    const int sender = __builtin_ctz(rest);
    if (SenderQueue(role, sender).IsQueuedForDrain()) {
      queued |= 1u << sender;
    }
  }
  return queued;
}

void TThreadCommunicator::AwaitAudioBlocks(TThreadManager& manager, const TCommandQueue& queue) const {
  // No spinning: a host that calls the audio callback drains the queue at the start of its next
  // block, and the end of that block wakes this thread. A host that has stopped calling (no
  // block began within a few of its intervals) is not waited for at all.
  TStopwatch stopwatch;
  while (queue.IsPending() && stopwatch.ElapsedMilliseconds() < mFlushTimeoutMilliseconds) {
    const uint32_t seen = manager.AudioBlockEnds();
    const float left = manager.AudioUseMillisecondsLeft(mAudioGraceMilliseconds);
    if (left <= 0.0f) {
      return;
    }
    // A thread that serves the role for good (the application's audio device) ends no block:
    // the look at the queue comes back at the idle wait's pace.
    const float wait = std::min(left, static_cast<float>(TCommandQueue::kIdleWaitPollMilliseconds));
    manager.WaitForAudioBlockEnd(seen, static_cast<int>(std::ceil(wait)));
  }
}

TThreadCommunicator::EInPlaceRun TThreadCommunicator::RunInPlace(TThreadManager& manager, EThreadRole current,
                                                                 EThreadRole target, TCommandQueue& queue) {
  // The GUI role's work in its place only while no other thread is inside the process's GUI
  // side (HostCallGate.h); tried before the role's lock, and held until the caller is back in
  // its own role.
  std::optional<TScopedHostCallGateTry> gate;
  if (target == kThreadRoleGui) {
    gate.emplace();
    if (!gate->Owns()) {
      return EInPlaceRun::kGateBusy;
    }
  }
  TCriticalSection& roleLock = manager.RoleLock(target);
  roleLock.Enter();
  // Marked before the look at the served flag: an audio thread that enters meanwhile either
  // is seen here, or sees the mark and leaves the engine alone for its block.
  const bool audio = target == kThreadRoleAudio;
  if (audio) {
    manager.MarkAudioRunInPlace(true);
  }
  // A thread that nested away from the target comes back to it in the middle of its work: the
  // role is its own meanwhile (ThreadManager.h).
  if (manager.IsRoleServed(target) || manager.IsRoleNestedAwayElsewhere(target) || !queue.IsPending()) {
    if (audio) {
      manager.MarkAudioRunInPlace(false);
    }
    roleLock.Leave();
    return EInPlaceRun::kNotRun;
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
    EThreadRole mCurrent;
    EThreadRole mTarget;
    ~TRestore() {
      mManager.EndRunInPlace(mTarget);
      if (mTarget == kThreadRoleAudio) {
        mManager.MarkAudioRunInPlace(false);
      }
      mRoleLock.Leave();
      mManager.EnterRole(mCurrent);
    }
  } restore{manager, roleLock, current, target};
  // Waits for the drain lock even in the Audio role: this thread is not the audio thread.
  const TScopedRunInPlace inPlace;
  manager.EnterRole(target);
  if (target != kThreadRoleAudio) {
    DrainRoleUnderLock(target, queue);
    return EInPlaceRun::kRan;
  }
  // The audio thread does not wait for this run: when it enters its role meanwhile, the run
  // ends after its command and the rest is the audio thread's. (Its drain may also have run
  // the commands while this one waited for the drain lock.)
  DrainRoleUnderLock(target, queue, &AudioThreadHasEntered, &manager);
  return queue.IsPending() ? EInPlaceRun::kStoppedForTheAudioThread : EInPlaceRun::kRan;
}

void TThreadCommunicator::WaitForServedRole(EThreadRole target, TCommandQueue& queue) {
  if (queue.WaitUntilIdle(mFlushTimeoutMilliseconds)) {
    return;
  }
  char text[96];
  std::snprintf(text, sizeof(text), "Timeout while waiting for Thread%d to finish its commands!!",
                static_cast<int>(target));
  WriteLogEntry(TString("Threads"), TString(text));
}

void TThreadCommunicator::WaitForTheGateOrServedRole(TThreadManager& manager, EThreadRole current, EThreadRole target,
                                                     TCommandQueue& queue) {
  TStopwatch stopwatch;
  while (queue.IsPending() && !queue.IsHeld()) {
    if (!manager.IsRoleServed(target) && RunInPlace(manager, current, target, queue) == EInPlaceRun::kRan) {
      return;
    }
    if (stopwatch.ElapsedMilliseconds() > mFlushTimeoutMilliseconds) {
      WaitForServedRole(target, queue);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(TCommandQueue::kIdleWaitPollMilliseconds));
  }
}

void TThreadCommunicator::FlushQueue(EThreadRole current, EThreadRole target, EFlushMode mode) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || !IsThreadRole(current) || !IsThreadRole(target) || current == target) {
    return;
  }
  TCommandQueue& queue = mQueues[current][target];
  if (!queue.IsPending() || queue.IsHeld()) {
    return;
  }
  if (mode == EFlushMode::kWait && target == kThreadRoleAudio) {
    AwaitAudioBlocks(*manager, queue);
    if (!queue.IsPending()) {
      return;
    }
  }
  if (!manager->IsRoleServed(target)) {
    const EInPlaceRun run = RunInPlace(*manager, current, target, queue);
    if (run == EInPlaceRun::kRan) {
      return;
    }
    if (run == EInPlaceRun::kGateBusy) {
      if (mode == EFlushMode::kWait) {
        WaitForTheGateOrServedRole(*manager, current, target, queue);
      }
      return;
    }
  }
  if (mode == EFlushMode::kWait) {
    WaitForServedRole(target, queue);
  }
}

void TThreadCommunicator::FlushCommands(EThreadRole targetRole) {
  FlushQueue(CurrentThreadRole(), targetRole, EFlushMode::kWait);
}

void TThreadCommunicator::FlushCommandsIfNotServed(EThreadRole targetRole) {
  FlushQueue(CurrentThreadRole(), targetRole, EFlushMode::kOnlyWhenNotServed);
}

bool TThreadCommunicator::RunRoleCommandsIfUnserved(EThreadRole role, void (*after)(void* context), void* context) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || !IsThreadRole(role) || manager->CurrentRole() != kThreadRoleNone) {
    return false;
  }
  // Only while no other thread is inside the process's GUI side (HostCallGate.h): the gate is
  // tried first and held for the run, so that a host call on another thread waits for the run
  // and the run never begins while a host call is inside, whatever role that call is in now.
  std::optional<TScopedHostCallGateTry> gate;
  if (role == kThreadRoleGui && !gate.emplace().Owns()) {
    return false;
  }
  TCriticalSection& roleLock = manager->RoleLock(role);
  if (!roleLock.TryEnter()) {
    return false;
  }
  // A thread that nested away from the role keeps it: this run would go on beside that
  // thread's work and wait for what that thread holds, while it waits for this lock.
  const bool served = manager->IsRoleServed(role) || manager->IsRoleNestedAwayElsewhere(role);
  if (!served) {
    const TScopedThreadRole acting(role);
    ProcessCommands();
    if (after) {
      after(context);
    }
  }
  roleLock.Leave();
  return !served;
}

void TThreadCommunicator::FlushAndWait(EThreadRole senderRole) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || !IsThreadRole(senderRole)) {
    return;
  }
  const EThreadRole current = manager->CurrentRole();
  for (EThreadRole target : kThreadRoles) {
    if (target == senderRole) {
      continue;
    }
    TCommandQueue& queue = mQueues[senderRole][target];
    if (!queue.IsPending()) {
      continue;
    }
    if (current == senderRole && target == kThreadRoleAudio) {
      AwaitAudioBlocks(*manager, queue);
      if (!queue.IsPending()) {
        continue;
      }
    }
    if (!manager->IsRoleServed(target) && current == senderRole) {
      const EInPlaceRun run = RunInPlace(*manager, senderRole, target, queue);
      if (run == EInPlaceRun::kRan) {
        continue;
      }
      if (run == EInPlaceRun::kGateBusy) {
        WaitForTheGateOrServedRole(*manager, senderRole, target, queue);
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
    for (EThreadRole role : kThreadRoles) {
      TCriticalSection::TScopedLock roleLock(manager->RoleLock(role));
      manager->EnterRole(role);
      // Role senders in role order, then the role-less ones.
      for (int slot = 0; slot <= kThreadRoleCount; ++slot) {
        TCommandQueue& queue = Queue(ThreadRoleFromNumber(slot), role);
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
  LogRealTimeRefusals();
  manager->EnterRole(kThreadRoleGui);
}

// --- TCommandDelayer, TQueueFlushHold ------------------------------------------------------

TCommandDelayer::TCommandDelayer(TCommand* command) : mCommand(command), mOriginRole(CurrentThreadRole()) {}

void TCommandDelayer::Execute() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(mOriginRole, mCommand.Get());
  }
}

TQueueFlushHold::TQueueFlushHold(EThreadRole role)
    : mCommunicator(IsThreadRole(role) ? TThreadCommunicator::Instance() : nullptr), mRole(role) {
  if (!mCommunicator) {
    return;
  }
  for (EThreadRole target : kThreadRoles) {
    mCommunicator->Queue(mRole, target).Hold();
  }
}

TQueueFlushHold::~TQueueFlushHold() {
  if (!mCommunicator) {
    return;
  }
  for (EThreadRole target : kThreadRoles) {
    mCommunicator->Queue(mRole, target).Unhold();
  }
}

// --- the last release of objects that die on the GUI thread --------------------------------

namespace {

// The communicator that takes an end of life to the GUI role from the calling thread; null
// when the caller must finish it itself (on the GUI thread, or without a running thread
// system).
TThreadCommunicator* CommunicatorTowardsGuiRole() {
  if (ModuleAttachCount() <= 0 || !HasGlobalStorage()) {
    return nullptr;
  }
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || manager->CurrentRole() == kThreadRoleGui) {
    return nullptr;
  }
  return TThreadCommunicator::Instance();
}

// Runs the rest of a last release that began on the audio thread.
class TFinishLastReleaseCommand : public TCommand {
public:
  explicit TFinishLastReleaseCommand(TReferenceCountable* object) : mObject(object) {}
  void Execute() override {
    TReferenceCountable* object = mObject;
    mObject = nullptr;
    if (object) {
      object->FinishLastRelease();
    }
  }

private:
  TReferenceCountable* mObject;
};

}  // namespace

bool PostDeletionToGuiRole(TReferenceCountable* object) {
  TThreadCommunicator* communicator = CommunicatorTowardsGuiRole();
  if (!communicator) {
    return false;
  }
  // Null when command memory is exhausted: then the deletion is parked for the GUI role (or,
  // with the table full, the object stays alive); either way it does not die here.
  TCommand* command = new TDeleteCommand<TReferenceCountable>(object);
  if (!command) {
    communicator->ParkEndForGuiRole(object, TThreadCommunicator::EParkedEnd::kDelete);
    return true;
  }
  communicator->PostCommand(kThreadRoleGui, command);
  return true;
}

bool PostLastReleaseToGuiRole(TReferenceCountable* object) {
  if (CurrentThreadRole() != kThreadRoleAudio) {
    return false;
  }
  TThreadCommunicator* communicator = CommunicatorTowardsGuiRole();
  if (!communicator) {
    return false;
  }
  // Null when the audio thread's pool is used up: then the rest of the release is parked for
  // the GUI role (or, with the table full, the object stays alive); it does not go on here.
  TCommand* command = new TFinishLastReleaseCommand(object);
  if (!command) {
    communicator->ParkEndForGuiRole(object, TThreadCommunicator::EParkedEnd::kFinishLastRelease);
    return true;
  }
  communicator->PostCommand(kThreadRoleGui, command);
  return true;
}
