#pragma once

// TXkbKeyboardLayout: a keyboard layout (app/keyboard/KeyboardLayout.h) read from an xkbcommon
// keymap: either compiled from a layout name ("us", "de", "fr"; the pc105 model of the evdev
// rules), or the X server's keyboard with its current group, read again by Reload after the
// group or the mapping changed.
//
//   TXkbKeyboardLayout::Compile("de")->CharacterForScanCode(kScanY, 0)   u'z'
//
// GUI thread only; a server layout uses the display only inside FromServer and Reload, under
// whatever guard the caller holds for it.

#include "app/keyboard/KeyboardLayout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct _XDisplay;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

class TXkbKeyboardLayout : public TKeyboardLayout {
public:
  ~TXkbKeyboardLayout() override;

  // Null when xkbcommon knows no such layout.
  static std::unique_ptr<TXkbKeyboardLayout> Compile(const std::string& layout, const std::string& variant = {});
  // Null when the server has no keyboard extension.
  static std::unique_ptr<TXkbKeyboardLayout> FromServer(_XDisplay* display);

  char16_t CharacterForScanCode(int32_t scanCode, int32_t modifiers) const override;
  TString Name() const override;
  void Reload() override;

  // The layout group in use (0 for a compiled layout).
  uint32_t Group() const { return mGroup; }

private:
  TXkbKeyboardLayout() = default;
  void ReplaceKeymap(xkb_keymap* keymap, uint32_t group);
  bool LoadFromServer();
  char16_t LookUpCharacter(int32_t evdevKey, int32_t modifiers) const;

  xkb_context* mContext = nullptr;
  xkb_keymap* mKeymap = nullptr;
  xkb_state* mState = nullptr;
  uint32_t mGroup = 0;
  // The characters asked for since the keymap was last replaced, by evdev key and modifiers:
  // the keyboard views ask for every key at every paint. kKnownCharacter marks one found.
  static constexpr int kRememberedKeys = 256;
  static constexpr uint32_t kKnownCharacter = 0x10000;
  mutable std::array<uint32_t, kRememberedKeys * 8> mCharacters{};
  std::string mName;
  _XDisplay* mDisplay = nullptr;
};
