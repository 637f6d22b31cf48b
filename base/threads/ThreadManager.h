#pragma once

// Thread roles: ThreadRole.h. The engine mixer's threads are audio slaves: they work for the
// Audio role without playing it (their current role is -1) and each has its own slave index.
// Any other thread has no role.
//
// TThreadManager, one per instance, records which role each thread plays, whether a role is
// being served by some thread right now, and one lock per role. The lock makes "nobody serves
// this role" a stable answer: a thread that holds it while the role is not served may run the
// role's work itself (the command queues' flush), exclusive with a thread entering the role.
// Lock order: the process's host call gate (HostCallGate.h) before anything; a role lock is
// taken while holding nothing else; the command queues take a role lock before a drain lock,
// never the reverse.
//
// A role lock is held only for the switch into the role, and a scope marks the role served
// whatever another thread does: the roles say who acts where, they do not keep two threads out
// of one role. For the GUI role that is the host call gate's work: every host call that is not
// the audio process owns the gate for its whole length, and every run in the GUI role's place
// (a timer's, a flush's) only tries it (ThreadCommunicator.h), so no two threads act in any
// instance's GUI role at once, nested roles included. A thread without the gate that enters
// the GUI role itself (a test's or the stand-alone application's thread that serves it for good)
// is the process's one GUI thread.
//
// A thread that acts in a role and switches into another one for a nested scope
// (TScopedThreadRole: the GUI thread builds audio objects in the Audio role's place in the middle
// of an edit) leaves its own role unserved meanwhile, but keeps it: the role is marked as nested
// away by that thread, and no other thread runs the role's work in its place until the scope
// ends (a run in place and the timers' runs look at the mark under the role's lock, and treat
// the role as served). The thread comes back into its role in the middle of what it was doing,
// holding what it held (the X connection's lock, the role's drain lock, an observable's), and
// takes the role's lock on its way back: a run in the role's place beside it would race with
// it, and would wait for those very locks while it waits for the role's lock. The thread itself
// may still run its own role's commands in its place from the nested scope, as before. A switch
// to no role (TScopedThreadRole with -1) gives the role up: other threads may then act in it.
//
// The audio thread never waits. A thread that enters the Audio role, and a mixing thread that
// registers as an audio slave, take no blocking lock: the Audio role's lock is only tried.
// When another thread holds it (it is running the Audio role's commands in the role's place,
// ThreadCommunicator.h), the audio thread enters its role all the same; the in-place run sees
// the entry and stops after the command it is running, and the audio thread's own drain is
// skipped for this block (its drain lock is only tried, too), so the commands left run at its
// next block. Every other role's entry waits for its lock as before.
//
// A host's process call enters the Audio role for one block and leaves it at the block's end
// (TScopedThreadRole, from a thread without a role). The manager notes when each such block began and counts the blocks
// that ended, so that a thread that needs the audio thread's drain can tell whether a host is
// calling (and park until the next block ends) or has stopped (and run the commands itself):
// the audio side only reads the monotonic clock, stores, and wakes parked threads with one
// system call when there are any.
//
// A function that must run in one role starts with LUMBO_ASSERT_THREAD_ROLE(role), checked in
// debug and sanitizer builds: the process ends with a message naming the function's place, the
// role it needs and the role it runs in.

#include "base/core/CriticalSection.h"
#include "base/globals/Singleton.h"
#include "base/threads/ThreadRole.h"

#include <pthread.h>
#include <atomic>
#include <cstdint>
#include <vector>

// The process-wide flag of the thread system: raised by the process-wide start-up before the
// first thread manager is made, lowered by the shut-down before the last one goes. While it is
// down TThreadManager::Instance answers null, so deletions happen at once on any thread.
void SetThreadSystemRunning(bool running);
bool IsThreadSystemRunning();

// TThreadLocalValue: one value per thread, made by a factory on the thread's first Get and
// freed, all together, when the TThreadLocalValue dies (a thread that ends leaves its value
// until then). Get takes no lock once the thread's value exists. Values made ahead (Reserve)
// wait in a few spare slots: a thread's first Get takes one with an exchange, without the lock
// or the heap, so that a host's audio thread can enter a role on its first block.
class TThreadLocalValue {
public:
  using TFactory = void* (*)();
  using TRelease = void (*)(void* value);

