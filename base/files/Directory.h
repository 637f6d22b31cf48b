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
// are declared here too and live in DirectoryQueries.cpp and DirectoryChanges.cpp.

#include "base/text/String.h"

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

private:
  TString mPath;
};

// Cuts the directory to its parent folder in place and returns it. A path with fewer than
// two '/' (the root "/", or a relative "name/") has no parent and stays as it is.
TDirectory& ParentDirectory(TDirectory& directory);
