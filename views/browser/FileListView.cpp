/*
 * Shows the rows of one folder and turns clicks, keys, drags and menu choices into calls on the
 * owning browser. A changed folder, pattern or sort order goes through RefreshTree, which
 * refreshes the root it has or puts a new one in its place. A changed selection is not preheard at
 * once: SchedulePrehear notes a folder and a name, and a later timer tick hands them to the
 * browser. File operations start from the names of the selected rows, joined to the folder as full
 * paths. Menu actions and the delete question can run after the list is gone, so they test their
 * references first.
 */
#include "views/browser/FileListView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/Shell.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Date.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "views/browser/DiskBrowserKeyBindings.h"
#include "views/browser/FolderDialogs.h"
#include "views/files/SavePaths.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

namespace {

constexpr int kFileListRowHeight = 14;
constexpr int kColumnPadding = 8;
constexpr int kMinimumColumnWidth = 64;
// The room a name keeps before a column is dropped.
constexpr int kMinimumNameRoom = 20;
constexpr int kDragImagePathWidth = 100;
constexpr int kDragImageOffsetX = 12;

// Null without a bitmap cache; DrawRowText then paints no expander, though a file row in a tree
// still keeps the room for it.
TRecolorableBitmap* FileListExpanderIcon(bool folded) {
  TBitmapCache* cache = TBitmapCache::Instance();
  if (!cache) {
    return nullptr;
  }
  // The node list view's own pictures, shared through the cache.
  return folded ? cache->GetRecolorableBitmap<TNodeListView, 0>(TString(u"Icons/Node_Collapsed.bmp"))
                : cache->GetRecolorableBitmap<TNodeListView, 0>(TString(u"Icons/Node_Expanded.bmp"));
}

// Centres the icon in the row's height: a picture 10 high in a row of 14 starts 2 below the row's
// top. The icon must not be null.
void FileListDrawIcon(TSurface& port, TBitmap* icon, int x, int rowTop, int rowHeight, const TColor& first,
                      const TColor& second, float opacity) {
  // One cached picture serves many rows, so its colours are set again before each drawing;
  // otherwise it would show those of the row drawn before. Other bitmaps are drawn as they are.
  if (TRecolorableBitmap* recolourable = dynamic_cast<TRecolorableBitmap*>(icon)) {
    recolourable->SetRecolor(true, first, second);
  }
  icon->Draw(port, {x, rowTop + (rowHeight - icon->Size().mY) / 2}, opacity);
}

}  // namespace

// ---- the list

TFileListView::TFileListView(TDiskBrowserListOwner* browser) : TDiskBrowserListView(browser) {
  mShowRoot = false;
  mExpandOnSearch = false;
  mFoldersInFont2 = false;
  mTreeLines = true;
  SetRowHeight(kFileListRowHeight);
  SetMultiSelect(true);
  // OnTimerTick measures the time between two releases with this watch, so it starts together with
  // the timer.
  mReleaseWatch.Restart();
  StartTimer(kTimerMs);
}

// Both groups are listed, the primary patterns first. The root gets them as one list, while
// DrawRowText tells them apart again and paints a name fainter when no primary pattern matches it.
TStringDeque TFileListView::ListedPatterns() const {
  TStringDeque patterns = mPrimaryPatterns;
  patterns.insert(patterns.end(), mOtherPatterns.begin(), mOtherPatterns.end());
  return patterns;
}

// A folder that does not exist leaves the present folder, rows and selection as they were. Setting
// the same folder again still refreshes, but keeps the scroll position, the selection and the
// search text.
void TFileListView::SetDirectory(const TDirectory& folder) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The status bar, not a warning box: a box's modal loop would run inside the host's call
  // that brought the click, holding the host's own loop until someone answers it.
  const auto warn = [&folder] {
    ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(TString(u"Failed to access directory '%s'")),
                                       folder.Path()),
                      0);
  };
  if (!folder.Exists()) {
    warn();
    return;
  }
  if (AssignIfChanged(mFolder, folder)) {
    SetFirstRow(0);
    ClearSelection();
    SearchText().SetValue(TString());
  }
  RefreshTree(0);
  // A folder that may not be read lists nothing: say why the list is empty. A list with a row
  // besides ".." read its folder.
  const bool listed = ItemCount() > 1 || (ItemCount() == 1 && IdentityOfRow(0).mKind != 2);
  // No row besides ".." can also mean a readable folder without matching files, so the folder
  // itself is asked before the message is shown.
  if (!listed && !folder.CanBeListed()) {
    warn();
  }
}

