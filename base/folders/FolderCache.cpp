/*
 * Keeps the special folders' paths in one static array, a separately locked cell for each folder,
 * where an empty text means that nothing is stored.
 */
#include "base/folders/FolderCache.h"

namespace {

TFolderCache gFolderCaches[static_cast<int>(EFolderCache::kCount)];
std::atomic<bool> gUserSettingsMigrationStarted{false};

}  // namespace

bool TFolderCache::Get(TDirectory& directory) const {
  std::lock_guard<std::mutex> lock(mLock);
  if (mPath.empty()) {
    return false;
  }
  directory = TDirectory(TString(mPath.c_str()));
  return true;
}

void TFolderCache::Set(const TDirectory& directory) {
  std::lock_guard<std::mutex> lock(mLock);
  mPath = directory.Path().Chars();
}

void TFolderCache::Forget() {
  std::lock_guard<std::mutex> lock(mLock);
  mPath.clear();
}

// kCount only gives the array its size; as an index it would reach past the last cell.
TFolderCache& FolderCache(EFolderCache which) { return gFolderCaches[static_cast<int>(which)]; }

std::atomic<bool>& UserSettingsMigrationStarted() { return gUserSettingsMigrationStarted; }
