#include "model/devices/PresetLibraries.h"

#include "base/folders/FolderCache.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "model/devices/PresetFileCache.h"

#include <algorithm>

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
  const TDirectory root = GetInstalledLibrariesPath();
  if (!root.Exists()) {
    return libraries;
  }
  TStringDeque names = root.SubDirectoryNames(TString(u"*"), nullptr);
  std::sort(names.begin(), names.end(),
            [](const TString& a, const TString& b) { return CompareStrings(a, b) < 0; });
  for (const TString& name : names) {
    TDirectory folder = root;
    folder.Append(name);
    libraries.push_back({folder, name});
  }
  return libraries;
}

std::vector<TPresetFolder> GetUserAndInstalledLibraryFolders(const TString& folderName) {
  TDirectory user = GetUserLibraryPath();
  user.Append(folderName);
  std::vector<TPresetFolder> folders{{user, GetUserLibraryName()}};
  for (TPresetFolder library : GetInstalledLibraryFolders()) {
    library.folder.Append(folderName);
    if (library.folder.Exists()) {
      folders.push_back(library);
    }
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
  for (const TPresetFolder& library : GetInstalledLibraryFolders()) {
    TDirectory libraryFolder = library.folder;
    libraryFolder.Append(subFolder);
    if (libraryFolder.Exists()) {
      folders.push_back({libraryFolder, library.library});
    }
  }
  return folders;
}
