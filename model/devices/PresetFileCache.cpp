#include "model/devices/PresetFileCache.h"

#include "base/files/FolderChanges.h"
#include "base/files/VisitedLinkTargets.h"
#include "base/instance/SystemGlobals.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/PresetNaming.h"

#include <algorithm>

namespace {

// The listener's tag among the folder-change listeners of the instance.
constexpr uintptr_t kPresetFileCacheListenerTag = 0x50524553;  // "PRES"

void SortPresetNamesNaturally(TStringDeque& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const TString& a, const TString& b) { return CompareNatural(a, b) < 0; });
}

}  // namespace

TPresetFileCache::TPresetFileCache() {
  if (TSystemGlobals::Instance()) {
    AddFolderChangeListener(&TPresetFileCache::FolderChanged, this, kPresetFileCacheListenerTag);
    mListening = true;
  }
}

TPresetFileCache::~TPresetFileCache() {
  // Once this returns the listener is never called again, so the entries may go.
  if (mListening) {
    RemoveFolderChangeListener(this, kPresetFileCacheListenerTag);
  }
}

void TPresetFileCache::FolderChanged(void* context, const TString& path) {
  static_cast<TPresetFileCache*>(context)->OnFolderChanged(TDirectory(path));
}

const TPresetFolderCacheEntry* TPresetFileCache::FindEntry(const TDirectory& key) const {
  const auto found = mEntries.find(key.Path());
  return found == mEntries.end() ? nullptr : found->second.get();
}

TPresetFolderCacheEntry& TPresetFileCache::EntryOf(const TDirectory& key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto found = mEntries.find(key.Path());
  if (found == mEntries.end()) {
    auto entry = std::make_unique<TPresetFolderCacheEntry>(key);
    entry->mPrevious = mNewestEntry.load(std::memory_order_relaxed);
    TPresetFolderCacheEntry* published = entry.get();
    found = mEntries.emplace(key.Path(), std::move(entry)).first;
    mNewestEntry.store(published, std::memory_order_release);
  }
  return *found->second;
}

const std::vector<TPresetInfo>& TPresetFileCache::GetPresets(const TDirectory& key,
                                                             const std::vector<TPresetFolder>& folders,
                                                             const TStringDeque& patterns,
                                                             const std::vector<TPresetInfo>& initialEntries) {
  TPresetFolderCacheEntry& entry = EntryOf(key);
  if (entry.TakeStale()) {
    RefreshEntry(entry, folders, patterns, initialEntries);
  }
  return entry.mPresets;
}

void TPresetFileCache::RefreshEntry(TPresetFolderCacheEntry& entry, const std::vector<TPresetFolder>& folders,
                                    const TStringDeque& patterns, const std::vector<TPresetInfo>& initialEntries) {
  if (UpdateFolderTimes(entry, folders)) {
    entry.mPresets = BuildPresetList(folders, patterns, initialEntries);
  }
}

std::vector<TPresetInfo> TPresetFileCache::BuildPresetList(const std::vector<TPresetFolder>& folders,
                                                           const TStringDeque& patterns,
                                                           const std::vector<TPresetInfo>& initialEntries) {
  std::vector<TPresetInfo> presets = initialEntries;
  for (const TPresetFolder& folder : folders) {
    if (!folder.folder.Exists()) {
      continue;
    }
    for (const TString& path : ListPresetFiles(folder.folder, patterns)) {
      presets.push_back({folder.library, PresetNameOfFile(path, folder.folder, patterns), path});
    }
  }
  return presets;
}

bool TPresetFileCache::UpdateFolderTimes(TPresetFolderCacheEntry& entry, const std::vector<TPresetFolder>& folders) {
  bool changed = false;
  for (const TPresetFolder& folder : folders) {
    const int64_t time = folder.folder.Exists() ? folder.folder.PreciseModificationTime(true) : -1;
    const auto [stored, inserted] = entry.mFolderTimes.emplace(folder.folder.Path(), time);
    // A folder that did not exist counts as changed at every look; a time that went down
    // (also to -1, for a folder that vanished) does not.
    if (inserted) {
      changed = true;
    } else if (stored->second == -1 || stored->second < time) {
      stored->second = time;
      changed = true;
    }
  }
  for (auto stored = entry.mFolderTimes.begin(); stored != entry.mFolderTimes.end();) {
    const bool listed = std::any_of(folders.begin(), folders.end(), [&](const TPresetFolder& folder) {
      return folder.folder.Path() == stored->first;
    });
    if (listed) {
      ++stored;
    } else {
      stored = entry.mFolderTimes.erase(stored);
      changed = true;
    }
  }
  return changed;
}

void TPresetFileCache::MarkStale(const TDirectory& key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = mEntries.find(key.Path());
  if (found != mEntries.end()) {
    found->second->MarkStale();
  }
}

void TPresetFileCache::MarkStaleBelow(const TDirectory& folder) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const auto& [path, entry] : mEntries) {
    if (entry->Key().IsSubDirectoryOf(folder)) {
      entry->MarkStale();
    }
  }
}

void TPresetFileCache::OnFolderChanged(const TDirectory& folder) {
  for (TPresetFolderCacheEntry* entry = mNewestEntry.load(std::memory_order_acquire); entry;
       entry = entry->mPrevious) {
    if (folder.IsSameOrSubDirectoryOf(entry->Key())) {
      entry->MarkStale();
    }
  }
}

TStringDeque TPresetFileCache::ListPresetFiles(const TDirectory& folder, const TStringDeque& patterns) {
  TVisitedLinkTargets linkTargets;
  TStringDeque paths;
  AppendPresetFiles(folder, patterns, linkTargets, paths);
  return paths;
}

void TPresetFileCache::AppendPresetFiles(const TDirectory& folder, const TStringDeque& patterns,
                                         TVisitedLinkTargets& linkTargets, TStringDeque& paths) {
  TStringDeque subFolders = folder.SubDirectoryNames(TString(u"*"), &linkTargets);
  SortPresetNamesNaturally(subFolders);
  for (const TString& name : subFolders) {
    TDirectory subFolder = folder;
    AppendPresetFiles(subFolder.Append(name), patterns, linkTargets, paths);
  }
  TStringDeque files = folder.FileNames(patterns);
  SortPresetNamesNaturally(files);
  for (const TString& name : files) {
    paths.push_back(folder.Path() + name);
  }
}
