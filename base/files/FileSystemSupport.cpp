/*
 * Cuts at most one '/' from the end, before any conversion to native form: "/a//" becomes "/a/".
 */
#include "base/files/FileSystemSupport.h"

#include "base/files/Directory.h"
#include "base/platform/NativePath.h"

TString WithoutTrailingSeparator(const TString& path) {
  return path.Length() > 1 && path.EndsWithChar(u'/') ? path.SubString(0, path.Length() - 1) : path;
}

std::string NativeFolderPath(const TDirectory& folder) {
  return NativePath(WithoutTrailingSeparator(folder.Path()));
}
