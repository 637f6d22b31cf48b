#pragma once

// TLumboPrefs: the product's preference document, "Config.xml" in the user settings folder
// (root "LumboPrefs"). It adopts the preference documents of the other subsystems as children,
// sets the product's values on them, adds the disk browser's stored state, the update check's
// and the editor's members, repairs itself after every load, and keeps the instances of one
// host process in step:
//
//   - A save made directly on the document (the disk browser saves after changing its state)
//     that changed the file's text tells the other instances through the process-wide change
//     channel; each of them reloads the file, keeping its own mEditorIsVisible.
//   - TLumboPrefs::Save (an instance's shut-down) tells nobody.
//
// One per plug-in instance, in the instance's TApplicationPreferences slot, created by
// CreateApplicationPreferencesSingleton(&CreateLumboPrefs) after AddPreferencesUser and
// released by ReleasePreferences.
//
// Threads: an instance's GUI role. A receiver reloads inside its own instance's storage and
// GUI role, on the saving thread and inside the process's host call gate (HostCallGate.h): when
// another thread's host call or timer run is inside the GUI side, nested roles included, the
// reload waits for it; a saver inside a host call or a timer run owns the gate already.

#include "app/application/ApplicationPreferences.h"
#include "base/core/Ptr.h"
#include "base/values/ProductVersion.h"
#include "document/DocumentList.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "views/browser/DiskBrowserView.h"

#include <cstdint>
#include <memory>

class TAudioIO;
class TBaseViewsPrefs;
class TInstrumentEditorPrefs;
class TKorvaneSongViewsPrefs;
class TKorvaneTrackDspsPrefs;
class TMidiIO;
class TNodeListPreset;
class TPatternEditorPrefs;
class TPlayerPrefs;
class TSampleEditorPrefs;
class TSkinColors;

class TLumboPrefs : public TApplicationPreferences {
public:
  // The disk browser's modes, each with its entry in every "Disk Browser" list.
  static constexpr int kBrowserModeCount = 3;
  static constexpr int kDirectoryPresetsPerMode = 4;

  TLumboPrefs();
  ~TLumboPrefs() override;

  // The inherited save, without telling the other instances.
  void Save() override;

  void OnAfterLoading(bool succeeded) override;
  void OnAfterSaving(bool succeeded) override;

  TDocumentList<TDocumentList<TNodeListPreset>>& DirectoryPresets() const { return *mpDirectoryPresets; }
  TDocumentList<TNodeListPreset>& LastBrowsedDirectories() const { return *mpLastBrowsedDirectories; }
  // Code 3 at the end of every load.
  TObservableBang& LoadedObservable() { return mLoadedBang; }

  TObservableList<TObservableBaseType<bool>> mFileListShowAllOptions;
  TObservableList<TObservableBaseType<bool>> mFileListShowSearchFieldOptions;
  TObservableList<TObservableBaseType<TString>> mFileListSearchFieldStrings;
  TObservableList<TObservableEnum<TDiskBrowserView::TSortOption>> mFileListSortOptions;
  TObservableList<TObservableBaseType<bool>> mFileListShowSize;
  TObservableList<TObservableBaseType<bool>> mFileListShowModificationDate;
  TObservableBaseType<bool> mAutomaticallyCheckForUpdates{true};
  TObservableBaseType<TProductVersion> mLastIgnoredVersionUpdate;
  TObservableBaseType<bool> mDiskBrowserIsVisible{true};
  TObservableBaseType<int> mDiskBrowserWidth{228};
  TObservableBaseType<int> mSampleNavigatorWidth{200};
  TObservableBaseType<bool> mAlwaysStartInCompactMode{true};
  TObservableBaseType<bool> mEditorIsVisible{false};

private:
  class TChangeChannelListener;
  class TBrowserPreferences;

  void ApplyProductValues();
  void RepairDirectoryPresets();
  void RepairDiskBrowserLists();
  // Reloads the file that another instance wrote, inside the host call gate.
  void OnPreferencesFileChanged(int code);

  TPtr<TAudioIO> mpAudioIO;
  TPtr<TMidiIO> mpMidiIO;
  TPtr<TBaseViewsPrefs> mpBaseViewsPrefs;
  TPtr<TPlayerPrefs> mpPlayerPrefs;
  TPtr<TPatternEditorPrefs> mpPatternEditorPrefs;
  TPtr<TSampleEditorPrefs> mpSampleEditorPrefs;
  TPtr<TInstrumentEditorPrefs> mpInstrumentEditorPrefs;
  TPtr<TKorvaneTrackDspsPrefs> mpKorvaneTrackDspsPrefs;
  TPtr<TKorvaneSongViewsPrefs> mpSongViewsPrefs;
  TPtr<TSkinColors> mpSkinColors;
  TPtr<TDocumentList<TDocumentList<TNodeListPreset>>> mpDirectoryPresets;
  TPtr<TDocumentList<TNodeListPreset>> mpLastBrowsedDirectories;
  // The channel's observer: an object of its own, since the document's observer part does not
  // start it (its first base is the singleton).
  TPtr<TChangeChannelListener> mpChannelListener;
  // What the disk browsers reach of this document, installed for the instance.
  std::unique_ptr<TBrowserPreferences> mpBrowserPreferences;
  const int32_t mGlobalStorageIndex;
  TObservableBang mLoadedBang;
  TStringDeque mConfigFileLines;
  bool mSuppressChangeBroadcast = false;
};

// ---- the preferences of the process's instances

// An instance starts to hold preferences: the first one makes the change channel.
void AddPreferencesUser();
// The number of instances that hold preferences.
int PreferencesUserCount();
// The address of the TLumboPrefs that last wrote "Config.xml" while it notifies, else 0; null
// while no instance holds preferences.
TObservableBaseType<unsigned long long>* PreferencesChangeChannel();

// The creator of the instance's preferences: a new TLumboPrefs, null when memory runs out.
TApplicationPreferences* CreateLumboPrefs();
// Makes the preferences with the creator and keeps them in the instance's slot.
TApplicationPreferences* CreateApplicationPreferencesSingleton(TApplicationPreferences* (*creator)());
// The current instance's preferences, or null.
TApplicationPreferences* GetApplicationPreferences();
// Saves the instance's preferences (Save) and releases them; nothing without any.
void ReleaseApplicationPreferences();
// ReleaseApplicationPreferences, then one user less: the last one deletes the change channel.
void ReleasePreferences();

// The lines of "Config.xml" as UTF-8 text; empty when it cannot be read.
TStringDeque ReadConfigFileLines();
// The library folder a browser mode starts in: the resource folder's "Library" with
// "Instruments" for mode 0, "Samples" for mode 1, itself for the others; made when missing, and
// the plug-in's folder when it cannot be made.
TDirectory DefaultLibraryFolderForBrowserMode(int mode);
