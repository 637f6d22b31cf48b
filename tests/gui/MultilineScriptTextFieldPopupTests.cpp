// The script editor field with its pop-ups open: the keys it takes for an open completion
// list, the keys that close the list while no language service answers, and the hover tip
// hidden by Control over the text, a click and the mouse leaving.

#include "gui/text/MultilineScriptTextField.h"

#include "app/keyboard/KeyboardKey.h"
#include "gui/text/ScriptCompletionWindow.h"
#include "gui/text/ScriptHoverWindow.h"
#include "tests/gui/support/MultilineTextFieldTestSupport.h"
#include "tests/gui/support/PopupWindowTestSupport.h"
#include "tests/gui/text/LspTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kPopupKeyEscape = 91;
constexpr int kPopupKeyTab = 92;
constexpr int kPopupKeyDown = 94;
constexpr int kPopupKeyLeft = 95;
constexpr int kPopupKeyEnd = 100;
constexpr int kPopupKeyBack = 103;
constexpr int kPopupKeyReturn = 104;

// A Lua script field with language-server settings whose service is not ready, focused in the
// parent window.
class ScriptTextFieldPopupTest : public PopupWindowTest {
protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/Clear.bmp",
                               mResources + "Skin/Icons/Clear.bmp", std::filesystem::copy_options::overwrite_existing);
    TBaseViewsPrefs::CreateInstance();
    // Set by hand on the native window, ahead of the field's TakeFocus at the end of the set-up.
    mParent->Native().mHasFocus = true;
    mDocument = new TTextDocument();
    TLspService::TSettings settings;
    settings.RootPath = TString(u"/scripts/");
    mField = new TMultilineScriptTextField(mDocument->mLines, kScriptKindLuaScript, settings, TString(), nullptr);
    // The tests send letters, spaces and Back that are meant to change the text, so the field must
    // be editable.
    mField->mReadOnly = false;
    mField->mTextDirection = 0;
    mField->SetPosition(10, 10);
    mField->SetSize(300, 200);
    mParent->MainFrameView()->InsertChild(mField.Get(), 0);
    mField->SetText(TString(u"print"));
    mField->TakeFocus();
    // Paragraph 0, column 5 is the end of "print", so the cursor stands behind a word part that a
    // completion list can belong to.
    mField->SetCursorPosition({0, 5});
  }
  void TearDown() override {
    // The pop-ups go first because they were built on the field. The field goes before the
    // document, whose lines it was given.
    CloseScriptPopups();
    mField = nullptr;
    mDocument = nullptr;
    TBaseViewsPrefs::DestroyInstance();
    PopupWindowTest::TearDown();
  }

  // Builds a list labelled "name0" up to "name" and count - 1, so the default of five ends with
  // "name4". The constructor is enough to make the window the field's open one. Accepting an item
  // only records its label and leaves the text alone, which lets a test tell an accepted item from
  // an edit.
  TPtr<TScriptCompletionWindow> OpenCompletion(int count = 5) {
    std::deque<lsp::CompletionItem> items;
    for (int index = 0; index < count; ++index) {
      lsp::CompletionItem item;
      item.label = "name" + std::to_string(index);
      items.push_back(item);
    }
    return new TScriptCompletionWindow(mField.Get(), items, {20, 30}, 14,
                                       [this](const lsp::CompletionItem& item) { mAccepted.push_back(item.label); });
  }
  // Sends a press (0) and then a release (1) straight to the field, not through the frame. Only
  // the press carries the repeat count.
  void Key(int code, int modifiers = 0, char16_t character = 0, int repeat = 0) {
    const TKeyboardKey key(code, modifiers, character);
    mField->OnKeyDown(key, 0, repeat);
    mField->OnKeyDown(key, 1, 0);
  }

  TPtr<TTextDocument> mDocument;
  TPtr<TMultilineScriptTextField> mField;
  std::vector<std::string> mAccepted;
};

TEST_F(ScriptTextFieldPopupTest, AnOpenCompletionListTakesTheNavigationKeysFromTheText) {
  EXPECT_FALSE(mField->IsServiceReady());
  EXPECT_EQ(mField->CompletionTriggers(), (std::vector<char16_t>{u'.', u':'}));
  const TPtr<TScriptCompletionWindow> window = OpenCompletion();
  ASSERT_EQ(mField->OpenCompletionWindow(), window.Get());
  auto& list = *window->Content()->List();
  ASSERT_EQ(list.SelectedIndex(), 0);

  Key(kPopupKeyDown);
  EXPECT_EQ(list.SelectedIndex(), 1);
  EXPECT_EQ(mField->CursorPosition(), (TTextPosition{0, 5})) << "the text cursor stays";
  // End jumps to the last of the five items, index 4.
  Key(kPopupKeyEnd, TKeyboardKey::kShiftModifier);
  EXPECT_EQ(list.SelectedIndex(), 4) << "Shift is allowed";
  // The repeat count of 1 marks this as a held key. Tab must then accept nothing, though the list
  // still keeps it from the text.
  Key(kPopupKeyTab, 0, 0, 1);
  EXPECT_TRUE(mAccepted.empty()) << "a repeat is swallowed";
  Key(kPopupKeyReturn);
  EXPECT_EQ(mAccepted, std::vector<std::string>{"name4"});
  EXPECT_EQ(Paragraphs(*mField), std::vector<TString>{u"print"}) << "no line break";

  // The list has to be still open after Return for this to hold: with no list, the first Escape
  // would already end the edit and the focus check below would fail.
  Key(kPopupKeyEscape);
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr);
  EXPECT_TRUE(mField->HasFocus()) << "Escape closed the list, not the edit";
  Key(kPopupKeyEscape);
  EXPECT_FALSE(mField->HasFocus()) << "without a list Escape ends the edit as in any field";
}

