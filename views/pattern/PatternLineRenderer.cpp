/*
 * Draws pattern lines as glyph cells and caches them in offscreen surfaces that hold
 * kLinesPerBlock lines each. Update() compares the lines with the copies kept from their last
 * drawing and redraws those that differ or that a mute or selection change touches; BlitLines()
 * then copies strips of the cache to a target. DrawLine() and DrawCenterBarLine() share
 * DrawParts(), which walks the cells and asks callbacks for the colour set and the drawing. The
 * background, cell, separator and selection passes each compute their x positions separately from
 * the same widths, so a layout change has to be made in all of them.
 */
#include "views/pattern/PatternLineRenderer.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternLineContainer.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>

namespace {

// Marks a cell without a syntax colour; SyntaxSet() then returns the plain set as it is.
constexpr int kNoKind = -1;
// The delay cells' kind, passed on like a command class: it gives set 4, or 13 on a highlighted
// line.
constexpr int kDelayKind = 3;
constexpr int kDeviceKind = static_cast<int>(ECommandClass::kDeviceParameter);
// Used for effect numbers the container rejects and for device effects that do not resolve.
constexpr int kUnusedKind = static_cast<int>(ECommandClass::kUnknown);
// The dimmed body colour, the base of the note-column separators.
constexpr float kSeparatorShade = 0.6896551f;

bool SyntaxHighlighting() {
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  return prefs ? prefs->mSyntaxHighlightingInPattern.Value() : true;
}

bool HideZeroEffects() {
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  return prefs ? prefs->mHideZeroPatternEffects.Value() : true;
}

TColor SeparatorColour() {
  const TSkinColors* colours = TSkinColors::Instance();
  const TColor body = colours ? colours->mBody_Back.Value() : TColor();
  const TColor main = colours ? colours->mMain_Back.Value() : TColor();
  TColor shaded = TSkin::Current() ? TSkin::Current()->AdjustBrightness(body, kSeparatorShade) : body;
  shaded.Blend(main, 0.5f);
  return shaded;
}

// The anchor is compared as well, so moving only the anchor counts as a changed selection in
// NeedsUpdate() and Update().
bool SameSelection(const TPatternSelection& a, const TPatternSelection& b) {
  return a.Equals(b) && a.mAnchorTrack == b.mAnchorTrack && a.mAnchorRow == b.mAnchorRow &&
         a.mAnchorColumn == b.mAnchorColumn && a.mAnchorPosition == b.mAnchorPosition;
}

// A coarse test on rows alone. Update() may therefore redraw a line whose selected cells lie in
// another track, which costs time but does not change the result.
bool SelectionRowsContain(const TPatternSelection& selection, int line) {
  return selection.IsSet() && line >= selection.mFirstRow && line <= selection.mLastRow;
}

// The glyphs of the two characters of a volume, panning or effect number.
int CharacterGlyph(char character) { return TPatternFont::GlyphIndex(static_cast<char16_t>(character)); }

}  // namespace

// The font must not be null, since the cell sizes and the drawing methods dereference it without a
// test.
TPatternLineRenderer::TPatternLineRenderer(const TPtr<TPatternFont>& font) : mFont(font) {}

int TPatternLineRenderer::CellHeight() const { return mFont->MasterFont()->CellHeight(); }
int TPatternLineRenderer::CellAdvance() const { return mFont->MasterFont()->CellAdvance(); }

void TPatternLineRenderer::SetContainer(TPatternLineContainer* container) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mContainer, container)) {
    mContainerChanged = true;
  }
}

// Keeps the surfaces and clears the per-line flags too. Update() resets mInvalidateAll even when
// its lineCount stops before the last line; the lines beyond still have a false flag and are drawn
// once a later call reaches them.
void TPatternLineRenderer::InvalidateAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mInvalidateAll = true;
  for (TLineBlock& block : mBlocks) {
    std::fill(std::begin(block.mValid), std::end(block.mValid), false);
  }
}

