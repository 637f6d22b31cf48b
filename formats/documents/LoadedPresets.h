#pragma once

// The bookkeeping of which preset a loaded document is: after a file was loaded into a
// preset-capable node, the node's selected preset names that file.

#include "base/files/Directory.h"
#include "base/text/String.h"

class TPresetDocumentNode;

// Nothing for a file inside the instance's temporary folder (the plug-in state, internal
// copies). Else the selected preset becomes the file's preset name below the node's user
// folder ("User Library"), or below the first factory folder that holds it (that folder's
// library), or the file name without a matching extension and no library; the preset counts
// as unmodified afterwards.
void RememberLoadedPreset(TPresetDocumentNode& node, const TDirectory& folder, const TString& fileName);
