/*
 * Decides which preset name and library a node shows after a load, by testing the file's folder
 * against the node's folders until one holds it. The user folder is tried before the factory
 * folders, so a file that lies below both belongs to the user library.
 */
#include "formats/documents/LoadedPresets.h"

#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/devices/PresetLibraries.h"
#include "model/devices/PresetNaming.h"

void RememberLoadedPreset(TPresetDocumentNode& node, const TDirectory& folder, const TString& fileName) {
  if (folder.IsSameOrSubDirectoryOf(TemporaryDirectory())) {
    return;
  }
  const TStringDeque patterns = node.PresetFileExtensions();
  TString path = folder.Path();
  path += fileName;
  const TDirectory userFolder = node.PresetFolderName();
  // A node without a user folder moves on to the factory folders.
  if (!userFolder.IsEmpty() && folder.IsSameOrSubDirectoryOf(userFolder)) {
    node.SetSelectedPreset(PresetNameOfFile(path, userFolder, patterns), GetUserLibraryName());
  } else {
    bool found = false;
    for (const TPresetFolder& factory : node.PresetFolderNames()) {
      if (!factory.folder.IsEmpty() && folder.IsSameOrSubDirectoryOf(factory.folder)) {
        node.SetSelectedPreset(PresetNameOfFile(path, factory.folder, patterns), factory.library);
        found = true;
        break;
      }
    }
    if (!found) {
      node.SetSelectedPreset(RemoveMatchingFileExtension(fileName, patterns), TString());
    }
  }
  // Reached from all three outcomes, but not for temporary files, which leave the node untouched.
  node.ClearPresetModified();
}
