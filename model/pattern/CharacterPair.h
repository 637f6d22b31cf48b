#pragma once

// Volume, panning and effect numbers of pattern lines are pairs of characters as the user
// typed them, not numbers: one 16-bit value whose high byte is the first (left) character and
// whose low byte is the second, both upper-case ASCII. "C0" is 0x4330, "ZT" 0x5A54. Pairs
// compare as their 16-bit values.

#include <cstdint>

using TCharacterPair = uint16_t;

constexpr TCharacterPair MakeCharacterPair(char first, char second) {
  return static_cast<TCharacterPair>((static_cast<uint8_t>(first) << 8) | static_cast<uint8_t>(second));
}
constexpr char FirstCharacter(TCharacterPair pair) { return static_cast<char>(pair >> 8); }
constexpr char SecondCharacter(TCharacterPair pair) { return static_cast<char>(pair & 0xFF); }

// A byte value as two upper-case hex digits, the high digit first: 0x4F is "4F". Values
// outside 0..255 are held at the nearest end (256 gives "FF", -1 gives "00"), never wrapped.
constexpr TCharacterPair HexByteCharacterPair(int value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const int byte = value < 0 ? 0 : (value > 255 ? 255 : value);
  return MakeCharacterPair(kDigits[byte >> 4], kDigits[byte & 0x0F]);
}

// Two hex digits read back as a byte: 16 × v(first) + v(second): v('0'..'9') 0..9, v('A'..'F')
// 10..15, any character above 'F' 15, anything else 0.
uint8_t ParseHexByteMnemonic(TCharacterPair pair);
