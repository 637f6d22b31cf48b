#pragma once

// TPlayerPatternLine: one pattern or phrase line on the audio side: 12 note columns and 12
// effect columns, of which 0..7 are used (8..11 stay empty). Lines are made on the editing
// thread (from a document line) and travel to the audio thread in line commands; the audio
// side stores, compares and reads them. One process-wide shared empty line stands for every
// absent line and is never changed.

#include "base/core/ReferenceCountable.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternLineNoteColumn.h"

class TPatternLine;

class TPlayerPatternLine : public TReferenceCountable {
public:
  static constexpr int kNoteColumns = 12;
  static constexpr int kEffectColumns = 12;
  // The effect columns that are copied, compared and played.
  static constexpr int kUsedEffectColumns = 8;

  // Every column empty.
  TPlayerPatternLine() = default;
  // The document line's columns (those it holds; the rest empty).
  explicit TPlayerPatternLine(const TPatternLine& line);
  TPlayerPatternLine(const TPlayerPatternLine& other);
  TPlayerPatternLine& operator=(const TPlayerPatternLine& other) {
    Assign(other);
    return *this;
  }

  static const TPlayerPatternLine& SharedEmptyLine();

  // Copies the 12 note columns and effect columns 0..7.
  void Assign(const TPlayerPatternLine& other);
  bool IsEmpty() const;
  // Any note column field, or effect column 0..7's number or value.
  bool Differs(const TPlayerPatternLine& other) const;

  const TPatternLineNoteColumn& NoteColumn(int index) const { return mNoteColumns[index]; }
  const TPatternLineEffectColumn& EffectColumn(int index) const { return mEffectColumns[index]; }
  void SetNoteColumn(int index, const TPatternLineNoteColumn& column) { mNoteColumns[index] = column; }
  void SetEffectColumn(int index, const TPatternLineEffectColumn& column) { mEffectColumns[index] = column; }

private:
  TPatternLineNoteColumn mNoteColumns[kNoteColumns];
  TPatternLineEffectColumn mEffectColumns[kEffectColumns];
};
