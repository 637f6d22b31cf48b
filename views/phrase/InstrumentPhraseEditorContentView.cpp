/*
 * Shows the selected phrase as a line grid in which the current line keeps its place and the other
 * lines move past it. Notifications mark the renderer's cache stale and request a repaint; Draw
 * then refreshes the cache and copies rows from it. ShownPhrase looks the phrase up afresh, while
 * mBoundPhrase is the one being observed, so RebindPhrase has to run when the two differ, and
 * until then Draw paints nothing. Two depth counters keep the scroller following the cursor and
 * the cursor following the scroller from setting each other off.
 */
#include "views/phrase/InstrumentPhraseEditorContentView.h"

#include "app/clipboard/Clipboards.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"
#include "views/common/FollowObservables.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/phrase/InstrumentPhraseRenderer.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

TColor MainBack() {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->mMain_Back.Value() : TColor();
}

bool Contains(const std::vector<int>& lines, int line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TInstrumentPhraseEditorContentView::TInstrumentPhraseEditorContentView(
    TKorvaneSong* song, const TPtr<TPatternMasterFont>& masterFont,
    const TDoor<TEnginePlayPositions>& playPositions)
    : mSong(song), mPlayPositions(playPositions) {
  mFont = new TPatternFont(masterFont);
  mRenderer = new TInstrumentPhraseRenderer(mFont, this);
  ObservePreferences(true);
  if (song) {
    song->SelectedInstrumentChangedObservable().AddNotifier(
        this, &TInstrumentPhraseEditorContentView::OnSelectedInstrumentChanged, TObservable::kDeliverDirect);
  }
  mRenderer->InvalidateAll();
  // The phrase already selected sends no notification, so it is bound here by hand.
  RebindPhrase();
  UpdateSize();
}

TInstrumentPhraseEditorContentView::~TInstrumentPhraseEditorContentView() {
  // The bound phrase is released rather than the shown one, because it is the one that holds the
  // callbacks to this view.
  ObservePhrase(mBoundPhrase.Get(), false);
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorContentView::OnSelectedInstrumentChanged);
  }
  ObservePreferences(false);
  mRenderer->SetContainer(nullptr);
}

void TInstrumentPhraseEditorContentView::ObservePreferences(bool observe) {
  TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  if (!prefs) {
    return;
  }
  using TSelf = TInstrumentPhraseEditorContentView;
  FollowObservables({&prefs->mPatternVSpacing, &prefs->mPatternHSpacing, &prefs->mPatternFont}, observe, this,
                    &TSelf::OnFontPreferencesChanged, TObservable::kDeliverDirect);
  FollowObservables({&prefs->mHideZeroPatternEffects, &prefs->mSyntaxHighlightingInPattern}, observe, this,
                    &TSelf::OnLookPreferencesChanged, TObservable::kDeliverDirect);
}

// Null when the song, its selected instrument or the selected phrase is missing. The answer is not
// stored, so it can already differ from mBoundPhrase before RebindPhrase has run.
TInstrumentPhrase* TInstrumentPhraseEditorContentView::ShownPhrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneSong* song = mSong.Get();
  const TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  return instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
}

// ---- selections

TPatternSelection& TInstrumentPhraseEditorContentView::GetSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TClipboardGlobals* clipboards = TClipboardGlobals::Instance();
  // Each clipboard slot has its own selection, and the slot number is clamped because it indexes
  // the array. A reference kept while the slot changes still points at the old slot's selection.
  const int slot = clipboards ? std::clamp(clipboards->SelectedSlot(), 0, kSelectionSlots - 1) : 0;
  return mSelections[static_cast<std::size_t>(slot)];
}

const TPatternSelection& TInstrumentPhraseEditorContentView::GetSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The cast is harmless because the other overload just picks an element and changes nothing.
  return const_cast<TInstrumentPhraseEditorContentView*>(this)->GetSelection();
}

// Rebuilds one shared member on each call, so a reference from an earlier call shows the newer
// cursor field. Without a phrase the selection comes back cleared, with both tracks at -1.
const TPatternSelection& TInstrumentPhraseEditorContentView::CursorSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCursorSelection.Clear();
  mCursorSelection.mFirstTrack = mCursorSelection.mLastTrack = -1;
  if (const TInstrumentPhrase* phrase = ShownPhrase()) {
    const int column = CursorColumn();
    const int subColumn = phrase->IsCursorInNoteColumn() ? phrase->CursorNoteSubColumn()
                                                         : phrase->CursorEffectSubColumn();
    mCursorSelection.SelectField(*phrase, column, subColumn);
    // The current line is passed as both first and last row, which makes the range one row high.
    mCursorSelection.SelectFieldRows(*phrase, column, subColumn, phrase->mCurrentLine.Value(),
                                     phrase->mCurrentLine.Value());
  }
  return mCursorSelection;
}

