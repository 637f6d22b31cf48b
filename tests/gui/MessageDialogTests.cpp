/*
 * Tests the message dialog, the dialog that asks for a string, and the handler that sends the
 * application's message boxes to the toolkit. The dialogs run on a fake native window system:
 * tests send them keys or call button actions, then read Result and HasNativeWindow to see which
 * answer was given and whether the dialog closed. Layout tests compare sizes with the same text
 * measured outside the dialog. The handler tests switch the thread role, the window system and the
 * plugin flag, which decide whether a box opens and whether the caller waits for it.
 */
#include "gui/windows/MessageDialog.h"

#include "app/clipboard/Clipboards.h"
#include "base/desktop/MessageBoxes.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/ToolkitMode.h"
#include "gui/windows/Dialog.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/text/MultilineTextView.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class MessageDialogTest : public DialogTest {
protected:
  static TPtr<TMessageDialog> Make(std::vector<TString> buttons,
                                   const TString& text = TString(u"Delete it?")) {
    return new TMessageDialog(0, text, TString(u"Question"), buttons, TString());
  }
  static std::vector<TString> Titles(std::initializer_list<const char16_t*> titles) {
    std::vector<TString> result;
    for (const char16_t* title : titles) {
      result.push_back(TString(title));
    }
    return result;
  }
};

// With one button, Return, Space and Escape all give it. With two, Return takes the first and
// Escape the last. With three, Escape takes the last but Return chooses nothing and leaves the
// dialog open. A letter picks the first button that starts with it, so s gives Save and not Send.
TEST_F(MessageDialogTest, KeysChooseTheButtonAsTheTableSays) {
  struct TCase {
    const char* mName;
    std::vector<TString> mButtons;
    int mCode;
    char16_t mCharacter;
    const char16_t* mResult;
    bool mCloses;
  };
  const std::vector<TString> ok = Titles({u"Ok"});
  const std::vector<TString> two = Titles({u"Yes", u"No"});
  const std::vector<TString> three = Titles({u"Yes", u"No", u"Cancel"});
  const std::vector<TString> same = Titles({u"Save", u"Send", u"Cancel"});
  const TCase cases[] = {
      {"ok: Return", ok, kReturn, 0, u"Ok", true},
      {"ok: Space", ok, kSpace, 0, u"Ok", true},
      {"ok: Escape", ok, kEscape, 0, u"Ok", true},
      {"ok: o", ok, 0, u'o', u"Ok", true},
      {"two: Escape", two, kEscape, 0, u"No", true},
      {"two: Return", two, kReturn, 0, u"Yes", true},
      {"two: n", two, 0, u'n', u"No", true},
      {"two: N", two, 0, u'N', u"No", true},
      {"three: Escape", three, kEscape, 0, u"Cancel", true},
      {"three: Return", three, kReturn, 0, u"Cancel", false},
      {"three: y", three, 0, u'y', u"Yes", true},
      {"same initial", same, 0, u's', u"Save", true},
      {"no buttons: Escape", {}, kEscape, 0, u"Cancel", true},
      {"no buttons: Return", {}, kReturn, 0, u"Cancel", false},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    TPtr<TMessageDialog> dialog = Make(test.mButtons);
    // Result reads Cancel before a key arrives, so in the rows that stay open the expected Cancel
    // is just this starting value, and mCloses is what tells them apart from an answer.
    EXPECT_EQ(dialog->Result(), TString(u"Cancel"));
    EXPECT_TRUE(Key(*dialog, test.mCode, 0, test.mCharacter));
    EXPECT_EQ(dialog->Result(), TString(test.mResult));
    EXPECT_EQ(dialog->HasNativeWindow(), !test.mCloses);
    dialog->DestroyNativeWindow();
  }
}

// Releases and repeats are reported as handled but answer nothing, so the dialog stays open until
// a first press.
TEST_F(MessageDialogTest, OnlyThePressActsAndControlKeysCopyOrSelectTheText) {
  TPtr<TMessageDialog> dialog = Make(Titles({u"Yes", u"No"}));
  EXPECT_TRUE(Key(*dialog, kReturn, 0, 0, 1)) << "a release is handled";
  EXPECT_TRUE(Key(*dialog, kReturn, 0, 0, 0, 1)) << "a repeat too";
  EXPECT_TRUE(dialog->HasNativeWindow()) << "neither presses";
  EXPECT_TRUE(Key(*dialog, kEscape, TKeyboardKey::kControlModifier, 0, 1));
  EXPECT_TRUE(dialog->HasNativeWindow());

  TClipboard& clipboard = *TClipboardGlobals::Instance()->TextClipboard();
  // A known text beforehand shows that Control+C really wrote to the clipboard.
  clipboard.SetText(TString(u"before"));
  EXPECT_TRUE(Key(*dialog, 0, TKeyboardKey::kControlModifier, u'a'));
  EXPECT_TRUE(dialog->TextView()->HasSelection());
  EXPECT_TRUE(Key(*dialog, 0, TKeyboardKey::kControlModifier, u'c'));
  EXPECT_EQ(clipboard.GetText(), TString(u"Delete it?"));
  EXPECT_FALSE(dialog->TextView()->HasSelection());
  EXPECT_TRUE(dialog->HasNativeWindow()) << "Control+C is no initial";
  // Control does not keep Return from answering, unlike the letters a and c above.
  EXPECT_TRUE(Key(*dialog, kReturn, TKeyboardKey::kControlModifier));
  EXPECT_EQ(dialog->Result(), TString(u"Yes"));
}

