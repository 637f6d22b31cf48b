#pragma once

// Thread roles. Work inside a plug-in instance is split between roles, each played by at most
// one thread at a time:
//
//   0 "MIDI"          MIDI input and output of the devices
//   1 "MIDI Server"   the MIDI server thread
//   2 "Audio"         the host's audio callback: never waits on a blocking lock, never does
//                     file I/O, never allocates outside its command and object pools
//   3 "GUI"           the host's editor thread, which created the instance; documents are
//                     changed and objects die here
//   4 "GUI Idle"      the GUI's idle work
//   5 "FILE"          loading and saving
//   6 "FILE Preload"  reading sample data ahead
//
// The engine mixer's threads are audio slaves: they work for the Audio role without playing
// it (their current role is -1) and each has its own slave index. Any other thread has no role.
//
// TThreadManager, one per instance, records which role each thread plays, whether a role is
// being served by some thread right now, and one lock per role. The lock makes "nobody serves
// this role" a stable answer: a thread that holds it while the role is not served may run the
// role's work itself (the command queues' flush), exclusive with a thread entering the role.
// Lock order: a role lock is taken while holding nothing; the command queues take a role lock
// before a drain lock, never the reverse.
//
// A function that must run in one role starts with LUMBO_ASSERT_THREAD_ROLE(role), checked in
// debug builds.

#include "base/core/CriticalSection.h"
#include "base/core/Singleton.h"

#include <pthread.h>
#include <atomic>
#include <cstdint>
#include <vector>

class TString;

enum EThreadRole : int32_t {
  kThreadRoleNone = -1,
  kThreadRoleMidi = 0,
  kThreadRoleMidiServer = 1,
  kThreadRoleAudio = 2,
  kThreadRoleGui = 3,
  kThreadRoleGuiIdle = 4,
  kThreadRoleFile = 5,
  kThreadRoleFilePreload = 6,
};
inline constexpr int kThreadRoleCount = 7;

// "MIDI", "MIDI Server", "Audio", "GUI", "GUI Idle", "FILE", "FILE Preload"; "???" for any
// other value.
const char* ThreadRoleName(int role);

// The process-wide flag of the thread system: raised by the process-wide start-up before the
// first thread manager is made, lowered by the shut-down before the last one goes. While it is
// down TThreadManager::Instance answers null, so deletions happen at once on any thread.
void SetThreadSystemRunning(bool running);
bool IsThreadSystemRunning();

// TThreadLocalValue: one value per thread, made by a factory on the thread's first Get and
// freed, all together, when the TThreadLocalValue dies (a thread that ends leaves its value
// until then). Get takes no lock once the thread's value exists.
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

private:
  TCriticalSection mLock;
  std::vector<void*> mValues;
  pthread_key_t mKey;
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

  // The calling thread serves the role from now on (under the role's lock).
  void EnterRole(int role);
  // The role is no longer served and the calling thread has no role (no lock).
  void LeaveRole(int role);

  // The calling thread's role; -1 for threads without one and for audio slaves.
  int CurrentRole();
  bool IsAudioSlave();
  int SlaveIndex();
  // The current role's name, "AUDIO Slaves" for an audio slave, "???" without a role.
  const char* CurrentRoleName();

  // True while some thread acts in the role.
  bool IsRoleServed(int role) const { return mRoles[role].mServed.load(std::memory_order_acquire) != 0; }
  TCriticalSection& RoleLock(int role) { return mRoles[role].mLock; }

  // Audio slave registration of the engine mixer's threads: the calling thread becomes an
  // audio slave with the lowest free slave index, which it returns; the end frees the index.
  int EnterAudioSlave();
  void LeaveAudioSlave();
  // The number of registered audio slaves.
  int AudioSlaveCount() const { return mRoles[kThreadRoleAudio].mSlaveCount.load(std::memory_order_acquire); }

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
  };

  TRolePair& CurrentPair() { return *static_cast<TRolePair*>(mPairs.Get()); }
  void SetServed(int role, bool served) {
    mRoles[role].mServed.exchange(served ? 1 : 0, std::memory_order_acq_rel);
  }

  // First member: set once the constructor finished, cleared when the destructor starts.
  std::atomic<bool> mReady{false};
  TRoleState mRoles[kThreadRoleCount];
  // Slave indices in use (bit i: index i), changed under the Audio role's lock.
  std::vector<bool> mSlaveIndicesInUse;
  TThreadLocalValue mPairs;
};

// Gives the calling thread a role for the scope's lifetime and restores its previous one
// (the shells give a host thread the Audio role for each process call and the GUI role for
// the editor's calls). A switch to the role the thread already plays changes nothing.
class TScopedThreadRole {
public:
  explicit TScopedThreadRole(int role);
  ~TScopedThreadRole();
  TScopedThreadRole(const TScopedThreadRole&) = delete;
  TScopedThreadRole& operator=(const TScopedThreadRole&) = delete;

private:
  TThreadManager* mManager;
  TThreadManager::TRolePair mOld;
  TThreadManager::TRolePair mNew;
};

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

// The calling thread's role in the current instance (-1 while the thread system is down).
int CurrentThreadRole();

// Ends the process with a message when the calling thread does not play the role (and a
// thread manager exists).
void CheckThreadRole(int role, const char* file, int line);

#ifdef NDEBUG
#define LUMBO_ASSERT_THREAD_ROLE(role) ((void)0)
#else
#define LUMBO_ASSERT_THREAD_ROLE(role) CheckThreadRole((role), __FILE__, __LINE__)
#endif
