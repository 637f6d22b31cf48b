/*
 * Holds a list of text rows with a selection, a scroll position and an optional search row above
 * them. Item changes run through OnItemsStored, which refreshes the scroll position and selection
 * against the new count before scrolling. Selection changes update mSelection, kept sorted and
 * without duplicates, and then tell the observers through NotifySelection. Scrolling has two
 * modes: by whole rows, where mFirstRow is the position, or by pixels, where mPixelOffset is.
 * Geometry methods work in window coordinates and translate between rows and pixels for hit
 * testing, scrolling and tooltips.
 */
#include "gui/widgets/lists/ListView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"

#include <algorithm>
#include <utility>

// ---- construction

TListView::TListView(std::vector<TString> items) : mAllItems(std::move(items)) {
  // Created without values first, because each linked value needs the bar itself as its view. The
  // bar then reads position, page and total through the list's methods, so all three share one
  // unit: rows or pixels, by mode.
  mScrollBar = new TScrollBar(nullptr, nullptr, nullptr, 1, 1);
  mScrollBar->BindValues(
      new TLinkedViewValue<int>(mScrollBar.Get(), TDelegate<int()>(this, &TListView::ScrollPositionValue),
                                TDelegate<void(int)>(this, &TListView::SetScrollPositionFromBar)),
      new TConstLinkedViewValue<int>(mScrollBar.Get(), TDelegate<int()>(this, &TListView::PageSize)), nullptr,
      new TConstLinkedViewValue<int>(mScrollBar.Get(), TDelegate<int()>(this, &TListView::ScrollTotal)), nullptr);
  mScrollBar->mAutoHide = true;
  mScrollBar->UpdateVisibility();
  // The children keep these callbacks and the list keeps the children, so a strong reference here
  // would form a cycle and the list would never be freed.
  const TWeakPtr<TListView> weak(this);
  mScrollBar->AddCollapseListener([weak] {
    if (TListView* list = weak.Get()) {
      list->OnLayoutChanged();
    }
  });
  InsertChild(mScrollBar.Get(), ChildCount());

  mSearchField = new TTextField(&mSearchText, 25);
  mSearchField->SetVisible(false);
  mSearchField->SetTooltip(TString(u"Click and type to show matching entries only."));
  mSearchField->SetPlaceholderText(TString(u"Search"));
  mSearchField->SetKeyCallback([weak](const TKeyboardKey& key, int released, int repeat) {
    TListView* list = weak.Get();
    return list && list->OnSearchFieldKey(key, released, repeat);
  });
  InsertChild(mSearchField.Get(), ChildCount());

  TBitmap* clear = nullptr;
  if (TBitmapCache* cache = TBitmapCache::Instance()) {
    clear = cache->GetRecolorableBitmap<TListView, 0>(TString(u"Icons/Clear.bmp"));
  }
  // Sized before its picture is set, so the picture loads when first drawn.
  mClearButton = new TButton();
  mClearButton->SetSize(16, 16);
  mClearButton->SetBitmaps(clear, clear, false);
  mClearButton->mLeftClickAction = [weak] {
    if (TListView* list = weak.Get()) {
      // Goes through the text value, so the change notifier registered below runs just as it does
      // for typing.
      list->mSearchText.SetValue(TString());
    }
  };
  InsertChild(mClearButton.Get(), ChildCount());
  mClearButton->SetCursor(0);
  mClearButton->SetTooltip(TString(u"Click to reset the search field."));
  mClearButton->SetVisible(false);

  mSearchText.AddDidChangeNotifier<&TListView::OnSearchTextChanged>(this);
}

TListView::~TListView() {
  mSearchText.RemoveDidChangeNotifier<&TListView::OnSearchTextChanged>(this);
  StopAutoScroll();
}

// ---- items

void TListView::SetItems(const std::vector<TString>& items) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An equal list changes nothing: no refresh, no scrolling to the selection.
  if (items == mAllItems) {
    return;
  }
  KeepShownItems();
  mAllItems = items;
  OnItemsStored();
}

void TListView::SetItems(std::vector<TString>&& items) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (items == mAllItems) {
    return;
  }
  KeepShownItems();
  mAllItems = std::move(items);
  OnItemsStored();
}

