/*
 * Turns a tree of nodes into the flat rows of a list view, and turns clicks and keys on those rows
 * back into folding of the tree. The central step is RebuildRows: it walks the unfolded part of
 * the tree, applies the search filter and hands the remaining texts to the base list, so that a
 * row number finds both a text and its node. Whatever changes folding, the root or the filter has
 * to end in that rebuild, after which row numbers taken earlier may be stale. Drawing, hit testing
 * and tooltips start from the node of a row and share one indent calculation, which keeps the
 * expander on screen and the clickable area together.
 */
#include "gui/widgets/lists/NodeListView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

// Without a bitmap cache the result is null. Measuring and drawing both accept a null icon, so the
// view then works without expander pictures.
TRecolorableBitmap* NodeListIcon(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TNodeListView, 0>(TString(file)) : nullptr;
}

int NodeListIconWidth(TBitmap* icon) { return icon ? icon->Size().mX : 0; }

void NodeListDrawIcon(TSurface& port, TBitmap* icon, int x, int rowTop, int rowHeight, const TColor& first,
                      const TColor& second, float opacity) {
  if (!icon) {
    return;
  }
  // Only recolourable bitmaps take the two colours; others are drawn as they are. The colours are
  // set before each draw because one bitmap serves many rows, selected ones included.
  if (TRecolorableBitmap* recolourable = dynamic_cast<TRecolorableBitmap*>(icon)) {
    recolourable->SetRecolor(true, first, second);
  }
  const TPointT<int> size = icon->Size();
  // Centres the icon in the row: a height of 16 in a row of 20 starts 2 below the row's top. An
  // icon taller than the row gets a negative offset and begins above it.
  icon->Draw(port, {x, rowTop + (rowHeight - size.mY) / 2}, opacity);
}

// Folds or unfolds every node of the subtree (the node itself too).
void NodeListSetFoldedBelow(TNodeListViewNode* node, bool folded) {
  // The node itself changes first, because Unfold may create its children; reading them earlier
  // would miss the new ones and leave them folded.
  if (folded) {
    node->SetFolded(true);
  } else {
    node->Unfold();
  }
  // A copy: populating may replace the children.
  const std::vector<TPtr<TNodeListViewNode>> children = node->Children();
  for (const TPtr<TNodeListViewNode>& child : children) {
    NodeListSetFoldedBelow(child.Get(), folded);
  }
}

// The given node is refreshed whatever its own fold state, but a folded child is skipped with
// everything under it. The children are read after OnExpand, so the recursion follows the list
// that the refresh left behind.
void NodeListRefreshBelow(TNodeListViewNode* node, int refresh) {
  node->OnExpand(refresh);
  const std::vector<TPtr<TNodeListViewNode>> children = node->Children();
  for (const TPtr<TNodeListViewNode>& child : children) {
    if (!child->IsFolded()) {
      NodeListRefreshBelow(child.Get(), refresh);
    }
  }
}

}  // namespace

TNodeListView::TNodeListView() {
  mCollapsedIcon = NodeListIcon(u"Icons/Node_Collapsed.bmp");
  mExpandedIcon = NodeListIcon(u"Icons/Node_Expanded.bmp");
  for (TRecolorableBitmap* icon : {mCollapsedIcon.Get(), mExpandedIcon.Get()}) {
    // Either icon may be null here, when the cache gave none.
    if (icon) {
      icon->SetColorKey(true, TColor(0, 0, 0));
    }
  }
}

// The rows' texts go before the tree they were read from, so that the nodes, which mostly hold
// the last reference of their names, free them in the order the tree made them.
TNodeListView::~TNodeListView() { ReleaseItems(); }

// ---- the tree

