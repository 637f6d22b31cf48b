/*
 * Lets a caller steer line drawing by setting public fields, which the overrides hand back when
 * the base renderer asks about mutes, focus, selection or highlighting. The widths build on one
 * another, from parts through NoteColumnWidth and ColumnsWidth to TotalWidth, and derive from the
 * font's cell advance and the container's visible columns. The fields are read on each call, so a
 * change takes effect at the next question.
 */
#pragma once

// A pattern line renderer whose view answers are plain fields, with the column widths of the
// phrase editor (every shown part of a note column side by side), counting its DrawLine calls.
// The tests and the benchmarks draw with it.

#include "model/pattern/PatternLineContainer.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternLineRenderer.h"
#include "views/pattern/PatternMasterFont.h"

#include <set>
#include <vector>

class TTestPatternLineRenderer : public TPatternLineRenderer {
public:
  using TPatternLineRenderer::TPatternLineRenderer;

  bool IsMuted() const override { return mMuted; }
  // Columns outside 0 to 11 count as not muted, which keeps the index inside mColumnMutes.
  bool IsNoteColumnMuted(int column) const override { return column >= 0 && column < 12 && mColumnMutes[column]; }
  bool IsCollapsed() const override { return mCollapsed; }
  bool HasFocus() const override { return mFocus; }
  int HighlightStep() const override { return mHighlightStep; }
  TPatternSelection Selection() const override { return mSelection; }
  int SelectionTrackIndex(const TPatternSelection&, int, int) const override { return 0; }
  bool LineHasContent(int line) const override { return Container() && !Container()->IsLineEmpty(line); }
  bool IsDeviceEffectResolvable(TCharacterPair number) const override { return mResolvable.count(number) > 0; }

  int A() const { return Font()->MasterFont()->CellAdvance(); }
  // The note sits closer to a visible instrument, with a gap of 2 pixels instead of 6.
  int NotePartWidth() const override {
    return Container() && Container()->InstrumentColumnIsVisible() ? 3 * A() + 2 : 3 * A() + 6;
  }
  int ValuePartWidth() const override { return 2 * A() + 6; }
  int SampleEffectPartWidth() const override { return 4 * A() + 8; }
  int SampleEffectHalfWidth() const override { return 2 * A() + 2; }
  int EffectColumnWidth() const override { return 4 * A() + 8; }
  int EffectHalfWidth() const override { return 2 * A() + 2; }
  int NoteColumnWidth() const override {
    const TPatternLineContainer* c = Container();
    if (!c) {
      return NotePartWidth();
    }
    // With everything shown the sum is 3 * A() + 2, four times 2 * A() + 6, and 4 * A() + 8, which
    // makes 15 * A() + 34, or 154 for a cell advance of 8.
    const int values = int(c->InstrumentColumnIsVisible()) + int(c->VolumeColumnIsVisible()) +
                       int(c->PanningColumnIsVisible()) + int(c->DelayColumnIsVisible());
    return NotePartWidth() + values * ValuePartWidth() + (c->SampleEffectsColumnIsVisible() ? SampleEffectPartWidth() : 0);
  }
  int ColumnsWidth(int first, int end) const override {
    const int notes = Container() ? Container()->VisibleNoteColumns() : 0;
    int width = 0;
    // The range is half open, and effect columns are numbered straight after the visible note
    // columns.
    for (int column = first; column < end; ++column) {
      width += column < notes ? NoteColumnWidth() : EffectColumnWidth();
    }
    return width;
  }
  int TotalWidth() const override {
    const TPatternLineContainer* c = Container();
    return c ? ColumnsWidth(0, c->VisibleNoteColumns() + c->VisibleEffectColumns()) : 0;
  }

  void DrawLine(TSurface& target, const TPatternLineContainer& container, const TPointT<int>& position, int line,
                bool playLine, bool selectionEnabled, bool muted, bool collapsed, bool focus) override {
    // Being virtual, this also logs the lines that Update draws into the cache, in drawing order.
    mDrawnLines.push_back(line);
    TPatternLineRenderer::DrawLine(target, container, position, line, playLine, selectionEnabled, muted, collapsed,
                                   focus);
  }

  bool mMuted = false;
  bool mColumnMutes[12] = {};
  bool mCollapsed = false;
  bool mFocus = true;
  int mHighlightStep = 4;
  TPatternSelection mSelection;
  std::set<TCharacterPair> mResolvable;
  std::vector<int> mDrawnLines;
};