TEST_F(MessageDialogTest, ButtonsAreAtLeastEightyWideAndTheirClickAnswers) {
  TPtr<TMessageDialog> dialog = Make(Titles({u"Replace All Samples", u"No"}));
  std::vector<TButton*> buttons;
  // A std::function so that the lambda can call itself by name while it walks the view tree.
  std::function<void(TView&)> collect = [&](TView& view) {
    for (const TPtr<TView>& child : view.Children()) {
      if (auto* button = dynamic_cast<TButton*>(child.Get())) {
        // Buttons without a caption are passed over, which leaves the two answer buttons in the
        // order of the tree.
        if (!button->Text().IsEmpty()) {
          buttons.push_back(button);
        }
      }
      collect(*child);
    }
  };
  collect(*dialog->Frame()->Background());
  ASSERT_EQ(buttons.size(), 2u);
  // A button is its caption's width plus 20, but at least 80: a caption 50 wide would need 70 and
  // still gets 80.
  EXPECT_EQ(buttons[0]->Size(), TPointT<int>(StaticTextWidth(TString(u"Replace All Samples"), 0) + 20, 22));
  EXPECT_EQ(buttons[1]->Size(), TPointT<int>(80, 22));
  // Runs the button's click action directly, without going through the mouse.
  buttons[1]->mLeftClickAction();
  EXPECT_EQ(dialog->Result(), TString(u"No"));
  EXPECT_FALSE(dialog->HasNativeWindow());
}

TEST_F(MessageDialogTest, AnOverlongMessageScrollsInTwoThirdsOfTheScreen) {
  TString text;
  for (int line = 0; line < 200; ++line) {
    text += TString(u"A line of the report\n");
  }
  TPtr<TMessageDialog> dialog = Make(Titles({u"Ok"}), text);
  // Integer arithmetic: 2080 / 3 gives 693.
  EXPECT_EQ(dialog->TextView()->Height(), 1040 * 2 / 3);
  TPtr<TMultilineTextView> plain = new TMultilineTextView();
  plain->SetText(text, 400);
  // The dialog adds 20 to the width that the same text takes in a plain view wrapped at 400.
  EXPECT_EQ(dialog->TextView()->Width(), plain->Width() + 20);
  dialog->DestroyNativeWindow();
}

TEST_F(MessageDialogTest, TwoButtonQuestionLooksAsBefore) {
  TPtr<TMessageDialog> dialog =
      new TMessageDialog(0, TString(u"The sample was changed. Save it before closing?"),
                         TString(u"Save Sample"), Titles({u"Ok", u"Cancel"}), TString());
  // The frame has to be fitted before its size is read, because the canvas is made to that size.
  FitFrame(*dialog);
  const TPointT<int> size = dialog->Frame()->Size();
  const TPtr<TSurface> surface = Canvas(size.mX, size.mY);
  dialog->Frame()->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/MessageDialogQuestion", "DejaVu Sans, default theme");
  dialog->DestroyNativeWindow();
}

