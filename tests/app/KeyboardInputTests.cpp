/*
 * Keyboard input is driven here along its two routes: key messages given to DispatchKeyMessage,
 * and device records that TWinKeyboardHandler buffers until a poll. Both end as events in the
 * fixture's recorder, whose lines the tests compare. SetUsesWindowMessages picks the route for a
 * window, and the fixture starts on the record route. The handler works on the installed fake
 * device, so it is created after the device and destroyed before it. Further tests query key state
 * and modifiers directly.
 */
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/KeyMessages.h"
#include "app/windows/KeyboardState.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/app/KeyboardInputTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;

// The observer is a plain function without an object to write to, so the entries it keeps land in
// this global, which SetUp empties for each test.
std::vector<std::string> gKeyboardInputLog;
void KeyboardInputLogObserver(const TString& category, const TString& text) {
  if (category == TString(u"KeyEventHandler")) {
    gKeyboardInputLog.push_back(text.ToStdString(TString::kEncodingUtf8));
  }
}

// One editor window registered with the reader under handle 7, holding the focus.
class KeyboardInputTest : public AppFrameworkTest {
protected:
  static constexpr uint32_t kHandle = 7;

  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mDevice = std::make_unique<TFakeKeyboardDevice>();
    TWinKeyboardHandler::CreateInstance();
    mRecorder = new TKeyEventRecorder();
    mWindow = new TWindowWithFakeNative(nullptr, TWindow::kMainWindow);
    mEntry = {mWindow.Get(), kHandle, false};
    Handler().AddWindow(mEntry);
    // The fake starts with focus 0, meaning no window; from here on the registered window counts
    // as the focus window.
    mDevice->mFocus = kHandle;
    gKeyboardInputLog.clear();
    SetLogEntryObserver(&KeyboardInputLogObserver);
  }
  void TearDown() override {
    // The observer goes first, so nothing logged while the rest is taken down reaches the global
    // list.
    SetLogEntryObserver(nullptr);
    mWindow = nullptr;
    mRecorder = nullptr;
    TWinKeyboardHandler::DestroyInstance();
    mDevice.reset();
    AppFrameworkTest::TearDown();
  }

  static TWinKeyboardHandler& Handler() { return *TWinKeyboardHandler::Instance(); }
  // Taking the lines also clears the recorded windows and raw scan codes; a test that needs those
  // calls Handler().Poll() itself and reads them before Take.
  TLines Poll() {
    Handler().Poll();
    return mRecorder->Take();
  }
  // One poll binds the reader to the focus window, so that later records are kept.
  void Bind() { Poll(); }

  static TKeyMessage Message(TKeyMessage::TKind kind, int32_t virtualKey, int32_t scanCode, int32_t modifiers = 0,
                             char16_t character = 0) {
    TKeyMessage message;
    message.mKind = kind;
    message.mVirtualKey = virtualKey;
    message.mScanCode = scanCode;
    message.mModifiers = modifiers;
    message.mCharacter = character;
    return message;
  }
  // Only the character and modifiers are set, as a character message names no key; this is why its
  // events show key code 0.
  static TKeyMessage Character(char16_t character, int32_t modifiers = 0) {
    TKeyMessage message;
    message.mKind = TKeyMessage::kCharacter;
    message.mCharacter = character;
    message.mModifiers = modifiers;
    return message;
  }

  std::unique_ptr<TFakeKeyboardDevice> mDevice;
  TPtr<TKeyEventRecorder> mRecorder;
  TPtr<TWindowWithFakeNative> mWindow;
  TWinKeyboardHandler::TWindowEntry mEntry;
};

