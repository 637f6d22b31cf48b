/*
 * Checks message boxes through a handler that stands in for the user: it records each box it is
 * asked to show and answers with a button text the test chose beforehand. The show and ask
 * functions turn that text into a number, and the tests compare the number, the recorded boxes,
 * the log entries and a count of message pumps. Around each test the fixture creates fresh system
 * globals and resets the pump count. Suppression scopes, an asynchronous handler and a missing
 * handler are then tried against this base case.
 */
#include "base/desktop/MessageBoxes.h"
#include "base/instance/SystemGlobals.h"
#include "base/system/OperatingSystem.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The handler's arguments copied into standard strings, so a record holds no library string. The
// defaulted comparison lets a test check the whole list of boxes at once.
struct TShownBox {
  int mKind;
  std::u16string mText;
  std::u16string mCaption;
  std::vector<std::u16string> mButtons;
  std::u16string mIcon;
  bool operator==(const TShownBox&) const = default;
};

using TEntry = std::pair<std::u16string, std::u16string>;

// Lives outside the fixture because CountPump is handed over as a plain function and has no object
// to count in. SetUp zeroes it for the next test.
int gPumps = 0;
EPendingMessage CountPump() {
  ++gPumps;
  return EPendingMessage::kNone;
}

// System globals whose message-box handler records each box and presses the button the test
// names.
class MessageBoxesTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSystemGlobals::CreateInstance()->OnCreated();
    gPumps = 0;
    SetPendingMessagePump(&CountPump);
  }
  // Takes the pump out before the globals go, in the reverse order of SetUp.
  void TearDown() override {
    SetPendingMessagePump(nullptr);
    TSystemGlobals::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }

  // Installs a handler that answers each later box with this text, even one that names no button
  // of the box, such as an empty string. The handler keeps the pointer and the fixture's address,
  // not copies of what they point to, so both must live as long as boxes are shown; the tests pass
  // literals. A second call replaces the answer but leaves mShown as it is.
  void PressButton(const char16_t* button) {
    SetMessageBoxHandler([this, button](TString& result, int kind, const TString& text,
                                        const TString& caption, const std::vector<TString>& buttons,
                                        const TString& icon) {
      std::vector<std::u16string> names;
      for (const TString& name : buttons) {
        names.push_back(name.Chars());
      }
      mShown.push_back({kind, text.Chars(), caption.Chars(), names, icon.Chars()});
      result = TString(button);
    });
  }

  std::vector<TShownBox> mShown;
};

// Functions, not constants: no string may outlive the library's unload at the program's end.
TString Text() { return TString(u"line one\n\nline two"); }
TString Caption() { return TString(u"Korvane Lumbo"); }

}  // namespace

TEST_F(MessageBoxesTest, TheHandlerShowsEachBoxWithItsKindAndButtons) {
  PressButton(u"Ok");
  TLogRecorder log;
  ShowErrorMessage(Text(), Caption(), TString(u"Icons/Error.png"));
  ShowWarningMessage(Text(), Caption());
  ShowInfoMessage(Text(), Caption());
  AskOkCancel(Text(), Caption());
  AskYesNo(Text(), Caption());
  AskYesNoCancel(Text(), Caption(), TString(u"Icons/Question.png"));
  // The first number is the kind the handler receives: 2 for an error, 1 for a warning, 0 for
  // information and for the questions alike. A call without an icon argument must reach the
  // handler with an empty icon.
  const std::vector<TShownBox> expected = {
      {2, Text().Chars(), Caption().Chars(), {u"Ok"}, u"Icons/Error.png"},
      {1, Text().Chars(), Caption().Chars(), {u"Ok"}, u""},
      {0, Text().Chars(), Caption().Chars(), {u"Ok"}, u""},
      {0, Text().Chars(), Caption().Chars(), {u"Ok", u"Cancel"}, u""},
      {0, Text().Chars(), Caption().Chars(), {u"Yes", u"No"}, u""},
      {0, Text().Chars(), Caption().Chars(), {u"Yes", u"No", u"Cancel"}, u"Icons/Question.png"},
  };
  EXPECT_EQ(mShown, expected);
  EXPECT_EQ(gPumps, 6) << "pending messages are pumped after every box";
  // The text holds two line breaks in a row, and the empty line between them gives no entry: two
  // entries for the error, two for the warning, none for the four boxes of kind 0.
  const std::vector<TEntry> logged = {{u"Error Message", u"line one"},
                                      {u"Error Message", u"line two"},
                                      {u"Warning Message", u"line one"},
                                      {u"Warning Message", u"line two"}};
  EXPECT_EQ(log.Recorded(), logged) << "errors and warnings are logged line by line, information is not";
}

