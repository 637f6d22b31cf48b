#include "base/threads/ThreadManager.h"

#include "base/core/ReadableException.h"
#include "base/text/String.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> gThreadSystemRunning{false};

constexpr const char* kRoleNames[kThreadRoleCount] = {"MIDI",     "MIDI Server", "Audio",       "GUI",
                                                      "GUI Idle", "FILE",        "FILE Preload"};

bool IsRole(int role) { return role >= 0 && role < kThreadRoleCount; }

}  // namespace

const char* ThreadRoleName(int role) { return IsRole(role) ? kRoleNames[role] : "???"; }

void SetThreadSystemRunning(bool running) { gThreadSystemRunning.store(running, std::memory_order_release); }
bool IsThreadSystemRunning() { return gThreadSystemRunning.load(std::memory_order_acquire); }

// --- TThreadLocalValue ---------------------------------------------------------------------

TThreadLocalValue::TThreadLocalValue(TFactory factory, TRelease release)
    : mFactory(factory), mRelease(release) {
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
  if (void* value = pthread_getspecific(mKey)) {
    return value;
  }
  void* value = mFactory();
  {
    TCriticalSection::TScopedLock lock(mLock);
    mValues.push_back(value);
  }
  pthread_setspecific(mKey, value);
  return value;
}

// --- TThreadManager ------------------------------------------------------------------------

TThreadManager::TThreadManager()
    : mPairs([]() -> void* { return new TRolePair(); },
             [](void* value) { delete static_cast<TRolePair*>(value); }) {
  EnterRole(kThreadRoleGui);
  mReady.store(true, std::memory_order_release);
}

TThreadManager::~TThreadManager() { mReady.store(false, std::memory_order_release); }

void TThreadManager::EnterRole(int role) {
  if (!IsRole(role)) {
    return;
  }
  TCriticalSection::TScopedLock lock(mRoles[role].mLock);
  SetServed(role, true);
  CurrentPair() = {role, -1};
}

void TThreadManager::LeaveRole(int role) {
  if (IsRole(role)) {
    SetServed(role, false);
  }
  CurrentPair() = {};
}

int TThreadManager::CurrentRole() {
  const TRolePair& pair = CurrentPair();
  return pair.mSlaveIndex == -1 ? pair.mRole : kThreadRoleNone;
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
  TRoleState& audio = mRoles[kThreadRoleAudio];
  TCriticalSection::TScopedLock lock(audio.mLock);
  // The lowest free index: slaves may end in any order, and two live slaves must never share
  // an index (each owns the command allocator of its index).
  std::size_t index = 0;
  while (index < mSlaveIndicesInUse.size() && mSlaveIndicesInUse[index]) {
    ++index;
  }
  if (index == mSlaveIndicesInUse.size()) {
    mSlaveIndicesInUse.push_back(true);
  } else {
    mSlaveIndicesInUse[index] = true;
  }
  audio.mSlaveCount.fetch_add(1, std::memory_order_acq_rel);
  CurrentPair() = {kThreadRoleAudio, static_cast<int32_t>(index)};
  return static_cast<int>(index);
}

void TThreadManager::LeaveAudioSlave() {
  TRolePair& pair = CurrentPair();
  if (pair.mRole != kThreadRoleAudio || pair.mSlaveIndex < 0) {
    return;
  }
  TRoleState& audio = mRoles[kThreadRoleAudio];
  {
    TCriticalSection::TScopedLock lock(audio.mLock);
    mSlaveIndicesInUse[static_cast<std::size_t>(pair.mSlaveIndex)] = false;
  }
  audio.mSlaveCount.fetch_sub(1, std::memory_order_acq_rel);
  pair = {};
}

// --- scopes --------------------------------------------------------------------------------

TScopedThreadRole::TScopedThreadRole(int role) : mManager(TThreadManager::Instance()) {
  if (!mManager) {
    return;
  }
  mOld = mManager->CurrentPair();
  mNew = {IsRole(role) ? role : kThreadRoleNone, -1};
  if (mNew == mOld) {
    return;
  }
  TCriticalSection::TScopedLock lock(mNew.mRole != kThreadRoleNone ? &mManager->mRoles[mNew.mRole].mLock
                                                                   : nullptr);
  if (mOld.mRole != kThreadRoleNone && mOld.mSlaveIndex == -1) {
    mManager->SetServed(mOld.mRole, false);
  }
  if (mNew.mRole != kThreadRoleNone) {
    mManager->SetServed(mNew.mRole, true);
  }
  mManager->CurrentPair() = mNew;
}

TScopedThreadRole::~TScopedThreadRole() {
  if (!mManager || mNew == mOld) {
    return;
  }
  TCriticalSection::TScopedLock lock(mOld.mRole != kThreadRoleNone ? &mManager->mRoles[mOld.mRole].mLock
                                                                   : nullptr);
  if (mNew.mRole != kThreadRoleNone) {
    mManager->SetServed(mNew.mRole, false);
  }
  if (mOld.mRole != kThreadRoleNone && mOld.mSlaveIndex == -1) {
    mManager->SetServed(mOld.mRole, true);
  }
  mManager->CurrentPair() = mOld;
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

int CurrentThreadRole() {
  TThreadManager* manager = TThreadManager::Instance();
  return manager ? manager->CurrentRole() : kThreadRoleNone;
}

void CheckThreadRole(int role, const char* file, int line) {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager || manager->CurrentRole() == role) {
    return;
  }
  std::fprintf(stderr, "%s:%d: must run in the %s role, runs in %s\n", file, line, ThreadRoleName(role),
               manager->CurrentRoleName());
  std::abort();
}
