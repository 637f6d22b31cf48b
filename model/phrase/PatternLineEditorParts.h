#pragma once

// What the line operations share: the parts of a column one by one, the reading of volume,
// panning and effect numbers as bytes, the MIDI command lines, and the walk over the
// iterator's containers.

#include "model/pattern/PatternLineContainer.h"
#include "model/phrase/PatternLineIterator.h"

#include <cstdint>

namespace PatternLineEditorParts {

using TMask = TPatternSubColumnMask;
using TIterator = TPatternLineIterator;

constexpr uint8_t kHighestRealNote = 119;
constexpr int kHighestPlainVolume = 0x80;
constexpr int kHighestFourteenBitValue = 0x3FFF;

inline bool IsRealNote(uint8_t note) { return note <= kHighestRealNote; }

// The two characters as a hexadecimal byte; letters above F count as F.
int ParsedByte(TCharacterPair pair);
// A volume or panning that holds a command (a letter and a digit) rather than a level.
inline bool IsVolPanCommand(TCharacterPair pair) { return ParsedByte(pair) > kHighestPlainVolume; }
inline bool IsCutCommand(TCharacterPair pair) { return FirstCharacter(pair) == 'C'; }
// "0C", "0Q" and "0R" take values that are not amounts; randomizing them would break them.
bool IsProtectedEffectNumber(TCharacterPair number);

// The panning of the line's last visible note column: the MIDI command of a MIDI line.
TCharacterPair MidiCommandOf(const TPatternLineContainer& container, const TPatternLine& line);
// Effect column `column` carries MIDI data of the command.
bool IsMidiLineOf(const TPatternLineContainer& container, const TPatternLine& line, int column, char command);
// A pitch bend's 14 bits in an effect column: the number's byte holds bits 7..13, the value
// bits 0..6.
int FourteenBitValue(const TPatternLineEffectColumn& column);
void SetFourteenBitValue(TPatternLineEffectColumn& column, int value);

// Part `part` (0..6 of a note column, 5 and 6 of an effect column) moved, emptied or tested.
void CopyNotePart(TPatternLineNoteColumn& target, const TPatternLineNoteColumn& source, int part);
void ClearNotePart(TPatternLineNoteColumn& column, int part);
bool IsNotePartEmpty(const TPatternLineNoteColumn& column, int part);
void CopyEffectPart(TPatternLineEffectColumn& target, const TPatternLineEffectColumn& source, int part);
void ClearEffectPart(TPatternLineEffectColumn& column, int part);
bool IsEffectPartEmpty(const TPatternLineEffectColumn& column, int part);

// The function on every container the iterator gives and does not skip, with its track and
// selected lines.
template <class TFunction>
void ForEachContainer(const TIterator& iterator, const TFunction& function) {
  const auto [firstPattern, endPattern] = iterator.PatternRange();
  const auto [firstTrack, endTrack] = iterator.TrackRange();
  for (int pattern = firstPattern; pattern < endPattern; ++pattern) {
    for (int track = firstTrack; track < endTrack; ++track) {
      TPatternLineContainer* container = iterator.Container(pattern, track);
      if (container && !iterator.SkipContainer(*container)) {
        function(*container, pattern, track);
      }
    }
  }
}

// One column kind of a line, so that a part operation is written once for both kinds.
struct TNoteColumns {
  using TColumn = TPatternLineNoteColumn;
  static TColumn Get(const TPatternLine& line, int column) { return line.NoteColumn(column); }
  static void Set(TPatternLine& line, int column, const TColumn& value) { line.SetNoteColumn(column, value, false); }
  static void CopyPart(TColumn& target, const TColumn& source, int part) { CopyNotePart(target, source, part); }
  static void ClearPart(TColumn& column, int part) { ClearNotePart(column, part); }
  static bool IsPartEmpty(const TColumn& column, int part) { return IsNotePartEmpty(column, part); }
};

struct TEffectColumns {
  using TColumn = TPatternLineEffectColumn;
  static TColumn Get(const TPatternLine& line, int column) { return line.EffectColumn(column); }
  static void Set(TPatternLine& line, int column, const TColumn& value) { line.SetEffectColumn(column, value, false); }
  static void CopyPart(TColumn& target, const TColumn& source, int part) { CopyEffectPart(target, source, part); }
  static void ClearPart(TColumn& column, int part) { ClearEffectPart(column, part); }
  static bool IsPartEmpty(const TColumn& column, int part) { return IsEffectPartEmpty(column, part); }
};

// Part `part` of the column taken from the source line into the target line.
template <class TKind>
void MovePart(TPatternLine& target, const TPatternLine& source, int column, int part) {
  typename TKind::TColumn changed = TKind::Get(target, column);
  TKind::CopyPart(changed, TKind::Get(source, column), part);
  TKind::Set(target, column, changed);
}

template <class TKind>
void EmptyPart(TPatternLine& line, int column, int part) {
  typename TKind::TColumn changed = TKind::Get(line, column);
  TKind::ClearPart(changed, part);
  TKind::Set(line, column, changed);
}

// The function on each masked part of each selected column: (TNoteColumns, column, part) for
// the note columns' parts 0..6, then (TEffectColumns, column, part) for the effect columns'
// numbers and values.
template <class TFunction>
void ForEachSelectedPart(const TIterator& iterator, const TPatternLineContainer& container, int track,
                         const TMask& parts, const TFunction& function) {
  const auto [firstNote, endNote] = iterator.NoteColumnRange(track);
  for (int column = firstNote; column < endNote; ++column) {
    const TMask mask = iterator.NoteColumnParts(container, column, parts);
    for (int part = TMask::kNote; part <= TMask::kEffectValue; ++part) {
      if (mask[part]) {
        function(TNoteColumns(), column, part);
      }
    }
  }
  const auto [firstEffect, endEffect] = iterator.EffectColumnRange(track);
  for (int column = firstEffect; column < endEffect; ++column) {
    const TMask mask = iterator.EffectColumnParts(container, column, parts);
    for (int part = TMask::kEffectNumber; part <= TMask::kEffectValue; ++part) {
      if (mask[part]) {
        function(TEffectColumns(), column, part);
      }
    }
  }
}

}  // namespace PatternLineEditorParts
