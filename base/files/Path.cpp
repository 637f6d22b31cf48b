/*
 * Takes path strings apart from their end and matches or strips file-name patterns. The extension
 * functions share one search for the dot, so the text that one returns is what the other cuts off.
 * Base names are made by dropping the folder first and the extension second. No state is kept
 * between calls, so their order is free.
 */
#include "base/files/Path.h"

#include "base/text/CharacterClasses.h"

namespace {

// Index of the dot that starts the extension, or -1: the walk back from the end stops at a
// separator and before index 0.
int ExtensionDotIndex(const TString& path) {
  // Stopping above index 0 keeps ".cfg" whole, but in "a/.cfg" the dot at index 2 counts, so the
  // folder must go first if such a name is to stay whole.
  for (int i = path.Length() - 1; i > 0; --i) {
    const char16_t unit = path[i];
    if (unit == kPathSeparatorChar) {
      return -1;
    }
    if (unit == u'.') {
      return i;
    }
  }
  return -1;
}

bool MatchesFilePattern(const TString& name, const TString& pattern) {
  if (pattern == u"*.*" || pattern == u"*") {
    return true;
  }
  const int nameLength = name.Length();
  const int patternLength = pattern.Length();
  // One missing character is allowed: "*.wav" (5) against ".wav" (4) runs out of name before
  // pattern[0] is compared, while "wav" (3) fails here. An empty pattern passes and skips the
  // loop.
  if (nameLength < patternLength - 1) {
    return false;
  }
  for (int p = patternLength - 1, n = nameLength - 1; p >= 0 && n >= 0; --p, --n) {
    const char16_t unit = pattern[p];
    if (unit != u'*' && FoldCase(unit) != FoldCase(name[n])) {
      return false;
    }
  }
  return true;
}

}  // namespace

TString PathSeparator() { return TString(u"/"); }

TString ExtractFileName(const TString& path) {
  const int last = path.FindChar(kPathSeparatorChar, path.Length(), true);
  return last < 0 ? path : path.SubString(last + 1);
}

TDirectory ExtractDirectory(const TString& path) {
  const int last = path.FindChar(kPathSeparatorChar, path.Length(), true);
  // The '/' is kept, so "/a" gives the root and not an empty folder.
  return last < 0 ? TDirectory() : TDirectory(path.SubString(0, last + 1));
}

TString ExtractFileExtension(const TString& path) {
  const int dot = ExtensionDotIndex(path);
  return dot < 0 ? TString() : path.SubString(dot + 1);
}

TString RemoveFileExtension(const TString& path) {
  const int dot = ExtensionDotIndex(path);
  return dot < 0 ? path : path.SubString(0, dot);
}

TString ExtractFileBaseName(const TString& path) { return RemoveFileExtension(ExtractFileName(path)); }

bool MatchesFilePatterns(const TString& fileName, const TStringDeque& patterns) {
  for (const TString& pattern : patterns) {
    if (MatchesFilePattern(fileName, pattern)) {
      return true;
    }
  }
  return false;
}

TString RemoveMatchingFileExtension(const TString& fileName, const TStringDeque& patterns) {
  for (const TString& pattern : patterns) {
    if (pattern == u"*.*") {
      continue;
    }
    TString extension = pattern;
    // "*" becomes empty here and is passed over below; a later '*' stays and is compared
    // literally.
    extension.RemoveFirst(TString(u"*"));
    if (!extension.IsEmpty() && fileName.EndsWithNoCase(extension)) {
      TString result = fileName;
      result.RemoveLastNoCase(extension);
      return result;
    }
  }
  return fileName;
}

TString ExtractFileBaseNameForPatterns(const TString& path, const TStringDeque& patterns) {
  return RemoveMatchingFileExtension(ExtractFileName(path), patterns);
}

bool IsInvalidFileNameChar(char16_t unit, bool allowSubPaths) {
  if (unit < 32) {
    return true;
  }
  switch (unit) {
    case u'"':
    case u'*':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'|':
    case u'\\':
      return true;
    case u'/':
      return !allowSubPaths;
    default:
      return false;
  }
}

TString ReplaceInvalidFileNameChars(const TString& name, bool allowSubPaths) {
  TString result = name;
  for (int i = 0; i < result.Length(); ++i) {
    // One unit replaces one unit, so the length and the remaining indices hold.
    if (IsInvalidFileNameChar(result[i], allowSubPaths)) {
      result.SetCharAt(i, u'_');
    }
  }
  return result;
}

bool IsAbsolutePath(const TString& path) { return !path.IsEmpty() && path[0] == kPathSeparatorChar; }

bool IsHiddenFileName(const TString& name) { return !name.IsEmpty() && name[0] == u'.'; }
