#pragma once

// TKeyboardKey: a key as the program names it: its key code (1 to 136, 0 for a key known only
// by its character, -1 for none), the modifiers held with it (1 Shift, 2 Control, 4 Alt,
// 8 Windows key) and its character (UTF-16, 0 for none).

#include <cstdint>

class TKeyboardKey {
public:
  enum TModifier : int32_t {
    kShift = 1,
    kControl = 2,
    kAlt = 4,
    kWindowsKey = 8,
  };

  TKeyboardKey() = default;
  TKeyboardKey(int32_t keyCode, int32_t modifiers, char16_t character)
      : mKeyCode(keyCode), mModifiers(modifiers), mCharacter(character) {}

  int32_t KeyCode() const { return mKeyCode; }
  int32_t Modifiers() const { return mModifiers; }
  char16_t Character() const { return mCharacter; }

  bool operator==(const TKeyboardKey& other) const = default;

private:
  int32_t mKeyCode = -1;
  int32_t mModifiers = 0;
  char16_t mCharacter = 0;
};
