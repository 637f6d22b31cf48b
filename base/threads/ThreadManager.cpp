#include "base/threads/ThreadManager.h"

#include "base/text/ReadableException.h"
#include "base/platform/Futex.h"
#include "base/text/String.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <cstdlib>

namespace {

std::atomic<bool> gThreadSystemRunning{false};

std::atomic<uint64_t> gNextThreadLocalValueId{1};

// The value that the thread got last, and whose it is. A thread mostly asks one of them again
// and again (its role record, at every post and allocation of a command), and a hit skips the
// system's key lookup. Zero-initialised static TLS.
struct TLastThreadLocalValue {
  uint64_t mId;
  void* mValue;
};
__attribute__((tls_model("initial-exec"))) thread_local TLastThreadLocalValue tLastThreadLocalValue;

void* RememberThreadLocalValue(uint64_t id, void* value) {
  tLastThreadLocalValue = {id, value};
  return value;
}

constexpr const char* kRoleNames[kThreadRoleCount] = {"MIDI",     "MIDI Server", "Audio",       "GUI",
                                                      "GUI Idle", "FILE",        "FILE Preload"};

}  // namespace

const char* ThreadRoleName(EThreadRole role) { return IsThreadRole(role) ? kRoleNames[role] : "???"; }

void SetThreadSystemRunning(bool running) { gThreadSystemRunning.store(running, std::memory_order_release); }
bool IsThreadSystemRunning() { return gThreadSystemRunning.load(std::memory_order_acquire); }

// --- TThreadLocalValue ---------------------------------------------------------------------

TThreadLocalValue::TThreadLocalValue(TFactory factory, TRelease release)
    : mId(gNextThreadLocalValueId.fetch_add(1, std::memory_order_relaxed)), mFactory(factory), mRelease(release) {
  if (pthread_key_create(&mKey, nullptr) != 0) {
    throw TReadableException(TString("Failed to allocate a thread local storage slot!"));
  }
}

TThreadLocalValue::~TThreadLocalValue() {
  for (void* value : mValues) {
    mRelease(value);
  }
  pthread_key_delete(mKey);
}

void* TThreadLocalValue::Get() {
  const TLastThreadLocalValue& last = tLastThreadLocalValue;
  if (last.mId == mId) {
    return last.mValue;
  }
  return GetFromKey();
}

__attribute__((noinline)) void* TThreadLocalValue::GetFromKey() {
  if (void* value = pthread_getspecific(mKey)) {
    return RememberThreadLocalValue(mId, value);
  }
  for (std::atomic<void*>& spare : mSpares) {
    if (spare.load(std::memory_order_relaxed) == nullptr) {
      continue;
    }
    // Already listed for release by Reserve.
    if (void* value = spare.exchange(nullptr, std::memory_order_acq_rel)) {
      pthread_setspecific(mKey, value);
      return RememberThreadLocalValue(mId, value);
    }
  }
  void* value = mFactory();
  {
    TCriticalSection::TScopedLock lock(mLock);
    mValues.push_back(value);
  }
  pthread_setspecific(mKey, value);
  return RememberThreadLocalValue(mId, value);
}

void TThreadLocalValue::Reserve() {
  for (std::atomic<void*>& spare : mSpares) {
    if (spare.load(std::memory_order_acquire) != nullptr) {
      continue;
    }
    void* value = mFactory();
    {
      TCriticalSection::TScopedLock lock(mLock);
      mValues.push_back(value);
    }
    void* expected = nullptr;
    // A slot filled meanwhile by another Reserve: the value stays listed and is freed with the rest.
    spare.compare_exchange_strong(expected, value, std::memory_order_acq_rel);
  }
}

// --- TThreadManager ------------------------------------------------------------------------

TThreadManager::TThreadManager()
    : mPairs([]() -> void* { return new TRolePair(); },
             [](void* value) { delete static_cast<TRolePair*>(value); }) {
  EnterRole(kThreadRoleGui);
  mReady.store(true, std::memory_order_release);
}

TThreadManager::~TThreadManager() { mReady.store(false, std::memory_order_release); }

bool TThreadManager::LockForEntry(EThreadRole role) {
  if (role == kThreadRoleAudio) {
    return mRoles[role].mLock.TryEnter();
  }
  mRoles[role].mLock.Enter();
  return true;
}

void TThreadManager::EndRunInPlace(EThreadRole role) {
  // Called with the role's lock held: a thread that tests "not served" under that lock never
  // sees the gap between the two stores.
  SetServed(role, false);
  if (role == kThreadRoleAudio && ContendedAudioEntrants() > 0) {
    SetServed(role, true);
  }
  CurrentPair() = {};
}

void TThreadManager::EnterRole(EThreadRole role) {
  if (!IsThreadRole(role)) {
    return;
  }
  const bool locked = LockForEntry(role);
  SetServed(role, true);
  CurrentPair() = {role, -1};
  if (locked) {
    mRoles[role].mLock.Leave();
  }
}

