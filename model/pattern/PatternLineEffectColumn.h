#pragma once

// TPatternLineEffectColumn: one effect column of a pattern line: an effect number ("0" and a
// letter for the standard commands, "Z" and a letter for the global ones, else a device digit
// and a parameter digit) and its amount. "00" with 0 is the empty column, which a
// default-constructed one is.

#include "model/pattern/CharacterPair.h"

#include <cstdint>

struct TPatternLineEffectColumn {
  static constexpr TCharacterPair kEmptyNumber = MakeCharacterPair('0', '0');
  static constexpr uint8_t kEmptyValue = 0;

  // The column every read past the end of a line's effect columns returns (see the note
  // column's).
  static const TPatternLineEffectColumn& Empty();

  bool IsEmpty() const { return mNumber == kEmptyNumber && mValue == kEmptyValue; }
  bool operator==(const TPatternLineEffectColumn&) const = default;

  TCharacterPair mNumber = kEmptyNumber;
  uint8_t mValue = kEmptyValue;
};

inline constexpr TPatternLineEffectColumn kEmptyPatternLineEffectColumn{};

inline const TPatternLineEffectColumn& TPatternLineEffectColumn::Empty() {
  return kEmptyPatternLineEffectColumn;
}