// Clamps the active slot only; a slot that becomes active later needs its own clamp, which
// OnClipboardChanged gives.
void TInstrumentPhraseEditorContentView::ClampSelection() {
  if (const TInstrumentPhrase* phrase = ShownPhrase()) {
    GetSelection().ClampTo(*phrase);
  }
}

// ---- widths

int TInstrumentPhraseEditorContentView::CellAdvance() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mFont->MasterFont()->CellAdvance();
}

// The width methods without a Px suffix count font pixels. With a cell advance of 8 the note part
// is 30 wide alone, or 26 when the instrument value follows it closely.
int TInstrumentPhraseEditorContentView::NotePartWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = ShownPhrase();
  return phrase && phrase->InstrumentColumnIsVisible() ? 3 * CellAdvance() + 2 : 3 * CellAdvance() + 6;
}

int TInstrumentPhraseEditorContentView::ValuePartWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return 2 * CellAdvance() + 6;
}

int TInstrumentPhraseEditorContentView::SampleEffectPartWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return 4 * CellAdvance() + 8;
}

int TInstrumentPhraseEditorContentView::SampleEffectHalfWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Two halves of 18 at an advance of 8 make 36 of the 40 in SampleEffectPartWidth; the other 4
  // are spacing.
  return 2 * CellAdvance() + 2;
}

int TInstrumentPhraseEditorContentView::NoteColumnWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = ShownPhrase();
  if (!phrase) {
    return 3 * CellAdvance() + 6;
  }
  // The 5-cell case is the narrower note part plus one value part: at an advance of 8, 26 + 22 =
  // 48. With volume and delay shown as well the column is 48 + 2 * 22 = 92, and sample effects
  // bring it to 132.
  int width = phrase->InstrumentColumnIsVisible() ? 5 * CellAdvance() + 8 : 3 * CellAdvance() + 6;
  const int values = int(phrase->VolumeColumnIsVisible()) + int(phrase->PanningColumnIsVisible()) +
                     int(phrase->DelayColumnIsVisible());
  width += values * ValuePartWidth();
  if (phrase->SampleEffectsColumnIsVisible()) {
    width += SampleEffectPartWidth();
  }
  return width;
}

// The range is half open and counts the visible note columns first, then the effect columns. An
// empty range or a missing phrase gives 0.
int TInstrumentPhraseEditorContentView::ColumnsWidth(int first, int end) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = ShownPhrase();
  if (!phrase || end <= first) {
    return 0;
  }
  const int noteColumns = phrase->VisibleNoteColumns();
  int width = 0;
  for (int column = first; column < end; ++column) {
    width += column < noteColumns ? NoteColumnWidth() : EffectColumnWidth();
  }
  // The 6 pixel gap after the last column is left out. Two note columns of 30 measure 54, and
  // whoever wants the start of the next column has to add the 6 back.
  return width - 6;
}

int TInstrumentPhraseEditorContentView::TotalWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = ShownPhrase();
  return phrase ? ColumnsWidth(0, phrase->VisibleNoteColumns() + phrase->VisibleEffectColumns()) : 0;
}

int TInstrumentPhraseEditorContentView::ToViewUnits(int fontPixels) const {
  const double scale = mFont->MasterFont()->Scale().Quotient();
  // 45 font pixels at a scale of 1.5 become 30 view units; a scale that is not positive leaves the
  // number as it is.
  return scale > 0.0 ? static_cast<int>(std::lround(fontPixels / scale)) : fontPixels;
}

// ---- rows

int TInstrumentPhraseEditorContentView::RowHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // At least 1, because the row count is a division by this height.
  return std::max(1, static_cast<int>(std::lround(mFont->MasterFont()->LineHeight())));
}

int TInstrumentPhraseEditorContentView::CursorRowHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::max(1, static_cast<int>(std::lround(mFont->MasterFont()->TallLineHeight())));
}

