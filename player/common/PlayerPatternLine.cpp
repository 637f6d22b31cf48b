/*
 * Clips document lines to the fixed column counts, then copies, tests and compares them column by
 * column. Assign is the one copying path, shared by the copy constructor and the assignment
 * operator. It covers the same columns as Differs, so two lines no longer differ after an Assign.
 */
#include "player/common/PlayerPatternLine.h"

#include "model/pattern/PatternLine.h"

#include <algorithm>

TPlayerPatternLine::TPlayerPatternLine(const TPatternLine& line) {
  const int notes = std::min(line.NoteColumnCount(), kNoteColumns);
  for (int column = 0; column < notes; ++column) {
    mNoteColumns[column] = line.NoteColumn(column);
  }
  const int effects = std::min(line.EffectColumnCount(), kUsedEffectColumns);
  for (int column = 0; column < effects; ++column) {
    mEffectColumns[column] = line.EffectColumn(column);
  }
}

// The base is default-constructed rather than copied, so nothing of the other line's reference
// counting passes to the copy.
TPlayerPatternLine::TPlayerPatternLine(const TPlayerPatternLine& other) : TReferenceCountable() { Assign(other); }

const TPlayerPatternLine& TPlayerPatternLine::SharedEmptyLine() {
  static const TPlayerPatternLine kEmptyLine;
  return kEmptyLine;
}

void TPlayerPatternLine::Assign(const TPlayerPatternLine& other) {
  std::copy(other.mNoteColumns, other.mNoteColumns + kNoteColumns, mNoteColumns);
  std::copy(other.mEffectColumns, other.mEffectColumns + kUsedEffectColumns, mEffectColumns);
}

bool TPlayerPatternLine::IsEmpty() const {
  // Recognising the shared line by its address spares the column scan.
  if (this == &SharedEmptyLine()) {
    return true;
  }
  return std::all_of(mNoteColumns, mNoteColumns + kNoteColumns, IsNoteColumnEmpty) &&
         std::all_of(mEffectColumns, mEffectColumns + kEffectColumns,
                     [](const TPatternLineEffectColumn& column) { return column.IsEmpty(); });
}

bool TPlayerPatternLine::Differs(const TPlayerPatternLine& other) const {
  return !std::equal(mNoteColumns, mNoteColumns + kNoteColumns, other.mNoteColumns) ||
         !std::equal(mEffectColumns, mEffectColumns + kUsedEffectColumns, other.mEffectColumns);
}