int TNodeListView::CollectVisibleDescendants(std::vector<TNodeListViewNode*>& list, TNodeListViewNode* node) {
  // The sum tells a flat list from a real tree: an unfolded node with three leaves gives 1 + 0 + 0
  // + 0 = 1, and if one of the three has children, even folded ones, the result is 2.
  if (!node || !node->HasChildren()) {
    return 0;
  }
  if (node->IsFolded()) {
    return 1;
  }
  int expandable = 1;
  for (const TPtr<TNodeListViewNode>& child : node->Children()) {
    // A child goes in before its own descendants, which makes the order of the vector the display
    // order from top to bottom.
    list.push_back(child.Get());
    expandable += CollectVisibleDescendants(list, child.Get());
  }
  return expandable;
}

// Passing null drops the tree and leaves an empty list. Passing the current root returns before
// the rebuild, so a caller that changed nodes under the same root needs RebuildRows or RefreshTree
// instead.
void TNodeListView::SetRootNode(TNodeListViewNode* node) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (node == mRoot.Get()) {
    return;
  }
  mRoot = node;
  if (node) {
    node->Unfold();
  }
  RebuildRows();
}

// Works in two stages: mTreeRows takes every node that folding leaves visible, mShownNodes the
// part of it that passes the filter. Both hold plain pointers kept alive by the tree alone, so a
// change to any node's children must be followed by a rebuild before rows are used again.
void TNodeListView::RebuildRows() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mFlat = true;
  mTreeRows.clear();
  mShownNodes.clear();
  TNodeListViewNode* root = mRoot.Get();
  if (root) {
    // Room for the root and its children at once (a flat list has no more rows).
    mTreeRows.reserve(root->Children().size() + 1);
    if (mShowRoot) {
      mTreeRows.push_back(root);
      CollectVisibleDescendants(mTreeRows, root);
      mFlat = false;
    } else {
      // A result of 1 means that no child of the hidden root has children of its own. With the
      // root shown, the list never counts as flat.
      mFlat = CollectVisibleDescendants(mTreeRows, root) == 1;
    }
  }
  if (root && IsFilterActive()) {
    const TString& pattern = FilterPattern();
    // Remembers the answer for each node, since the same ancestors are asked about again for every
    // row below them; each text is matched at most once per rebuild.
    std::unordered_map<const TNodeListViewNode*, bool> matches;
    const auto matchOf = [&](const TNodeListViewNode* node) {
      const auto found = matches.find(node);
      if (found != matches.end()) {
        return found->second;
      }
      const bool match = ListPatternMatches(node->DisplayText(), pattern);
      matches.emplace(node, match);
      return match;
    };
    // Whether a node below matches: each child before its own descendants; a folded node is
    // searched only when the search opens the tree.
    const auto descendantMatches = [&](const TNodeListViewNode* node, auto& self) -> bool {
      if (node->IsFolded() && !mExpandOnSearch) {
        return false;
      }
      for (const TPtr<TNodeListViewNode>& child : node->Children()) {
        if (matchOf(child.Get()) || self(child.Get(), self)) {
          return true;
        }
      }
      return false;
    };
    // A row stays if it matches, if an ancestor matches, or if something below it matches. Take a
    // folder A with the children B and C where only B matches: B stays by itself, A because of B,
    // and C goes. If only A matches, all three stay.
    for (TNodeListViewNode* node : mTreeRows) {
      bool shown = matchOf(node);
      for (const TNodeListViewNode* up = node->Parent(); !shown && up && !up->IsFolded(); up = up->Parent()) {
        // A hidden root has no say: were its text to match, every row would be kept for a reason
        // the user cannot see.
        if (up == root && !mShowRoot) {
          break;
        }
        shown = matchOf(up);
        // The climb ends at the view's root even if that node has a parent of its own outside this
        // view.
        if (up == root) {
          break;
        }
      }
      if (!shown) {
        // Searching downwards is the costliest test, so it runs only for rows that neither their
        // own text nor an ancestor has kept.
        shown = descendantMatches(node, descendantMatches);
      }
      if (shown) {
        mShownNodes.push_back(node);
      }
    }
  } else {
    mShownNodes = mTreeRows;
  }
  // One text per shown node, in the same order. This pairing is what lets NodeOfRow translate the
  // base list's row numbers.
  std::vector<TString> texts;
  texts.reserve(mShownNodes.size());
  for (const TNodeListViewNode* node : mShownNodes) {
    texts.push_back(node->DisplayText());
  }
  SetItems(std::move(texts));
  Invalidate();
}

