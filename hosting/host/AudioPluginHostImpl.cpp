/*
 * Keeps a process-wide hosting switch and a table of creator functions keyed by architecture
 * number, and makes plug-in instances through a back end. Registration and creation share one
 * mutex-guarded map; the switch is a separate atomic that neither consults. A back end must be
 * registered before it is asked for, or the request gives a null pointer.
 */
#include "hosting/host/AudioPluginHostImpl.h"

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/AudioPlugin.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

std::atomic<bool> gHostImplHostingEnabled{true};

struct THostImplRegistry {
  std::mutex mLock;
  std::map<int, TAudioPluginHostImplCreator> mCreators;
};

THostImplRegistry& HostImplRegistry() {
  // Built on first use, so a registration made during static initialisation elsewhere still finds
  // a constructed map.
  static THostImplRegistry registry;
  return registry;
}

void HostImplLog(const TString& text) { WriteLogEntry(TString(u"Audio Plugins"), text); }

}  // namespace

TAudioPluginHostImpl::~TAudioPluginHostImpl() = default;

void SetPluginHostingEnabled(bool enabled) { gHostImplHostingEnabled.store(enabled, std::memory_order_relaxed); }
bool IsPluginHostingEnabled() { return gHostImplHostingEnabled.load(std::memory_order_relaxed); }

void RegisterAudioPluginHostBackend(int pluginType, TAudioPluginHostImplCreator creator) {
  THostImplRegistry& registry = HostImplRegistry();
  const std::lock_guard<std::mutex> guard(registry.mLock);
  // An empty function is erased, not stored, because calling it later would throw.
  if (creator) {
    registry.mCreators[pluginType] = std::move(creator);
  } else {
    registry.mCreators.erase(pluginType);
  }
}

TPtr<TAudioPluginHostImpl> CreateAudioPluginHostBackend(int pluginType) {
  TAudioPluginHostImplCreator creator;
  {
    THostImplRegistry& registry = HostImplRegistry();
    const std::lock_guard<std::mutex> guard(registry.mLock);
    const auto found = registry.mCreators.find(pluginType);
    if (found == registry.mCreators.end()) {
      return TPtr<TAudioPluginHostImpl>();
    }
    creator = found->second;
  }
  // Runs on a copy after the lock is released: the mutex is not recursive, so a creator that used
  // the registry would deadlock.
  return creator();
}

TPtr<TAudioPlugin> TAudioPluginHostImpl::CreatePlugin(const TString& path, TAudioPluginCache* cache) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioPluginHostPrefs* prefs = TAudioPluginHostPrefs::Instance();
  const int sandboxing =
      prefs ? static_cast<int>(prefs->mPluginSandboxing.Value()) : TAudioPluginHostPrefs::kSandboxingWhenScanning;
  // "Always" skips the bridge check. Both outcomes make a local instance; only the log entry
  // differs.
  if (sandboxing != TAudioPluginHostPrefs::kSandboxingAlways && !NeedsBridge(path, cache, nullptr)) {
    return CreateLocalPlugin();
  }
  // The plug-in server client is not part of this build: such plug-ins run in process.
  HostImplLog(FormatWithString(
      TString(u"The plugin server is not available; '%s' runs inside the host process."), path));
  return CreateLocalPlugin();
}
