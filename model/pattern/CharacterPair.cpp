/*
 * Reads two typed characters as a byte and has a result for any pair: "4F" gives 16 × 4 + 15 = 79,
 * "ZT" gives 255.
 */
#include "model/pattern/CharacterPair.h"

namespace {

int HexCharacterValue(char character) {
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  if (character >= 'A' && character <= 'F') {
    return character - 'A' + 10;
  }
  // The cast keeps characters from 0x80 on above 'F' where char is signed.
  return static_cast<unsigned char>(character) > 'F' ? 15 : 0;
}

}  // namespace

uint8_t ParseHexByteMnemonic(TCharacterPair pair) {
  return static_cast<uint8_t>(16 * HexCharacterValue(FirstCharacter(pair)) +
                              HexCharacterValue(SecondCharacter(pair)));
}
