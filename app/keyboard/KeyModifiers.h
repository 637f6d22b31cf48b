#pragma once

// The modifier bits of a key (TKeyboardKey's modifiers, under the names TKeyboardKey gives them),
// for what names or reads keys below the key itself (the key name table).

#include <cstdint>

enum TKeyModifierBit : int32_t {
  kKeyShiftBit = 1,
  kKeyControlBit = 2,
  kKeyAltBit = 4,
  kKeyWinKeyBit = 8,
};
