#pragma once

// TInstrumentPhraseEditorContentView: the phrase editor's line grid. It shows the selected
// phrase of the song's selected instrument around a fixed cursor row one third down the view:
// the rows above and below are copies of the renderer's line cache, only the cursor row and
// the lines the player plays now are drawn line by line every frame. It tells the renderer how
// wide every column and part is, keeps one selection per clipboard slot, and keeps the
// horizontal scroll position and the column cursor in step. The lines the player plays come
// through the door to the engine's play positions it is made with.
//
// Widths with A the font's cell advance, in font pixels (the Px forms in view units):
//   note part 3A + 2 with the instrument part, else 3A + 6; value part 2A + 6;
//   sample effect part and effect column 4A + 8; total = columns' sum - 6.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Color.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"
#include "model/pattern/PatternSelection.h"
#include "views/phrase/InstrumentPhraseRenderer.h"

#include <array>
#include <cstdint>
#include <vector>

class TEnginePlayPositions;
class TInstrumentPhrase;
class TKorvaneSong;
class TObservable;
class TPatternFont;
class TPatternLine;
class TPatternLineContainer;
class TPatternMasterFont;
class TScrollerView;

class TInstrumentPhraseEditorContentView : public TView, public TInstrumentPhraseRendererOwner {
public:
  static constexpr int kSelectionSlots = 4;

  TInstrumentPhraseEditorContentView(TKorvaneSong* song, const TPtr<TPatternMasterFont>& masterFont,
                                     const TDoor<TEnginePlayPositions>& playPositions = {});
  ~TInstrumentPhraseEditorContentView() override;

  void Draw(TSurface& port) override;
  void OnUpdate() override;
  void OnResized() override;
  void OnSkinChanged() override;
  void OnFontsChanged() override;
  void OnClipboardChanged() override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;

  // The selected phrase of the song's selected instrument; null without one.
  TInstrumentPhrase* ShownPhrase() const final;
  // ---- the renderer's owner (TInstrumentPhraseRendererOwner)
  TWeakReferenceable* RendererOwnerObject() final { return this; }
  bool IsRendererFocused() const final { return IsInFocusChain(); }
  TInstrumentPhraseRenderer& Renderer() const { return *mRenderer; }
  TPatternFont& Font() const { return *mFont; }

  // ---- selections: the one of the clipboard slot selected now
  TPatternSelection& GetSelection();
  const TPatternSelection& GetSelection() const final;
  // The single cell under the cursor; invalid without a phrase.
  const TPatternSelection& CursorSelection();

  // ---- widths (font pixels) and their view-unit forms
  int CellAdvance() const;
  int NotePartWidth() const final;
  int ValuePartWidth() const;
  int SampleEffectPartWidth() const;
  int SampleEffectHalfWidth() const;
  int EffectColumnWidth() const { return SampleEffectPartWidth(); }
  int NoteColumnWidth() const final;
  int TotalWidth() const final;
  // Columns first .. end - 1 (note columns, then effect columns) less 6; 0 for none.
  int ColumnsWidth(int first, int end) const final;
  int TotalWidthPx() const { return ToViewUnits(TotalWidth()); }
  int ColumnsWidthPx(int first, int end) const { return ToViewUnits(ColumnsWidth(first, end)); }
  int NoteColumnWidthPx() const { return ToViewUnits(NoteColumnWidth()); }
  int NotePartWidthPx() const { return ToViewUnits(NotePartWidth()); }
  int SampleEffectHalfWidthPx() const { return ToViewUnits(SampleEffectHalfWidth()); }
  int EffectColumnWidthPx() const { return ToViewUnits(EffectColumnWidth()); }
  int ValuePartWidthPx() const { return ToViewUnits(ValuePartWidth()); }
  // Where the column starts, from the grid's left edge.
  int ColumnLeftPx(int column) const { return column <= 0 ? 0 : ToViewUnits(ColumnsWidth(0, column) + 6); }

  // ---- rows: H and the taller cursor row, in view units
  int RowHeight() const;
  int CursorRowHeight() const;
  int RowsAbove() const { return mRowsAbove; }
  int RowsBelow() const { return mRowsBelow; }
  // The rows a view of the height shows around the cursor row: {above, below (cursor row
  // included)}; the cursor row sits one third down.
  static std::array<int, 2> RowsAroundCursor(int height, int rowHeight, int cursorRowHeight);
  const std::vector<int>& PlayingLines() const { return mPlayingLines; }
  int RenderedWidth() const { return mRenderedWidth; }

  // ---- operations
  void InvalidateLine(int line);
  void ScrollToCursor();
  void CursorFollowsScroll();
  void UpdateSize();
  void RebindPhrase();
  void SetScroller(TScrollerView* scroller);
  TScrollerView* Scroller() const;
  // Colours the rows of the line window that lie inside the range (the drop target).
  void DrawSelectionRange(TSurface& port, const TPatternSelection& range, int firstLine, int lastLine,
                          const TColor& colour, float opacity);

private:
  int ToViewUnits(int fontPixels) const;
  // The column's span in view units: {start, length}; column 0 spans the whole grid.
  std::array<int, 2> ColumnSpan(int column) const;
  int CursorColumn() const;
  void SetCursorColumn(int column);
  // The top of the line's row, in view units from the grid's top.
  int RowTop(int line) const;
  void ClampSelection();
  void ObservePhrase(TInstrumentPhrase* phrase, bool observe);
  void OnCursorChanged(TObservable* sender, int code);
  void OnLinesPerBeatChanged(TObservable* sender, int code);
  void OnNumberOfLinesChanged(TObservable* sender, int code);
  void OnColumnsChanged(TObservable* sender, int code);
  void OnSelectedInstrumentChanged(TObservable* sender, int code);
  void OnFontPreferencesChanged(TObservable* sender, int code);
  void OnLookPreferencesChanged(TObservable* sender, int code);
  void OnSkinColoursChanged(TObservable* sender, int code);
  static void OnPhraseLineChanged(void* receiver, TPatternLineContainer* container, int row,
                                  const TPatternLine& oldLine, const TPatternLine& newLine);
  void ObservePreferences(bool observe);

  TPtr<TInstrumentPhraseRenderer> mRenderer;
  TPtr<TPatternFont> mFont;
  std::vector<int> mPlayingLines;
  std::vector<int32_t> mPlayingScratch;
  int mRenderedWidth = 0;
  int mRowsBelow = 18;
  int mRowsAbove = 13;
  int mCursorFollowDepth = 0;
  int mScrollFollowDepth = 0;
  std::array<TPatternSelection, kSelectionSlots> mSelections;
  TPatternSelection mCursorSelection;
  TWeakPtr<TInstrumentPhrase> mBoundPhrase;
  TWeakPtr<TScrollerView> mScroller;
  TWeakPtr<TKorvaneSong> mSong;
  TDoor<TEnginePlayPositions> mPlayPositions;
};
