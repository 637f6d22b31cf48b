/*
 * Answers which character a key types under a given keyboard layout, using xkbcommon. A layout is
 * either compiled from a name or read from the X server, and both ways end in ReplaceKeymap, which
 * swaps keymap, state and group together. CharacterForScanCode turns the scan code into an evdev
 * key and remembers each answer, so LookUpCharacter runs once per key and modifier set for the
 * keys the table covers. Only a layout that came from a server can be reloaded.
 */
#include "app/platform/x11/XkbKeyboardLayout.h"

#include "app/keyboard/KeyCodes.h"
#include "app/platform/x11/EvdevScanCodes.h"

#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cwctype>

namespace {

// The spacing character a dead key stands for, as a key that types it alone shows it.
char32_t XkbDeadKeySpacingCharacter(xkb_keysym_t keysym) {
  // A dead key composes with the next key and yields no character by itself, so without this table
  // it would look like a key that types nothing. The result 0 means that the keysym is not one of
  // these dead keys.
  switch (keysym) {
    case XKB_KEY_dead_grave: return U'`';
    case XKB_KEY_dead_acute: return U'\u00B4';
    case XKB_KEY_dead_circumflex: return U'^';
    case XKB_KEY_dead_tilde: return U'~';
    case XKB_KEY_dead_macron: return U'\u00AF';
    case XKB_KEY_dead_breve: return U'\u02D8';
    case XKB_KEY_dead_abovedot: return U'\u02D9';
    case XKB_KEY_dead_diaeresis: return U'\u00A8';
    case XKB_KEY_dead_abovering: return U'\u02DA';
    case XKB_KEY_dead_doubleacute: return U'\u02DD';
    case XKB_KEY_dead_caron: return U'\u02C7';
    case XKB_KEY_dead_cedilla: return U'\u00B8';
    case XKB_KEY_dead_ogonek: return U'\u02DB';
    case XKB_KEY_dead_iota: return U'\u037A';
    default: return 0;
  }
}

// The layout's own short name: the group's entry of the rules' layout list ("us,de" and
// group 1 give "de").
std::string XkbLayoutShortName(const std::string& layouts, uint32_t group) {
  // With "us,de" and group 1 the loop finds the comma at 2 and sets start to 3, which gives "de".
  // Group 2 finds no further comma and falls back to the first entry, "us".
  size_t start = 0;
  for (uint32_t index = 0; index < group; ++index) {
    const size_t comma = layouts.find(',', start);
    if (comma == std::string::npos) {
      return layouts.substr(0, layouts.find(','));
    }
    start = comma + 1;
  }
  return layouts.substr(start, layouts.find(',', start) - start);
}

// The layout list of the server's rules (the root window's _XKB_RULES_NAMES: rules, model,
// layout, variant, options).
std::string XkbServerLayouts(Display* display) {
  // True asks for an existing atom only. None means that no client ever named the property, so
  // there is nothing to read.
  const Atom names = XInternAtom(display, "_XKB_RULES_NAMES", True);
  if (names == None) {
    return {};
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::string layouts;
  // The length counts 32-bit units, so up to 4096 bytes are read. Xlib adds a zero byte after the
  // data, which ends the last string even if the property does not.
  if (XGetWindowProperty(display, DefaultRootWindow(display), names, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &remaining, &data) == Success &&
      data && format == 8) {
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + count;
    // Skip rules and model.
    for (int field = 0; field < 2 && text < end; ++field) {
      while (text < end && *text) ++text;
      ++text;
    }
    // The fields are separated by zero bytes: in "evdev", "pc105", "us,de" two skips leave text at
    // "us,de". With fewer fields text has reached the end and the list stays empty.
    if (text < end) {
      layouts = text;
    }
  }
  // Outside the check above, because data may be allocated even when its format is not the
  // expected one.
  if (data) {
    XFree(data);
  }
  return layouts;
}

}  // namespace

// Each pointer may be null, because Compile and FromServer drop a half-built object when a step
// fails.
TXkbKeyboardLayout::~TXkbKeyboardLayout() {
  if (mState) xkb_state_unref(mState);
  if (mKeymap) xkb_keymap_unref(mKeymap);
  if (mContext) xkb_context_unref(mContext);
}

// Builds a layout without a server and leaves mDisplay alone. Null means that the context or the
// keymap could not be made, for instance for an unknown layout name. The name kept is the
// layout's, without the variant.
std::unique_ptr<TXkbKeyboardLayout> TXkbKeyboardLayout::Compile(const std::string& layout, const std::string& variant) {
  std::unique_ptr<TXkbKeyboardLayout> result(new TXkbKeyboardLayout());
  // The environment's XKB_DEFAULT_* must not change a layout asked for by name.
  result->mContext = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!result->mContext) {
    return nullptr;
  }
  xkb_rule_names names{};
  names.rules = "evdev";
  names.model = "pc105";
  names.layout = layout.c_str();
  names.variant = variant.c_str();
  xkb_keymap* keymap = xkb_keymap_new_from_names(result->mContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    return nullptr;
  }
  result->ReplaceKeymap(keymap, 0);
  result->mName = layout;
  return result;
}

