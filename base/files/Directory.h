#pragma once

// TDirectory: a folder path as a value.
//
// Invariant after every assignment: the path is empty, or it uses '/' as its separator, ends
// in exactly one '/', holds no doubled '/', and has its "." and ".." elements resolved as far
// as a purely textual normalisation can (a ".." that would climb above the start of the path
// undoes every ".." of the path, so that the value never claims a folder it cannot name).
// Nothing here touches the file system, and comparisons are exact (case-sensitive), like the
// file system's own names. Copies share the path string.
//
// The members that ask or change the file system (existence, listings, creation, removal)
// are declared here too and live in DirectoryQueries.cpp and DirectoryChanges.cpp. They never
// throw: failures answer false, 0 or an empty list.

#include "base/core/Ptr.h"
#include "base/text/String.h"

#include <cstdint>
#include <vector>

class TFileProperties;
class TVisitedLinkTargets;

class TDirectory {
public:
  TDirectory() = default;
  explicit TDirectory(const TString& path);

  // Assigns and normalises.
  void SetPath(const TString& path);
  // The normalised path, with its trailing '/' (empty for an empty directory).
  const TString& Path() const { return mPath; }
  bool IsEmpty() const { return mPath.IsEmpty(); }

  // Appends a relative path and normalises again; a '/' at its start is absorbed. An empty
  // relative path changes nothing. Returns this directory, so appends chain.
  TDirectory& Append(const TString& relativePath);

  // The folder names of the path. Without a root (an empty one): every name, "/a/b/" giving
  // "a", "b" and the root "/" one empty name; an empty directory gives none. With a root:
  // the root's path without its last '/' first (empty for the root "/"), then the names below
  // it; a path equal to the root gives the root and one empty name.
  TStringDeque PathComponents(const TDirectory& root) const;

  bool operator==(const TDirectory& other) const;
  bool operator!=(const TDirectory& other) const { return !(*this == other); }

  // Because both paths end in '/', "/ab/" is no sub-directory of "/a/".
  bool IsSubDirectoryOf(const TDirectory& other) const;
  bool IsParentOf(const TDirectory& other) const;
  bool IsSameOrSubDirectoryOf(const TDirectory& other) const;

  // ---- the file system (DirectoryQueries.cpp)

  // True when a folder (or a link to one) exists at the path.
  bool Exists() const;
  // The bytes an unprivileged writer may still put on the folder's file system; -1 when the
  // folder cannot be asked.
  int64_t AvailableBytes() const;
  // Seconds since 1970 of the folder's last change, in 32 bits; 0 when unknown. Recursive:
  // the latest of the folder and all folders below it, each real folder counted once however
  // many links lead to it.
  int32_t ModificationTime(bool recursive) const;
  // The same in nanoseconds since 1970, as precise as the file system keeps it: two changes
  // within one second still tell apart.
  int64_t PreciseModificationTime(bool recursive) const;
  // Names of the entries that are no folders and match one of the patterns (hidden entries
  // included), in the order the file system gives them.
  TStringDeque FileNames(const TStringDeque& patterns) const;
  // The same as records, without system entries, and without hidden ones unless asked for.
  std::vector<TPtr<TFileProperties>> FileProperties(const TStringDeque& patterns, bool includeHidden) const;
  // Names of the sub-folders (links to folders included) that match the search pattern
  // ("*", "*.xkvx": '*' any run, '?' one character, ignoring case). With a link table, a
  // link that would lead the scan back into a folder it already entered is left out.
  TStringDeque SubDirectoryNames(const TString& searchPattern, TVisitedLinkTargets* linkTargets) const;
  std::vector<TPtr<TFileProperties>> SubDirectoryProperties(const TString& searchPattern,
                                                            bool includeHidden) const;
  // The records of a file list's rows, the folder read once: its files that match one of the
  // patterns, as FileProperties gives them, and, given a list for them, its sub-folders, as
  // SubDirectoryProperties gives them for "*" except that a sub-folder that the kernel names
  // as one carries neither date nor read-only flag (a row shows its name and whether it is
  // hidden). An entry's status is asked only for a link, where the kernel does not say what
  // the entry is, and for a file whose record is made (its size and time).
  void ListingProperties(const TStringDeque& patterns, bool includeHidden, std::vector<TPtr<TFileProperties>>& files,
                         std::vector<TPtr<TFileProperties>>* folders) const;
  bool HasSubDirectories() const;
  // The same, cheaper: the scan stops at the first entry the kernel reports as a folder and
  // asks for the status only of entries of unknown type and of links (a link to a folder
  // counts).
  bool HasSubDirectoriesQuick() const;
  // The folder can be opened for listing (it exists and may be read).
  bool CanBeListed() const;
  // The file manager's view: an existing folder that has sub-folders.
  bool ShellHasSubFolders() const;

  // ---- changes (DirectoryChanges.cpp); each announces the folders it changed

  // True when the folder exists afterwards. With parents, missing parent folders are made
  // first (the root always exists).
  bool Create(bool withParents) const;
  // Removes the folder with everything in it. The root is never removed. A link is removed
  // as a link: the removal never follows one, neither the folder's own path nor any entry
  // inside it. Entries without write permission get it back first. The first entry that
  // cannot be removed ends the walk with false; what was removed stays removed.
  bool Remove() const;
  // Failures are logged under "System".
  void SetAsCurrentWorkingDirectory() const;

private:
  TString mPath;
};

// Cuts the directory to its parent folder in place and returns it. A path with fewer than
// two '/' (the root "/", or a relative "name/") has no parent and stays as it is.
TDirectory& ParentDirectory(TDirectory& directory);