// When all items are shown, mAllItems also serves as the shown rows. Moving it to mShownItems
// keeps the old rows while the new list is stored. This leaves mAllItems with unspecified
// contents, so the caller must assign it straight afterwards.
void TListView::KeepShownItems() {
  if (mShowsAllItems) {
    mShownItems = std::move(mAllItems);
    mShowsAllItems = false;
  }
}

// Refresh comes before ScrollToSelection so that rows past the new end are dropped from the
// selection and not scrolled to.
void TListView::OnItemsStored() {
  OnItemsChanged();
  Refresh();
  ScrollToSelection();
  Invalidate();
  mPressHandled = true;
}

void TListView::ReleaseItems() {
  mShownItems.clear();
  mAllItems.clear();
  mShowsAllItems = true;
  mSourceIndices.clear();
}

// Only resets the storage; refreshing the selection, scroll position and display is left to the
// caller.
void TListView::ShowAllItems() {
  mShownItems.clear();
  mShowsAllItems = true;
  mSourceIndices.clear();
}

int TListView::SourceIndexOfRow(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An empty map means shown rows and source items coincide, and the row comes back unchecked.
  // With a map of {2, 5, 9}, row 1 gives 5 and row 3 gives -1.
  if (mSourceIndices.empty()) {
    return row;
  }
  if (row < 0 || row >= int(mSourceIndices.size())) {
    return -1;
  }
  return mSourceIndices[size_t(row)];
}

// ---- selection

TString TListView::SelectedItemText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int row = SelectedIndex();
  return row >= 0 && row < ItemCount() ? Items()[size_t(row)] : TString();
}

bool TListView::IsRowSelected(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The binary search needs mSelection sorted, which is why the methods that fill it sort, insert
  // in place or build it in ascending order.
  return std::binary_search(mSelection.begin(), mSelection.end(), row);
}

// Callers change mSelection first, so observers see the new rows at kWillChange as well as at
// kDidChange. The local reference keeps the list alive if an observer lets go of it meanwhile.
void TListView::NotifySelection() {
  const TPtr<TView> keep = this;
  mSelectionNotifier.Notify(TObservable::kWillChange);
  OnSelectionChanged();
  mSelectionNotifier.Notify(TObservable::kDidChange);
}

// Takes an absolute row, while RowRect wants one relative to mFirstRow. The result is relative to
// the view, as InvalidateRect gets it, and two pixels larger on each side.
TRectT<int> TListView::GrownRowRect(int row) const {
  const TRectT<int> rect = RowRect(row - mFirstRow);
  const TPointT<int> origin = AbsolutePosition();
  return {rect.mX - origin.mX - 2, rect.mY - origin.mY - 2, rect.mWidth + 4, rect.mHeight + 4};
}

void TListView::InvalidateHighlight() {
  if (mSelection.size() == 1) {
    InvalidateRect(GrownRowRect(mSelection.front()));
  } else if (mSelection.size() > 1) {
    Invalidate();
  }
}

// Out-of-range rows are clamped: below -1 to -1, which clears the selection, and past the end to
// the last row. An empty list always gives -1. The old highlight is invalidated before mSelection
// changes, since afterwards its place would be unknown.
void TListView::SetSelectedIndex(int row) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int r = std::min(ItemCount() - 1, std::max(row, -1));
  if (mSelection.size() == 1 && mSelection.front() == r) {
    mCursorRow = r;
    return;
  }
  // Clearing an empty selection still tells the observers: only an unchanged single row is quiet.
  InvalidateHighlight();
  if (r == -1) {
    mSelection.clear();
    mAnchorRow = 0;
    mCursorRow = -1;
  } else {
    mSelection = {r};
    mAnchorRow = r;
    mCursorRow = r;
  }
  NotifySelection();
  if (r >= 0) {
    InvalidateRect(GrownRowRect(r));
  }
}

void TListView::SetSelectedRows(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rows.empty()) {
    mCursorRow = -1;
    if (!mSelection.empty()) {
      mSelection.clear();
      NotifySelection();
      Invalidate();
    }
    return;
  }
  std::vector<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted != mSelection) {
    mSelection = std::move(sorted);
    NotifySelection();
    Invalidate();
  }
  // The cursor follows the caller's order, not the sorted one: {7, 3, 5} selects {3, 5, 7} and
  // leaves the cursor on 5. The anchor moves only for a single row.
  mCursorRow = rows.back();
  if (rows.size() == 1) {
    mAnchorRow = rows.front();
  }
}

