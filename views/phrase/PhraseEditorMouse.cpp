// The phrase editor's mouse: hit tests, cell and row selection, placing the cursor, dragging a
// block to move or copy it within or between phrases, dropping a column from the header,
// auto-scrolling while dragging, the pointer shapes and the drop feedback.

#include "app/graphics/surface/Surface.h"
#include "app/windows/Cursor.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/pattern/PatternClipboard.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseDragContents.h"
#include "views/phrase/InstrumentPhraseEditorContentScrollerView.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorHeaderView.h"
#include "views/phrase/InstrumentPhraseEditorLineNumbers.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>

namespace {
namespace phrase_editor_mouse {

// Translates window positions into lines, columns and sub-columns, and builds selecting, cursor
// placement and drag and drop on those hit tests. A press starts a selection or, inside an
// existing one, leaves it alone so that it can be dragged; moves then extend it or create the drag
// content, and the release decides whether it was a plain click. The selection mode and
// mDragCompleted carry this state between the button handlers and are reset when the mouse capture
// ends. The timer adds pointer shapes and scrolling, while drag moves store the target that the
// two drawing methods show.
constexpr int kModeIdle = 0;
// The numeric order matters: a value below kModeRows means that the kind of selection is still
// undecided, and one from kModeRows up that it is settled.
constexpr int kModePressPending = 1;
constexpr int kModeRows = 2;
constexpr int kModeGrid = 3;
constexpr int kCursorDefault = 0;
constexpr int kCursorMove = 3;
constexpr int kCursorCopy = 4;
constexpr int kDropMarkerWidth = 3;

bool Preference(TObservableBaseType<bool> TPatternEditorPrefs::*member) {
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  // Without a preferences object each option reads as off.
  return prefs && (prefs->*member).Value();
}

bool IsOfType(const TDragContent* content, const char16_t* type) {
  return content && content->ContentType() == TString(type);
}

bool SameRange(const TPatternSelection& a, const TPatternSelection& b) {
  // Two unset ranges count as equal whatever their fields hold; the fields are compared only when
  // both are set.
  return a.IsSet() == b.IsSet() && (!a.IsSet() || a.Equals(b));
}

}  // namespace phrase_editor_mouse
}  // namespace

using namespace phrase_editor_mouse;

// ---- hit tests

int TInstrumentPhraseEditorView::RowAtY(int y) const {
  // The result can equal the number of lines, one past the last. Selecting and placing the cursor
  // reduce it to the last line, while a drop uses it to notice a target below the end.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return 0;
  }
  const TInstrumentPhraseEditorContentView& grid = *mContentView;
  const int rowHeight = grid.RowHeight();
  int top = grid.AbsolutePosition().mY;
  int row = (y - top) / rowHeight;
  // Integer division rounds towards zero, which would put points just above the grid into row 0.
  // With the top at 100 and rows of 20, y = 95 gives -((5 + 19) / 20) = -1 instead.
  if (y < top) {
    row = -((top - y + rowHeight - 1) / rowHeight);
  }
  // The cursor row can have a height of its own, which shifts the rows below it. With the top at
  // 0, rows of 20, a cursor row of 30 and 5 rows above it, y = 125 first gives row 6; less the
  // extra 10 it is 115 / 20 = 5, still the cursor row.
  if (row > grid.RowsAbove()) {
    top += grid.CursorRowHeight() - rowHeight;
    row = (y - top) / rowHeight;
  }
  return std::clamp(CurrentLine() + row - grid.RowsAbove(), 0, phrase->NumberOfLines());
}

bool TInstrumentPhraseEditorView::IsInNoteColumns(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  const int width = mContentView->NoteColumnWidthPx();
  if (!phrase || width <= 0) {
    return false;
  }
  const int offset = x - mContentView->AbsolutePosition().mX;
  // A point left of the grid counts as being in the note columns. The width was checked above, so
  // the division cannot be by zero.
  return offset < 0 || offset / width < phrase->VisibleNoteColumns();
}