  // Throws TReadableException "Failed to allocate a thread local storage slot!" when the
  // system has no thread-local slot left.
  TThreadLocalValue(TFactory factory, TRelease release);
  ~TThreadLocalValue();
  TThreadLocalValue(const TThreadLocalValue&) = delete;
  TThreadLocalValue& operator=(const TThreadLocalValue&) = delete;

  void* Get();
  // Fills the spare slots with values made now, on the calling thread.
  void Reserve();
  static constexpr int kSpareValues = 4;

private:
  // Get without the calling thread's last value at hand.
  void* GetFromKey();

  TCriticalSection mLock;
  std::vector<void*> mValues;
  std::atomic<void*> mSpares[kSpareValues] = {};
  pthread_key_t mKey;
  // Unique over the process's life: the calling thread's last value is remembered with it.
  uint64_t mId;
  TFactory mFactory;
  TRelease mRelease;
};

class TThreadManager : public TSingleton<TThreadManager> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotThreadManager;

  // The manager of the current instance; null while the thread system is down, and while the
  // manager is still being built or already being destroyed (what dies meanwhile dies at once).
  static TThreadManager* Instance() {
    if (!IsThreadSystemRunning()) {
      return nullptr;
    }
    TThreadManager* manager = TSingleton<TThreadManager>::Instance();
    return manager && manager->mReady.load(std::memory_order_acquire) ? manager : nullptr;
  }

  // The constructing thread becomes the instance's GUI thread.
  TThreadManager();
  ~TThreadManager() override;

  // The calling thread serves the role from now on (under the role's lock; the Audio role's
  // lock is only tried, see above).
  void EnterRole(EThreadRole role);
  // The role is no longer served and the calling thread has no role (no lock).
  void LeaveRole(EThreadRole role);

  // Makes role records ahead for threads that have none yet (a host's audio thread is one
  // until its first block): their first entry then takes one without allocating. Called when
  // the plug-in is resumed, on the host's thread.
  void PrepareRoleRecords() { mPairs.Reserve(); }

  // The calling thread's role; -1 for threads without one and for audio slaves.
  EThreadRole CurrentRole();
  bool IsAudioSlave();
  int SlaveIndex();
  // Both in one look: {role, -1} in a role, {kThreadRoleAudio, i} for audio slave i, {-1, -1}
  // for neither.
  void CurrentRoleAndSlave(int32_t& role, int32_t& slaveIndex) {
    const TRolePair& pair = CurrentPair();
    role = pair.mRole;
    slaveIndex = pair.mSlaveIndex;
  }
  // The current role's name, "AUDIO Slaves" for an audio slave, "???" without a role.
  const char* CurrentRoleName();

  // True while some thread acts in the role.
  bool IsRoleServed(EThreadRole role) const {
    return mRoles[role].mServed.load(std::memory_order_seq_cst) != 0;
  }
  // True while a thread other than the calling one plays the role and acts in another one for a
  // nested scope (see above): nobody serves the role, yet nobody else may act in its place.
  bool IsRoleNestedAwayElsewhere(EThreadRole role) {
    const TRolePair* away = mRoles[role].mNestedAwayBy.load(std::memory_order_seq_cst);
    return away != nullptr && away != &CurrentPair();
  }
  TCriticalSection& RoleLock(EThreadRole role) { return mRoles[role].mLock; }

  // The threads that entered the Audio role while its lock was held by a run in its place
  // and have not left it yet; a run in place stops when this is above 0.
  int ContendedAudioEntrants() const { return mContendedAudioEntrants.load(std::memory_order_acquire); }
  // How often the Audio role was entered without its lock, since the manager was made.
  int64_t ContendedAudioEntryCount() const { return mContendedAudioEntryCount.load(std::memory_order_acquire); }
  // True while another thread runs the Audio role's commands in its place. A host block that
  // entered its role during such a run (its entry was contended) must leave the engine alone
  // until the run ended: the run's command may still be writing the engine's state.
  bool IsAudioRoleRunInPlace() const { return mAudioRunInPlace.load(std::memory_order_seq_cst); }

  // Audio slave registration of the engine mixer's threads: the calling thread becomes an
  // audio slave with the lowest free slave index, which it returns; the end frees the index.
  // Lock-free, so a mixing thread never waits. -1 (and no slave) when all
  // kMaximumAudioSlaves indices are taken.
  int EnterAudioSlave();
  void LeaveAudioSlave();
  // The number of registered audio slaves.
  int AudioSlaveCount() const { return mRoles[kThreadRoleAudio].mSlaveCount.load(std::memory_order_acquire); }

  static constexpr int kMaximumAudioSlaves = 256;

  // How long, in milliseconds, the Audio role still counts as in use by a host's process calls:
  // a few block intervals (at least kShortestAudioUseMilliseconds) after the last block began,
  // never more than `longestMilliseconds`, and the whole of that while the interval is not
  // known yet. 0 or less: no block began within that time (or none ever did).
  float AudioUseMillisecondsLeft(float longestMilliseconds) const;
  static constexpr int kAudioUseBlocks = 4;
  static constexpr float kShortestAudioUseMilliseconds = 2.0f;
  // Blocks of the Audio role ended so far (wraps).
  uint32_t AudioBlockEnds() const { return mAudioBlockEnds.load(std::memory_order_seq_cst); }
  // Parks the calling thread until a block ends after the `seen` count, at most the timeout.
  void WaitForAudioBlockEnd(uint32_t seen, int timeoutMilliseconds);
  // Threads parked in WaitForAudioBlockEnd right now (or about to park).
  int ParkedAudioWaiters() const { return mParkedAudioWaiters.load(std::memory_order_seq_cst); }

