#pragma once

// The folders of the libraries that hold presets and other content (PresetLibraries.h names
// them):
//
//   factory library     <resource folder>/Library/: the content that comes with the product
//   installed libraries the configured folder, else <documents>/<product>/Installed Libraries/
//   user library        the configured folder, else <documents>/<product>/User Library/
//
// The two configured folders are process-wide paths, empty until the plug-in start-up sets
// them. All of this may be asked on any thread.

#include "base/files/Directory.h"

TDirectory GetFactoryLibraryPath();
TDirectory GetInstalledLibrariesPath();
TDirectory GetUserLibraryPath();

// An empty folder restores the default below the documents folder.
void SetConfiguredInstalledLibrariesPath(const TDirectory& folder);
void SetConfiguredUserLibraryPath(const TDirectory& folder);
