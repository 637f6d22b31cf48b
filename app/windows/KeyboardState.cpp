/*
 * Keeps a table of held keys, derives modifiers and key lists from it, and answers the same
 * questions from the device as it is now. The live queries take a snapshot of 256 scan code bytes
 * through the installed reader; FromDevice converts such a snapshot to key codes, while
 * IsModifierKeyDown tests the scan codes directly. The table marks a held key with 0, the device
 * with bit 7 set, so the two must not be mixed.
 */
#include "app/windows/KeyboardState.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardKey.h"

#include <algorithm>

namespace {

TKeyboardDeviceStateReader gKeyboardDeviceStateReader = nullptr;

bool KeyboardStateDown(const TKeyTable& table, int32_t code) { return table[static_cast<size_t>(code)] == 0; }

// The device state of all keys now; all up without a keyboard reader.
std::array<uint8_t, 256> KeyboardStateDevice() {
  std::array<uint8_t, 256> state{};
  if (const TKeyboardDeviceStateReader reader = gKeyboardDeviceStateReader) {
    reader(state.data());
  }
  return state;
}

}  // namespace

void SetKeyboardDeviceStateReader(TKeyboardDeviceStateReader reader) { gKeyboardDeviceStateReader = reader; }

// Without preferences the answer is false, so the right-hand keys count as modifiers.
bool RightSideModifiersAreMappable() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return prefs && prefs->mUseRightSideModifiersAsMappableKeys.Value();
}

void TKeyboardState::Reset() {
  mStopwatch.Restart();
  mUp.fill(1);
  mPressTimes.fill(0.0f);
  mStopwatch.Restart();
}

// Setting a held key down again renews its press time and so moves it to the end of PressedKeys.
void TKeyboardState::SetKey(int32_t keyCode, bool up) {
  if (keyCode < 0 || keyCode >= kKeyboardStateKeyCount) {
    return;
  }
  mUp[static_cast<size_t>(keyCode)] = up ? 1 : 0;
  mPressTimes[static_cast<size_t>(keyCode)] = up ? 0.0f : mStopwatch.ElapsedMilliseconds();
}

bool TKeyboardState::IsUp(int32_t keyCode) const {
  return keyCode < 0 || keyCode >= kKeyboardStateKeyCount || mUp[static_cast<size_t>(keyCode)] != 0;
}

int32_t TKeyboardState::Modifiers() const { return ModifiersOfKeyTable(mUp); }

std::vector<int32_t> TKeyboardState::PressedKeys() const {
  std::vector<int32_t> keys = HeldKeysOfKeyTable(mUp);
  // Code 40 pressed at 5 ms and code 12 at 9 ms come in as 12, 40 and leave as 40, 12; equal times
  // keep key-code order.
  std::stable_sort(keys.begin(), keys.end(), [this](int32_t a, int32_t b) {
    return mPressTimes[static_cast<size_t>(a)] < mPressTimes[static_cast<size_t>(b)];
  });
  return keys;
}

TKeyboardState TKeyboardState::FromDevice() {
  const std::array<uint8_t, 256> device = KeyboardStateDevice();
  TKeyboardState state;
  for (int32_t scanCode = 0; scanCode < 256; ++scanCode) {
    const int32_t code = KeyCodeForScanCode(scanCode);
    // The first held scan code of a key code sets it; the IsUp test keeps later ones from renewing
    // its press time.
    if (code >= 0 && (device[static_cast<size_t>(scanCode)] & 0x80) && state.IsUp(code)) {
      state.SetKey(code, false);
    }
  }
  return state;
}

int32_t ModifiersOfKeyTable(const TKeyTable& table) {
  const bool rightToo = !RightSideModifiersAreMappable();
  int32_t modifiers = 0;
  if (KeyboardStateDown(table, 105) || (rightToo && KeyboardStateDown(table, 109))) {
    modifiers |= TKeyboardKey::kShiftModifier;
  }
  if (KeyboardStateDown(table, 107) || (rightToo && KeyboardStateDown(table, 111))) {
    modifiers |= TKeyboardKey::kAltModifier;
  }
  if (KeyboardStateDown(table, 108) || (rightToo && KeyboardStateDown(table, 112))) {
    modifiers |= TKeyboardKey::kWinKeyModifier;
  }
  // Left Control and right Alt together give 4, Alt alone, while the right side counts as
  // modifiers, and 0 when it is mappable.
  if ((KeyboardStateDown(table, 106) || (rightToo && KeyboardStateDown(table, 110))) && !KeyboardStateDown(table, 111)) {
    modifiers |= TKeyboardKey::kControlModifier;
  }
  return modifiers;
}

std::vector<int32_t> HeldKeysOfKeyTable(const TKeyTable& table) {
  std::vector<int32_t> keys;
  for (int32_t code = 0; code < kKeyboardStateKeyCount; ++code) {
    if (KeyboardStateDown(table, code)) {
      keys.push_back(code);
    }
  }
  return keys;
}

void ReadKeyboardState(TKeyTable& table) { table = TKeyboardState::FromDevice().UpFlags(); }

bool IsKeyDown(int32_t keyCode) {
  for (int32_t scanCode = 0; scanCode < 256; ++scanCode) {
    // Unmapped scan codes can give a negative code, so without the second test a keyCode of -1
    // could match one of them.
    if (KeyCodeForScanCode(scanCode) == keyCode && keyCode >= 0) {
      return (KeyboardStateDevice()[static_cast<size_t>(scanCode)] & 0x80) != 0;
    }
  }
  return false;
}

bool IsModifierKeyDown(int32_t modifier) {
  const std::array<uint8_t, 256> state = KeyboardStateDevice();
  const auto down = [&state](int32_t scanCode) { return (state[static_cast<size_t>(scanCode)] & 0x80) != 0; };
  const bool rightAlt = down(kScanRMenu);
  if (!RightSideModifiersAreMappable()) {
    switch (modifier) {
      case TKeyboardKey::kShiftModifier: return down(kScanLShift) || down(kScanRShift);
      case TKeyboardKey::kControlModifier: return (down(kScanLControl) || down(kScanRControl)) && !rightAlt;
      case TKeyboardKey::kAltModifier: return down(kScanLMenu) || rightAlt;
      case TKeyboardKey::kWinKeyModifier: return down(kScanLWin) || down(kScanRWin);
      default: return false;
    }
  }
  // Here right Alt hides both Control and left Alt, and no right-hand key counts as a modifier.
  switch (modifier) {
    case TKeyboardKey::kShiftModifier: return down(kScanLShift);
    case TKeyboardKey::kControlModifier: return down(kScanLControl) && !rightAlt;
    case TKeyboardKey::kAltModifier: return down(kScanLMenu) && !rightAlt;
    case TKeyboardKey::kWinKeyModifier: return down(kScanLWin);
    default: return false;
  }
}

int32_t CurrentModifiers() {
  // Each test reads the device anew, so the bits come from three successive snapshots.
  int32_t modifiers = 0;
  if (IsModifierKeyDown(TKeyboardKey::kShiftModifier)) modifiers |= TKeyboardKey::kShiftModifier;
  if (IsModifierKeyDown(TKeyboardKey::kAltModifier)) modifiers |= TKeyboardKey::kAltModifier;
  if (IsModifierKeyDown(TKeyboardKey::kControlModifier)) modifiers |= TKeyboardKey::kControlModifier;
  return modifiers;
}
