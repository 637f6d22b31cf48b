#pragma once

// The file-system operations of the system base beyond TDirectory's own: links, the working
// folder, copying, moving and renaming, the Trash, writable files and free temporary names.
//
// Nothing here throws: queries answer an empty value, changes false. Every change announces
// the folders it changed (NotifyFolderChanged). Copy, move and the Trash take paths of files
// or folders, with or without a trailing '/'.

#include "base/files/Directory.h"
#include "base/text/String.h"

#include <vector>

// The target of a symbolic link as an absolute path (a relative target is taken from the
// link's folder); empty when the path is no link.
TString ReparsePointTarget(const TString& path);

// The roots of the file system: "/" alone.
std::vector<TDirectory> DriveRootDirectories();

// The process's working folder; empty (and logged under "System") when it cannot be read.
TDirectory CurrentWorkingDirectory();

// Adds the owner's write permission to a file that has no write permission at all, and
// announces its folder. False when the path does not exist or the change is refused.
bool MakeFileWritable(const TString& path);

// Copies a file or a folder with everything in it. When the destination is an existing
// folder, the source goes into it under its own name; otherwise the destination names the
// copy, and missing folders on its way are made. A file already at the destination goes to
// the Trash first; when that fails nothing is copied. Links inside a copied folder are copied
// as links, never followed. A folder is never copied into itself. Announces the folder that
// received the copy.
bool CopyFileOrFolder(const TString& source, const TString& destination);

// Moves or renames a file or a folder, with the same destination rule as the copy (an
// existing file at the destination is replaced). Identical paths do nothing and succeed; a
// change of letter case alone goes through a free temporary name in the same folder, so that
// it works on file systems that ignore case too. Across file systems the source is copied and
// then removed. Announces the folders of both.
bool MoveFileOrFolder(const TString& source, const TString& destination);

// Moves a file or a folder to the Trash (see Trash.h) and announces its folder.
bool MoveToRecycleBin(const TString& path);

// Replacing a file whole or not at all: a new version is written to ReplacementFilePath and
// put in place by CommitReplacementFile, so that a failure at any point (a full disk, a
// file-size limit, a crash) leaves the old file as it was.
//
// A free name (UniqueTempFilePath, suffix ".tmp") in the folder of the file that `path`
// finally names (links followed), so that renaming it over that file is one step of the file
// system. The name is taken by creating an empty file there, so that no other process picks it
// meanwhile (where the folder takes no new file, the name is only free). Empty when `path` names
// something that is no regular file (a device, a pipe): that is written in place.
TString ReplacementFilePath(const TString& path);
// Commits the complete file at `replacement` to disk, gives it the permissions of the file it
// replaces (when there is one) and renames it over the file that `path` finally names. False
// when a step fails: the replacement is deleted and the old file is untouched. Announces
// nothing: writing the replacement announced the folder already.
bool CommitReplacementFile(const TString& replacement, const TString& path);

// A path in the folder for a file that does not exist yet: "Korvane Lumbo_TmpFile-<high>-
// <low>" and the suffix, from a counter that the whole process shares, so that no two calls
// (on any thread) give the same name. Nothing is created.
TString UniqueTempFilePath(const TDirectory& folder, const TString& suffix);
// The same for a folder ("Korvane Lumbo_TmpPath-<high>-<low>"), which is created (with its
// parents).
TDirectory CreateUniqueTempDirectory(const TDirectory& folder);
