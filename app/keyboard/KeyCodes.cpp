#include "app/keyboard/KeyCodes.h"

#include "app/keyboard/KeyboardLayout.h"

#include <array>
#include <string_view>

namespace {

// One row of the key table: the code, its fixed name, the virtual key that maps to it (0 for
// none), up to two scan codes that map to it, and the scan code that only answers for it (a
// key that input always reports under another code).
struct TKeyCodeRow {
  int32_t mCode;
  std::u16string_view mName;
  int32_t mVirtualKey;
  int32_t mScanCodes[2];
  int32_t mAnswerOnlyScanCode;
};

constexpr int32_t kKeyCodeNone = -1;

constexpr TKeyCodeRow kKeyCodeRows[] = {
    {1, u"0", 0x30, {kScan0, kKeyCodeNone}, kKeyCodeNone},
    {2, u"1", 0x31, {kScan1, kKeyCodeNone}, kKeyCodeNone},
    {3, u"2", 0x32, {kScan2, kKeyCodeNone}, kKeyCodeNone},
    {4, u"3", 0x33, {kScan3, kKeyCodeNone}, kKeyCodeNone},
    {5, u"4", 0x34, {kScan4, kKeyCodeNone}, kKeyCodeNone},
    {6, u"5", 0x35, {kScan5, kKeyCodeNone}, kKeyCodeNone},
    {7, u"6", 0x36, {kScan6, kKeyCodeNone}, kKeyCodeNone},
    {8, u"7", 0x37, {kScan7, kKeyCodeNone}, kKeyCodeNone},
    {9, u"8", 0x38, {kScan8, kKeyCodeNone}, kKeyCodeNone},
    {10, u"9", 0x39, {kScan9, kKeyCodeNone}, kKeyCodeNone},
    // The letters have no fixed name: the layout names them.
    {11, u"", 'A', {kScanA, kKeyCodeNone}, kKeyCodeNone},
    {12, u"", 'B', {kScanB, kKeyCodeNone}, kKeyCodeNone},
    {13, u"", 'C', {kScanC, kKeyCodeNone}, kKeyCodeNone},
    {14, u"", 'D', {kScanD, kKeyCodeNone}, kKeyCodeNone},
    {15, u"", 'E', {kScanE, kKeyCodeNone}, kKeyCodeNone},
    {16, u"", 'F', {kScanF, kKeyCodeNone}, kKeyCodeNone},
    {17, u"", 'G', {kScanG, kKeyCodeNone}, kKeyCodeNone},
    {18, u"", 'H', {kScanH, kKeyCodeNone}, kKeyCodeNone},
    {19, u"", 'I', {kScanI, kKeyCodeNone}, kKeyCodeNone},
    {20, u"", 'J', {kScanJ, kKeyCodeNone}, kKeyCodeNone},
    {21, u"", 'K', {kScanK, kKeyCodeNone}, kKeyCodeNone},
    {22, u"", 'L', {kScanL, kKeyCodeNone}, kKeyCodeNone},
    {23, u"", 'M', {kScanM, kKeyCodeNone}, kKeyCodeNone},
    {24, u"", 'N', {kScanN, kKeyCodeNone}, kKeyCodeNone},
    {25, u"", 'O', {kScanO, kKeyCodeNone}, kKeyCodeNone},
    {26, u"", 'P', {kScanP, kKeyCodeNone}, kKeyCodeNone},
    {27, u"", 'Q', {kScanQ, kKeyCodeNone}, kKeyCodeNone},
    {28, u"", 'R', {kScanR, kKeyCodeNone}, kKeyCodeNone},
    {29, u"", 'S', {kScanS, kKeyCodeNone}, kKeyCodeNone},
    {30, u"", 'T', {kScanT, kKeyCodeNone}, kKeyCodeNone},
    {31, u"", 'U', {kScanU, kKeyCodeNone}, kKeyCodeNone},
    {32, u"", 'V', {kScanV, kKeyCodeNone}, kKeyCodeNone},
    {33, u"", 'W', {kScanW, kKeyCodeNone}, kKeyCodeNone},
    {34, u"", 'X', {kScanX, kKeyCodeNone}, kKeyCodeNone},
    {35, u"", 'Y', {kScanY, kKeyCodeNone}, kKeyCodeNone},
    {36, u"", 'Z', {kScanZ, kKeyCodeNone}, kKeyCodeNone},
    {37, u"Space", kVkSpace, {kScanSpace, kKeyCodeNone}, kKeyCodeNone},
    {38, u"Apostrophe", kVkOem7, {kScanApostrophe, kScanColon}, kKeyCodeNone},
    {39, u"Grave", kVkOem3, {kScanGrave, kScanKanji}, kKeyCodeNone},
    {40, u"Semicolon", kVkOem1, {kScanSemicolon, kKeyCodeNone}, kKeyCodeNone},
    {41, u"Comma", kVkOemComma, {kScanComma, kKeyCodeNone}, kKeyCodeNone},
    {42, u"Period", kVkOemPeriod, {kScanPeriod, kKeyCodeNone}, kKeyCodeNone},
    {43, u"PeakedBracket", kVkOem102, {kScanOem102, kScanYen}, kKeyCodeNone},
    {44, u"Slash", kVkOem2, {kScanSlash, kKeyCodeNone}, kKeyCodeNone},
    {45, u"Backslash", kVkOem5, {kScanBackslash, kKeyCodeNone}, kKeyCodeNone},
    {46, u"LBracket", kVkOem4, {kScanLBracket, kScanAt}, kKeyCodeNone},
    {47, u"RBracket", kVkOem6, {kScanRBracket, kKeyCodeNone}, kKeyCodeNone},
    {48, u"Divide", 0, {kKeyCodeNone, kKeyCodeNone}, kScanDivide},
    {49, u"Multiply", 0, {kKeyCodeNone, kKeyCodeNone}, kScanMultiply},
    {50, u"Subtract", 0, {kKeyCodeNone, kKeyCodeNone}, kScanSubtract},
    {51, u"Minus", kVkOemMinus, {kScanMinus, kKeyCodeNone}, kKeyCodeNone},
    {52, u"Add", 0, {kKeyCodeNone, kKeyCodeNone}, kScanAdd},
    {53, u"Equals", kVkOemPlus, {kScanEquals, kKeyCodeNone}, kKeyCodeNone},
    {54, u"Numpad0", kVkNumpad0 + 0, {kScanNumpad0, kKeyCodeNone}, kKeyCodeNone},
    {55, u"Numpad1", kVkNumpad0 + 1, {kScanNumpad1, kKeyCodeNone}, kKeyCodeNone},
    {56, u"Numpad2", kVkNumpad0 + 2, {kScanNumpad2, kKeyCodeNone}, kKeyCodeNone},
    {57, u"Numpad3", kVkNumpad0 + 3, {kScanNumpad3, kKeyCodeNone}, kKeyCodeNone},
    {58, u"Numpad4", kVkNumpad0 + 4, {kScanNumpad4, kKeyCodeNone}, kKeyCodeNone},
    {59, u"Numpad5", kVkNumpad0 + 5, {kScanNumpad5, kKeyCodeNone}, kKeyCodeNone},
    {60, u"Numpad6", kVkNumpad0 + 6, {kScanNumpad6, kKeyCodeNone}, kKeyCodeNone},
    {61, u"Numpad7", kVkNumpad0 + 7, {kScanNumpad7, kKeyCodeNone}, kKeyCodeNone},
    {62, u"Numpad8", kVkNumpad0 + 8, {kScanNumpad8, kKeyCodeNone}, kKeyCodeNone},
    {63, u"Numpad9", kVkNumpad0 + 9, {kScanNumpad9, kKeyCodeNone}, kKeyCodeNone},
    {64, u"NumpadMinus", kVkSubtract, {kScanSubtract, kKeyCodeNone}, kKeyCodeNone},
    {65, u"NumpadPlus", kVkAdd, {kScanAdd, kKeyCodeNone}, kKeyCodeNone},
    {66, u"NumpadMultiply", kVkMultiply, {kScanMultiply, kKeyCodeNone}, kKeyCodeNone},
    {67, u"NumpadDivide", kVkDivide, {kScanDivide, kKeyCodeNone}, kKeyCodeNone},
    {68, u"NumpadEqual", 0, {kKeyCodeNone, kKeyCodeNone}, kKeyCodeNone},
    {69, u"NumpadComma", kVkDecimal, {kScanDecimal, kKeyCodeNone}, kKeyCodeNone},
    {70, u"NumpadLock", 0, {kKeyCodeNone, kKeyCodeNone}, kScanNumLock},
    {71, u"NumpadEnter", 0, {kScanNumpadEnter, kKeyCodeNone}, kKeyCodeNone},
    {72, u"F1", kVkF1 + 0, {kScanF1, kKeyCodeNone}, kKeyCodeNone},
    {73, u"F2", kVkF1 + 1, {kScanF2, kKeyCodeNone}, kKeyCodeNone},
    {74, u"F3", kVkF1 + 2, {kScanF3, kKeyCodeNone}, kKeyCodeNone},
    {75, u"F4", kVkF1 + 3, {kScanF4, kKeyCodeNone}, kKeyCodeNone},
    {76, u"F5", kVkF1 + 4, {kScanF5, kKeyCodeNone}, kKeyCodeNone},
    {77, u"F6", kVkF1 + 5, {kScanF6, kKeyCodeNone}, kKeyCodeNone},
    {78, u"F7", kVkF1 + 6, {kScanF7, kKeyCodeNone}, kKeyCodeNone},
    {79, u"F8", kVkF1 + 7, {kScanF8, kKeyCodeNone}, kKeyCodeNone},
    {80, u"F9", kVkF1 + 8, {kScanF9, kKeyCodeNone}, kKeyCodeNone},
    {81, u"F10", kVkF1 + 9, {kScanF10, kKeyCodeNone}, kKeyCodeNone},
    {82, u"F11", kVkF1 + 10, {kScanF11, kKeyCodeNone}, kKeyCodeNone},
    {83, u"F12", kVkF1 + 11, {kScanF12, kKeyCodeNone}, kKeyCodeNone},
    {84, u"F13", kVkF1 + 12, {kScanF13, kKeyCodeNone}, kKeyCodeNone},
    {85, u"F14", kVkF1 + 13, {kScanF14, kKeyCodeNone}, kKeyCodeNone},
    {86, u"F15", kVkF1 + 14, {kScanF15, kKeyCodeNone}, kKeyCodeNone},
    {87, u"F16", 0, {kKeyCodeNone, kKeyCodeNone}, kKeyCodeNone},
    {88, u"F17", 0, {kKeyCodeNone, kKeyCodeNone}, kKeyCodeNone},
    {89, u"F18", 0, {kKeyCodeNone, kKeyCodeNone}, kKeyCodeNone},
    {90, u"F19", 0, {kKeyCodeNone, kKeyCodeNone}, kKeyCodeNone},
    {91, u"Escape", kVkEscape, {kScanEscape, kKeyCodeNone}, kKeyCodeNone},
    {92, u"Tab", kVkTab, {kScanTab, kKeyCodeNone}, kKeyCodeNone},
    {93, u"Up", kVkUp, {kScanUp, kKeyCodeNone}, kKeyCodeNone},
    {94, u"Down", kVkDown, {kScanDown, kKeyCodeNone}, kKeyCodeNone},
    {95, u"Left", kVkLeft, {kScanLeft, kKeyCodeNone}, kKeyCodeNone},
    {96, u"Right", kVkRight, {kScanRight, kKeyCodeNone}, kKeyCodeNone},
    {97, u"Prior", kVkPrior, {kScanPrior, kKeyCodeNone}, kKeyCodeNone},
    {98, u"Next", kVkNext, {kScanNext, kKeyCodeNone}, kKeyCodeNone},
    {99, u"Home", kVkHome, {kScanHome, kKeyCodeNone}, kKeyCodeNone},
    {100, u"End", kVkEnd, {kScanEnd, kKeyCodeNone}, kKeyCodeNone},
    {101, u"Insert", kVkInsert, {kScanInsert, kKeyCodeNone}, kKeyCodeNone},
    {102, u"Delete", kVkDelete, {kScanDelete, kKeyCodeNone}, kKeyCodeNone},
    {103, u"Back", kVkBack, {kScanBack, kKeyCodeNone}, kKeyCodeNone},
    {104, u"Return", kVkReturn, {kScanReturn, kKeyCodeNone}, kKeyCodeNone},
    {105, u"LShift", kVkLShift, {kScanLShift, kKeyCodeNone}, kKeyCodeNone},
    {106, u"LControl", kVkLControl, {kScanLControl, kKeyCodeNone}, kKeyCodeNone},
    {107, u"LAlt", kVkLMenu, {kScanLMenu, kKeyCodeNone}, kKeyCodeNone},
    {108, u"LMeta", 0, {kKeyCodeNone, kKeyCodeNone}, kKeyCodeNone},
    {109, u"RShift", kVkRShift, {kScanRShift, kKeyCodeNone}, kKeyCodeNone},
    {110, u"RControl", kVkRControl, {kScanRControl, kKeyCodeNone}, kKeyCodeNone},
    {111, u"RAlt", kVkRMenu, {kScanRMenu, kKeyCodeNone}, kKeyCodeNone},
    {112, u"RMeta", 0, {kKeyCodeNone, kKeyCodeNone}, kKeyCodeNone},
    {113, u"Apps", kVkApps, {kScanApps, kKeyCodeNone}, kKeyCodeNone},
    {114, u"Capital", kVkCapital, {kScanCapital, kKeyCodeNone}, kKeyCodeNone},
    {115, u"Scroll", kVkScroll, {kScanScroll, kKeyCodeNone}, kKeyCodeNone},
    {116, u"Numlock", kVkNumLock, {kScanNumLock, kKeyCodeNone}, kKeyCodeNone},
    {117, u"MyComputer", kVkLaunchApp1, {kScanMyComputer, kKeyCodeNone}, kKeyCodeNone},
    {118, u"Mail", kVkLaunchMail, {kScanMail, kKeyCodeNone}, kKeyCodeNone},
    {119, u"Calculator", kVkLaunchApp2, {kScanCalculator, kKeyCodeNone}, kKeyCodeNone},
    {120, u"PlayPause", kVkMediaPlayPause, {kScanPlayPause, kKeyCodeNone}, kKeyCodeNone},
    {121, u"Stop", kVkMediaStop, {kScanStop, kKeyCodeNone}, kKeyCodeNone},
    {122, u"Pause", 0, {kScanPause, kKeyCodeNone}, kKeyCodeNone},
    {123, u"Mute", kVkVolumeMute, {kScanMute, kKeyCodeNone}, kKeyCodeNone},
    {124, u"NextTrack", kVkMediaNextTrack, {kScanNextTrack, kKeyCodeNone}, kKeyCodeNone},
    {125, u"PrevTrack", kVkMediaPrevTrack, {kScanPrevTrack, kKeyCodeNone}, kKeyCodeNone},
    {126, u"VolumeDown", kVkVolumeDown, {kScanVolumeDown, kKeyCodeNone}, kKeyCodeNone},
    {127, u"VolumeUp", kVkVolumeUp, {kScanVolumeUp, kKeyCodeNone}, kKeyCodeNone},
    {128, u"MediaStop", 0, {kScanMediaStop, kKeyCodeNone}, kKeyCodeNone},
    {129, u"MediaSelect", kVkLaunchMediaSelect, {kScanMediaSelect, kKeyCodeNone}, kKeyCodeNone},
    {130, u"WebHome", kVkBrowserHome, {kScanWebHome, kKeyCodeNone}, kKeyCodeNone},
    {131, u"WebSearch", kVkBrowserSearch, {kScanWebSearch, kKeyCodeNone}, kKeyCodeNone},
    {132, u"WebFavorites", kVkBrowserFavorites, {kScanWebFavorites, kKeyCodeNone}, kKeyCodeNone},
    {133, u"WebRefresh", kVkBrowserRefresh, {kScanWebRefresh, kKeyCodeNone}, kKeyCodeNone},
    {134, u"WebStop", kVkBrowserStop, {kScanWebStop, kKeyCodeNone}, kKeyCodeNone},
    {135, u"WebForward", kVkBrowserForward, {kScanWebForward, kKeyCodeNone}, kKeyCodeNone},
    {136, u"WebBack", kVkBrowserBack, {kScanWebBack, kKeyCodeNone}, kKeyCodeNone},
};
static_assert(std::size(kKeyCodeRows) == 136, "one row per key code");

struct TKeyCodeArrays {
  std::array<int32_t, 256> mVirtualKeys;
  std::array<int32_t, 256> mScanCodes;
  std::array<uint8_t, 137> mKeyToScan;
  bool mBuilt = false;
};

TKeyCodeArrays gKeyCodeArrays;
TRawKeyContext gKeyCodeRawContext;

const TKeyCodeArrays& KeyCodeArrays() {
  if (!gKeyCodeArrays.mBuilt) {
    BuildScanCodeTables();
  }
  return gKeyCodeArrays;
}

// The characters of the keypad, the same in every layout.
char16_t KeyCodeKeypadCharacter(int32_t scanCode) {
  switch (scanCode) {
    case kScanMultiply: return u'*';
    case kScanNumpad7: return u'7';
    case kScanNumpad8: return u'8';
    case kScanNumpad9: return u'9';
    case kScanSubtract: return u'-';
    case kScanNumpad4: return u'4';
    case kScanNumpad5: return u'5';
    case kScanNumpad6: return u'6';
    case kScanAdd: return u'+';
    case kScanNumpad1: return u'1';
    case kScanNumpad2: return u'2';
    case kScanNumpad3: return u'3';
    case kScanNumpad0: return u'0';
    case kScanDecimal: return u',';
    case kScanDivide: return u'/';
    default: return 0;
  }
}

}  // namespace