TEST_F(KeyboardInputTest, TheWindowMessageRulesOnRecordedInput) {
  // Without this switch the window belongs to the reader and messages for it are refused, as the
  // end of this test checks.
  Handler().SetUsesWindowMessages(mEntry, true);
  struct TCase {
    const char* mName;
    TKeyMessage mMessage;
    TLines mEvents;
  };
  // The cases run in order against one handler, and each key-down is followed by its character
  // where it has one. Text comes from the character message, which makes a down and an up with
  // code 0, so the key-down of A is silent. Control+Space and Backspace are the reverse: the
  // key-down makes the event and the character adds nothing. Letters count up from A = 11, so the
  // scan code of Y gives 35 even though the virtual key says Z, which would be 36. Right Shift is
  // 105 on this route but 109 from the reader.
  const TCase cases[] = {
      {"A with its character following", Message(TKeyMessage::kKeyDown, 'A', kScanA, 0, u'a'), {}},
      {"the character a", Character(u'a'), {"down 0 'a'", "up 0 'a'"}},
      {"Control+Space", Message(TKeyMessage::kKeyDown, kVkSpace, kScanSpace, 2, u' '), {"down 37 mods 2"}},
      {"its space", Character(u' ', 2), {}},
      {"a plain space", Character(u' '), {"down 0 ' '", "up 0 ' '"}},
      {"Backspace", Message(TKeyMessage::kKeyDown, kVkBack, kScanBack, 0, 8), {"down 103"}},
      {"its character", Character(8), {}},
      {"Pause", Message(TKeyMessage::kKeyDown, kVkPause, kScanPause), {}},
      {"the Super key", Message(TKeyMessage::kKeyDown, kVkLWin, kScanLWin, 0), {}},
      {"right Shift", Message(TKeyMessage::kKeyDown, kVkShift, kScanRShift, 1), {"down 105 mods 1"}},
      {"its release", Message(TKeyMessage::kKeyUp, kVkShift, kScanRShift, 0), {"up 105"}},
      {"Z on a German keyboard follows its key", Message(TKeyMessage::kKeyDown, 'Z', kScanY, 0), {"down 35"}},
      {"F5 held", [] {
         TKeyMessage message = Message(TKeyMessage::kKeyDown, kVkF1 + 4, kScanF5);
         message.mRepeat = true;
         return message;
       }(),
       {"down 76 repeat"}},
      {"a key beyond the virtual keys", Message(TKeyMessage::kKeyDown, 300, -1), {}},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    DispatchKeyMessage(testCase.mMessage);
    // Expects one entry of the fixture's window per expected event, and must stand before Take,
    // which empties the window list.
    EXPECT_EQ(mRecorder->mWindows, std::vector<TWindow*>(testCase.mEvents.size(), mWindow.Get()));
    EXPECT_EQ(mRecorder->Take(), testCase.mEvents);
  }

  TKeyMessage composing = Character(u'x');
  composing.mComposing = true;
  EXPECT_FALSE(DispatchKeyMessage(composing)) << "the input method has the keys";
  Handler().SetUsesWindowMessages(mEntry, false);
  EXPECT_FALSE(DispatchKeyMessage(Character(u'x'))) << "the reader's window takes no messages";
  EXPECT_TRUE(mRecorder->Take().empty());
}

