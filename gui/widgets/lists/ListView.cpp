#include "gui/widgets/lists/ListView.h"

#include "app/application/TimerDispatcher.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/CharacterClasses.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"

#include <algorithm>
#include <utility>

namespace {

// Key codes.
constexpr int kListKeyEscape = 91;
constexpr int kListKeyTab = 92;
constexpr int kListKeyUp = 93;
constexpr int kListKeyDown = 94;
constexpr int kListKeyLeft = 95;
constexpr int kListKeyRight = 96;
constexpr int kListKeyPrior = 97;
constexpr int kListKeyNext = 98;
constexpr int kListKeyHome = 99;
constexpr int kListKeyEnd = 100;
constexpr int kListKeyReturn = 104;

constexpr int kListAutoScrollMs = 120;

// The next code point of the text from the index (a surrogate pair is one), folded.
char32_t ListNextCodePoint(const TString& text, int& index) {
  const char16_t unit = text[index++];
  if (unit >= 0xD800 && unit < 0xDC00 && index < text.Length()) {
    const char16_t low = text[index];
    if (low >= 0xDC00 && low < 0xE000) {
      ++index;
      return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
    }
  }
  return FoldCase(unit);
}

std::vector<char32_t> ListCodePoints(const TString& text) {
  std::vector<char32_t> points;
  for (int i = 0; i < text.Length();) {
    points.push_back(ListNextCodePoint(text, i));
  }
  return points;
}

TColor ListMainColour(int index) {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->ColorAt(0, index).Value() : TColor(0, 0, 0);
}

}  // namespace

TString ListSearchPattern(const TString& text) {
  const bool starts = text.StartsWith(TString(u"*"));
  const bool ends = text.EndsWith(TString(u"*"));
  if (starts && ends) {
    return text;
  }
  TString pattern;
  if (!starts) {
    pattern += u"*";
  }
  pattern += text;
  if (!ends) {
    pattern += u"*";
  }
  return pattern;
}

bool ListPatternMatches(const TString& text, const TString& pattern) {
  const std::vector<char32_t> t = ListCodePoints(text);
  const std::vector<char32_t> p = ListCodePoints(pattern);
  // Iterative glob with one backtrack point: the last star and where it started matching.
  size_t ti = 0, pi = 0, starP = std::string::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == t[ti]))) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starT = ti;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') {
    ++pi;
  }
  return pi == p.size();
}

// ---- construction

TListView::TListView(std::vector<TString> items) : mAllItems(std::move(items)) {
  mScrollBar = new TScrollBar(nullptr, nullptr, nullptr, 1, 1);
  mScrollBar->BindValues(
      new TLinkedViewValue<int>(mScrollBar.Get(), TDelegate<int()>(this, &TListView::ScrollPositionValue),
                                TDelegate<void(int)>(this, &TListView::SetScrollPositionFromBar)),
      new TConstLinkedViewValue<int>(mScrollBar.Get(), TDelegate<int()>(this, &TListView::PageSize)), nullptr,
      new TConstLinkedViewValue<int>(mScrollBar.Get(), TDelegate<int()>(this, &TListView::ScrollTotal)), nullptr);
  mScrollBar->mAutoHide = true;
  mScrollBar->UpdateVisibility();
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
      list->mSearchText.SetValue(TString());
    }
  };
  InsertChild(mClearButton.Get(), ChildCount());
  mClearButton->SetCursor(0);
  mClearButton->SetTooltip(TString(u"Click to reset the search field."));
  mClearButton->SetVisible(false);

  mSearchText.AddNotifier(this, &TListView::OnSearchTextChanged);
}

TListView::~TListView() {
  mSearchText.RemoveNotifier(this, &TListView::OnSearchTextChanged);
  StopAutoScroll();
}

// ---- items

void TListView::SetItems(const std::vector<TString>& items) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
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

void TListView::KeepShownItems() {
  if (mShowsAllItems) {
    mShownItems = std::move(mAllItems);
    mShowsAllItems = false;
  }
}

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

void TListView::ShowAllItems() {
  mShownItems.clear();
  mShowsAllItems = true;
  mSourceIndices.clear();
}

int TListView::SourceIndexOfRow(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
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
  return std::binary_search(mSelection.begin(), mSelection.end(), row);
}