TNodeListViewNode* TNodeListView::NodeOfRow(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Any row out of range gives null, negative ones included, so callers can pass the result of a
  // failed hit test or an empty selection and check only the node.
  return row >= 0 && row < int(mShownNodes.size()) ? mShownNodes[size_t(row)] : nullptr;
}

TNodeListViewNode* TNodeListView::SelectedNode() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return NodeOfRow(SelectedIndex());
}

int TNodeListView::RowOfNode(const TNodeListViewNode* node) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Searches the filtered rows, so -1 comes back for a node under a folded parent as well as for
  // one the filter dropped.
  const auto found = std::find(mShownNodes.begin(), mShownNodes.end(), node);
  return found == mShownNodes.end() ? -1 : int(found - mShownNodes.begin());
}

void TNodeListView::ExpandWholeTree() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRoot) {
    NodeListSetFoldedBelow(mRoot.Get(), false);
  }
  RebuildRows();
}

void TNodeListView::CollapseWholeTree() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRoot) {
    // Starts at the root's children and leaves the root's own fold state alone; folding the root
    // too would hide the whole first level.
    const std::vector<TPtr<TNodeListViewNode>> children = mRoot->Children();
    for (const TPtr<TNodeListViewNode>& child : children) {
      NodeListSetFoldedBelow(child.Get(), true);
    }
  }
  RebuildRows();
}

void TNodeListView::RefreshTree(int refresh) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Holds a reference to the view for the whole call, because OnExpand runs node code that could
  // release the last other one.
  const TPtr<TView> keep = this;
  if (mRoot) {
    NodeListRefreshBelow(mRoot.Get(), refresh);
  }
  // A refresh may bring in folded nodes. While a search that opens the tree is active they are
  // unfolded as well, so that matches inside them get rows.
  if (IsFilterActive() && mExpandOnSearch) {
    ExpandWholeTree();
  } else {
    RebuildRows();
  }
  Refresh();
  Invalidate();
}

void TNodeListView::ApplyFilter() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool one = SelectedRows().size() == 1;
  // The selection is remembered by its text, because filtering renumbers the rows. It has to be
  // read before the rebuild replaces the items.
  const TString remembered = one ? SelectedItemText() : TString();
  if (IsFilterActive() && mExpandOnSearch) {
    ExpandWholeTree();
  } else {
    RebuildRows();
  }
  if (one) {
    const auto found = std::find(Items().begin(), Items().end(), remembered);
    // If several rows carry the text, the first one is selected. If the filter removed it, nothing
    // is selected or scrolled here.
    if (found != Items().end()) {
      const int row = int(found - Items().begin());
      SetSelectedIndex(row);
      ScrollToRow(row);
    }
  }
  Invalidate();
}

// ---- geometry

int TNodeListView::ExpanderWidth() const {
  // The wider icon decides, less 2: widths of 14 and 12 give 12. With no icons the result is 0 and
  // not -2.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Measured from this view's own icons each time: they come from its instance's bitmap cache
  // and are loaded for the current UI scale, so a width kept from whichever view asked first
  // would indent the rows of views whose icons differ (or of every view, after a first
  // measure made before the icons could load).
  return std::max(0, std::max(NodeListIconWidth(mExpandedIcon.Get()), NodeListIconWidth(mCollapsedIcon.Get())) - 2);
}

int TNodeListView::DepthOfNode(const TNodeListViewNode* node) const {
  int depth = 0;
  // Counts the steps up to the root: the root has depth 0, its children 1. The test for null ends
  // the walk for a node that does not lie below the root.
  for (const TNodeListViewNode* at = node; at && at != mRoot.Get(); at = at->Parent()) {
    ++depth;
  }
  return depth;
}

