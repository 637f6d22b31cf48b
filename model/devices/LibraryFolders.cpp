/*
 * Resolves the three library folders anew on each call. The factory folder derives from the
 * resource folder alone; the other two ask their process-wide cache first and compose the default
 * only when it yields nothing. A path set here is therefore seen by later calls, while a folder a
 * caller already fetched stays as it was.
 */
#include "model/devices/LibraryFolders.h"

#include "base/folders/FolderCache.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"

namespace {

// Standard strings inside, so that nothing of the framework's memory is left to the static
// destructors.
TFolderCache gConfiguredInstalledLibrariesPath;
TFolderCache gConfiguredUserLibraryPath;

// The composed default is returned without being put into a cache, so the caches hold configured
// folders only.
TDirectory ProductDocumentsFolder(const char16_t* libraryFolderName) {
  TDirectory folder = DocumentsDirectory();
  folder.Append(ExpandProductPlaceholders(TString(u"$MProductString")));
  folder.Append(TString(libraryFolderName));
  return folder;
}

}  // namespace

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

void SetConfiguredInstalledLibrariesPath(const TDirectory& folder) {
  gConfiguredInstalledLibrariesPath.Set(folder);
}

void SetConfiguredUserLibraryPath(const TDirectory& folder) { gConfiguredUserLibraryPath.Set(folder); }