TEST_F(MessageBoxesTest, TheAnswerIsThePressedButton) {
  // Each row gives one button text and the answers of the three questions. A text that is no
  // button of the box counts as a refusal: Ok pressed on a Yes/No box gives 0, on a Yes/No/Cancel
  // box -1.
  const struct {
    const char16_t* mButton;
    int mOkCancel;
    int mYesNo;
    int mYesNoCancel;
  } cases[] = {
      {u"Ok", 1, 0, -1}, {u"Cancel", -1, 0, -1}, {u"Yes", -1, 1, 1}, {u"No", -1, 0, 0}, {u"", -1, 0, -1},
  };
  for (const auto& c : cases) {
    PressButton(c.mButton);
    EXPECT_EQ(AskOkCancel(Text(), Caption()), c.mOkCancel) << Utf8(TString(c.mButton));
    EXPECT_EQ(AskYesNo(Text(), Caption()), c.mYesNo) << Utf8(TString(c.mButton));
    EXPECT_EQ(AskYesNoCancel(Text(), Caption()), c.mYesNoCancel) << Utf8(TString(c.mButton));
  }
}

TEST_F(MessageBoxesTest, SuppressedBoxesShowNothingAndQuestionsAnswerMinusOne) {
  PressButton(u"Yes");
  TLogRecorder log;
  {
    TScopedMessageBoxSuppression suppressed;
    {
      // Ending the inner scope must not lift the outer one, which is checked right after this
      // block.
      TScopedMessageBoxSuppression nested;
      // No button gives -1 here: the handler would press Yes for 1, and other texts give 0.
      EXPECT_EQ(AskYesNo(Text(), Caption()), -1);
    }
    EXPECT_TRUE(AreMessageBoxesSuppressed());
    EXPECT_EQ(AskOkCancel(Text(), Caption()), -1);
    EXPECT_EQ(AskYesNoCancel(Text(), Caption()), -1);
    ShowInfoMessage(Text(), Caption());
    // Suppression stops the box, not the log entry, as the check of the log below confirms.
    ShowErrorMessage(TString(u"still logged"), Caption());
  }
  EXPECT_FALSE(AreMessageBoxesSuppressed());
  EXPECT_TRUE(mShown.empty());
  EXPECT_EQ(gPumps, 0);
  EXPECT_EQ(log.Recorded(), (std::vector<TEntry>{{u"Error Message", u"still logged"}}));
  EXPECT_EQ(AskYesNo(Text(), Caption()), 1) << "shown again once the scopes ended";
}

TEST_F(MessageBoxesTest, TheAsynchronousQuestionAnswersLaterWhereItsHandlerShowsTheBoxElseAtOnce) {
  PressButton(u"Yes");
  std::vector<int> answers;
  // Appends instead of overwriting, so an answer delivered twice, or not at all, shows up in the
  // comparison.
  const auto record = [&answers](int answer) { answers.push_back(answer); };
  // Without an asynchronous handler: the modal box, answered before the call returns.
  AskYesNoAsync(Text(), Caption(), record);
  EXPECT_EQ(answers, std::vector<int>{1});
  ASSERT_EQ(mShown.size(), 1u);
  EXPECT_EQ(mShown[0].mButtons, (std::vector<std::u16string>{u"Yes", u"No"}));

  // With one that shows the box: the answer waits for the button.
  std::function<void(const TString&)> pending;
  // Captured by reference, so flipping it later changes what the installed handler reports without
  // installing it again.
  bool shows = true;
  // The return value tells whether the handler took the question. If it did, done is kept and
  // called later with the button; if not, the question goes to the modal box.
  SetMessageBoxAsyncHandler([&](int, const TString&, const TString&, const std::vector<TString>&,
                                std::function<void(const TString&)> done) {
    if (shows) {
      pending = std::move(done);
    }
    return shows;
  });
  for (const auto& [pressed, answer] : std::vector<std::pair<const char16_t*, int>>{{u"Yes", 1}, {u"No", 0}, {u"", -1}}) {
    answers.clear();
    AskYesNoAsync(Text(), Caption(), record);
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(pending);
    pending(TString(pressed));
    // Emptied so that the next round's check proves a new question arrived, not that this one's
    // callback is still there.
    pending = nullptr;
    EXPECT_EQ(answers, std::vector<int>{answer});
  }
  EXPECT_EQ(mShown.size(), 1u) << "no modal box meanwhile";

  // A handler that cannot show the box leaves the question to the modal one.
  shows = false;
  answers.clear();
  AskYesNoAsync(Text(), Caption(), record);
  EXPECT_EQ(answers, std::vector<int>{1});
  EXPECT_EQ(mShown.size(), 2u);

  // Suppressed: nobody is asked.
  shows = true;
  // The handler would take the question again, so the empty pending below shows that it was not
  // called.
  answers.clear();
  {
    const TScopedMessageBoxSuppression suppressed;
    AskYesNoAsync(Text(), Caption(), record);
  }
  EXPECT_EQ(answers, std::vector<int>{-1});
  EXPECT_FALSE(pending);
  EXPECT_EQ(mShown.size(), 2u);

  // A new modal handler drops the asynchronous one.
  PressButton(u"No");
  answers.clear();
  AskYesNoAsync(Text(), Caption(), record);
  // The 0 comes from the new modal handler's No, and the empty pending shows the asynchronous one
  // was passed over although shows is still true.
  EXPECT_EQ(answers, std::vector<int>{0});
  EXPECT_FALSE(pending);
}

