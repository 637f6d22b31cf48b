#pragma once

// TPatternLineIterator: what a block operation of TPatternLineEditor (PatternLineEditor.h, which
// names it TLineIterator) walks, below the editor and the parts its operations share
// (PatternLineEditorParts.h).
//
// GUI thread only.

#include "model/pattern/PatternSelection.h"

#include <utility>

class TPatternLineContainer;

// [first, end) of a range.
using TPatternLineIndexRange = std::pair<int, int>;

// What an operation walks: patterns, then tracks, each giving one container with its
// selected lines and columns.
class TPatternLineIterator {
public:
  virtual ~TPatternLineIterator() = default;

  virtual TPatternLineIndexRange PatternRange() const = 0;
  virtual TPatternLineIndexRange TrackRange() const = 0;
  virtual TPatternLineIndexRange LineRange(int pattern) const = 0;
  virtual TPatternLineIndexRange NoteColumnRange(int track) const = 0;
  virtual TPatternLineIndexRange EffectColumnRange(int track) const = 0;
  // The requested parts of the column, narrowed to the selected sub-columns of a block.
  virtual TPatternSubColumnMask NoteColumnParts(const TPatternLineContainer& container, int column,
                                                const TPatternSubColumnMask& requested) const = 0;
  virtual TPatternSubColumnMask EffectColumnParts(const TPatternLineContainer& container, int column,
                                                  const TPatternSubColumnMask& requested) const = 0;
  // The selection is all of the track's container (its length may then change).
  virtual bool IsWholeContainer(int track) const = 0;
  virtual TPatternLineContainer* Container(int pattern, int track) const = 0;
  virtual bool SkipContainer(const TPatternLineContainer& container) const = 0;
};