// Also drops the surfaces, so the next drawing creates them with the current width and cell
// height. InvalidateAll() reuses surfaces at the size they were made with.
void TPatternLineRenderer::ClearCache() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBlocks.clear();
  mInvalidateAll = true;
}

// Returns null both for an index out of range and for a block in which no line has been drawn yet.
TSurface* TPatternLineRenderer::BlockSurface(int block) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return block >= 0 && block < BlockCount() ? mBlocks[size_t(block)].mSurface.Get() : nullptr;
}

// Compares the present state with the mRendered copies that Update() stores at its end. Without a
// container it returns false, matching Update(), which then does nothing.
bool TPatternLineRenderer::NeedsUpdate() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPatternLineContainer* container = mContainer.Get();
  if (!container) {
    return false;
  }
  if (mInvalidateAll || mContainerChanged || mLinesChanged || container->NumberOfLines() != mRenderedLineCount ||
      IsMuted() != mRenderedMuted) {
    return true;
  }
  for (int column = 0; column < kMutedColumns; ++column) {
    if (IsNoteColumnMuted(column) != mRenderedColumnMutes[column]) {
      return true;
    }
  }
  return !SameSelection(Selection(), mRenderedSelection);
}

// Creates the surface when the first line of a block is drawn. The width is at least 1 so that a
// view with no visible width still gets a valid size. The callback captures this, so the surface
// must not outlive the renderer.
TSurface& TPatternLineRenderer::BlockSurfaceForDrawing(TLineBlock& block) {
  if (!block.mSurface) {
    block.mSurface = TGraphPort::Instance()->CreateOffscreenSurface(
        {std::max(1, TotalWidth()), kLinesPerBlock * CellHeight()}, 0, [this]() { OnBlockSurfaceLost(); });
  } else if (!block.mSurface->IsLocked()) {
    block.mSurface->Lock();
  }
  return *block.mSurface;
}

void TPatternLineRenderer::Update(int lineCount) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPatternLineContainer* container = mContainer.Get();
  if (!container) {
    return;
  }
  // mBlocks is empty only before the first Update() with a container and after ClearCache(),
  // because at least one block is kept below.
  const bool redrawAll = mInvalidateAll || mBlocks.empty();
  const int containerLines = container->NumberOfLines();
  // The + 1 covers a partly filled last block. An exact multiple of kLinesPerBlock gives one spare
  // block, and 0 lines give one block; either way line / kLinesPerBlock stays a valid index in the
  // drawing loop.
  const size_t blocksNeeded = size_t(std::max(0, containerLines) / kLinesPerBlock + 1);
  while (mBlocks.size() > blocksNeeded) {
    mBlocks.pop_back();
  }
  while (mBlocks.size() < blocksNeeded) {
    mBlocks.emplace_back();
    mBlocks.back().mFirstLine = int(mBlocks.size() - 1) * kLinesPerBlock;
  }
  for (TLineBlock& block : mBlocks) {
    if (block.mSurface && !block.mSurface->IsLocked()) {
      block.mSurface->Lock();
    }
  }

  const bool muted = IsMuted();
  bool columnMutes[kMutedColumns];
  // A mute change dims or undims whole columns on every line, so it disables the reuse of cached
  // lines for this pass.
  bool mutesChanged = muted != mRenderedMuted;
  for (int column = 0; column < kMutedColumns; ++column) {
    columnMutes[column] = IsNoteColumnMuted(column);
    mutesChanged = mutesChanged || columnMutes[column] != mRenderedColumnMutes[column];
  }
  const TPatternSelection selection = Selection();
  const bool selectionChanged = !SameSelection(selection, mRenderedSelection);
  const bool collapsed = IsCollapsed();
  const bool focus = HasFocus();
  const int height = CellHeight();

  // Only the first lineCount lines are brought up to date, capped at what the container has.
  const int end = std::min(lineCount, containerLines);
  for (int line = 0; line < end; ++line) {
    TLineBlock& block = mBlocks[size_t(line / kLinesPerBlock)];
    const int slot = line % kLinesPerBlock;
    const TPatternLine& current = container->GetLine(line);
    if (!redrawAll) {
      const bool unchanged = block.mValid[slot] && block.mLines[slot] == current && !mutesChanged;
      // Rows of both the old and the new selection are redrawn. When it moves from rows 4-7 to
      // 6-9, rows 4 and 5 must lose the selection colours and rows 8 and 9 must gain them.
      const bool selectionTouches = selectionChanged && (SelectionRowsContain(selection, line) ||
                                                         SelectionRowsContain(mRenderedSelection, line));
      if (unchanged && !selectionTouches && line < mRenderedLineCount) {
        continue;
      }
    }
    TSurface& surface = BlockSurfaceForDrawing(block);
    // The cached picture has the selection but not the play position (playLine is false), so a
    // moving play position does not invalidate the cache.
    DrawLine(surface, *container, {0, slot * height}, line, false, true, muted, collapsed, focus);
    block.mLines[slot] = current;
    block.mValid[slot] = true;
  }

  // Each state that NeedsUpdate() tests must be stored or cleared here; one left out would make it
  // ask for an update again and again.
  mRenderedLineCount = containerLines;
  mInvalidateAll = false;
  mContainerChanged = false;
  mLinesChanged = false;
  mRenderedMuted = muted;
  std::copy(std::begin(columnMutes), std::end(columnMutes), std::begin(mRenderedColumnMutes));
  mRenderedSelection = selection;
  for (TLineBlock& block : mBlocks) {
    if (block.mSurface && block.mSurface->IsLocked()) {
      block.mSurface->Unlock();
    }
  }
}

