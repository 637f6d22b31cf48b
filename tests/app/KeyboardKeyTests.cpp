/*
 * Checks keyboard keys through their text form, display names, classes and characters, all over a
 * layout compiled by xkb. The fixture installs the US layout and then creates the translator
 * singleton; a later UseLayout swaps the layout and announces it with an event, after which names
 * follow the new one. Codes stand for key positions, so the tests pin numbers and let the layout
 * decide the letters. The last test reads its layout from a running X server instead and is
 * skipped when that server cannot start.
 */
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/KeyboardLayout.h"
#include "app/keyboard/KeyboardTranslator.h"
#include "app/platform/x11/XkbKeyboardLayout.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

namespace {

// A windowing start-up with the instance's translator over a compiled layout.
class KeyboardKeyTest : public AppFrameworkTest {
protected:
  // UseLayout runs before the translator exists, so this first call installs the layout without
  // sending an event. The translator is then created over a layout that is already in place.
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    UseLayout("us");
    TKeyboardTranslator::CreateSingleton();
  }
  // The translator goes first and its layout after it, and the base fixture, which was set up
  // first, is torn down last.
  void TearDown() override {
    TKeyboardTranslator::DestroyInstance();
    InstallKeyboardLayout(nullptr);
    AppFrameworkTest::TearDown();
  }

  // A failed ASSERT returns from this helper only: the calling test runs on with the layout it had
  // before.
  void UseLayout(const std::string& name) {
    std::unique_ptr<TXkbKeyboardLayout> layout = TXkbKeyboardLayout::Compile(name);
    ASSERT_TRUE(layout) << name;
    InstallKeyboardLayout(std::move(layout));
    // Installing alone does not rename keys for an existing translator; the event does. It takes
    // effect before SendEvent returns, since tests read the new names on the very next line.
    if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance(); queue && TKeyboardTranslator::Instance()) {
      queue->SendEvent(new TKeyboardLanguageChangedEvent());
    }
  }

  // Starts from a default key, so whatever the text does not give keeps its default, such as the
  // character 0.
  static TKeyboardKey Read(const char16_t* text) {
    TKeyboardKey key;
    key.FromString(TString(text));
    return key;
  }
  static TString Name(int32_t code) { return TKeyboardTranslator::Instance()->KeyName(code); }
};

// Modifiers are a bit mask: Shift 1, Control 2, Alt 4 and WinKey 8, so "shift + control + a" gives
// 1 + 2 = 3. Names match in any case and are written back in one fixed spelling.
TEST_F(KeyboardKeyTest, TheTextFormReadsAndWritesAsKeyBindingFilesHoldIt) {
  const int32_t kA = 11, kF1 = 72;
  struct TCase {
    const char16_t* mText;
    int32_t mCode;
    int32_t mModifiers;
    const char16_t* mWrittenBack;
  };
  // Writing back is not always the inverse of reading. LShift as a modifier loses its side, and
  // Command, Option and Meta are accepted but set no bit. A repeated modifier or an unknown name
  // leaves the code at -1 while the Shift already read stays, so only the prefix "Shift + " is
  // written.
  const TCase cases[] = {
      {u"", -1, 0, u""},
      {u"A", kA, 0, u"A"},
      {u"shift + control + a", kA, 3, u"Shift + Control + A"},
      {u"LShift + A", kA, 1, u"Shift + A"},
      {u"LControl + F1", kF1, 2, u"Control + F1"},
      {u"lcontrol + f1", kF1, 2, u"Control + F1"},
      {u"Alt + F4", 75, 4, u"Alt + F4"},
      {u"Control + NumpadMinus", 64, 2, u"Control + NumpadMinus"},
      {u"HelpKey(Insert)", 101, 0, u"Insert"},
      {u"LMenu", 107, 0, u"LAlt"},
      {u"RMenu", 111, 0, u"RAlt"},
      {u"Command + A", kA, 0, u"A"},
      {u"Option + A", kA, 0, u"A"},
      {u"Meta + A", kA, 0, u"A"},
      {u"WinKey + Tab", 92, 8, u"WinKey + Tab"},
      {u"Shift + Shift + A", -1, 1, u"Shift + "},
      {u"Shift + NoSuchKey", -1, 1, u"Shift + "},
      {u"Shift + RShift", 109, 1, u"Shift + RShift"},
      {u"Shift + LShift", 105, 1, u"LShift"},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(Utf8(TString(testCase.mText)));
    const TKeyboardKey key = Read(testCase.mText);
    EXPECT_EQ(key.KeyCode(), testCase.mCode);
    EXPECT_EQ(key.Modifiers(), testCase.mModifiers);
    EXPECT_EQ(key.Character(), 0) << "a text never gives a character";
    EXPECT_EQ(key.ToString(), TString(testCase.mWrittenBack));
  }

  // With code 0 the character supplies the name; without a character, codes 0 and -1 both write an
  // empty text.
  EXPECT_EQ(TKeyboardKey(0, 0, 0).ToString(), TString());
  EXPECT_EQ(TKeyboardKey(-1, 0).ToString(), TString());
  EXPECT_EQ(TKeyboardKey(0, 2, u'q').ToString(), TString(u"Control + q"));
  // The left Shift key with the Shift bit set is written without the prefix, unlike 109 in the
  // table above, which keeps it.
  EXPECT_EQ(TKeyboardKey(105, 1).ToString(), TString(u"LShift"));
  EXPECT_EQ(Read(u"LShift").Modifiers(), 0) << "105 with Shift reads back without it";
  EXPECT_EQ(TKeyboardKey(137, 0).ToString(), TString()) << "a code without a name";
  // Codes that have no name, or are negative, give the character 0 instead of failing.
  EXPECT_EQ(TKeyboardKey(137, 0).GetCharacter(), 0);
  EXPECT_EQ(TKeyboardKey(-5, 0).GetCharacter(), 0);
}

