#pragma once

// Document URIs of the language-server messages: the client names scripts and workspace
// folders by "file:" URIs made from their paths and turns the URIs of replies back into paths.
//
//   PathToUri("/home/a b/x.lua")              // "file:///home/a%20b/x.lua"
//   UriToPath("file:///home/a%20b/x.lua")     // "/home/a b/x.lua"
//
// Paths and URIs are UTF-8 bytes (callers convert a TString path first). A path comes back
// from the conversion there and back in its form with single forward slashes.

#include <string>
#include <string_view>

namespace lsp {

// Letters, digits and "._-*/" stay; a backslash is taken as a slash and runs of slashes
// collapse into one; every other byte (a space, "+", "%", "~", each byte of a multi-byte
// character) becomes "%" and two upper-case hexadecimal digits.
std::string PercentEncodePath(std::string_view path);
// Empty for an empty path, else "file://" and the encoded path; an absolute path thus gives
// "file:///home/…", a relative one gets a slash put before it.
std::string PathToUri(std::string_view path);

// "%" and two characters become one byte (a character that is no hexadecimal digit counts as
// 0); a "%" with fewer than two characters after it is kept as it stands; "+" becomes a space,
// as older URIs wrote it.
std::string PercentDecode(std::string_view text);
// Decodes the URI; a "file:///" URI gives the absolute path after "file://" (extra slashes
// before the path collapse into one); any other URI ("untitled:x") comes back decoded whole.
std::string UriToPath(std::string_view uri);
// Whether both URIs name one document: their paths compare exactly, as the file system's
// names do.
bool IsSameDocumentUri(std::string_view a, std::string_view b);

}  // namespace lsp
