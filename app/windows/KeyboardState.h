#pragma once

// The state of the keys: TKeyboardState, the record a window's keyboard handling keeps of
// which keys are held and since when, and the queries of the keyboard as it is now (from the
// keyboard reader's device state, WinKeyboardHandler.h, which the reader hands in as the device
// state reader below: the reader is built on these queries).
//
// The right-hand modifier keys (109 to 112) count like the left-hand ones, unless the
// preferences make them mappable keys of their own (mUseRightSideModifiersAsMappableKeys).
// With right Alt (AltGr) held no Control is reported: it types characters, it is no shortcut.
//
// GUI thread only.

#include "base/system/Clock.h"

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int kKeyboardStateKeyCount = 137;
// One entry per key code 0 to 136: 1 up, 0 down.
using TKeyTable = std::array<int32_t, kKeyboardStateKeyCount>;

class TKeyboardState {
public:
  TKeyboardState() { Reset(); }

  // Every key up, the stopwatch started anew.
  void Reset();
  // Codes outside 0 to 136 are ignored. A key going down remembers the stopwatch's time.
  void SetKey(int32_t keyCode, bool up);
  bool IsUp(int32_t keyCode) const;
  // Shift 1, Control 2, Alt 4, Windows key 8.
  int32_t Modifiers() const;
  // The keys held, earliest pressed first.
  std::vector<int32_t> PressedKeys() const;
  // The state of the keys the keyboard reader reports held now.
  static TKeyboardState FromDevice();

  const TKeyTable& UpFlags() const { return mUp; }

private:
  TKeyTable mUp;
  std::array<float, kKeyboardStateKeyCount> mPressTimes;
  TStopwatch mStopwatch;
};

// The right-hand modifier keys are keys of their own.
bool RightSideModifiersAreMappable();

// Where the queries below read the device state of all keys (one byte per scan code, bit 7 set
// while down); every key is up while none is set or it reads nothing. Process-wide.
using TKeyboardDeviceStateReader = void (*)(uint8_t state[256]);
void SetKeyboardDeviceStateReader(TKeyboardDeviceStateReader reader);

// The key is held now, by the first scan code mapping to it; false for codes no scan code
// maps to.
bool IsKeyDown(int32_t keyCode);
// One modifier bit (1, 2, 4 or 8) held now; false for any other value.
bool IsModifierKeyDown(int32_t modifier);
// Shift, Control and Alt held now (never the Windows key).
int32_t CurrentModifiers();

// The keys held now, as a key table.
void ReadKeyboardState(TKeyTable& table);
// What a key table holds: its modifiers (the rules of TKeyboardState::Modifiers) and its held
// keys in key-code order.
int32_t ModifiersOfKeyTable(const TKeyTable& table);
std::vector<int32_t> HeldKeysOfKeyTable(const TKeyTable& table);