void TListView::NotifySelection() {
  const TPtr<TView> keep = this;
  mSelectionNotifier.Notify(TObservable::kWillChange);
  OnSelectionChanged();
  mSelectionNotifier.Notify(TObservable::kDidChange);
}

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
  if (on == mMultiSelect) {
    return;
  }
  mMultiSelect = on;
  if (!on && mSelection.size() > 1) {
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
  return mScrollByRows ? rows : std::min(rows + 2, ItemCount());
}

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
  return {AbsolutePosition().mX, RowsTop(), RowAreaWidth(), Height() - searchRow};
}

// ---- scrolling

int TListView::PageSize() const {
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
    const int maximum = std::max(0, mRowHeight * count - (Height() - searchRow));
    mPixelOffset = std::min(maximum, std::max(mPixelOffset, 0));
    mFirstRow = mPixelOffset / mRowHeight;
  }
  if (mAnchorRow >= count) {
    mAnchorRow = 0;
  }
}

void TListView::SetFirstRow(int row) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int clamped = std::clamp(row, 0, std::max(0, ItemCount() - VisibleRowCount()));
  if (clamped == mFirstRow) {
    return;
  }
  mFirstRow = clamped;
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
      SetFirstRow(std::max(0, row - visible + 1));
    }
    return;
  }
  const int top = row * mRowHeight;
  const int page = PageSize();
  if (top >= mPixelOffset && (row + 1) * mRowHeight <= mPixelOffset + page) {
    return;
  }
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
  if (selected < mFirstRow || selected > mFirstRow + visible - 1) {
    SetFirstRow(selected - visible / 2);
    Refresh();
  }
}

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

// ---- search

bool TListView::IsFilterActive() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSearchField->IsVisibleInTree() && !mSearchText.Value().IsEmpty();
}

void TListView::OnSearchTextChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  mFilterPattern = ListSearchPattern(mSearchText.Value());
  ApplyFilter();
}

void TListView::ApplyFilter() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString remembered = mSelection.size() == 1 ? SelectedItemText() : TString();
  const bool hadOne = mSelection.size() == 1;
  if (IsFilterActive()) {
    mShownItems.clear();
    mShowsAllItems = false;
    mSourceIndices.clear();
    for (size_t i = 0; i < mAllItems.size(); ++i) {
      if (ListPatternMatches(mAllItems[i], mFilterPattern)) {
        mShownItems.push_back(mAllItems[i]);
        mSourceIndices.push_back(int(i));
      }
    }
  } else {
    mShownItems.clear();
    mShowsAllItems = true;
    mSourceIndices.clear();
  }
  if (hadOne) {
    ClampScrollPosition();
    const std::vector<TString>& shown = Items();
    const auto found = std::find(shown.begin(), shown.end(), remembered);
    if (found != shown.end()) {
      const int row = int(found - shown.begin());
      SetSelectedIndex(row);
      ScrollToRow(row);
    } else {
      ClearSelection();
    }
  } else {
    Refresh();
  }
  Invalidate();
}

void TListView::ShowSearchField() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsSearchFieldVisible()) {
    return;
  }
  mSearchField->SetVisible(true);
  mClearButton->SetVisible(true);
  if (mSearchPrefixView) {
    mSearchPrefixView->SetVisible(true);
  }
  ApplyFilter();
  if (!IsUnsized()) {
    OnResized();
  }
}

void TListView::HideSearchField() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsSearchFieldVisible()) {
    return;
  }
  mSearchField->SetVisible(false);
  mClearButton->SetVisible(false);
  if (mSearchPrefixView) {
    mSearchPrefixView->SetVisible(false);
  }
  ApplyFilter();
  if (!IsUnsized()) {
    OnResized();
  }
}

void TListView::SetSearchPrefixView(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (view == mSearchPrefixView.Get()) {
    return;
  }
  if (mSearchPrefixView) {
    RemoveChild(mSearchPrefixView.Get());
  }
  mSearchPrefixView = view;
  if (view) {
    view->SetVisible(IsSearchFieldVisible());
    InsertChild(view, ChildCount());
  }
  if (!IsUnsized() && IsSearchFieldVisible()) {
    OnResized();
  }
}

