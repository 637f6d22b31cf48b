#include "model/devices/PresetLibraries.h"

#include "model/devices/ContentLibraries.h"
#include "model/devices/PresetFileCache.h"

#include <utility>

TString GetInitPresetName() { return TString(u"Init"); }
TString GetFactoryContentLibraryName() { return TString(u"Bundled Content"); }
TString GetUserLibraryName() { return TString(u"User Library"); }

std::vector<TPresetFolder> GetInstalledLibraryFolders() {
  std::vector<TPresetFolder> libraries;
  const std::shared_ptr<const TContentLibraryList> installed = InstalledContentLibraries();
  for (const TPtr<TKorvaneContentLibrary>& library : *installed) {
    libraries.push_back({library->LibraryFolder(), library->mName.Value()});
  }
  return libraries;
}

std::vector<TPresetFolder> GetUserAndInstalledLibraryFolders(const TString& folderName) {
  TDirectory user = GetUserLibraryPath();
  user.Append(folderName);
  std::vector<TPresetFolder> folders{{user, GetUserLibraryName()}};
  for (TPresetFolder& library : ContentLibraryPresetFolders(folderName)) {
    folders.push_back(std::move(library));
  }
  return folders;
}

void InvalidateUserLibraryPresetLists() {
  if (TPresetFileCache* cache = TPresetFileCache::Instance()) {
    cache->MarkStaleBelow(GetUserLibraryPath());
  }
}

std::vector<TPresetFolder> GetLibraryPresetFolders(const TString& subFolder) {
  TDirectory folder = GetFactoryLibraryPath();
  folder.Append(subFolder);
  std::vector<TPresetFolder> folders{{folder, GetFactoryContentLibraryName()}};
  for (TPresetFolder& library : ContentLibraryPresetFolders(subFolder)) {
    folders.push_back(std::move(library));
  }
  return folders;
}
