// The preferences' reload on another instance's save, while a thread of that other instance
// runs its GUI role's work: the reload waits for it, and never runs beside it.

#include "shell/prefs/LumboPrefs.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadEvent.h"
#include "tests/shell/PrefsTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

using LumboPrefsConcurrencyTest = LumboPrefsFixture;

// Logs each load that the bang announces.
class TReloadOrderLog : public TObserver {
public:
  TReloadOrderLog(std::mutex& lock, std::vector<std::string>& log)
      : TObserver(kThreadRoleNone), mLock(lock), mLog(log) {}
  void OnLoaded(TObservable*, int code) {
    if (code == TObservable::kDidChange) {
      const std::lock_guard<std::mutex> guard(mLock);
      mLog.push_back("reload");
    }
  }

private:
  std::mutex& mLock;
  std::vector<std::string>& mLog;
};

TEST_F(LumboPrefsConcurrencyTest, AReloadWaitsForTheThreadServingTheInstancesGuiRole) {
  TLumboPrefs& first = StartPreferences();
  const int32_t firstInstance = CurrentGlobalStorageIndex();
  const int32_t otherInstance = CreateGlobalStorage();
  TLumboPrefs* second = nullptr;
  std::mutex logLock;
  std::vector<std::string> order;
  const TPtr<TReloadOrderLog> reloads(new TReloadOrderLog(logLock, order));
  TThreadEvent running;
  TThreadEvent release;
  {
    const TGlobalStorageScope other(otherInstance);
    second = &StartPreferences();
    second->LoadedObservable().AddNotifier(reloads.Get(), &TReloadOrderLog::OnLoaded);
    // This thread leaves the other instance's GUI role to the worker below.
    const TScopedThreadRole leaveGuiRole(kThreadRoleNone);
    std::thread worker([&] {
      const TGlobalStorageScope workerInstance(otherInstance);
      // A thread of the instance (its file thread, say) runs the GUI role's commands in the
      // role's place while nobody serves it, as the idle timer does between host calls.
      const TScopedThreadRole fileRole(kThreadRoleFile);
      TThreadCommunicator::Instance()->PostFunction(kThreadRoleGui, [&] {
        running.Signal();
        release.Wait(10000);
        // Work of the GUI role on the preferences that the reload must not overlap.
        second->mDiskBrowserWidth = 111;
        const std::lock_guard<std::mutex> guard(logLock);
        order.push_back("gui work");
      });
      TThreadCommunicator::Instance()->FlushCommandsIfNotServed(kThreadRoleGui);
    });
    ASSERT_TRUE(running.Wait(10000));
    {
      const TGlobalStorageScope self(firstInstance);
      first.mDiskBrowserWidth = 300;
      release.Signal();
      first.SaveToXmlFile(ConfigFilePath(), 0);
    }
    worker.join();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"gui work", "reload"}));
  EXPECT_EQ(second->mDiskBrowserWidth.Value(), 300);

  second->LoadedObservable().RemoveNotifier(reloads.Get(), &TReloadOrderLog::OnLoaded);
  {
    const TGlobalStorageScope other(otherInstance);
    ReleasePreferences();
  }
  ReleasePreferences();
  PumpUntilIdle();
  DestroyGlobalStorage(otherInstance);
}

}  // namespace