void TListView::AddRowToSelection(int row) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsRowSelected(row)) {
    return;
  }
  // Inserting at the lower bound keeps the rows sorted.
  mSelection.insert(std::lower_bound(mSelection.begin(), mSelection.end(), row), row);
  mCursorRow = row;
  NotifySelection();
  Invalidate();
}

void TListView::RemoveRowFromSelection(int row) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = std::lower_bound(mSelection.begin(), mSelection.end(), row);
  if (found == mSelection.end() || *found != row) {
    return;
  }
  mSelection.erase(found);
  if (mCursorRow == row) {
    mCursorRow = -1;
  }
  NotifySelection();
  Invalidate();
}

// Both ends are included and the cursor lands on the upper one. With from greater than to the
// range is empty, which clears a selection.
void TListView::SelectRange(int from, int to) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<int> range;
  for (int row = from; row <= to; ++row) {
    range.push_back(row);
  }
  if (range == mSelection) {
    return;
  }
  mSelection = std::move(range);
  mCursorRow = to;
  NotifySelection();
  Invalidate();
}

void TListView::ClearSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSelection.empty()) {
    return;
  }
  mSelection.clear();
  mCursorRow = -1;
  NotifySelection();
  Invalidate();
}

void TListView::SetMultiSelect(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mMultiSelect, on)) {
    return;
  }
  if (!on && mSelection.size() > 1) {
    // The rows are sorted, so the one kept is the lowest on screen, not the one last clicked.
    const int kept = mSelection.back();
    mSelection = {kept};
    mCursorRow = kept;
    NotifySelection();
    Invalidate();
  }
}

void TListView::MoveCursor(int direction, bool extend) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int count = ItemCount();
  if (count == 0) {
    return;
  }
  // Without a cursor, up and page up start at the last row, down and page down at the first.
  const bool none = mCursorRow < 0;
  int target = 0;
  switch (direction) {
    case kUp:
      target = none ? count - 1 : mCursorRow - 1;
      break;
    case kDown:
      target = none ? 0 : mCursorRow + 1;
      break;
    case kPageUp:
      target = none ? count - 1 : mCursorRow - VisibleRowCount();
      break;
    case kPageDown:
      target = none ? 0 : mCursorRow + VisibleRowCount();
      break;
    case kHome:
      target = 0;
      break;
    default:
      target = count - 1;
      break;
  }
  target = std::min(count - 1, std::max(target, 0));
  if (extend) {
    SelectRange(std::min(mAnchorRow, target), std::max(mAnchorRow, target));
    // SelectRange leaves the cursor at the upper end, which is wrong for extending upwards. With
    // anchor 5 and target 3 it selects 3 to 5 and sets the cursor to 5; this puts it back on 3 for
    // the next step.
    mCursorRow = target;
  } else {
    SetSelectedIndex(target);
  }
  ScrollToRow(target);
}

void TListView::SelectTopRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetSelectedIndex(std::min(mFirstRow, ItemCount() - 1));
}

// ---- geometry

bool TListView::IsSearchFieldVisible() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSearchField->IsVisible();
}

int TListView::RowsTop() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AbsolutePosition().mY + (IsSearchFieldVisible() ? kSearchRowHeight : 0);
}

int TListView::RowAreaWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool barShown = mScrollBar->IsVisible() && !mScrollBar->IsCollapsed();
  return std::max(1, Width() - (barShown ? kScrollBarWidth : 0));
}

int TListView::VisibleRowCount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (Width() <= 0 || Height() <= 0) {
    return 1;
  }
  const int height = Height() - (IsSearchFieldVisible() ? kSearchRowHeight : 0);
  const int rows = height / mRowHeight;
  // By rows, only whole rows count. By pixels, two more allow for rows cut at the top and bottom:
  // 100 pixels at height 16 hold 6 whole rows, but at offset 15 they touch 8.
  return mScrollByRows ? rows : std::min(rows + 2, ItemCount());
}

// The row is relative to mFirstRow in both modes. By pixels, with height 16 and offset 50,
// mFirstRow is 3 and relative row 0 starts at 48 - 50, two pixels above the row area.
TRectT<int> TListView::RowRect(int relativeRow) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int y = mScrollByRows ? RowsTop() + relativeRow * mRowHeight
                              : RowsTop() + (relativeRow + mFirstRow) * mRowHeight - mPixelOffset;
  return {AbsolutePosition().mX, y, RowAreaWidth(), mRowHeight};
}

