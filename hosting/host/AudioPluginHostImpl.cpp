#include "hosting/host/AudioPluginHostImpl.h"

#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/files/VisitedLinkTargets.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/AudioPlugin.h"
#include "model/hooks/BusyCursorHook.h"

#include <algorithm>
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
  static THostImplRegistry registry;
  return registry;
}

// One found plug-in path, with what orders it within its file name's group.
struct THostImplFoundPath {
  TString mPath;
  bool mIsFolder = false;
  bool mBridged = false;
  int64_t mModified = 0;
  int mArrival = 0;
};

void HostImplLog(const TString& text) { WriteLogEntry(TString(u"Audio Plugins"), text); }

}  // namespace

TAudioPluginHostImpl::~TAudioPluginHostImpl() = default;

void SetPluginHostingEnabled(bool enabled) { gHostImplHostingEnabled.store(enabled, std::memory_order_relaxed); }
bool IsPluginHostingEnabled() { return gHostImplHostingEnabled.load(std::memory_order_relaxed); }

void RegisterAudioPluginHostBackend(int pluginType, TAudioPluginHostImplCreator creator) {
  THostImplRegistry& registry = HostImplRegistry();
  const std::lock_guard<std::mutex> guard(registry.mLock);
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
  return creator();
}

bool TAudioPluginHostImpl::SearchPluginFiles(const std::vector<TDirectory>& folders, const TStringDeque& patterns,
                                             const std::function<bool(const TString&)>& filter) {
  TAudioPluginHost* host = TAudioPluginHost::Instance();
  if (!host) {
    return true;
  }
  const TBusyCursorScope busy;
  const TString typeName = AudioPluginTypeName(mPluginType);
  const bool caseSensitive = IsCaseSensitive();
  const int mode = ScanMode();
  const std::vector<TDirectory> systemFolders = SystemDirectories();
  TAudioPluginCache* cache = host->PluginCache(mPluginType);

  std::map<std::u16string, std::vector<THostImplFoundPath>> groups;
  int arrival = 0;
  const auto take = [&](const TString& path, const TString& name, bool isFolder) {
    if (filter && !filter(path)) {
      return;
    }
    TString key = name;
    if (!caseSensitive) {
      key.ToLower();
    }
    THostImplFoundPath found;
    found.mPath = path;
    found.mIsFolder = isFolder;
    found.mBridged = NeedsBridge(path, cache, nullptr);
    found.mModified = isFolder ? TDirectory(path).PreciseModificationTime(false) : TFile(path).ModificationTime();
    found.mArrival = arrival++;
    groups[std::u16string(key.Chars())].push_back(found);
  };

  TVisitedLinkTargets visited;
  std::function<void(const TDirectory&)> walk = [&](const TDirectory& folder) {
    for (const TDirectory& system : systemFolders) {
      if (!system.IsEmpty() && folder.IsSameOrSubDirectoryOf(system)) {
        return;
      }
    }
    for (const TString& name : folder.SubDirectoryNames(TString(u"*"), &visited)) {
      walk(TDirectory(folder).Append(name));
    }
    if (mode == 1 || mode == 2) {
      for (const TString& name : folder.SubDirectoryNames(TString(u"*"), nullptr)) {
        if (MatchesFilePatterns(name, patterns)) {
          take(folder.Path() + name, name, true);
        }
      }
    }
    if (mode == 0 || mode == 2) {
      for (const TString& name : folder.FileNames(patterns)) {
        take(folder.Path() + name, name, false);
      }
    }
  };
  for (const TDirectory& folder : folders) {
    if (folder.Exists()) {
      HostImplLog(FormatWithStrings2(TString(u"Searching for %s plugins in '%s'"), typeName, folder.Path()));
      walk(folder);
    } else {
      HostImplLog(FormatWithStrings2(TString(u"Skipping %s plugin path '%s' (Directory does not exist)..."),
                                     typeName, folder.Path()));
    }
  }

  for (auto& [key, paths] : groups) {
    std::stable_sort(paths.begin(), paths.end(), [](const THostImplFoundPath& a, const THostImplFoundPath& b) {
      if (a.mIsFolder != b.mIsFolder) {
        return a.mIsFolder;
      }
      if (a.mBridged != b.mBridged) {
        return !a.mBridged;
      }
      if (a.mModified != b.mModified) {
        return a.mModified > b.mModified;
      }
      return a.mArrival < b.mArrival;
    });
    for (const THostImplFoundPath& found : paths) {
      host->ScanPluginFile(mPluginType, found.mPath, ExtractFileName(found.mPath));
      const TPluginScanKeyStateHook* keys = TPluginScanKeyStateHook::Instance();
      if (keys && keys->IsEscapeHeld()) {
        HostImplLog(FormatWithString(TString(u"Scanning %s plugins was cancelled."), typeName));
        return false;
      }
    }
  }
  return true;
}

TPtr<TAudioPlugin> TAudioPluginHostImpl::CreatePlugin(const TString& path, TAudioPluginCache* cache) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioPluginHostPrefs* prefs = TAudioPluginHostPrefs::Instance();
  const int sandboxing =
      prefs ? static_cast<int>(prefs->mPluginSandboxing.Value()) : TAudioPluginHostPrefs::kSandboxingWhenScanning;
  if (sandboxing != TAudioPluginHostPrefs::kSandboxingAlways && !NeedsBridge(path, cache, nullptr)) {
    return CreateLocalPlugin();
  }
  // The plug-in server client is not part of this build: such plug-ins run in process.
  HostImplLog(FormatWithString(
      TString(u"The plugin server is not available; '%s' runs inside the host process."), path));
  return CreateLocalPlugin();
}