bool TListView::OnSearchFieldKey(const TKeyboardKey& key, int released, int repeat) {
  if (released || repeat) {
    return false;
  }
  const int modifiers = key.Modifiers();
  const int code = key.KeyCode();
  if (modifiers == 0 && (code == kListKeyReturn || code == kListKeyEscape)) {
    const TPtr<TView> keep = this;
    if (code == kListKeyReturn) {
      mSearchField->EndEditing();
    } else {
      mSearchField->CancelEditing();
    }
    const TRectT<int> rect = AbsoluteRect();
    if (ContainsFocusPoint(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2, 0)) {
      TakeFocus();
    }
    return true;
  }
  if (code == kListKeyTab && (modifiers == 0 || modifiers == TKeyboardKey::kShiftModifier)) {
    TakeFocus();
    if (mSelection.empty() && ItemCount() > 0) {
      SelectTopRow();
    }
    return true;
  }
  return false;
}

// ---- keys

bool TListView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mKeyHook && mKeyHook(*this, key, released, repeat)) {
    return true;
  }
  if (released) {
    return false;
  }
  const int modifiers = key.Modifiers();
  const int code = key.KeyCode();
  if ((modifiers == 0 || modifiers == TKeyboardKey::kShiftModifier) && code == kListKeyTab && IsSearchFieldVisible() &&
      !repeat) {
    mSearchField->BeginEditing();
    return true;
  }
  bool extend = false;
  if (modifiers == 0) {
    extend = false;
  } else if ((modifiers & TKeyboardKey::kShiftModifier) && mMultiSelect) {
    extend = modifiers == TKeyboardKey::kShiftModifier;
  } else {
    return false;
  }
  switch (code) {
    case kListKeyUp:
      MoveCursor(kUp, extend);
      return true;
    case kListKeyDown:
      MoveCursor(kDown, extend);
      return true;
    case kListKeyPrior:
      MoveCursor(kPageUp, extend);
      return true;
    case kListKeyNext:
      MoveCursor(kPageDown, extend);
      return true;
    case kListKeyHome:
      MoveCursor(kHome, extend);
      return true;
    case kListKeyEnd:
      MoveCursor(kEnd, extend);
      return true;
    case kListKeyLeft:
    case kListKeyRight:
      return true;
    case kListKeyReturn:
      if (mSelection.empty()) {
        return false;
      }
      if (!repeat) {
        OnRowActivated(SelectedIndex(), 0);
      }
      return true;
    default:
      return false;
  }
}

// ---- mouse

bool TListView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPressHandled = true;
  if (!IsPointInRowArea(x, y) || (modifiers & kMouseAutoRepeat)) {
    return false;
  }
  const int row = RowAtPoint(x, y);
  if (row < 0) {
    return false;
  }
  if (mSelection.size() >= 2) {
    mPressHandled = false;
  } else if (mSelection.size() == 1 && mMultiSelect && (modifiers & kMouseShift)) {
    SelectRange(std::min(mAnchorRow, row), std::max(mAnchorRow, row));
    mCursorRow = row;
  } else if (mMultiSelect && (modifiers & kMouseControl)) {
    mPressHandled = false;
  } else {
    SetSelectedIndex(row);
    OnRowClicked(row, modifiers);
  }
  return true;
}

bool TListView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasMouseCapture() || (modifiers & kMouseAutoRepeat)) {
    return false;
  }
  if (mPressHandled) {
    mPressHandled = false;
    return false;
  }
  if (!IsPointInRowArea(x, y)) {
    return false;
  }
  const int row = RowAtPoint(x, y);
  if (row >= 0) {
    if (!mSelection.empty() && mMultiSelect && (modifiers & kMouseShift)) {
      SelectRange(std::min(mAnchorRow, row), std::max(mAnchorRow, row));
      mCursorRow = row;
    } else if (mMultiSelect && (modifiers & kMouseControl)) {
      IsRowSelected(row) ? RemoveRowFromSelection(row) : AddRowToSelection(row);
    } else {
      SetSelectedIndex(row);
      OnRowClicked(row, modifiers);
    }
  }
  return true;
}

bool TListView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int row = RowAtPoint(x, y);
  if (row >= 0) {
    SetSelectedIndex(row);
    mPressHandled = true;
    OnRowActivated(row, modifiers);
  }
  return false;
}

