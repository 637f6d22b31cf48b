/*
 * Drives a single-line text field directly through its key, mouse, clipboard, timer and drawing
 * calls, with a fake clock in place of real time. The field is bound to an observable string but
 * edits a buffer of its own: BeginEditing opens the edit, Return writes the buffer to the string,
 * and Escape drops it. Most tests therefore open an edit, send keys, and compare the buffer with
 * the string. A second fixture adds an application, a main window with an in-memory native side
 * and the plug-in switch, under which the field edits through a copy of itself in a floating
 * window.
 */
#include "gui/widgets/text/TextField.h"

#include "app/application/Application.h"
#include "app/application/TimerDispatcher.h"
#include "app/clipboard/Clipboards.h"
#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/WindowImpl.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/text/TextFieldWindow.h"
#include "gui/windows/ToolkitStartup.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// These go in as the first argument of TKeyboardKey. Typed characters use code 0 and the third
// argument instead.
constexpr int kFieldTestLeft = 95;
constexpr int kFieldTestEnd = 100;
constexpr int kFieldTestReturn = 104;
constexpr int kFieldTestEscape = 91;

// The skin with its fonts, a main frame holding one field bound to a string.
class TextFieldTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The clock's time is static and keeps what an earlier test added, so it is set back to 1000
    // before any field is made.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(300, 60);
    mField = MakeField(200);
  }
  // The views are released first, while the fake clock and the base fixture's set-up are still in
  // place.
  void TearDown() override {
    mField = nullptr;
    mFrame = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // Every field made here is bound to the same mValue and sits at the same position, so a second
  // field shows the same string and overlaps the first when drawn.
  TPtr<TTextField> MakeField(int width) {
    TPtr<TTextField> field = new TTextField(&mValue, 1);
    field->SetPosition(10, 10);
    field->SetSize(width, 18);
    mFrame->InsertChild(field.Get(), mFrame->ChildCount());
    return field;
  }

  // A character event, as the window delivers typed text.
  void Type(const std::u16string& text) {
    // The check also covers characters that the field or its hook refuses: they must not change
    // the text, but they still count as handled. It needs an open edit, since a showing field
    // returns false.
    for (char16_t c : text) {
      EXPECT_TRUE(mField->OnKeyDown(TKeyboardKey(0, 0, c), 0, 0));
    }
  }
  void Press(int code, int modifiers = 0) {
    EXPECT_TRUE(mField->OnKeyDown(TKeyboardKey(code, modifiers), 0, 0));
  }
  // The shortcut is recognised by its character, with the key code left at 0; more adds further
  // modifiers, such as Shift for the second form of redo.
  void Control(char16_t c, int more = 0) {
    EXPECT_TRUE(mField->OnKeyDown(TKeyboardKey(0, TKeyboardKey::kControlModifier | more, c), 0, 0));
  }
  static TClipboard& Clipboard() { return *TClipboardGlobals::Instance()->TextClipboard(); }

  // The fields keep this string's address. Members are destroyed in reverse order, so declaring it
  // first makes it outlive the pointers below.
  TObservableBaseType<TString> mValue;
  TPtr<TMainFrameView> mFrame;
  TPtr<TTextField> mField;
};

// Moves the time only. Nothing blinks until a tick reaches the field and compares the times.
void TextFieldAdvanceClock(int milliseconds) { TFakeStopwatchClock::sMilliseconds += milliseconds; }

// BeginEditing puts the anchor at 0 and the caret at 4, so the first typed letter replaces all of
// "name" and the next ones append.
TEST_F(TextFieldTest, FocusStartsTheEditWithEverythingSelectedAndReturnWritesTheValue) {
  mValue.SetValue(TString(u"name"));
  EXPECT_FALSE(mField->OnKeyDown(TKeyboardKey(0, 0, u'x'), 0, 0)) << "keys pass on while showing";
  mField->BeginEditing();
  ASSERT_TRUE(mField->IsEditing());
  EXPECT_EQ(mField->Anchor(), 0);
  EXPECT_EQ(mField->Caret(), 4);
  Type(u"new");
  EXPECT_EQ(mField->Text(), TString(u"new"));
  EXPECT_EQ(mValue.Value(), TString(u"name")) << "the value waits for the end of the edit";
  Press(kFieldTestReturn);
  EXPECT_FALSE(mField->IsEditing());
  EXPECT_EQ(mValue.Value(), TString(u"new"));

  mField->BeginEditing();
  Type(u"zzz");
  Press(kFieldTestEscape);
  EXPECT_FALSE(mField->IsEditing());
  EXPECT_EQ(mValue.Value(), TString(u"new")) << "Escape restores the value's text";
}