private:
  friend class TScopedThreadRole;

  // A thread's place: {role, -1} acts in a role, {2, i} is audio slave i, {-1, -1} nothing.
  struct TRolePair {
    int32_t mRole = kThreadRoleNone;
    int32_t mSlaveIndex = -1;
    bool operator==(const TRolePair&) const = default;
  };

  struct TRoleState {
    TCriticalSection mLock;
    // Changed only by atomic exchange.
    std::atomic<uint8_t> mServed{0};
    // Audio role only: the number of registered audio slaves.
    std::atomic<int32_t> mSlaveCount{0};
    // The role record of the thread that plays the role and acts in another one for a nested
    // scope; null while none does. Set before the served flag is cleared and cleared after it
    // is set again, so that a look at both never finds the role free in between.
    std::atomic<const TRolePair*> mNestedAwayBy{nullptr};
  };

  TRolePair& CurrentPair() { return *static_cast<TRolePair*>(mPairs.Get()); }
  void SetServed(EThreadRole role, bool served) {
    // Sequentially consistent, as the load in IsRoleServed and the run-in-place flag: a run
    // in place marks itself and then looks at the flag, an entering audio thread marks the
    // flag and then looks at the run; one of the two always sees the other.
    mRoles[role].mServed.exchange(served ? 1 : 0, std::memory_order_seq_cst);
  }
  // Locks the role's lock for a switch into it; for the Audio role only tries, and answers
  // false (and locks nothing) when another thread holds it.
  bool LockForEntry(EThreadRole role);
  // Leaving a run in the role's place: clears the served flag, unless a thread entered the
  // Audio role meanwhile and still serves it.
  void EndRunInPlace(EThreadRole role);
  void MarkAudioRunInPlace(bool running) { mAudioRunInPlace.store(running, std::memory_order_seq_cst); }
  friend class TThreadCommunicator;
  // On the audio thread, at the entry into the Audio role and at its end.
  void NoteAudioBlockStart();
  void NoteAudioBlockEnd();

  // First member: set once the constructor finished, cleared when the destructor starts.
  std::atomic<bool> mReady{false};
  TRoleState mRoles[kThreadRoleCount];
  std::atomic<int32_t> mContendedAudioEntrants{0};
  std::atomic<int64_t> mContendedAudioEntryCount{0};
  std::atomic<bool> mAudioRunInPlace{false};
  // The monotonic time the last block began (0: none yet) and its distance from the block
  // before (0: not known); written by the audio thread only.
  std::atomic<int64_t> mAudioBlockStartNanoseconds{0};
  std::atomic<int64_t> mAudioBlockIntervalNanoseconds{0};
  // A futex word: the parked threads wait for it to change.
  std::atomic<uint32_t> mAudioBlockEnds{0};
  std::atomic<int32_t> mParkedAudioWaiters{0};
  // Slave indices in use (bit i of word i / 64: index i), claimed by compare-and-exchange.
  std::atomic<uint64_t> mSlaveIndicesInUse[kMaximumAudioSlaves / 64] = {};
  TThreadLocalValue mPairs;
};