int TInstrumentPhraseEditorView::NoteColumnAtX(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  const int width = mContentView->NoteColumnWidthPx();
  if (!phrase || width <= 0) {
    return 0;
  }
  const int offset = x - mContentView->AbsolutePosition().mX;
  return std::clamp(offset < 0 ? 0 : offset / width, 0, phrase->VisibleNoteColumns() - 1);
}

int TInstrumentPhraseEditorView::NoteSubColumnAtX(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return 0;
  }
  const TInstrumentPhraseEditorContentView& grid = *mContentView;
  // Starts at the right edge of the note part, so a point before it is on sub-column 0. From
  // there, left moves on to the right edge of each visible part in turn.
  int left = grid.AbsolutePosition().mX + grid.ColumnLeftPx(NoteColumnAtX(x)) + grid.NotePartWidthPx();
  if (x < left) {
    return 0;
  }
  int subColumn = 1;
  // The order must be that in which the parts stand in a column, as it yields the sub-column
  // numbers. Hidden parts use up neither width nor numbers: with the instrument hidden and volume
  // shown, volume starts at 1.
  const bool values[] = {phrase->InstrumentColumnIsVisible(), phrase->VolumeColumnIsVisible(),
                         phrase->PanningColumnIsVisible(), phrase->DelayColumnIsVisible()};
  for (const bool shown : values) {
    if (!shown) {
      continue;
    }
    left += grid.ValuePartWidthPx();
    if (x < left) {
      // A hit gives the first digit of a two-digit part, never its second.
      return subColumn;
    }
    subColumn += 2;
  }
  // The effect has a number half and a value half. With all four value parts visible these start
  // at 9 and 11.
  if (phrase->SampleEffectsColumnIsVisible()) {
    left += grid.SampleEffectHalfWidthPx();
    if (x >= left) {
      subColumn += 2;
    }
  }
  // A point right of the last part ends up one past the last number, for example 5 after two value
  // parts without effects; the clamp brings it back into the column.
  return std::clamp(subColumn, 0, phrase->NoteColumnSubColumns() - 1);
}

int TInstrumentPhraseEditorView::EffectColumnAtX(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  const int width = mContentView->EffectColumnWidthPx();
  if (!phrase || width <= 0 || phrase->VisibleEffectColumns() == 0) {
    return 0;
  }
  // Measured from the first effect column, which follows the visible note columns in the shared
  // numbering. The result counts effect columns alone, from 0.
  const int offset =
      x - mContentView->AbsolutePosition().mX - mContentView->ColumnLeftPx(phrase->VisibleNoteColumns());
  return std::clamp(offset < 0 ? 0 : offset / width, 0, phrase->VisibleEffectColumns() - 1);
}

int TInstrumentPhraseEditorView::EffectSubColumnAtX(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return 0;
  }
  const int column = phrase->VisibleNoteColumns() + EffectColumnAtX(x);
  const int left = mContentView->AbsolutePosition().mX + mContentView->ColumnLeftPx(column);
  // 0 is the first digit of the effect number and 2 the first digit of its value.
  return x - left < mContentView->SampleEffectHalfWidthPx() ? 0 : 2;
}

int TInstrumentPhraseEditorView::ColumnAtX(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return 0;
  }
  const TRectT<int> scroller = mScroller->AbsoluteRect();
  // Columns share one numbering, notes first: with 4 note and 2 effect columns, the second effect
  // column is 5, which is also the last. Points beyond the scroller map to the nearest end, so a
  // selection dragged outside reaches the edge.
  const int last = phrase->VisibleNoteColumns() + phrase->VisibleEffectColumns() - 1;
  if (x < scroller.mX) {
    return 0;
  }
  if (x >= scroller.mX + scroller.mWidth) {
    return last;
  }
  if (IsInNoteColumns(x) || phrase->VisibleEffectColumns() == 0) {
    return NoteColumnAtX(x);
  }
  return phrase->VisibleNoteColumns() + EffectColumnAtX(x);
}

std::array<int, 2> TInstrumentPhraseEditorView::CellAtX(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  const int column = ColumnAtX(x);
  if (!phrase || column < phrase->VisibleNoteColumns()) {
    // The second element is numbered within the kind of column found, so it has meaning only
    // together with the first.
    return {column, NoteSubColumnAtX(x)};
  }
  return {column, EffectSubColumnAtX(x)};
}