std::array<int, 2> TInstrumentPhraseEditorContentView::RowsAroundCursor(int height, int rowHeight,
                                                                         int cursorRowHeight) {
  // Adding one row height counts the taller cursor row as a row. For height 400, rows of 20 and a
  // cursor row of 26, 394 / 20 gives 19 rows: 6 above and 13 from the cursor row down. The second
  // number therefore includes the cursor row itself.
  const int rows = rowHeight > 0 ? std::max(0, (height - cursorRowHeight + rowHeight) / rowHeight) : 0;
  return {rows / 3, rows - rows / 3};
}

int TInstrumentPhraseEditorContentView::RowTop(int line) const {
  const TInstrumentPhrase* phrase = ShownPhrase();
  const int current = phrase ? phrase->mCurrentLine.Value() : 0;
  const int cursorTop = mRowsAbove * RowHeight();
  if (line <= current) {
    return cursorTop + (line - current) * RowHeight();
  }
  return cursorTop + CursorRowHeight() + (line - current - 1) * RowHeight();
}

// ---- view overrides

void TInstrumentPhraseEditorContentView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The cached surfaces depend on the width, so a change of height alone keeps them and just
  // recounts the rows.
  if (AssignIfChanged(mRenderedWidth, Width())) {
    mRenderer->ClearCache();
  }
  const std::array<int, 2> rows = RowsAroundCursor(Height(), RowHeight(), CursorRowHeight());
  mRowsAbove = rows[0];
  mRowsBelow = rows[1];
}

void TInstrumentPhraseEditorContentView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // New colours leave the size of the surfaces unchanged, so redrawing the lines is enough; a font
  // change needs ClearCache.
  mRenderer->InvalidateAll();
}

void TInstrumentPhraseEditorContentView::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRenderer->ClearCache();
}

void TInstrumentPhraseEditorContentView::OnClipboardChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClampSelection();
  mRenderer->InvalidateAll();
  Invalidate();
}

void TInstrumentPhraseEditorContentView::OnFocusChanged(TFocusRootView*, TFocusRootView*, bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Focus takes part in choosing a line's colours, so the cached lines are stale although their
  // content is the same.
  mRenderer->InvalidateAll();
  Invalidate();
}

void TInstrumentPhraseEditorContentView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = ShownPhrase();
  // While the renderer still holds another phrase, its cached rows would show the wrong lines.
  if (!phrase || mRenderer->Container() != phrase) {
    return;
  }
  const TRectT<int> area = AbsoluteRect();
  const TRectT<int> savedClip = port.ClipRect();
  // The early return comes before this, so the saved clip is restored on each path that changes
  // it.
  port.IntersectClipRect(area);
  const int rowHeight = RowHeight();
  const int lines = phrase->NumberOfLines();
  const int current = phrase->mCurrentLine.Value();
  const bool focus = IsInFocusChain();
  const TInstrumentPhraseRenderer::TFrame frame(*mRenderer);
  // Every line of the phrase: the rows copied below come from any block of the cache, and an
  // update marks the whole phrase drawn. Unchanged lines cost a comparison, not a redraw.
  if (mRenderer->NeedsUpdate()) {
    mRenderer->Update(lines);
  }
  const int visibleWidth = std::min(area.mWidth, TotalWidthPx());
  // Column backgrounds start 3 pixels left of their column, so this offset puts the first one on
  // the view's left edge.
  const int x = area.mX + 3;
  const TColor back = MainBack();
  // Cached rows in one copy per side, empty rows outside the phrase.
  const auto copyRows = [&](int firstLine, int lastLine) {
    for (int line = firstLine; line <= lastLine; ++line) {
      if (line < 0 || line >= lines) {
        mRenderer->DrawEmptyLine(port, {x, area.mY + RowTop(line)}, visibleWidth, back);
      }
    }
    const int first = std::max(0, firstLine);
    const int last = std::min(lines - 1, lastLine);
    if (first <= last) {
      mRenderer->BlitLines({0, first * rowHeight, visibleWidth, (last - first + 1) * rowHeight}, port,
                           {x, area.mY + RowTop(first)});
    }
  };
  copyRows(current - mRowsAbove, current - 1);
  mRenderer->DrawCenterBarLine(port, {x, area.mY + RowTop(current)}, current, current,
                               phrase->mCursorPosition.Value(), focus);
  // mRowsBelow includes the cursor row, hence the -1.
  copyRows(current + 1, current + mRowsBelow - 1);
  // Playing lines go on top of the copied rows, so this has to follow both copies. The cursor line
  // is skipped because the centre bar already fills its taller row, and the phrase may have become
  // shorter since OnUpdate collected the lines.
  for (const int line : mPlayingLines) {
    if (line != current && line >= current - mRowsAbove && line < current + mRowsBelow && line < lines) {
      mRenderer->DrawLine(port, *phrase, {x, area.mY + RowTop(line)}, line, true, true, false, false, focus);
    }
  }
  // The top of the first row not shown is the bottom of the grid; the strip left below it, and the
  // one to the right of the columns, get the plain background.
  const int bottom = RowTop(current + mRowsBelow);
  if (bottom < area.mHeight) {
    port.FillRect({area.mX, area.mY + bottom, area.mWidth, area.mHeight - bottom}, back, 1.0f);
  }
  if (visibleWidth < area.mWidth) {
    port.FillRect({area.mX + visibleWidth, area.mY, area.mWidth - visibleWidth, area.mHeight}, back, 1.0f);
  }
  port.SetClipRect(savedClip);
}

