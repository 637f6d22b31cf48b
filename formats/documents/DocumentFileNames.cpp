/*
 * Builds the final path of a document to save, refuses folders that a program update overwrites,
 * and turns free names into valid file names. The functions share no state, and the folder check
 * reports its own refusal to the user.
 */
#include "formats/documents/DocumentFileNames.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"

TString FinalDocumentPath(const TDirectory& folder, const TString& fileName, TFileKind kind) {
  TString path = folder.Path();
  // The name is appended directly, so the folder's path must already end in its separator.
  path += RemoveMatchingFileExtension(fileName, FileKindPatterns(kind));
  path += FileKindExtension(kind);
  return path;
}

bool CanSaveIntoDirectory(const TDirectory& folder) {
  if (!folder.IsSameOrSubDirectoryOf(ModuleDirectory())) {
    return true;
  }
  ShowStatusMessage(FormatWithString(TString(u"Cannot save into directory '%s'.\n\n"
                                             u"This directory will be overwritten by $MProductString when "
                                             u"installing new versions.\nPlease choose a different directory, "
                                             u"then save the file again."),
                                     folder.Path()),
                    2);
  return false;
}

TString MakeFileSafeName(const TString& name) {
  TString safe = name;
  safe.Trim();
  if (safe.IsEmpty()) {
    return TString(u"Unnamed");
  }
  safe = ReplaceInvalidFileNameChars(safe, false);
  if (IsValidFileName(safe, false)) {
    return safe;
  }
  // Reached only when replacing the invalid characters was not enough; characters are swapped in
  // place, so the length stays the same.
  for (int i = 0; i < safe.Length(); ++i) {
    if (safe[i] > 126) {
      safe.SetCharAt(i, u'X');
    }
  }
  return IsValidFileName(safe, false) ? safe : TString(u"XXX");
}
