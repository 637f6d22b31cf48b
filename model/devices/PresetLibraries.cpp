/*
 * Builds the lists of folders in which one kind of preset is searched, pairing each folder with
 * the library name its presets get. The order of a returned list is the order in which the presets
 * appear later, because the cache reads the folders in sequence. Invalidation goes the other way:
 * it tells the cache that lists below the user library may be out of date.
 */
#include "model/devices/PresetLibraries.h"

#include "model/devices/ContentLibraries.h"
#include "model/devices/PresetFileCache.h"

#include <utility>

TString GetInitPresetName() { return TString(u"Init"); }
TString GetFactoryContentLibraryName() { return TString(u"Bundled Content"); }
TString GetUserLibraryName() { return TString(u"User Library"); }

std::vector<TPresetFolder> GetInstalledLibraryFolders() {
  std::vector<TPresetFolder> libraries;
  // The shared pointer held here keeps the list alive for the whole loop.
  const std::shared_ptr<const TContentLibraryList> installed = InstalledContentLibraries();
  for (const TPtr<TKorvaneContentLibrary>& library : *installed) {
    libraries.push_back({library->LibraryFolder(), library->mName.Value()});
  }
  return libraries;
}

namespace {

TDirectory LibraryFolder(TDirectory library, const TString& folder, const TString& subFolder) {
  library.Append(folder).Append(subFolder);
  return library;
}

}  // namespace

TDirectory GetUserLibraryFolder(const TString& folder, const TString& subFolder) {
  return LibraryFolder(GetUserLibraryPath(), folder, subFolder);
}

std::vector<TPresetFolder> GetFactoryLibraryFolders(const TString& folder, const TString& subFolder) {
  return {{LibraryFolder(GetFactoryLibraryPath(), folder, subFolder), GetFactoryContentLibraryName()}};
}

std::vector<TPresetFolder> GetUserAndInstalledLibraryFolders(const TString& folderName) {
  // The user folder goes in without a check that it exists; the cache's list takes presets from
  // existing folders.
  std::vector<TPresetFolder> folders{{GetUserLibraryFolder(folderName), GetUserLibraryName()}};
  for (TPresetFolder& library : ContentLibraryPresetFolders(folderName)) {
    folders.push_back(std::move(library));
  }
  return folders;
}

void InvalidateUserLibraryPresetLists() {
  // Without a cache there is no list to mark. Marking reads nothing from disk; a marked list is
  // looked at again when it is next asked for.
  if (TPresetFileCache* cache = TPresetFileCache::Instance()) {
    cache->MarkStaleBelow(GetUserLibraryPath());
  }
}

std::vector<TPresetFolder> GetLibraryPresetFolders(const TString& folder, const TString& subFolder) {
  std::vector<TPresetFolder> folders = GetFactoryLibraryFolders(folder, subFolder);
  for (TPresetFolder& library : ContentLibraryPresetFolders(folder, subFolder)) {
    folders.push_back(std::move(library));
  }
  return folders;
}