void TInstrumentPhraseEditorContentView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisibleInTree() || Height() <= 0) {
    return;
  }
  // Asking the renderer here also picks up stale lines for which nobody requested a repaint.
  if (mRenderer->Container() && mRenderer->NeedsUpdate()) {
    Invalidate();
  }
  const TInstrumentPhrase* phrase = ShownPhrase();
  const TEnginePlayPositions* engine = mPlayPositions.Open();
  if (!phrase || !engine) {
    return;
  }
  // Not null at this point, because ShownPhrase finds a phrase only through a live song.
  const TKorvaneSong* song = mSong.Get();
  engine->PhrasePlayPositions(song->mSelectedInstrumentIndex.Value(), phrase->GetIndex(), mPlayingScratch);
  std::vector<int> playing(mPlayingScratch.begin(), mPlayingScratch.end());
  // Sorted and without duplicates, positions such as 7, 3, 7 become 3, 7, so the comparison below
  // ignores order and several voices on one line.
  std::sort(playing.begin(), playing.end());
  playing.erase(std::unique(playing.begin(), playing.end()), playing.end());
  if (playing == mPlayingLines) {
    return;
  }
  // Lines that started playing are repainted first, then those that stopped. Going from 3, 7 to 4,
  // 7 repaints 4 and 3 and leaves 7 alone.
  for (const int line : playing) {
    if (!Contains(mPlayingLines, line)) {
      InvalidateLine(line);
    }
  }
  for (const int line : mPlayingLines) {
    if (!Contains(playing, line)) {
      InvalidateLine(line);
    }
  }
  // The old set is replaced last because both loops still read it.
  mPlayingLines = std::move(playing);
}

// ---- operations

void TInstrumentPhraseEditorContentView::InvalidateLine(int line) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = ShownPhrase();
  if (!phrase) {
    return;
  }
  const int current = phrase->mCurrentLine.Value();
  if (line < current - mRowsAbove || line >= std::min(phrase->NumberOfLines(), current + mRowsBelow)) {
    return;
  }
  const int height = line == current ? CursorRowHeight() : RowHeight();
  // The rectangle reaches 2 units beyond the row on each side, so a row of 20 repaints 24.
  InvalidateRect({-2, RowTop(line) - 2, Width() + 4, height + 4});
}

void TInstrumentPhraseEditorContentView::SetScroller(TScrollerView* scroller) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mScroller = scroller;
}

TScrollerView* TInstrumentPhraseEditorContentView::Scroller() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mScroller.Get();
}

// Numbers the columns across the grid, notes before effects: with 3 visible note columns, effect
// column 1 is column 4. A negative effect column counts as the first one.
int TInstrumentPhraseEditorContentView::CursorColumn() const {
  const TInstrumentPhrase* phrase = ShownPhrase();
  if (!phrase) {
    return 0;
  }
  return phrase->IsCursorInNoteColumn() ? phrase->CursorNoteColumn()
                                        : phrase->VisibleNoteColumns() + std::max(0, phrase->CursorEffectColumn());
}

// The reverse of CursorColumn, except that the cursor lands on the column's first sub-column. The
// column is not checked against the visible count, so callers pass one that exists.
void TInstrumentPhraseEditorContentView::SetCursorColumn(int column) {
  TInstrumentPhrase* phrase = ShownPhrase();
  if (!phrase) {
    return;
  }
  if (column < phrase->VisibleNoteColumns()) {
    phrase->SetCursorInNoteColumn(column, 0);
  } else {
    phrase->SetCursorInEffectColumn(column - phrase->VisibleNoteColumns(), 0);
  }
}

