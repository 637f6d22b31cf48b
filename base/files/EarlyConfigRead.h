#pragma once

// A single value read from the user's "Config.xml" before the preference document exists
// (the UI scale decides the size of the first window). The file is read as plain XML without
// the document framework: the key is a '.'-separated path below the top-level element.
//
//   ReadEarlyConfigValue(path, "GraphPortPrefs.UIScaleFactor", error)   "150.0%"
//
// No file, no top-level element or no such element: no value and no error. A file that does
// not parse: no value, and the reader's text in `error`.

#include <optional>
#include <string>

std::optional<std::string> ReadEarlyConfigValue(const std::string& path, const std::string& key, std::string& error);
