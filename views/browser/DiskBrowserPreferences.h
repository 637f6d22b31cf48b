#pragma once

// TDiskBrowserPreferences: where the disk browsers keep what outlives them: the folder presets,
// the last browsed folder and the file list's options of each browser mode, and the save after
// a change. The product's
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

#include "base/text/String.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "views/browser/DiskBrowserView.h"

class TNodeListPreset;

class TDiskBrowserPreferences {
public:
  virtual ~TDiskBrowserPreferences() = default;

  // Null for a mode or index outside the stored lists.
  virtual TNodeListPreset* FolderPreset(int mode, int index) = 0;
  virtual TNodeListPreset* LastBrowsedFolder(int mode) = 0;
  // The mode's four folder presets; null outside the stored lists.
  virtual TDocumentList<TNodeListPreset>* FolderPresets(int mode) = 0;
  // The mode's file list options; null for a mode outside the stored lists.
  virtual TObservableEnum<TDiskBrowserView::TSortOption>* SortOption(int mode) = 0;
  virtual TObservableBaseType<bool>* ShowAllFiles(int mode) = 0;
  virtual TObservableBaseType<bool>* ShowSize(int mode) = 0;
  virtual TObservableBaseType<bool>* ShowModificationDate(int mode) = 0;
  virtual TObservableBaseType<bool>* ShowSearchField(int mode) = 0;
  virtual TObservableBaseType<TString>* SearchText(int mode) = 0;
  // Code 3 after the stored state was reloaded or reset: the entries above may be new objects.
  virtual TObservable& Reloaded() = 0;
  // Writes the preferences after a browser changed them.
  virtual void SavePreferences() = 0;
};

// Per plug-in instance; null uninstalls.
void InstallDiskBrowserPreferences(TDiskBrowserPreferences* preferences);
TDiskBrowserPreferences* InstalledDiskBrowserPreferences();
