/*
 * Translates keys in two independent ways. By position, an evdev key code is looked up in a fixed
 * table to give a scan code, and a second table derived from the first leads back. By meaning, an
 * X keysym is turned into a virtual key through ranges and a switch, without touching the tables.
 * The position lookups answer -1 for no match, the keysym lookup 0.
 */
#include "app/platform/x11/EvdevScanCodes.h"

#include "app/keyboard/KeyCodes.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>

namespace {

// One exception to the identity mapping. Both numbers are used as array indices, so a new row
// needs an evdev key and a scan code from 0 to 255.
struct TEvdevScanRow {
  int32_t mEvdevKey;
  int32_t mScanCode;
};

// The keys whose evdev code differs from their scan code, or lies past the block where the
// two agree (evdev 1 to 83 are the scan codes of the main block and the keypad).
constexpr TEvdevScanRow kEvdevScanRows[] = {
    {KEY_102ND, kScanOem102},
    {KEY_F11, kScanF11},
    {KEY_F12, kScanF12},
    {KEY_RO, kScanAbntC1},
    {KEY_KATAKANAHIRAGANA, kScanKana},
    {KEY_HENKAN, kScanConvert},
    {KEY_MUHENKAN, kScanNoConvert},
    {KEY_KPENTER, kScanNumpadEnter},
    {KEY_RIGHTCTRL, kScanRControl},
    {KEY_KPSLASH, kScanDivide},
    {KEY_SYSRQ, kScanSysRq},
    {KEY_RIGHTALT, kScanRMenu},
    {KEY_HOME, kScanHome},
    {KEY_UP, kScanUp},
    {KEY_PAGEUP, kScanPrior},
    {KEY_LEFT, kScanLeft},
    {KEY_RIGHT, kScanRight},
    {KEY_END, kScanEnd},
    {KEY_DOWN, kScanDown},
    {KEY_PAGEDOWN, kScanNext},
    {KEY_INSERT, kScanInsert},
    {KEY_DELETE, kScanDelete},
    {KEY_MUTE, kScanMute},
    {KEY_VOLUMEDOWN, kScanVolumeDown},
    {KEY_VOLUMEUP, kScanVolumeUp},
    {KEY_POWER, kScanPower},
    {KEY_KPEQUAL, kScanNumpadEquals},
    {KEY_PAUSE, kScanPause},
    {KEY_KPCOMMA, kScanNumpadComma},
    {KEY_YEN, kScanYen},
    {KEY_LEFTMETA, kScanLWin},
    {KEY_RIGHTMETA, kScanRWin},
    {KEY_COMPOSE, kScanApps},
    {KEY_STOP, kScanWebStop},
    {KEY_CALC, kScanCalculator},
    {KEY_SLEEP, kScanSleep},
    {KEY_WAKEUP, kScanWake},
    {KEY_MAIL, kScanMail},
    {KEY_BOOKMARKS, kScanWebFavorites},
    {KEY_COMPUTER, kScanMyComputer},
    {KEY_BACK, kScanWebBack},
    {KEY_FORWARD, kScanWebForward},
    {KEY_NEXTSONG, kScanNextTrack},
    {KEY_PLAYPAUSE, kScanPlayPause},
    {KEY_PREVIOUSSONG, kScanPrevTrack},
    {KEY_STOPCD, kScanMediaStop},
    {KEY_HOMEPAGE, kScanWebHome},
    {KEY_REFRESH, kScanWebRefresh},
    {KEY_F13, kScanF13},
    {KEY_F14, kScanF14},
    {KEY_F15, kScanF15},
    {KEY_SEARCH, kScanWebSearch},
    {KEY_MEDIA, kScanMediaSelect},
};

// Covers the evdev codes below 256; higher ones, such as those of mouse buttons, are turned away
// by ScanCodeForEvdevKey.
constexpr int32_t kEvdevTableSize = 256;

// Both directions, filled once by the constructor and then only read. An entry of -1 means no
// counterpart.
struct TEvdevTables {
  std::array<int32_t, kEvdevTableSize> mScanForEvdev;
  std::array<int32_t, 256> mEvdevForScan;

