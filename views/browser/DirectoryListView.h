#pragma once

// TDirectoryListView: the folder tree of the disk browsers and the open dialog. Its rows are
// TDirectoryNodes under one TDirectoryRootNode (whose name is the full path). The tree is
// bound to a stored state, a TNodeListPreset (which folders are unfolded, and the selected
// folder); applying a preset rebuilds the tree from it, and every selection is written back,
// so storing the bound preset keeps open branches and the selection.
//
//   TNodeListPreset state;                             // kept by the owner, e.g. in the prefs
//   state.mSelectedNodeName = TString(u"/home/user/Samples/");
//   TPtr<TDirectoryListView> tree = TDirectoryListView::Create(browser, &state);
//   tree->AddSelectionListener([](const TDirectory& folder) { ... });   // called at once
//
// Folders are listed lazily: a folded folder only answers whether it has a sub-folder (one
// directory scan that stops at the first), an unfolded one lists its sub-folders, and a
// folder is listed again only when its own last write changed or the refresh is forced.
// Existing rows are kept by name, so open branches stay open. A root folder that vanished is
// replaced by its nearest existing ancestor at the next refresh. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/files/FileProperties.h"
#include "base/text/String.h"
#include "gui/widgets/NodeListViewNode.h"
#include "views/browser/DiskBrowserListView.h"

#include <cstdint>
#include <functional>
#include <vector>

class TMenuEntry;
class TNodeListPreset;

class TDirectoryNode : public TNodeListViewNode {
public:
  TDirectoryNode(const TDirectory& folder, TFileProperties* properties);

  bool HasChildren() const override { return mHasSubFolders; }
  // The listing: a folded folder only refreshes whether it has sub-folders, an unfolded one
  // lists them (keeping rows of the same name); refresh 1 lists even an unchanged folder.
  void OnExpand(int refresh) override;
  TBitmap* Icon() const override;
  TBitmap* SelectedIcon() const override;
  // Hidden folders are drawn fainter.
  float IconOpacity() const override;

  const TDirectory& Folder() const { return mFolder; }
  TFileProperties* Properties() const { return mProperties.Get(); }
  // A real scan replaces the cheap answer; whether HasChildren changed.
  bool RecheckSubFolders();

protected:
  TDirectoryNode(const TString& name, const TDirectory& folder, TFileProperties* properties);

private:
  bool mHasSubFolders = false;
  TDirectory mFolder;
  TPtr<TFileProperties> mProperties;
  // Of the folder at the last listing, in nanoseconds; 0: never listed.
  int64_t mListedTime = 0;
};

// The root row: named with the full path, drawn shortened to its display width.
class TDirectoryRootNode : public TDirectoryNode {
public:
  explicit TDirectoryRootNode(const TDirectory& folder);

  TString DisplayText() const override;
  void SetDisplayWidth(int pixels) { mDisplayWidth = pixels; }
  int DisplayWidth() const { return mDisplayWidth; }

private:
  int mDisplayWidth = 40;
};

class TDirectoryListView : public TDiskBrowserListView {
public:
  using TSelectionListener = std::function<void(const TDirectory& folder)>;

  static constexpr int kRowHeight = 14;

  // The list with the tree of the preset built. The preset is not owned: its owner keeps it
  // alive as long as the list.
  static TPtr<TDirectoryListView> Create(TDiskBrowserListOwner* browser, TNodeListPreset* preset);
  // Without a tree yet: selecting rows holds the list counted, so the tree is built only once
  // the list has an owner (Create).
  TDirectoryListView(TDiskBrowserListOwner* browser, TNodeListPreset* preset);

  // ---- overrides
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void OnResized() override;
  void OnSelectionChanged() override;
  void OnRowActivated(int row, int modifiers) override;
  // Re-lists the unfolded folders; a vanished root is replaced by its nearest existing
  // ancestor. With a selection the listeners hear the selected folder again.
  void RefreshTree(int refresh) override;

  // ---- the bound state
  // Rebuilds the tree from the preset and copies it into the bound one; false (nothing
  // changed) when the preset's folder does not exist.
  bool ApplyPreset(const TNodeListPreset& preset);
  TNodeListPreset* BoundPreset() const { return mPreset; }
  // Binds another record without rebuilding (ApplyPreset follows).
  void SetBoundPreset(TNodeListPreset* preset) { mPreset = preset; }

  // ---- folders and selection
  TDirectory RootDirectory() const;
  TDirectory SelectedDirectory() const;
  void AddSelectionListener(TSelectionListener listener);
  void NotifySelectionListeners(const TDirectory& folder);
  // The folder's row becomes the single selection, centred when it was out of view; without
  // one the root's first row is selected.
  void SelectPath(const TDirectory& folder);
  TDirectoryNode* FindRowByPath(const TDirectory& folder) const;

  // ---- navigation and actions (context menu and key bindings)
  // The root is not "/".
  bool CanGoToParent() const;
  void GoToParent();
  void SetSelectedAsRoot();
  void ToggleSelectedFolded();
  void ShowSelectedInExplorer();
  void CreateDirectory();
  void RenameSelected();
  void DeleteSelected();
  // What the context menu offers now, in order.
  std::vector<TPtr<TMenuEntry>> ContextMenuEntries();
  void ShowContextMenu(const TPointT<int>& point) override;

  // The context menu's root and preset entries (the open dialog switches them off).
  bool mShowsExtraEntries = true;

private:
  int RootDisplayWidth() const;
  void UpdateRootDisplayWidth();
  // The root is unfolded and listed, the rows rebuilt, the first row selected and shown.
  void SelectFirstRow();

  std::vector<TSelectionListener> mSelectionListeners;
  TNodeListPreset* mPreset = nullptr;
  bool mRefreshing = false;
};