TEST_F(MessageDialogTest, AnIconFromTheSkinStandsBesideTheCentredTextAndAMissingOneIsLeftOut) {
  WriteGreyBmp("Skin/Icons/Question.bmp", 48, 48, [](int, int) { return 128; });
  const auto bitmapViews = [](TView& root) {
    int count = 0;
    std::function<void(TView&)> visit = [&](TView& view) {
      for (const TPtr<TView>& child : view.Children()) {
        // A child that is a button is left out even if it is a bitmap view as well, so the count
        // covers the icon alone.
        count += dynamic_cast<TBitmapView*>(child.Get()) && !dynamic_cast<TButton*>(child.Get()) ? 1 : 0;
        visit(*child);
      }
    };
    visit(root);
    return count;
  };
  TPtr<TMessageDialog> with = new TMessageDialog(0, TString(u"Delete it?"), TString(u"Q"), Titles({u"Ok"}),
                                                 TString(u"Icons/Question.bmp"));
  TPtr<TMessageDialog> without = new TMessageDialog(0, TString(u"Delete it?"), TString(u"Q"), Titles({u"Ok"}),
                                                    TString(u"Icons/Missing.bmp"));
  EXPECT_EQ(bitmapViews(*with->Frame()->Background()), 1);
  EXPECT_EQ(bitmapViews(*without->Frame()->Background()), 0) << "a missing icon file gives none";
  const int textHeight = with->TextView()->Height();
  // Keeps the centring below meaningful: for a text 20 high the offset is (64 - 20) / 2 = 22,
  // while a text taller than 64 would make it negative.
  ASSERT_LT(textHeight, 64);
  EXPECT_EQ(with->TextView()->Position().mY, (64 - textHeight) / 2) << "centred against the icon";
  EXPECT_EQ(without->TextView()->Position().mY, 8) << "at the rack's margin";
  const int textRoom = std::max(with->TextView()->Width() + 12, 100);
  EXPECT_GE(Native(*with).GetSize().mX, textRoom + 64 + 16 + 2);
  // The widest of the button row, the text room and the text with its margins decides, plus 2. For
  // a text 70 wide the row needs 96, the text room is max(82, 100) = 100 and the text with margins
  // needs 86, so the window is 102 wide. With the icon, the same text needs at least 182.
  EXPECT_EQ(Native(*without).GetSize().mX,
            std::max(16 + 80, std::max(textRoom, with->TextView()->Width() + 16)) + 2);
  with->DestroyNativeWindow();
  without->DestroyNativeWindow();
}

class GetStringDialogTest : public DialogTest {
protected:
  // The native window is 2 wider than its content.
  static int ContentWidth(TGetStringDialog& dialog) { return Native(dialog).GetSize().mX - 2; }
};

TEST_F(GetStringDialogTest, ContentWidthFollowsPromptAndDefaultTextWithinTwoHundredToSixHundred) {
  TPtr<TGetStringDialog> small =
      new TGetStringDialog(nullptr, TString(u"Name:"), TString(u"Rename"), TString(u"x"), false);
  EXPECT_EQ(ContentWidth(*small), 200);
  small->DestroyNativeWindow();

  TString longText;
  while (StaticTextWidth(longText, 0) < 500) {
    longText += TString(u"Bassline ");
  }
  TPtr<TGetStringDialog> wide =
      new TGetStringDialog(nullptr, TString(u"Name:"), TString(u"Rename"), longText, false);
  // A default text of 500 or more widens the dialog to 400 and no further; it takes a wide prompt,
  // as below, to go beyond that.
  EXPECT_EQ(ContentWidth(*wide), 400) << "a long default text";
  wide->DestroyNativeWindow();

  TString longPrompt;
  while (StaticTextWidth(longPrompt, 0) < 900) {
    longPrompt += TString(u"ab ");
  }
  TPtr<TMultilineTextView> prompt = new TMultilineTextView();
  prompt->SetText(longPrompt, 400);
  // Makes sure that the prompt is what sets the width; at 400 or less the checks below would test
  // the default text again.
  ASSERT_GT(prompt->Width() + 12, 400);
  TPtr<TGetStringDialog> prompted =
      new TGetStringDialog(nullptr, longPrompt, TString(u"Rename"), longText, false);
  EXPECT_EQ(ContentWidth(*prompted), prompt->Width() + 12) << "the wrapped prompt is wider";
  // With a wrapped prompt 395 wide and 40 high, the content is 407 wide, the field is 391 wide and
  // starts at y = 50, and the window is 130 high.
  EXPECT_EQ(prompted->TextField()->Size(), TPointT<int>(prompt->Width() + 12 - 16, 18));
  EXPECT_EQ(prompted->TextField()->Position(), TPointT<int>(8, prompt->Height() + 10));
  EXPECT_EQ(Native(*prompted).GetSize().mY, prompt->Height() + 66 + 24);
  prompted->DestroyNativeWindow();
}