int TNodeListView::IndentOfRow(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!node) {
    return 0;
  }
  const int depth = DepthOfNode(node);
  // With an expander width of 12, a node at depth 2 is indented by 24 when the root is shown and
  // by 12 when it is hidden, so the first visible level starts at the left edge either way.
  return std::max(0, mShowRoot ? depth : depth - 1) * ExpanderWidth();
}

int TNodeListView::ExpanderRowAtPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int row = RowAtPoint(x, y);
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!node || !node->HasChildren()) {
    return -1;
  }
  const int left = AbsolutePosition().mX + IndentOfRow(row);
  // Both edges are excluded: with left at 100 and a width of 12, x from 101 to 111 hits the
  // expander.
  return x > left && x < left + ExpanderWidth() ? row : -1;
}

// ---- folding

void TNodeListView::SetFoldedAndRebuild(TNodeListViewNode* node, bool folded) {
  // Opening goes through Unfold, which also populates the node, so its children exist by the time
  // the rows are rebuilt.
  if (folded) {
    node->SetFolded(true);
  } else {
    node->Unfold();
  }
  RebuildRows();
}

bool TNodeListView::ToggleAtExpander(int row) {
  TNodeListViewNode* node = NodeOfRow(row);
  if (!node) {
    return false;
  }
  const TPtr<TView> keep = this;
  std::vector<TNodeListViewNode*> before;
  // Counted before the toggle, while the descendants are still visible; the left side of the comma
  // fills the vector that the right side measures. A folded node yields 0.
  const int hidden = (CollectVisibleDescendants(before, node), int(before.size()));
  const int selected = SelectedIndex();
  const int offset = selected - row;
  const int first = FirstRow();
  const bool collapsing = !node->IsFolded();
  SetFoldedAndRebuild(node, collapsing);
  // A selection above the toggled row keeps its number, since only rows below the node come or go.
  if (selected >= 0 && selected >= row) {
    if (collapsing) {
      // Say row 2 closes over 3 rows. A selection at 7 has offset 5, lies past them and moves to
      // 4; one at 4 has offset 2, was inside the closed part and moves to row 2 itself.
      const int target = offset > hidden ? selected - hidden : row;
      if (target < 0 || target >= ItemCount()) {
        ClearSelection();
      } else {
        SetSelectedIndex(target);
      }
    } else if (offset > 0) {
      // Opening pushes later rows down by the number of rows that appeared: a selection at 5
      // becomes 8 when row 2 opens to 3 rows. The count is taken after the toggle because Unfold
      // may have created the children.
      std::vector<TNodeListViewNode*> after;
      CollectVisibleDescendants(after, node);
      SetSelectedIndex(selected + int(after.size()));
    } else {
      SetSelectedIndex(row);
    }
  }
  // Done last, so that whatever the rebuild and the selection did to the scroll position, the list
  // returns to where it was and the expander stays under the pointer.
  SetFirstRow(first);
  mPressHandled = true;
  return true;
}

bool TNodeListView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Repeats sent while the button is held do not toggle; otherwise a long press would open and
  // close the node over and over. They still go on to the base list.
  if (!(modifiers & kMouseAutoRepeat) && IsPointInRowArea(x, y)) {
    const int row = ExpanderRowAtPoint(x, y);
    if (row >= 0) {
      return ToggleAtExpander(row);
    }
  }
  return TListView::OnLeftButtonDown(x, y, modifiers);
}

bool TNodeListView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A release over an expander ends here and clears the flag that ToggleAtExpander set, so the
  // base list never sees it as a click on the row.
  if (ExpanderRowAtPoint(x, y) >= 0) {
    mPressHandled = false;
    return true;
  }
  return TListView::OnLeftButtonUp(x, y, modifiers);
}