TRectT<int> TListView::RowsRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return {AbsolutePosition().mX, RowsTop(), RowAreaWidth(), mRowHeight * VisibleRowCount()};
}

bool TListView::IsPointInRowArea(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!ContainsPoint(x, y)) {
    return false;
  }
  // Children such as the scroll bar and search field lie over the list, so points on them belong
  // to no row.
  for (const TPtr<TView>& child : Children()) {
    if (child->ContainsPoint(x, y)) {
      return false;
    }
  }
  return true;
}

int TListView::RowAtPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsPointInRowArea(x, y)) {
    return -1;
  }
  const int d = y - RowsTop();
  int row = 0;
  if (mScrollByRows) {
    row = d / mRowHeight;
    // The sign needs its own test because integer division rounds towards zero: -5 / 16 would pass
    // as row 0.
    if (d < 0 || row >= VisibleRowCount()) {
      return -1;
    }
    row += mFirstRow;
  } else {
    if (mPixelOffset + d < 0) {
      return -1;
    }
    row = (mPixelOffset + d) / mRowHeight;
  }
  return row >= 0 && row < ItemCount() ? row : -1;
}

TRectT<int> TListView::FocusRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int searchRow = IsSearchFieldVisible() ? kSearchRowHeight : 0;
  // Covers all the height below the search row, not just a multiple of the row height as RowsRect
  // does.
  return {AbsolutePosition().mX, RowsTop(), RowAreaWidth(), Height() - searchRow};
}

// ---- scrolling

int TListView::PageSize() const {
  // Must use the same unit as ScrollTotal and ScrollPositionValue, which the scroll bar compares
  // it with.
  if (mScrollByRows) {
    return VisibleRowCount();
  }
  if (IsUnsized()) {
    return 1;
  }
  return Height() - (IsSearchFieldVisible() ? kSearchRowHeight : 0);
}

int TListView::ScrollTotal() const { return mScrollByRows ? ItemCount() : mRowHeight * ItemCount(); }

int TListView::ScrollPositionValue() const { return mScrollByRows ? mFirstRow : mPixelOffset; }

void TListView::SetRowHeight(int pixels) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The height is a divisor throughout the geometry code, so it must stay at least 1.
  if (pixels == mRowHeight || pixels < 1) {
    return;
  }
  mRowHeight = pixels;
  if (!IsUnsized()) {
    OnResized();
  }
  if (!mScrollByRows) {
    mScrollBar->mStep = pixels;
  }
  Invalidate();
}

void TListView::ClampScrollPosition() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int count = ItemCount();
  if (mScrollByRows) {
    mFirstRow = std::min(std::max(0, count - VisibleRowCount()), std::max(mFirstRow, 0));
  } else {
    const int searchRow = IsSearchFieldVisible() ? kSearchRowHeight : 0;
    // The outer maximum keeps a short list at 0. For 20 rows of 16 pixels in 100 pixels the limit
    // is 320 - 100 = 220, which makes mFirstRow 13.
    const int maximum = std::max(0, mRowHeight * count - (Height() - searchRow));
    mPixelOffset = std::min(maximum, std::max(mPixelOffset, 0));
    mFirstRow = mPixelOffset / mRowHeight;
  }
  // A shrunken list may have lost the anchor row; range selection then starts from the top again.
  if (mAnchorRow >= count) {
    mAnchorRow = 0;
  }
}

void TListView::SetFirstRow(int row) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int clamped = std::clamp(row, 0, std::max(0, ItemCount() - VisibleRowCount()));
  if (!AssignIfChanged(mFirstRow, clamped)) {
    return;
  }
  OnFirstRowChanged(0, clamped, 0);
  Invalidate();
}

void TListView::SetScrollPosition(int value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mScrollByRows) {
    SetFirstRow(value);
    return;
  }
  mPixelOffset = std::clamp(value, 0, std::max(0, mRowHeight * ItemCount() - PageSize()));
  // Moving from offset 50 to 60 at row height 16 stays in row 3, so OnFirstRowChanged is not
  // called, yet the rows have shifted and still need the repaint below.
  if (mPixelOffset / mRowHeight != mFirstRow) {
    SetFirstRow(mPixelOffset / mRowHeight);
  }
  Invalidate();
}

