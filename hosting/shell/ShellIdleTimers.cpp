#include "hosting/shell/ShellIdleTimers.h"

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/TimerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int64_t kShellTimerPeriodMilliseconds = 10;
// The shells' idle step runs at a tenth of the timer's rate, as the editor's frames would.
constexpr int kShellTimerTicksPerIdle = 10;

struct TShellTimerEntry {
  TShellIdleClient* mClient = nullptr;
  int mTicks = 0;
  bool mRunning = false;
};

struct TShellTimerRegistry {
  std::mutex mLock;
  std::condition_variable mCallbackEnded;
  std::vector<TShellTimerEntry> mEntries;
  std::shared_ptr<TTimerPool> mPool;
  std::shared_ptr<TTimer> mTimer;
};

// Never destroyed: a host may close its last instance from an exit handler or a static
// destructor that runs after the library's static objects were destroyed, and the close
// unregisters. The timer thread still ends where the registry's destruction ended it before
// (TShellTimerEnd, made with the first registration).
TShellTimerRegistry& ShellTimerRegistry() {
  static TShellTimerRegistry* const registry = new TShellTimerRegistry();
  return *registry;
}

// At the library's end (unload or process exit) the timer thread is joined; shells closed after
// it unregister from the registry without a timer.
struct TShellTimerEnd {
  TShellTimerEnd() = default;
  TShellTimerEnd(const TShellTimerEnd&) = delete;
  TShellTimerEnd& operator=(const TShellTimerEnd&) = delete;
  ~TShellTimerEnd() {
    TShellTimerRegistry& registry = ShellTimerRegistry();
    std::shared_ptr<TTimer> timer;
    std::shared_ptr<TTimerPool> pool;
    {
      const std::lock_guard<std::mutex> lock(registry.mLock);
      timer = std::move(registry.mTimer);
      pool = std::move(registry.mPool);
    }
  }
};

std::atomic<void (*)()> gShellTimerTickObserver{nullptr};

void ShellTimerRunIdleStep(void* client) { static_cast<TShellIdleClient*>(client)->OnIdleTick(); }

// One shell's share of a tick, on the timer thread.
void ShellTimerServe(TShellIdleClient& client, bool idleStep) {
  const TGlobalStorageScope storage(client.IdleStorageIndex());
  if (client.RunEditorIdle()) {
    return;
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->RunRoleCommandsIfUnserved(kThreadRoleGui, idleStep ? &ShellTimerRunIdleStep : nullptr, &client);
  }
}

void ShellTimerTick(TTimer&) {
  TShellTimerRegistry& registry = ShellTimerRegistry();
  std::vector<TShellIdleClient*> clients;
  {
    const std::lock_guard<std::mutex> lock(registry.mLock);
    for (const TShellTimerEntry& entry : registry.mEntries) {
      clients.push_back(entry.mClient);
    }
  }
  for (TShellIdleClient* client : clients) {
    bool idleStep = false;
    {
      const std::lock_guard<std::mutex> lock(registry.mLock);
      const auto entry = std::find_if(registry.mEntries.begin(), registry.mEntries.end(),
                                      [client](const TShellTimerEntry& e) { return e.mClient == client; });
      if (entry == registry.mEntries.end()) {
        continue;
      }
      entry->mRunning = true;
      idleStep = ++entry->mTicks % kShellTimerTicksPerIdle == 0;
    }
    ShellTimerServe(*client, idleStep);
    {
      const std::lock_guard<std::mutex> lock(registry.mLock);
      for (TShellTimerEntry& entry : registry.mEntries) {
        if (entry.mClient == client) {
          entry.mRunning = false;
        }
      }
    }
    registry.mCallbackEnded.notify_all();
  }
  if (void (*observer)() = gShellTimerTickObserver.load(std::memory_order_acquire)) {
    observer();
  }
}

}  // namespace

bool RunEditorIdleInGuiRole(void (*step)(void* context), void* context) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->RunRoleCommandsIfUnserved(kThreadRoleGui, step, context);
  }
  // The role's commands ran with the step, or wait for the thread that serves the role.
  return true;
}

void RegisterShellTimer(TShellIdleClient* client) {
  if (!client) {
    return;
  }
  TShellTimerRegistry& registry = ShellTimerRegistry();
  static TShellTimerEnd timerEnd;
  const std::lock_guard<std::mutex> lock(registry.mLock);
  for (const TShellTimerEntry& entry : registry.mEntries) {
    if (entry.mClient == client) {
      return;
    }
  }
  registry.mEntries.push_back(TShellTimerEntry{client});
  if (!registry.mPool) {
    registry.mPool = TTimerConstructor<TTimerPool>::Create(TString(u"Shell Timers"));
    registry.mTimer = registry.mPool->CreateTimer(&ShellTimerTick, kShellTimerPeriodMilliseconds);
    registry.mTimer->Start();
  }
}

void UnregisterShellTimer(TShellIdleClient* client) {
  TShellTimerRegistry& registry = ShellTimerRegistry();
  std::shared_ptr<TTimer> timer;
  std::shared_ptr<TTimerPool> pool;
  {
    std::unique_lock<std::mutex> lock(registry.mLock);
    auto running = [&] {
      return std::any_of(registry.mEntries.begin(), registry.mEntries.end(),
                         [client](const TShellTimerEntry& e) { return e.mClient == client && e.mRunning; });
    };
    registry.mCallbackEnded.wait(lock, [&] { return !running(); });
    std::erase_if(registry.mEntries, [client](const TShellTimerEntry& e) { return e.mClient == client; });
    if (registry.mEntries.empty()) {
      timer = std::move(registry.mTimer);
      pool = std::move(registry.mPool);
    }
  }
  // Outside the lock: a tick in progress may wait for it. The pool's end joins its thread.
  timer = nullptr;
  pool = nullptr;
}

int RegisteredShellTimerCount() {
  TShellTimerRegistry& registry = ShellTimerRegistry();
  const std::lock_guard<std::mutex> lock(registry.mLock);
  return static_cast<int>(registry.mEntries.size());
}

bool IsShellTimerRunning() {
  TShellTimerRegistry& registry = ShellTimerRegistry();
  const std::lock_guard<std::mutex> lock(registry.mLock);
  return registry.mPool != nullptr;
}

void SetShellTimerTickObserver(void (*observer)()) { gShellTimerTickObserver.store(observer, std::memory_order_release); }