bool TNodeListView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int row = ExpanderRowAtPoint(x, y);
  // A double click on an expander is one more toggle and does not reach the list's own double
  // click handling.
  if (row >= 0) {
    return ToggleAtExpander(row);
  }
  return TListView::OnLeftDoubleClick(x, y, modifiers);
}

void TNodeListView::OnRowActivated(int row, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListViewNode* node = NodeOfRow(row);
  // Nodes without children ignore activation. Unlike a click on the expander, this path does not
  // adjust the selection or the scroll position.
  if (node && node->HasChildren()) {
    SetFoldedAndRebuild(node, !node->IsFolded());
  }
}

// Works in two steps for repeated presses: an open node is closed first, and a node that is closed
// or has no children closes its parent and passes the selection to it.
void TNodeListView::CollapseSelectedNode() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListViewNode* node = SelectedNode();
  if (!node) {
    return;
  }
  if (node->HasChildren() && !node->IsFolded()) {
    SetFoldedAndRebuild(node, true);
    return;
  }
  TNodeListViewNode* parent = node->Parent();
  // Folding a hidden root would empty the list and leave no row from which to open it again.
  if (!parent || (parent == mRoot.Get() && !mShowRoot)) {
    return;
  }
  SetFoldedAndRebuild(parent, true);
  // The row is looked up after the rebuild, and may be -1 if the filter no longer shows the
  // parent.
  const int row = RowOfNode(parent);
  if (row >= 0) {
    SetSelectedIndex(row);
  } else {
    ClearSelection();
  }
}

void TNodeListView::ExpandSelectedNode() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListViewNode* node = SelectedNode();
  // Asks only for the fold state and not for children, so a folded node that has not been
  // populated yet can be opened as well.
  if (node && node->IsFolded()) {
    SetFoldedAndRebuild(node, false);
  }
}

bool TNodeListView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Needs a plain press without modifiers and a selected node. Left and Right are then consumed
  // even when nothing can fold, so they do not trigger the base list's handling.
  if (!released && key.Modifiers() == 0 && SelectedNode()) {
    const TPtr<TView> keep = this;
    if (key.KeyCode() == key_code::kLeft) {
      CollapseSelectedNode();
      return true;
    }
    if (key.KeyCode() == key_code::kRight) {
      ExpandSelectedNode();
      return true;
    }
  }
  return TListView::OnKeyDown(key, released, repeat);
}

// ---- drawing and tooltips

void TNodeListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour,
                                const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListViewNode* node = NodeOfRow(row);
  if (!node) {
    return;
  }
  const int viewX = AbsolutePosition().mX;
  const int x0 = viewX + IndentOfRow(row);
  if (node->HasChildren()) {
    NodeListDrawIcon(port, node->IsFolded() ? mCollapsedIcon.Get() : mExpandedIcon.Get(), x0, rowTop, RowHeight(),
                     textColour, backColour, 1.0f);
  }
  // The expander's width is reserved for nodes without children too, so siblings line up whether
  // or not they can be opened.
  int x = x0 + ExpanderWidth();
  TBitmap* icon = node->Icon();
  TBitmap* selectedIcon = node->SelectedIcon();
  // An icon is drawn only if the node has both variants. RowTooltipText applies the same condition
  // and has to change together with this one.
  if (icon && selectedIcon) {
    const bool selected = row == SelectedIndex();
    const TSkinColors* colours = TSkinColors::Instance();
    const TColor first = selected || !colours ? textColour : colours->mFolder.Value();
    TBitmap* shown = selected ? selectedIcon : icon;
    NodeListDrawIcon(port, shown, x, rowTop, RowHeight(), first, backColour, node->IconOpacity());
    x += shown->Size().mX;
  }
  // x is absolute, so the view's own left edge is taken off first: with a row area of 200, the
  // view at 50 and x at 90, 160 remain for the text.
  const int width = RowAreaWidth() - (x - viewX);
  if (width < 1) {
    return;
  }
  const int font = mFoldersInFont2 && node->HasChildren() ? 2 : mFontRole;
  // The weight is the text colour's share: 1 draws the text colour, lower values fade it
  // towards the background.
  TColor colour = textColour;
  colour.Blend(backColour, node->TextWeight());
  DrawNodeText(port, {x, rowTop}, width, row, colour, backColour, font);
}

