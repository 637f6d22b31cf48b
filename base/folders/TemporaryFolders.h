#pragma once

// The per-instance temporary folder (undo data, temporary files of the state chunk,
// recordings), the start-up clean-up of the folders that ended processes left behind, and
// the test whether a file name can really be created.
//
// Each instance's folder is "$TMPDIR/Korvane Lumbo-<storage index>-<process id>/" (TMPDIR
// defaults to "/tmp"), private to the user (mode 0700). Its path is kept in the instance's
// system globals, and changes inside it are never announced to folder-change listeners.
// Nothing here throws.

#include "base/files/Directory.h"
#include "base/text/String.h"

// "Korvane Lumbo-<current global-storage index>-<process id>": 'Korvane Lumbo-1-4242'.
TString TemporaryFolderName();

// The system's temporary folder: $TMPDIR when it holds an absolute path, else "/tmp/".
TDirectory SystemTemporaryDirectory();

// The instance's temporary folder: the stored one while it exists; else the folder named
// TemporaryFolderName in the system's temporary folder, made when missing (its parents too).
// A folder that is there already is taken only when it is a real folder (no link) of the
// calling user, and is then made private. When that fails, "Temp" in the library's folder is
// made and used, whether or not that worked. The answer is stored and registered as ignored
// (AddIgnoredFolder).
TDirectory TemporaryDirectory();

// The process id, read once.
int TemporaryFolderProcessId();

// Removes the temporary folders that ended processes of this user left in the system's
// temporary folder: the sub-folders "Korvane Lumbo-<index>-<pid>" whose pid is no running
// process. Folders of this process and of every running process (another host program with
// its own instances), folders of other users, links, and names of any other form stay.
void RemoveStaleTemporaryDirectories();

// True when another running process runs a program file of the same name as this process's
// (another copy of the host).
bool IsHostRunningInAnotherProcess();
// The same over a process folder in the form of "/proc" (one folder per process id holding an
// "exe" link): true at the first process other than ownProcessId whose program's file name
// equals programFileName exactly. An empty name or a process id of 0 gives false.
bool IsProgramRunningInAnotherProcess(const TString& programFileName, int ownProcessId,
                                      const TDirectory& processFolder);

// True when a file of this name can be created in the temporary folder (and it is removed
// again). The name must be non-empty and free of the invalid file-name characters
// (IsInvalidFileNameChar); with sub-paths allowed, its folders are made inside the temporary
// folder for the test and its first folder is removed afterwards.
bool IsValidFileName(const TString& name, bool allowSubPaths);
