// Quantize and transpose: operations on whole notes.

#include "model/phrase/PatternLineEditor.h"
#include "model/phrase/PatternLineEditorParts.h"

#include <algorithm>
#include <vector>

using namespace PatternLineEditorParts;

namespace {

constexpr int kLineSteps = 256;
constexpr int kLastColumnOfLine = TPatternLine::kMaxNoteColumns - 1;

struct TPosition {
  int mLine;
  int mDelay;
  int Steps() const { return mLine * kLineSteps + mDelay; }
};

// The nearest grid point, the last line at most; the position itself when it is on the grid.
TPosition Snapped(TPosition position, int grid, int lines) {
  const int p = position.Steps();
  const int s = (p + grid / 2) - ((p + grid / 2) % grid);
  if (s == p) {
    return position;
  }
  return {std::min(s / kLineSteps, lines - 1), s % kLineSteps};
}

// What stops a sounding note in its column: the next note, a note-off, or a cut in the volume or
// panning.
bool IsEndOfNote(const TPatternLineNoteColumn& column) {
  return IsRealNote(column.mNote) || column.mNote == TPatternLineNoteColumn::kNoteOff ||
         IsCutCommand(column.mVolume) || IsCutCommand(column.mPanning);
}

// Empty notes and note-offs never pass, with or without the filter, so callers get real notes
// only.
bool PassesFilter(const TPatternLineNoteColumn& column, bool filterByInstrument, int instrument) {
  return IsRealNote(column.mNote) && (!filterByInstrument || column.mInstrument == instrument);
}

// A note lifted out of the container, with its positions from before quantizing. It holds copies,
// so the lines can be emptied and refilled while it waits.
struct TCollectedNote {
  int mColumn;
  TPosition mNote;
  TPatternLineNoteColumn mContent;
  // An empty content: the note has no end.
  TPosition mEnd{0, 0};
  TPatternLineNoteColumn mEndContent;
};

// Reads and stores the whole line around one column, so the line's other columns survive.
void StoreColumn(TPatternLineContainer& container, int row, int column, const TPatternLineNoteColumn& content) {
  TPatternLine line = container.GetLine(row);
  line.SetNoteColumn(column, content, false);
  container.SetLine(row, line, false);
}

bool IsColumnEmptyAt(const TPatternLineContainer& container, int row, int column) {
  return IsNoteColumnEmpty(container.GetLine(row).NoteColumn(column));
}

// Where the note's end goes, and what: a note-off keeps its content, anything else ends the
// note with a note-off. When the place is taken on the note's own line it moves one step on,
// without a delay, when that line is free.
bool PlaceEnd(TPatternLineContainer& container, const TCollectedNote& note, TPosition end, int column, int newLine,
              int step) {
  TPatternLineNoteColumn content = note.mEndContent;
  if (content.mNote != TPatternLineNoteColumn::kNoteOff) {
    content = TPatternLineNoteColumn();
    content.mNote = TPatternLineNoteColumn::kNoteOff;
  }
  if (IsColumnEmptyAt(container, end.mLine, column)) {
    content.mDelay = static_cast<uint8_t>(end.mDelay);
    StoreColumn(container, end.mLine, column, content);
    // Tells the caller whether a delay was written, which decides if the delay column has to be
    // shown.
    return content.mDelay != 0;
  }
  const int later = end.mLine + step;
  // Only an end that falls on its own note's line is pushed on. With any other taken place,
  // nothing is written and the content there stays.
  if (end.mLine == newLine && later < container.NumberOfLines() && later < TPatternLineContainer::kNumberOfRows &&
      IsColumnEmptyAt(container, later, column)) {
    content.mDelay = 0;
    StoreColumn(container, later, column, content);
  }
  return false;
}

}  // namespace

