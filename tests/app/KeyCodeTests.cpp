/*
 * Pins down the tables that turn keyboard input into key codes. Input arrives by two routes, as a
 * keysym by way of a virtual key or as an evdev key by way of a scan code, and the tests check
 * where the two agree and where they part on purpose. They also check the way back, from key code
 * to scan code and from scan code to evdev key, where several inputs can share one code. Input
 * that has no mapping gives -1 or the no-scan-code value.
 */
#include "app/keyboard/KeyCodes.h"
#include "app/platform/x11/EvdevScanCodes.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// The key code through each route: a key message's virtual key (from the keysym the layout
// gives) and the keyboard device's scan code (from the evdev code of the physical key).
int32_t KeyCodeByMessage(uint32_t keysym) { return KeyCodeForVirtualKey(VirtualKeyForKeysym(keysym)); }
// An evdev key without a scan code gives -1 in the first step, and the second step answers -1 with
// -1, so callers see a single failure value.
int32_t KeyCodeByDevice(int32_t evdevKey) { return KeyCodeForScanCode(ScanCodeForEvdevKey(evdevKey)); }

// The pairs include keys that print the same sign, such as minus (51) and keypad minus (64). A
// route that went by the character would mix them up.
TEST(KeyCodeTest, BothRoutesGiveTheSameCodesForTheMainAndKeypadKeys) {
  struct TCase {
    uint32_t mKeysym;
    int32_t mEvdevKey;
    int32_t mCode;
  };
  const TCase cases[] = {
      {XKB_KEY_minus, KEY_MINUS, 51},       {XKB_KEY_KP_Subtract, KEY_KPMINUS, 64},
      {XKB_KEY_equal, KEY_EQUAL, 53},       {XKB_KEY_KP_Add, KEY_KPPLUS, 65},
      {XKB_KEY_KP_Multiply, KEY_KPASTERISK, 66}, {XKB_KEY_KP_Divide, KEY_KPSLASH, 67},
      {XKB_KEY_Num_Lock, KEY_NUMLOCK, 116}, {XKB_KEY_Escape, KEY_ESC, 91},
      {XKB_KEY_a, KEY_A, 11},               {XKB_KEY_0, KEY_0, 1},
      {XKB_KEY_F15, KEY_F15, 86},           {XKB_KEY_Delete, KEY_DELETE, 102},
      {XKB_KEY_KP_Decimal, KEY_KPDOT, 69},  {XKB_KEY_KP_7, KEY_KP7, 61},
      {XKB_KEY_apostrophe, KEY_APOSTROPHE, 38}, {XKB_KEY_less, KEY_102ND, 43},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(KeyCodeByMessage(testCase.mKeysym), testCase.mCode) << "keysym " << testCase.mKeysym;
    EXPECT_EQ(KeyCodeByDevice(testCase.mEvdevKey), testCase.mCode) << "evdev " << testCase.mEvdevKey;
  }
  // Keys the message route knows only by their generic virtual key.
  EXPECT_EQ(KeyCodeByMessage(XKB_KEY_Return), 104);
  EXPECT_EQ(KeyCodeByMessage(XKB_KEY_KP_Enter), 104) << "keypad Enter is Return for key messages";
  EXPECT_EQ(KeyCodeByDevice(KEY_KPENTER), 71) << "and 71 only through the device";
  // A generic Shift does not say which side was pressed, so it has no code of its own here, while
  // the device route can tell the right Shift apart (109).
  EXPECT_EQ(KeyCodeForVirtualKey(kVkShift), -1) << "the window-message rules map the generic modifiers themselves";
  EXPECT_EQ(KeyCodeByDevice(KEY_RIGHTSHIFT), 109);
  EXPECT_EQ(KeyCodeByDevice(KEY_LEFTMETA), -1) << "the Windows keys have no code";
  EXPECT_EQ(KeyCodeByMessage(XKB_KEY_Pause), -1) << "Pause makes no message event";
  // Same key as in the line before: the device route does give Pause a code.
  EXPECT_EQ(KeyCodeByDevice(KEY_PAUSE), 122);
}

