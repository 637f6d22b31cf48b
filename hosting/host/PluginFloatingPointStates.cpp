/*
 * Swaps the processor's MXCSR around plug-in calls: a scope picks the calling thread's slot, loads
 * its value, and on destruction stores what the plug-in left and restores the caller's value. The
 * slots form one array, role slots first and worker slots behind them. Exception flags are masked
 * out before a value is stored, so a slot carries modes only.
 */
#include "hosting/host/PluginFloatingPointStates.h"

#include "base/threads/ThreadManager.h"

#include <algorithm>

#include <xmmintrin.h>

TPluginFloatingPointStates::TPluginFloatingPointStates(int workerSlots)
    : mWorkerSlots(std::max(0, workerSlots)),
      mStates(new std::atomic<uint32_t>[static_cast<size_t>(kRoleSlots + mWorkerSlots)]) {
  Reset((_mm_getcsr() & ~kExceptionFlags) | kFlushToZero);
}

void TPluginFloatingPointStates::Reset(uint32_t initial) {
  for (int slot = 0; slot < kRoleSlots + mWorkerSlots; ++slot) {
    mStates[static_cast<size_t>(slot)].store(initial & ~kExceptionFlags, std::memory_order_relaxed);
  }
}

uint32_t TPluginFloatingPointStates::State(EThreadRole role) const {
  // A role outside the table, such as a thread without one, answers the calling thread's current
  // register.
  if (role < 0 || role >= kRoleSlots) {
    return _mm_getcsr();
  }
  return mStates[static_cast<size_t>(role)].load(std::memory_order_relaxed);
}

uint32_t TPluginFloatingPointStates::WorkerState(int worker) const {
  if (worker < 0 || worker >= mWorkerSlots) {
    return _mm_getcsr();
  }
  return mStates[static_cast<size_t>(kRoleSlots + worker)].load(std::memory_order_relaxed);
}

EThreadRole TPluginFloatingPointStates::CallerRole() {
  TThreadManager* manager = TThreadManager::Instance();
  if (manager == nullptr) {
    return kThreadRoleNone;
  }
  if (manager->IsAudioSlave()) {
    return kThreadRoleAudio;
  }
  return manager->CurrentRole();
}

std::atomic<uint32_t>* TPluginFloatingPointStates::CallerSlot() const {
  TThreadManager* manager = TThreadManager::Instance();
  if (manager == nullptr) {
    return nullptr;
  }
  if (manager->IsAudioSlave()) {
    if (mWorkerSlots == 0) {
      return &mStates[static_cast<size_t>(kThreadRoleAudio)];
    }
    const int worker = manager->SlaveIndex();
    // With two worker slots, slave 1 gets entry kRoleSlots + 1, and slave 2 gets null.
    return worker >= 0 && worker < mWorkerSlots ? &mStates[static_cast<size_t>(kRoleSlots + worker)] : nullptr;
  }
  const EThreadRole role = manager->CurrentRole();
  return role >= 0 && role < kRoleSlots ? &mStates[static_cast<size_t>(role)] : nullptr;
}

TPluginFloatingPointStates::TScope::TScope(const TPluginFloatingPointStates& states)
    : mSlot(states.CallerSlot()), mCaller(_mm_getcsr()) {
  if (mSlot) {
    _mm_setcsr(mSlot->load(std::memory_order_relaxed));
  }
}

TPluginFloatingPointStates::TScope::~TScope() {
  if (mSlot) {
    mSlot->store(_mm_getcsr() & ~kExceptionFlags, std::memory_order_relaxed);
  }
  // Also runs without a slot, so modes the plug-in changed never reach the caller.
  _mm_setcsr(mCaller);
}

// Changes the register only; the destructor then stores this value in the slot for the next call.
void TPluginFloatingPointStates::TScope::ResetAfterCrash() { _mm_setcsr(kResetState); }