TEST_F(KeyboardInputTest, TheMessageRouteSendsWithoutARawKeyContext) {
  Handler().SetUsesWindowMessages(mEntry, true);
  {
    // An outer context is set on purpose: the message route has to hide it while sending, hence -1
    // for both the down and the up of the character, and then bring it back.
    const TRawKeyContextScope outer({kScanA, 11, 0});
    DispatchKeyMessage(Character(u'q'));
    EXPECT_EQ(mRecorder->mRawScanCodes, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(TRawKeyContext::Current().mScanCode, kScanA);
  }
  EXPECT_EQ(TRawKeyContext::Current().mScanCode, -1);
}

TEST_F(KeyboardInputTest, KeyboardStateAndModifierQueries) {
  TFakeStopwatchClock clock;
  TKeyboardState state;
  EXPECT_TRUE(state.PressedKeys().empty());
  state.SetKey(27, false);
  // The clock moves between the two presses so that they differ in time. Key 27 then comes before
  // 11, which shows that the list is sorted by time and not by code; 200 does not appear in it at
  // all.
  TFakeStopwatchClock::Advance(5);
  state.SetKey(11, false);
  state.SetKey(200, false);
  EXPECT_EQ(state.PressedKeys(), (std::vector<int32_t>{27, 11})) << "in the order they went down";
  state.SetKey(106, false);
  EXPECT_EQ(state.Modifiers(), 2);
  // Key 106 is still held and alone gave 2, so the result 4 rather than 6 shows that right Alt
  // suppresses Control.
  state.SetKey(111, false);
  EXPECT_EQ(state.Modifiers(), 4) << "right Alt held: Alt, no Control";
  state.Reset();
  state.SetKey(109, false);
  EXPECT_EQ(state.Modifiers(), 1);
  TGraphPortPrefs::Instance()->mUseRightSideModifiersAsMappableKeys = true;
  EXPECT_EQ(state.Modifiers(), 0) << "right Shift is a key of its own";
  // The preferences are a shared instance, so the flag is put back at once; left on, it would
  // change the modifier results further down and in other tests.
  TGraphPortPrefs::Instance()->mUseRightSideModifiersAsMappableKeys = false;

  // From here the queries read the device state instead of a TKeyboardState, and the same rules
  // for AltGr and right Shift must hold.
  mDevice->mState[kScanLControl] = 0x80;
  EXPECT_TRUE(IsModifierKeyDown(2));
  mDevice->mState[kScanRMenu] = 0x80;
  EXPECT_FALSE(IsModifierKeyDown(2)) << "AltGr held";
  EXPECT_TRUE(IsModifierKeyDown(4));
  EXPECT_EQ(CurrentModifiers(), 4);
  const TKeyboardKey now(TKeyboardKey(27, TKeyboardKey::kShiftModifier, u'q'), TKeyboardKey::TWithCurrentModifiers{});
  EXPECT_EQ(now, TKeyboardKey(27, TKeyboardKey::kAltModifier)) << "the code, the modifiers held now, no character";
  mDevice->mState = {};
  mDevice->mState[kScanRShift] = 0x80;
  EXPECT_TRUE(IsModifierKeyDown(1));
  TGraphPortPrefs::Instance()->mUseRightSideModifiersAsMappableKeys = true;
  EXPECT_FALSE(IsModifierKeyDown(1));
  TGraphPortPrefs::Instance()->mUseRightSideModifiersAsMappableKeys = false;
  // The argument must be a single modifier value: 3 is Shift 1 plus Control 2, and is answered
  // with false.
  EXPECT_FALSE(IsModifierKeyDown(3)) << "not one modifier";

  mDevice->mState = {};
  mDevice->mState[kScanColon] = 0x80;
  EXPECT_FALSE(IsKeyDown(38)) << "the apostrophe's own scan code decides";
  mDevice->mState[kScanApostrophe] = 0x80;
  EXPECT_TRUE(IsKeyDown(38));
  EXPECT_FALSE(IsKeyDown(108));
  EXPECT_FALSE(IsKeyDown(-1));
  // The colon and apostrophe scan codes are both down at this point, yet only the apostrophe's
  // counts, so 38 is listed once and nothing else is.
  EXPECT_EQ(TKeyboardState::FromDevice().PressedKeys(), (std::vector<int32_t>{38}));
  TKeyTable table;
  ReadKeyboardState(table);
  EXPECT_EQ(HeldKeysOfKeyTable(table), (std::vector<int32_t>{38}));
  mDevice->mState[kScanEscape] = 0x80;
  EXPECT_TRUE(TWindow::IsEscapeKeyDown());

  // The key bytes stay set; only the focus goes away, and that alone makes the queries answer
  // false.
  mDevice->mFocus = 0;
  EXPECT_FALSE(IsKeyDown(38)) << "no key is seen while no window of the program has the focus";
  EXPECT_FALSE(TWindow::IsEscapeKeyDown());
}

TEST_F(KeyboardInputTest, TheReaderTurnsRecordsIntoEventsForTheFocusWindow) {
  Bind();
  mDevice->Tap(kHandle, kScanA);
  mDevice->Key(kHandle, kScanRShift, true);
  mDevice->Tap(kHandle, kScanA);
  mDevice->Key(kHandle, kScanRShift, false);
  // A modifier is counted before its own event goes out: the press of right Shift already carries
  // mods 1, and its release no longer does.
  EXPECT_EQ(Poll(), (TLines{"down 11", "up 11", "down 109 mods 1", "down 11 mods 1", "up 11 mods 1", "up 109"}));

  mDevice->Key(kHandle, kScanB, true);
  // The handler is polled directly because the fixture's Poll would clear the windows and scan
  // codes checked next.
  Handler().Poll();
  EXPECT_EQ(mRecorder->mWindows, (std::vector<TWindow*>{mWindow.Get()}));
  EXPECT_EQ(mRecorder->mRawScanCodes, (std::vector<int32_t>{kScanB})) << "the key really pressed";
  mRecorder->Take();
  mDevice->Key(kHandle, kScanB, false);
  EXPECT_EQ(Poll(), (TLines{"up 12"}));
}

TEST_F(KeyboardInputTest, KeysBeforeTheActivationMakeNoEventsButTheStateFollows) {
  Bind();
  mDevice->Key(kHandle, kScanC, true);
  // The press is stamped 1000 and the activation is sent with the clock at 1101, so the press is
  // older and stays silent. The release below is stamped 1101, the very time of the activation,
  // and still makes an event.
  mDevice->mNow += 100;
  TApplicationEventQueue::Instance()->SendEvent(new TAppActivatedEvent());
  EXPECT_EQ(Poll(), TLines{});
  mDevice->Key(kHandle, kScanC, false);
  EXPECT_EQ(Poll(), (TLines{"up 13"})) << "the press was taken into the state";
}

TEST_F(KeyboardInputTest, AWindowOnTheMessageRouteGetsNothingAndCatchesUpSilently) {
  Bind();
  Handler().SetUsesWindowMessages(mEntry, true);
  EXPECT_TRUE(Handler().UsesWindowMessages(mEntry));
  mDevice->Tap(kHandle, kScanD);
  EXPECT_EQ(Poll(), TLines{});
  mDevice->Key(kHandle, kScanE, true);
  // Switching back empties the ring into the key state without sending events, so the press of E
  // is known and its later release is reported as usual.
  Handler().SetUsesWindowMessages(mEntry, false);
  EXPECT_EQ(Handler().BufferedRecordCount(), 0) << "taken up on the way back";
  EXPECT_EQ(Poll(), TLines{});
  mDevice->mNow += 1;
  mDevice->Key(kHandle, kScanE, false);
  EXPECT_EQ(Poll(), (TLines{"up 15"}));
}

TEST_F(KeyboardInputTest, SuperHeldCapsLockAndUnknownKeys) {
  Bind();
  mDevice->Key(kHandle, kScanLWin, true);
  mDevice->Tap(kHandle, kScanF);
  mDevice->Key(kHandle, kScanLWin, false);
  EXPECT_EQ(Poll(), TLines{}) << "the desktop's shortcuts are not the program's";

  // With the workaround each change of the key stands for a whole tap, so the two records of one
  // tap give four events; without it they give two.
  TGraphPortPrefs::Instance()->mCapsLockKeyWorkaround = true;
  mDevice->Tap(kHandle, kScanCapital);
  EXPECT_EQ(Poll(), (TLines{"down 114", "up 114", "down 114", "up 114"}));
  TGraphPortPrefs::Instance()->mCapsLockKeyWorkaround = false;
  mDevice->Tap(kHandle, kScanCapital);
  EXPECT_EQ(Poll(), (TLines{"down 114", "up 114"}));

  // Two taps make four records but two log entries: only the press of an unknown key is logged,
  // and repeated entries are not held back.
  mDevice->Tap(kHandle, kScanKana);
  mDevice->Tap(kHandle, kScanKana);
  EXPECT_EQ(Poll(), TLines{});
  EXPECT_EQ(gKeyboardInputLog, (std::vector<std::string>(2, "Unknown DirectInput key pressed. ScanCode:'0x70'")));
}

TEST_F(KeyboardInputTest, WithoutAFocusedWindowOfTheProgramNothingIsRead) {
  Bind();
  mDevice->mFocus = 99;  // another client's window
  // These two records are kept although the focus is elsewhere, because handle 7 is registered;
  // the tap for 99 is not. The poll still sends nothing, as it finds no focus window.
  mDevice->Tap(kHandle, kScanG);
  mDevice->Tap(99, kScanG);
  EXPECT_EQ(Handler().BufferedRecordCount(), 2) << "records of unregistered windows are dropped";
  EXPECT_EQ(Poll(), TLines{});

  mDevice->mFocus = kHandle;
  mDevice->mDisabled.insert(kHandle);  // behind a modal loop
  EXPECT_FALSE(Handler().FocusWindow().has_value());
  mDevice->mDisabled.clear();

  // The window is the right one but the handle differs, so no entry matches and the registered one
  // stays.
  Handler().RemoveWindow({mWindow.Get(), 12345, false});
  EXPECT_TRUE(Handler().FocusWindow().has_value()) << "removing what was never added changes nothing";
  Handler().RemoveWindow(mEntry);
  EXPECT_FALSE(Handler().FocusWindow().has_value());
}

TEST_F(KeyboardInputTest, APollTakesAtMostTheRingsRecords) {
  Bind();
  // Thirty taps are 60 records, and 48 events come out of the first poll. The 12 records beyond
  // the ring are lost, not postponed, as the second poll shows.
  for (int index = 0; index < 30; ++index) {
    mDevice->Tap(kHandle, kScanH);
  }
  EXPECT_EQ(Handler().BufferedRecordCount(), TWinKeyboardHandler::kBufferedRecords);
  EXPECT_EQ(Poll().size(), 48u);
  EXPECT_EQ(Poll().size(), 0u);
}

TEST_F(KeyboardInputTest, ForegroundBindingDropsWhatWasTypedElsewhere) {
  // This is set before the first binding and the fixture's Bind is left out, so that the reader
  // starts in background mode.
  mDevice->mBackground.insert(kHandle);
  EXPECT_TRUE(Handler().Acquire(mEntry, false));
  EXPECT_EQ(Handler().Mode(), 1) << "a child of another program's window binds in background";
  mDevice->Tap(kHandle, kScanJ);
  mDevice->mBackground.clear();
  mDevice->mNow += 10;
  // The poll finds that the window no longer binds in background and binds anew in foreground.
  // That discards both records of the tap and makes the current time, 1012, the activation time.
  EXPECT_EQ(Poll(), TLines{}) << "binding in foreground empties the ring";
  EXPECT_EQ(Handler().Mode(), 0);
  EXPECT_EQ(Handler().ActivationTime(), mDevice->mNow);

  const int binds = mDevice->mBinds;
  Poll();
  EXPECT_EQ(mDevice->mBinds, binds) << "bound already";
}

TEST_F(KeyboardInputTest, BindingFailuresAreLoggedAtMostEveryFiveSeconds) {
  TFakeStopwatchClock clock;
  // The handler is made again under the fake clock so that its logging interval is measured on
  // that clock. A new instance knows no windows, so the entry is added once more.
  TWinKeyboardHandler::DestroyInstance();
  TWinKeyboardHandler::CreateInstance();
  Handler().AddWindow(mEntry);
  mDevice->mBindFails = true;
  EXPECT_FALSE(Handler().Acquire(mEntry, false));
  EXPECT_TRUE(gKeyboardInputLog.empty());
  // The interval already runs from the start, so the first failure stays unlogged. At 5001
  // milliseconds it has passed: the next failure is logged, and the one right after it falls into
  // a new interval.
  TFakeStopwatchClock::Advance(5001);
  EXPECT_FALSE(Handler().Acquire(mEntry, false));
  EXPECT_FALSE(Handler().Acquire(mEntry, false));
  EXPECT_EQ(gKeyboardInputLog,
            (std::vector<std::string>{
                "Acquire in foreground mode failed with error 0x80004005 (not critical as long as the error does not "
                "persist)"}));
  mDevice->mBindFails = false;
  EXPECT_TRUE(Handler().Acquire(mEntry, false));
  EXPECT_TRUE(Handler().IsAcquired());
}

}  // namespace
