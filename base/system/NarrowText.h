#pragma once

// 8-bit text of the system's configuration files and variables (os-release, mimeapps.list,
// desktop entries, ':' separated folder lists), taken apart before it becomes TString.

#include <string>
#include <vector>

// The fields between the separators, empty ones included; an empty text gives none.
std::vector<std::string> SplitNarrowText(const std::string& text, char separator);

// Without leading and trailing spaces, tabs and carriage returns.
std::string TrimNarrowText(const std::string& text);

// The whole file's bytes; empty when it cannot be read.
std::string ReadNarrowTextFile(const std::string& path);
