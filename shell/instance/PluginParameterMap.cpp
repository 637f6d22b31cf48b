/*
 * Keeps one notifier attached to the observable of each host parameter and decides which of their
 * changes go back to the host. Rebuild fills the map under the spin lock. SetValueFromHost marks
 * an entry for the length of a host's set, and Reportable drops changes of marked entries, so that
 * the host's own value is not echoed.
 */
#include "shell/instance/PluginParameterMap.h"

#include "base/threads/ThreadManager.h"

void TPluginParameterMap::RebuildIfNeeded(TAudioPluginShell::TDocument& document) {
  const int count = document.ParameterCount();
  bool needed = Size() != count;
  for (int index = 0; !needed && index < count; ++index) {
    needed = mEntries.find(&document.ParameterObservable(index)) == mEntries.end();
  }
  if (needed) {
    Rebuild(document);
  }
}

// The caller already holds mLock, which is not recursive. Observables that died meanwhile give
// null and are skipped.
void TPluginParameterMap::DetachHoldingLock() {
  for (auto& [key, entry] : mEntries) {
    if (TObservable* observable = entry.mObservable.Get()) {
      observable->RemoveNotifier(mNotifier);
    }
  }
  mEntries.clear();
}

void TPluginParameterMap::Detach() {
  TSpinLockGuard guard(&mLock);
  DetachHoldingLock();
}

void TPluginParameterMap::Rebuild(TAudioPluginShell::TDocument& document) {
  const int count = document.ParameterCount();
  TSpinLockGuard guard(&mLock);
  DetachHoldingLock();
  mEntries.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    TObservable& observable = document.ParameterObservable(index);
    mEntries[&observable] = TEntry{TWeakPtr<TObservable>(&observable), index, false, false};
  }
  for (int index = 0; index < count; ++index) {
    document.ParameterObservable(index).AddNotifier(mNotifier, TObservable::kDeliverDirect);
  }
}

void TPluginParameterMap::SetValueFromHost(TAudioPluginShell::TDocument& document, int index, float value) {
  // A single exchange without waiting: finding 1 means another holder has the lock, and the value
  // goes in unmarked, so that an audio thread does not spin behind a rebuild.
  if (mLock.mState.exchange(1, std::memory_order_acquire) != 0) {
    document.SetParameterValue(index, value);
    return;
  }
  const auto found = mEntries.find(&document.ParameterObservable(index));
  if (found != mEntries.end()) {
    // The mark must surround the set, because the notifier is delivered directly, inside it.
    found->second.mHostSetsValue = true;
    document.SetParameterValue(index, value);
    found->second.mHostSetsValue = false;
  }
  mLock.mState.store(0, std::memory_order_release);
}

TPluginParameterMap::TEntry* TPluginParameterMap::Reportable(const TObservable* sender, int code, bool loadingState,
                                                             bool batchOpen) {
  // The role first: a host thread's set reaches here too, and only the GUI role reads the map
  // without the lock.
  if (CurrentThreadRole() != kThreadRoleGui || code != TObservable::kDidChange || loadingState || !batchOpen) {
    return nullptr;
  }
  const auto found = mEntries.find(sender);
  if (found == mEntries.end() || found->second.mHostSetsValue) {
    return nullptr;
  }
  return &found->second;
}