// Several scan codes can lead to one key code, so the way back has to choose. kScanColon gives 38,
// but 38 answers kScanApostrophe; kScanDivide is its own answer.
TEST(KeyCodeTest, SharedScanCodesAnswerTheFirstOne) {
  struct TCase {
    int32_t mScanCode;
    int32_t mCode;
    int32_t mAnswered;
  };
  const TCase cases[] = {
      {kScanColon, 38, kScanApostrophe}, {kScanKanji, 39, kScanGrave}, {kScanYen, 43, kScanOem102},
      {kScanAt, 46, kScanLBracket},      {kScanDivide, 67, kScanDivide}, {kScanNumLock, 116, kScanNumLock},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(KeyCodeForScanCode(testCase.mScanCode), testCase.mCode) << testCase.mScanCode;
    EXPECT_EQ(ScanCodeForKeyCode(testCase.mCode), testCase.mAnswered) << testCase.mCode;
  }
  // Codes that only answer: input reports them under the keypad codes and Numlock.
  EXPECT_EQ(ScanCodeForKeyCode(48), kScanDivide);
  EXPECT_EQ(ScanCodeForKeyCode(49), kScanMultiply);
  EXPECT_EQ(ScanCodeForKeyCode(50), kScanSubtract);
  EXPECT_EQ(ScanCodeForKeyCode(52), kScanAdd);
  EXPECT_EQ(ScanCodeForKeyCode(70), kScanNumLock);
  // Codes without a scan code, including 0, one above the named keys and the no-key value -1, must
  // answer kNoScanCode and not some neighbour's entry.
  for (const int32_t code : {0, 68, 87, 90, 108, 112, 137, -1}) {
    EXPECT_EQ(ScanCodeForKeyCode(code), kNoScanCode) << code;
  }
  // No input reaches these codes, through either route.
  for (int32_t input = 0; input < 256; ++input) {
    // Runs each of the 256 inputs through both tables. Inputs without a key give -1, which passes
    // the condition.
    for (const int32_t code : {KeyCodeForScanCode(input), KeyCodeForVirtualKey(input)}) {
      EXPECT_TRUE(code != 48 && code != 49 && code != 50 && code != 52 && code != 68 && code != 70 &&
                  !(code >= 87 && code <= 90) && code != 108 && code != 112)
          << "input " << input << " gives " << code;
    }
    // Code 71 is barred from the virtual-key route alone, because the keypad Enter reaches it
    // through its scan code.
    EXPECT_NE(KeyCodeForVirtualKey(input), 71);
  }
  EXPECT_EQ(KeyCodeForVirtualKey(kVkNumLock), 116);
  EXPECT_EQ(KeyCodeForVirtualKey(kVkReturn), 104);
  // -1 and 256 lie directly outside the 256 inputs tried above, so an off-by-one range check would
  // show here.
  for (const int32_t outside : {-1, 256, 100000}) {
    EXPECT_EQ(KeyCodeForScanCode(outside), -1);
    EXPECT_EQ(KeyCodeForVirtualKey(outside), -1);
  }
  EXPECT_EQ(FixedKeyName(116), TString(u"Numlock"));
  // A code without a fixed name gives an empty string.
  EXPECT_EQ(FixedKeyName(0), TString());
}

