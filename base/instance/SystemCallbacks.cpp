#include "base/instance/SystemCallbacks.h"

#include "base/system/Clock.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>

namespace {

template <class T>
void RemoveFirst(std::vector<T>& list, T entry) {
  const auto hit = std::find(list.begin(), list.end(), entry);
  if (hit != list.end()) {
    list.erase(hit);
  }
}

// The list of the current instance's system globals, or null without them.
template <class T>
std::vector<T>* ListOf(std::vector<T> TSystemGlobals::*list) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  return globals ? &(globals->*list) : nullptr;
}

}  // namespace

void AddExitCallback(TExitCallback callback) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (auto* list = ListOf(&TSystemGlobals::mExitCallbacks)) {
    list->push_back(callback);
  }
}

void RemoveExitCallback(TExitCallback callback) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (auto* list = ListOf(&TSystemGlobals::mExitCallbacks)) {
    RemoveFirst(*list, callback);
  }
}

void AddPowerStateListener(TPowerStateListener listener) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (auto* list = ListOf(&TSystemGlobals::mPowerStateListeners)) {
    list->push_back(listener);
  }
}

void RemovePowerStateListener(TPowerStateListener listener) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (auto* list = ListOf(&TSystemGlobals::mPowerStateListeners)) {
    RemoveFirst(*list, listener);
  }
}

void NotifyPowerStateListeners(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    return;
  }
  // A copy: a listener may change the list.
  const std::vector<TPowerStateListener> listeners = globals->mPowerStateListeners;
  for (const TPowerStateListener listener : listeners) {
    if (listener) {
      listener(state);
    }
  }
}

void SetFrameStepHandler(const TFrameStepHandler& handler) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    globals->mFrameStepHandler = handler;
  }
}

bool RunThrottledFrameStep() {
  if (CurrentThreadRole() != kThreadRoleGui) {
    return false;
  }
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals || !globals->mFrameStepHandler.mStep) {
    return false;
  }
  // A step may call into code that asks for a step again (a plug-in's editor idling).
  static thread_local bool stepping = false;
  if (stepping) {
    return false;
  }
  static TStopwatch stopwatch;
  const TFrameStepHandler handler = globals->mFrameStepHandler;
  const float interval =
      handler.mMinimumIntervalMilliseconds ? handler.mMinimumIntervalMilliseconds(handler.mContext) : 0.0f;
  if (!(stopwatch.ElapsedMilliseconds() > interval)) {
    return false;
  }
  stopwatch.Restart();
  stepping = true;
  try {
    handler.mStep(handler.mContext);
  } catch (...) {
    stepping = false;
    throw;
  }
  stepping = false;
  return true;
}