// Each typed character is an undo step of its own, so "abc" takes three undos. Undo leaves the
// whole text selected, but the last redo restores the state after typing, with the caret at 3.
TEST_F(TextFieldTest, UndoGoesBackKeyByKeyAndRedoEndsAtTheAfterState) {
  mField->BeginEditing();
  Type(u"abc");
  const char16_t* afterUndo[] = {u"ab", u"a", u""};
  for (const char16_t* expected : afterUndo) {
    Control(u'z');
    EXPECT_EQ(mField->Text(), TString(expected));
  }
  EXPECT_EQ(mField->SelectionStart(), 0);
  EXPECT_EQ(mField->SelectionEnd(), mField->Text().Length()) << "all selected";
  Control(u'y');
  EXPECT_EQ(mField->Text(), TString(u"ab"));
  Control(u'Z', TKeyboardKey::kShiftModifier);
  EXPECT_EQ(mField->Text(), TString(u"abc"));
  EXPECT_EQ(mField->Caret(), 3);
}

// Shift+Left moves only the caret, from 5 to 4, and leaves the anchor. Left without Shift on the
// selection 2 to 6 collapses it to its start, 2, instead of stepping from 6 to 5.
TEST_F(TextFieldTest, ArrowKeysMoveTheCaretAndShiftKeepsTheSelection) {
  mValue.SetValue(TString(u"abcdefgh"));
  mField->BeginEditing();
  mField->SetSelection(5, 5);
  Press(kFieldTestLeft, TKeyboardKey::kShiftModifier);
  EXPECT_EQ(mField->Caret(), 4);
  EXPECT_EQ(mField->Anchor(), 5);

  mField->SetSelection(2, 6);
  Press(kFieldTestLeft);
  EXPECT_EQ(mField->Caret(), 2);
  EXPECT_EQ(mField->Anchor(), 2);
  Press(kFieldTestEnd);
  EXPECT_EQ(mField->Caret(), 8);
  Press(kFieldTestLeft, TKeyboardKey::kControlModifier);
  EXPECT_EQ(mField->Caret(), 0) << "one word back";
}

// The caret goes from 3 to 2 with Back, stays there for Delete, and reaches 4 because Tab inserts
// two blanks. Control+Back then removes everything from 0 to 4, the blanks as well as the word
// before them.
TEST_F(TextFieldTest, DeleteBackAndTabEditAroundTheCaret) {
  mValue.SetValue(TString(u"one two"));
  mField->BeginEditing();
  mField->SetSelection(3, 3);
  Press(103);  // Back
  EXPECT_EQ(mField->Text(), TString(u"on two"));
  Press(102);  // Delete
  EXPECT_EQ(mField->Text(), TString(u"ontwo"));
  Press(92);  // Tab
  EXPECT_EQ(mField->Text(), TString(u"on  two"));
  EXPECT_EQ(mField->Caret(), 4);
  Press(103, TKeyboardKey::kControlModifier);  // Control+Back: back to the word start
  EXPECT_EQ(mField->Text(), TString(u"two"));
  EXPECT_EQ(mField->Caret(), 0);
  Press(102, TKeyboardKey::kControlModifier);  // Control+Delete: up to the next boundary
  EXPECT_EQ(mField->Text(), TString());
  mField->SetText(TString(u"on  two"));
  mField->SetSelection(4, 4);
  mField->SetIgnoreRepeatedEditingKeys(true);
  // The last argument marks a repeated key. It is still reported as handled, so it does not pass
  // on to another receiver.
  EXPECT_TRUE(mField->OnKeyDown(TKeyboardKey(103, 0), 0, 1));
  EXPECT_EQ(mField->Text(), TString(u"on  two")) << "a repeated Back is ignored";
}