void TInstrumentPhraseEditorView::MoveCursorToPoint(int x, int y, bool moveLine) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  const TRectT<int> scroller = mScroller->AbsoluteRect();
  const TRectT<int> header = mHeader->AbsoluteRect();
  // Positions on the header or outside the scroller leave the cursor alone; the hit tests would
  // otherwise clamp them to a cell at the edge.
  if (x < scroller.mX || x >= scroller.mX + scroller.mWidth || y < header.mY + header.mHeight ||
      y >= scroller.mY + scroller.mHeight) {
    return;
  }
  if (IsInNoteColumns(x) || phrase->VisibleEffectColumns() == 0) {
    phrase->SetCursorInNoteColumn(NoteColumnAtX(x), NoteSubColumnAtX(x));
  } else {
    phrase->SetCursorInEffectColumn(EffectColumnAtX(x), EffectSubColumnAtX(x));
  }
  // Outside edit mode a caller can move just the column and leave the current line as it is, as a
  // single click does.
  if (moveLine || IsEditModeOn()) {
    SetCurrentLine(std::min(RowAtY(y), phrase->NumberOfLines() - 1), 1);
  }
}

bool TInstrumentPhraseEditorView::IsPointInSelection(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  const TPatternSelection& selection = GetSelection();
  if (!phrase || !selection.IsSet()) {
    return false;
  }
  const TRectT<int> scroller = mScroller->AbsoluteRect();
  const TRectT<int> header = mHeader->AbsoluteRect();
  // Needed before the hit tests, which clamp: a point beyond the right edge would map to the last
  // column and could seem to lie in the selection.
  if (x < scroller.mX || x >= scroller.mX + scroller.mWidth || y < header.mY + header.mHeight ||
      y >= scroller.mY + scroller.mHeight) {
    return false;
  }
  const std::array<int, 2> cell = CellAtX(x);
  return selection.Contains(0, RowAtY(y), cell[0], cell[1]);
}

// ---- selecting

void TInstrumentPhraseEditorView::SelectToPoint(int x, int y, bool extend, bool fine) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase || phrase->NumberOfLines() <= 0) {
    return;
  }
  TPatternSelection& selection = GetSelection();
  const int line = std::min(RowAtY(y), phrase->NumberOfLines() - 1);
  const std::array<int, 2> cell = CellAtX(x);
  // -1 stands for the whole column; with Alt the exact sub-column limits the selection.
  const int position = fine ? cell[1] : -1;
  // Sets a new anchor unless a selection is being dragged or extended. An extension without an
  // existing selection therefore begins one here.
  if (!((IsMouseSelectionRunning() || extend) && selection.IsSet())) {
    selection.Begin(*phrase, 0, line, cell[0], position);
  }
  if (mMouseSelectionMode < kModeRows) {
    const int gridLeft = mLeftLineNumbers->AbsolutePosition().mX + mLeftLineNumbers->Width();
    const int gridRight = mRightLineNumbers->AbsolutePosition().mX;
    // The first call of a gesture settles its kind by where x lies: between the line numbers the
    // cells are selected, on or beyond them whole rows. Later calls keep the choice, so the
    // pointer may cross over without changing it.
    mMouseSelectionMode = x >= gridLeft && x < gridRight ? kModeGrid : kModeRows;
  }
  selection.Extend(*phrase, 0, line, cell[0], position);
  if (mMouseSelectionMode == kModeRows) {
    // The rows are widened to the full width, but the anchor is carried over, so the next Extend
    // still measures from the row that was pressed.
    const TPatternSelection anchor = selection;
    selection.SelectTracks(*phrase, 0, 0, selection.mFirstRow, selection.mLastRow);
    selection.mAnchorRow = anchor.mAnchorRow;
    selection.mAnchorColumn = anchor.mAnchorColumn;
    selection.mAnchorPosition = anchor.mAnchorPosition;
  }
  mContentView->Invalidate();
}

// ---- the button handlers

