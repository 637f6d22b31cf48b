#pragma once

// Key codes: the program's own numbering of the physical keys, 1 to 136 (0: a key known only
// by its character, -1: no key). Stored key texts name keys by these codes (KeyboardKey.h), so
// the numbering is a file format.
//
// Input reaches the program in two numberings that map onto the key codes through the lookup
// arrays below: virtual keys (the key-message numbering the window-message route uses, fed
// from X keysyms by the X11 layer) and scan codes (the keyboard device's numbering, fed from
// evdev key codes by the X11 layer). Both numberings are the ones "KeyBindings.xml" files of
// other platforms were written against, kept as data.
//
//   KeyCodeForScanCode(kScanMinus)           51 ("Minus")
//   KeyCodeForVirtualKey(kVkSubtract)        64 ("NumpadMinus")
//   ScanCodeForKeyCode(38)                   kScanApostrophe (also kScanColon gives 38)
//
// The arrays are process-wide and filled once (BuildScanCodeTables, idempotent); the raw key
// context is process-wide as well. GUI thread only.

#include "base/text/String.h"

#include <cstdint>

// ---- scan codes (the keyboard device's numbering)
enum TScanCode : int32_t {
  kScanEscape = 0x01, kScan1 = 0x02, kScan2 = 0x03, kScan3 = 0x04, kScan4 = 0x05, kScan5 = 0x06,
  kScan6 = 0x07, kScan7 = 0x08, kScan8 = 0x09, kScan9 = 0x0A, kScan0 = 0x0B, kScanMinus = 0x0C,
  kScanEquals = 0x0D, kScanBack = 0x0E, kScanTab = 0x0F, kScanQ = 0x10, kScanW = 0x11, kScanE = 0x12,
  kScanR = 0x13, kScanT = 0x14, kScanY = 0x15, kScanU = 0x16, kScanI = 0x17, kScanO = 0x18, kScanP = 0x19,
  kScanLBracket = 0x1A, kScanRBracket = 0x1B, kScanReturn = 0x1C, kScanLControl = 0x1D, kScanA = 0x1E,
  kScanS = 0x1F, kScanD = 0x20, kScanF = 0x21, kScanG = 0x22, kScanH = 0x23, kScanJ = 0x24, kScanK = 0x25,
  kScanL = 0x26, kScanSemicolon = 0x27, kScanApostrophe = 0x28, kScanGrave = 0x29, kScanLShift = 0x2A,
  kScanBackslash = 0x2B, kScanZ = 0x2C, kScanX = 0x2D, kScanC = 0x2E, kScanV = 0x2F, kScanB = 0x30,
  kScanN = 0x31, kScanM = 0x32, kScanComma = 0x33, kScanPeriod = 0x34, kScanSlash = 0x35, kScanRShift = 0x36,
  kScanMultiply = 0x37, kScanLMenu = 0x38, kScanSpace = 0x39, kScanCapital = 0x3A, kScanF1 = 0x3B,
  kScanF2 = 0x3C, kScanF3 = 0x3D, kScanF4 = 0x3E, kScanF5 = 0x3F, kScanF6 = 0x40, kScanF7 = 0x41,
  kScanF8 = 0x42, kScanF9 = 0x43, kScanF10 = 0x44, kScanNumLock = 0x45, kScanScroll = 0x46,
  kScanNumpad7 = 0x47, kScanNumpad8 = 0x48, kScanNumpad9 = 0x49, kScanSubtract = 0x4A, kScanNumpad4 = 0x4B,
  kScanNumpad5 = 0x4C, kScanNumpad6 = 0x4D, kScanAdd = 0x4E, kScanNumpad1 = 0x4F, kScanNumpad2 = 0x50,
  kScanNumpad3 = 0x51, kScanNumpad0 = 0x52, kScanDecimal = 0x53, kScanOem102 = 0x56, kScanF11 = 0x57,
  kScanF12 = 0x58, kScanF13 = 0x64, kScanF14 = 0x65, kScanF15 = 0x66, kScanKana = 0x70, kScanAbntC1 = 0x73,
  kScanConvert = 0x79, kScanNoConvert = 0x7B, kScanYen = 0x7D, kScanAbntC2 = 0x7E, kScanNumpadEquals = 0x8D,
  kScanPrevTrack = 0x90, kScanAt = 0x91, kScanColon = 0x92, kScanUnderline = 0x93, kScanKanji = 0x94,
  kScanStop = 0x95, kScanNextTrack = 0x99, kScanNumpadEnter = 0x9C, kScanRControl = 0x9D, kScanMute = 0xA0,
  kScanCalculator = 0xA1, kScanPlayPause = 0xA2, kScanMediaStop = 0xA4, kScanVolumeDown = 0xAE,
  kScanVolumeUp = 0xB0, kScanWebHome = 0xB2, kScanNumpadComma = 0xB3, kScanDivide = 0xB5, kScanSysRq = 0xB7,
  kScanRMenu = 0xB8, kScanPause = 0xC5, kScanHome = 0xC7, kScanUp = 0xC8, kScanPrior = 0xC9, kScanLeft = 0xCB,
  kScanRight = 0xCD, kScanEnd = 0xCF, kScanDown = 0xD0, kScanNext = 0xD1, kScanInsert = 0xD2,
  kScanDelete = 0xD3, kScanLWin = 0xDB, kScanRWin = 0xDC, kScanApps = 0xDD, kScanPower = 0xDE,
  kScanSleep = 0xDF, kScanWake = 0xE3, kScanWebSearch = 0xE5, kScanWebFavorites = 0xE6,
  kScanWebRefresh = 0xE7, kScanWebStop = 0xE8, kScanWebForward = 0xE9, kScanWebBack = 0xEA,
  kScanMyComputer = 0xEB, kScanMail = 0xEC, kScanMediaSelect = 0xED,
};