void BuildScanCodeTables() {
  TKeyCodeArrays& arrays = gKeyCodeArrays;
  arrays.mVirtualKeys.fill(-1);
  arrays.mScanCodes.fill(-1);
  arrays.mKeyToScan.fill(kNoScanCode);
  for (const TKeyCodeRow& row : kKeyCodeRows) {
    if (row.mVirtualKey > 0) {
      arrays.mVirtualKeys[static_cast<size_t>(row.mVirtualKey)] = row.mCode;
    }
    for (const int32_t scanCode : row.mScanCodes) {
      if (scanCode >= 0) {
        arrays.mScanCodes[static_cast<size_t>(scanCode)] = row.mCode;
      }
    }
    const int32_t answered = row.mScanCodes[0] >= 0 ? row.mScanCodes[0] : row.mAnswerOnlyScanCode;
    if (answered >= 0) {
      arrays.mKeyToScan[static_cast<size_t>(row.mCode)] = static_cast<uint8_t>(answered);
    }
  }
  arrays.mBuilt = true;
}

int32_t KeyCodeForVirtualKey(int32_t virtualKey) {
  return virtualKey < 0 || virtualKey > 255 ? -1 : KeyCodeArrays().mVirtualKeys[static_cast<size_t>(virtualKey)];
}