void TListView::ScrollToRow(int row) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mScrollByRows) {
    const int visible = VisibleRowCount();
    if (row < mFirstRow) {
      SetFirstRow(row);
    } else if (row >= mFirstRow + visible) {
      // Scrolls just far enough to make the row the last visible one: row 20 with 7 visible gives
      // first row 14.
      SetFirstRow(std::max(0, row - visible + 1));
    }
    return;
  }
  const int top = row * mRowHeight;
  const int page = PageSize();
  if (top >= mPixelOffset && (row + 1) * mRowHeight <= mPixelOffset + page) {
    return;
  }
  // A row below the view is aligned to the bottom edge, one above it to the top. Row 10 at height
  // 16 in a page of 100 gives 176 - 100 = 76.
  SetScrollPosition(top > mPixelOffset ? (row + 1) * mRowHeight - page : top);
}

void TListView::ScrollToSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSelection.empty()) {
    ScrollToRow(SelectedIndex());
  }
}

void TListView::CenterSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int selected = SelectedIndex();
  const int visible = VisibleRowCount();
  // A selection already in view does not move. Otherwise, with 7 visible rows, selected row 30
  // asks for first row 27, leaving three rows on either side.
  if (selected < mFirstRow || selected > mFirstRow + visible - 1) {
    SetFirstRow(selected - visible / 2);
    Refresh();
  }
}

// Brings scroll position, cursor and selection back within the current item count. Observers are
// told only if selected rows were dropped, and only after that, so they never receive indices past
// the end.
void TListView::Refresh() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClampScrollPosition();
  const int count = ItemCount();
  if (count == 0) {
    if (!mSelection.empty()) {
      ClearSelection();
    }
    return;
  }
  if (mSelection.empty()) {
    return;
  }
  if (mCursorRow >= count) {
    mCursorRow = -1;
  }
  const size_t before = mSelection.size();
  mSelection.erase(std::remove_if(mSelection.begin(), mSelection.end(), [count](int row) { return row < 0 || row >= count; }),
                   mSelection.end());
  if (mSelection.size() != before) {
    NotifySelection();
    Invalidate();
  }
}

// ---- layout, focus and tooltips

void TListView::LayoutChildren() {
  const int width = Width();
  if (IsSearchFieldVisible()) {
    int prefix = 1;
    if (mSearchPrefixView) {
      prefix = mSearchPrefixView->Width();
      mSearchPrefixView->SetPosition(0, 0);
    }
    mSearchField->SetPosition(prefix, 1);
    // The last 16 pixels belong to the clear button. At width 200 the field takes 182 pixels from
    // x 1, leaving a one-pixel gap; with a prefix view 40 wide it takes 144 from x 40. The maximum
    // keeps narrow lists from giving a negative width.
    mSearchField->SetSize(mSearchPrefixView ? std::max(0, width - prefix - 16) : std::max(0, width - 18), 16);
    mClearButton->SetPosition(width - 16, 0);
    mScrollBar->SetPosition(width - kScrollBarWidth, 17);
    mScrollBar->SetSize(kScrollBarWidth, std::max(0, Height() - 17));
  } else {
    mScrollBar->SetPosition(width - kScrollBarWidth, 0);
    mScrollBar->SetSize(kScrollBarWidth, Height());
  }
}

void TListView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Refresh may notify selection observers, which could release the list before OnLayoutChanged
  // runs.
  const TPtr<TView> keep = this;
  LayoutChildren();
  Refresh();
  OnLayoutChanged();
}

void TListView::OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  InvalidateHighlight();
}

TString TListView::RowTooltipText(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (row < 0 || row >= ItemCount()) {
    return TString();
  }
  const TString& text = Items()[size_t(row)];
  // Text that fits the row needs no tooltip; only rows wider than the area left by the scroll bar
  // give one.
  return StaticTextWidth(text, mFontRole) > RowAreaWidth() ? text : TString();
}

TString TListView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> mouse = MouseWindowPosition();
  if (!IsPointInRowArea(mouse.mX, mouse.mY)) {
    return TString();
  }
  // Below the last row RowAtPoint gives -1, which RowTooltipText turns into an empty text.
  return RowTooltipText(RowAtPoint(mouse.mX, mouse.mY));
}