// Unchanged values return early, even when a refresh is asked for. Without a refresh the old rows
// stay until the next RefreshTree, which finds that the root no longer fits the values and
// replaces it.
void TFileListView::SetFilePatterns(const TStringDeque& primary, const TStringDeque& other, bool showAllFiles,
                                    int sortOrder, bool refresh) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (primary == mPrimaryPatterns && other == mOtherPatterns && showAllFiles == mShowAllFiles &&
      sortOrder == mSortOrder) {
    return;
  }
  mPrimaryPatterns = primary;
  mOtherPatterns = other;
  mShowAllFiles = showAllFiles;
  mSortOrder = sortOrder;
  if (refresh) {
    RefreshTree(0);
  }
}

void TFileListView::RefreshTree(int refresh) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Holds the list until the method ends, in case something called from here lets go of it.
  const TPtr<TView> keep = this;
  const TStringDeque patterns = ListedPatterns();
  auto* root = dynamic_cast<TFileListRootNode*>(RootNode());
  if (root && root->Lists(mFolder, mFoldersShown, patterns, mShowAllFiles, mSortOrder)) {
    // Rows come and go above and below the selection: it stays with the files the user chose,
    // so that a Delete after a rescan never trashes a file that merely took their row.
    const std::vector<TRowIdentity> selected = SelectedRowIdentities();
    TNodeListView::RefreshTree(refresh);
    ReselectRows(selected);
    return;
  }
  // A root keeps the parameters it was made with, so a change of any of them needs a new one. The
  // refresh argument plays no part here, as a new root has not listed anything yet. The selection
  // is not carried over either.
  const TPtr<TFileListRootNode> fresh =
      new TFileListRootNode(Browser(), mFoldersShown, mFolder, patterns, mShowAllFiles, mSortOrder);
  SetRootNode(fresh.Get());
  Refresh();
  Invalidate();
}

// ---- selection

TString TFileListView::SelectedName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TNodeListViewNode* node = SelectedNode();
  return node ? node->Name() : TString();
}

// Unlike SelectedEntryNames this includes the ".." row, so the result must not be taken as a list
// of files to rename or delete.
TStringDeque TFileListView::SelectedNames() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TStringDeque names;
  for (const int row : SelectedRows()) {
    if (const TNodeListViewNode* node = NodeOfRow(row)) {
      names.push_back(node->Name());
    }
  }
  return names;
}

// A row's file: its name and whether it is a file, a sub-folder or "..".
TFileListView::TRowIdentity TFileListView::IdentityOfRow(int row) const {
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!node) {
    return {};
  }
  const auto* folder = dynamic_cast<const TFlatDirectoryNode*>(node);
  // The kind is 0 for a file, 1 for a sub-folder and 2 for the ".." row; SetDirectory tests for
  // the 2. Comparing it along with the name keeps a new folder from taking over the selection of a
  // deleted file that had the same name.
  return {node->Name(), folder ? (folder->IsParentRow() ? 2 : 1) : 0};
}

std::vector<TFileListView::TRowIdentity> TFileListView::SelectedRowIdentities() const {
  std::vector<TRowIdentity> identities;
  for (const int row : SelectedRows()) {
    identities.push_back(IdentityOfRow(row));
  }
  return identities;
}

// Finds the rows again by identity, since their numbers may have shifted in the refresh. If "a"
// and "b" were selected and "a" is gone, just "b" is selected afterwards. The search ends early
// once as many rows are found as were asked for.
void TFileListView::ReselectRows(const std::vector<TRowIdentity>& identities) {
  if (identities.empty()) {
    return;
  }
  std::vector<int> rows;
  for (int row = 0; row < ItemCount() && rows.size() < identities.size(); ++row) {
    if (std::find(identities.begin(), identities.end(), IdentityOfRow(row)) != identities.end()) {
      rows.push_back(row);
    }
  }
  // A file that is gone takes its selection with it; files still there are no new choice to
  // prehear.
  mKeepingSelection = true;
  SetSelectedRows(rows);
  mKeepingSelection = false;
}