int32_t KeyCodeForScanCode(int32_t scanCode) {
  return scanCode < 0 || scanCode > 255 ? -1 : KeyCodeArrays().mScanCodes[static_cast<size_t>(scanCode)];
}

uint8_t ScanCodeForKeyCode(int32_t keyCode) {
  return keyCode < 0 || keyCode > kLastKeyCode ? kNoScanCode : KeyCodeArrays().mKeyToScan[static_cast<size_t>(keyCode)];
}

TString FixedKeyName(int32_t keyCode) {
  if (keyCode < kFirstKeyCode || keyCode > kLastKeyCode) {
    return TString();
  }
  const std::u16string_view name = kKeyCodeRows[keyCode - 1].mName;
  return TString(name.data(), static_cast<int>(name.size()));
}

char16_t CharacterForScanCode(int32_t scanCode, int32_t modifiers) {
  if (const char16_t keypad = KeyCodeKeypadCharacter(scanCode)) {
    return keypad;
  }
  if (scanCode < 0 || scanCode > 255) {
    return 0;
  }
  TKeyboardLayout* layout = CurrentKeyboardLayout();
  return layout ? layout->CharacterForScanCode(scanCode, modifiers) : 0;
}

const TRawKeyContext& TRawKeyContext::Current() { return gKeyCodeRawContext; }

char16_t LayoutCharacterForKeyCode(int32_t keyCode) {
  if (keyCode < kFirstKeyCode || keyCode > kLastKeyCode) {
    return 0;
  }
  const TRawKeyContext& context = TRawKeyContext::Current();
  const int32_t scanCode = context.mKeyCode == keyCode && context.mScanCode != -1 && context.mModifiers == 0
                               ? context.mScanCode
                               : ScanCodeForKeyCode(keyCode);
  return CharacterForScanCode(scanCode, 0);
}

TRawKeyContextScope::TRawKeyContextScope(const TRawKeyContext& context) : mPrevious(gKeyCodeRawContext) {
  gKeyCodeRawContext = context;
}

TRawKeyContextScope::~TRawKeyContextScope() { gKeyCodeRawContext = mPrevious; }