void TPatternLineRenderer::BlitLines(const TRectT<int>& sourceRect, TSurface& target,
                                     const TPointT<int>& destination) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int blockHeight = kLinesPerBlock * CellHeight();
  if (blockHeight <= 0 || sourceRect.mHeight <= 0) {
    return;
  }
  const int sourceBottom = sourceRect.mY + sourceRect.mHeight;
  for (int index = std::max(0, sourceRect.mY / blockHeight); index < BlockCount(); ++index) {
    // With a negative source y, top becomes 0 for the first block, so the copy starts that much
    // lower and the target rows above it stay untouched.
    const int top = std::max(sourceRect.mY, index * blockHeight);
    const int bottom = std::min(sourceBottom, (index + 1) * blockHeight);
    if (bottom <= top) {
      break;
    }
    TSurface* surface = mBlocks[size_t(index)].mSurface.Get();
    // A block without a surface leaves its stretch of the target as it was; the caller has to have
    // painted something there.
    if (!surface) {
      continue;
    }
    // The lock state is put back as found, so the copy also works for a surface the caller holds
    // locked. If locking fails, the strip is left out.
    const bool wasLocked = surface->IsLocked();
    if (wasLocked || surface->Lock()) {
      target.DeviceBlit({destination.mX, destination.mY + top - sourceRect.mY}, *surface,
                        {sourceRect.mX, top - index * blockHeight, sourceRect.mWidth, bottom - top}, false);
      if (!wasLocked) {
        surface->Unlock();
      }
    }
  }
}

int TPatternLineRenderer::ColourSetOf(int line, bool playLine, bool selected, bool dimmed, bool focus) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int step = HighlightStep();
  const bool highlighted = step > 0 && line % step == 0;
  if (playLine) {
    return selected ? (focus ? 25 : 26) : 24;
  }
  if (selected) {
    return (focus ? 18 : 20) + (highlighted ? 1 : 0);
  }
  if (dimmed) {
    return highlighted ? 23 : 22;
  }
  return highlighted ? 9 : 0;
}

int TPatternLineRenderer::CenterBarSetOf(int line, int column, int subColumn, bool focus) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsInSelection(Selection(), line, column, subColumn)) {
    return focus ? 2 : 3;
  }
  return focus ? 0 : 1;
}

