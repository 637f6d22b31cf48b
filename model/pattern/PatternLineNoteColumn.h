#pragma once

// TPatternLineNoteColumn: one note column of a pattern line, seven fields in this order. A
// default-constructed column is the empty one; a column whose fields all hold their empty
// values is empty (IsNoteColumnEmpty).
//
//   note           0..119 C-0 to B-9 (12 × octave + semitone), 120 note-off, 121 no note
//   instrument     0x00..0xFE, 0xFF none
//   volume         two hex digits (first 0..8) or a command letter and a hex digit; "FF" none
//   panning        as volume, or "M0".."M3" for a MIDI command; "FF" none
//   delay          1..255 in 1/256 of a line; 0 none
//   effect number  the column's sample effect; "00" none
//   effect value   its amount; 0 none

#include "model/pattern/CharacterPair.h"

#include <cstdint>

struct TPatternLineNoteColumn {
  static constexpr uint8_t kNoteOff = 120;
  static constexpr uint8_t kEmptyNote = 121;
  static constexpr uint8_t kEmptyInstrument = 0xFF;
  static constexpr TCharacterPair kEmptyVolPan = MakeCharacterPair('F', 'F');
  static constexpr uint8_t kEmptyDelay = 0;
  static constexpr TCharacterPair kEmptyEffectNumber = MakeCharacterPair('0', '0');
  static constexpr uint8_t kEmptyEffectValue = 0;

  // The column every read past the end of a line's note columns returns: a constant, so that
  // it exists before any line and can never be seen freed.
  static const TPatternLineNoteColumn& Empty();

  bool operator==(const TPatternLineNoteColumn&) const = default;

  uint8_t mNote = kEmptyNote;
  uint8_t mInstrument = kEmptyInstrument;
  TCharacterPair mVolume = kEmptyVolPan;
  TCharacterPair mPanning = kEmptyVolPan;
  uint8_t mDelay = kEmptyDelay;
  TCharacterPair mEffectNumber = kEmptyEffectNumber;
  uint8_t mEffectValue = kEmptyEffectValue;
};

inline constexpr TPatternLineNoteColumn kEmptyPatternLineNoteColumn{};

inline const TPatternLineNoteColumn& TPatternLineNoteColumn::Empty() { return kEmptyPatternLineNoteColumn; }

inline bool IsNoteColumnEmpty(const TPatternLineNoteColumn& column) {
  return column == kEmptyPatternLineNoteColumn;
}
