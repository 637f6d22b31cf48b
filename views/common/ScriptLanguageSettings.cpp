/*
 * Builds language server settings whose paths all lie below the resources' base folder.
 */
#include "views/common/ScriptLanguageSettings.h"

#include "base/folders/KnownFolders.h"

TString ResourceFolderBelow(const char16_t* below) {
  TString folder = ResourceBaseDirectory().Path();
  // The separator is added only where it is missing. An empty base gets none, since "/" in front
  // would turn the result into an absolute path.
  if (!folder.IsEmpty() && folder[folder.Length() - 1] != u'/') {
    folder += TString(u"/");
  }
  return folder + TString(below);
}

TLspService::TSettings ScriptLanguageSettings(const char16_t* name, const char16_t* workspace,
                                              const char16_t* library,
                                              std::initializer_list<const char16_t*> disabledBuiltins) {
  TLspService::TSettings settings;
  const TString workspaceFolder = ResourceFolderBelow(workspace);
  // The root path and the single workspace folder are the same directory.
  settings.RootPath = workspaceFolder;
  settings.WorkspaceFolders = {{TString(name), workspaceFolder}};
  settings.LibraryPaths = {ResourceFolderBelow(library)};
  for (const char16_t* builtin : disabledBuiltins) {
    settings.DisabledBuiltins.emplace_back(builtin);
  }
  return settings;
}
