#pragma once

// TPresetInfo: one entry of a preset list. A preset's name is its file's path relative to
// the folder it was found in, without extension, with '/' between folder names ("Leads/Soft
// Lead"); the built-in first entry is "Init" without a path. The library names the collection
// the preset came from: "Bundled Content", "User Library", an installed content library, or
// nothing for a file loaded from outside the libraries.

#include "base/text/String.h"

struct TPresetInfo {
  TString library;
  TString name;
  // The full file path; empty for the built-in "Init" entry.
  TString path;

  bool operator==(const TPresetInfo& other) const {
    return library == other.library && name == other.name && path == other.path;
  }
};
