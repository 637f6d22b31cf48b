#pragma once

// TPresetDocumentNode: the base of every document node that is stored in and restored from
// preset files (devices, device chains, instruments, samples, phrases, modulation sets). It
// keeps, as part of the document, which preset is selected and whether the node was edited
// since; lists the factory and user presets through the preset file cache; applies, loads and
// imports presets as undoable steps; and saves, renames, deletes and imports user preset files
// with their questions and messages. A subclass supplies what differs per kind: its type name,
// folders and patterns (one TPresetKind), how it resets itself, and how it reads and writes one
// preset file.
//
//   class TChorusDevice : public TPresetDocumentNode { ... };   // PresetKind and the pure slots
//   chorus->SaveUserPresetAs(TString(u"Bass/Fat"), true);         // <user folder>Bass/Fat.xkdp
//   chorus->SelectNextPreset();                                    // one undo step "Apply Preset"
//
// Presets are numbered in one combined list: the factory list (index 0 is always the built-in
// "Init"), then the user list. -1 means no such preset.
//
// The modified flag: any recorded change of the node or of a node below it marks the selected
// preset as modified; the node's own bookkeeping runs with the applying guard set and does not.
//
// Failures are shown as error status messages and answered with false; nothing is thrown to
// the caller, and the node keeps its settings and selection. Questions go through AskYesNo:
// saving over a file and importing over a user preset go ahead only on Yes (1), renaming onto
// an existing file on Yes and on a suppressed question (-1), deleting only on Yes.
//
// Everything runs on the GUI thread.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/devices/PresetFolder.h"
#include "model/devices/PresetInfo.h"

#include <functional>
#include <vector>

// What tells one kind of preset node from another: its names, folders and file patterns, which
// the preset slots of TPresetDocumentNode answer from.
struct TPresetKind {
  // Where the factory presets are searched, each in the kind's folder of the library.
  enum EFactoryFolders {
    // The factory library alone ("Bundled Content").
    kFactoryLibrary,
    // The factory library, then every installed library that has the folder.
    kFactoryAndInstalledLibraries,
    // The user library, then every installed library that has the folder.
    kUserAndInstalledLibraries,
  };

  // The preset kind in dialog titles ("DSP Device").
  TString typeName;
  // The kind's folder in every library, with `subFolder` (which may be empty) below it. Without
  // one the kind has neither factory nor user folders: its presets are single files imported
  // and exported anywhere.
  TString folder;
  TString subFolder;
  EFactoryFolders factoryFolders = kFactoryLibrary;
  // The pattern of new preset files ("*.xkdp"), and the one searched when no file handler kind
  // is given (none when empty).
  TString fileFilter;
  // The TFileHandlerHook kind whose patterns are searched (its files are read and written by
  // the file handlers); -1 for the file filter alone.
  int fileHandlerKind = -1;
};

class TPresetDocumentNode : public TDocumentNode {
public:
  // Selects "Init" in "Bundled Content", not modified; registers the three selection members
  // (saved, undoable) and observes the preset-list broadcast when it exists.
  TPresetDocumentNode();
  ~TPresetDocumentNode() override;

  // ---- what a subclass supplies
  // The kind's names, folders and patterns; here a kind without any (all empty).
  virtual TPresetKind PresetKind() const;
  // The slots read from PresetKind(); a kind whose answers depend on more than that changes them.
  // The preset kind in dialog titles ("DSP Device").
  virtual TString PresetTypeName() const;
  // The factory folders; the first one is the cache key of the factory list.
  virtual std::vector<TPresetFolder> PresetFolderNames() const;
  // The user preset folder.
  virtual TDirectory PresetFolderName() const;
  // The pattern of new preset files ("*.xkdp").
  virtual TString PresetFileFilter() const;
  // The patterns searched when listing presets.
  virtual TStringDeque PresetFileExtensions() const;
  virtual void ResetToDefaults() = 0;
  // Read or write one preset file; false on failure, which the subclass has reported.
  virtual bool LoadPreset(const TString& path) = 0;
  virtual bool SavePreset(const TString& path) = 0;

  // ---- operations a subclass may change
  // Whether choosers open the preset browser dialog instead of the preset menu; no here.
  virtual bool UsesPresetChooserDialog() const { return false; }
  // Empty: the import dialog opens in the system's default folder.
  virtual TDirectory PresetImportFolder() const;
  // PresetFolderName().
  virtual TDirectory PresetSaveFolder() const;
  // The cache's lists: the factory folders with the "Init" entry first, and the user folder.
  virtual const std::vector<TPresetInfo>& FactoryPresets();
  virtual const std::vector<TPresetInfo>& UserPresets();
  // Index 0 resets to the defaults, any other index loads that preset; false when the preset
  // file could not be loaded (selection and flag are left then).
  virtual bool ApplyPresetAt(int index);
  virtual int SelectedPresetIndex();
  // Code 2 before and code 3 after the selected preset changes.
  virtual TObservableBang& PresetChangedObservable();
  // Library and name of the selection, with the path of its entry when it is in a list.
  virtual TPresetInfo SelectedPresetInfo();
  // The name may hold sub-folders ("Bass/Fat").
  virtual bool SaveUserPresetAs(const TString& name, bool askBeforeOverwriting);
  virtual bool RenamePreset(int index, const TString& newName);
  virtual bool DeletePreset(int index, bool askForConfirmation);
  // Loads the file and copies it into the user preset folder.
  virtual bool ImportPresetFiles(const TString& path);
  // The dialogs return with the dialog open (a host's call must not wait for the user); `done`
  // (may be empty) then gets, on the GUI thread, whether a file was imported or saved.
  using TPresetDialogDone = std::function<void(bool)>;
  virtual void ShowImportPresetDialog(TPresetDialogDone done = {});
  // Writes the node without its selected name and modified flag; a file inside the user
  // folder becomes the selected user preset.
  virtual bool SavePresetFile(const TString& path);
  virtual void ShowSavePresetDialog(TPresetDialogDone done = {});
  virtual bool MovePresetFile(const TString& oldPath, const TString& newPath);
  // To the recycle bin.
  virtual bool RemovePresetFile(const TString& path);
  virtual bool HasPresetComments() const;
  virtual TStringDeque PresetComments() const;
  virtual TStringDeque PresetFileComments(const TString& path) const;

