#pragma once

// TDiskBrowserListOwner: what a browser's file list (TFileListView), its folder tree
// (TDirectoryListView) and its folder dialogs (FolderDialogs.h) ask of the browser panel that
// owns them, without knowing that panel. The panel (TDiskBrowserView) implements it, so that
// the panel includes its lists and the lists never include the panel:
//
//   the lists ask                                     for
//   ListOwnerObject()                                 the object whose death ends the ownership
//   CreateFileNode(folder, properties)                a file row of the browser's own kind
//   OnFileSelected, ReleasePrehearSample,             the prehearing of the file settled on
//   AbortPrehearing
//   OnFilesActivated(paths, fromControlKey, options)  loading the activated files
//   CreateDragContent(rows)                           the browser's own drag content (or null)
//   KeysGoToKeyBindings(key, released, repeat)        whether a key goes to the key bindings
//   HasFocus()                                        the browser or a list holds the focus
//   ShowSize, ShowModificationDate, SetSortOption     the file list's options, changed from
//   SetShowSize, SetShowModificationDate,             its context menu
//   ReloadFileList(refresh)
//   SelectCurrentDirectoryAsRoot, SwitchToParentRoot, the folder tree's menu: root, favourite
//   StoreFolderPreset, RestoreFolderPreset            folder presets
//   Rescan(force)                                     after a menu's refresh, a new or renamed
//                                                     folder
//
//   mpFileList = new TFileListView(this);            // in the panel
//
// A list holds its owner weakly (TDiskBrowserListOwnerRef): a list or dialog that outlives its
// browser asks nothing. CurrentDiskBrowser is the instance's current browser, which the key
// bindings act on (TDiskBrowserView::Current). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakInterfacePtr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"

#include <vector>

class TDragContent;
class TFileListViewNode;
class TFileProperties;
class TKeyboardKey;
class TNodeListViewNode;

class TDiskBrowserListOwner {
public:
  enum TSortOption : int { kSortAlphabetic = 0, kSortDate = 1, kSortSize = 2 };

  // ---- slots, in order
  virtual TWeakReferenceable* ListOwnerObject() = 0;
  virtual TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) = 0;
  virtual void OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) = 0;
  virtual void ReleasePrehearSample() = 0;
  virtual void AbortPrehearing() = 0;
  virtual void OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey, bool withOptions) = 0;
  virtual TPtr<TDragContent> CreateDragContent(const std::vector<TNodeListViewNode*>& rows) = 0;
  virtual bool KeysGoToKeyBindings(const TKeyboardKey& key, int released, int repeat) = 0;
  virtual bool HasFocus() const = 0;
  virtual bool ShowSize() const = 0;
  virtual bool ShowModificationDate() const = 0;
  virtual void SetSortOption(int order) = 0;
  virtual void SetShowSize(bool show) = 0;
  virtual void SetShowModificationDate(bool show) = 0;
  virtual void ReloadFileList(bool refresh) = 0;
  virtual void SelectCurrentDirectoryAsRoot() = 0;
  virtual void SwitchToParentRoot() = 0;
  virtual void StoreFolderPreset(int index) = 0;
  virtual bool RestoreFolderPreset(int index) = 0;
  virtual void Rescan(bool force) = 0;

protected:
  TDiskBrowserListOwner() = default;
  virtual ~TDiskBrowserListOwner() = default;
};

// A weak hold of a list owner: null once the owner's object died.
using TDiskBrowserListOwnerRef = TWeakInterfacePtr<TDiskBrowserListOwner, &TDiskBrowserListOwner::ListOwnerObject>;

// The instance's current browser (the newest one open), null when there is none. Built beside
// the browser panel (DiskBrowserView.cpp).
TDiskBrowserListOwner* CurrentDiskBrowser();