// Leaves out the ".." row, so the count can be smaller than that of the selected rows: ".."
// together with one file gives two rows but one name.
TStringDeque TFileListView::SelectedEntryNames() const {
  TStringDeque names;
  for (const int row : SelectedRows()) {
    const TNodeListViewNode* node = NodeOfRow(row);
    const auto* folder = dynamic_cast<const TFlatDirectoryNode*>(node);
    if (node && !(folder && folder->IsParentRow())) {
      names.push_back(node->Name());
    }
  }
  return names;
}

// Takes the first row with that name and scrolls to it. Without a match the selection and the
// scroll position stay as they are.
void TFileListView::SelectNamed(const TString& name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (int row = 0; row < ItemCount(); ++row) {
    if (NodeOfRow(row)->Name() == name) {
      SetSelectedIndex(row);
      ScrollToRow(row);
      return;
    }
  }
}

// With a selected row, takes the file rows under the same parent: from an entry of an unfolded
// archive just that archive's entries, from a file of the folder the files beside it, without
// sub-folders. With nothing selected it takes every row, folders and ".." included.
void TFileListView::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<int> rows;
  if (const TNodeListViewNode* selected = SelectedNode()) {
    for (int row = 0; row < ItemCount(); ++row) {
      const TNodeListViewNode* node = NodeOfRow(row);
      if (dynamic_cast<const TFileListViewNode*>(node) && node->Parent() == selected->Parent()) {
        rows.push_back(row);
      }
    }
  } else {
    for (int row = 0; row < ItemCount(); ++row) {
      rows.push_back(row);
    }
  }
  SetSelectedRows(rows);
}

// ---- prehearing

void TFileListView::SchedulePrehear(bool delayed, bool force) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPrehearDelayWatch.Restart();
  mPendingFolder = mFolder;
  mPendingName = SelectedName();
  mPrehearPending = true;
  mPrehearForce = force;
  mPrehearDelayed = delayed;
  mReleaseWatch.Restart();
}

// Drops just the request that is still waiting; a sample already handed to the browser is not
// touched. The delay flag may keep its old value, as it is read only while a request is pending
// and SchedulePrehear sets it each time.
void TFileListView::CancelPrehear() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPrehearDelayWatch.Restart();
  mPendingFolder = TDirectory();
  mPendingName = TString();
  mPrehearPending = false;
  mPrehearForce = false;
}

void TFileListView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListView::OnTimerTick();
  // A hidden list neither releases nor prehears. A waiting request stays and goes out with the
  // first tick after the list is visible again.
  if (!IsVisibleInTree()) {
    return;
  }
  const TPtr<TView> keep = this;
  if (mReleaseWatch.ElapsedMilliseconds() > kReleaseMs) {
    mReleaseWatch.Restart();
    if (TDiskBrowserListOwner* browser = Browser()) {
      browser->ReleasePrehearSample();
    }
  }
  if (mPrehearPending && (!mPrehearDelayed || mPrehearDelayWatch.ElapsedMilliseconds() > kPrehearDelayMs)) {
    // Cleared before the browser is called, so that a request scheduled from within those calls
    // survives for the next tick. The earlier sample is released before the new file is reported.
    mPrehearPending = false;
    mReleaseWatch.Restart();
    if (TDiskBrowserListOwner* browser = Browser()) {
      browser->ReleasePrehearSample();
      browser->OnFileSelected(mPendingFolder, mPendingName, mPrehearForce);
    }
  }
}

void TFileListView::OnSelectionChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While a refresh restores the selection nothing is scheduled. If none of the selected files is
  // left, control goes on to CancelPrehear, so a vanished file is not preheard.
  if (mKeepingSelection && !SelectedRows().empty()) {
    return;
  }
  if (SelectedRows().size() == 1) {
    // With the button held no new request is made here; one that already waits loses its delay and
    // goes out with the next tick.
    if (HasMouseCapture()) {
      mPrehearDelayed = false;
      return;
    }
    if (!IsDragAndDropRunning()) {
      SchedulePrehear(true, false);
      return;
    }
  }
  // Reached with no row, with several rows, or while drag and drop runs: there is no single file
  // to prehear then.
  CancelPrehear();
}