  TEvdevTables() {
    mScanForEvdev.fill(-1);
    mEvdevForScan.fill(-1);
    // KEY_ESC is 1 and KEY_KPDOT 83. Key 0 is left out, since evdev reserves it, and so keeps its
    // -1.
    for (int32_t key = KEY_ESC; key <= KEY_KPDOT; ++key) {
      mScanForEvdev[static_cast<size_t>(key)] = key;
    }
    // The rows come after the block, so a row would win over the identity for the same key.
    for (const TEvdevScanRow& row : kEvdevScanRows) {
      mScanForEvdev[static_cast<size_t>(row.mEvdevKey)] = row.mScanCode;
    }
    // The inverse is derived from the finished table, so a new row serves both directions.
    for (int32_t key = 0; key < kEvdevTableSize; ++key) {
      const int32_t scan = mScanForEvdev[static_cast<size_t>(key)];
      // Keys are walked upwards and the first to claim a scan code keeps it: should two evdev keys
      // share one, the lower key is the answer on the way back.
      if (scan >= 0 && mEvdevForScan[static_cast<size_t>(scan)] < 0) {
        mEvdevForScan[static_cast<size_t>(scan)] = key;
      }
    }
  }
};

// Built on the first lookup; the language makes the initialisation of a local static happen once,
// even with several threads.
const TEvdevTables& EvdevTables() {
  static const TEvdevTables tables;
  return tables;
}

}  // namespace

int32_t ScanCodeForEvdevKey(int32_t evdevKey) {
  return evdevKey < 0 || evdevKey >= kEvdevTableSize ? -1 : EvdevTables().mScanForEvdev[static_cast<size_t>(evdevKey)];
}

// X keycodes start at 8. Keycode 104 becomes evdev 96, KEY_KPENTER, and so kScanNumpadEnter; a
// keycode below 8 turns negative and yields -1.
int32_t ScanCodeForX11KeyCode(int32_t x11KeyCode) { return ScanCodeForEvdevKey(x11KeyCode - 8); }

// Scan codes outside 0 to 255 are refused before they can index the table.
int32_t EvdevKeyForScanCode(int32_t scanCode) {
  return scanCode < 0 || scanCode > 255 ? -1 : EvdevTables().mEvdevForScan[static_cast<size_t>(scanCode)];
}

