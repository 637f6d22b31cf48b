/*
 * Keeps a selection as two corners, each a track, column and position, plus a row range, and turns
 * parts of it into column flags. Begin plants the anchor and each Extend reshapes the ranges
 * against it, so Begin has to come first; the Select methods set the ranges outright and leave the
 * anchor alone. A range from GetSubColumnRange can go to the mask functions, which name the parts
 * it covers. The container is passed to each call that needs it and is not kept.
 */
#include "model/pattern/PatternSelection.h"

#include "model/pattern/PatternLineContainer.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr int kSelectionEffectColumnPositions = TPatternLineContainer::kEffectColumnPositions;

bool IsNoteColumn(const TPatternLineContainer& container, int column) {
  return column < container.VisibleNoteColumns();
}

int LastPositionOf(const TPatternLineContainer& container, int column) {
  return IsNoteColumn(container, column) ? container.NoteColumnWidth() - 1 : kSelectionEffectColumnPositions - 1;
}

// Two-digit fields start at odd positions in a note column (the note is position 0) and at
// even ones in an effect column; a selection's ends snap outwards to whole fields.
int SnapFirst(const TPatternLineContainer& container, int column, int position) {
  // In a note column position 4 is the second digit of the field 3-4, so the start moves back to
  // 3; position 0, the note, stays.
  if (IsNoteColumn(container, column)) {
    return position > 0 && position % 2 == 0 ? position - 1 : position;
  }
  return position % 2 != 0 ? position - 1 : position;
}

int SnapLast(const TPatternLineContainer& container, int column, int position) {
  // The mirror of SnapFirst: 3 in a note column moves on to 4, while 0 stays because the note has
  // a single position. In an effect column 2 moves on to 3.
  if (IsNoteColumn(container, column)) {
    return position % 2 != 0 ? position + 1 : position;
  }
  return position % 2 == 0 ? position + 1 : position;
}

// An upper bound of -1, from a container with no columns or lines, still gives 0 because the lower
// bound is applied last.
int ClampBetweenZeroAnd(int value, int upper) { return std::max(0, std::min(value, upper)); }

}  // namespace

TPatternSubColumnMask TPatternSubColumnMask::All() {
  TPatternSubColumnMask mask;
  std::fill(std::begin(mask.mFlags), std::end(mask.mFlags), true);
  return mask;
}

bool TPatternSubColumnMask::AnyOf(int first, int last) const {
  for (int i = first; i <= last; ++i) {
    if (mFlags[i]) {
      return true;
    }
  }
  return false;
}

void TPatternSelection::Begin(const TPatternLineContainer& container, int track, int row, int column,
                              int position) {
  mFirstTrack = mLastTrack = track;
  mFirstRow = mLastRow = row;
  mFirstColumn = mLastColumn = column;
  if (position == -1) {
    mFirstPosition = mLastPosition = 0;
  } else {
    mFirstPosition = SnapFirst(container, column, position);
    mLastPosition = SnapLast(container, column, position);
  }
  // The anchor keeps the position as it was given, unsnapped, since Extend snaps it backwards or
  // forwards depending on which end it becomes.
  mAnchorTrack = track;
  mAnchorRow = row;
  mAnchorColumn = column;
  mAnchorPosition = position;
}

void TPatternSelection::Extend(const TPatternLineContainer& container, int track, int row, int column,
                               int position) {
  // Track decides the direction first, and column only on the same track. The direction matters
  // for a position of -1 alone: forwards, the target column ends at its last position; backwards,
  // it starts at 0.
  const bool growsForwards = track > mAnchorTrack || (track == mAnchorTrack && column >= mAnchorColumn);
  if (position == -1) {
    position = growsForwards ? LastPositionOf(container, column) : 0;
  }
  // An anchor set for a whole column (-1) stands for all of that column.
  const int anchorFirst =
      mAnchorPosition == -1 ? 0 : SnapFirst(container, mAnchorColumn, mAnchorPosition);
  const int anchorLast = mAnchorPosition == -1 ? LastPositionOf(container, mAnchorColumn)
                                               : SnapLast(container, mAnchorColumn, mAnchorPosition);
  if (track > mAnchorTrack) {
    mLastTrack = track;
    mLastColumn = column;
    mLastPosition = SnapLast(container, column, position);
  } else if (track < mAnchorTrack) {
    mFirstTrack = track;
    mFirstColumn = column;
    mFirstPosition = SnapFirst(container, column, position);
  } else {
    mFirstTrack = mLastTrack = track;
    if (column < mAnchorColumn) {
      mFirstColumn = column;
      mLastColumn = mAnchorColumn;
      mFirstPosition = SnapFirst(container, column, position);
    } else if (column > mAnchorColumn) {
      mFirstColumn = mAnchorColumn;
      mLastColumn = column;
      mLastPosition = SnapLast(container, column, position);
    } else {
      mFirstColumn = mLastColumn = column;
      // Both ends are worked out again from the anchor. With the anchor at 3 in a note column,
      // position 0 gives 0 to 4 and position 5 gives 3 to 6.
      if (position < mAnchorPosition) {
        mFirstPosition = SnapFirst(container, column, position);
        mLastPosition = anchorLast;
      } else if (position > mAnchorPosition) {
        // A whole-column anchor of -1 is below any position from 0 up, so it takes this branch:
        // the range starts at 0 and ends with the field under the position.
        mFirstPosition = anchorFirst;
        mLastPosition = SnapLast(container, column, position);
      } else {
        mFirstPosition = SnapFirst(container, column, position);
        mLastPosition = SnapLast(container, column, position);
      }
    }
  }
  mFirstRow = std::min(row, mAnchorRow);
  mLastRow = std::max(row, mAnchorRow);
}