// Pins which calls reach an observer: giving a key the value it already has, by Assign or by text,
// must stay silent.
TEST_F(KeyboardKeyTest, AssignNotifiesOnlyForADifferentKey) {
  struct TKeyWatcher : TObserver {
    TKeyWatcher() : TObserver(kThreadRoleGui) {}
    void OnKey(TObservable*, int code) { mCodes.push_back(code); }
    std::vector<int> mCodes;
  };
  const TPtr<TKeyWatcher> watcher(new TKeyWatcher());
  TKeyboardKey key(11, 1);
  key.AddNotifier(watcher.Get(), &TKeyWatcher::OnKey);
  key.Assign(TKeyboardKey(11, 1));
  key.FromString(TString(u"Shift + A"));
  // One 0 is recorded although neither call changed the key: code 11 with modifier 1 is the same
  // key as "Shift + A".
  EXPECT_EQ(watcher->mCodes, (std::vector<int>{0}));
  key.FromString(TString(u"Alt + A"));
  // A real change from Shift to Alt adds two notifications, 2 and then 3, in that order.
  EXPECT_EQ(watcher->mCodes, (std::vector<int>{0, 2, 3}));
  // Bind is given the same observer and method as AddNotifier, which is how the registration to
  // drop is identified.
  key.RemoveNotifier(TObservable::Bind(watcher.Get(), &TKeyWatcher::OnKey));
}

// The flag of GetDisplayName decides whether modifiers are shown: code 91 with Shift is "Shift +
// Esc" with true and "Esc" with false. The shorter names are for display only; ToString keeps the
// stored one, such as "NumpadMultiply".
TEST_F(KeyboardKeyTest, DisplayNamesShortenTheStoredNames) {
  struct TCase {
    int32_t mCode;
    int32_t mModifiers;
    const char16_t* mDisplayed;
  };
  const TCase cases[] = {
      {66, 0, u"Numpad *"},     {64, 0, u"Numpad -"},        {54, 0, u"Numpad 0"},   {69, 0, u"Numpad ,"},
      {70, 0, u"Numpad Lock"},  {71, 0, u"Numpad Enter"},    {91, 1, u"Shift + Esc"}, {102, 0, u"Del"},
      {103, 0, u"Back"},        {101, 2, u"Control + Ins"},  {51, 0, u"-"},          {37, 0, u"Space"},
      {41, 0, u"Comma"},        {42, 0, u"Period"},          {11, 3, u"Shift + Control + A"},
      {43, 0, u"<"},            {97, 0, u"Prior"},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(TKeyboardKey(testCase.mCode, testCase.mModifiers).GetDisplayName(true), TString(testCase.mDisplayed))
        << testCase.mCode;
  }
  EXPECT_EQ(TKeyboardKey(66, 0).ToString(), TString(u"NumpadMultiply"));
  EXPECT_EQ(TKeyboardKey(91, 1).GetDisplayName(false), TString(u"Esc"));
  EXPECT_EQ(TKeyboardKey(0, 0, u'\n').GetDisplayName(false), TString(u"Return"));
}