TEST_F(TextFieldTest, CopyCutAndKillGoThroughTheTextClipboardButNotForPasswords) {
  mValue.SetValue(TString(u"secret"));
  mField->BeginEditing();
  Control(u'c');
  EXPECT_EQ(Clipboard().GetText(), TString(u"secret"));
  mField->SetSelection(0, 3);
  Control(u'x');
  EXPECT_EQ(Clipboard().GetText(), TString(u"sec"));
  EXPECT_EQ(mField->Text(), TString(u"ret"));
  // Writes "ret" to the value, which is the text the password part below starts from.
  Press(kFieldTestReturn);

  mField->SetPassword(true);
  // A known text on the clipboard makes it visible if a password's copy, cut or kill writes to it.
  Clipboard().SetText(TString(u"before"));
  mField->BeginEditing();
  Control(u'c');
  mField->SetSelection(0, 1);
  Control(u'x');
  EXPECT_EQ(mField->Text(), TString(u"et")) << "the cut text still leaves the field";
  Control(u'k');
  EXPECT_EQ(mField->Text(), TString());
  EXPECT_EQ(Clipboard().GetText(), TString(u"before"));
  EXPECT_EQ(mField->TooltipText(), TString());
}

TEST_F(TextFieldTest, PasteMakesOneLineAndANumericFieldTakesOnlyANumber) {
  EXPECT_EQ(TTextField::ClipboardTextAsLine(TString(u"a\n\nb")), TString(u"a b"));
  // The outer blanks are trimmed, the tab between x and y becomes two blanks, and the whole run of
  // blanks, tab and line breaks before z shrinks to one.
  EXPECT_EQ(TTextField::ClipboardTextAsLine(TString(u"  x\ty \r\n\t\r\nz ")), TString(u"x  y z"));

  mValue.SetValue(TString(u"[]"));
  mField->BeginEditing();
  mField->SetSelection(1, 1);
  Clipboard().SetText(TString(u"a\n\nb"));
  // The caret stands between the brackets, so the three pasted characters move it from 1 to 4.
  Control(u'v');
  EXPECT_EQ(mField->Text(), TString(u"[a b]"));
  EXPECT_EQ(mField->Caret(), 4);
  Press(kFieldTestReturn);

  mField->SetNumericOnly(true);
  struct TCase {
    const char16_t* mClipboard;
    const char16_t* mResult;
  };
  // Text that is not a number pastes as "0" instead of being refused. Each round opens a new edit
  // with everything selected, so the paste replaces the previous result.
  const TCase cases[] = {{u"12.5", u"12.5"}, {u"42", u"42"}, {u"letters", u"0"}, {u"x.y", u"0"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << TString(c.mClipboard).ToStdString(TString::kEncodingUtf8));
    mField->BeginEditing();
    Clipboard().SetText(TString(c.mClipboard));
    Control(u'v');
    EXPECT_EQ(mField->Text(), TString(c.mResult));
    Press(kFieldTestReturn);
  }
  mField->BeginEditing();
  Type(u"7q");
  EXPECT_EQ(mField->Text(), TString(u"7")) << "a letter is not typed into a numeric field";
}

// A change of the bound string wins over the typed draft. The caret's exact place is left open; it
// only has to stay within the new text.
TEST_F(TextFieldTest, AValueChangedUnderAnOpenEditReplacesTheBuffer) {
  mField->BeginEditing();
  Type(u"draft");
  mValue.SetValue(TString(u"from elsewhere"));
  EXPECT_EQ(mField->Text(), TString(u"from elsewhere"));
  EXPECT_LE(mField->Caret(), mField->Text().Length());
}

