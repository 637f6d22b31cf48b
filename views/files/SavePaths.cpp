/*
 * Decides whether a folder may be written to or an entry moved, by comparing normalised paths part
 * by part, and turns typed text into a usable file name. A refusal puts its text in the status bar
 * and returns false; nothing is created, moved or deleted here. The checks look at the disk to
 * resolve links, so their answer holds for the moment of the call.
 */
#include "views/files/SavePaths.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Placeholders.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::filesystem::path NormalisedPath(const TString& text) {
  const std::filesystem::path path(text.ToStdString(TString::kEncodingUtf8));
  std::error_code error;
  // Links are resolved as far as the path exists, so a folder yet to be created can be checked
  // too. When resolving fails, dots are still removed by text alone.
  std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
  if (error) {
    normal = path.lexically_normal();
  }
  // "a/b/" and "a/b" are one folder.
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

std::filesystem::path NormalisedFolder(const TDirectory& folder) { return NormalisedPath(folder.Path()); }

// The entry itself as moving it moves it: its folder resolved, its own name kept (a link is
// moved as a link).
std::filesystem::path NormalisedEntry(const TString& text) {
  std::filesystem::path path =
      std::filesystem::path(text.ToStdString(TString::kEncodingUtf8)).lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
    path = path.parent_path();
  }
  // A root or a bare name can't be taken apart into folder and name, so it is resolved as a whole.
  if (!path.has_filename() || !path.has_parent_path()) {
    return NormalisedPath(text);
  }
  return NormalisedPath(TString(path.parent_path().string().c_str(), TString::kEncodingUtf8)) /
         path.filename();
}

// The path is the folder or lies below it, by their normalised components (case-sensitive).
bool IsSameOrBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto folderPart = folder.begin();
  auto pathPart = path.begin();
  for (; folderPart != folder.end() && pathPart != path.end(); ++folderPart, ++pathPart) {
    if (*folderPart != *pathPart) {
      return false;
    }
  }
  // Reaching the end of the folder's parts means they all matched. '/a/bc' is not below '/a/b',
  // since 'bc' and 'b' differ as whole parts; '/a' is not either, as it runs out first.
  return folderPart == folder.end();
}

}  // namespace

bool CheckSaveDirectoryAgainst(const TDirectory& folder, const TDirectory& moduleFolder) {
  if (!IsSameOrBelow(NormalisedFolder(folder), NormalisedFolder(moduleFolder))) {
    return true;
  }
  TString text(u"Cannot save into directory '%s'.\n\nThis directory will be overwritten by $MProductString when "
               u"installing new versions.\nPlease choose a different directory, then save the file again.");
  text.ReplaceFirst(TString(u"%s"), folder.Path());
  ShowStatusMessage(ExpandProductPlaceholders(text), 2);
  return false;
}

bool CheckSaveDirectory(const TDirectory& folder) { return CheckSaveDirectoryAgainst(folder, ModuleDirectory()); }

bool CheckMovablePathAgainst(const TString& path, const TDirectory& resourceFolder) {
  // IsSameOrBelow counts any path as below a folder without parts, so an empty resource folder is
  // let through before comparing.
  if (resourceFolder.Path().IsEmpty()) {
    return true;
  }
  // The entry as moving it moves it, against the folder the program reads (resolved) and the
  // name it reads it by (a link to it, moved away, takes the resources along as well).
  const std::filesystem::path entry = NormalisedEntry(path);
  bool overlaps = false;
  for (const std::filesystem::path& folder :
       {NormalisedFolder(resourceFolder), NormalisedEntry(resourceFolder.Path())}) {
    // Both directions matter: with resources in '/opt/app/res', moving '/opt/app/res/skin' takes a
    // piece of them and moving '/opt/app' takes them all.
    overlaps = overlaps || IsSameOrBelow(entry, folder) || IsSameOrBelow(folder, entry);
  }
  if (!overlaps) {
    return true;
  }
  TString text(
      u"Cannot move or delete '%s'.\n\n$MProductString reads its resources from '%s' while it runs.\n"
      u"Please choose a different file or directory.");
  text.ReplaceFirst(TString(u"%s"), path);
  text.ReplaceFirst(TString(u"%s"), resourceFolder.Path());
  ShowStatusMessage(ExpandProductPlaceholders(text), 2);
  return false;
}

bool CheckMovablePath(const TString& path) { return CheckMovablePathAgainst(path, ResourceBaseDirectory()); }

TString MakeSafeFileName(const TString& name) {
  std::u16string text;
  for (const char16_t c : std::u16string_view(name.Chars(), size_t(name.Length()))) {
    if (c == u'\t') {
      text += u"  ";
    } else {
      text += c;
    }
  }
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (!text.empty() && blank(text.back())) {
    text.pop_back();
  }
  size_t first = 0;
  while (first < text.size() && blank(text[first])) {
    ++first;
  }
  text.erase(0, first);
  if (text.empty()) {
    return TString(u"Unnamed");
  }
  for (char16_t& c : text) {
    // Runs after the trimming, so 'Bass/Lead? ' becomes 'Bass_Lead_' with no mark for the blank at
    // its end.
    if ((c >= 1 && c <= 31) || std::u16string_view(u"\"*:<>?|\\/").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  if (IsValidFileName(TString(text.c_str()), false)) {
    return TString(text.c_str());
  }
  for (char16_t& c : text) {
    // Works on UTF-16 units, so a character stored as two units becomes 'XX'.
    if (c > 126) {
      c = u'X';
    }
  }
  return IsValidFileName(TString(text.c_str()), false) ? TString(text.c_str()) : TString(u"XXX");
}
