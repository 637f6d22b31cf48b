#pragma once

// TFileListView: the files of one folder as the rows of a node list, for the disk browsers and
// the open dialog. Its invisible root (TFileListRootNode) lists the folder: optionally a ".."
// row and one TFlatDirectoryNode per sub-folder, then one row per matching file, made by the
// owning browser (TFileListViewNode and its subclasses, one class per file kind). The list
// sorts its file rows, draws size and date columns, prehears the selected file through the
// browser after a short delay, activates files, drags their full paths, sends them to the
// Trash and offers a context menu.
//
//   TPtr<TFileListView> files = new TFileListView(browser);
//   files->SetFilePatterns({u"*.wav"}, {}, false, TDiskBrowserListOwner::kSortAlphabetic, false);
//   files->SetDirectory(TDirectory(u"/home/user/Samples/"));      // listed and shown
//
// A folder is re-listed only when forced or when its own last write changed; unchanged rows
// (same name and time) are reused, so archive rows keep what they listed. The owning browser is
// held weakly and reached only through its virtual operations. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/files/FileProperties.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "gui/core/DragContent.h"
#include "gui/widgets/NodeListViewNode.h"
#include "views/browser/DiskBrowserListView.h"
#include "views/browser/FileListNodes.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

class TMenuEntry;

class TFileListView : public TDiskBrowserListView {
public:
  static constexpr int kTimerMs = 50;
  static constexpr float kPrehearDelayMs = 250.0f;
  static constexpr float kReleaseMs = 5000.0f;

  explicit TFileListView(TDiskBrowserListOwner* browser);

  // ---- overrides
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void OnTimerTick() override;
  void OnSelectionChanged() override;
  void OnRowActivated(int row, int modifiers) override;
  void DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) override;
  TString RowTooltipText(int row) const override;
  bool CanDragRows(const std::vector<int>& rows) override;
  TPtr<TDragContent> CreateDragContent(const std::vector<int>& rows) override;
  // Keeps the root when it lists the same folder the same way (re-listing it), else lists anew.
  void RefreshTree(int refresh) override;

  // ---- the folder and what is listed
  // A missing folder only warns; another folder scrolls up and clears selection and search.
  void SetDirectory(const TDirectory& folder);
  const TDirectory& Directory() const { return mFolder; }
  void SetFilePatterns(const TStringDeque& primary, const TStringDeque& other, bool showAllFiles, int sortOrder,
                       bool refresh);
  const TStringDeque& PrimaryPatterns() const { return mPrimaryPatterns; }
  int SortOrder() const { return mSortOrder; }
  bool ShowsAllFiles() const { return mShowAllFiles; }

  // ---- selection
  // The highest selected row's name; empty without selection.
  TString SelectedName() const;
  TStringDeque SelectedNames() const;
  // The first row of exactly this name becomes the single selection, scrolled into view.
  void SelectNamed(const TString& name);
  // With a selection every file row beside the selected one, else every row.
  void SelectAll();

  // ---- actions (context menu and key bindings)
  void ShowSelectedInExplorer();
  void RenameSelected();
  void CreateDirectory();
  void DeleteSelected();
  // What a confirmed delete does with the chosen paths: each to the Trash, then a refresh.
  void SendToRecycleBin(const TStringDeque& paths);
  // What the context menu offers now, in order.
  std::vector<TPtr<TMenuEntry>> ContextMenuEntries();
  void ShowContextMenu(const TPointT<int>& point) override;

  // ---- prehearing
  void SchedulePrehear(bool delayed, bool force);
  void CancelPrehear();
  bool IsPrehearPending() const { return mPrehearPending; }

  // ---- columns
  // The date and size columns' widths for a row indent, 0 for a dropped column.
  void ColumnWidths(int indent, int& dateWidth, int& sizeWidth) const;

  // The context menu's load entries (the open dialog switches them off).
  bool mShowsLoadingEntries = true;
  // 1 lists sub-folders and ".." as rows.
  int mFoldersShown = 0;

private:
  int MeasuredDateWidth() const;
  int MeasuredSizeWidth() const;
  TStringDeque ListedPatterns() const;
  TString FullPath(const TString& name) const { return mFolder.Path() + name; }
  // The selected names without the ".." row, which stands for the parent folder.
  TStringDeque SelectedEntryNames() const;
  // What a selected row stands for across re-listings: the entry's name and its kind (0 a
  // file, 1 a sub-folder, 2 the ".." row).
  struct TRowIdentity {
    TString mName;
    int mKind = -1;
    bool operator==(const TRowIdentity&) const = default;
  };
  TRowIdentity IdentityOfRow(int row) const;
  std::vector<TRowIdentity> SelectedRowIdentities() const;
  // Selects the rows of those entries that are still listed, and nothing else.
  void ReselectRows(const std::vector<TRowIdentity>& identities);
  int RowIconWidth(int row) const;

  TDirectory mFolder;
  TStringDeque mPrimaryPatterns;
  TStringDeque mOtherPatterns;
  bool mPrehearPending = false;
  // While a re-listing selects the same files again.
  bool mKeepingSelection = false;
  bool mPrehearDelayed = false;
  bool mPrehearForce = false;
  TStopwatch mPrehearDelayWatch;
  TStopwatch mReleaseWatch;
  TDirectory mPendingFolder;
  TString mPendingName;
  mutable int mDateColumnWidth = -1;
  mutable int mSizeColumnWidth = -1;
  int mSortOrder = 0;
  bool mShowAllFiles = false;
};