void TInstrumentPhraseEditorView::OnCaptureStarted(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragCompleted = false;
  mSelectionClearedByDoubleClick = false;
}

void TInstrumentPhraseEditorView::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragCompleted = false;
  mSelectionClearedByDoubleClick = false;
  // The next press has to settle its kind of selection anew.
  mMouseSelectionMode = kModeIdle;
}

bool TInstrumentPhraseEditorView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!GetPhrase() || (!IsMouseSelectionRunning() && !IsPointInGrid(x, y))) {
    return false;
  }
  // Auto-repeats and presses during a running selection or after a drag are reported as handled
  // but change nothing.
  if ((modifiers & kMouseAutoRepeat) || mDragCompleted || IsMouseSelectionRunning()) {
    return true;
  }
  const bool shift = (modifiers & kMouseShift) != 0;
  // A press inside the selection must not replace it, since it may be the start of a drag; with
  // Shift it extends the selection instead.
  if (GetSelection().IsSet() && IsPointInSelection(x, y) && !shift) {
    return false;
  }
  ShowStatusMessage(TString(u"Hold down modifiers: SHIFT to extend, ALT for more granular selections."), 0);
  SelectToPoint(x, y, shift, (modifiers & kMouseAlt) != 0);
  if (Preference(&TPatternEditorPrefs::mSingleClickNavigationInPatternEditor)) {
    // Overrides the kind that SelectToPoint has just settled, so the first drag decides it again,
    // and a release without a drag can be taken as a click.
    mMouseSelectionMode = kModePressPending;
  }
  // Kept for the release, which compares it with the selection of that moment to tell a click from
  // a dragged selection.
  mPressSelection = GetSelection();
  return true;
}

bool TInstrumentPhraseEditorView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!GetPhrase() || (!IsMouseSelectionRunning() && !IsPointInGrid(x, y) && !HasMouseCapture())) {
    return false;
  }
  if (mDragCompleted) {
    return true;
  }
  const bool shift = (modifiers & kMouseShift) != 0;
  const bool alt = (modifiers & kMouseAlt) != 0;
  const TPointT<int> press = CapturePoint();
  // The test uses the point of the press, not the present one: what was grabbed decides between
  // moving the block and selecting.
  if (!shift && GetSelection().IsSet() && IsPointInSelection(press.mX, press.mY)) {
    // A block drag needs the instant preference, a long press or Control. Without one of these,
    // dragging from inside the selection selects instead.
    if (!IsMouseSelectionRunning() && !IsDragAndDropRunning() &&
        (Preference(&TPatternEditorPrefs::mInstantDragAndDropInPatternEditor) || IsLongPress(x, y) ||
         (modifiers & kMouseControl))) {
      const TPtr<TDragContent> content = CreateSelectionDragContent(press.mX, press.mY);
      SetCurrentDragContent(content.Get());
    } else {
      SelectToPoint(x, y, shift, alt);
    }
  } else if (IsMouseSelectionRunning() || shift) {
    SelectToPoint(x, y, shift, alt);
  }
  return true;
}

bool TInstrumentPhraseEditorView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!GetPhrase() || !HasMouseCapture()) {
    return false;
  }
  if (mDragCompleted || mSelectionClearedByDoubleClick || (modifiers & (kMouseAutoRepeat | kMouseShift))) {
    return true;
  }
  if (!Preference(&TPatternEditorPrefs::mSingleClickNavigationInPatternEditor) || IsDragAndDropRunning()) {
    return true;
  }
  // A row selection, or a cell selection that has changed since the press, is a finished
  // selection: it stays and the cursor does not move.
  if (mMouseSelectionMode == kModeRows ||
      (mMouseSelectionMode == kModeGrid && !SameRange(GetSelection(), mPressSelection))) {
    return true;
  }
  mMouseSelectionMode = kModeIdle;
  SelectToPoint(x, y, false, (modifiers & kMouseAlt) != 0);
  // SelectToPoint has just settled a kind again, so the mode is set back; otherwise the timer
  // would take the click for a selection in progress and scroll.
  mMouseSelectionMode = kModeIdle;
  MoveCursorToPoint(x, y, false);
  return true;
}