// ---- virtual keys (the key-message numbering)
enum TVirtualKey : int32_t {
  kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12,
  kVkPause = 0x13, kVkCapital = 0x14, kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22,
  kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
  kVkInsert = 0x2D, kVkDelete = 0x2E, kVk0 = 0x30, kVkA = 0x41, kVkZ = 0x5A, kVkLWin = 0x5B, kVkRWin = 0x5C,
  kVkApps = 0x5D, kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B, kVkSubtract = 0x6D,
  kVkDecimal = 0x6E, kVkDivide = 0x6F, kVkF1 = 0x70, kVkF15 = 0x7E, kVkNumLock = 0x90, kVkScroll = 0x91,
  kVkLShift = 0xA0, kVkRShift = 0xA1, kVkLControl = 0xA2, kVkRControl = 0xA3, kVkLMenu = 0xA4,
  kVkRMenu = 0xA5, kVkBrowserBack = 0xA6, kVkBrowserForward = 0xA7, kVkBrowserRefresh = 0xA8,
  kVkBrowserStop = 0xA9, kVkBrowserSearch = 0xAA, kVkBrowserFavorites = 0xAB, kVkBrowserHome = 0xAC,
  kVkVolumeMute = 0xAD, kVkVolumeDown = 0xAE, kVkVolumeUp = 0xAF, kVkMediaNextTrack = 0xB0,
  kVkMediaPrevTrack = 0xB1, kVkMediaStop = 0xB2, kVkMediaPlayPause = 0xB3, kVkLaunchMail = 0xB4,
  kVkLaunchMediaSelect = 0xB5, kVkLaunchApp1 = 0xB6, kVkLaunchApp2 = 0xB7, kVkOem1 = 0xBA,
  kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD, kVkOemPeriod = 0xBE, kVkOem2 = 0xBF,
  kVkOem3 = 0xC0, kVkOem4 = 0xDB, kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE, kVkOem102 = 0xE2,
};

inline constexpr int32_t kFirstKeyCode = 1;
inline constexpr int32_t kLastKeyCode = 136;
inline constexpr int32_t kNoKeyCode = -1;
inline constexpr uint8_t kNoScanCode = 255;

// Fills the three lookup arrays; every call writes the same values.
void BuildScanCodeTables();
// -1 for a value outside 0 to 255 or without a key (the arrays are built on first use).
int32_t KeyCodeForVirtualKey(int32_t virtualKey);
int32_t KeyCodeForScanCode(int32_t scanCode);
// The first scan code of the key, 255 for a code without one or outside 0 to 136.
uint8_t ScanCodeForKeyCode(int32_t keyCode);
// The key table's own name of the code ("Minus", "Numpad0", "HelpKey(Insert)" is not one:
// the second names live in the translator); empty for codes without one and the letter keys.
TString FixedKeyName(int32_t keyCode);

// The character the key with this scan code types in the current keyboard layout under the
// modifiers (1 Shift, 2 Control, 4 Alt); 0 when it types none. The keypad keys answer their
// fixed characters (the decimal key a comma) whatever the layout.
char16_t CharacterForScanCode(int32_t scanCode, int32_t modifiers);
// The character the key with this code types without modifiers: its scan code's, the one of the
// key being dispatched (TRawKeyContext) while that is this key without modifiers; 0 for a code
// outside 1 to 136.
char16_t LayoutCharacterForKeyCode(int32_t keyCode);

// The key being dispatched, as the device reported it: its scan code (-1 none), its key code
// (-1 none) and modifiers. A scope sets it and puts the previous values back, so nested
// dispatches keep the outer ones.
struct TRawKeyContext {
  int32_t mScanCode = -1;
  int32_t mKeyCode = -1;
  int32_t mModifiers = 0;

  static const TRawKeyContext& Current();
};

class TRawKeyContextScope {
public:
  explicit TRawKeyContextScope(const TRawKeyContext& context);
  ~TRawKeyContextScope();
  TRawKeyContextScope(const TRawKeyContextScope&) = delete;
  TRawKeyContextScope& operator=(const TRawKeyContextScope&) = delete;

private:
  TRawKeyContext mPrevious;
};
