/*
 * Derives preset names from file paths and checks names a user gives.
 */
#include "model/devices/PresetNaming.h"

#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"

TString PresetNameOfFile(const TString& path, const TDirectory& folder, const TStringDeque& patterns) {
  if (path.IsEmpty()) {
    return TString();
  }
  if (!path.StartsWith(folder.Path())) {
    return ExtractFileBaseNameForPatterns(path, patterns);
  }
  TString name = path;
  // The prefix test above puts the first match at the start of the path, so a later folder of the
  // same name stays in.
  name.RemoveFirstNoCase(folder.Path());
  name = RemoveMatchingFileExtension(name, patterns);
  // Names use '/' on Windows too, so they compare equal across platforms.
  name.ReplaceChar(u'\\', u'/');
  return name;
}

bool IsValidPresetName(const TString& name) {
  for (const TString& element : name.SplitAtChar(kPathSeparatorChar)) {
    if (element.IsEmpty() || element == u"." || element == u"..") {
      return false;
    }
  }
  return IsValidFileName(name, true);
}