TEST_F(TextFieldTest, ANarrowFieldScrollsToKeepTheCaretInsideTheTextArea) {
  TPtr<TTextField> narrow = MakeField(40);
  // Type and Press act on mField, so the narrow field takes its place.
  mField = narrow;
  mField->BeginEditing();
  Type(u"a rather long line of typed text");
  EXPECT_GT(mField->ScrollOffset(), 0);
  const TString visible = mField->VisibleText();
  // The scroll offset is the index of the first visible character, so offset plus visible length
  // equals the text's length exactly when the last character is shown.
  EXPECT_EQ(mField->ScrollOffset() + visible.Length(), mField->Text().Length()) << "the end is shown";
  EXPECT_LE(mField->CaretPosition().mX, mField->AbsolutePosition().mX + 40);
  Press(99);  // Home
  EXPECT_EQ(mField->ScrollOffset(), 0);
}

TEST_F(TextFieldTest, TheCaretBlinksEveryFourHundredMillisecondsAndAKeyShowsItAgain) {
  mField->BeginEditing();
  EXPECT_TRUE(mField->IsCaretShown());
  // 399 ms is just short of the interval; the 2 ms below bring the total to 401 and the next tick
  // hides the caret.
  TextFieldAdvanceClock(399);
  mField->OnTimerTick();
  EXPECT_TRUE(mField->IsCaretShown());
  TextFieldAdvanceClock(2);
  mField->OnTimerTick();
  EXPECT_FALSE(mField->IsCaretShown());
  Type(u"a");
  EXPECT_TRUE(mField->IsCaretShown()) << "typing restarts the blink";
  mField->SetVisible(false);
  EXPECT_FALSE(mField->IsEditing()) << "hiding ends the edit";
}

TEST_F(TextFieldTest, AnEditBlinksOnAFrameTimerThatTheEndAndAViewsDeathStop) {
  TTimerDispatcher* timers = TTimerDispatcher::CreateInstance();
  timers->OnCreated();
  mField->BeginEditing();
  EXPECT_TRUE(mField->HasTimer());
  TextFieldAdvanceClock(401);
  TPtr<TApplicationEvent> frame(new TBeginOfNewFrameEvent());
  // The frame event stands in for the direct OnTimerTick call: the dispatcher itself must reach
  // the field.
  timers->HandleEvent(frame.Get());
  EXPECT_FALSE(mField->IsCaretShown()) << "the frame timer ticks the field";
  mField->BeginEditing();
  Press(kFieldTestReturn);
  EXPECT_FALSE(mField->HasTimer());

  TPtr<TView> plain = new TView();
  plain->StartFrameTimer(1);
  plain->StartTimer(50);
  EXPECT_TRUE(plain->HasTimer());
  // Built while the view is alive, because the pointer is null afterwards. It serves only as a key
  // for the lookup and is not called.
  const TTimerHandler handler(plain.Get(), &TView::OnTimerTick);
  plain = nullptr;
  EXPECT_FALSE(timers->HasTimer(handler)) << "a view's death stops its timer";
  // The test created the dispatcher, so it has to remove it, or later tests would find it still
  // there.
  TTimerDispatcher::DestroyInstance();
}

// Both fields show the same value, so the difference in tooltips comes from the width alone: 60
// pixels shorten the text, 200 do not.
TEST_F(TextFieldTest, AShortenedValueShowsAsATooltipAndKeepsItsStartWhenAsked) {
  TPtr<TTextField> narrow = MakeField(60);
  mValue.SetValue(TString(u"a rather long instrument name"));
  EXPECT_LT(narrow->DisplayText().Length(), mValue.Value().Length());
  EXPECT_EQ(narrow->TooltipText(), mValue.Value()) << "the whole value as the tooltip";
  EXPECT_EQ(mField->TooltipText(), TString()) << "a text that fits needs none";
  narrow->SetKeepStartWhenShortened(true);
  // With the start kept, the cut falls in the middle: three characters, three dots, then the end
  // of the value.
  EXPECT_EQ(narrow->DisplayText().SubString(0, 6), TString(u"a r..."));
  EXPECT_EQ(narrow->DisplayText().SubString(narrow->DisplayText().Length() - 2), TString(u"me"));
  narrow->SetPassword(true);
  EXPECT_EQ(narrow->TooltipText(), TString()) << "a password shows no tooltip";
}