bool TInstrumentPhraseEditorView::OnLeftDoubleClick(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!GetPhrase() || !IsPointInGrid(x, y)) {
    return false;
  }
  if (mDragCompleted) {
    return true;
  }
  MoveCursorToPoint(x, y, true);
  GetSelection().Clear();
  // The release that follows the double click would otherwise select the cell under the pointer
  // again; OnLeftButtonUp tests this flag.
  mSelectionClearedByDoubleClick = true;
  mContentView->Invalidate();
  return true;
}

bool TInstrumentPhraseEditorView::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!GetPhrase() || !HasMouseCapture() || (modifiers & kMouseAutoRepeat)) {
    return false;
  }
  // The cursor moves on the press so that the menu, opened on the release, is built for the column
  // under the pointer: its column transposes depend on the cursor's column.
  MoveCursorToPoint(x, y, false);
  return true;
}

bool TInstrumentPhraseEditorView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!GetPhrase() || !HasMouseCapture() || (modifiers & kMouseAutoRepeat)) {
    return false;
  }
  OpenContextMenu(x, y);
  return true;
}

// ---- dragging a block

int TInstrumentPhraseEditorView::LineTopInRows(int line) const {
  const TInstrumentPhraseEditorContentView& grid = *mContentView;
  if (line <= CurrentLine()) {
    return grid.RowHeight() * line;
  }
  return grid.CursorRowHeight() + grid.RowHeight() * (line - 1);
}

TDragContent* TInstrumentPhraseEditorView::CreateSelectionDragContent(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  const TPatternSelection& selection = GetSelection();
  if (!phrase || !selection.IsSet()) {
    return nullptr;
  }
  const TPtr<TPatternClipboard::TBlockBuffer> block = new TPatternClipboard::TBlockBuffer();
  // The cells are copied when the drag begins, so the drop can clear the source and still paste
  // what was there.
  block->Copy(*phrase, selection, mPhraseEditor->CurrentClipboard().EditMask());
  const TInstrumentPhraseEditorContentView& grid = *mContentView;
  const int firstVisible = CurrentLine() - grid.RowsAbove();
  const int gridTop = grid.AbsolutePosition().mY;
  const int grabY = grid.RowHeight() * firstVisible - gridTop + y - LineTopInRows(selection.mFirstRow);
  const int column = selection.mFirstColumn;
  const int columnWidth =
      column < phrase->VisibleNoteColumns() ? grid.NoteColumnWidthPx() : grid.EffectColumnWidthPx();
  // Measured from the middle of the block's first column, so that the drop snaps to the nearest
  // column. With a left edge of 200 and a width of 80, grabbing at 210 gives -30; an unmoved
  // pointer then tests x = 240, and 40 pixels to the right reach the next column.
  const int grabX = x - grid.AbsolutePosition().mX - grid.ColumnLeftPx(column) - columnWidth / 2;
  const int lastColumn = phrase->VisibleNoteColumns() + phrase->VisibleEffectColumns() - 1;
  // A block across all visible columns has nowhere to go sideways, so its drop changes only the
  // lines.
  const bool wholeWidth = selection.mFirstColumn == 0 && selection.mLastColumn == lastColumn;
  return new TInstrumentPhraseSelectionDragContent(this, phrase, block.Get(), wholeWidth, grabX, grabY);
}

TPatternSelection TInstrumentPhraseEditorView::DropTargetRange(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return DropTargetRangeFor(CurrentDragContent(), x, y);
}