// ---- mouse and keys

bool TFileListView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Asked before the base class handles the click, which may fold or unfold rows and so put
  // another row under the same point.
  const bool onExpander = ExpanderRowAtPoint(x, y) >= 0;
  const bool handled = TNodeListView::OnLeftButtonDown(x, y, modifiers);
  // A click on the row that is already selected changes no selection, so the request has to be
  // made here for it to be heard again. Repeats of a held button are not new clicks, and a click
  // on the expander is not meant for the file.
  if (IsPointInRowArea(x, y) && !(modifiers & kMouseAutoRepeat) && !onExpander && SelectedRows().size() == 1 &&
      SelectedIndex() == RowAtPoint(x, y)) {
    SchedulePrehear(true, false);
  }
  return handled;
}

bool TFileListView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (KeyGoesToBrowser(key, released, repeat)) {
    return false;
  }
  // The modifiers must be Control alone; with any other added, the key goes to the base class.
  // Capitals are turned into small letters first, so "A" and "a" do the same.
  if (IsMultiSelect() && key.Modifiers() == TKeyboardKey::kControlModifier) {
    char16_t character = key.Character();
    if (character >= u'A' && character <= u'Z') {
      character = char16_t(character - u'A' + u'a');
    }
    if (character == u'a' || character == u'd') {
      // Releases and repeats do nothing but still count as handled, so the base class does not see
      // half of a shortcut.
      if (!released && !repeat) {
        const TPtr<TView> keep = this;
        character == u'a' ? SelectAll() : ClearSelection();
      }
      return true;
    }
  }
  return TNodeListView::OnKeyDown(key, released, repeat);
}

void TFileListView::OnRowActivated(int row, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (SelectedRows().size() != 1) {
    return;
  }
  // The file is being activated, so a prehear still waiting for it must not go out with a later
  // tick.
  mPrehearPending = false;
  if (TDiskBrowserListOwner* browser = Browser()) {
    browser->OnFilesActivated({FullPath(SelectedName())}, true, false);
  }
}

// ---- drag and drop

bool TFileListView::AcceptsDrop(int x, int y, TDragContent* content, int operation) {
  // Takes just what was dragged from this very list; the position and the operation do not matter.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return content && content->Source() == this;
}

// One file row is enough to start a drag. Folder rows selected with it are skipped in
// CreateDragContent, and this test makes sure that at least one path remains there.
bool TFileListView::CanDragRows(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::any_of(rows.begin(), rows.end(),
                     [this](int row) { return dynamic_cast<TFileListViewNode*>(NodeOfRow(row)) != nullptr; });
}

// The browser is asked first and gets all rows, folders included. If it returns nothing, the drag
// carries the full paths of the file rows, with one text label for each.
TPtr<TDragContent> TFileListView::CreateDragContent(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TNodeListViewNode*> nodes;
  for (const int row : rows) {
    if (TNodeListViewNode* node = NodeOfRow(row)) {
      nodes.push_back(node);
    }
  }
  if (TDiskBrowserListOwner* browser = Browser()) {
    if (TPtr<TDragContent> own = browser->CreateDragContent(nodes)) {
      return own;
    }
  }
  std::vector<TString> paths;
  std::vector<TDragContent::TDragImage> images;
  const TString shortFolder = AbbreviatePathToWidth(mFolder.Path(), kDragImagePathWidth, 0);
  int up = 0;
  for (TNodeListViewNode* node : nodes) {
    if (!dynamic_cast<TFileListViewNode*>(node)) {
      continue;
    }
    paths.push_back(FullPath(node->Name()));
    TPtr<TView> image = new TTextView(shortFolder + node->DisplayText(), 0, 0, 0);
    images.push_back({image, {kDragImageOffsetX, up}, false});
    // Sets the labels one below the other with a gap of 1: three labels of height 12 get the
    // offsets 0, 13 and 26.
    up += image->Height() + 1;
  }
  return new TFileDragContent(this, std::move(images), std::move(paths));
}

// ---- columns and drawing

int TFileListView::MeasuredDateWidth() const {
  // A negative width means not measured yet; the text is measured once and the result kept. A text
  // of 70 gives 78 with the padding, while one of 50 gives 58 and is raised to the minimum of 64.
  if (mDateColumnWidth < 0) {
    mDateColumnWidth = std::max(kMinimumColumnWidth, StaticTextWidth(TDate().ToLocalizedString(), mFontRole) + kColumnPadding);
  }
  return mDateColumnWidth;
}