// The ranges rest on both sides being numbered without gaps, so the offset from the first keysym
// is the offset from the first virtual key. What fits no range goes through the switch.
int32_t VirtualKeyForKeysym(uint32_t keysym) {
  if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) {
    return kVk0 + static_cast<int32_t>(keysym - XKB_KEY_0);
  }
  // Shift changes the keysym but not the key, so both cases of a letter meet: c and C are each two
  // past the start of their range and give kVkA + 2.
  if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) {
    return kVkA + static_cast<int32_t>(keysym - XKB_KEY_a);
  }
  if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) {
    return kVkA + static_cast<int32_t>(keysym - XKB_KEY_A);
  }
  // The keypad sends digit keysyms under Num Lock; without it the same keys send KP_Home, KP_Left
  // and the like, which the switch maps to the navigation keys.
  if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9) {
    return kVkNumpad0 + static_cast<int32_t>(keysym - XKB_KEY_KP_0);
  }
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24) {
    return kVkF1 + static_cast<int32_t>(keysym - XKB_KEY_F1);
  }
  switch (keysym) {
    case XKB_KEY_BackSpace: return kVkBack;
    case XKB_KEY_Tab:
    // X reports Shift+Tab as ISO_Left_Tab, not as Tab.
    case XKB_KEY_ISO_Left_Tab: return kVkTab;
    case XKB_KEY_Return:
    // Both Enter keys share one virtual key; only their scan codes tell them apart.
    case XKB_KEY_KP_Enter: return kVkReturn;
    case XKB_KEY_Shift_L:
    // Left and right modifiers are merged here too, unlike the Super keys further down, which keep
    // their sides.
    case XKB_KEY_Shift_R: return kVkShift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return kVkControl;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    // AltGr arrives under this keysym on layouts with a third level.
    case XKB_KEY_ISO_Level3_Shift: return kVkMenu;
    case XKB_KEY_Pause: return kVkPause;
    case XKB_KEY_Caps_Lock: return kVkCapital;
    case XKB_KEY_Escape: return kVkEscape;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space: return kVkSpace;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior: return kVkPrior;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return kVkNext;
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return kVkEnd;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home: return kVkHome;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return kVkLeft;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return kVkUp;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return kVkRight;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return kVkDown;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert: return kVkInsert;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete: return kVkDelete;
    case XKB_KEY_Super_L: return kVkLWin;
    case XKB_KEY_Super_R: return kVkRWin;
    case XKB_KEY_Menu: return kVkApps;
    case XKB_KEY_KP_Multiply: return kVkMultiply;
    case XKB_KEY_KP_Add: return kVkAdd;
    case XKB_KEY_KP_Subtract: return kVkSubtract;
    case XKB_KEY_KP_Decimal:
    case XKB_KEY_KP_Separator: return kVkDecimal;
    case XKB_KEY_KP_Divide: return kVkDivide;
    case XKB_KEY_Num_Lock: return kVkNumLock;
    case XKB_KEY_Scroll_Lock: return kVkScroll;
    // From here the plain and the shifted character of a key are paired as on the US layout, so
    // that Shift does not change the virtual key.
    case XKB_KEY_semicolon:
    case XKB_KEY_colon: return kVkOem1;
    case XKB_KEY_equal:
    case XKB_KEY_plus: return kVkOemPlus;
    case XKB_KEY_comma: return kVkOemComma;
    case XKB_KEY_minus:
    case XKB_KEY_underscore: return kVkOemMinus;
    case XKB_KEY_period: return kVkOemPeriod;
    case XKB_KEY_slash:
    case XKB_KEY_question: return kVkOem2;
    case XKB_KEY_grave:
    case XKB_KEY_asciitilde: return kVkOem3;
    case XKB_KEY_bracketleft:
    case XKB_KEY_braceleft: return kVkOem4;
    case XKB_KEY_backslash:
    case XKB_KEY_bar: return kVkOem5;
    case XKB_KEY_bracketright:
    case XKB_KEY_braceright: return kVkOem6;
    case XKB_KEY_apostrophe:
    case XKB_KEY_quotedbl: return kVkOem7;
    // The two characters of the extra key beside the left Shift on ISO keyboards.
    case XKB_KEY_less:
    case XKB_KEY_greater: return kVkOem102;
    case XKB_KEY_XF86Back: return kVkBrowserBack;
    case XKB_KEY_XF86Forward: return kVkBrowserForward;
    case XKB_KEY_XF86Refresh: return kVkBrowserRefresh;
    case XKB_KEY_XF86Stop: return kVkBrowserStop;
    case XKB_KEY_XF86Search: return kVkBrowserSearch;
    case XKB_KEY_XF86Favorites: return kVkBrowserFavorites;
    case XKB_KEY_XF86HomePage: return kVkBrowserHome;
    case XKB_KEY_XF86AudioMute: return kVkVolumeMute;
    case XKB_KEY_XF86AudioLowerVolume: return kVkVolumeDown;
    case XKB_KEY_XF86AudioRaiseVolume: return kVkVolumeUp;
    case XKB_KEY_XF86AudioNext: return kVkMediaNextTrack;
    case XKB_KEY_XF86AudioPrev: return kVkMediaPrevTrack;
    case XKB_KEY_XF86AudioStop: return kVkMediaStop;
    // One virtual key toggles playback, so both keysyms lead to it.
    case XKB_KEY_XF86AudioPlay:
    case XKB_KEY_XF86AudioPause: return kVkMediaPlayPause;
    case XKB_KEY_XF86Mail: return kVkLaunchMail;
    case XKB_KEY_XF86AudioMedia: return kVkLaunchMediaSelect;
    case XKB_KEY_XF86MyComputer: return kVkLaunchApp1;
    case XKB_KEY_XF86Calculator: return kVkLaunchApp2;
    // Characters without a case above, such as accented letters, end here.
    default: return 0;
  }
}