void TPatternSelection::SelectTracks(const TPatternLineContainer& container, int firstTrack, int lastTrack,
                                     int firstRow, int lastRow) {
  const int effectColumns = container.VisibleEffectColumns();
  mFirstTrack = firstTrack;
  mLastTrack = lastTrack;
  mFirstColumn = 0;
  mLastColumn = container.VisibleNoteColumns() + effectColumns - 1;
  mFirstPosition = 0;
  // The last column is an effect column when one is visible; otherwise the last note column sets
  // the end. With 2 note columns and 1 effect column the selection runs to column 2, position 3.
  mLastPosition = effectColumns > 0 ? kSelectionEffectColumnPositions - 1 : container.NoteColumnWidth() - 1;
  mFirstRow = firstRow;
  mLastRow = lastRow;
}

void TPatternSelection::SelectTrack(const TPatternLineContainer& container, int track) {
  SelectTracks(container, track, track, 0, container.NumberOfLines() - 1);
}

void TPatternSelection::SelectColumnRows(const TPatternLineContainer& container, int track, int column,
                                         int firstRow, int lastRow) {
  mFirstTrack = mLastTrack = track;
  mFirstColumn = mLastColumn = column;
  mFirstPosition = 0;
  mLastPosition = LastPositionOf(container, column);
  mFirstRow = firstRow;
  mLastRow = lastRow;
}

void TPatternSelection::SelectColumn(const TPatternLineContainer& container, int track, int column) {
  SelectColumnRows(container, track, column, 0, container.NumberOfLines() - 1);
}

void TPatternSelection::SelectFieldRows(const TPatternLineContainer& container, int column, int position,
                                        int firstRow, int lastRow) {
  mFirstTrack = mLastTrack = 0;
  mFirstColumn = mLastColumn = column;
  // Written out, this is the snapping of SnapFirst and SnapLast for one position: 4 in a note
  // column gives 3 to 4, and 1 in an effect column gives 0 to 1.
  if (IsNoteColumn(container, column)) {
    if (position > 0 && position % 2 != 0) {
      mFirstPosition = position;
      mLastPosition = position + 1;
    } else if (position > 0) {
      mFirstPosition = position - 1;
      mLastPosition = position;
    } else {
      mFirstPosition = mLastPosition = 0;
    }
  } else if (position % 2 != 0) {
    mFirstPosition = position - 1;
    mLastPosition = position;
  } else {
    mFirstPosition = position;
    mLastPosition = position + 1;
  }
  mFirstRow = firstRow;
  mLastRow = lastRow;
}

void TPatternSelection::SelectField(const TPatternLineContainer& container, int column, int position) {
  SelectFieldRows(container, column, position, 0, container.NumberOfLines() - 1);
}

void TPatternSelection::ClampTo(const TPatternLineContainer& container) {
  if (!IsSet()) {
    return;
  }
  const int lastColumn = container.VisibleNoteColumns() + container.VisibleEffectColumns() - 1;
  const int lastRow = container.NumberOfLines() - 1;
  mFirstTrack = mLastTrack = 0;
  // Columns are clamped before positions, because the highest position depends on the kind of
  // column each end lands in: an end whose column is now an effect column may be at most 3.
  mFirstColumn = ClampBetweenZeroAnd(mFirstColumn, lastColumn);
  mLastColumn = ClampBetweenZeroAnd(mLastColumn, lastColumn);
  mAnchorColumn = ClampBetweenZeroAnd(mAnchorColumn, lastColumn);
  mFirstPosition = ClampBetweenZeroAnd(mFirstPosition, LastPositionOf(container, mFirstColumn));
  mLastPosition = ClampBetweenZeroAnd(mLastPosition, LastPositionOf(container, mLastColumn));
  mAnchorPosition = ClampBetweenZeroAnd(mAnchorPosition, LastPositionOf(container, mAnchorColumn));
  mFirstRow = ClampBetweenZeroAnd(mFirstRow, lastRow);
  mLastRow = ClampBetweenZeroAnd(mLastRow, lastRow);
  mAnchorRow = ClampBetweenZeroAnd(mAnchorRow, lastRow);
}

