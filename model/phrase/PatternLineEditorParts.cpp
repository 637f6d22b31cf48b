/*
 * Reads and writes the small pieces of a pattern line that the line operations have in common.
 * Character pairs are turned into numbers, and on top of that come the 14-bit MIDI values and the
 * test for MIDI lines. The part functions rest on one copy function per column kind: emptying
 * copies from an empty column, and testing empties a copy and compares. A new part therefore has
 * to be added to the copy function alone.
 */
#include "model/phrase/PatternLineEditorParts.h"

#include <algorithm>

namespace PatternLineEditorParts {

// "80" gives 128, the highest plain level, and "C4" gives 12 * 16 + 4 = 196, which counts as a
// command. G to Z read as 15, so commands with those letters also land above 0x80; characters that
// are neither digits nor capitals read as 0.
int ParsedByte(TCharacterPair pair) {
  const auto digit = [](char character) {
    if (character >= '0' && character <= '9') {
      return character - '0';
    }
    if (character >= 'A' && character <= 'Z') {
      return character <= 'F' ? character - 'A' + 10 : 15;
    }
    return 0;
  };
  return digit(FirstCharacter(pair)) * 16 + digit(SecondCharacter(pair));
}

bool IsProtectedEffectNumber(TCharacterPair number) {
  return number == MakeCharacterPair('0', 'C') || number == MakeCharacterPair('0', 'Q') ||
         number == MakeCharacterPair('0', 'R');
}

// Needs at least one visible note column, or the index becomes -1.
TCharacterPair MidiCommandOf(const TPatternLineContainer& container, const TPatternLine& line) {
  return line.NoteColumn(container.VisibleNoteColumns() - 1).mPanning;
}

bool IsMidiLineOf(const TPatternLineContainer& container, const TPatternLine& line, int column,
                  char command) {
  return container.IsMidiCommandLine(line, column) &&
         MidiCommandOf(container, line) == MakeCharacterPair('M', command);
}

int FourteenBitValue(const TPatternLineEffectColumn& column) {
  // Number "40" with value 5 gives 64 * 128 + 5 = 8197. The value is held to seven bits so that it
  // cannot spill into the number's bits.
  const int value = (ParsedByte(column.mNumber) << 7) | std::min<int>(column.mValue, 0x7F);
  // A number byte above 7F would exceed 14 bits, so the result is limited as well.
  return std::min(value, kHighestFourteenBitValue);
}

// Expects 0..kHighestFourteenBitValue, as the caller's clamp ensures: 16383 splits into "7F" and
// 0x7F.
void SetFourteenBitValue(TPatternLineEffectColumn& column, int value) {
  column.mNumber = HexByteCharacterPair(value >> 7);
  column.mValue = static_cast<uint8_t>(value & 0x7F);
}

void CopyNotePart(TPatternLineNoteColumn& target, const TPatternLineNoteColumn& source, int part) {
  switch (part) {
    case TMask::kNote:
      target.mNote = source.mNote;
      break;
    case TMask::kInstrument:
      target.mInstrument = source.mInstrument;
      break;
    case TMask::kVolume:
      target.mVolume = source.mVolume;
      break;
    case TMask::kPanning:
      target.mPanning = source.mPanning;
      break;
    case TMask::kDelay:
      target.mDelay = source.mDelay;
      break;
    case TMask::kEffectNumber:
      target.mEffectNumber = source.mEffectNumber;
      break;
    case TMask::kEffectValue:
      target.mEffectValue = source.mEffectValue;
      break;
    default:
      break;
  }
}

void ClearNotePart(TPatternLineNoteColumn& column, int part) {
  CopyNotePart(column, TPatternLineNoteColumn::Empty(), part);
}

// Emptying the part in a copy changes nothing exactly when it was empty already, so the other
// parts have no influence on the answer.
bool IsNotePartEmpty(const TPatternLineNoteColumn& column, int part) {
  TPatternLineNoteColumn cleared = column;
  ClearNotePart(cleared, part);
  return cleared == column;
}

// Uses the same part numbers as note columns; parts that an effect column lacks are ignored.
void CopyEffectPart(TPatternLineEffectColumn& target, const TPatternLineEffectColumn& source, int part) {
  if (part == TMask::kEffectNumber) {
    target.mNumber = source.mNumber;
  } else if (part == TMask::kEffectValue) {
    target.mValue = source.mValue;
  }
}

void ClearEffectPart(TPatternLineEffectColumn& column, int part) {
  CopyEffectPart(column, TPatternLineEffectColumn::Empty(), part);
}

bool IsEffectPartEmpty(const TPatternLineEffectColumn& column, int part) {
  TPatternLineEffectColumn cleared = column;
  ClearEffectPart(cleared, part);
  return cleared == column;
}

}  // namespace PatternLineEditorParts
