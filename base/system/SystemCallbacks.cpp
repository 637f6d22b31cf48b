#include "base/system/SystemCallbacks.h"

#include <algorithm>

namespace {

template <class T>
void RemoveFirst(std::vector<T>& list, T entry) {
  const auto hit = std::find(list.begin(), list.end(), entry);
  if (hit != list.end()) {
    list.erase(hit);
  }
}

}  // namespace

void AddExitCallback(TExitCallback callback) {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    globals->mExitCallbacks.push_back(callback);
  }
}

void RemoveExitCallback(TExitCallback callback) {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    RemoveFirst(globals->mExitCallbacks, callback);
  }
}

void AddPowerStateListener(TPowerStateListener listener) {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    globals->mPowerStateListeners.push_back(listener);
  }
}

void RemovePowerStateListener(TPowerStateListener listener) {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    RemoveFirst(globals->mPowerStateListeners, listener);
  }
}

void NotifyPowerStateListeners(int state) {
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
