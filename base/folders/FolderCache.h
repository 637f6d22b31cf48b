#pragma once

// The process-wide caches of the special folders (KnownFolders.h, UserSettings.h): each
// holds a path once the folder's lookup first succeeded and keeps it for the life of the
// library. A lookup runs without any lock (two threads that race compute the same answer);
// only reading and storing the text is locked, so that no thread sees half a path. The text
// is a standard string, so that nothing of the framework's memory is left to the static
// destructors after the library's unload.

#include "base/files/Directory.h"

#include <atomic>
#include <mutex>
#include <string>

class TFolderCache {
public:
  constexpr TFolderCache() = default;
  TFolderCache(const TFolderCache&) = delete;
  TFolderCache& operator=(const TFolderCache&) = delete;

  // False (and the directory left alone) while nothing is stored.
  bool Get(TDirectory& directory) const;
  void Set(const TDirectory& directory);
  void Forget();

private:
  mutable std::mutex mLock;
  std::u16string mPath;
};

enum class EFolderCache : int {
  kModule,
  kResource,
  kUserSettings,
  kDesktop,
  kDocuments,
  kHome,
  kCommonFiles,
  kCommonFilesX86,
  kVstPlugins,
  kCount
};

TFolderCache& FolderCache(EFolderCache which);

// Raised before the settings migration runs (UserSettings.h), so that it runs at most once per
// process; ForgetKnownFolderCaches lowers it with the caches.
std::atomic<bool>& UserSettingsMigrationStarted();
