#pragma once

// TPatternLineRenderer: draws the lines of a pattern-line container (a phrase) with the glyph
// atlas of a TPatternFont, and keeps what it drew: 64 lines per offscreen block surface, each
// with a copy of the line it shows, so that an update redraws only the lines whose content or
// look (mutes, selection) changed and the view's paint is a series of surface copies:
//
//   renderer->SetContainer(phrase);
//   if (renderer->NeedsUpdate()) renderer->Update(visibleLineCount);
//   renderer->BlitLines({0, firstLine * H, width, rows * H}, target, {x, y});
//
// Play-position lines, the empty lines outside the container and the taller centre-bar line
// under the cursor are drawn directly. Everything that depends on the view (mutes, focus,
// selection, highlight step, column widths) is the subclass's answer. The owner clears the
// cache when the font, the spacing or the column widths change; a lost block surface clears it
// too.
//
// Coordinates are pixels: A and H are the master font's cell advance and height; a line's
// column backgrounds start 3 px left of the column.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternSelection.h"

#include <deque>
#include <functional>

class TPatternFont;
class TPatternLineContainer;
class TSurface;

class TPatternLineRenderer : public TReferenceCountable {
public:
  static constexpr int kLinesPerBlock = 64;
  static constexpr int kMutedColumns = 12;

  explicit TPatternLineRenderer(const TPtr<TPatternFont>& font);

  bool DeleteInGuiThread() const override { return true; }
  bool MayBeDeletedNow() override { return true; }

  // ---- the view's answers
  virtual bool IsMuted() const = 0;
  virtual bool IsNoteColumnMuted(int column) const = 0;
  virtual bool IsCollapsed() const = 0;
  virtual bool HasFocus() const = 0;
  virtual int HighlightStep() const = 0;
  virtual TPatternSelection Selection() const = 0;
  virtual int SelectionTrackIndex(const TPatternSelection& selection, int line, int column) const = 0;
  virtual bool LineHasContent(int line) const = 0;
  virtual bool IsDeviceEffectResolvable(TCharacterPair effectNumber) const = 0;
  virtual int TotalWidth() const = 0;
  virtual int ColumnsWidth(int first, int end) const = 0;
  virtual int NoteColumnWidth() const = 0;
  virtual int NotePartWidth() const = 0;
  virtual int ValuePartWidth() const = 0;
  virtual int SampleEffectPartWidth() const = 0;
  virtual int SampleEffectHalfWidth() const = 0;
  virtual int EffectColumnWidth() const = 0;
  virtual int EffectHalfWidth() const = 0;

  // ---- the cache
  void SetContainer(TPatternLineContainer* container);
  TPatternLineContainer* Container() const { return mContainer.Get(); }
  const TPtr<TPatternFont>& Font() const { return mFont; }
  void InvalidateAll();
  void ClearCache();
  // The owner heard of changed lines.
  void SetLinesChanged() { mLinesChanged = true; }
  bool NeedsUpdate() const;
  void Update(int lineCount);
  int BlockCount() const { return static_cast<int>(mBlocks.size()); }
  // The surface of a block, null until a line of it was drawn.
  TSurface* BlockSurface(int block) const;
  // Copies the rectangle of container pixels (y = line × H) from the blocks to the target.
  void BlitLines(const TRectT<int>& sourceRect, TSurface& target, const TPointT<int>& destination) const;
  // What a lost block surface does (its content-lost callback).
  void OnBlockSurfaceLost() { ClearCache(); }

  // ---- drawing
  virtual void DrawLine(TSurface& target, const TPatternLineContainer& container, const TPointT<int>& position,
                        int line, bool playLine, bool selectionEnabled, bool muted, bool collapsed, bool focus);
  void DrawEmptyLine(TSurface& target, const TPointT<int>& position, int width, const TColor& colour);
  void DrawCenterBarLine(TSurface& target, const TPointT<int>& position, int line, int lineIndex,
                         int cursorPosition, bool focus);
  void DrawSelectionBackground(TSurface& target, const TPatternLineContainer& container,
                               const TPatternSelection& selection, const TPointT<int>& position, int height, int line,
                               bool collapsed, const TColor& colour, float opacity = 1.0f);

  // ---- colours and selection
  int ColourSetOf(int line, bool playLine, bool selected, bool dimmed, bool focus) const;
  int CenterBarSetOf(int line, int column, int subColumn, bool focus) const;
  bool IsInSelection(const TPatternSelection& selection, int line, int column, int subColumn) const;
  // The colour set a plain set (0 or 9) becomes for a value of the effect kind when syntax
  // colouring is on; kind -1 keeps the plain set.
  static int SyntaxSet(int plainSet, int kind);

private:
  struct TLineBlock {
    int mFirstLine = 0;
    TPatternLine mLines[kLinesPerBlock];
    bool mValid[kLinesPerBlock] = {};
    TPtr<TSurface> mSurface;
  };
  // Answers the colour set of one cell: (column, the part's first sub-column, the cell's own
  // sub-column, the value's effect kind or -1).
  using TCellSet = std::function<int(int column, int partSubColumn, int cellSubColumn, int kind)>;
  using TCellDraw = std::function<void(const TPointT<int>& at, int glyph, int set)>;

  void DrawParts(TSurface& target, const TPatternLineContainer& container, const TPointT<int>& position,
                 const TPatternLine& line, const TCellSet& cellSet, const TCellDraw& drawCell,
                 const std::function<void(const TPointT<int>&, int note, int set)>& drawNote) const;
  void DrawSeparators(TSurface& target, const TPatternLineContainer& container, const TPointT<int>& position) const;
  TSurface& BlockSurfaceForDrawing(TLineBlock& block);
  int CellHeight() const;
  int CellAdvance() const;

  std::deque<TLineBlock> mBlocks;
  bool mInvalidateAll = true;
  bool mContainerChanged = false;
  bool mLinesChanged = false;
  int mRenderedLineCount = 0;
  bool mRenderedMuted = false;
  bool mRenderedColumnMutes[kMutedColumns] = {};
  TPatternSelection mRenderedSelection;
  TWeakPtr<TPatternLineContainer> mContainer;
  TPtr<TPatternFont> mFont;
};
