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

std::filesystem::path NormalisedFolder(const TDirectory& folder) {
  const std::filesystem::path path(folder.Path().ToStdString(TString::kEncodingUtf8));
  std::error_code error;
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

}  // namespace

bool CheckSaveDirectoryAgainst(const TDirectory& folder, const TDirectory& moduleFolder) {
  const std::filesystem::path target = NormalisedFolder(folder);
  const std::filesystem::path program = NormalisedFolder(moduleFolder);
  auto programPart = program.begin();
  auto targetPart = target.begin();
  for (; programPart != program.end() && targetPart != target.end(); ++programPart, ++targetPart) {
    if (*programPart != *targetPart) {
      return true;
    }
  }
  if (programPart != program.end()) {
    return true;
  }
  TString text(u"Cannot save into directory '%s'.\n\nThis directory will be overwritten by $MProductString when "
               u"installing new versions.\nPlease choose a different directory, then save the file again.");
  text.ReplaceFirst(TString(u"%s"), folder.Path());
  ShowStatusMessage(ExpandProductPlaceholders(text), 2);
  return false;
}

bool CheckSaveDirectory(const TDirectory& folder) { return CheckSaveDirectoryAgainst(folder, ModuleDirectory()); }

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
    if ((c >= 1 && c <= 31) || std::u16string_view(u"\"*:<>?|\\/").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  if (IsValidFileName(TString(text.c_str()), false)) {
    return TString(text.c_str());
  }
  for (char16_t& c : text) {
    if (c > 126) {
      c = u'X';
    }
  }
  return IsValidFileName(TString(text.c_str()), false) ? TString(text.c_str()) : TString(u"XXX");
}