TEST_F(KeyboardKeyTest, KeyClassesFollowTheTablesAndThePreferences) {
  struct TCase {
    int32_t mCode;
    int32_t mModifiers;
    bool mSystemShortcut;
  };
  // Code 92 is Tab and 91 is Escape. Alt + Tab counts with or without Shift (4 and 5), but Alt +
  // Escape and Control + Escape count only with exactly that modifier, so 91 with 5 is refused.
  const TCase shortcuts[] = {{92, 4, true}, {92, 5, true}, {91, 4, true}, {91, 2, true},
                             {92, 2, false}, {91, 5, false}, {92, 6, false}, {91, 0, false}};
  for (const TCase& testCase : shortcuts) {
    EXPECT_EQ(TKeyboardKey(testCase.mCode, testCase.mModifiers).IsSystemShortcut(), testCase.mSystemShortcut)
        << testCase.mCode << " " << testCase.mModifiers;
  }

  EXPECT_TRUE(TKeyboardKey(109, 0).IsModifierKey());
  EXPECT_TRUE(TKeyboardKey(105, 0).IsModifierKey());
  EXPECT_FALSE(TKeyboardKey(104, 0).IsModifierKey());
  // The preference lives in a shared instance, so it is set back below. While it is on, right
  // Shift (109) becomes an ordinary key, but 108 still counts as a modifier.
  TGraphPortPrefs::Instance()->mUseRightSideModifiersAsMappableKeys = true;
  EXPECT_FALSE(TKeyboardKey(109, 0).IsModifierKey());
  EXPECT_TRUE(TKeyboardKey(108, 0).IsModifierKey());
  TGraphPortPrefs::Instance()->mUseRightSideModifiersAsMappableKeys = false;

  // Codes 1 to 10 are the digits 0 to 9, and the period and the numpad comma count too. Being on
  // the numpad is not enough: 70 (Numpad Lock) and 71 (Numpad Enter) are refused below.
  for (const int32_t code : {1, 10, 42, 48, 54, 67, 69}) {
    EXPECT_TRUE(TKeyboardKey(code, 0).IsNumericKey()) << code;
  }
  for (const int32_t code : {11, 51, 53, 68, 70, 71}) {
    EXPECT_FALSE(TKeyboardKey(code, 0).IsNumericKey()) << code;
  }
  // With code 0 the character decides, and the slash counts as numeric.
  EXPECT_TRUE(TKeyboardKey(0, 0, u'7').IsNumericKey());
  EXPECT_TRUE(TKeyboardKey(0, 0, u'/').IsNumericKey());
  EXPECT_FALSE(TKeyboardKey(0, 0, u'x').IsNumericKey());

  EXPECT_TRUE(TKeyboardKey(11, 0).IsCharacterKey());
  // A key with neither code nor character still counts as a character key.
  EXPECT_TRUE(TKeyboardKey(0, 0, 0).IsCharacterKey());
  EXPECT_FALSE(TKeyboardKey(91, 0).IsCharacterKey()) << "Escape types a control character";
  EXPECT_FALSE(TKeyboardKey(104, 0).IsCharacterKey());
  EXPECT_EQ(TKeyboardKey::DeleteKeyCode(), 102);
  EXPECT_EQ(TKeyboardKey::BackspaceKeyCode(), 103);
}

TEST_F(KeyboardKeyTest, LettersAreNamedByTheLayout) {
  EXPECT_EQ(Name(35), TString(u"Y"));
  EXPECT_EQ(Name(36), TString(u"Z"));
  // The lambda leaves the German layout installed, and the checks up to the next UseLayout depend
  // on that.
  const TKeyboardKey writtenUnderGerman = [&] {
    UseLayout("de");
    return TKeyboardKey(36, 0);
  }();
  EXPECT_EQ(Name(35), TString(u"Z"));
  EXPECT_EQ(Name(36), TString(u"Y"));
  const TString text = writtenUnderGerman.ToString();
  EXPECT_EQ(text, TString(u"Y"));
  UseLayout("us");
  // Text carries the letter, not the position: Z sits at 35 under the German layout and at 36
  // under the US one, so a binding moves with its letter.
  EXPECT_EQ(Read(u"Z").KeyCode(), 36) << "Z written under the German layout is 36 under the US one";

  UseLayout("fr");
  EXPECT_EQ(Name(40), TString(u"M")) << "the key right of L carries M";
  EXPECT_EQ(Name(11), TString(u"Q"));
  EXPECT_EQ(KeyCodeForCharacter(u'q'), 11);
  EXPECT_EQ(CharacterForKeyCode(40), u'M');
  // The digit row types other characters unshifted under this layout, yet digits still map to
  // codes 1 to 10.
  EXPECT_EQ(KeyCodeForCharacter(u'0'), 1);
  EXPECT_EQ(KeyCodeForCharacter(u'9'), 10);
}

// No key of this layout types a Latin letter, so the lookups answer as the US layout would, in
// both directions: a is 11, and 11 is A.
TEST_F(KeyboardKeyTest, NonLatinLayoutsFallBackToTheUsPositions) {
  UseLayout("ru");
  EXPECT_EQ(KeyCodeForCharacter(u'a'), 11);
  EXPECT_EQ(KeyCodeForCharacter(u'z'), 36);
  EXPECT_EQ(CharacterForKeyCode(11), u'A');
  EXPECT_EQ(CharacterForKeyCode(3), u'2');
}

