#include "model/devices/PresetLibraries.h"

#include "base/folders/FolderCache.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Placeholders.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/ContentLibraries.h"

#include <utility>

namespace {

// Standard strings inside, so that nothing of the framework's memory is left to the static
// destructors.
TFolderCache gConfiguredInstalledLibrariesPath;
TFolderCache gConfiguredUserLibraryPath;

TDirectory ProductDocumentsFolder(const char16_t* libraryFolderName) {
  TDirectory folder = DocumentsDirectory();
  folder.Append(ExpandProductPlaceholders(TString(u"$MProductString")));
  folder.Append(TString(libraryFolderName));
  return folder;
}

}  // namespace

TString GetInitPresetName() { return TString(u"Init"); }
TString GetFactoryContentLibraryName() { return TString(u"Bundled Content"); }
TString GetUserLibraryName() { return TString(u"User Library"); }

TDirectory GetFactoryLibraryPath() {
  TDirectory folder = ResourceBaseDirectory();
  folder.Append(TString(u"Library"));
  return folder;
}

TDirectory GetInstalledLibrariesPath() {
  TDirectory folder;
  if (gConfiguredInstalledLibrariesPath.Get(folder)) {
    return folder;
  }
  return ProductDocumentsFolder(u"Installed Libraries");
}

TDirectory GetUserLibraryPath() {
  TDirectory folder;
  if (gConfiguredUserLibraryPath.Get(folder)) {
    return folder;
  }
  return ProductDocumentsFolder(u"User Library");
}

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

void SetConfiguredInstalledLibrariesPath(const TDirectory& folder) { gConfiguredInstalledLibrariesPath.Set(folder); }

void SetConfiguredUserLibraryPath(const TDirectory& folder) { gConfiguredUserLibraryPath.Set(folder); }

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