TEST_F(ScriptTextFieldPopupTest, ClosingCharactersSpacesSidewaysMovesAndControlKeysCloseTheList) {
  struct TRow {
    const char* mWhat;
    TKeyboardKey mKey;
    bool mStaysOpen;
  };
  // Typed characters have key code 0 and a character, while Left, Back and Control + A have a key
  // code and no character. The period keeps the list open because it is one of the field's
  // completion triggers.
  const TRow rows[] = {
      {"a letter", TKeyboardKey(0, 0, u'x'), true},
      {"a trigger", TKeyboardKey(0, 0, u'.'), true},
      {"a closing bracket", TKeyboardKey(0, 0, u'('), false},
      {"a space", TKeyboardKey(0, 0, u' '), false},
      {"Left", TKeyboardKey(kPopupKeyLeft, 0), false},
      {"Control + A", TKeyboardKey(KeyCodeForCharacter(u'a'), TKeyboardKey::kControlModifier), false},
      {"Back with a word part left", TKeyboardKey(kPopupKeyBack, 0), true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mWhat);
    // Some rows edit the text, so each one starts again from "print" with the cursor at its end.
    // Back then leaves "prin", still a word part.
    mField->SetText(TString(u"print"));
    mField->SetCursorPosition({0, 5});
    const TPtr<TScriptCompletionWindow> window = OpenCompletion();
    Key(row.mKey.KeyCode(), row.mKey.Modifiers(), row.mKey.Character());
    EXPECT_EQ(mField->OpenCompletionWindow() != nullptr, row.mStaysOpen);
    // Rows that keep the list open leave a native window behind, which must go before the next row
    // opens its own.
    if (window->HasNativeWindow()) {
      window->DestroyNativeWindow();
    }
  }
  // With one letter in front of the cursor, Back leaves an empty paragraph, unlike the "prin" of
  // the table's last row.
  mField->SetText(TString(u"a"));
  mField->SetCursorPosition({0, 1});
  const TPtr<TScriptCompletionWindow> window = OpenCompletion();
  Key(kPopupKeyBack);
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr) << "Back that leaves no word part closes it";
}

TEST_F(ScriptTextFieldPopupTest, TheHoverTipHidesOnControlOverTheTextAClickAndLeaving) {
  // Each way of hiding the tip closes it, so every step below opens a new one first.
  const auto open = [this] { return TPtr<TScriptHoverWindow>(new TScriptHoverWindow(mField.Get(), TString(u"tip"), 0, -1)); };
  TPtr<TScriptHoverWindow> tip = open();
  ASSERT_EQ(mField->OpenHoverWindow(), tip.Get());
  mField->OnMouseMove(50, 20, 0);
  EXPECT_EQ(mField->OpenHoverWindow(), tip.Get()) << "a plain move keeps it";
  // The position is the same as in the plain move, so Control alone makes the difference.
  mField->OnMouseMove(50, 20, kMouseControl);
  EXPECT_EQ(mField->OpenHoverWindow(), nullptr);
  EXPECT_TRUE(mField->IsHoverCancelled());

  tip = open();
  // Here no mouse event comes with the modifier; the mouse was last reported at 50, 20, over the
  // field.
  mField->OnStateChanged(TKeyboardKey::kControlModifier);
  EXPECT_EQ(mField->OpenHoverWindow(), nullptr) << "Control pressed over the field";

  tip = open();
  // Both pop-ups are open at once, to show that a single click closes the two of them.
  const TPtr<TScriptCompletionWindow> list = OpenCompletion();
  mField->OnLeftButtonDown(60, 20, 0);
  EXPECT_EQ(mField->OpenHoverWindow(), nullptr) << "a click in the text";
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr);

  tip = open();
  // The point lies outside the 300 by 200 field.
  mField->OnMouseLeave(400, 400, 0);
  EXPECT_EQ(mField->OpenHoverWindow(), nullptr) << "the mouse left for no tip window";

  tip = open();
  mField->SetVisible(false);
  EXPECT_EQ(mField->OpenHoverWindow(), nullptr) << "hidden";
  EXPECT_EQ(mField->DefinitionWordPosition(), TTextPosition::None()) << "no definition lookup in this field";
}

}  // namespace