// Answers left edge and width in view units. Column 0 claims the whole width, which makes
// ScrollToCursor return to the far left for it instead of stopping at its own edge.
std::array<int, 2> TInstrumentPhraseEditorContentView::ColumnSpan(int column) const {
  if (column == 0) {
    return {0, TotalWidthPx()};
  }
  return {ColumnsWidthPx(0, column) + 6, ColumnsWidthPx(column, column + 1)};
}

void TInstrumentPhraseEditorContentView::ScrollToCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScrollerView* scroller = mScroller.Get();
  if (mScrollFollowDepth > 0 || !scroller || !ShownPhrase()) {
    return;
  }
  const int visible = scroller->VisibleWidth();
  const int position = scroller->HorizontalPosition();
  // Content that fits needs no scrolling, unless an earlier position is left over and has to be
  // brought back.
  if (visible <= 0 || (scroller->ContentWidth() <= visible && position == 0)) {
    return;
  }
  // Moving the scroller can call CursorFollowsScroll, which returns at once while this is raised;
  // otherwise the scroll would move the cursor that caused it.
  ++mCursorFollowDepth;
  const std::array<int, 2> span = ColumnSpan(CursorColumn());
  if (span[0] < position) {
    scroller->SetHorizontalPosition(span[0], false);
  } else if (span[0] + span[1] > position + visible) {
    // Scrolls just far enough to show the right edge. With 300 visible at position 100, a column
    // at 380 of width 60 ends at 440, so the position becomes 140. A column wider than the view is
    // aligned by its left edge instead.
    scroller->SetHorizontalPosition(span[1] > visible ? span[0] : span[0] + span[1] - visible, false);
  }
  --mCursorFollowDepth;
}

void TInstrumentPhraseEditorContentView::CursorFollowsScroll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollerView* scroller = mScroller.Get();
  const TInstrumentPhrase* phrase = ShownPhrase();
  if (mCursorFollowDepth > 0 || !scroller || !phrase) {
    return;
  }
  // Setting the cursor column below notifies OnCursorChanged, and this keeps its ScrollToCursor
  // from scrolling back.
  ++mScrollFollowDepth;
  const int left = scroller->HorizontalPosition();
  const int right = left + scroller->VisibleWidth();
  const int columns = phrase->VisibleNoteColumns() + phrase->VisibleEffectColumns();
  // Column 0 is handled apart because ColumnsWidthPx gives 0 for an empty range, with no gap to
  // restore.
  const auto leftEdge = [this](int column) { return column == 0 ? 0 : ColumnsWidthPx(0, column) + 6; };
  const auto rightEdge = [this](int column) { return ColumnsWidthPx(0, column + 1); };
  int column = CursorColumn();
  const int start = column;
  // Steps right until the column's left edge is in view, but not past the last column.
  while (leftEdge(column) < left && column + 1 < columns) {
    ++column;
  }
  const bool movedRight = column != start;
  // Tried only if the first loop did not move. In a view narrower than a column both edges can be
  // hidden, and the second loop would undo the first.
  while (!movedRight && rightEdge(column) > right && column > 0) {
    --column;
  }
  // Setting an unchanged column would still throw the cursor back to sub-column 0.
  if (column != start) {
    SetCursorColumn(column);
  }
  --mScrollFollowDepth;
}

void TInstrumentPhraseEditorContentView::UpdateSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ShownPhrase()) {
    // The new width has to be in place before ScrollToCursor compares the content with the visible
    // part. Without a phrase the old size stays.
    SetSize(TotalWidthPx(), Height());
    ScrollToCursor();
  }
}

void TInstrumentPhraseEditorContentView::RebindPhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = ShownPhrase();
  // The old phrase is released before mBoundPhrase is overwritten, since that member is the record
  // of where the callbacks are. Rebinding the same phrase skips this but still clamps, redraws and
  // resizes.
  if (phrase != mBoundPhrase.Get()) {
    ObservePhrase(mBoundPhrase.Get(), false);
    mBoundPhrase = phrase;
    ObservePhrase(phrase, true);
    mRenderer->SetContainer(phrase);
  }
  ClampSelection();
  mRenderer->InvalidateAll();
  UpdateSize();
  Invalidate();
}