// Only sets 0 and 9 have syntax variants: kind 2 turns 0 into 3 and 9 into 12. Selected, dimmed
// and play position sets pass through, so those states win over syntax colours.
int TPatternLineRenderer::SyntaxSet(int plainSet, int kind) {
  if (kind == kNoKind || (plainSet != 0 && plainSet != 9)) {
    return plainSet;
  }
  return TPatternFont::SyntaxSetOf(kind, plainSet == 9);
}

// -1 widens the question: with subColumn -1 it asks whether the selection touches the column, with
// column -1 as well whether it touches the line in this track. With a real subColumn the
// selection's own Contains() decides.
bool TPatternLineRenderer::IsInSelection(const TPatternSelection& selection, int line, int column,
                                         int subColumn) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int track = SelectionTrackIndex(selection, line, column);
  if (subColumn != -1) {
    return selection.Contains(track, line, column, subColumn);
  }
  const bool inRanges = selection.IsSet() && track >= selection.mFirstTrack && track <= selection.mLastTrack &&
                        line >= selection.mFirstRow && line <= selection.mLastRow;
  if (column == -1 || !inRanges) {
    return inRanges;
  }
  // The column limits apply only in the outer tracks. For a selection over tracks 2-4, track 2
  // counts from mFirstColumn on, track 3 entirely and track 4 up to mLastColumn; within a single
  // track both limits apply.
  const bool first = track == selection.mFirstTrack;
  const bool last = track == selection.mLastTrack;
  if (!first && !last) {
    return true;
  }
  if (first && !last) {
    return column >= selection.mFirstColumn;
  }
  if (last && !first) {
    return column <= selection.mLastColumn;
  }
  return column >= selection.mFirstColumn && column <= selection.mLastColumn;
}