int TFileListView::MeasuredSizeWidth() const {
  if (mSizeColumnWidth < 0) {
    mSizeColumnWidth = std::max(kMinimumColumnWidth, StaticTextWidth(TString(u"100.999 KB"), mFontRole) + kColumnPadding);
  }
  return mSizeColumnWidth;
}

// The indent is where the name starts; a width of 0 means that the column is not drawn. The date
// goes first: with a row of 200, an indent of 40, a size of 64 and a date of 78, the name would
// keep 18, so the date is dropped and the size stays. The size goes too when the name would keep
// 20 or less even without the date.
void TFileListView::ColumnWidths(int indent, int& dateWidth, int& sizeWidth) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDiskBrowserListOwner* browser = Browser();
  const bool showSize = browser && browser->ShowSize();
  const bool showDate = browser && browser->ShowModificationDate();
  dateWidth = showDate ? MeasuredDateWidth() : 0;
  sizeWidth = showSize ? MeasuredSizeWidth() : 0;
  const int width = RowAreaWidth();
  if (showDate && width - sizeWidth - indent - dateWidth <= kMinimumNameRoom) {
    dateWidth = 0;
  }
  if (showSize && width - sizeWidth - indent <= kMinimumNameRoom) {
    sizeWidth = 0;
  }
}

// Must follow the same rule as DrawRowText, where an icon takes room only if the node has both
// pictures; otherwise RowTooltipText would reckon with a wrong indent.
int TFileListView::RowIconWidth(int row) const {
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!node || !node->Icon() || !node->SelectedIcon()) {
    return 0;
  }
  return (IsRowSelected(row) ? node->SelectedIcon() : node->Icon())->Size().mX;
}

void TFileListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour,
                                const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListViewNode* node = NodeOfRow(row);
  if (!node) {
    return;
  }
  // Added only at the drawing calls: x itself counts from the list's left edge, so that it can be
  // compared with the row's width. The row's top is used as it is passed in.
  const int viewX = AbsolutePosition().mX;
  const int rowWidth = RowAreaWidth();
  const bool isFolder = dynamic_cast<TFlatDirectoryNode*>(node) != nullptr;
  TColor colour = textColour;
  if (!isFolder && !MatchesFilePatterns(node->DisplayText(), mPrimaryPatterns)) {
    colour = backColour;
    colour.Blend(textColour, 0.75f);
  }
  int x = IndentOfRow(row);
  if (node->HasChildren()) {
    if (TRecolorableBitmap* expander = FileListExpanderIcon(node->IsFolded())) {
      FileListDrawIcon(port, expander, viewX + x, rowTop, RowHeight(), colour, backColour, 1.0f);
    }
  }
  // In a tree each file row keeps the expander's room, with or without children, so that icons and
  // names line up. Folder rows do not get it.
  if (!IsFlat() && !isFolder) {
    x += ExpanderWidth();
  }
  TBitmap* icon = node->Icon();
  TBitmap* selectedIcon = node->SelectedIcon();
  if (icon && selectedIcon) {
    const bool selected = IsRowSelected(row);
    const TSkinColors* colours = TSkinColors::Instance();
    // A folder's icon has the skin's own colour, except on a selected row or without skin colours,
    // where it takes the colour of the text.
    const TColor tint = isFolder && !selected && colours ? colours->mFolder.Value() : colour;
    TBitmap* shown = selected ? selectedIcon : icon;
    FileListDrawIcon(port, shown, viewX + x, rowTop, RowHeight(), tint, backColour, node->IconOpacity());
    x += shown->Size().mX;
  }
  // Folder rows have no size or date, so the name may use the rest of the row.
  if (isFolder) {
    const int room = rowWidth - x;
    if (room > 0) {
      DrawTextInRect(port, {viewX + x, rowTop, room, RowHeight()}, AbbreviateTextToWidth(node->DisplayText(), room, mFontRole),
                     kTextAlignLeft, colour, mFontRole);
    }
    return;
  }
  int dateWidth = 0;
  int sizeWidth = 0;
  ColumnWidths(x, dateWidth, sizeWidth);
  const int nameRoom = rowWidth - sizeWidth - dateWidth - x;
  // The name is cut 2 short of its room, which keeps it off the column to its right.
  // RowTooltipText counts the same 2.
  if (nameRoom > 0) {
    DrawTextInRect(port, {viewX + x, rowTop, nameRoom, RowHeight()},
                   AbbreviateTextToWidth(node->DisplayText(), nameRoom - 2, mFontRole), kTextAlignLeft, colour,
                   mFontRole);
  }
  const auto* file = dynamic_cast<TFileListViewNode*>(node);
  if (!file || !file->Properties()) {
    return;
  }
  // The size stands to the left of the date. With a row of 300, a date of 78 and a size of 64 it
  // reaches from 158 to 222, where the date begins; without a date it ends at the right edge.
  if (sizeWidth > 0 && rowWidth - dateWidth - x > 0) {
    const int right = rowWidth - dateWidth;
    DrawTextInRect(port, {viewX + right - sizeWidth, rowTop, sizeWidth, RowHeight()},
                   FileSizeColumnText(file->Properties()->Size()), kTextAlignRight, colour, mFontRole);
  }
  if (dateWidth > 0 && rowWidth - x > 0) {
    DrawTextInRect(port, {viewX + rowWidth - dateWidth, rowTop, dateWidth, RowHeight()},
                   file->Properties()->ModificationDate().ToLocalizedString(), kTextAlignRight, colour, mFontRole);
  }
}

