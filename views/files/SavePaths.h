#pragma once

// Where the editors may save and under which names: the document writers, the sample editor and
// the file handler ask before they write into a folder, and name the member files of documents
// from what the user typed; the disk browser asks before it moves or deletes an entry. GUI thread
// only (a refused folder or entry is told in the status bar).

#include "base/files/Directory.h"
#include "base/text/String.h"

// False, with the error status "Cannot save into directory '%s'. …", when the folder is the
// plug-in module's folder or lies below it: an update of the product overwrites it. Folders
// compare by their normalised path components, case-sensitive, so a sibling that shares a
// prefix of the module folder's name is allowed. The document writers ask before writing.
bool CheckSaveDirectory(const TDirectory& folder);
// Against the folder of the module at `moduleFolder` (what CheckSaveDirectory uses).
bool CheckSaveDirectoryAgainst(const TDirectory& folder, const TDirectory& moduleFolder);
// False, with the error status "Cannot move or delete '%s'. …", when the path (a file or a
// folder) is the program's resource folder, lies in it or holds it: the editor reads its skin,
// fonts and schemas from there while it runs, and a folder moved away with it inside takes
// them along. Compared as CheckSaveDirectory compares. The disk browser asks before it renames
// (moves) an entry or sends one to the Trash.
bool CheckMovablePath(const TString& path);
// Against the given resource folder (what CheckMovablePath uses).
bool CheckMovablePathAgainst(const TString& path, const TDirectory& resourceFolder);
// A name that can be used as a file name: tabs as two spaces, trimmed, "Unnamed" for nothing,
// forbidden characters as "_", then characters above code 126 as "X" when still not valid,
// else "XXX". The writers name the member files of documents with it.
TString MakeSafeFileName(const TString& name);
