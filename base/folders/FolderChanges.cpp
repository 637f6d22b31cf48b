/*
 * Tells registered listeners that a folder changed, unless the folder is an ignored one or lies
 * inside one. Both lists live in the instance's TSystemGlobals, and a single lock covers the
 * access to them. Adding and removing listeners is asserted to happen on the GUI thread. Without
 * an instance the functions return and do nothing.
 */
#include "base/files/FolderChanges.h"

#include "base/core/CriticalSection.h"
#include "base/files/Directory.h"
#include "base/instance/SystemGlobals.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <vector>

namespace {

// One lock for the lists of every instance: the sections are a few vector operations.
TCriticalSection& ListLock() {
  static TCriticalSection lock;
  return lock;
}

}  // namespace

void AddFolderChangeListener(TFolderChangeFunction function, void* context, uintptr_t tag) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    return;
  }
  TCriticalSection::TScopedLock lock(ListLock());
  globals->mFolderChangeListeners.push_back(TFolderChangeListener{function, context, tag, 0});
}

void RemoveFolderChangeListener(void* context, uintptr_t tag) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    return;
  }
  TCriticalSection::TScopedLock lock(ListLock());
  std::vector<TFolderChangeListener>& listeners = globals->mFolderChangeListeners;
  // Only the first match goes, so a listener added twice with the same context and tag needs two
  // removals.
  const auto hit = std::find_if(listeners.begin(), listeners.end(), [&](const TFolderChangeListener& listener) {
    return listener.mContext == context && listener.mTag == tag;
  });
  if (hit != listeners.end()) {
    listeners.erase(hit);
  }
}

void AddIgnoredFolder(const TDirectory& folder) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    return;
  }
  TCriticalSection::TScopedLock lock(ListLock());
  globals->mIgnoredFolders.push_back(folder);
}

void NotifyFolderChanged(const TDirectory& folder) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    return;
  }
  // The lock stays held while the listeners run: other threads wait that long to change the lists,
  // and a listener that changes them enters the lock again on its own thread.
  TCriticalSection::TScopedLock lock(ListLock());
  for (const TDirectory& ignored : globals->mIgnoredFolders) {
    if (folder.IsSameOrSubDirectoryOf(ignored)) {
      return;
    }
  }
  if (globals->mFolderChangeListeners.empty()) {
    return;
  }
  // Listeners may change the list while they run: walk a snapshot and skip entries that an
  // earlier listener removed.
  const std::vector<TFolderChangeListener> snapshot = globals->mFolderChangeListeners;
  // A reference, not a copy, so that removals made by a listener show up in the test below.
  // Listeners added during the walk are not in the snapshot and first hear of the next change.
  const std::vector<TFolderChangeListener>& live = globals->mFolderChangeListeners;
  for (const TFolderChangeListener& listener : snapshot) {
    const bool stillRegistered = std::any_of(live.begin(), live.end(), [&](const TFolderChangeListener& entry) {
      return entry.mFunction == listener.mFunction && entry.mContext == listener.mContext && entry.mTag == listener.mTag;
    });
    if (stillRegistered) {
      listener.mFunction(listener.mContext, folder.Path());
    }
  }
}
