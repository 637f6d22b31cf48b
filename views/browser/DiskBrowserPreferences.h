#pragma once

// TDiskBrowserPreferences: where the disk browsers keep what outlives them: the folder presets
// and the last browsed folder of each browser mode, and the save after a change. The product's
// preference document answers it; the shell installs it per plug-in instance, so the browsers
// never see the preference document itself.
//
//   if (TDiskBrowserPreferences* prefs = InstalledDiskBrowserPreferences()) {
//     TNodeListPreset* preset = prefs->FolderPreset(mode, 0);   // null outside the lists
//     ...
//     prefs->SavePreferences();
//   }
//
// The installer uninstalls it before it dies. GUI thread only.

class TNodeListPreset;

class TDiskBrowserPreferences {
public:
  virtual ~TDiskBrowserPreferences() = default;

  // Null for a mode or index outside the stored lists.
  virtual TNodeListPreset* FolderPreset(int mode, int index) = 0;
  virtual TNodeListPreset* LastBrowsedFolder(int mode) = 0;
  // Writes the preferences after a browser changed them.
  virtual void SavePreferences() = 0;
};

// Per plug-in instance; null uninstalls.
void InstallDiskBrowserPreferences(TDiskBrowserPreferences* preferences);
TDiskBrowserPreferences* InstalledDiskBrowserPreferences();