TEST_F(TextFieldTest, InputMethodTextReplacesTheSelectionAtTheCaret) {
  mValue.SetValue(TString(u"ab"));
  mField->InsertInputMethodText(TString(u"x"));
  EXPECT_EQ(mField->Text(), TString(u"ab")) << "nothing while showing";
  mField->BeginEditing();
  EXPECT_TRUE(mField->AcceptsInputMethodText());
  // Selects the "b". The two inserted characters replace it, so caret and anchor both end at 1 + 2
  // = 3, and a single undo takes both characters back.
  mField->SetSelection(1, 2);
  const int before = mField->InputMethodPosition().mX;
  mField->InsertInputMethodText(TString(u"\u65e5\u672c"));
  EXPECT_EQ(mField->Text(), TString(u"a\u65e5\u672c"));
  EXPECT_EQ(mField->Caret(), 3);
  EXPECT_EQ(mField->Anchor(), 3);
  EXPECT_GT(mField->InputMethodPosition().mX, before) << "the composition window follows the caret";
  Control(u'z');
  EXPECT_EQ(mField->Text(), TString(u"ab")) << "an undo step of its own";
}

TEST_F(TextFieldTest, ReadOnlyFieldsNeverEdit) {
  mField->SetReadOnly(true);
  mField->BeginEditing();
  EXPECT_FALSE(mField->IsEditing());
  // The point lies inside the field, which starts at 10, 10 and is 200 by 18, so the refusal comes
  // from the read-only state and not from a miss.
  EXPECT_FALSE(mField->WantsMouseCapture(20, 15, 0));
}

TEST_F(TextFieldTest, TheKeyHookIsAskedFirst) {
  std::vector<int> seen;
  // Returning true consumes the key: the x is recorded in seen but does not reach the text. The
  // hook is called once for each character.
  mField->SetKeyCallback([&](const TKeyboardKey& key, int released, int) {
    seen.push_back(key.GetCharacter());
    return key.GetCharacter() == u'x' && !released;
  });
  mField->BeginEditing();
  Type(u"axb");
  EXPECT_EQ(mField->Text(), TString(u"ab"));
  EXPECT_EQ(seen, (std::vector<int>{'a', 'x', 'b'}));
}

TEST_F(TextFieldTest, ClicksPlaceTheCaretDragsSelectAndADoubleClickSelectsAWord) {
  mValue.SetValue(TString(u"hello world"));
  mField->BeginEditing();
  // Two pixels inside the right edge, which is beyond the end of the text, so a click there puts
  // the caret at 11.
  const int right = mField->AbsolutePosition().mX + mField->Size().mX - 2;
  const int left = mField->AbsolutePosition().mX;
  EXPECT_TRUE(mField->OnLeftButtonDown(right, 15, 0));
  EXPECT_EQ(mField->Caret(), 11);
  EXPECT_EQ(mField->Anchor(), 11);
  EXPECT_TRUE(mField->OnMouseDrag(left, 15, 0));
  EXPECT_EQ(mField->Caret(), 0);
  EXPECT_EQ(mField->Anchor(), 11) << "dragging selects";
  EXPECT_TRUE(mField->OnLeftButtonUp(left, 15, 0));
  // A drag after the release is still accepted but no longer moves the caret.
  EXPECT_TRUE(mField->OnMouseDrag(right, 15, 0));
  EXPECT_EQ(mField->Caret(), 0) << "the release ends the selecting";
  // Shift (mouse modifier 4) keeps the anchor.
  EXPECT_TRUE(mField->OnLeftButtonDown(right, 15, 4));
  EXPECT_EQ(mField->Caret(), 11);
  EXPECT_EQ(mField->Anchor(), 11);
  mField->OnLeftButtonUp(right, 15, 0);
  // The caret lands before the first character whose middle lies right of the pointer.
  for (int x = left; x <= right; x += 3) {
    const int index = mField->CharIndexAt(x);
    EXPECT_GE(index, 0);
    EXPECT_LE(index, 11);
    EXPECT_LE(index, mField->CharIndexAt(x + 3)) << "monotonic in x";
  }
  int start = -1;
  int end = -1;
  // The character before the index picks the range: index 2 looks at the "e" and gives 0 to 5,
  // index 6 looks at the blank and gives 5 to 6, and index 0 has nothing before it and gives an
  // empty range.
  mField->WordRangeAt(2, start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 5);
  mField->WordRangeAt(6, start, end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 6) << "the blank before the index decides: a run of separators";
  mField->WordRangeAt(0, start, end);
  EXPECT_EQ(end, 0);
  // The click lands at index 11, so the "d" before it decides and the range is 6 to 11, with the
  // caret at its end.
  EXPECT_TRUE(mField->OnLeftDoubleClick(right, 15, 0));
  EXPECT_EQ(mField->Anchor(), 6);
  EXPECT_EQ(mField->Caret(), 11);

  mField->EndEditing();
  EXPECT_FALSE(mField->OnLeftButtonDown(right, 15, 0)) << "a showing field takes no clicks";
}