// Gives the full name only where DrawRowText has to shorten it, so the widths here must add up as
// they do there. With a row of 300, an indent of 30, a size of 64 and a date of 78, names wider
// than 126 get a tooltip. Rows that are not files are left to the base class.
TString TFileListView::RowTooltipText(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!dynamic_cast<const TFileListViewNode*>(node)) {
    return TNodeListView::RowTooltipText(row);
  }
  const int indent = IndentOfRow(row) + (IsFlat() ? 0 : ExpanderWidth()) + RowIconWidth(row);
  int dateWidth = 0;
  int sizeWidth = 0;
  ColumnWidths(indent, dateWidth, sizeWidth);
  const TString text = node->DisplayText();
  return RowAreaWidth() < StaticTextWidth(text, mFontRole) + sizeWidth + dateWidth + indent + 2 ? text : TString();
}

// ---- actions

void TFileListView::ShowSelectedInExplorer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString name = SelectedName();
  if (name.IsEmpty()) {
    ShowInExplorer(mFolder, TString());
    return;
  }
  if (FileExists(FullPath(name))) {
    ShowInExplorer(mFolder, name);
    return;
  }
  // An archive's entry shows the archive.
  const int separator = name.FindChar(u'/');
  // For "Kit.zip/Kick.wav" the part before the first slash, "Kit.zip", is shown. A name without a
  // slash that is no existing file opens just the folder.
  ShowInExplorer(mFolder, separator < 0 ? TString() : name.SubString(0, separator));
}

void TFileListView::RenameSelected() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDiskBrowserListOwner* browser = Browser();
  if (browser) {
    browser->AbortPrehearing();
  }
  const TStringDeque names = SelectedEntryNames();
  // Both counts are needed: ".." alone is one row without a name, and ".." with a file is two rows
  // with one name. Neither opens the dialog.
  if (SelectedRows().size() == 1 && names.size() == 1) {
    new TRenameDirOrFileDialog(browser, mFolder, names.front());
  }
}

void TFileListView::CreateDirectory() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TNewDirectoryDialog(Browser(), mFolder);
}