TPatternSelection TInstrumentPhraseEditorView::DropTargetRangeFor(const TDragContent* content, int x,
                                                                  int y) const {
  const TInstrumentPhrase* phrase = GetPhrase();
  const auto* drag = dynamic_cast<const TInstrumentPhraseSelectionDragContent*>(content);
  // The target is this view's selection moved to the pointer, so its size comes from there and no
  // selection means no target.
  TPatternSelection target = GetSelection();
  if (!phrase || !drag || !target.IsSet()) {
    return {};
  }
  const int line = RowAtY(y - drag->GrabY());
  const int columnDelta = drag->IsWholeWidth() ? 0 : ColumnAtX(x - drag->GrabX()) - target.mFirstColumn;
  const int lineDelta = line - target.mFirstRow;
  target.mFirstColumn += columnDelta;
  target.mLastColumn += columnDelta;
  target.mAnchorColumn += columnDelta;
  target.mFirstRow += lineDelta;
  target.mLastRow += lineDelta;
  target.mAnchorRow += lineDelta;
  // Tested on the unclamped rows, so a drop below the last line has no target at all. A block that
  // starts inside the phrase but runs past its end goes on to the clamp.
  if (target.mFirstRow >= phrase->NumberOfLines()) {
    return {};
  }
  target.ClampTo(*phrase);
  return target;
}

int TInstrumentPhraseEditorView::ColumnDropIndex(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ColumnDropIndexFor(CurrentDragContent(), x);
}

int TInstrumentPhraseEditorView::ColumnDropIndexFor(const TDragContent* content, int x) const {
  const TInstrumentPhrase* phrase = GetPhrase();
  const auto* drag = dynamic_cast<const TInstrumentPhraseColumnDragContent*>(content);
  // A column can be dropped only within the phrase it came from; -1 stands for no target.
  if (!phrase || !drag || drag->Phrase() != phrase) {
    return -1;
  }
  const int notes = phrase->VisibleNoteColumns();
  const int all = notes + phrase->VisibleEffectColumns();
  const TRectT<int> scroller = mScroller->AbsoluteRect();
  const int column = x >= scroller.mX + scroller.mWidth ? all : ColumnAtX(x);
  // The index names a gap between columns, so it can be one past the last column. With 4 note and
  // 2 effect columns, a note column goes to gaps 0 to 4 and an effect column to gaps 4 to 6, which
  // keeps the two kinds apart.
  return drag->IsNoteColumn() ? std::clamp(column, 0, notes) : std::clamp(column, notes, all);
}

bool TInstrumentPhraseEditorView::AcceptsDrop(int, int, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!GetPhrase()) {
    return false;
  }
  if (IsOfType(content, TInstrumentPhraseSelectionDragContent::kContentType)) {
    // A block can be moved or copied, a column only moved.
    return operation == kDragMove || operation == kDragCopy;
  }
  return IsOfType(content, TInstrumentPhraseColumnDragContent::kContentType) && operation == kDragMove;
}

void TInstrumentPhraseEditorView::OnDragMove(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOfType(content, TInstrumentPhraseSelectionDragContent::kContentType)) {
    const TPatternSelection target = DropTargetRange(x, y);
    // Redraws only when the target changes, not for every pointer move within the same cell.
    if (!SameRange(target, mDropHighlight)) {
      mDropHighlight = target;
      mContentView->Invalidate();
    }
  } else if (IsOfType(content, TInstrumentPhraseColumnDragContent::kContentType)) {
    const int index = ColumnDropIndex(x);
    if (AssignIfChanged(mColumnDropIndex, index)) {
      mContentView->Invalidate();
    }
  }
}

void TInstrumentPhraseEditorView::ClearDropFeedback() {
  mDropHighlight.Clear();
  mColumnDropIndex = -1;
  mHeader->InvalidateTitles();
  mContentView->Invalidate();
}

void TInstrumentPhraseEditorView::OnDragLeave(int, int, TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClearDropFeedback();
}

void TInstrumentPhraseEditorView::OnDragCompleted(TDragContent*, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragCompleted = false;
  ClearDropFeedback();
}

void TInstrumentPhraseEditorView::OnDragEnded(TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While this is set, the press, drag, release and double-click handlers change nothing, so the
  // rest of the gesture cannot disturb the selection. A new capture, or the end of the present
  // one, clears it.
  mDragCompleted = true;
  ClearDropFeedback();
}

void TInstrumentPhraseEditorView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOfType(content, TInstrumentPhraseSelectionDragContent::kContentType)) {
    DropSelection(content, operation == kDragCopy, x, y);
  } else if (IsOfType(content, TInstrumentPhraseColumnDragContent::kContentType)) {
    DropColumn(content, x);
  }
  ClearDropFeedback();
}

