#pragma once

// Plain path strings taken apart, file-name patterns, and the characters a file name may not
// hold. Nothing here touches the file system.
//
// '/' is the only separator; '\' is an ordinary character of a name (though never one that
// the program writes: see IsInvalidFileNameChar).

#include "base/files/Directory.h"
#include "base/text/String.h"

inline constexpr char16_t kPathSeparatorChar = u'/';

// "/" as a string, by value: a static string would outlive the framework allocator.
TString PathSeparator();

// The text after the last '/'; the whole string when it holds none.
TString ExtractFileName(const TString& path);
// The text up to and including the last '/' as a directory; empty when there is none.
TDirectory ExtractDirectory(const TString& path);
// The text after the last '.' of the last element, without the dot. A dot in the first
// character of the string never counts, so ".cfg", "dir.x/file" and "file." give "".
TString ExtractFileExtension(const TString& path);
// The string cut at that dot (the dot goes too), or unchanged.
TString RemoveFileExtension(const TString& path);
// RemoveFileExtension of ExtractFileName.
TString ExtractFileBaseName(const TString& path);

// File-name patterns such as "*.wav", "*.*" and "*", matched ignoring case. "*.*" and "*"
// match everything. Any other pattern is laid over the end of the name and compared
// backwards; '*' stands for exactly one character, except in the first position, where it
// may also stand for nothing ("*.wav" matches "a.wav" and ".wav" but not "wav"). A pattern
// without '*' matches names that end with it, and the one name shorter by one character that
// equals the pattern without its first. An empty pattern matches every name; an empty list
// none. '?' has no special meaning.
bool MatchesFilePatterns(const TString& fileName, const TStringDeque& patterns);
// Removes the extension of the first pattern (in list order, "*.*" skipped) whose extension
// -- the pattern without its first '*' -- is not empty and ends the name, ignoring case.
TString RemoveMatchingFileExtension(const TString& fileName, const TStringDeque& patterns);
// RemoveMatchingFileExtension of ExtractFileName.
TString ExtractFileBaseNameForPatterns(const TString& path, const TStringDeque& patterns);

// Characters that no file name may hold, so that names stay valid on every system the files
// travel to: the controls 0 to 31, '"', '*', ':', '<', '>', '?', '|' and '\' (a separator
// elsewhere), and '/' unless sub-paths are allowed.
bool IsInvalidFileNameChar(char16_t unit, bool allowSubPaths);
// A copy of the name with each such character replaced by '_'.
TString ReplaceInvalidFileNameChars(const TString& name, bool allowSubPaths);

// True when the path begins with '/'.
bool IsAbsolutePath(const TString& path);

// The form in which paths reach the system's file functions. Linux has no separate long
// form and no length limit below its own, so this is the path itself.
inline const TString& LongPathForm(const TString& path) { return path; }

// True for names that the file lists treat as hidden: those beginning with '.'.
bool IsHiddenFileName(const TString& name);