void TPatternLineEditor::QuantizeNotesInPatternLines(int grid, const TLineIterator& iterator, bool keepLengths,
                                                     bool filterByInstrument, int instrument) {
  NameUndoStep(u"Quantize Notes in Pattern Lines");
  // Every step is already on a grid of 1, and 0 would divide by zero in Snapped.
  if (grid < 2) {
    return;
  }
  const bool filter = filterByInstrument && instrument != -1;
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    const int lines = std::min(container.NumberOfLines(), TPatternLineContainer::kNumberOfRows);
    if (lines < 1) {
      return;
    }
    const auto [firstLine, endLine] = iterator.LineRange(pattern);
    const auto [firstNote, endNote] = iterator.NoteColumnRange(track);
    // Works in two passes: all notes that move are lifted out first, then placed. Placing at once
    // would let a note run into another that is about to move away itself.
    std::vector<TCollectedNote> collected;
    for (int row = std::max(firstLine, 0); row < std::min(endLine, lines); ++row) {
      for (int column = firstNote; column < endNote; ++column) {
        const TPatternLineNoteColumn content = container.GetLine(row).NoteColumn(column);
        if (!PassesFilter(content, filter, instrument)) {
          continue;
        }
        TCollectedNote note{column, {row, content.mDelay}, content};
        // Looks for the end up to the container's last line, beyond the selection if need be, so a
        // note-off behind the selected block can move with its note.
        for (int after = row + 1; after < lines; ++after) {
          const TPatternLineNoteColumn& candidate = container.GetLine(after).NoteColumn(column);
          if (IsEndOfNote(candidate)) {
            note.mEnd = {after, candidate.mDelay};
            note.mEndContent = candidate;
            break;
          }
        }
        const TPosition snapped = Snapped(note.mNote, grid, lines);
        const bool moves = snapped.Steps() != note.mNote.Steps();
        const bool endIsNoteOff = note.mEndContent.mNote == TPatternLineNoteColumn::kNoteOff;
        const bool endMoves = endIsNoteOff && Snapped(note.mEnd, grid, lines).Steps() != note.mEnd.Steps();
        // Stays put when the note is on the grid and its end has no reason to move. A note-off
        // that is off the grid counts only when lengths are free, as a kept length with an unmoved
        // start gives the same end.
        if (!moves && !(endMoves && !keepLengths)) {
          continue;
        }
        StoreColumn(container, row, column, TPatternLineNoteColumn());
        // Only a note-off is lifted along with the note. An end that is a real note or a cut stays
        // where it is; a real note is lifted in its own turn if it moves.
        if (endIsNoteOff) {
          StoreColumn(container, note.mEnd.mLine, column, TPatternLineNoteColumn());
        }
        collected.push_back(note);
      }
    }
    // Notes pushed aside stay inside the container's columns; one with fewer than twelve
    // takes its last column when all are taken.
    const int lastColumn = std::min(kLastColumnOfLine, std::max(container.MaxNoteColumns(), 1) - 1);
    // How many lines PlaceEnd moves an end on: 2 for a grid of 512, and 1 for grids finer than a
    // line.
    const int step = std::max(1, grid / kLineSteps);
    int highestColumn = -1;
    bool delayed = false;
    for (const TCollectedNote& note : collected) {
      const int length = note.mEnd.Steps() - note.mNote.Steps();
      const TPosition placed = Snapped(note.mNote, grid, lines);
      int column = note.mColumn;
      // Moves right past real notes only. A note-off in the way is overwritten, so a note can land
      // on the note-off PlaceEnd has just written for the one before it.
      while (column < lastColumn && IsRealNote(container.GetLine(placed.mLine).NoteColumn(column).mNote)) {
        ++column;
      }
      TPatternLineNoteColumn content = note.mContent;
      // Cuts in the note's own volume or panning do not travel with it; its end comes from the
      // later line found above.
      if (IsCutCommand(content.mVolume)) content.mVolume = TPatternLineNoteColumn::kEmptyVolPan;
      if (IsCutCommand(content.mPanning)) content.mPanning = TPatternLineNoteColumn::kEmptyVolPan;
      content.mDelay = static_cast<uint8_t>(placed.mDelay);
      StoreColumn(container, placed.mLine, column, content);
      delayed |= content.mDelay != 0;
      highestColumn = std::max(highestColumn, column);
      // Without an end, mEnd is just {0, 0} and `length` means nothing, so it must not be used.
      if (IsNoteColumnEmpty(note.mEndContent)) {
        continue;
      }
      TPosition end = Snapped(note.mEnd, grid, lines);
      if (keepLengths) {
        // The length counts from where the note now starts, its new delay included.
        const int steps = placed.Steps() + length;
        end = {std::min(steps / kLineSteps, lines - 1), steps % kLineSteps};
      }
      delayed |= PlaceEnd(container, note, end, column, placed.mLine, step);
    }
    // Shows columns that notes were pushed into; the count is only ever raised.
    if (highestColumn >= container.VisibleNoteColumns()) {
      container.SetVisibleNoteColumns(highestColumn + 1);
    }
    if (delayed && !container.DelayColumnIsVisible()) {
      container.SetDelayColumnIsVisible(true);
    }
  });
}

void TPatternLineEditor::TransposeNotesInPatternLines(int semitones, const TLineIterator& iterator,
                                                      bool filterByInstrument, int instrument, bool checkRangeFirst) {
  NameUndoStep(u"Transpose Notes in Pattern Lines");
  // Serves both passes: the range check fills in mOutOfRange, and the storing pass receives the
  // struct through the driver's context pointer.
  struct TTranspose {
    int mSemitones;
    bool mFilter;
    int mInstrument;
    bool mOutOfRange = false;
    bool Moves(const TPatternLineNoteColumn& column) const { return PassesFilter(column, mFilter, mInstrument); }
    bool Fits(const TPatternLineNoteColumn& column) const {
      // Summed as int, so 3 - 5 is -2 and is refused instead of wrapping to a high note byte.
      const int moved = column.mNote + mSemitones;
      return moved >= 0 && moved <= kHighestRealNote;
    }
  };
  TTranspose transpose{semitones, filterByInstrument && instrument != -1, instrument};
  // Checks every selected note in all containers before anything is changed, so one note out of
  // range keeps the whole selection as it was.
  if (checkRangeFirst) {
    ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
      const auto [firstLine, endLine] = iterator.LineRange(pattern);
      const auto [firstNote, endNote] = iterator.NoteColumnRange(track);
      for (int row = std::max(firstLine, 0); row < std::min(endLine, TPatternLineContainer::kNumberOfRows); ++row) {
        const TPatternLine& line = container.GetLine(row);
        for (int column = firstNote; column < endNote; ++column) {
          const TPatternLineNoteColumn& note = line.NoteColumn(column);
          transpose.mOutOfRange |= transpose.Moves(note) && !transpose.Fits(note);
        }
      }
    });
    if (transpose.mOutOfRange) {
      return;
    }
  }
  // The lambda captures nothing, as it has to convert to the plain function pointer
  // TColumnFunction. It changes only the line copy, which the driver stores.
  ForEachSelectedNoteColumn(
      iterator,
      [](TPatternLineContainer&, TPatternLine& line, int column, TColumnKind, void* context, const TMask&) {
        const auto& change = *static_cast<const TTranspose*>(context);
        const TPatternLineNoteColumn& note = line.NoteColumn(column);
        if (change.Moves(note) && change.Fits(note)) {
          line.SetNoteColumnNote(column, static_cast<uint8_t>(note.mNote + change.mSemitones));
        }
      },
      &transpose);
}