void TInstrumentPhraseEditorView::DropSelection(TDragContent* content, bool copy, int x, int y) {
  auto* drag = dynamic_cast<TInstrumentPhraseSelectionDragContent*>(content);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!drag || !phrase) {
    return;
  }
  // Must be worked out before the selection changes below, because the target is derived from it.
  const TPatternSelection target = DropTargetRangeFor(content, x, y);
  TPatternSelection& selection = GetSelection();
  // A drop below the end clears the selection but neither erases nor pastes, so the block stays
  // where it was.
  if (!target.IsSet() || target.mFirstRow >= phrase->NumberOfLines()) {
    selection.Clear();
    mContentView->Invalidate();
    return;
  }
  const TPatternSubColumnMask mask = mPhraseEditor->CurrentClipboard().EditMask();
  {
    const TManeuverScope step(mSong.Get());
    NameStep(u"Drag&Drop Selection in Phrase");
    // Clearing comes before pasting because the two ranges may overlap: moving rows 4 to 7 to rows
    // 6 to 9, the opposite order would erase the new rows 6 and 7. A block from another phrase is
    // pasted without clearing its source.
    if (!copy && drag->SourcePhrase() == phrase) {
      mPhraseEditor->ClearInPhrase(TInstrumentPhraseEditor::kScopeSelection, selection, mask);
    }
    drag->Block().Paste(*phrase, target.mFirstColumn, target.mFirstRow, mask, false);
  }
  // The selection follows the block, so it can be dragged on from its new place.
  selection = target;
  mContentView->Invalidate();
}

void TInstrumentPhraseEditorView::DropColumn(TDragContent* content, int x) {
  const auto* drag = dynamic_cast<const TInstrumentPhraseColumnDragContent*>(content);
  TInstrumentPhrase* phrase = GetPhrase();
  const int target = ColumnDropIndexFor(content, x);
  if (!drag || !phrase || drag->Phrase() != phrase || target < 0) {
    return;
  }
  const bool note = drag->IsNoteColumn() != 0;
  const int first = note ? 0 : phrase->VisibleNoteColumns();
  // Turns the gap from the shared numbering into the one of the column's own kind: with 4 note
  // columns, gap 5 is gap 1 among the effect columns.
  const int t = target - first;
  int i = drag->ColumnIndex();
  if (t == i) {
    return;
  }
  const TManeuverScope step(mSong.Get());
  const auto swap = [phrase, note](int a, int b) {
    note ? phrase->SwapNoteColumns(a, b) : phrase->SwapEffectColumns(a, b);
  };
  // Swapping neighbours step by step keeps the other columns in order. Column 1 dropped at gap 4
  // swaps with 2 and then 3 and ends at 3, since its own removal closes one gap. Column 3 dropped
  // at gap 1 swaps with 2 and then 1 and ends at 1.
  int end = i;
  if (i < t) {
    for (; i < t - 1; ++i) {
      swap(i, i + 1);
    }
    end = t - 1;
  } else {
    for (; i > t; --i) {
      swap(i, i - 1);
    }
    end = t;
  }
  // The cursor goes to the first sub-column of the dropped column, also when it was dropped at the
  // gap right behind itself and no swap took place.
  if (note) {
    phrase->SetCursorInNoteColumn(end, 0);
  } else {
    phrase->SetCursorInEffectColumn(end, 0);
  }
}

// ---- the timer: pointer shapes and auto-scrolling