// cellSet receives the part's first sub-column and the cell's own. DrawLine() uses the first, so
// both characters of a pair are selected together; DrawCenterBarLine() uses the second, so the
// cursor can mark one character. Effect columns are numbered on after the note columns.
void TPatternLineRenderer::DrawParts(TSurface& target, const TPatternLineContainer& container,
                                     const TPointT<int>& position, const TPatternLine& line, const TCellSet& cellSet,
                                     const TCellDraw& drawCell,
                                     const std::function<void(const TPointT<int>&, int, int)>& drawNote) const {
  const int a = CellAdvance();
  const int y = position.mY;
  const int noteColumns = container.VisibleNoteColumns();
  const bool midiCommandLine = container.IsMidiCommandLine(line, 0);
  const bool hideZero = HideZeroEffects();
  using TPart = TPatternLineContainer::TNoteColumnPart;

  // Two cells of a part at x; `sub` is the part's first sub-column.
  const auto drawPair = [&](int x, int column, int sub, int firstGlyph, int secondGlyph, int kind) {
    drawCell({x, y}, firstGlyph, cellSet(column, sub, sub, kind));
    drawCell({x + a, y}, secondGlyph, cellSet(column, sub, sub + 1, kind));
  };
  const auto drawHex = [&](int x, int column, int sub, int value, int kind) {
    const TCharacterPair digits = HexByteCharacterPair(value);
    drawPair(x, column, sub, CharacterGlyph(FirstCharacter(digits)), CharacterGlyph(SecondCharacter(digits)), kind);
  };
  // An effect number and amount (sample effect or effect column): number at x and x + A,
  // amount at x + 2A + 2 and x + 3A + 2.
  const auto drawEffect = [&](int x, int column, int numberSub, TCharacterPair number, uint8_t amount, bool hide,
                              int kind) {
    if (hide) {
      drawPair(x, column, numberSub, TPatternFont::kGlyphPlaceholder, TPatternFont::kGlyphPlaceholder, kind);
      drawPair(x + 2 * a + 2, column, numberSub + 2, TPatternFont::kGlyphPlaceholder,
               TPatternFont::kGlyphPlaceholder, kind);
      return;
    }
    // A leading "0" of the number becomes a placeholder, so "05" shows the placeholder and then
    // "5". The amount keeps both of its digits.
    const char first = FirstCharacter(number);
    drawPair(x, column, numberSub, first == '0' ? int(TPatternFont::kGlyphPlaceholder) : CharacterGlyph(first),
             CharacterGlyph(SecondCharacter(number)), kind);
    drawHex(x + 2 * a + 2, column, numberSub + 2, amount, kind);
  };
  const auto volPanGlyphs = [](TCharacterPair value, int& first, int& second) {
    if (value == TPatternLineNoteColumn::kEmptyVolPan) {
      first = second = TPatternFont::kGlyphLowDash;
    } else {
      first = CharacterGlyph(FirstCharacter(value));
      second = CharacterGlyph(SecondCharacter(value));
    }
  };

  // Inside a column x moves by the width of the shown parts, but the next column starts at
  // NoteColumnWidth(), so both must agree. With a cell advance of 8 the note takes 0-23, the
  // instrument starts at 26, the volume at 48 and the next part at 70; without the instrument
  // column the volume starts at 30.
  int columnX = position.mX;
  for (int column = 0; column < noteColumns; ++column) {
    const TPatternLineNoteColumn& note = line.NoteColumn(column);
    int x = columnX;
    drawNote({x, y}, note.mNote, cellSet(column, 0, 0, kNoKind));
    x += 3 * a;
    if (container.InstrumentColumnIsVisible()) {
      x += 2;
      if (note.mInstrument == TPatternLineNoteColumn::kEmptyInstrument) {
        drawPair(x, column, 1, TPatternFont::kGlyphShortDash, TPatternFont::kGlyphShortDash, kNoKind);
      } else {
        drawHex(x, column, 1, note.mInstrument, kNoKind);
      }
      x += 2 * a;
    }
    x += 6;
    int first = 0;
    int second = 0;
    if (container.VolumeColumnIsVisible()) {
      volPanGlyphs(note.mVolume, first, second);
      drawPair(x, column, container.NoteColumnPartStart(TPart::kPartVolume), first, second,
               static_cast<int>(VolumeColumnCommandClass(note.mVolume)));
      x += 2 * a + 6;
    }
    if (container.PanningColumnIsVisible()) {
      volPanGlyphs(note.mPanning, first, second);
      // On a MIDI command line the panning of the last note column and the first effect column are
      // not read as commands, so neither gets a syntax colour.
      const bool midiCommand = midiCommandLine && column == noteColumns - 1;
      drawPair(x, column, container.NoteColumnPartStart(TPart::kPartPanning), first, second,
               midiCommand ? kNoKind : static_cast<int>(PanningColumnCommandClass(note.mPanning)));
      x += 2 * a + 6;
    }
    if (container.DelayColumnIsVisible()) {
      const int sub = container.NoteColumnPartStart(TPart::kPartDelay);
      if (note.mDelay == TPatternLineNoteColumn::kEmptyDelay) {
        drawPair(x, column, sub, TPatternFont::kGlyphMinus, TPatternFont::kGlyphMinus, kDelayKind);
      } else {
        drawHex(x, column, sub, note.mDelay, kDelayKind);
      }
      x += 2 * a + 6;
    }
    if (container.SampleEffectsColumnIsVisible()) {
      const TCharacterPair number = note.mEffectNumber;
      const int kind = number == TPatternLineNoteColumn::kEmptyEffectNumber ? kNoKind
                       : container.IsValidSampleEffectCommand(number) ? static_cast<int>(EffectCommandClass(number))
                                                                       : kUnusedKind;
      // Both number and amount must be empty: an amount entered without a number stays visible.
      const bool hide = hideZero && number == TPatternLineNoteColumn::kEmptyEffectNumber && note.mEffectValue == 0;
      drawEffect(x, column, container.NoteColumnPartStart(TPart::kPartEffectNumber), number, note.mEffectValue, hide,
                 kind);
    }
    columnX += NoteColumnWidth();
  }
  for (int effect = 0; effect < container.VisibleEffectColumns(); ++effect) {
    const TPatternLineEffectColumn& column = line.EffectColumn(effect);
    const bool midiValue = midiCommandLine && effect == 0;
    int kind = kNoKind;
    if (!midiValue && column.mNumber != TPatternLineEffectColumn::kEmptyNumber) {
      kind = container.IsValidEffectColumnCommand(column.mNumber) ? static_cast<int>(EffectCommandClass(column.mNumber))
                                                                  : kUnusedKind;
      // A valid device command still has to resolve for this number; otherwise it is coloured like
      // an unknown one.
      if (kind == kDeviceKind && !IsDeviceEffectResolvable(column.mNumber)) {
        kind = kUnusedKind;
      }
    }
    // The first effect column of a MIDI command line is shown even when it is empty, since zeros
    // there are part of the command.
    const bool hide = hideZero && !midiValue && column.IsEmpty();
    drawEffect(columnX, noteColumns + effect, 0, column.mNumber, column.mValue, hide, kind);
    columnX += EffectColumnWidth();
  }
}

