#pragma once

// TPresetFileCache: per instance, for each key folder, the list of preset files found in a set
// of folders, so that preset menus, counts and stepping do not read the disk on every call.
// A list is rebuilt only after it was marked stale (a folder-change announcement, an explicit
// invalidation) and a look at the folders' modification times then shows a change:
//
//   const std::vector<TPresetInfo>& presets =
//       TPresetFileCache::Instance()->GetPresets(userFolder, {{userFolder, u"User Library"}},
//                                                patterns, {});
//
// Folders compare exactly, as TDirectory does, so keys that differ in case are two entries.
// Times are the file system's full-precision ones: a preset saved in the same second as the
// last scan still counts as a change.
//
// Threads: GetPresets, MarkStale and MarkStaleBelow run on the GUI thread. Folder changes are
// announced on whichever thread changed the files; the listener only sets stale flags, which
// are atomic, and walks the entries through links that are published once and never change,
// so it neither blocks nor races with the GUI thread adding entries.

#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/containers/FrameworkContainers.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/devices/PresetFolder.h"
#include "model/devices/PresetInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TVisitedLinkTargets;

// The cached list of one key folder.
class TPresetFolderCacheEntry {
public:
  explicit TPresetFolderCacheEntry(const TDirectory& key) : mKey(key) {}

  const TDirectory& Key() const { return mKey; }
  bool IsStale() const { return mStale.load(std::memory_order_acquire); }
  void MarkStale() { mStale.store(true, std::memory_order_release); }
  // Answers whether it was stale and leaves it fresh: an announcement that arrives while the
  // list is being rebuilt makes it stale again.
  bool TakeStale() { return mStale.exchange(false, std::memory_order_acq_rel); }

  // Per folder path: the newest modification time of the folder and the folders below it, in
  // nanoseconds since 1970, as last seen; -1 when the folder did not exist.
  std::unordered_map<TString, int64_t, TStringUnitsHash> mFolderTimes;
  std::vector<TPresetInfo> mPresets;

private:
  friend class TPresetFileCache;
  const TDirectory mKey;
  std::atomic<bool> mStale{true};
  // The entry made before this one; set before the entry is published.
  TPresetFolderCacheEntry* mPrevious = nullptr;
};

class TPresetFileCache : public TSingleton<TPresetFileCache> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPresetFileCache;

  // Registers the folder-change listener with the instance's system globals (when there are
  // any).
  TPresetFileCache();
  ~TPresetFileCache() override;
  TPresetFileCache(const TPresetFileCache&) = delete;
  TPresetFileCache& operator=(const TPresetFileCache&) = delete;

  // The key's list, rebuilt first when the entry is stale and a folder's time went up, a
  // folder did not exist, or the folders changed: the initial entries, then the presets of
  // each existing folder in order. The reference stays valid while the cache lives; the list
  // it names changes on later calls for the same key.
  const std::vector<TPresetInfo>& GetPresets(const TDirectory& key, const std::vector<TPresetFolder>& folders,
                                             const TStringDeque& patterns,
                                             const std::vector<TPresetInfo>& initialEntries);

  // The same, for callers whose folders, patterns and initial entries cost something to make:
  // the source fills them only when the entry is stale, so that a fresh entry costs a lookup.
  template <class TSource>
  const std::vector<TPresetInfo>& GetPresetsFrom(const TDirectory& key, TSource&& source) {
    TPresetFolderCacheEntry& entry = EntryOf(key);
    if (entry.TakeStale()) {
      std::vector<TPresetFolder> folders;
      TStringDeque patterns;
      std::vector<TPresetInfo> initialEntries;
      source(folders, patterns, initialEntries);
      RefreshEntry(entry, folders, patterns, initialEntries);
    }
    return entry.mPresets;
  }

  // The entry of exactly this key, when there is one, becomes stale.
  void MarkStale(const TDirectory& key);
  // Every entry whose key lies strictly below the folder becomes stale.
  void MarkStaleBelow(const TDirectory& folder);
  // Every entry whose key equals the folder or contains it becomes stale. Any thread.
  void OnFolderChanged(const TDirectory& folder);

  // The paths of the preset files below a folder, depth first: the sub-folders' files first
  // (sub-folders in natural order), then the folder's own files matching the patterns, in
  // natural order. A link that would lead back into a folder already entered is not followed.
  static TStringDeque ListPresetFiles(const TDirectory& folder, const TStringDeque& patterns);

  // The list GetPresets builds, read from the disk now.
  static std::vector<TPresetInfo> BuildPresetList(const std::vector<TPresetFolder>& folders,
                                                  const TStringDeque& patterns,
                                                  const std::vector<TPresetInfo>& initialEntries);

  // The entry of the key; null when none was made.
  const TPresetFolderCacheEntry* FindEntry(const TDirectory& key) const;

private:
  // The key's entry, made (stale, empty) when there is none.
  TPresetFolderCacheEntry& EntryOf(const TDirectory& key);
  // Rebuilds the list of an entry that was stale when the folders' times show a change.
  static void RefreshEntry(TPresetFolderCacheEntry& entry, const std::vector<TPresetFolder>& folders,
                           const TStringDeque& patterns, const std::vector<TPresetInfo>& initialEntries);
  static void FolderChanged(void* context, const TString& path);
  static void AppendPresetFiles(const TDirectory& folder, const TStringDeque& patterns,
                                TVisitedLinkTargets& linkTargets, TStringDeque& paths);
  // Updates the stored times from the folders; true when that shows a change.
  static bool UpdateFolderTimes(TPresetFolderCacheEntry& entry, const std::vector<TPresetFolder>& folders);

  // Owned here; looked up by the key's path on the GUI thread.
  std::unordered_map<TString, std::unique_ptr<TPresetFolderCacheEntry>, TStringUnitsHash> mEntries;
  // The newest entry; the listener walks from it through mPrevious.
  std::atomic<TPresetFolderCacheEntry*> mNewestEntry{nullptr};
  bool mListening = false;
};
