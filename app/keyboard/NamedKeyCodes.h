#pragma once

// The key codes (KeyCodes.h) that code names, under the key table's fixed names: one list for
// every handler that matches keys and every table of default keys, so that a code is written
// down once. The numbering is a file format (stored key texts use it), so these never change.
//
//   key.KeyCode() == key_code::kReturn
//   {u"Navigation", u"Select Next Device", &SelectNextAction, key_code::kRight, 0, true}

namespace key_code {

enum TNamedKeyCode : int {
  kSpace = 37, kComma = 41, kPeakedBracket = 43, kBackslash = 45, kLBracket = 46, kRBracket = 47, kMinus = 51,
  kEquals = 53, kNumpad1 = 55, kNumpadMinus = 64, kNumpadPlus = 65, kNumpadMultiply = 66, kNumpadDivide = 67,
  kNumpadComma = 69, kNumpadEnter = 71,
  kEscape = 91, kTab = 92, kUp = 93, kDown = 94, kLeft = 95, kRight = 96, kPrior = 97, kNext = 98, kHome = 99,
  kEnd = 100, kInsert = 101, kDelete = 102, kBack = 103, kReturn = 104,
  kCapital = 114,
};

// The codes up to this one type characters; those above it are the function, editing and
// navigation keys.
inline constexpr int kLastTypingKey = kNumpadComma;

// The digit keys 0 … 9 of the main block, the letter keys 'A' … 'Z', the function keys F1 … F19.
constexpr int Digit(int digit) { return 1 + digit; }
constexpr int Letter(char letter) { return 11 + (letter - 'A'); }
constexpr int F(int number) { return 71 + number; }

}  // namespace key_code
