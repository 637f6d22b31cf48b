#pragma once

// The product's XML upgrade translators and their steps.
//
// RegisterProductTranslators registers every document kind's translator once per API
// start-up: the document files' translators, the phrase documents' ("InstrumentPhrase"), and
// the product's preference document's ("LumboPrefs", three steps):
//   1. the old per-user folders of the settings folder become library folders
//      (MigrateUserLibraryFolders), and "User Themes" becomes "Themes" (MoveUserThemesFolder);
//   2. the envelope presets' play modes "Linear" and "Curve" become "Lines" and "Curves";
//   3. the UI scale factor's text "125%" becomes "125.0%" (ConvertUIScaleFactorText).
// The folder steps report nothing: a folder that cannot be moved, merged or removed stays.
//
// Threads: registration on the start-up thread; the steps run where a "Config.xml" of an
// older version is loaded.

#include "base/text/String.h"

class TDirectory;

void RegisterProductTranslators();

// A text ending in "%" whose number has no decimal point gets ".0" before the "%"; any other
// text is returned unchanged.
TString ConvertUIScaleFactorText(const TString& text);

void MigrateUserLibraryFolders();
void MoveUserThemesFolder();

// Merges the source folder into the destination: with a destination, every sub-folder
// recursively and every file (names without a dot too) that the destination lacks or holds
// in an older copy (the older copy goes to the Trash); without one, a copy of the whole
// source. False at the first failure.
bool MergeFolderInto(const TDirectory& source, const TDirectory& destination);