void TThreadManager::LeaveRole(EThreadRole role) {
  if (IsThreadRole(role)) {
    SetServed(role, false);
  }
  CurrentPair() = {};
}

namespace {

int64_t MonotonicNanoseconds() {
  // The vDSO answers this without entering the kernel: cheap enough for every block.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

void TThreadManager::NoteAudioBlockStart() {
  const int64_t now = MonotonicNanoseconds();
  const int64_t previous = mAudioBlockStartNanoseconds.exchange(now, std::memory_order_acq_rel);
  mAudioBlockIntervalNanoseconds.store(previous != 0 ? now - previous : 0, std::memory_order_release);
}

void TThreadManager::NoteAudioBlockEnd() {
  // Sequentially consistent on both sides: either the parked thread sees the new count before
  // it sleeps, or this look sees it parked and wakes it.
  mAudioBlockEnds.fetch_add(1, std::memory_order_seq_cst);
  if (mParkedAudioWaiters.load(std::memory_order_seq_cst) > 0) {
    FutexWake(mAudioBlockEnds, INT_MAX);
  }
}

float TThreadManager::AudioUseMillisecondsLeft(float longestMilliseconds) const {
  const int64_t start = mAudioBlockStartNanoseconds.load(std::memory_order_acquire);
  if (start == 0 || longestMilliseconds <= 0.0f) {
    return 0.0f;
  }
  const int64_t interval = mAudioBlockIntervalNanoseconds.load(std::memory_order_acquire);
  double window = longestMilliseconds;
  if (interval > 0) {
    const double blocks = static_cast<double>(interval) * kAudioUseBlocks / 1.0e6;
    window = std::min(window, std::max(blocks, static_cast<double>(kShortestAudioUseMilliseconds)));
  }
  const double elapsed = static_cast<double>(MonotonicNanoseconds() - start) / 1.0e6;
  return static_cast<float>(window - elapsed);
}

void TThreadManager::WaitForAudioBlockEnd(uint32_t seen, int timeoutMilliseconds) {
  mParkedAudioWaiters.fetch_add(1, std::memory_order_seq_cst);
  if (mAudioBlockEnds.load(std::memory_order_seq_cst) == seen) {
    FutexWait(mAudioBlockEnds, seen, std::max(timeoutMilliseconds, 1));
  }
  mParkedAudioWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

EThreadRole TThreadManager::CurrentRole() {
  const TRolePair& pair = CurrentPair();
  return pair.mSlaveIndex == -1 ? static_cast<EThreadRole>(pair.mRole) : kThreadRoleNone;
}

bool TThreadManager::IsAudioSlave() {
  const TRolePair& pair = CurrentPair();
  return pair.mRole == kThreadRoleAudio && pair.mSlaveIndex != -1;
}

int TThreadManager::SlaveIndex() { return CurrentPair().mSlaveIndex; }

const char* TThreadManager::CurrentRoleName() {
  if (IsAudioSlave()) {
    return "AUDIO Slaves";
  }
  return ThreadRoleName(CurrentRole());
}

int TThreadManager::EnterAudioSlave() {
  // The lowest free index: slaves may end in any order, and two live slaves must never share
  // an index (each owns the command allocator of its index).
  for (int word = 0; word < kMaximumAudioSlaves / 64; ++word) {
    std::atomic<uint64_t>& bits = mSlaveIndicesInUse[word];
    uint64_t used = bits.load(std::memory_order_acquire);
    while (used != ~uint64_t{0}) {
      const int bit = __builtin_ctzll(~used);
      if (bits.compare_exchange_weak(used, used | (uint64_t{1} << bit), std::memory_order_acq_rel)) {
        const int index = word * 64 + bit;
        mRoles[kThreadRoleAudio].mSlaveCount.fetch_add(1, std::memory_order_acq_rel);
        CurrentPair() = {kThreadRoleAudio, static_cast<int32_t>(index)};
        return index;
      }
    }
  }
  return -1;
}

void TThreadManager::LeaveAudioSlave() {
  TRolePair& pair = CurrentPair();
  if (pair.mRole != kThreadRoleAudio || pair.mSlaveIndex < 0) {
    return;
  }
  const int index = pair.mSlaveIndex;
  mSlaveIndicesInUse[index / 64].fetch_and(~(uint64_t{1} << (index % 64)), std::memory_order_acq_rel);
  mRoles[kThreadRoleAudio].mSlaveCount.fetch_sub(1, std::memory_order_acq_rel);
  pair = {};
}

// --- scopes --------------------------------------------------------------------------------

TScopedThreadRole::TScopedThreadRole(EThreadRole role) : mManager(TThreadManager::Instance()) {
  if (!mManager) {
    return;
  }
  mOld = mManager->CurrentPair();
  mNew = {IsThreadRole(role) ? role : kThreadRoleNone, -1};
  if (mNew == mOld) {
    return;
  }
  const EThreadRole newRole = static_cast<EThreadRole>(mNew.mRole);
  bool locked = false;
  if (newRole != kThreadRoleNone) {
    locked = mManager->LockForEntry(newRole);
    mContended = !locked;
  }
  if (mContended) {
    // Seen by the run in the role's place before it ends: it stops after its command and
    // leaves the role served.
    mManager->mContendedAudioEntrants.fetch_add(1, std::memory_order_acq_rel);
    mManager->mContendedAudioEntryCount.fetch_add(1, std::memory_order_acq_rel);
  }
  if (mOld.mRole != kThreadRoleNone && mOld.mSlaveIndex == -1) {
    // Marked before the served flag goes: a thread that finds the role unserved under its
    // lock then finds the mark too, and leaves the role to this thread. A switch to no role
    // gives the role up instead.
    mNestsAway = newRole != kThreadRoleNone;
    if (mNestsAway) {
      TThreadManager::TRoleState& old = mManager->mRoles[mOld.mRole];
      mOuterNestedAwayBy = old.mNestedAwayBy.exchange(&mManager->CurrentPair(), std::memory_order_seq_cst);
    }
    mManager->SetServed(static_cast<EThreadRole>(mOld.mRole), false);
  }
  if (newRole != kThreadRoleNone) {
    mManager->SetServed(newRole, true);
  }
  // A block of a host's process call: a thread without a role enters the Audio role. A thread
  // that switches from its own role into the Audio role's place (to build audio objects) is not.
  mHostBlock = newRole == kThreadRoleAudio && mOld == TThreadManager::TRolePair{};
  if (mHostBlock) {
    mManager->NoteAudioBlockStart();
  }
  mManager->CurrentPair() = mNew;
  if (locked) {
    mManager->RoleLock(newRole).Leave();
  }
}

TScopedThreadRole::~TScopedThreadRole() {
  if (!mManager || mNew == mOld) {
    return;
  }
  const EThreadRole oldRole = static_cast<EThreadRole>(mOld.mRole);
  const EThreadRole newRole = static_cast<EThreadRole>(mNew.mRole);
  // The host's audio thread comes back to no role and takes no lock here.
  TCriticalSection::TScopedLock lock(oldRole != kThreadRoleNone ? &mManager->RoleLock(oldRole) : nullptr);
  if (mContended) {
    mManager->mContendedAudioEntrants.fetch_sub(1, std::memory_order_acq_rel);
  }
  if (newRole != kThreadRoleNone) {
    mManager->SetServed(newRole, false);
  }
  if (oldRole != kThreadRoleNone && mOld.mSlaveIndex == -1) {
    mManager->SetServed(oldRole, true);
    if (mNestsAway) {
      mManager->mRoles[oldRole].mNestedAwayBy.store(mOuterNestedAwayBy, std::memory_order_seq_cst);
    }
  }
  mManager->CurrentPair() = mOld;
  if (mHostBlock) {
    mManager->NoteAudioBlockEnd();
  }
}

TScopedAudioSlave::TScopedAudioSlave() : mManager(TThreadManager::Instance()) {
  if (mManager) {
    mIndex = mManager->EnterAudioSlave();
  }
}

TScopedAudioSlave::~TScopedAudioSlave() {
  if (mManager) {
    mManager->LeaveAudioSlave();
  }
}

EThreadRole CurrentThreadRole() {
  TThreadManager* manager = TThreadManager::Instance();
  return manager ? manager->CurrentRole() : kThreadRoleNone;
}

namespace {
thread_local int tRunInPlaceDepth = 0;
}  // namespace

TScopedRunInPlace::TScopedRunInPlace() { ++tRunInPlaceDepth; }
TScopedRunInPlace::~TScopedRunInPlace() { --tRunInPlaceDepth; }

bool IsRunningInPlace() { return tRunInPlaceDepth > 0; }

bool IsRealTimeThread() {
  if (tRunInPlaceDepth > 0) {
    return false;
  }
  TThreadManager* manager = TThreadManager::Instance();
  return manager && (manager->CurrentRole() == kThreadRoleAudio || manager->IsAudioSlave());
}

void CheckThreadRole(EThreadRole role, const char* file, int line) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || manager->CurrentRole() == role) {
    return;
  }
  std::fprintf(stderr, "%s:%d: must run in the %s role, runs in %s\n", file, line, ThreadRoleName(role),
               manager->CurrentRoleName());
  std::abort();
}

void CheckAudioSlave(const char* file, int line) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || manager->IsAudioSlave()) {
    return;
  }
  std::fprintf(stderr, "%s:%d: must run on an audio slave, runs in %s\n", file, line, manager->CurrentRoleName());
  std::abort();
}

void CheckAudioProcessing(const char* file, int line) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || manager->CurrentRole() == kThreadRoleAudio || manager->IsAudioSlave()) {
    return;
  }
  std::fprintf(stderr, "%s:%d: must run in the Audio role or on an audio slave, runs in %s\n", file, line,
               manager->CurrentRoleName());
  std::abort();
}