void TPatternLineRenderer::DrawSeparators(TSurface& target, const TPatternLineContainer& container,
                                          const TPointT<int>& position) const {
  const int noteColumns = container.VisibleNoteColumns();
  const bool effectsFollow = container.SampleEffectsColumnIsVisible() && container.VisibleEffectColumns() > 0;
  const TColor colour = SeparatorColour();
  int x = position.mX;
  for (int column = 0; column < noteColumns; ++column) {
    x += NoteColumnWidth();
    // Leaves out the line in one case only: a single note column with no separated effects after
    // it. The line sits at x - 4, the last pixel column of this column's background, because the
    // next background starts at x - 3.
    if (column > 0 || column != noteColumns - 1 || effectsFollow) {
      target.DrawVerticalLine({x - 4, position.mY}, CellHeight(), colour, 1.0f);
    }
  }
}

// Paints in layers: column backgrounds, selection, glyph cells, separators. Each step may cover
// the one before, so the order must stay.
void TPatternLineRenderer::DrawLine(TSurface& target, const TPatternLineContainer& container,
                                    const TPointT<int>& position, int line, bool playLine, bool selectionEnabled,
                                    bool muted, bool collapsed, bool focus) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (collapsed) {
    // A collapsed track shows one cell per line, so a selection that touches the track on this
    // line marks it whole.
    const bool selected = selectionEnabled && IsInSelection(Selection(), line, -1, -1);
    const int set = ColourSetOf(line, playLine, selected, muted, focus);
    mFont->FillBackground(target, position, NoteColumnWidth(), set);
    mFont->DrawGlyph(target, {position.mX + (NoteColumnWidth() - CellAdvance()) / 2, position.mY},
                     LineHasContent(line) ? TPatternFont::kGlyphBox : TPatternFont::kGlyphPlaceholder, set);
    return;
  }
  const int noteColumns = container.VisibleNoteColumns();
  int x = position.mX;
  for (int column = 0; column < noteColumns; ++column) {
    const bool dimmed = muted || IsNoteColumnMuted(column);
    // Asks for the unselected set on purpose: a selection may cover only some parts of a column
    // and is filled separately below. The background starts 3 pixels left of the text, so it meets
    // the previous column's in the gap.
    mFont->FillBackground(target, {x - 3, position.mY}, NoteColumnWidth(),
                          ColourSetOf(line, playLine, false, dimmed, focus));
    x += NoteColumnWidth();
  }
  for (int effect = 0; effect < container.VisibleEffectColumns(); ++effect) {
    mFont->FillBackground(target, {x - 3, position.mY}, EffectColumnWidth(),
                          ColourSetOf(line, playLine, false, muted, focus));
    x += EffectColumnWidth();
  }
  const TPatternSelection selection = Selection();
  if (selectionEnabled) {
    // Dimming is passed as false because ColourSetOf() ranks selection above it.
    DrawSelectionBackground(target, container, selection, position, CellHeight(), line, false,
                            mFont->BackgroundColour(ColourSetOf(line, playLine, true, false, focus)));
  }
  const bool syntax = SyntaxHighlighting();
  const auto cellSet = [&](int column, int partSub, int, int kind) {
    // Effect columns follow the track's mute alone; IsNoteColumnMuted() is asked only for real
    // note columns.
    const bool dimmed = column < noteColumns ? (muted || IsNoteColumnMuted(column)) : muted;
    const bool selected = selectionEnabled && IsInSelection(selection, line, column, partSub);
    const int set = ColourSetOf(line, playLine, selected, dimmed, focus);
    return syntax && !dimmed && !playLine ? SyntaxSet(set, kind) : set;
  };
  DrawParts(
      target, container, position, container.GetLine(line), cellSet,
      [&](const TPointT<int>& at, int glyph, int set) { mFont->DrawGlyph(target, at, glyph, set); },
      [&](const TPointT<int>& at, int note, int set) { mFont->DrawNote(target, at, note, set); });
  if (!playLine) {
    DrawSeparators(target, container, position);
  }
}