// Gives the calling thread a role for the scope's lifetime and restores its previous one
// (the shells give a host thread the Audio role for each process call and the GUI role for
// the editor's calls). A switch to the role the thread already plays changes nothing.
class TScopedThreadRole {
public:
  explicit TScopedThreadRole(EThreadRole role);
  ~TScopedThreadRole();
  TScopedThreadRole(const TScopedThreadRole&) = delete;
  TScopedThreadRole& operator=(const TScopedThreadRole&) = delete;

private:
  TThreadManager* mManager;
  TThreadManager::TRolePair mOld;
  TThreadManager::TRolePair mNew;
  // Entered the Audio role while a run in its place held the role's lock.
  bool mContended = false;
  // A thread without a role entered the Audio role: a block of a host's process call.
  bool mHostBlock = false;
  // The scope switched from a role into another one and marked the old one nested away; the
  // mark it found there (an outer scope's, or null).
  bool mNestsAway = false;
  const TThreadManager::TRolePair* mOuterNestedAwayBy = nullptr;
};

// The names it also goes by, so that a search under either finds it.
using TThreadRoleScope = TScopedThreadRole;

// Makes the calling thread an audio slave for the scope's lifetime.
class TScopedAudioSlave {
public:
  TScopedAudioSlave();
  ~TScopedAudioSlave();
  TScopedAudioSlave(const TScopedAudioSlave&) = delete;
  TScopedAudioSlave& operator=(const TScopedAudioSlave&) = delete;
  int SlaveIndex() const { return mIndex; }

private:
  TThreadManager* mManager;
  int mIndex = -1;
};

// Marks the calling thread, for the scope's lifetime, as one that runs another role's commands
// in that role's place (ThreadCommunicator.h): it acts in that role but stays the thread it
// is, one that may wait and allocate, even in the Audio role.
class TScopedRunInPlace {
public:
  TScopedRunInPlace();
  ~TScopedRunInPlace();
  TScopedRunInPlace(const TScopedRunInPlace&) = delete;
  TScopedRunInPlace& operator=(const TScopedRunInPlace&) = delete;
};

// The calling thread's role in the current instance (-1 while the thread system is down).
EThreadRole CurrentThreadRole();
// True on the thread that plays the Audio role and on the audio slaves, unless it runs the
// Audio role's commands in its place: the threads that never wait, allocate or do I/O.
bool IsRealTimeThread();
// True while the calling thread runs the commands of another role in its place.
bool IsRunningInPlace();

// Ends the process with a message when the calling thread does not play the role (and a
// thread manager exists).
void CheckThreadRole(EThreadRole role, const char* file, int line);
// The same for the code of the audio slaves: ends the process unless the calling thread is one.
void CheckAudioSlave(const char* file, int line);
// The same for the audio work that the engine spreads over its mixing threads (a device
// chain's processing): ends the process unless the calling thread plays the Audio role or is
// an audio slave.
void CheckAudioProcessing(const char* file, int line);

#if !defined(NDEBUG) || defined(LUMBO_SANITIZER_BUILD)
inline constexpr bool kThreadRoleAssertionsActive = true;
#define LUMBO_ASSERT_THREAD_ROLE(role) CheckThreadRole((role), __FILE__, __LINE__)
#define LUMBO_ASSERT_AUDIO_SLAVE() CheckAudioSlave(__FILE__, __LINE__)
#define LUMBO_ASSERT_AUDIO_PROCESSING() CheckAudioProcessing(__FILE__, __LINE__)
#else
inline constexpr bool kThreadRoleAssertionsActive = false;
#define LUMBO_ASSERT_THREAD_ROLE(role) ((void)0)
#define LUMBO_ASSERT_AUDIO_SLAVE() ((void)0)
#define LUMBO_ASSERT_AUDIO_PROCESSING() ((void)0)
#endif
