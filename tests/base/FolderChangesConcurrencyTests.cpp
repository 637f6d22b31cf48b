/*
 * One thread announces a folder change in a tight loop while the test thread registers and removes
 * a listener whose context lives on its own stack. Each round marks the owner dead straight after
 * the removal, so a call that still arrives is counted, and the count must end at zero.
 */
#include "base/files/FolderChanges.h"

#include "base/files/Directory.h"
#include "base/globals/GlobalStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// What a listener's owner looks like: it dies right after it removed itself.
struct TListenerOwner {
  std::atomic<bool> mAlive{true};
  std::atomic<int>* mCallsAfterDeath;
};

void Listen(void* context, const TString&) {
  auto* owner = static_cast<TListenerOwner*>(context);
  if (!owner->mAlive.load()) {
    owner->mCallsAfterDeath->fetch_add(1);
  }
}

TEST(FolderChangesConcurrencyTest, ARemovedListenerIsNeverCalledAgainWhileAnotherThreadAnnounces) {
  TSystemGlobals::CreateInstance()->OnCreated();
  AddIgnoredFolder(TDirectory(TString(u"/tmp/ignored/")));
  std::atomic<bool> stop{false};
  std::atomic<int> callsAfterDeath{0};
  std::thread announcer([&] {
    const TDirectory folder(TString(u"/samples/"));
    while (!stop.load()) {
      NotifyFolderChanged(folder);
    }
  });
  for (int round = 0; round < 20000; ++round) {
    TListenerOwner owner;
    owner.mCallsAfterDeath = &callsAfterDeath;
    AddFolderChangeListener(&Listen, &owner, 1);
    RemoveFolderChangeListener(&owner, 1);
    // This must follow the removal directly: a call that begins after RemoveFolderChangeListener
    // returned then finds false and is counted.
    owner.mAlive.store(false);
  }
  stop.store(true);
  announcer.join();
  EXPECT_EQ(callsAfterDeath.load(), 0);
  TSystemGlobals::DestroyInstance();
  ClearGlobalStorageRegistrations();
}

}  // namespace