// Right to left, each character goes in at the caret and the caret stays, so the b lands before
// the a. The upper-case mapping also covers letters outside ASCII.
TEST_F(TextFieldTest, RightToLeftTypingDoesNotAdvanceTheCaretAndUpperCaseMapsCharacters) {
  mField->SetTextDirection(1);
  mField->BeginEditing();
  Type(u"ab");
  EXPECT_EQ(mField->Text(), TString(u"ba"));
  EXPECT_EQ(mField->Caret(), 0);
  Press(kFieldTestReturn);

  mField->SetTextDirection(0);
  mField->SetUpperCase(true);
  mField->BeginEditing();
  Type(u"x\u00e9");
  EXPECT_EQ(mField->Text(), TString(u"X\u00c9"));
}

TEST_F(TextFieldTest, ANarrowFieldShowsTheEndOfItsTextAndTheCaret) {
  TPtr<TTextField> narrow = MakeField(60);
  // Both fields lie at the same position, so the wide one would otherwise be drawn into the image
  // as well.
  mField->SetVisible(false);
  mField = narrow;
  mField->BeginEditing();
  Type(u"scrolled text");
  // The text has 13 characters, so this selects "ext". The canvas leaves 10 pixels around the
  // field: 60 + 20 by 18 + 20.
  mField->SetSelection(10, 13);
  const TPtr<TSurface> surface = Canvas(80, 38);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/TextFieldScrolled",
                                  "the end of the text with its last three characters selected");
}

// The third drawing follows a value that was set and cleared again, so the placeholder must come
// back exactly as first drawn and not only show on a fresh field.
TEST_F(TextFieldTest, APlaceholderIsDrawnOnlyWhileTheValueIsEmpty) {
  mField->SetPlaceholderText(TString(u"Search"));
  const TPtr<TSurface> empty = Canvas(220, 38);
  mFrame->DrawTree(*empty);
  mField->SetPlaceholderText(TString());
  const TPtr<TSurface> none = Canvas(220, 38);
  mFrame->DrawTree(*none);
  mField->SetPlaceholderText(TString(u"Search"));
  mValue.SetValue(TString(u"x"));
  mValue.SetValue(TString());
  const TPtr<TSurface> again = Canvas(220, 38);
  mFrame->DrawTree(*again);
  EXPECT_NE(CaptureSurfaceImage(*empty), CaptureSurfaceImage(*none)) << "the placeholder shows";
  EXPECT_EQ(CaptureSurfaceImage(*empty), CaptureSurfaceImage(*again));
  EXPECT_EQ(mField->PlaceholderText(), TString(u"Search"));
}

}  // namespace

