// The script console (lines coloured by how their paragraph begins, in a light and a dark
// scheme, its three-entry menu) and the read-only script text view.

#include "gui/text/MultilineScriptConsoleTextField.h"

#include "app/application/MenuEntry.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/text/MultilineScriptTextView.h"
#include "gui/text/SyntaxColouring.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the script console as a plain view on a skin made from the shipped default files, and
// checks paragraph colours, wrapped drawing, the menu and the read-only text view. MakeConsole has
// to run first in a test, because SetMainBack and MenuEntries use the console it leaves in
// mConsole. Changing the main background colour and announcing the skin change is what switches
// between the light and the dark scheme. The skin files are copied before the skin instance is
// created, and the console is released before the base fixture tears down.
class ScriptConsoleTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    CopyShippedDefaultSet();
    CopyShippedScrollBarArrows();
    TSkin::CreateInstance();
  }
  void TearDown() override {
    mConsole = nullptr;
    ForgetGuiInputState();
    SkinTest::TearDown();
  }
  TMultilineScriptConsoleTextField& MakeConsole(const char16_t* text) {
    mConsole = new TMultilineScriptConsoleTextField(mLines);
    mConsole->mReadOnly = true;
    mConsole->SetText(TString(text));
    return *mConsole;
  }
  void SetMainBack(const TColor& colour) {
    mColours->mMain_Back.SetValue(colour);
    mConsole->OnSkinChanged();
  }
  std::vector<std::string> MenuEntries(bool enabled) {
    std::vector<std::string> names;
    // The entries are fetched anew on each call, so their enabled state fits the current text and
    // selection.
    for (const TPtr<TMenuEntry>& entry : mConsole->ConsoleMenuEntries()) {
      if (entry->IsEnabled() == enabled) {
        names.push_back(entry->mName.ToStdString(TString::kEncodingUtf8));
      }
    }
    return names;
  }

  // The console is constructed on this list. Declared before mConsole, it is destroyed after it.
  TMultilineTextField::TTextList mLines;
  TPtr<TMultilineScriptConsoleTextField> mConsole;
};

// Five paragraphs: a message, two prompts, a near miss without the blank, and plain output. Tests
// address them by index, so their order matters.
constexpr const char16_t* kConsoleText =
    u"*** A message that is long enough to wrap over three lines\n>>> prompt\n... more\n>>>no blank\nprinted";

}  // namespace

TEST_F(ScriptConsoleTest, ParagraphsTakeTheColourOfHowTheyBeginInBothSchemes) {
  MakeConsole(kConsoleText);
  struct TRow {
    TColor mBack;
    TColor mOutput, mPrompt, mMessage;
  };
  // The scheme turns on the sum of the three channels: 128 + 128 + 128 = 384 is still light, 127 +
  // 128 + 128 = 383 is dark.
  const TRow rows[] = {
      {{255, 255, 255}, {0, 0, 0}, {0, 96, 0}, {143, 79, 31}},
      {{128, 128, 128}, {0, 0, 0}, {0, 96, 0}, {143, 79, 31}},  // 384: still light
      {{127, 128, 128}, {240, 240, 240}, {0, 128, 0}, {128, 128, 128}},
  };
  for (const TRow& row : rows) {
    SetMainBack(row.mBack);
    EXPECT_EQ(mConsole->ColourOfParagraph(mConsole->ParagraphText(0)), row.mMessage);
    EXPECT_EQ(mConsole->ColourOfParagraph(mConsole->ParagraphText(1)), row.mPrompt);
    EXPECT_EQ(mConsole->ColourOfParagraph(mConsole->ParagraphText(2)), row.mPrompt);
    EXPECT_EQ(mConsole->ColourOfParagraph(mConsole->ParagraphText(3)), row.mOutput) << "no blank after >>>";
    EXPECT_EQ(mConsole->ColourOfParagraph(mConsole->ParagraphText(4)), row.mOutput);
  }
  EXPECT_EQ(mConsole->FontRole(), 5);
}

TEST_F(ScriptConsoleTest, AWrappedMessageKeepsItsColourOnEveryLine) {
  for (const char* scheme : {"Light", "Dark"}) {
    SCOPED_TRACE(scheme);
    TPtr<TMainFrameView> frame = new TMainFrameView();
    frame->SetSize(200, 110);
    TMultilineScriptConsoleTextField& console = MakeConsole(kConsoleText);
    console.Background()->SetStyle(1);
    // The sums 705 and 120 lie well on either side of the border at 384.
    SetMainBack(std::string(scheme) == "Light" ? TColor(235, 235, 235) : TColor(40, 40, 40));
    console.SetSize(200, 110);
    frame->InsertChild(&console, 0);
    // Stops before the image is compared if the wrapping differs, as the picture is meant to show
    // three coloured lines.
    ASSERT_EQ(console.Paragraphs()[0].LineCount(), 3) << "the message wraps over three lines";
    // Selects "prin" of "printed", so the image also shows output that is partly selected.
    console.SetSelection({4, 0}, {4, 4});
    TPtr<TSurface> surface = Canvas(200, 110);
    frame->DrawTree(*surface);
    ExpectSurfaceMatchesGoldenImage(*surface, std::string("gui/ScriptConsole") + scheme,
                                    "a message over three lines, prompts, output with a selection, no caret");
    frame->RemoveChild(&console);
  }
}

// Goes through the three states that matter: no text, text without a selection, and text with one.
TEST_F(ScriptConsoleTest, TheMenuOffersCopyWithASelectionAndSelectAllAndClearWithText) {
  MakeConsole(u"");
  EXPECT_EQ(MenuEntries(false), (std::vector<std::string>{"Copy", "Select All", "Clear"})) << "one empty line";
  mConsole->SetText(TString(u"*** done"));
  EXPECT_EQ(MenuEntries(true), (std::vector<std::string>{"Select All", "Clear"}));
  mConsole->SelectAll();
  EXPECT_EQ(MenuEntries(true), (std::vector<std::string>{"Copy", "Select All", "Clear"}));
  const TMultilineTextField::TMenuEntries entries = mConsole->ConsoleMenuEntries();
  EXPECT_TRUE(entries[2]->mBeginsGroup) << "a separator above Clear";
  // Index 2 is Clear, by the order checked just above.
  entries[2]->Invoke();
  EXPECT_FALSE(mConsole->HasText());
}

// The two lines come back joined by a single line break, with none after the last.
TEST_F(ScriptConsoleTest, AScriptTextViewIsReadOnlyWithoutLineNumbersOrLanguageServer) {
  for (const int32_t kind : {kScriptKindLuaScript, kScriptKindLuaSnippet, kScriptKindXml}) {
    SCOPED_TRACE(kind);
    const TPtr<TMultilineScriptTextView> view =
        new TMultilineScriptTextView({TString(u"local x = 1"), TString(u"return x")}, kind, 27);
    TMultilineScriptTextField* field = view->ScriptField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Kind(), kind);
    EXPECT_TRUE(field->mReadOnly);
    EXPECT_FALSE(field->ShowsLineNumbers());
    EXPECT_EQ(field->Service(), nullptr);
    EXPECT_TRUE(field->DocumentUri().IsEmpty());
    EXPECT_FALSE(field->HasTextSize());
    EXPECT_EQ(view->Text(), TString(u"local x = 1\nreturn x"));
  }
}