bool TListView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsDragGesture(x, y)) {
    return false;
  }
  const int row = RowAtPoint(LastPressPosition().mX, LastPressPosition().mY);
  if (row < 0) {
    return false;
  }
  const std::vector<int> rows = IsRowSelected(row) ? mSelection : std::vector<int>{row};
  if (!CanDragRows(rows)) {
    return false;
  }
  const TPtr<TDragContent> content = CreateDragContent(rows);
  if (!content) {
    return false;
  }
  const TPtr<TView> keep = this;
  if (HasMouseCapture()) {
    ReleaseMouseCapture(x, y, modifiers);
  }
  SetCurrentDragContent(content.Get());
  SetSelectedRows(rows);
  return true;
}

TPtr<TDragContent> TListView::CreateDragContent(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return nullptr;
}

bool TListView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool page = modifiers & (kMouseControl | kMouseAlt | kMouseShift);
  const int rows = page ? VisibleRowCount() : 1;
  mScrollBar->RefreshLinkedValues();
  mScrollBar->ScrollBy(-(mScrollByRows ? rows : rows * mRowHeight));
  return true;
}

bool TListView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool page = modifiers & (kMouseControl | kMouseAlt | kMouseShift);
  const int rows = page ? VisibleRowCount() : 1;
  mScrollBar->RefreshLinkedValues();
  mScrollBar->ScrollBy(mScrollByRows ? rows : rows * mRowHeight);
  return true;
}

// ---- drop target

bool TListView::OwnSourceDropAllowed(const TDragContent* content) const {
  return content && (content->IsLocalDrag() || mAcceptsOwnRows);
}

int TListView::DropRowAt(int y) const {
  const int row = (y - RowsTop()) / mRowHeight + mFirstRow;
  return std::clamp(row, 0, ItemCount());
}

void TListView::OnDragMove(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (content && content->Source() == this && OwnSourceDropAllowed(content) && mAutoScrollOnDrag && !mAutoScrolling) {
    if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
      timers->AddTimer(TTimerHandler(static_cast<TView*>(this), &TView::OnTimerTick), kListAutoScrollMs);
      mAutoScrolling = true;
    }
  }
  Invalidate();
}

void TListView::StopAutoScroll() {
  if (!mAutoScrolling) {
    return;
  }
  mAutoScrolling = false;
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->RemoveTimer(TTimerHandler(static_cast<TView*>(this), &TView::OnTimerTick));
  }
}

void TListView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDragContent* content = CurrentDragContent();
  if (!IsVisibleInTree() || !content || !IsDragAndDropRunning()) {
    return;
  }
  const TPointT<int> mouse = MouseWindowPosition();
  const int top = RowsTop();
  const int bottom = AbsolutePosition().mY + Height();
  int step = 0;
  if (content->IsLocalDrag()) {
    step = mouse.mY < top ? -1 : (mouse.mY > bottom ? 1 : 0);
  } else if (mAcceptsOwnRows && IsPointInRowArea(mouse.mX, mouse.mY)) {
    step = mouse.mY < top + mRowHeight / 2 ? -1 : (mouse.mY > bottom - mRowHeight / 2 ? 1 : 0);
  }
  if (step != 0) {
    mScrollBar->RefreshLinkedValues();
    mScrollBar->ScrollBy(step);
  }
}

void TListView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  OnDropOnRow(x, y, content, operation, DropRowAt(y));
  if (mAutoScrollOnDrag) {
    StopAutoScroll();
  }
  Invalidate();
}

void TListView::OnDragEnded(TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mAutoScrollOnDrag) {
    StopAutoScroll();
  }
  Invalidate();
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
  return StaticTextWidth(text, mFontRole) > RowAreaWidth() ? text : TString();
}

TString TListView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> mouse = MouseWindowPosition();
  if (!IsPointInRowArea(mouse.mX, mouse.mY)) {
    return TString();
  }
  return RowTooltipText(RowAtPoint(mouse.mX, mouse.mY));
}

// ---- drawing

void TListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (row < 0 || row >= ItemCount()) {
    return;
  }
  const int width = RowAreaWidth() - 4;
  const TString text = AbbreviateTextToWidth(Items()[size_t(row)], width, mFontRole);
  DrawTextInRect(port, {AbsolutePosition().mX + 2, rowTop, width, mRowHeight}, text, 0, textColour, mFontRole);
}