void TFileListView::DeleteSelected() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  if (TDiskBrowserListOwner* browser = Browser()) {
    browser->AbortPrehearing();
  }
  // The ".." row stands for the parent folder: it is never sent away.
  const TStringDeque names = SelectedEntryNames();
  if (names.empty()) {
    return;
  }
  // The program's resources never go to the Trash, not even with other files.
  for (const TString& name : names) {
    // All paths are checked before the question is asked, so a single refused one ends the action
    // with nothing deleted.
    if (!CheckMovablePath(FullPath(name))) {
      return;
    }
  }
  const TString caption = ExpandProductPlaceholders(TString(u"Confirm File Delete"));
  const TString question =
      names.size() > 1
          ? ExpandProductPlaceholders(
                TString(u"Are you sure that you want to send all selected files to the Recycle Bin?"))
          : FormatWithString(ExpandProductPlaceholders(
                                 TString(u"Are you sure that you want to send '%s' to the Recycle Bin?")),
                             FullPath(names.front()));
  // Inside a host the question's box is shown without a loop of its own, so that the host's call
  // returns while the user reads it; the files go when the answer comes.
  // The paths as asked: the list may show another folder when the answer comes.
  TStringDeque paths;
  for (const TString& name : names) {
    paths.push_back(FullPath(name));
  }
  const TWeakPtr<TFileListView> self(this);
  // The answer may come long after this method has returned, so the paths are held by value and
  // the list weakly. If the list is gone by then, nothing is deleted; an answer other than 1 does
  // nothing either.
  AskYesNoAsync(question, caption, [self, paths](int answer) {
    if (TFileListView* list = self.Get(); list && answer == 1) {
      list->SendToRecycleBin(paths);
    }
  });
}

// Expects at least one path, which DeleteSelected makes sure of. With several, the first failure
// ends the loop: if the second of three fails, the first is already in the bin and the third is
// untouched. The selection is cleared only when everything went.
void TFileListView::SendToRecycleBin(const TStringDeque& paths) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  if (paths.size() > 1) {
    bool failed = false;
    for (const TString& path : paths) {
      if (!MoveToRecycleBin(path)) {
        ShowStatusMessage(ExpandProductPlaceholders(TString(
                              u"Failed to send at least one of the files to the Recycle Bin (unknown error).")),
                          2);
        failed = true;
        break;
      }
    }
    if (!failed) {
      ClearSelection();
    }
  } else {
    const TString& path = paths.front();
    if (MoveToRecycleBin(path)) {
      ClearSelection();
    } else {
      ShowStatusMessage(
          FormatWithString(
              ExpandProductPlaceholders(TString(u"Failed to send the file '%s' to the Recycle Bin (unknown error).")),
              path),
          2);
    }
  }
  // Needed after a failure too, since files before the failing one may already be gone.
  RefreshTree(0);
}

