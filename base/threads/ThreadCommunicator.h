#pragma once

// TThreadCommunicator: the command queues between the thread roles of one instance (roles:
// ThreadManager.h). There is one queue per (sender role, target role) pair, and one per target
// for senders without a role (threads without one, audio slaves). Posting is lock-free and
// allocates nothing beyond the command itself, so the audio thread posts too.
//
// Each role's thread runs its pending commands at a point of its choosing (the GUI frame
// loop, the start of every audio block, the file thread's loop) with ProcessCommands: senders
// in role order (MIDI, MIDI Server, Audio, GUI, GUI Idle, FILE, FILE Preload, then the
// role-less), each sender's commands in posting order. A command posted while a drain runs
// is run by the next drain. Every post also marks its sender in the target's pending mask
// (unless marked already), so that a drain looks at one word instead of eight queues and
// visits only the queues that got something; a bit is given up when a few looks in a row
// found its queue empty.
//
// The audio thread never waits here: it only tries its drain lock, and when a run in its
// role's place holds it, this block's drain is skipped (ThreadManager.h). A post whose command
// could not be allocated (the new-expression gave null: command memory exhausted, or a class
// too big for it) is refused visibly: PostCommand answers false, the refusal is counted, and
// it is logged under "Threads" at once, or, for a refusal on the audio thread or a mixing
// thread, by the next drain of a role that may write the log.
//
// An object that must die in the GUI role (ReferenceCountable.h) and whose end cannot travel
// there as a command, because the command could not be allocated (the audio thread with its
// pool used up while the GUI role drains late), is parked instead: its address goes into a
// table made with the communicator, and one command made in advance, posted when the first
// end is parked, finishes every parked end in the GUI role. So the end still happens on the
// GUI thread, and the audio thread neither frees nor locks for it. Should the table be full,
// the object is kept alive for good (counted as a refusal): a lost object is safer than one
// that dies on a thread that must not free it.
//
// A thread that must know its commands ran flushes. When no thread serves the target role,
// the flushing thread runs the commands itself, in the target role, holding the target's role
// lock and then its drain lock (lock order: role lock before drain lock, never the reverse); for
// the GUI role it first tries the process's host call gate (HostCallGate.h) and holds it for the
// run: while another thread's host call is inside the GUI side, the flush runs nothing in the
// role's place and looks again at the idle wait's pace until the gate is free or the role's
// thread ran the commands;
// its own role stays served meanwhile, so that flushes to it wait for it. Otherwise the
// flushing thread waits for the serving thread. A role whose thread switched into another one
// for a nested scope counts as served for every other thread (ThreadManager.h): that thread
// may come back holding the role's drain lock, and takes the role's lock on its way, so a run
// in its place would wait for it while it waits for the run. A flush to the Audio role first
// looks whether a host is calling the audio callback (a block began within a few block
// intervals, at most the grace time: ThreadManager.h): then it parks until the audio thread's
// next block ends, so that the Audio commands stay on the audio thread; when no host calls, it
// runs them at once.

#include "base/core/CriticalSection.h"
#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/threads/Command.h"
#include "base/threads/CommandQueue.h"
#include "base/threads/ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <functional>

// Runs on the draining thread, under the role's drain lock, around each drain of the role.
using TCommandHook = void (*)(void* context);

