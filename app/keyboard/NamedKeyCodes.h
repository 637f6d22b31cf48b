#pragma once

// The key codes (KeyCodes.h) that code names, under the key table's fixed names: one list for
// every handler that matches keys and every table of default keys, so that a code is written
// down once. The numbering is a file format (stored key texts use it), so these never change.
//
//   key.KeyCode() == key_code::kReturn
//   {u"Navigation", u"Select Next Device", &SelectNextAction, key_code::kRight, 0, true}

namespace key_code {

inline constexpr int kSpace = 37;
inline constexpr int kComma = 41;
inline constexpr int kPeakedBracket = 43;
inline constexpr int kBackslash = 45;
inline constexpr int kLBracket = 46;
inline constexpr int kRBracket = 47;
inline constexpr int kMinus = 51;
inline constexpr int kEquals = 53;
inline constexpr int kNumpad1 = 55;
inline constexpr int kNumpadMinus = 64;
inline constexpr int kNumpadPlus = 65;
inline constexpr int kNumpadMultiply = 66;
inline constexpr int kNumpadDivide = 67;
inline constexpr int kNumpadComma = 69;
inline constexpr int kNumpadEnter = 71;
inline constexpr int kEscape = 91;
inline constexpr int kTab = 92;
inline constexpr int kUp = 93;
inline constexpr int kDown = 94;
inline constexpr int kLeft = 95;
inline constexpr int kRight = 96;
inline constexpr int kPrior = 97;
inline constexpr int kNext = 98;
inline constexpr int kHome = 99;
inline constexpr int kEnd = 100;
inline constexpr int kInsert = 101;
inline constexpr int kDelete = 102;
inline constexpr int kBack = 103;
inline constexpr int kReturn = 104;
inline constexpr int kCapital = 114;

// The codes up to this one type characters; those above it are the function, editing and
// navigation keys.
inline constexpr int kLastTypingKey = kNumpadComma;

// The digit keys 0 … 9 of the main block, the letter keys 'A' … 'Z', the function keys F1 … F19.
constexpr int Digit(int digit) { return 1 + digit; }
constexpr int Letter(char letter) { return 11 + (letter - 'A'); }
constexpr int F(int number) { return 71 + number; }

}  // namespace key_code