std::vector<TPtr<TMenuEntry>> TFileListView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TWeakPtr<TFileListView> self(this);
  const TDiskBrowserListOwnerRef browser = BrowserRef();
  const auto entry = [](const char16_t* name, TMenuEntry::TAction action) {
    TPtr<TMenuEntry> made(new TMenuEntry(std::move(action)));
    made->mName = ExpandProductPlaceholders(TString(name));
    return made;
  };
  // The entry shows the key of the "Disk Browser" binding that does the same; the bindings act on
  // the current browser, so entries whose action is the list's own show it only while there is one.
  const bool bindingsReachThisList = CurrentDiskBrowser() != nullptr;
  const auto showKeyOf = [bindingsReachThisList](TMenuEntry& made, const char16_t* binding, bool always) {
    if (always || bindingsReachThisList) {
      made.SetKeyBindingAction(FindDiskBrowserKeyBindingAction(TString(binding)));
    }
  };
  // Counted when the menu is built and used just to enable entries. The actions read the selection
  // again when they run, as it may have changed since.
  const int selected = int(SelectedRows().size());
  std::vector<TPtr<TMenuEntry>> entries;
  if (mShowsLoadingEntries) {
    TPtr<TMenuEntry> load = entry(u"Load File(s)", [self, browser] {
      if (self && browser) {
        std::vector<TString> paths;
        for (const TString& name : self->SelectedEntryNames()) {
          paths.push_back(self->FullPath(name));
        }
        browser->OnFilesActivated(paths, true, false);
      }
    });
    load->mIsEnabled = selected >= 1;
    showKeyOf(*load, u"Load Selected Files", true);
    entries.push_back(load);
    TPtr<TMenuEntry> withOptions = entry(u"Load File with Options", [self, browser] {
      if (self && browser && self->SelectedRows().size() == 1) {
        browser->OnFilesActivated({self->FullPath(self->SelectedName())}, false, true);
      }
    });
    withOptions->mIsEnabled = selected == 1;
    showKeyOf(*withOptions, u"Load Selected Files with Options", true);
    entries.push_back(withOptions);
  }
  TPtr<TMenuEntry> selectAll = entry(u"Select All", [self] {
    if (self) {
      self->SelectAll();
    }
  });
  // Starts a group only if the loading entries stand above it; otherwise this is the first entry
  // of the menu.
  selectAll->mBeginsGroup = mShowsLoadingEntries;
  showKeyOf(*selectAll, u"Select All Files", false);
  entries.push_back(selectAll);

  const auto sortEntry = [&](const char16_t* name, int order) {
    TPtr<TMenuEntry> made = entry(name, [browser, order] {
      if (browser) {
        // The order is set before the reload, so that the files are listed in the new one.
        browser->SetSortOption(order);
        browser->ReloadFileList(true);
      }
    });
    made->mIsChecked = mSortOrder == order;
    return made;
  };
  TPtr<TMenuEntry> sort(new TMenuEntry(TMenuEntry::TEntries{sortEntry(u"Name", TDiskBrowserListOwner::kSortAlphabetic),
                                                            sortEntry(u"Size", TDiskBrowserListOwner::kSortSize),
                                                            sortEntry(u"Date", TDiskBrowserListOwner::kSortDate)}));
  sort->mName = ExpandProductPlaceholders(TString(u"Sort Files"));
  sort->mBeginsGroup = true;
  entries.push_back(sort);

  const TDiskBrowserListOwner* owner = Browser();
  // Switches the browser's present setting rather than the check mark, which dates from the
  // building of the menu. Repainting is enough to show or hide the column, because ColumnWidths
  // asks the browser at each drawing. The entry for the dates works the same way.
  TPtr<TMenuEntry> sizes = entry(u"Show File Sizes", [self, browser] {
    if (browser) {
      browser->SetShowSize(!browser->ShowSize());
    }
    if (self) {
      self->Invalidate();
    }
  });
  sizes->mIsChecked = owner && owner->ShowSize();
  entries.push_back(sizes);
  TPtr<TMenuEntry> dates = entry(u"Show Modification Dates", [self, browser] {
    if (browser) {
      browser->SetShowModificationDate(!browser->ShowModificationDate());
    }
    if (self) {
      self->Invalidate();
    }
  });
  dates->mIsChecked = owner && owner->ShowModificationDate();
  entries.push_back(dates);

  TPtr<TMenuEntry> create = entry(u"Create New Directory...", [self] {
    if (self) {
      self->CreateDirectory();
    }
  });
  create->mBeginsGroup = true;
  showKeyOf(*create, u"Create a New Directory", false);
  entries.push_back(create);
  TPtr<TMenuEntry> rename = entry(u"Rename File...", [self] {
    if (self) {
      self->RenameSelected();
    }
  });
  rename->mIsEnabled = selected == 1;
  showKeyOf(*rename, u"Rename Selected File or Dir", false);
  entries.push_back(rename);
  TPtr<TMenuEntry> remove = entry(u"Delete File(s)...", [self] {
    if (self) {
      self->DeleteSelected();
    }
  });
  remove->mIsEnabled = selected >= 1;
  showKeyOf(*remove, u"Delete the Selected File or Dir", false);
  entries.push_back(remove);

  // Goes to the browser's rescan and not to this list's RefreshTree, so it needs only the browser
  // reference.
  TPtr<TMenuEntry> refresh = entry(u"Refresh", [browser] {
    if (browser) {
      browser->Rescan(true);
    }
  });
  refresh->mBeginsGroup = true;
  showKeyOf(*refresh, u"Rescan Contents", true);
  entries.push_back(refresh);
  TPtr<TMenuEntry> reveal = entry(u"Reveal in %s...", [self] {
    if (self) {
      self->ShowSelectedInExplorer();
    }
  });
  // The name set by the helper still holds its "%s", which is filled here with the name of the
  // system's file manager.
  reveal->mName = FormatWithString(reveal->mName, FileManagerName());
  reveal->mBeginsGroup = true;
  showKeyOf(*reveal, u"Show Selected File or Dir in Explorer", false);
  entries.push_back(reveal);
  return entries;
}

// The entries are built anew at each opening, so that check marks, enabled states and shown keys
// fit the moment.
void TFileListView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TContextMenu(this, TString(u"Disk Browser Files"), ContextMenuEntries(), point, true);
}
