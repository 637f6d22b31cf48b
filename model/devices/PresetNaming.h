#pragma once

// How preset files and preset names relate: the name a found file gets, and which names a
// user may give a preset.

#include "base/files/Directory.h"
#include "base/text/String.h"

// The name of the preset file at `path` found below `folder`: the path without the folder's
// part and without the extension of the first pattern it matches, sub-folders joined with '/'
// ("Bass/Fat" for "<folder>Bass/Fat.xkdp"). A path outside the folder gives the file's base
// name for the patterns; an empty path the empty name.
TString PresetNameOfFile(const TString& path, const TDirectory& folder, const TStringDeque& patterns);

// True when the name may name a preset file below a preset folder: a valid file name with
// sub-folders allowed (IsValidFileName), none of whose folder elements is empty, "." or "..",
// so that the file always stays below its folder.
bool IsValidPresetName(const TString& name);