void TNodeListView::DrawNodeText(TSurface& port, const TPointT<int>& position, int width, int row,
                                 const TColor& colour, const TColor& backColour, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!node) {
    return;
  }
  // The text is shortened to the width that DrawRowText left over. Being virtual, this method lets
  // a subclass replace the text alone, with position and colours already worked out.
  const TString text = AbbreviateTextToWidth(node->DisplayText(), width, fontRole);
  DrawTextInRect(port, {position.mX, position.mY, width, RowHeight()}, text, 0, colour, fontRole);
}

TString TNodeListView::RowTooltipText(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!node) {
    return TString();
  }
  int iconWidth = 0;
  if (node->Icon() && node->SelectedIcon()) {
    iconWidth = (row == SelectedIndex() ? node->SelectedIcon() : node->Icon())->Size().mX;
  }
  const TString text = node->DisplayText();
  // Adds up the same parts that DrawRowText places side by side. An indent of 24, an expander of
  // 12, an icon of 16 and a text of 150 need 202, so a row area of 200 gives a tooltip; a sum of
  // exactly 200 gives none.
  const int needed = IndentOfRow(row) + ExpanderWidth() + iconWidth + StaticTextWidth(text, mFontRole);
  return needed > RowAreaWidth() ? text : TString();
}

void TNodeListView::DrawOverRows(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!mTreeLines || !colours) {
    return;
  }
  // The clip is narrowed to the rows so that lines do not run over the rest of the view, and put
  // back at the end for whatever is drawn next.
  const TRectT<int> saved = port.ClipRect();
  port.IntersectClipRect(RowsRect());
  TColor line = colours->mMain_Back.Value();
  line.Blend(colours->mMain_Font.Value(), 0.25f);
  const int first = FirstRow();
  const int last = first + VisibleRowCount();
  const int height = RowHeight();
  // Goes through all rows and not only the visible ones, because a node scrolled off the top can
  // still have descendants, and so a line, on screen.
  for (int i = 0; i < ItemCount(); ++i) {
    TNodeListViewNode* node = NodeOfRow(i);
    std::vector<TNodeListViewNode*> below;
    CollectVisibleDescendants(below, node);
    std::vector<int> rows;
    for (TNodeListViewNode* descendant : below) {
      // Descendants that the filter removed have no row and must not count, or the line would not
      // end at the last one shown.
      if (const int row = RowOfNode(descendant); row >= 0) {
        rows.push_back(row);
      }
    }
    if (rows.empty()) {
      continue;
    }
    const int x = AbsolutePosition().mX + IndentOfRow(i) + 4;
    for (size_t k = 0; k < rows.size(); ++k) {
      const int row = rows[k];
      if (row < first || row >= last) {
        continue;
      }
      // RowRect takes the position counted from the first visible row: row 12 with row 10 on top
      // is position 2.
      const int top = RowRect(row - first).mY;
      // For a node whose descendants fill rows 1 to 3, rows 1 and 2 get a full-height line, and
      // row 3 a half-height one that bends right. The bend is only 4 long if that row has an
      // expander, leaving room for it.
      if (k + 1 < rows.size()) {
        port.DrawVerticalLine({x, top}, height, line, 1.0f);
      } else {
        port.DrawVerticalLine({x, top}, height / 2, line, 1.0f);
        const TNodeListViewNode* lastNode = NodeOfRow(row);
        port.DrawHorizontalLine({x, top + height / 2}, lastNode && lastNode->HasChildren() ? 4 : height / 2, line, 1.0f);
      }
    }
  }
  port.SetClipRect(saved);
}