namespace {

// Native windows that exist only in memory.
class TFloatingFieldSystem : public TNativeWindowSystem {
public:
  TWindowImpl* CreateWindowImpl(TWindow& owner) override { return new TFakeWindowImpl(owner); }
  TWindowImpl* WindowImplUnderPointer() override { return nullptr; }
};

// The plug-in's editor window as the application's main window, with the floating switch on.
class TextFieldFloatingWindowTest : public TextFieldTest {
protected:
  // The GUI role and the window system have to be in place before the windows are made. Taking the
  // role on this thread lets PumpRole run the queued GUI commands here.
  void SetUp() override {
    TextFieldTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    InstallNativeWindowSystem(&mSystem);
    mApplication = new TApplication();
    mWindow = new TViewTestWindow(nullptr, TWindow::kMainWindow, mFrame.Get());
    mApplication->SetMainWindow(mWindow.Get());
    SetRunsAsPlugin(true);
    mValue.SetValue(TString(u"start"));
  }
  // Releases are queued as GUI commands, so the queue is drained after each stage, while the role
  // and the window system still exist. The frame is detached before its window goes, because the
  // base fixture still holds it.
  void TearDown() override {
    SetRunsAsPlugin(false);
    mField = nullptr;
    PumpRole(kThreadRoleGui);
    mWindow->SetFrame(nullptr);
    mWindow->DestroyNativeWindow();
    PumpRole(kThreadRoleGui);
    mApplication->ReleaseMainWindow();
    mWindow = nullptr;
    mApplication = nullptr;
    PumpRole(kThreadRoleGui);
    InstallNativeWindowSystem(nullptr);
    mRole.reset();
    TextFieldTest::TearDown();
  }

  TFloatingFieldSystem mSystem;
  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TApplication> mApplication;
  TPtr<TViewTestWindow> mWindow;
};

TEST_F(TextFieldFloatingWindowTest, AFieldOfTheMainWindowEditsThroughAWindowOverItReleasedOnTheNextDrain) {
  ASSERT_TRUE(mField->UsesFloatingEditWindow());
  int callbacks = 0;
  mField->SetEditingCallback([&](TTextField&) { ++callbacks; });
  mField->BeginEditing();
  // A weak pointer does not keep the window alive, so its turning empty shows the release.
  TWeakPtr<TTextFieldWindow> window = mField->FloatingWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(mField->IsEditing());
  EXPECT_FALSE(mField->HasFocus()) << "the main window keeps its focus";
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(window->Parent(), mWindow.Get());
  EXPECT_EQ(window->Kind(), TWindow::kEmbeddedWindow);
  // Keys go to this copy from here on. It is a raw pointer into the window's content and must not
  // be used after the drain below.
  TTextField* copy = window->EditCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEditing());
  EXPECT_FALSE(copy->UsesFloatingEditWindow()) << "a floating window's field edits in place";
  EXPECT_EQ(window->NativeWindow()->GetSize(), mField->Size());

  EXPECT_TRUE(copy->OnKeyDown(TKeyboardKey(0, 0, u'x'), 0, 0));
  EXPECT_EQ(mField->Text(), TString(u"x")) << "the field mirrors its copy's buffer";
  // Return on the copy ends the edit of both fields and writes the value. The copy is still inside
  // its own key handler then, which is why the window must outlive this call.
  EXPECT_TRUE(copy->OnKeyDown(TKeyboardKey(104, 0), 0, 0));
  EXPECT_EQ(mValue.Value(), TString(u"x"));
  EXPECT_FALSE(mField->IsEditing());
  EXPECT_EQ(mField->FloatingWindow(), nullptr);
  EXPECT_EQ(callbacks, 2);
  EXPECT_TRUE(window) << "released only when the GUI role runs its commands";
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(window);
}

// The same edit ended from the other side: the field closes its window, which is again released
// only by the drain. With the plug-in switch off, the field takes the focus itself and opens no
// window.
TEST_F(TextFieldFloatingWindowTest, EndingTheEditOnTheFieldClosesItsWindowAndAFieldElsewhereEditsInPlace) {
  mField->BeginEditing();
  TWeakPtr<TTextFieldWindow> window = mField->FloatingWindow();
  ASSERT_TRUE(window);
  mField->EndEditing();
  EXPECT_FALSE(mField->IsEditing());
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(window);

  SetRunsAsPlugin(false);
  EXPECT_FALSE(mField->UsesFloatingEditWindow());
  mField->BeginEditing();
  EXPECT_TRUE(mField->HasFocus());
  EXPECT_EQ(mField->FloatingWindow(), nullptr);
}

}  // namespace