// Keeps the display for later reloads, so the connection must outlive this object.
std::unique_ptr<TXkbKeyboardLayout> TXkbKeyboardLayout::FromServer(_XDisplay* display) {
  if (!display) {
    return nullptr;
  }
  std::unique_ptr<TXkbKeyboardLayout> result(new TXkbKeyboardLayout());
  result->mContext = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  result->mDisplay = display;
  if (!result->mContext || !result->LoadFromServer()) {
    return nullptr;
  }
  return result;
}

// Each failure returns before ReplaceKeymap, so a reload that fails leaves the previous keymap,
// group and name in use.
bool TXkbKeyboardLayout::LoadFromServer() {
  xcb_connection_t* connection = XGetXCBConnection(mDisplay);
  if (!connection || !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                  XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                                  nullptr, nullptr, nullptr, nullptr)) {
    return false;
  }
  const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) {
    return false;
  }
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(mContext, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    return false;
  }
  // This state is needed only to learn which group is active now, and is released at once. Without
  // it group 0 is assumed.
  xkb_state* serverState = xkb_x11_state_new_from_device(keymap, connection, device);
  const uint32_t group = serverState ? xkb_state_serialize_layout(serverState, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
  if (serverState) {
    xkb_state_unref(serverState);
  }
  ReplaceKeymap(keymap, group);
  mName = XkbLayoutShortName(XkbServerLayouts(mDisplay), group);
  return true;
}

// Takes over the caller's reference to keymap, which must not be null. The remembered characters
// belong to the old keymap and group and have to be cleared with them, or keys would go on
// answering for the old layout.
void TXkbKeyboardLayout::ReplaceKeymap(xkb_keymap* keymap, uint32_t group) {
  if (mState) xkb_state_unref(mState);
  if (mKeymap) xkb_keymap_unref(mKeymap);
  mKeymap = keymap;
  mState = xkb_state_new(keymap);
  mGroup = group;
  mCharacters.fill(0);
}

void TXkbKeyboardLayout::Reload() {
  if (mDisplay) {
    LoadFromServer();
  }
}

TString TXkbKeyboardLayout::Name() const { return TString(mName.c_str(), TString::kEncodingUtf8); }

// Answers 0 for a key that types nothing or has no evdev code. Each key has eight slots, one per
// combination of Shift (1), Ctrl (2) and Alt (4): evdev key 30 with Shift uses slot 30 * 8 + 1 =
// 241. Keys from kRememberedKeys upwards are looked up each time.
char16_t TXkbKeyboardLayout::CharacterForScanCode(int32_t scanCode, int32_t modifiers) const {
  const int32_t evdevKey = EvdevKeyForScanCode(scanCode);
  if (evdevKey < 0 || !mState) {
    return 0;
  }
  uint32_t* remembered =
      evdevKey < kRememberedKeys ? &mCharacters[size_t(evdevKey) * 8 + size_t(modifiers & 7)] : nullptr;
  // The flag tells a remembered 0, a key that types nothing, from a slot not asked for yet.
  if (remembered && (*remembered & kKnownCharacter)) {
    return static_cast<char16_t>(*remembered & 0xFFFF);
  }
  const char16_t character = LookUpCharacter(evdevKey, modifiers);
  if (remembered) {
    *remembered = kKnownCharacter | character;
  }
  return character;
}

char16_t TXkbKeyboardLayout::LookUpCharacter(int32_t evdevKey, int32_t modifiers) const {
  // X and xkbcommon keycodes are the evdev codes plus 8, so evdev key 30 is keycode 38.
  const xkb_keycode_t keycode = static_cast<xkb_keycode_t>(evdevKey + 8);
  xkb_mod_mask_t mask = 0;
  const struct {
    int32_t mBit;
    const char* mName;
  } mods[] = {{1, XKB_MOD_NAME_SHIFT}, {2, XKB_MOD_NAME_CTRL}, {4, XKB_MOD_NAME_ALT}};
  for (const auto& mod : mods) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(mKeymap, mod.mName);
    // A keymap may lack a modifier. Its index is then invalid and must not be used as a shift
    // count, so the modifier is left out.
    if ((modifiers & mod.mBit) && index != XKB_MOD_INVALID) {
      mask |= 1u << index;
    }
  }
  // A state of our own per question: the modifiers asked for and the group in use, nothing
  // latched or locked (Caps Lock does not take part).
  xkb_state_update_mask(mState, mask, 0, 0, 0, 0, mGroup);
  const xkb_keysym_t keysym = xkb_state_key_get_one_sym(mState, keycode);
  char32_t character = XkbDeadKeySpacingCharacter(keysym);
  if (!character) {
    character = xkb_state_key_get_utf32(mState, keycode);
  }
  // Ctrl with a letter gives a control character, such as U+0001 for Ctrl+A, and counts as typing
  // nothing. So do keys such as Tab and Return.
  if (character == 0 || std::iswcntrl(static_cast<wint_t>(character))) {
    return 0;
  }
  // For U+1F600 the offset 0xF600 shifted right by 10 is 0x3D, which gives 0xD83D. The second unit
  // is not reported, as the result holds one unit only.
  if (character > 0xFFFF) {
    // The first unit of its UTF-16 form.
    return static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
  }
  return static_cast<char16_t>(character);
}