class TThreadCommunicator : public TSingleton<TThreadCommunicator> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotThreadCommunicator;

  // The longest time since the last audio block in which a flush to the Audio role still parks
  // for the host's next block instead of running the commands itself.
  static constexpr float kAudioGraceMilliseconds = 100.0f;

  TThreadCommunicator();
  ~TThreadCommunicator() override;

  // Pushes the command onto the queue from the calling thread's role to the target and
  // answers true. Target -1 (or no role at all) posts nothing; a command that nobody holds
  // then dies at once. A null command (its allocation failed) is a refusal: false, counted and
  // logged as said above.
  bool PostCommand(EThreadRole targetRole, TCommand* command);
  // Posts the commands at once, in their order, as PostCommand posts each: one link into the
  // queue and one mark of the sender for the whole batch. Null entries are refusals (counted
  // and logged); true when none was refused.
  bool PostCommands(EThreadRole targetRole, TCommand* const* commands, int count);
  // Wraps the function in a TInvokeFunctionCommand and posts it; false when refused.
  bool PostFunction(EThreadRole targetRole, std::function<void()> function);
  // Posts the functions (moved out of the array) as PostFunction posts each, in their order:
  // packed into few commands (TInvokeFunctionsCommand, up to its kCapacity functions each)
  // made from a pool looked up once, in runs of up to kPostFunctionsRun commands that each
  // take their memory from the pool's chain looked up once, each pack posted with one link
  // into the queue as soon as it is made. A pack whose memory was refused is made
  // one command per function instead, as far as memory goes. A drain that its stop test ends
  // (a run in the Audio role's place) stops between commands, so after a whole pack. False
  // when a function was refused (it stays in the array; the others are posted).
  bool PostFunctions(EThreadRole targetRole, std::function<void()>* functions, int count);
  static constexpr int kPostFunctionsRun = 64;

  // What a parked end does in the GUI role: the rest of a last release that began on the audio
  // thread (TReferenceCountable::FinishLastRelease), or the deletion.
  enum class EParkedEnd { kFinishLastRelease, kDelete };
  // Parks the object's end for the GUI role, as said above; allocates nothing and never waits.
  // False when the table was full: the object then stays alive.
  bool ParkEndForGuiRole(TReferenceCountable* object, EParkedEnd end);
  static constexpr int kParkedEndCapacity = 1024;

  // The posts refused since the communicator was made.
  int64_t RefusedPostCount() const { return mRefusedPostCount.load(std::memory_order_acquire); }

  // Hooks around every drain of the role (null: nothing). The application begins and ends an
  // undoable step around the GUI role's commands; the engine times the Audio role's.
  void SetRoleHooks(EThreadRole role, TCommandHook before, TCommandHook after, void* context);

  // The calling thread runs its role's pending commands. Takes no lock and runs no hook when
  // nothing is pending.
  void ProcessCommands();

  // Makes the commands that the calling role posted to the target run now: in the caller
  // when nobody serves the target, else by waiting for the serving thread (logged and given
  // up after 10 s). Held queues are not flushed.
  void FlushCommands(EThreadRole targetRole);
  // The same, but only when nobody serves the target; never waits.
  void FlushCommandsIfNotServed(EThreadRole targetRole);
  // For every other role, makes the commands that the sender role posted to it run, running
  // them in the caller where it may and waiting where it may not.
  void FlushAndWait(EThreadRole senderRole);

  // For a thread that serves no role (a timer thread standing in for a host's GUI thread):
  // when no thread serves the role, runs the role's commands of all senders on the calling
  // thread acting as that role, then `after` (with its context) in the same role, all under
  // the role's lock (for the GUI role also under the host call gate, only tried: HostCallGate.h),
  // so that a thread entering the role waits for the run and the run never goes on beside a
  // thread serving the role or a host call. False, and nothing run, while the role is served,
  // while its thread acts in another role for a nested scope (a host call that builds audio
  // objects in the middle of a GUI step), while its lock is held, or, for the GUI role, while
  // another thread owns the host call gate (a host call of any instance).
  bool RunRoleCommandsIfUnserved(EThreadRole role, void (*after)(void* context) = nullptr, void* context = nullptr);

  // Shut-down: the calling GUI thread runs every role's pending commands itself, in up to
  // five passes (commands may post further commands), then serves the GUI role again.
  void ProcessAllCommands();

  TCommandQueue& Queue(EThreadRole senderRole, EThreadRole targetRole) {
    return senderRole < 0 ? mRolelessQueues[targetRole] : mQueues[senderRole][targetRole];
  }
  TCriticalSection& DrainLock(EThreadRole role) { return mDrains[role].mLock; }
  // Bit s: queue [s][role] got a command since the role's last drain; bit kThreadRoleCount:
  // the role-less queue did.
  uint32_t PendingSenders(EThreadRole role) const {
    return mPendingSenders[role].mSenders.load(std::memory_order_acquire);
  }

  // How many looks in a row must find a role's marked senders idle before their bits go: a
  // sender that keeps posting keeps its bit, and neither side writes the mask for it. Many:
  // a thread that drains in a loop looks often between two single posts, and a stale bit
  // costs a look at one queue's newest end, while a cleared one makes both sides write the
  // mask's line again.
  static constexpr int32_t kIdleLooksBeforeUnmarking = 4096;

  // Replaces the grace time and the flush time-out (the tests shorten or lengthen them).
  void SetWaitTimes(float audioGraceMilliseconds, float flushTimeoutMilliseconds);