void TPatternSelection::Clear() {
  mFirstTrack = mLastTrack = -1;
  mFirstColumn = mLastColumn = -1;
  mFirstRow = mLastRow = -1;
  mAnchorTrack = mAnchorRow = mAnchorColumn = mAnchorPosition = 0;
}

bool TPatternSelection::Equals(const TPatternSelection& other) const {
  return mFirstTrack == other.mFirstTrack && mLastTrack == other.mLastTrack && mFirstRow == other.mFirstRow &&
         mLastRow == other.mLastRow && mFirstColumn == other.mFirstColumn && mLastColumn == other.mLastColumn &&
         mFirstPosition == other.mFirstPosition && mLastPosition == other.mLastPosition;
}

bool TPatternSelection::Contains(int track, int row, int column, int position) const {
  if (!IsSet() || track < mFirstTrack || track > mLastTrack || row < mFirstRow || row > mLastRow) {
    return false;
  }
  // Tuples compare track first, then column, then position, so inner columns count at any
  // position. Between corners (0, 1, 3) and (0, 2, 1), the place (0, 2, 0) is inside and (0, 1, 0)
  // is not.
  const auto place = std::make_tuple(track, column, position);
  return std::make_tuple(mFirstTrack, mFirstColumn, mFirstPosition) <= place &&
         place <= std::make_tuple(mLastTrack, mLastColumn, mLastPosition);
}

std::pair<int, int> TPatternSelection::GetSubColumnRange(const TPatternLineContainer& container, int track,
                                                         int column) const {
  // Only the corner columns are cut. A selection from column 0 position 3 to column 2 position 1
  // gives 3 upwards for column 0, 0 upwards for column 1 and 0 to 1 for column 2.
  const int low = track == mFirstTrack && column == mFirstColumn ? mFirstPosition : 0;
  const int high = track == mLastTrack && column == mLastColumn
                       ? mLastPosition
                       : (IsNoteColumn(container, column) ? container.NoteColumnWidth() : kSelectionEffectColumnPositions);
  return {low, high};
}

TPatternSubColumnMask NoteColumnMaskForRange(const TPatternLineContainer& container, int first, int last) {
  // A part counts by its first position alone, so a range that begins on a part's second digit
  // leaves it out. The instrument, when visible, starts at 1, so 0 to 2 takes it and 2 to 2 does
  // not.
  const auto covers = [first, last](int start) { return first <= start && start <= last; };
  using TPart = TPatternLineContainer::TNoteColumnPart;
  TPatternSubColumnMask mask;
  mask[TPatternSubColumnMask::kNote] = covers(0);
  mask[TPatternSubColumnMask::kInstrument] = container.InstrumentColumnIsVisible() && covers(1);
  mask[TPatternSubColumnMask::kVolume] =
      container.VolumeColumnIsVisible() && covers(container.NoteColumnPartStart(TPart::kPartVolume));
  mask[TPatternSubColumnMask::kPanning] =
      container.PanningColumnIsVisible() && covers(container.NoteColumnPartStart(TPart::kPartPanning));
  mask[TPatternSubColumnMask::kDelay] =
      container.DelayColumnIsVisible() && covers(container.NoteColumnPartStart(TPart::kPartDelay));
  const bool effects = container.SampleEffectsColumnIsVisible();
  mask[TPatternSubColumnMask::kEffectNumber] =
      effects && covers(container.NoteColumnPartStart(TPart::kPartEffectNumber));
  mask[TPatternSubColumnMask::kEffectValue] =
      effects && covers(container.NoteColumnPartStart(TPart::kPartEffectValue));
  return mask;
}

TPatternSubColumnMask EffectColumnMaskForRange(int first, int last) {
  TPatternSubColumnMask mask;
  // A range of 0 to 1 sets the number, 2 to 3 the value and 0 to 3 both; 3 to 3 sets neither.
  mask[TPatternSubColumnMask::kEffectNumber] = first <= 0 && 0 <= last;
  mask[TPatternSubColumnMask::kEffectValue] = first <= 2 && 2 <= last;
  return mask;
}
