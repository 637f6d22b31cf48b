#pragma once

// The folders the program finds rather than is given: the library's own file and folder, the
// resource folder that ships beside it (skin, fonts, schemas, scripts), the development
// checkout it may run from, the user's desktop, documents and home, the shared library
// folders and the plug-in folders. The per-user settings folder is in UserSettings.h, the
// per-instance temporary folder in TemporaryFolders.h.
//
// Each answer is cached for the process once it was found (a folder created or deleted later
// does not change it); an answer that was not found is asked again on the next call. Nothing
// here throws or shows anything. The functions run on the calling thread; concurrent first
// calls may both do the lookup and store the same answer.

#include "base/files/Directory.h"
#include "base/text/String.h"

#include <vector>

// The environment variable that, when set to a folder, replaces the resource folder: test
// programs, which are not installed as a bundle, point it at their own resources.
inline constexpr const char* kResourceDirectoryVariable = "LUMBO_RESOURCE_DIR";

// The file of this library (ofLibrary), found with dladdr on one of its own functions, or the
// file of the host program (/proc/self/exe). Empty when the system does not say.
TString ModuleFilePath(bool ofLibrary);

// The library's folder; the current working folder when that folder does not exist.
TDirectory ModuleDirectory();

// The resource folder (logged once under "System" as "Using '<path>' as resource base
// directory..."): kResourceDirectoryVariable when set (neither cached nor logged); in a
// development checkout its "apps/XLumbo/Resources"; else FindResourceBaseDirectory for the
// library.
TDirectory ResourceBaseDirectory();
// The resource folder of a library at moduleFilePath in moduleDirectory: the folder named
// after the library with ".res" beside it; else, when the library lies in
// '<bundle>.vst3/Contents/<architecture>/' (or '.vst'), the bundle's "Contents/Resources";
// else "Resources" beside the library; else the library's folder. Only existing folders count.
TDirectory FindResourceBaseDirectory(const TDirectory& moduleDirectory, const TString& moduleFilePath);

// True when the library runs from a development checkout: its folder lies at least five
// levels deep, and three levels above it a folder holds a ".git" folder and "apps/XLumbo".
// Decided on the first call (then "Running in dev environment..." is logged under "System"
// when true) and kept.
bool IsDevelopmentEnvironment();
// Three levels above the library's folder.
TDirectory DevelopmentRootDirectory();

// ---- the user's folders

// $HOME, else the home folder of the user's account; empty when neither is known.
TDirectory HomeDirectory();
// The XDG user directories (XDG_DESKTOP_DIR and XDG_DOCUMENTS_DIR of "user-dirs.dirs" in
// $XDG_CONFIG_HOME, default "~/.config"), else "~/Desktop" and "~/Documents"; empty without a
// home folder.
TDirectory DesktopDirectory();
TDirectory DocumentsDirectory();
// The value of one entry of "user-dirs.dirs" ("DOCUMENTS" for XDG_DOCUMENTS_DIR), with
// "$HOME" resolved; empty when the file or the entry is missing or names no absolute folder.
TDirectory XdgUserDirectory(const char* name);
// $XDG_CONFIG_HOME when it holds an absolute path, else "~/.config"; empty without a home
// (the settings folder's home, UserSettings.h).
TDirectory UserConfigurationHomeDirectory();

// ---- shared and system folders

// The folders that programs share their libraries and plug-ins in: "/usr/lib/", and for
// 32-bit ones "/usr/lib32/".
TDirectory CommonFilesDirectory();
TDirectory CommonFilesX86Directory();

// The plug-in folders the host's scan starts from: each folder of VST_PATH (VST3_PATH), in
// order, then "~/.vst/", "/usr/lib/vst/" and "/usr/local/lib/vst/" ("~/.vst3/",
// "/usr/lib/vst3/", "/usr/local/lib/vst3/"), whether they exist or not, each once.
std::vector<TDirectory> VstPluginSearchDirectories();
std::vector<TDirectory> Vst3PluginSearchDirectories();
// The first existing folder of VstPluginSearchDirectories; empty (and asked again next time)
// when none exists.
TDirectory RegistryVstPluginsDirectory();

// The roots and protected folders of other subsystems' walks: the user's home; the library's
// folder (the saving code refuses folders inside it); the kernel's pseudo file systems
// "/proc/", "/sys/" and "/dev/" (recursive scans skip them).
std::vector<TDirectory> UserHomeDirectories();
std::vector<TDirectory> ApplicationDirectories();
std::vector<TDirectory> SystemDirectories();

// Tests: forgets every cached folder, the development state and the settings migration flag,
// so that a test with other environment variables finds them anew.
void ForgetKnownFolderCaches();