private:
  struct TDrainRecord {
    TCriticalSection mLock;
    TCommandHook mBefore = nullptr;
    TCommandHook mAfter = nullptr;
    void* mContext = nullptr;
    // Looks of ProcessCommands in a row that found every marked sender idle.
    std::atomic<int32_t> mIdleLooks{0};
  };
  // One line per role: posts read it, and only a change of the mask writes it.
  struct alignas(64) TPendingSenders {
    std::atomic<uint32_t> mSenders{0};
  };

  // Finishes the parked ends in the GUI role. A member of the communicator that holds a
  // reference to itself for good: posting it needs no memory, and it lives as long as the
  // table, whatever pool dies first.
  class TParkedEndsCommand : public TCommand {
  public:
    explicit TParkedEndsCommand(TThreadCommunicator& communicator) : mCommunicator(communicator) {
      AddReference();
    }
    void Execute() override;

  private:
    TThreadCommunicator& mCommunicator;
  };
  // In the GUI role: finishes every parked end.
  void FinishParkedEnds();

  enum class EFlushMode { kWait, kOnlyWhenNotServed };
  enum class EInPlaceRun { kNotRun, kRan, kStoppedForTheAudioThread, kGateBusy };

  // Locks the role's drain lock; on the audio thread and the mixing threads only tries.
  static bool LockDrain(TDrainRecord& drain);
  void DrainRoleUnderLock(EThreadRole role, TCommandQueue& queue, TCommandQueue::TStopTest stop = nullptr,
                          void* stopContext = nullptr);
  void FlushQueue(EThreadRole current, EThreadRole target, EFlushMode mode);
  // Parks, block by block, while the queue is pending and a host's process calls serve the
  // Audio role; returns at once when none did lately (at most the flush time-out in all).
  void AwaitAudioBlocks(TThreadManager& manager, const TCommandQueue& queue) const;
  // Under the target's role lock: when the target is still not served and the queue still
  // pending, switches the caller into the target role, drains the queue and switches back.
  // kNotRun when the target is served after all; a run in the Audio role's place stops when
  // the audio thread enters its role meanwhile.
  EInPlaceRun RunInPlace(TThreadManager& manager, EThreadRole current, EThreadRole target, TCommandQueue& queue);
  void WaitForServedRole(EThreadRole target, TCommandQueue& queue);
  // A flush whose run in the GUI role's place found the host call gate owned by another thread:
  // runs the commands in place once the gate is free and the role unserved, or waits for the
  // thread serving the role, looking again at the idle wait's pace (at most the flush time-out).
  void WaitForTheGateOrServedRole(TThreadManager& manager, EThreadRole current, EThreadRole target,
                                  TCommandQueue& queue);
  // The queue of a bit of the pending mask, and which of the given bits have commands queued.
  TCommandQueue& SenderQueue(EThreadRole role, int senderBit);
  uint32_t QueuedSenders(EThreadRole role, uint32_t senders);
  // Gives up the bits of the given senders whose queues are empty.
  void ClearIdleSenders(EThreadRole role, uint32_t senders);
  void CountRefusal();
  // Commands linked through their own links on the posting side, oldest first.
  struct TCommandChain;
  // Posts the chain's commands at once, in their order (to no role: they die), and empties it.
  void PostChain(EThreadRole targetRole, TCommandChain& chain);
  // One TInvokeFunctionCommand for each of up to kPostFunctionsRun functions, appended to the
  // chain; each refused one counted. False when one was.
  bool MakeFunctionCommandsOneByOne(std::function<void()>* functions, int count, TCommandChain& chain);
  // Marks the sender in the target's pending mask after a push.
  void MarkPendingSender(EThreadRole targetRole, EThreadRole sender);
  void LogRealTimeRefusals();

  TCommandQueue mQueues[kThreadRoleCount][kThreadRoleCount];
  TCommandQueue mRolelessQueues[kThreadRoleCount];
  TPendingSenders mPendingSenders[kThreadRoleCount];
  TDrainRecord mDrains[kThreadRoleCount];
  std::atomic<int64_t> mRefusedPostCount{0};
  // Refusals on real-time threads, which may not write the log themselves.
  std::atomic<int64_t> mUnloggedRefusals{0};
  // The parked ends: an object's address, its lowest bit set for a deletion; 0 for a free slot.
  std::atomic<uintptr_t> mParkedEnds[kParkedEndCapacity] = {};
  // Where the next park begins to look for a free slot.
  std::atomic<uint32_t> mParkedEndHint{0};
  // Whether the command below is queued and has not begun to look at the table yet.
  std::atomic<bool> mParkedEndsPosted{false};
  TParkedEndsCommand mParkedEndsCommand{*this};
  float mAudioGraceMilliseconds = kAudioGraceMilliseconds;
  float mFlushTimeoutMilliseconds = TCommandQueue::kIdleWaitTimeoutMilliseconds;
};

// TCommandDelayer: posts a command to the role that made the delayer, when executed. Posted
// to the GUI role, it makes the command travel there and back, so that it runs on its origin
// role only after the GUI role ran everything posted to it before.
class TCommandDelayer : public TCommand {
public:
  explicit TCommandDelayer(TCommand* command);
  void Execute() override;

private:
  TPtr<TCommand> mCommand;
  EThreadRole mOriginRole;
};

// Holds the queues from one role to every role for the scope's lifetime (an undoable edit
// holds its observers' queues); the commands posted meanwhile run at the first drain after the
// hold ends. Role -1 holds nothing.
class TQueueFlushHold {
public:
  explicit TQueueFlushHold(EThreadRole role);
  ~TQueueFlushHold();
  TQueueFlushHold(const TQueueFlushHold&) = delete;
  TQueueFlushHold& operator=(const TQueueFlushHold&) = delete;

private:
  TThreadCommunicator* mCommunicator;
  EThreadRole mRole;
};
