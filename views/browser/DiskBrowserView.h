#pragma once

// TDiskBrowserView: the panel behind every file browser, joining a file list (TFileListView)
// and a folder tree (TDirectoryListView). The two lists ask it what to list and tell it what
// the user did through the operations below; they keep only a weak pointer to it. It keeps the
// list options, stores and restores folder presets, carries the keyboard operations of the
// "Disk Browser" key bindings and rescans when the program changes a shown folder.
//
//   class TMyBrowser : public TDiskBrowserView {      // builds both lists and the layout
//     TFileListView* FileListView() const override { return mFiles.Get(); }
//     TDirectoryListView* DirectoryListView() const override { return mTree.Get(); }
//     TPtr<TFileListViewNode> CreateFileNode(...) override;
//   };
//
// The lists and the folder dialogs reach it only as their TDiskBrowserListOwner
// (DiskBrowserListOwner.h), which it implements: it includes them, they never include it.
//
// The newest browser of an instance is reachable as Current; closing it makes the one before
// it current again. A folder change only marks a rescan pending; the rescan runs in the next
// update pass while the browser is shown, else when it is shown again. GUI thread only (folder
// changes announced from other threads are taken up in the next update pass).

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/ObservableEnum.h"
#include "gui/core/FocusRootView.h"
#include "views/browser/DiskBrowserListOwner.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <mutex>
#include <vector>

class TDirectoryListView;
class TDragContent;
class TFileListView;
class TFileListViewNode;
class TFileProperties;
class TKeyboardKey;
class TNodeListPreset;
class TNodeListViewNode;

class TDiskBrowserView : public TGloballyAccessible<TDiskBrowserView>,
                         public TFocusRootView,
                         public TDiskBrowserListOwner {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotDiskBrowserView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotDiskBrowserViewPrevious;

  // Kinds of MoveSelection.
  enum TMoveKind : int {
    kMovePrevious = 0,
    kMoveNext = 1,
    kMoveFold = 2,
    kMoveUnfold = 3,
    kMovePreviousPage = 4,
    kMoveNextPage = 5,
    kMoveFirst = 6,
    kMoveLast = 7,
  };

  TDiskBrowserView();
  ~TDiskBrowserView() override;

  // The browser that answers the key bindings of this instance; null when there is none.
  static TDiskBrowserView* Current() { return Instance(); }

  // ---- overrides
  // With mLockFocusToMiddleFrame only a middle press or an Alt press focuses the lists.
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;
  // Runs a pending rescan while shown.
  void OnUpdate() override;
  TWeakReferenceable* ListOwnerObject() override { return this; }

  // ---- slots, in order; every browser supplies the first two and CreateFileNode
  virtual TFileListView* FileListView() const = 0;
  virtual TDirectoryListView* DirectoryListView() const = 0;
  virtual TDirectory BundledContentDirectory() const { return TDirectory(); }
  virtual TDirectory UserLibraryDirectory() const { return TDirectory(); }
  // Full paths; with optionsFromControlKey the browser loads with options while Control is
  // held, withOptions asks for them outright. A folder or ".." path changes the folder.
  void OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey, bool withOptions) override {}
  // The file the user settled on: the browser decides whether and how to prehear it.
  void OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) override {}
  void AbortPrehearing() override {}
  void ReleasePrehearSample() override {}
  // Null: the list drags its own file content.
  TPtr<TDragContent> CreateDragContent(const std::vector<TNodeListViewNode*>& rows) override { return nullptr; }
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override = 0;
  // True: the list leaves the key to the key bindings.
  bool KeysGoToKeyBindings(const TKeyboardKey& key, int released, int repeat) override { return false; }
  virtual TStringDeque FilePatterns() const { return {TString(u"*.*")}; }
  virtual TStringDeque OtherFilePatterns() const { return {}; }
  // The tree shows the folder (a fresh tree rooted there), the file list lists it.
  virtual void BrowseToPath(const TDirectory& folder);
  // A folder two or more levels below "/" shows inside its unfolded parent, selected; "/" and
  // first-level folders become the root themselves.
  virtual void ChangeDirectory(const TDirectory& folder);
  virtual void SavePreferences() {}
  virtual void RefreshLists(bool force) {}
  virtual TString SaveFileName() const { return mSaveName; }
  virtual void SetSaveFileName(const TString& name) { mSaveName = name; }
  // The stored folder preset; here a new empty record (never stored).
  virtual TPtr<TNodeListPreset> FolderPreset(int index);
  virtual int SortOption() const { return mSortOption; }
  void SetSortOption(int order) override { mSortOption = order; }
  bool ShowSize() const override { return mShowSize; }
  void SetShowSize(bool show) override { mShowSize = show; }
  bool ShowModificationDate() const override { return mShowModificationDate; }
  void SetShowModificationDate(bool show) override { mShowModificationDate = show; }
  virtual bool ShowAllFiles() const { return mShowAllFiles; }
  virtual void SetShowAllFiles(bool show) { mShowAllFiles = show; }
  // The file list shows sub-folders and "..".
  virtual bool ListsFolders() const;
  virtual bool IsSearchFieldVisible() const;
  virtual void SetSearchFieldVisible(bool visible) {}
  virtual bool IsPrehearEnabled() const { return false; }
  virtual void SetPrehearEnabled(bool enabled) {}
  // Hands the file list its patterns and options; with refresh it re-lists.
  void ReloadFileList(bool refresh) override;
  // The browser or one of its lists holds the keyboard focus.
  bool HasFocus() const override;
  // Re-lists the tree and the lists now, or marks a rescan pending while hidden.
  void Rescan(bool force) override;

  // ---- folder presets (status messages tell the outcome)
  // False when nothing was restored.
  bool RestoreFolderPreset(int index) override;
  void StoreFolderPreset(int index) override;

  // ---- keyboard operations (on the list that lies in the focus chain, the file list first)
  void MoveSelection(int kind);
  void SelectAllFiles();
  void ToggleListFocus();
  void FocusLists();
  std::vector<TFocusRootView*> FocusableLists() const;
  void RenameSelected();
  void CreateDirectory();
  void DeleteSelected();
  void ShowSelectedInExplorer();
  void SelectCurrentDirectoryAsRoot() override;
  void SwitchToParentRoot() override;
  void LoadSelectedFiles(bool withOptions);

  // The folder-change listener: marks a rescan pending for a shown or unfolded folder.
  void OnFolderChanged(const TDirectory& folder);
  bool IsRescanPending() const { return mRescanPending; }

private:
  static void FolderChangedCallback(void* context, const TString& path);
  // A list takes the focus; with rows and no selection its topmost visible row is selected.
  void GiveListFocus(TFocusRootView* list);
  void ShowFolder(const TPtr<TNodeListPreset>& record, const TDirectory& folder);

  bool mRescanPending = true;
  TString mSaveName;
  int mSortOption = 0;
  bool mShowSize = false;
  bool mShowModificationDate = false;
  bool mShowAllFiles = false;
  // Announcements from other threads, taken up in the update pass.
  std::mutex mForeignChangesLock;
  std::vector<TString> mForeignChanges;
};

template <>
struct TEnumValueNames<TDiskBrowserView::TSortOption> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Alphabetic", "Date", "Size"};
    return kNames;
  }
};
