/*
 * Keeps the exit callbacks and power state listeners in lists owned by the current system globals,
 * and calls the listeners when the power state changes. The lists have no lock; each public
 * function asserts the GUI thread role instead. Without system globals, adding, removing and
 * notifying do nothing.
 */
#include "base/system/SystemCallbacks.h"

#include "base/threads/ThreadManager.h"

#include <algorithm>

namespace {

// Erases one occurrence only, so an entry added twice needs two removals. An entry that is not in
// the list leaves it unchanged.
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
  // Changes made by a listener take effect with the next notification: one added now is not called
  // yet, and one removed now is still called if its turn was to come.
  for (const TPowerStateListener listener : listeners) {
    if (listener) {
      listener(state);
    }
  }
}
