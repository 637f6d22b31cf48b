#pragma once

// The libraries that hold presets and other content, and the names shared by every preset
// node:
//
//   factory library     <resource folder>/Library/: the content that comes with the product
//   installed libraries the configured folder, else <documents>/<product>/Installed Libraries/
//   user library        the configured folder, else <documents>/<product>/User Library/
//
// The folders themselves are in LibraryFolders.h, below the installed content libraries
// (ContentLibraries.h); here are the names and the lists that join them. All of this may be
// asked on any thread.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "model/devices/LibraryFolders.h"
#include "model/devices/PresetFolder.h"

#include <vector>

// "Init": the built-in first preset of every node, its default settings.
TString GetInitPresetName();
// "Bundled Content": the library of the factory presets.
TString GetFactoryContentLibraryName();
// "User Library": the library of the user's own presets.
TString GetUserLibraryName();

// The installed content libraries as the last scan found them (ContentLibraries.h): each
// library's folder with its manifest's display name, in the order of the folder names.
std::vector<TPresetFolder> GetInstalledLibraryFolders();
// The folder of one kind's presets below the user library: `folder`, then `subFolder` (which may
// be empty) below it.
TDirectory GetUserLibraryFolder(const TString& folder, const TString& subFolder = TString());
// The same folder below the factory library, as the one-entry list of a kind whose presets come
// only with the product (library "Bundled Content").
std::vector<TPresetFolder> GetFactoryLibraryFolders(const TString& folder, const TString& subFolder = TString());
// The kind's folder (with `subFolder`, which may be empty, below it) of the factory library,
// then that of every installed library that has it: where the presets of one kind are searched.
std::vector<TPresetFolder> GetLibraryPresetFolders(const TString& folder,
                                                   const TString& subFolder = TString());
// The folder of that name in the user library (library "User Library"), then the folders of
// that name in the installed libraries where they exist, in the installed list's order.
std::vector<TPresetFolder> GetUserAndInstalledLibraryFolders(const TString& folderName);

// Marks stale every cached preset list whose folder lies below the user library (the
// plug-in editor calls it when it opens, since files may have changed meanwhile).
void InvalidateUserLibraryPresetLists();
