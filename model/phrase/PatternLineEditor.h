#pragma once

// TPatternLineEditor: the undoable block operations on selected lines of line containers
// (clear, randomize, flip, shrink, expand, interpolate, humanize, quantize, transpose). A line
// iterator says which containers, lines, columns and column parts are selected; the
// operations read and store whole lines through the container, and store each line once,
// without the set-line listeners. The phrase editor derives from it; so will the pattern
// editor.
//
//   TMyIterator iterator(phrase, selection);
//   editor.FlipPatternLines(iterator, TPatternSubColumnMask::All());   // "Flip Pattern Lines"
//
// Each operation names the open undo step of the editor's root (unmerged) before it changes
// anything; a caller that named the step first keeps its name. Random numbers come from the
// program's own rand (RuntimeRandom.h), so a seed gives the same result on every machine.
//
// GUI thread only.

#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternSelection.h"
#include "model/phrase/PatternLineIterator.h"

class TDocumentRoot;
class TPatternLineContainer;

class TPatternLineEditor {
public:
  // [first, end) of a range.
  using TIndexRange = TPatternLineIndexRange;

  // What an operation walks (PatternLineIterator.h).
  using TLineIterator = TPatternLineIterator;

  enum TColumnKind : int { kNoteColumn = 0, kEffectColumn = 1 };
  // Which columns the driver visits.
  enum TColumnSelection : int { kNoteColumnsOnly = 0, kNoteAndEffectColumns = 2 };

  // Changes one column of the line copy the driver stores afterwards.
  using TColumnFunction = void (*)(TPatternLineContainer& container, TPatternLine& line, int column,
                                   TColumnKind kind, void* context, const TPatternSubColumnMask& parts);

  // The root whose undo steps the operations name; null names none.
  explicit TPatternLineEditor(TDocumentRoot* root) : mpRoot(root) {}
  virtual ~TPatternLineEditor() = default;

  // Every masked part back to its empty value.
  void ClearPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts);
  // Values that are there get random ones, in steps of 16.
  void RandomizePatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts);
  // The block upside down.
  void FlipPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts);
  // Two lines become one, towards the first; a whole container halves its length.
  void ShrinkPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts);
  // Each line to twice its distance from the first; a whole container doubles its length.
  void ExpandPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts);
  // From the first line's values to the last's: 0 linear, 1 logarithmic, 2 exponential.
  void InterpolatePatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts, int curve);
  // Each value moved by a random amount within ±(numerator / denominator).
  void HumanizePatternLines(int numerator, int denominator, const TLineIterator& iterator,
                            const TPatternSubColumnMask& parts);
  // Notes onto a grid of `grid` 1/256 lines, their note-offs following; instrument -1 or the
  // filter off takes every note.
  void QuantizeNotesInPatternLines(int grid, const TLineIterator& iterator, bool keepLengths,
                                   bool filterByInstrument, int instrument);
  // Real notes by the semitones; with `checkRangeFirst` nothing moves when one would leave
  // 0..119, else those stay.
  void TransposeNotesInPatternLines(int semitones, const TLineIterator& iterator, bool filterByInstrument,
                                    int instrument, bool checkRangeFirst);

  // For every selected line of every container not skipped: the callback on each selected
  // column with its part mask, then the line stored.
  static void ForEachSelectedColumn(const TLineIterator& iterator, TColumnFunction function,
                                    TColumnSelection columns, void* context, const TPatternSubColumnMask& parts);
  static void ForEachSelectedNoteColumn(const TLineIterator& iterator, TColumnFunction function, void* context);

protected:
  void NameUndoStep(const char16_t* name) const;

private:
  TDocumentRoot* mpRoot;
};