// Without a container only the fill is drawn, since the separator positions depend on its visible
// columns.
void TPatternLineRenderer::DrawEmptyLine(TSurface& target, const TPointT<int>& position, int width,
                                         const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  target.FillRect({position.mX, position.mY, width, CellHeight()}, colour, 1.0f);
  if (const TPatternLineContainer* container = mContainer.Get()) {
    DrawSeparators(target, *container, position);
  }
}

// line is used for the selection tests and lineIndex to fetch the content, so the two may differ;
// lineIndex must be valid for the container. Mutes and syntax kinds have no effect here.
void TPatternLineRenderer::DrawCenterBarLine(TSurface& target, const TPointT<int>& position, int line, int lineIndex,
                                             int cursorPosition, bool focus) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPatternLineContainer* container = mContainer.Get();
  if (!container) {
    return;
  }
  const int noteColumns = container->VisibleNoteColumns();
  int x = position.mX;
  for (int column = 0; column < noteColumns; ++column) {
    mFont->FillTallBackground(target, {x - 3, position.mY}, NoteColumnWidth(), focus ? 0 : 1);
    x += NoteColumnWidth();
  }
  for (int effect = 0; effect < container->VisibleEffectColumns(); ++effect) {
    mFont->FillTallBackground(target, {x - 3, position.mY}, EffectColumnWidth(), focus ? 0 : 1);
    x += EffectColumnWidth();
  }
  // The height has to match the tall glyph row, 6 pixels more than a normal cell.
  DrawSelectionBackground(target, *container, Selection(), position, CellHeight() + 6, line, false,
                          mFont->TallBackgroundColour(focus ? 2 : 3));
  const int perNoteColumn = container->NoteColumnWidth();
  const auto cellSet = [&](int column, int, int cellSub, int) {
    // Numbers the cursor positions across the line, note columns first. With 2 note columns of 9
    // positions each, sub-column 3 of the second is 9 + 3 = 12, and the last amount digit of the
    // first effect column is 18 + 3 = 21. A note name is a single position, so the cursor covers
    // all three of its glyphs.
    const int cursor = column < noteColumns
                           ? column * perNoteColumn + cellSub
                           : noteColumns * perNoteColumn + TPatternLineContainer::kEffectColumnPositions *
                                                               (column - noteColumns) + cellSub;
    // Tested before the selection, so the cursor stays visible inside a selected range.
    if (cursor == cursorPosition) {
      return focus ? 4 : 5;
    }
    return CenterBarSetOf(line, column, cellSub, focus);
  };
  DrawParts(
      target, *container, position, container->GetLine(lineIndex), cellSet,
      [&](const TPointT<int>& at, int glyph, int set) { mFont->DrawTallGlyph(target, at, glyph, set); },
      [&](const TPointT<int>& at, int note, int set) { mFont->DrawTallNote(target, at, note, set); });
}

