// TAudioPluginHostImpl::SearchPluginFiles: the walk of a back end's folders, which hands each
// file found to the host (TAudioPluginHost) that scans it into its cache. It lives beside the host
// it reports to, so that the back end's own source does not include the host that includes it.

#include "hosting/host/AudioPluginHostImpl.h"

#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/files/VisitedLinkTargets.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "hosting/host/AudioPluginHost.h"
#include "model/hooks/BusyCursorHook.h"

#include <algorithm>
#include <map>

namespace {

// One found plug-in path, with what orders it within its file name's group.
struct TFoundPluginPath {
  TString mPath;
  bool mIsFolder = false;
  bool mBridged = false;
  // Folders and files take this time from different calls. The two are not compared with each
  // other, because the sort below separates folders from files first.
  int64_t mModified = 0;
  int mArrival = 0;
};

void PluginSearchLog(const TString& text) { WriteLogEntry(TString(u"Audio Plugins"), text); }

}  // namespace

// Collects the candidates of all folders first and scans afterwards, so that files of the same
// name from different folders can be ranked against each other. Returns false only when the user
// cancels; without a host there is nothing to scan and the result is true.
bool TAudioPluginHostImpl::SearchPluginFiles(const std::vector<TDirectory>& folders, const TStringDeque& patterns,
                                             const std::function<bool(const TString&)>& filter) {
  TAudioPluginHost* host = TAudioPluginHost::Instance();
  if (!host) {
    return true;
  }
  const TBusyCursorScope busy;
  const TString typeName = AudioPluginTypeName(mPluginType);
  const bool caseSensitive = IsCaseSensitive();
  // Mode 0 offers files, 1 offers folders whose own name matches the patterns, and 2 offers both.
  const int mode = ScanMode();
  const std::vector<TDirectory> systemFolders = SystemDirectories();
  TAudioPluginCache* cache = host->PluginCache(mPluginType);

  std::map<std::u16string, std::vector<TFoundPluginPath>> groups;
  int arrival = 0;
  const auto take = [&](const TString& path, const TString& name, bool isFolder) {
    if (filter && !filter(path)) {
      return;
    }
    // The key is the bare name, so equal names in different folders share a group.
    TString key = name;
    if (!caseSensitive) {
      key.ToLower();
    }
    TFoundPluginPath found;
    found.mPath = path;
    found.mIsFolder = isFolder;
    found.mBridged = NeedsBridge(path, cache, nullptr);
    found.mModified = isFolder ? TDirectory(path).PreciseModificationTime(false) : TFile(path).ModificationTime();
    found.mArrival = arrival++;
    groups[std::u16string(key.Chars())].push_back(found);
  };

  TVisitedLinkTargets visited;
  std::function<void(const TDirectory&)> walk = [&](const TDirectory& folder) {
    // Checked at every level of the recursion, so a system folder is left out even when it lies
    // beneath a search folder.
    for (const TDirectory& system : systemFolders) {
      if (!system.IsEmpty() && folder.IsSameOrSubDirectoryOf(system)) {
        return;
      }
    }
    for (const TString& name : folder.SubDirectoryNames(TString(u"*"), &visited)) {
      walk(TDirectory(folder).Append(name));
    }
    if (mode == 1 || mode == 2) {
      // This listing passes no record of visited links, unlike the descent above, which shares one
      // record across all search folders.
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
      PluginSearchLog(FormatWithStrings2(TString(u"Searching for %s plugins in '%s'"), typeName, folder.Path()));
      walk(folder);
    } else {
      PluginSearchLog(FormatWithStrings2(TString(u"Skipping %s plugin path '%s' (Directory does not exist)..."),
                                     typeName, folder.Path()));
    }
  }

  for (auto& [key, paths] : groups) {
    // The order decides which duplicate wins, since the host keeps the first one listed. For
    // example, a bridged file from this year sorts after an older native one, because bridging is
    // compared before age. The arrival number settles the remaining ties.
    std::stable_sort(paths.begin(), paths.end(), [](const TFoundPluginPath& a, const TFoundPluginPath& b) {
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
    for (const TFoundPluginPath& found : paths) {
      host->ScanPluginFile(mPluginType, found.mPath, ExtractFileName(found.mPath));
      // Asked after each file, so the plug-in just scanned keeps its result. Without a key state
      // hook the scan can't be cancelled.
      const TPluginScanKeyStateHook* keys = TPluginScanKeyStateHook::Instance();
      if (keys && keys->IsEscapeHeld()) {
        PluginSearchLog(FormatWithString(TString(u"Scanning %s plugins was cancelled."), typeName));
        return false;
      }
    }
  }
  return true;
}