// Result gives the text once it is accepted. After Escape the typed text is still in Value, so a
// caller must read Result, not Value, to learn whether the user agreed.
TEST_F(GetStringDialogTest, ReturnAcceptsTheTypedTextAndEscapeAnswersNothing) {
  TPtr<TGetStringDialog> dialog =
      new TGetStringDialog(nullptr, TString(u"Name:"), TString(u"Rename"), TString(u"Kick"), false);
  ASSERT_TRUE(dialog->TextField()->IsEditing());
  for (char16_t c : std::u16string(u" 2")) {
    EXPECT_TRUE(Character(*dialog, c));
  }
  EXPECT_TRUE(dialog->HasNativeWindow()) << "typing goes to the field, not to the mnemonics";
  EXPECT_TRUE(Key(*dialog, kReturn));
  EXPECT_EQ(Utf8(dialog->Result()), " 2") << "the edit starts with everything selected";
  EXPECT_FALSE(dialog->HasNativeWindow());

  TPtr<TGetStringDialog> cancelled =
      new TGetStringDialog(nullptr, TString(u"Name:"), TString(u"Rename"), TString(u"Kick"), false);
  for (char16_t c : std::u16string(u"abc")) {
    EXPECT_TRUE(Character(*cancelled, c));
  }
  EXPECT_TRUE(Key(*cancelled, kEscape));
  EXPECT_EQ(cancelled->Result(), TString());
  EXPECT_FALSE(cancelled->HasNativeWindow());
  EXPECT_EQ(cancelled->Value().Value(), TString(u"abc")) << "the edit ended into the value, unanswered";
}

class ToolkitMessageBoxTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance()->OnCreated();
    InstallToolkitMessageBoxHandler();
  }
  // The handler is removed first, so that no message box is sent to the toolkit while the rest is
  // taken down. The plugin flag is reset here because one of the tests turns it on.
  void TearDown() override {
    SetMessageBoxHandler(TMessageBoxHandler());
    SetRunsAsPlugin(false);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }
};

// Where a dialog cannot be shown, the answer is the one that changes nothing: -1 for Cancel in
// AskOkCancel and AskYesNoCancel, and 0 for No in AskYesNo.
TEST_F(ToolkitMessageBoxTest, AskedOffTheGuiThreadNoWindowOpensAndTheSafeButtonAnswers) {
  ASSERT_TRUE(CanShowToolkitMessageDialog());
  const size_t windows = TWindow::AllWindows().size();
  int answer = 0;
  {
    // The role lasts until the end of this block, so the calls after it run under the fixture's
    // own role again and fail for want of a window system instead.
    const TScopedThreadRole file(kThreadRoleFile);
    EXPECT_FALSE(CanShowToolkitMessageDialog());
    answer = AskOkCancel(TString(u"Overwrite the file?"), TString(u"Save"));
  }
  EXPECT_EQ(answer, -1) << "Cancel: nobody consented";
  EXPECT_EQ(mSystem.mCreated, 0);
  EXPECT_EQ(TWindow::AllWindows().size(), windows);

  InstallNativeWindowSystem(nullptr);
  EXPECT_FALSE(CanShowToolkitMessageDialog()) << "no display";
  EXPECT_EQ(AskOkCancel(TString(u"Overwrite the file?"), TString(u"Save")), -1);
  EXPECT_EQ(AskYesNo(TString(u"Clear Samples?"), TString(u"Clear")), 0);
  EXPECT_EQ(AskYesNoCancel(TString(u"Save the changes?"), TString(u"Close")), -1);
  // Put back before the test ends, as the fixture's teardown still follows.
  InstallNativeWindowSystem(&mSystem);
  EXPECT_EQ(mSystem.mCreated, 0);
}

TEST_F(ToolkitMessageBoxTest, OnTheGuiThreadTheBoxIsAMessageDialog) {
  // The fake modal loop returns at once: the dialog was closed without a button.
  EXPECT_EQ(AskOkCancel(TString(u"Overwrite the file?"), TString(u"Save")), -1);
  // The answer of -1 is the same as when no dialog can be shown, so the count of created windows
  // is what proves that one was opened.
  EXPECT_EQ(mSystem.mCreated, 1);
}


TEST_F(ToolkitMessageBoxTest, InsideAHostABoxThatAsksNothingReturnsAtOnceAndStaysOpenUntilDismissed) {
  SetRunsAsPlugin(true);
  ShowErrorMessage(TString(u"The directory is not accessible."), TString(u"Lumbo"));
  // A copy of the list, whose references keep the box alive while the test dismisses it.
  const std::vector<TPtr<TDialog>> open = DialogsWithoutModalLoop();
  ASSERT_EQ(open.size(), 1u) << "the host's call returned with the box shown";
  auto* box = dynamic_cast<TMessageDialog*>(open[0].Get());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->HasNativeWindow());
  EXPECT_TRUE(Key(*box, kReturn));
  // The list of open boxes is checked once the tasks waiting for the GUI role have run, not
  // straight after the key.
  PumpRole(kThreadRoleGui);
  EXPECT_TRUE(DialogsWithoutModalLoop().empty());
  // A question still waits for its answer (the fake loop returns at once, unanswered).
  EXPECT_EQ(AskOkCancel(TString(u"Overwrite the file?"), TString(u"Save")), -1);
  // A question goes through the modal loop even inside a host, so it leaves no entry in this list.
  EXPECT_TRUE(DialogsWithoutModalLoop().empty());
}

}  // namespace
