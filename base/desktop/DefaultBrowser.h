#pragma once

// The executable of the user's default web browser, as the freedesktop desktop sets it: the
// first desktop entry named for "x-scheme-handler/http" under [Default Applications] in the
// mimeapps.list files (in $XDG_CONFIG_HOME, the folders of $XDG_CONFIG_DIRS, and the
// "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, in that order) that exists in
// an "applications" folder of $XDG_DATA_HOME or $XDG_DATA_DIRS; its Exec command gives the
// executable. Nothing here throws; what cannot be found leaves the path empty.

#include "base/text/String.h"

#include <string>

// Fills an empty path with the browser's executable and returns it; a path that is not empty
// on entry is returned unchanged.
TString& DefaultBrowserPath(TString& path);

// The executable of a command line: when it starts with '"', the text up to the next '"';
// otherwise the command cut at the first space after its last '/' (a command without '/', or
// without a space after it, stays whole).
TString ExecutableOfCommand(const TString& command);

// The value of "Exec" in the [Desktop Entry] group of a desktop file's text; empty when none.
TString DesktopEntryCommand(const std::string& desktopFileText);