TEST_F(KeyboardKeyTest, CharactersOfKeysInCompiledLayouts) {
  struct TCase {
    const char* mLayout;
    int32_t mScanCode;
    int32_t mModifiers;
    char16_t mCharacter;
  };
  // Keys that type control characters (Escape, Return, Tab, Backspace) give 0. A dead key gives
  // its accent as a character of its own, such as U+00B4 for the German one.
  const TCase cases[] = {
      {"us", kScanA, 0, u'a'},
      {"us", kScanA, 1, u'A'},
      {"us", kScan2, 1, u'@'},
      {"us", kScanEscape, 0, 0},
      {"us", kScanReturn, 0, 0},
      {"us", kScanTab, 0, 0},
      {"us", kScanBack, 0, 0},
      {"us", kScanA, 2, 0},  // Control+A is a control character
      {"de", kScanY, 0, u'z'},
      {"de", kScanGrave, 0, u'^'},  // the circumflex dead key
      {"de", kScanEquals, 0, u'\u00B4'},
      {"de", kScanDecimal, 0, u','},
      {"us", kScanDecimal, 0, u','},
      {"us", kScanMultiply, 0, u'*'},
      {"fr", kScanSemicolon, 0, u'm'},
      {"fr", kScan1, 0, u'&'},
  };
  for (const TCase& testCase : cases) {
    UseLayout(testCase.mLayout);
    EXPECT_EQ(CharacterForScanCode(testCase.mScanCode, testCase.mModifiers), testCase.mCharacter)
        << testCase.mLayout << " scan " << testCase.mScanCode << " modifiers " << testCase.mModifiers;
  }
  EXPECT_EQ(CharacterForScanCode(300, 0), 0);
  EXPECT_EQ(CharacterForScanCode(-1, 0), 0);
  // A null result for an unknown name is what the assertion in UseLayout relies on.
  EXPECT_EQ(TXkbKeyboardLayout::Compile("no-such-layout"), nullptr);
}

// Several scan codes can share one key code. Without a context the first of them gives the
// character; inside a scope that names this key code, the scan code of the scope does.
TEST_F(KeyboardKeyTest, TheRawKeyContextChoosesAmongSharedScanCodes) {
  UseLayout("us");
  EXPECT_EQ(TKeyboardKey(38, 0).GetCharacter(), u'\'') << "the apostrophe key, the first of the row";
  {
    const TRawKeyContextScope outer({kScanColon, 38, 0});
    EXPECT_EQ(TKeyboardKey(38, 0).GetCharacter(), 0) << "the scan code really pressed, which types nothing here";
    {
      // The inner scope hides the outer one completely, and its end brings the outer values back.
      const TRawKeyContextScope inner({-1, -1, 0});
      EXPECT_EQ(TRawKeyContext::Current().mScanCode, -1);
    }
    EXPECT_EQ(TRawKeyContext::Current().mScanCode, kScanColon) << "a nested dispatch keeps the outer values";
  }
  EXPECT_EQ(TRawKeyContext::Current().mKeyCode, -1);
}

TEST_F(KeyboardKeyTest, TheServersLayoutChangeRenamesTheKeys) {
  TXvfbServer server;
  if (!server.Start()) {
    GTEST_SKIP() << server.Failure();
  }
  Display* display = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  // The server's layout is set before it is read, so the test does not depend on the server's
  // default.
  ASSERT_EQ(server.Run("setxkbmap -layout us"), 0);
  std::unique_ptr<TXkbKeyboardLayout> layout = TXkbKeyboardLayout::FromServer(display);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->Name(), TString(u"us"));
  InstallKeyboardLayout(std::move(layout));
  TApplicationEventQueue::Instance()->SendEvent(new TKeyboardLanguageChangedEvent());
  EXPECT_EQ(Name(35), TString(u"Y"));

  ASSERT_EQ(server.Run("setxkbmap -layout de"), 0);
  EXPECT_EQ(Name(35), TString(u"Y")) << "until the change is announced";
  // No new layout is installed here: the event alone makes both the key names and the current
  // layout follow the server.
  TApplicationEventQueue::Instance()->SendEvent(new TKeyboardLanguageChangedEvent());
  EXPECT_EQ(Name(35), TString(u"Z"));
  EXPECT_EQ(CurrentKeyboardLayout()->Name(), TString(u"de"));

  // The layout was made from this connection, so it is dropped before the connection closes.
  InstallKeyboardLayout(nullptr);
  XCloseDisplay(display);
}

}  // namespace
