#pragma once

// The per-user settings folder of this version of the product, where preferences, key
// bindings, the log, the plug-in caches and crash backups live:
// "$XDG_CONFIG_HOME/Korvane Lumbo/V1.4.4/" (XDG_CONFIG_HOME defaults to "~/.config"). The
// first call in a process first copies the settings of the newest older version into a fresh
// version folder (MigrateUserSettings). Nothing here throws; the answer is cached like the
// special folders' (KnownFolders.h).

#include "base/files/Directory.h"
#include "base/folders/KnownFolders.h"
#include "base/text/String.h"

// "Korvane Lumbo" and "V1.4.4": the two folders below the configuration home.
TString UserSettingsProductFolderName();
TString UserSettingsVersionFolderName();

// The version folder, made with its parents when missing. The first call in the process runs
// MigrateUserSettings before anything else. When the folder cannot be made: the library's
// folder (ModuleDirectory).
TDirectory UserSettingsDirectory();

// Copies the settings of the newest version older than this one into the version folder,
// unless that already holds a "*.xml" or "*.db" file. The older versions are the product
// folder's sub-folders "V<a>.<b>.<c>" (a missing or non-numeric part counts as 0); copied are
// its sub-folders except those beginning with "CrashBackups", and its files matching "*.xml"
// or "*.db" or beginning with "Template". Copy failures are ignored.
void MigrateUserSettings();

// Tests (through ForgetKnownFolderCaches): the next UserSettingsDirectory migrates again.
void ForgetUserSettingsMigration();