TEST_F(MessageBoxesTest, ASuppressionScopeEndsOnEveryExitPath) {
  try {
    // Stack unwinding destroys both scopes before the catch block is entered, so the checks after
    // it see the suppression lifted.
    TScopedMessageBoxSuppression boxes;
    TScopedInfoSuppression information;
    EXPECT_TRUE(AreMessageBoxesSuppressed());
    EXPECT_TRUE(IsInfoSuppressed());
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(AreMessageBoxesSuppressed());
  EXPECT_FALSE(IsInfoSuppressed());
  // The same state switched by a pair of plain calls, where the end has to be called explicitly.
  BeginInfoSuppression();
  EXPECT_TRUE(IsInfoSuppressed());
  EndInfoSuppression();
  EXPECT_FALSE(IsInfoSuppressed());
}

TEST_F(MessageBoxesTest, WithoutAHandlerTheTextGoesToTheLogAndStandardErrorAndTheSafeButtonAnswers) {
  // Yes is installed and then cleared, so an answer of 1 to the Save question would mean the old
  // handler was still called.
  PressButton(u"Yes");
  SetMessageBoxHandler(nullptr);
  TLogRecorder log;
  ::testing::internal::CaptureStderr();
  // Nobody consented: Cancel and No, never OK or Yes.
  EXPECT_EQ(AskOkCancel(TString(u"Overwrite?"), Caption()), -1);
  EXPECT_EQ(AskYesNo(TString(u"Save?"), Caption()), 0);
  EXPECT_EQ(AskYesNoCancel(TString(u"Close?"), TString()), -1);
  ShowInfoMessage(TString(u"Done."), Caption());
  ShowWarningMessage(TString(u"Careful."), Caption());
  // The caption goes before each line with a colon and a space; with an empty caption, as for the
  // Close question, the line has no prefix.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Korvane Lumbo: Overwrite?\n"
            "Korvane Lumbo: Answered 'Cancel' without a message box handler\n"
            "Korvane Lumbo: Save?\n"
            "Korvane Lumbo: Answered 'No' without a message box handler\n"
            "Close?\n"
            "Answered 'Cancel' without a message box handler\n"
            "Korvane Lumbo: Done.\n"
            "Korvane Lumbo: Careful.\n");
  // The log entries carry no caption. Information is logged here, unlike when a handler shows the
  // box.
  const std::vector<TEntry> logged = {
      {u"Question Message", u"Overwrite?"},
      {u"Question Message", u"Answered 'Cancel' without a message box handler"},
      {u"Question Message", u"Save?"},
      {u"Question Message", u"Answered 'No' without a message box handler"},
      {u"Question Message", u"Close?"},
      {u"Question Message", u"Answered 'Cancel' without a message box handler"},
      {u"Info Message", u"Done."},
      {u"Warning Message", u"Careful."},
  };
  EXPECT_EQ(log.Recorded(), logged);
  EXPECT_TRUE(mShown.empty()) << "the cleared handler is not called";
}