// Fills one rectangle per column, running over the gaps between selected parts. Only the colour
// under the cells comes from here; the glyph cells choose their own sets by the same
// IsInSelection() test.
void TPatternLineRenderer::DrawSelectionBackground(TSurface& target, const TPatternLineContainer& container,
                                                   const TPatternSelection& selection, const TPointT<int>& position,
                                                   int height, int line, bool collapsed, const TColor& colour,
                                                   float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (collapsed) {
    if (IsInSelection(selection, line, -1, -1)) {
      target.FillRect({position.mX, position.mY, CellAdvance(), height}, colour, opacity);
    }
    return;
  }
  struct TPartSpan {
    int mSub;
    int mWidth;
  };
  using TPart = TPatternLineContainer::TNoteColumnPart;
  // Must list the shown parts in the order DrawParts() draws them, as x is summed from these
  // widths.
  std::vector<TPartSpan> parts{{0, NotePartWidth()}};
  const bool shown[] = {container.InstrumentColumnIsVisible(), container.VolumeColumnIsVisible(),
                        container.PanningColumnIsVisible(), container.DelayColumnIsVisible()};
  // Relies on the part values from instrument to delay being consecutive and in the order of
  // shown.
  for (int part = TPart::kPartInstrument; part <= TPart::kPartDelay; ++part) {
    if (shown[part - TPart::kPartInstrument]) {
      parts.push_back({container.NoteColumnPartStart(part), ValuePartWidth()});
    }
  }
  if (container.SampleEffectsColumnIsVisible()) {
    parts.push_back({container.NoteColumnPartStart(TPart::kPartEffectNumber), SampleEffectHalfWidth()});
    parts.push_back({container.NoteColumnPartStart(TPart::kPartEffectValue), SampleEffectHalfWidth() + 6});
  }
  // Joins the selected parts from the first to the last into one span. For x 100 and widths 30, 22
  // and 22 with the last two selected, it runs from 130 to 174, and the note column trim below
  // makes the end 171.
  const auto fillSpan = [&](int column, int columnX, const std::vector<TPartSpan>& spans, bool noteColumn,
                            bool firstOfLine, bool lastEffectColumn) {
    int start = -1;
    int end = -1;
    int startPart = -1;
    int endPart = -1;
    int x = columnX;
    for (size_t index = 0; index < spans.size(); ++index) {
      if (IsInSelection(selection, line, column, spans[index].mSub)) {
        if (start < 0) {
          start = x;
          startPart = int(index);
        }
        end = x + spans[index].mWidth;
        endPart = int(index);
      }
      x += spans[index].mWidth;
    }
    if (start < 0) {
      return;
    }
    // The 3 pixels match the background's shift to the left. The first column keeps its start, as
    // nothing lies before it, and a selection of the note part alone keeps its full width.
    if (noteColumn) {
      start -= startPart == 0 && column > 0 ? 3 : 0;
      end -= endPart != 0 ? 3 : 0;
    } else {
      // Neighbouring effect columns close the gap between them. With x 200 and EffectHalfWidth()
      // 16, a fully selected middle column spans 200 to 234 and is widened to 197-237; the last
      // column is not extended to the right.
      start -= startPart == 0 && !firstOfLine ? 3 : 0;
      end += endPart == 1 && !lastEffectColumn ? 3 : 0;
    }
    target.FillRect({start, position.mY, end - start, height}, colour, opacity);
  };
  const int noteColumns = container.VisibleNoteColumns();
  const int effectColumns = container.VisibleEffectColumns();
  int x = position.mX;
  for (int column = 0; column < noteColumns; ++column) {
    if (IsInSelection(selection, line, column, -1)) {
      fillSpan(column, x, parts, true, column == 0, false);
    }
    x += NoteColumnWidth();
  }
  // Sub-columns 0 and 2 are where the number and the amount start, as in DrawParts(); the extra 2
  // is the gap between them.
  const std::vector<TPartSpan> effectParts{{0, EffectHalfWidth() + 2}, {2, EffectHalfWidth()}};
  for (int effect = 0; effect < effectColumns; ++effect) {
    const int column = noteColumns + effect;
    if (IsInSelection(selection, line, column, -1)) {
      // column is 0 here only when no note column is visible; the first effect column then starts
      // the line.
      fillSpan(column, x, effectParts, false, column == 0, effect == effectColumns - 1);
    }
    x += EffectColumnWidth();
  }
}
