#pragma once

// TPluginFloatingPointStates: the floating-point control state (MXCSR) a hosted plug-in last
// left on a thread of each role. Plug-ins change rounding, flush-to-zero and exception masks
// for their own code; every call into one runs inside a TScope, so the plug-in finds its own
// state again on that role and the caller gets its state back afterwards.
//
//   const TPluginFloatingPointStates::TScope fpu(mFloatingPointStates);
//   effect->dispatcher(...);
//
// Threads: any. The audio slaves count as the Audio role, unless the table was made with
// worker slots: then the slave of number n has slot n of its own (none past the last one).
// Threads without a slot call under the caller's state and record nothing. Real time: no
// allocation, no lock.

#include "base/threads/ThreadRole.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TPluginFloatingPointStates {
public:
  // The roles with a state of their own.
  static constexpr int kRoleSlots = kThreadRoleCount;
  // The state a plug-in is left in after a call crashed: every exception masked, no
  // flush-to-zero (the processor's reset state).
  static constexpr uint32_t kResetState = 0x1F80;
  static constexpr uint32_t kExceptionFlags = 0x3F;
  static constexpr uint32_t kFlushToZero = 0x8000;

  explicit TPluginFloatingPointStates(int workerSlots = 0);

  // Every slot starts from this state (the loader's, with flush-to-zero).
  void Reset(uint32_t initial);
  uint32_t State(EThreadRole role) const;
  // The state of the audio slave of that number; the caller's own when it has no slot.
  uint32_t WorkerState(int worker) const;
  int WorkerSlotCount() const { return mWorkerSlots; }

  // The role whose state the calling thread uses; kThreadRoleNone when it has none.
  static EThreadRole CallerRole();

  class TScope {
  public:
    explicit TScope(const TPluginFloatingPointStates& states);
    // The exception flags are cleared; the modes stay for the plug-in's next call on the role.
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

    // After a crashed call the plug-in's state is unknown: the role starts again from the
    // reset state.
    void ResetAfterCrash();

  private:
    std::atomic<uint32_t>* mSlot = nullptr;
    uint32_t mCaller;
  };

private:
  // The calling thread's slot; null when it has none.
  std::atomic<uint32_t>* CallerSlot() const;

  int mWorkerSlots;
  // kRoleSlots role slots, then the worker slots.
  std::unique_ptr<std::atomic<uint32_t>[]> mStates;
};
