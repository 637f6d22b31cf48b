#pragma once

// Helpers shared by the sources of base/files that call the file system.

#include "base/text/String.h"

#include <string>

#include <sys/stat.h>

class TDirectory;

// The path without its trailing '/', except for the root "/" itself.
TString WithoutTrailingSeparator(const TString& path);
// A folder as the kernel takes it: no trailing '/' except for the root.
std::string NativeFolderPath(const TDirectory& folder);

// A status that names something other than a regular file or a folder.
inline bool IsSpecialEntry(const struct stat& status) {
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}
// No write permission bit at all.
inline bool IsReadOnlyEntry(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
