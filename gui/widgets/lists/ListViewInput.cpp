// The list's keys (its own and its search field's), mouse gestures, drags and drops.

#include "gui/widgets/lists/ListView.h"

#include "app/application/TimerDispatcher.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/text/TextField.h"

#include <algorithm>
#include <vector>

namespace {

// Key codes.

constexpr int kListAutoScrollMs = 120;

}  // namespace

// ---- the search field's keys

bool TListView::OnSearchFieldKey(const TKeyboardKey& key, int released, int repeat) {
  // Only the first press of a key counts; releases and repeats are left unhandled.
  if (released || repeat) {
    return false;
  }
  const int modifiers = key.Modifiers();
  const int code = key.KeyCode();
  if (modifiers == 0 && (code == key_code::kReturn || code == key_code::kEscape)) {
    // Ending the edit can run code outside the list, so this reference keeps the list alive for
    // the calls that follow.
    const TPtr<TView> keep = this;
    if (code == key_code::kReturn) {
      mSearchField->EndEditing();
    } else {
      mSearchField->CancelEditing();
    }
    const TRectT<int> rect = AbsoluteRect();
    // The focus goes to the list only if the middle of its area counts as a focus point.
    if (ContainsFocusPoint(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2, 0)) {
      TakeFocus();
    }
    return true;
  }
  if (code == key_code::kTab && (modifiers == 0 || modifiers == TKeyboardKey::kShiftModifier)) {
    TakeFocus();
    // Tabbing out of the field into a list without a selection picks the top row, so the arrow
    // keys have a row to start from.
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
  // The hook comes before all other handling and also sees releases and repeats; returning true
  // ends the key there.
  if (mKeyHook && mKeyHook(*this, key, released, repeat)) {
    return true;
  }
  if (released) {
    return false;
  }
  const int modifiers = key.Modifiers();
  const int code = key.KeyCode();
  if ((modifiers == 0 || modifiers == TKeyboardKey::kShiftModifier) && code == key_code::kTab &&
      IsSearchFieldVisible() && !repeat) {
    mSearchField->BeginEditing();
    return true;
  }
  bool extend = false;
  if (modifiers == 0) {
    extend = false;
  } else if ((modifiers & TKeyboardKey::kShiftModifier) && mMultiSelect) {
    // In a multi-select list Shift alone extends the selection, while Shift with another modifier
    // still moves the cursor but does not extend. A single-select list leaves every key with a
    // modifier unhandled from here on.
    extend = modifiers == TKeyboardKey::kShiftModifier;
  } else {
    return false;
  }
  switch (code) {
    case key_code::kUp:
      MoveCursor(kUp, extend);
      return true;
    case key_code::kDown:
      MoveCursor(kDown, extend);
      return true;
    case key_code::kPrior:
      MoveCursor(kPageUp, extend);
      return true;
    case key_code::kNext:
      MoveCursor(kPageDown, extend);
      return true;
    case key_code::kHome:
      MoveCursor(kHome, extend);
      return true;
    case key_code::kEnd:
      MoveCursor(kEnd, extend);
      return true;
    case key_code::kLeft:
    case key_code::kRight:
      return true;
    case key_code::kReturn:
      if (mSelection.empty()) {
        return false;
      }
      // A held Return is consumed but activates the row only once.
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
  // True tells OnLeftButtonUp that the press has done its work. It is cleared below where the
  // choice has to wait for the release.
  mPressHandled = true;
  if (!IsPointInRowArea(x, y) || (modifiers & kMouseAutoRepeat)) {
    return false;
  }
  const int row = RowAtPoint(x, y);
  if (row < 0) {
    return false;
  }
  // With several rows selected the press changes nothing yet, because OnMouseDrag may still need
  // the whole selection. Without a drag, the release makes the choice.
  if (mSelection.size() >= 2) {
    mPressHandled = false;
  } else if (mSelection.size() == 1 && mMultiSelect && (modifiers & kMouseShift)) {
    // SelectRange gets the lower row first, whichever side of the anchor was clicked: anchor 6 and
    // a click on 2 select 2 to 6. The cursor then goes to the clicked row, 2.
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
  // OnMouseDrag gives up the capture when a drag starts, so the release that ends a drag stops
  // here and leaves the selection alone.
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
    // Set before the activation, so the release that follows a double click does not select the
    // row and report a click again.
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
  // The row is taken from where the button went down, since the pointer may have reached another
  // row by the time the movement counts as a drag.
  const int row = RowAtPoint(LastPressPosition().mX, LastPressPosition().mY);
  if (row < 0) {
    return false;
  }
  // Pressing on a selected row drags the whole selection, pressing elsewhere only that row: with
  // {1, 2, 5} selected, row 2 brings all three and row 4 brings {4}.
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

// A subclass that allows dragging in CanDragRows has to override this as well, because OnMouseDrag
// starts no drag for null.
TPtr<TDragContent> TListView::CreateDragContent(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return nullptr;
}

bool TListView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScrollByWheel(modifiers, -1);
  return true;
}

bool TListView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScrollByWheel(modifiers, 1);
  return true;
}

void TListView::ScrollByWheel(int modifiers, int direction) {
  const bool page = modifiers & (kMouseControl | kMouseAlt | kMouseShift);
  const int rows = page ? VisibleRowCount() : 1;
  mScrollBar->RefreshLinkedValues();
  // The scroll bar counts rows or pixels depending on mScrollByRows. With 10 visible rows of 14
  // pixels, a page is 10 in the first case and 140 in the second.
  mScrollBar->ScrollBy(direction * (mScrollByRows ? rows : rows * mRowHeight));
}

// ---- drop target

bool TListView::OwnSourceDropAllowed(const TDragContent* content) const {
  return content && (content->IsLocalDrag() || mAcceptsOwnRows);
}

int TListView::DropRowAt(int y) const {
  const int row = (y - RowsTop()) / mRowHeight + mFirstRow;
  // The upper bound is ItemCount(), not the last row, so a drop below the rows means the place
  // after them; overrides of OnDropOnRow must not use the row as an index unchecked. With
  // mFirstRow 5 and rows 14 high, 30 pixels below the top gives 30 / 14 + 5 = 7.
  return std::clamp(row, 0, ItemCount());
}

void TListView::OnDragMove(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Drag moves arrive repeatedly, and mAutoScrolling keeps them from adding the timer more than
  // once. Only drags that began in this list scroll it.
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
    // The handler is built from the same object and method as in OnDragMove, so the two places
    // have to change together.
    timers->RemoveTimer(TTimerHandler(static_cast<TView*>(this), &TView::OnTimerTick));
  }
}

void TListView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDragContent* content = CurrentDragContent();
  // An idle tick leaves the timer running; OnDrop and OnDragEnded stop it.
  if (!IsVisibleInTree() || !content || !IsDragAndDropRunning()) {
    return;
  }
  const TPointT<int> mouse = MouseWindowPosition();
  const int top = RowsTop();
  const int bottom = AbsolutePosition().mY + Height();
  int step = 0;
  if (content->IsLocalDrag()) {
    // A local drag scrolls once the pointer is above or below the rows. Other drags scroll inside
    // the list, within half a row of an edge: with rows from 100 to 300 and a height of 14, above
    // 107 or below 293.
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
  // OnDropOnRow is subclass code that may let go of the list, and members are still used after it.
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
