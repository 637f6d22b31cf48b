#include "hosting/host/PluginFloatingPointStates.h"

#include "base/threads/ThreadManager.h"

#include <xmmintrin.h>

TPluginFloatingPointStates::TPluginFloatingPointStates() { Reset((_mm_getcsr() & ~kExceptionFlags) | kFlushToZero); }

void TPluginFloatingPointStates::Reset(uint32_t initial) {
  for (std::atomic<uint32_t>& state : mStates) {
    state.store(initial & ~kExceptionFlags, std::memory_order_relaxed);
  }
}

uint32_t TPluginFloatingPointStates::State(EThreadRole role) const {
  if (role < 0 || role >= kRoleSlots) {
    return _mm_getcsr();
  }
  return mStates[static_cast<size_t>(role)].load(std::memory_order_relaxed);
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

TPluginFloatingPointStates::TScope::TScope(const TPluginFloatingPointStates& states) : mCaller(_mm_getcsr()) {
  const EThreadRole role = CallerRole();
  if (role >= 0 && role < kRoleSlots) {
    mSlot = &states.mStates[static_cast<size_t>(role)];
    _mm_setcsr(mSlot->load(std::memory_order_relaxed));
  }
}

TPluginFloatingPointStates::TScope::~TScope() {
  if (mSlot) {
    mSlot->store(_mm_getcsr() & ~kExceptionFlags, std::memory_order_relaxed);
  }
  _mm_setcsr(mCaller);
}

void TPluginFloatingPointStates::TScope::ResetAfterCrash() { _mm_setcsr(kResetState); }