  void OnModified() override;
  // A document without the selection members loads with an empty name and library.
  void OnBeforeLoading() override;

  // ---- the combined list
  int PresetCount();
  std::vector<TPresetInfo> AllPresets();
  // Three empty strings for -1 or an index past the end.
  TPresetInfo PresetAt(int index);
  int FindPresetIndex(const TString& name, const TString& library);
  // An empty library matches every library.
  int FindFactoryPresetIndex(const TString& name, const TString& library);
  TStringDeque PresetCommentsAt(int index);

  // ---- the selection
  TString GetSelectedPresetName();
  TString GetSelectedPresetLibrary();
  TString GetSelectedPresetPath();
  // The selected library is "User Library" and the selection is in a list.
  bool IsUserPresetSelected();
  void SetSelectedPreset(const TString& name, const TString& library);
  void MarkPresetModified();
  void ClearPresetModified();
  bool IsPresetModified() const { return mSelectedPresetIsModified.Value(); }

  // ---- applying, stepping, loading and importing: each names its undo step
  // "Apply Preset".
  bool ApplyPreset(int index);
  // Shows an error and answers false when the preset is in no list.
  bool ApplyPresetByName(const TString& name, const TString& library);
  // Wrap around the combined list; from a selection in no list, the last or the first entry.
  void SelectPreviousPreset();
  void SelectNextPreset();
  // "Load Preset": a file from anywhere, selected by its base name without a library.
  bool LoadPresetFile(const TString& path);
  // "Import Preset": the file becomes a user preset and is selected.
  bool ImportPresetFile(const TString& path);
  // "Init Parameters": applies the "Init" entry.
  void InitParameters();
  // The user list of this node's key goes stale, and every node of this class tells its
  // choosers (PresetListChangedObservable).
  void NotifyPresetListChanged();

  // Code 3 when the preset files of this node's class changed anywhere in the instance.
  TObservableBang& PresetListChangedObservable() { return mPresetListChanged; }

  // Plain entry points of the key bindings.
  TString GetPresetFileFilter() const { return PresetFileFilter(); }
  TStringDeque GetPresetFileExtensions() const { return PresetFileExtensions(); }
  bool SavePresetFileForKeyBinding(const TString& path) { return SavePresetFile(path); }

  TObservableBaseType<TString>& SelectedPresetNameMember() { return mSelectedPresetName; }
  TObservableBaseType<TString>& SelectedPresetLibraryMember() { return mSelectedPresetLibrary; }
  TObservableBaseType<bool>& SelectedPresetIsModifiedMember() { return mSelectedPresetIsModified; }

protected:
  // Sets the applying guard for its lifetime and restores the previous state at its end.
  class TApplyingScope {
  public:
    explicit TApplyingScope(TPresetDocumentNode& node) : mNode(node), mWasApplying(node.mApplying) {
      node.mApplying = true;
    }
    ~TApplyingScope() { mNode.mApplying = mWasApplying; }
    TApplyingScope(const TApplyingScope&) = delete;
    TApplyingScope& operator=(const TApplyingScope&) = delete;

  private:
    TPresetDocumentNode& mNode;
    bool mWasApplying;
  };

  bool IsApplyingPreset() const { return mApplying; }

private:
  void OnPresetListBroadcast(TObservable* sender, int code);
  // LoadPreset; on failure the selection and the modified flag are as they were before.
  bool LoadPresetKeepingSelection(const TString& path);
  // Selects the preset and clears the modified flag, with the guard set.
  void SelectUnmodified(const TString& name, const TString& library);
  // The path of a new user preset of that name.
  TString UserPresetPath(const TString& name) const;

  TObservableBaseType<TString> mSelectedPresetName;
  TObservableBaseType<TString> mSelectedPresetLibrary;
  TObservableBaseType<bool> mSelectedPresetIsModified;
  bool mApplying = false;
  TObservableBang mPresetChanged;
  TObservableBang mPresetListChanged;
  // The lists as read from the disk when the instance has no preset file cache.
  std::vector<TPresetInfo> mUncachedFactoryPresets;
  std::vector<TPresetInfo> mUncachedUserPresets;
};