bool TListView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mAlternatingRows && TSkinColors::Instance() && TSkin::Current()) {
    const TPointT<int> origin = AbsolutePosition();
    const int top = RowsTop();
    if (TRectT<int>(origin.mX, top, Width(), origin.mY + Height() - top).Contains(rect)) {
      return true;
    }
  }
  return TFocusRootView::IsCoveredOpaque(rect);
}

void TListView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colours = TSkinColors::Instance();
  TSkin* skin = TSkin::Current();
  if (!colours || !skin) {
    return;
  }
  const TPointT<int> origin = AbsolutePosition();
  const int visible = VisibleRowCount();
  const int areaWidth = RowAreaWidth();
  const int top = RowsTop();
  const int bottom = origin.mY + Height();
  // 1. Background.
  if (mAlternatingRows) {
    TColor line = colours->mMain_Back.Value();
    line.Blend(colours->mBody_Font.Value(), 0.075f);
    int end = top;
    for (int r = 0; r < visible; ++r) {
      const TRectT<int> rect = RowRect(r);
      const int item = mFirstRow + r;
      port.FillRect(rect, item % 2 ? colours->mMain_Back.Value() : colours->mAlternate_Main_Back.Value(), 1.0f);
      port.DrawHorizontalLine({rect.mX, rect.mY}, areaWidth, line, 1.0f);
      end = rect.mY + rect.mHeight;
    }
    if (end < bottom) {
      port.FillRect({origin.mX, end, Width(), bottom - end}, colours->mMain_Back.Value(), 1.0f);
    }
  } else {
    port.FillRect({origin.mX, top, Width(), bottom - top}, ListMainColour(mBackgroundColorIndex), 1.0f);
  }
  // 2. The rows' clip.
  const TRectT<int> savedClip = port.ClipRect();
  port.IntersectClipRect(RowsRect());
  // 3. Selection bars, one per run of consecutive rows.
  const bool focused = IsInFocusChain();
  const int barExtra = mRowHeight % 2 ? 1 : 0;
  for (size_t i = 0; i < mSelection.size();) {
    size_t j = i;
    while (j + 1 < mSelection.size() && mSelection[j + 1] == mSelection[j] + 1) {
      ++j;
    }
    const TRectT<int> first = RowRect(mSelection[i] - mFirstRow);
    const TRectT<int> last = RowRect(mSelection[j] - mFirstRow);
    const TRectT<int> bar{first.mX, first.mY, TextColumnWidth(), last.mY + last.mHeight - first.mY + barExtra};
    if (focused) {
      skin->DrawSelectionBox(port, bar, TString(), 0, 1.0f);
    } else {
      skin->DrawStandBySelectionBox(port, bar, TString(), 0, 1.0f);
    }
    i = j + 1;
  }
  // 4. Rows.
  for (int drawn = 0, row = mFirstRow; drawn < visible && row < ItemCount(); ++drawn, ++row) {
    TColor text, back;
    if (IsRowSelected(row)) {
      text = focused ? colours->mSelection_Font.Value() : colours->mStandBy_Selection_Font.Value();
      back = focused ? colours->mSelection_Back.Value() : colours->mStandBy_Selection_Back.Value();
    } else if (mAlternatingRows) {
      text = row % 2 ? colours->mMain_Font.Value() : colours->mAlternate_Main_Font.Value();
      back = row % 2 ? colours->mMain_Back.Value() : colours->mAlternate_Main_Back.Value();
    } else {
      text = ListMainColour(mTextColorIndex);
      back = ListMainColour(mBackgroundColorIndex);
    }
    DrawRowText(port, RowRect(row - mFirstRow).mY, row, text, back);
  }
  port.SetClipRect(savedClip);
  // 5. Drop indicator.
  TDragContent* content = CurrentDragContent();
  if (content && IsDragAndDropRunning() && MainFrame() && content->CurrentTarget() == this &&
      (content->Source() != this || OwnSourceDropAllowed(content))) {
    const TPointT<int> mouse = MouseWindowPosition();
    if (AcceptsDrop(mouse.mX, mouse.mY, content, kDragMove)) {
      const int row = DropRowAt(mouse.mY);
      const int y = RowRect(row - mFirstRow).mY;
      skin->DrawSelectionBox(port, {origin.mX + 2, y - 1, areaWidth, 4}, TString(), 0, 1.0f);
    }
  }
  // 6.
  DrawOverRows(port);
}
