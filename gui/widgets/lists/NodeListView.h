#pragma once

// TNodeListView: a tree of TNodeListViewNode shown as the rows of a list: every unfolded
// node's children follow it, indented by depth, with an expander in front of each node that
// has children, an optional icon and the node's text. Expanders, double clicks, Return and the
// Left and Right keys fold and unfold; the search field keeps every match with its ancestors
// and the children of matching nodes (opening the whole tree with mExpandOnSearch).
//
//   TPtr<TNodeListView> browser = new TNodeListView();
//   browser->SetRootNode(root.Get());            // unfolded and populated, the rows built
//   TNodeListViewNode::CopyExpansionState(root.Get(), preset.mTreeInfo.Root());
//   browser->RefreshTree(0);
//
// Rebuilding never deletes nodes; the view holds its root counted. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/lists/ListView.h"

#include <vector>

class TRecolorableBitmap;

class TNodeListView : public TListView {
public:
  TNodeListView();
  ~TNodeListView() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void OnItemsChanged() override { ShowAllItems(); }
  void ApplyFilter() override;
  void OnRowActivated(int row, int modifiers) override;
  void DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) override;
  TString RowTooltipText(int row) const override;
  void DrawOverRows(TSurface& port) override;

  // ---- slots, in order
  // OnExpand(refresh) on the root and every unfolded node, then the rows again.
  virtual void RefreshTree(int refresh);
  virtual void DrawNodeText(TSurface& port, const TPointT<int>& position, int width, int row, const TColor& colour,
                            const TColor& backColour, int fontRole);

  TNodeListViewNode* RootNode() const { return mRoot.Get(); }
  // Unfolds (and populates) the root and rebuilds the rows; nothing for the current root.
  void SetRootNode(TNodeListViewNode* node);
  void RebuildRows();
  TNodeListViewNode* SelectedNode() const;
  TNodeListViewNode* NodeOfRow(int row) const;
  bool IsNodeShown(const TNodeListViewNode* node) const { return RowOfNode(node) >= 0; }
  int RowOfNode(const TNodeListViewNode* node) const;
  // Unfolds every node (each populated), then rebuilds.
  void ExpandWholeTree();
  // Folds every row below the root, then rebuilds.
  void CollapseWholeTree();
  void CollapseSelectedNode();
  void ExpandSelectedNode();
  int ExpanderWidth() const;
  int IndentOfRow(int row) const;
  // The row whose expander is under the point, else -1.
  int ExpanderRowAtPoint(int x, int y) const;
  bool IsFlat() const { return mFlat; }

  // Appends the visible descendants in display order; 0 for a node without children, 1 for a
  // folded one, else 1 plus the children's results.
  static int CollectVisibleDescendants(std::vector<TNodeListViewNode*>& list, TNodeListViewNode* node);

  bool mShowRoot = true;
  bool mExpandOnSearch = true;
  bool mFoldersInFont2 = true;
  bool mTreeLines = false;

private:
  bool ToggleAtExpander(int row);
  void SetFoldedAndRebuild(TNodeListViewNode* node, bool folded);
  int DepthOfNode(const TNodeListViewNode* node) const;

  TPtr<TRecolorableBitmap> mCollapsedIcon;
  TPtr<TRecolorableBitmap> mExpandedIcon;
  std::vector<TNodeListViewNode*> mTreeRows;
  std::vector<TNodeListViewNode*> mShownNodes;
  TPtr<TNodeListViewNode> mRoot;
  bool mFlat = true;
};
