#pragma once

// The rows of the file list (TFileListView): one TFileListViewNode per listed file (its subclasses,
// one class per file kind, made by the owning browser), one TFlatDirectoryNode per sub-folder and
// the ".." row, under the invisible root (TFileListRootNode) that lists the folder. A folder is
// re-listed only when forced or when its own last write changed; unchanged rows (same name and
// time) are reused, so archive rows keep what they listed. GUI thread only.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/files/FileProperties.h"
#include "base/text/String.h"
#include "gui/widgets/NodeListViewNode.h"
#include "views/browser/DiskBrowserListOwner.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

class TRecolorableBitmap;

// The instance's icon of a node class: one bitmap per class and resource path, made on first
// use and kept for the instance's lifetime, with black as its transparent colour. Null without
// a bitmap cache.
TRecolorableBitmap* GetCachedNodeIcon(const std::type_info& nodeClass, const TString& path);

// The size column's text: kilobytes rounded up, a dot before the last three digits from 1000
// on ("0 KB", "1 KB", "1.000 KB", "1234.567 KB").
TString FileSizeColumnText(uint64_t bytes);

// The row of one listed file (or of an entry inside an archive file).
class TFileListViewNode : public TNodeListViewNode {
public:
  TFileListViewNode(const TDirectory& folder, TFileProperties* properties);

  const TDirectory& Folder() const { return mFolder; }
  TFileProperties* Properties() const { return mProperties.Get(); }

private:
  TDirectory mFolder;
  TPtr<TFileProperties> mProperties;
};

// A row of a sample file.
class TAudioFileNode : public TFileListViewNode {
public:
  using TFileListViewNode::TFileListViewNode;
  TBitmap* Icon() const override;
  TBitmap* SelectedIcon() const override { return Icon(); }
};

// A sub-folder row, or the ".." row (without properties).
class TFlatDirectoryNode : public TNodeListViewNode {
public:
  // Null properties make the ".." row.
  TFlatDirectoryNode(const TDirectory& folder, TFileProperties* properties);

  TBitmap* Icon() const override;
  TBitmap* SelectedIcon() const override { return Icon(); }
  // Hidden folders are drawn fainter.
  float IconOpacity() const override;

  const TDirectory& Folder() const { return mFolder; }
  TFileProperties* Properties() const { return mProperties.Get(); }
  bool IsParentRow() const { return !mProperties; }

private:
  TDirectory mFolder;
  TPtr<TFileProperties> mProperties;
};

// The invisible root: it lists its folder when unfolded and when refreshed.
class TFileListRootNode : public TNodeListViewNode {
public:
  TFileListRootNode(TDiskBrowserListOwner* browser, int foldersShown, const TDirectory& folder,
                    const TStringDeque& patterns, bool showAllFiles, int sortOrder);
  ~TFileListRootNode() override;

  bool HasChildren() const override { return mHasChildren; }
  // The listing; refresh 1 forces it even when the folder's time is unchanged.
  void OnExpand(int refresh) override;

  // The same listing parameters: the root can be kept.
  bool Lists(const TDirectory& folder, int foldersShown, const TStringDeque& patterns, bool showAllFiles,
             int sortOrder) const;
  const TDirectory& Folder() const { return mFolder; }

  // Sorts file rows by the order (0 name, 1 date, 2 size) against the patterns; with
  // `listedPositions`, where each sorted row stood before.
  static void SortFileRows(std::vector<TPtr<TNodeListViewNode>>& rows, int sortOrder, const TStringDeque& patterns,
                           std::vector<uint32_t>* listedPositions = nullptr);

private:
  // The rows of the folder as they are shown, the rows of the listing before (`previous`,
  // made in the order `previousOrder`) reused where their files did not change; notes the
  // order the rows were made in.
  void ListChildren(const std::vector<TPtr<TFileListViewNode>>& previous, const std::vector<uint32_t>& previousOrder,
                    std::vector<TPtr<TNodeListViewNode>>& children);
  // Lets go of the rows in the order given by their positions (all of them, if the order does
  // not fit), then of the rest.
  static void ReleaseInOrder(std::vector<TPtr<TNodeListViewNode>>& rows, const std::vector<uint32_t>& order);

  bool mHasChildren = false;
  int mFoldersShown;
  TDirectory mFolder;
  // Of the folder at the last listing, in nanoseconds so that two changes within one second
  // still tell apart; 0: never listed.
  int64_t mListedTime = 0;
  TStringDeque mPatterns;
  bool mShowAllFiles;
  int mSortOrder;
  TDiskBrowserListOwnerRef mBrowser;
  // The positions of the children in the order they were made; empty when that is the
  // children's own order.
  std::vector<uint32_t> mMadeOrder;
};