void TInstrumentPhraseEditorView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisibleInTree() || !GetPhrase()) {
    return;
  }
  const TDragContent* drag = CurrentDragContent();
  const bool ownDrag = drag && drag->Source() == this;
  int shape = kCursorDefault;
  if (HasMouseCapture() || ownDrag) {
    const TPointT<int> p = MouseWindowPosition();
    const bool buttonDown = TCursor::IsPrimaryButtonDown() || TCursor::IsSecondaryButtonDown();
    // Shows beforehand what dragging from here would do: Control gives the copy shape, a long
    // press the move shape. With the instant preference no wait is involved and the default shape
    // stays.
    if (!IsMouseSelectionRunning() && !Preference(&TPatternEditorPrefs::mInstantDragAndDropInPatternEditor) &&
        buttonDown && GetSelection().IsSet() && IsPointInSelection(p.mX, p.mY)) {
      if (ModifierState() & kMouseControl) {
        shape = kCursorCopy;
      } else if (IsLongPress(p.mX, p.mY)) {
        shape = kCursorMove;
      }
    }
    if (mMouseSelectionMode >= kModeRows || (ownDrag && !IsMouseSelectionRunning())) {
      AutoScroll(p.mX, p.mY);
    }
  }
  // The shape is set only while the pointer is over the view or captured by it, so the view does
  // not override the pointer elsewhere.
  if (Cursor() != shape && (HasMouseCapture() || IsMouseOver())) {
    SetCursor(shape);
  }
}

void TInstrumentPhraseEditorView::AutoScroll(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  const TDragContent* drag = CurrentDragContent();
  const bool selectionDrag = IsOfType(drag, TInstrumentPhraseSelectionDragContent::kContentType);
  const bool columnDrag = IsOfType(drag, TInstrumentPhraseColumnDragContent::kContentType);
  const TRectT<int> scroller = mScroller->AbsoluteRect();
  if (selectionDrag || columnDrag || mMouseSelectionMode == kModeGrid) {
    const bool outside = x < scroller.mX || x >= scroller.mX + scroller.mWidth;
    // Scrolls sideways on every second tick spent outside, which halves the speed. Ticks inside
    // the scroller are not counted.
    if (outside && (++mAutoScrollTicks % 2) == 0) {
      ScrollGrid(x < scroller.mX ? -1 : 1);
    }
  }
  // A dragged column has no target line, so it scrolls sideways only.
  if (columnDrag || (!drag && mMouseSelectionMode != kModeGrid)) {
    return;
  }
  const int gridTop = mContentView->AbsolutePosition().mY;
  const int gridBottom = gridTop + mContentView->Height();
  const int current = CurrentLine();
  if (y < gridTop && current > mContentView->RowsAbove()) {
    SetCurrentLine(current - 1, 1);
  } else if (y >= gridBottom && current + mContentView->RowsBelow() < phrase->NumberOfLines()) {
    SetCurrentLine(current + 1, 1);
  }
  if (selectionDrag && mMouseSelectionMode >= kModeRows) {
    SelectToPoint(x, y, true, (ModifierState() & kMouseAlt) != 0);
  }
}

// ---- drop feedback

void TInstrumentPhraseEditorView::DrawSelectionDropTarget(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mDropHighlight.IsSet() || !GetPhrase()) {
    return;
  }
  // Limits the drawing to the lines around the current one that the grid has room for.
  const int first = CurrentLine() - mContentView->RowsAbove();
  const int last = std::min(NumberOfLines(), CurrentLine() + mContentView->RowsBelow()) + 1;
  const TSkinColors* colours = TSkinColors::Instance();
  mContentView->DrawSelectionRange(port, mDropHighlight, first, last,
                                   colours ? colours->mPattern_Selection.Value() : TColor(), 0.4f);
}

void TInstrumentPhraseEditorView::DrawColumnDropMarker(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  if (mColumnDropIndex < 0 || !phrase) {
    return;
  }
  const int all = phrase->VisibleNoteColumns() + phrase->VisibleEffectColumns();
  const TRectT<int> grid = mContentView->AbsoluteRect();
  // The gap behind the last column has no left edge of its own. With a total width of 400 the
  // offset is 396, and the marker, one pixel further on and 3 wide, covers 397 to 399 and so ends
  // at the right edge.
  const int offset = mColumnDropIndex >= all ? mContentView->TotalWidthPx() - 4
                                             : mContentView->ColumnLeftPx(mColumnDropIndex);
  const TSkinColors* colours = TSkinColors::Instance();
  port.FillRect({grid.mX + 1 + offset, grid.mY, kDropMarkerWidth, grid.mHeight},
                (colours ? colours->mSelection_Back.Value() : TColor()) * 0.85f, 1.0f);
}
