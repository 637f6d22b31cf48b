// The preferences' reload on another instance's save, while a thread of that other instance
// runs its GUI role's work, or is inside a host call of it nested in the Audio role: the reload
// waits for it, and never runs beside it.

#include "shell/prefs/LumboPrefs.h"

#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadEvent.h"
#include "tests/shell/PrefsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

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

// What the other instance's thread does with the instance's preferences in its GUI role; it
// signals `running` once it is there and goes on after `release`.
using TOtherInstanceWork =
    std::function<void(int32_t instance, TLumboPrefs& prefs, TThreadEvent& running, TThreadEvent& release,
                       const std::function<void()>& guiWork)>;

class LumboPrefsConcurrencyTest : public LumboPrefsFixture {
protected:
  std::pair<std::vector<std::string>, int> ReloadBesideOtherInstanceWork(const TOtherInstanceWork& work);
};

// The first instance saves its preferences while a thread of the other instance does the work:
// the order in which the other instance's reload and the work's GUI part ran, and the width the
// other instance ends with (the first saved 300, the work writes 111).
std::pair<std::vector<std::string>, int> LumboPrefsConcurrencyTest::ReloadBesideOtherInstanceWork(
    const TOtherInstanceWork& work) {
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
      work(otherInstance, *second, running, release, [&] {
        // Work of the GUI role on the preferences that the reload must not overlap.
        second->mDiskBrowserWidth = 111;
        const std::lock_guard<std::mutex> guard(logLock);
        order.push_back("gui work");
      });
    });
    EXPECT_TRUE(running.Wait(10000));
    {
      const TGlobalStorageScope self(firstInstance);
      first.mDiskBrowserWidth = 300;
      release.Signal();
      first.SaveToXmlFile(ConfigFilePath(), 0);
    }
    worker.join();
  }
  const int width = second->mDiskBrowserWidth.Value();
  second->LoadedObservable().RemoveNotifier(reloads.Get(), &TReloadOrderLog::OnLoaded);
  {
    const TGlobalStorageScope other(otherInstance);
    ReleasePreferences();
  }
  ReleasePreferences();
  DestroyGlobalStorage(otherInstance);
  return {order, width};
}

TEST_F(LumboPrefsConcurrencyTest, AReloadWaitsForTheThreadServingTheInstancesGuiRole) {
  const auto [order, width] = ReloadBesideOtherInstanceWork(
      [](int32_t instance, TLumboPrefs&, TThreadEvent& running, TThreadEvent& release,
                const std::function<void()>& guiWork) {
        const TGlobalStorageScope workerInstance(instance);
        // A thread of the instance (its file thread, say) runs the GUI role's commands in the
        // role's place while nobody serves it, as the idle timer does between host calls.
        const TScopedThreadRole fileRole(kThreadRoleFile);
        TThreadCommunicator::Instance()->PostFunction(kThreadRoleGui, [&] {
          running.Signal();
          release.Wait(10000);
          guiWork();
        });
        TThreadCommunicator::Instance()->FlushCommandsIfNotServed(kThreadRoleGui);
      });
  PumpUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"gui work", "reload"}));
  EXPECT_EQ(width, 300);
}

// A host call of the other instance in the middle of a preset step: it switched into the Audio
// role's place for a while, and comes back to its GUI role's work afterwards. Nobody serves the
// GUI role meanwhile, yet the reload waits for the whole call.
TEST_F(LumboPrefsConcurrencyTest, AReloadWaitsForAHostCallOfTheInstanceThatIsNestedInTheAudioRole) {
  const auto [order, width] = ReloadBesideOtherInstanceWork(
      [](int32_t instance, TLumboPrefs&, TThreadEvent& running, TThreadEvent& release,
                const std::function<void()>& guiWork) {
        const TScopedHostCallGate call;
        const TGlobalStorageScope workerInstance(instance);
        const TScopedThreadRole gui(kThreadRoleGui);
        {
          const TScopedThreadRole audio(kThreadRoleAudio);
          const TScopedRunInPlace inPlace;
          running.Signal();
          release.Wait(10000);
          // Long enough for a reload that does not wait to run meanwhile.
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        guiWork();
      });
  PumpUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"gui work", "reload"}));
  EXPECT_EQ(width, 300);
}

}  // namespace