// Adding and removing share one list, so an observable added here is also released. A null phrase
// is accepted, as RebindPhrase passes one when nothing is selected or bound.
void TInstrumentPhraseEditorContentView::ObservePhrase(TInstrumentPhrase* phrase, bool observe) {
  if (!phrase) {
    return;
  }
  using TSelf = TInstrumentPhraseEditorContentView;
  // The depth counters cover only notifications that arrive before they drop again, so a delayed
  // delivery of the cursor observables would slip past them.
  constexpr TObservable::TNotifierMode kDirect = TObservable::kDeliverDirect;
  FollowObservables({&phrase->mCurrentLine, &phrase->mCursorPosition}, observe, this, &TSelf::OnCursorChanged, kDirect);
  FollowObservable(phrase->mLinesPerBeat, observe, this, &TSelf::OnLinesPerBeatChanged, kDirect);
  FollowObservable(phrase->mNumberOfLines, observe, this, &TSelf::OnNumberOfLinesChanged, kDirect);
  FollowObservables({&phrase->mVisibleNoteColumns, &phrase->mVisibleEffectColumns, &phrase->mInstrumentColumnIsVisible,
                     &phrase->mVolumeColumnIsVisible, &phrase->mPanningColumnIsVisible, &phrase->mDelayColumnIsVisible,
                     &phrase->mSampleEffectsColumnIsVisible},
                    observe, this, &TSelf::OnColumnsChanged, kDirect);
  if (observe) {
    phrase->AddLineChangeCallback(this, &TSelf::OnPhraseLineChanged);
  } else {
    phrase->RemoveLineChangeCallback(this, &TSelf::OnPhraseLineChanged);
  }
}

// The cache stays valid: the cursor row is drawn directly, and the cached rows are merely copied
// to other places.
void TInstrumentPhraseEditorContentView::OnCursorChanged(TObservable*, int) {
  ScrollToCursor();
  Invalidate();
}

void TInstrumentPhraseEditorContentView::OnLinesPerBeatChanged(TObservable*, int) {
  // No line's content changed, so comparing lines would find nothing to redraw; the whole cache is
  // marked instead.
  mRenderer->InvalidateAll();
  Invalidate();
}

void TInstrumentPhraseEditorContentView::OnNumberOfLinesChanged(TObservable*, int) {
  // A shortened phrase can leave the selection reaching past its last line.
  ClampSelection();
  Invalidate();
}

void TInstrumentPhraseEditorContentView::OnColumnsChanged(TObservable*, int) {
  // A hidden column can take selected fields with it, so the selection is clamped before anything
  // is drawn with it.
  ClampSelection();
  mRenderer->InvalidateAll();
  UpdateSize();
  Invalidate();
}

void TInstrumentPhraseEditorContentView::OnSelectedInstrumentChanged(TObservable*, int) { RebindPhrase(); }

void TInstrumentPhraseEditorContentView::OnFontPreferencesChanged(TObservable*, int) {
  mRenderer->ClearCache();
  Invalidate();
}

void TInstrumentPhraseEditorContentView::OnLookPreferencesChanged(TObservable*, int) {
  CursorFollowsScroll();
  mRenderer->InvalidateAll();
  Invalidate();
}

// The line number and both versions of the line go unused: a flag is enough, because the renderer
// finds the changed lines by comparing them with its own copies. Reports from a container it does
// not show are dropped.
void TInstrumentPhraseEditorContentView::OnPhraseLineChanged(void* receiver, TPatternLineContainer* container, int,
                                                              const TPatternLine&, const TPatternLine&) {
  auto* self = static_cast<TInstrumentPhraseEditorContentView*>(receiver);
  if (container == self->mRenderer->Container()) {
    self->mRenderer->SetLinesChanged();
    self->Invalidate();
  }
}

void TInstrumentPhraseEditorContentView::DrawSelectionRange(TSurface& port, const TPatternSelection& range,
                                                            int firstLine, int lastLine, const TColor& colour,
                                                            float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = ShownPhrase();
  if (!phrase || !range.IsSet()) {
    return;
  }
  const TRectT<int> area = AbsoluteRect();
  for (int line = firstLine; line <= lastLine; ++line) {
    if (line >= range.mFirstRow && line <= range.mLastRow) {
      // The cursor row is taller, so the normal height would leave a strip of it unmarked.
      const int height = line == phrase->mCurrentLine.Value() ? CursorRowHeight() : RowHeight();
      mRenderer->DrawSelectionBackground(port, *phrase, range, {area.mX + 3, area.mY + RowTop(line)}, height, line,
                                         false, colour, opacity);
    }
  }
}