// Walks a full keyboard through the evdev, X11 and reverse mappings, so an entry missing from one
// table shows up with its key.
TEST(KeyCodeTest, EveryKeyOfAPc105KeyboardHasItsScanCode) {
  struct TCase {
    int32_t mEvdevKey;
    int32_t mScanCode;
  };
  // The 105 keys, by row, with the scan code the keyboard device reports for each.
  const TCase keys[] = {
      {KEY_ESC, kScanEscape}, {KEY_F1, kScanF1}, {KEY_F2, kScanF2}, {KEY_F3, kScanF3}, {KEY_F4, kScanF4},
      {KEY_F5, kScanF5}, {KEY_F6, kScanF6}, {KEY_F7, kScanF7}, {KEY_F8, kScanF8}, {KEY_F9, kScanF9},
      {KEY_F10, kScanF10}, {KEY_F11, kScanF11}, {KEY_F12, kScanF12}, {KEY_SYSRQ, kScanSysRq},
      {KEY_SCROLLLOCK, kScanScroll}, {KEY_PAUSE, kScanPause},
      {KEY_GRAVE, kScanGrave}, {KEY_1, kScan1}, {KEY_2, kScan2}, {KEY_3, kScan3}, {KEY_4, kScan4},
      {KEY_5, kScan5}, {KEY_6, kScan6}, {KEY_7, kScan7}, {KEY_8, kScan8}, {KEY_9, kScan9}, {KEY_0, kScan0},
      {KEY_MINUS, kScanMinus}, {KEY_EQUAL, kScanEquals}, {KEY_BACKSPACE, kScanBack},
      {KEY_INSERT, kScanInsert}, {KEY_HOME, kScanHome}, {KEY_PAGEUP, kScanPrior},
      {KEY_NUMLOCK, kScanNumLock}, {KEY_KPSLASH, kScanDivide}, {KEY_KPASTERISK, kScanMultiply},
      {KEY_KPMINUS, kScanSubtract},
      {KEY_TAB, kScanTab}, {KEY_Q, kScanQ}, {KEY_W, kScanW}, {KEY_E, kScanE}, {KEY_R, kScanR},
      {KEY_T, kScanT}, {KEY_Y, kScanY}, {KEY_U, kScanU}, {KEY_I, kScanI}, {KEY_O, kScanO}, {KEY_P, kScanP},
      {KEY_LEFTBRACE, kScanLBracket}, {KEY_RIGHTBRACE, kScanRBracket}, {KEY_ENTER, kScanReturn},
      {KEY_DELETE, kScanDelete}, {KEY_END, kScanEnd}, {KEY_PAGEDOWN, kScanNext},
      {KEY_KP7, kScanNumpad7}, {KEY_KP8, kScanNumpad8}, {KEY_KP9, kScanNumpad9}, {KEY_KPPLUS, kScanAdd},
      {KEY_CAPSLOCK, kScanCapital}, {KEY_A, kScanA}, {KEY_S, kScanS}, {KEY_D, kScanD}, {KEY_F, kScanF},
      {KEY_G, kScanG}, {KEY_H, kScanH}, {KEY_J, kScanJ}, {KEY_K, kScanK}, {KEY_L, kScanL},
      {KEY_SEMICOLON, kScanSemicolon}, {KEY_APOSTROPHE, kScanApostrophe}, {KEY_BACKSLASH, kScanBackslash},
      {KEY_KP4, kScanNumpad4}, {KEY_KP5, kScanNumpad5}, {KEY_KP6, kScanNumpad6},
      {KEY_LEFTSHIFT, kScanLShift}, {KEY_102ND, kScanOem102}, {KEY_Z, kScanZ}, {KEY_X, kScanX},
      {KEY_C, kScanC}, {KEY_V, kScanV}, {KEY_B, kScanB}, {KEY_N, kScanN}, {KEY_M, kScanM},
      {KEY_COMMA, kScanComma}, {KEY_DOT, kScanPeriod}, {KEY_SLASH, kScanSlash}, {KEY_RIGHTSHIFT, kScanRShift},
      {KEY_UP, kScanUp}, {KEY_KP1, kScanNumpad1}, {KEY_KP2, kScanNumpad2}, {KEY_KP3, kScanNumpad3},
      {KEY_KPENTER, kScanNumpadEnter},
      {KEY_LEFTCTRL, kScanLControl}, {KEY_LEFTMETA, kScanLWin}, {KEY_LEFTALT, kScanLMenu},
      {KEY_SPACE, kScanSpace}, {KEY_RIGHTALT, kScanRMenu}, {KEY_RIGHTMETA, kScanRWin},
      {KEY_COMPOSE, kScanApps}, {KEY_RIGHTCTRL, kScanRControl}, {KEY_LEFT, kScanLeft},
      {KEY_DOWN, kScanDown}, {KEY_RIGHT, kScanRight}, {KEY_KP0, kScanNumpad0}, {KEY_KPDOT, kScanDecimal},
  };
  // Stops the build if a row is dropped or added, since the loop alone would not notice a missing
  // key.
  static_assert(std::size(keys) == 105);
  for (const TCase& key : keys) {
    EXPECT_EQ(ScanCodeForEvdevKey(key.mEvdevKey), key.mScanCode) << "evdev " << key.mEvdevKey;
    // X11 key codes are the evdev codes shifted up by 8, so KEY_ESC (1) arrives as 9.
    EXPECT_EQ(ScanCodeForX11KeyCode(key.mEvdevKey + 8), key.mScanCode);
    // The way back must give the same key, so no two of these keys may share a scan code.
    EXPECT_EQ(EvdevKeyForScanCode(key.mScanCode), key.mEvdevKey) << "and back";
  }
  EXPECT_EQ(ScanCodeForEvdevKey(-3), -1);
  EXPECT_EQ(ScanCodeForEvdevKey(100000), -1);
  // 3 is below the offset of 8 and would become evdev key -5, which has to be refused and not used
  // as an index.
  EXPECT_EQ(ScanCodeForX11KeyCode(3), -1);
  // A scan code may have a key code, here 38, and still belong to no evdev key.
  EXPECT_EQ(EvdevKeyForScanCode(kScanColon), -1);
}

}  // namespace
