// The find-and-replace bar of a multi-line field, opened and used through the window's keys:
// its controls by width, typing that searches at once, Return, Tab and Escape in the boxes, and
// the two search options shared by every field of the instance.

#include "gui/widgets/multiline/FindAndReplacePanel.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "tests/gui/support/MultilineTextFieldTestSupport.h"
#include "tests/gui/support/PopupWindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Codes for keys without a character. They go in the first argument of TKeyboardKey, where
// TypeText passes 0 and gives the character third.
constexpr int kPanelTestKeyTab = 92;
constexpr int kPanelTestKeyReturn = 104;
constexpr int kPanelTestKeyEscape = 91;

// Each test starts with one focused field holding "one Two two" and "TWO two": four matches for
// "two" when case is ignored, two when it counts. Keys are sent to the window, not to a control,
// so the focus decides who gets them.
class FindAndReplacePanelTest : public PopupWindowTest {
protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    mParent->Native().mHasFocus = true;
    mDocument = new TTextDocument();
    mField = AddField(mDocument->mLines, {10, 10, 380, 200});
    mField->SetText(TString(u"one Two two\nTWO two"));
    mField->TakeFocus();
  }
  void TearDown() override {
    // Null except in the test that adds a second field.
    if (mOther) {
      mParent->MainFrameView()->RemoveChild(mOther.Get());
    }
    mField = nullptr;
    mOther = nullptr;
    mDocument = nullptr;
    TBaseViewsPrefs::DestroyInstance();
    PopupWindowTest::TearDown();
  }
  // Appends an editable field with find and replace enabled as the last child of the main frame.
  // It leaves the focus alone, so a caller that wants to type into the field has to call TakeFocus
  // itself.
  TPtr<TMultilineTextField> AddField(TMultilineTextField::TTextList& lines, const TRectT<int>& rect) {
    TPtr<TMultilineTextField> field = new TMultilineTextField(lines);
    field->mReadOnly = false;
    field->mTextDirection = 0;
    field->FindAndReplaceEnabled = true;
    field->SetPosition(rect.mX, rect.mY);
    field->SetSize(rect.mWidth, rect.mHeight);
    mParent->MainFrameView()->InsertChild(field.Get(), mParent->MainFrameView()->ChildCount());
    return field;
  }
  // A press and its release through the window, as the keyboard handler sends them.
  void Type(const TKeyboardKey& key) {
    // 0 is the press and 1 the release, each as a new event, so one call passes through the key
    // handling twice.
    for (int released : {0, 1}) {
      TPtr<TKeyboardEvent> event = new TKeyboardEvent(key, released, false, mParent.Get());
      mParent->OnKeyEvent(event.Get());
    }
  }
  // Sends one key stroke per UTF-16 unit up to the terminating zero, so u"two" makes three strokes
  // and six events.
  void TypeText(const char16_t* text) {
    for (const char16_t* at = text; *at; ++at) {
      Type(TKeyboardKey(0, 0, *at));
    }
  }
  // EXPECT_NE is used because ASSERT macros need a function returning void. The returned panel is
  // for use until Escape closes it, after which FindPanel() is null.
  TFindAndReplacePanel& OpenWithControlF() {
    Type(TKeyboardKey(KeyCodeForCharacter(u'f'), TKeyboardKey::kControlModifier));
    EXPECT_NE(mField->FindPanel(), nullptr);
    return *mField->FindPanel();
  }
  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

  TPtr<TTextDocument> mDocument;
  TPtr<TMultilineTextField> mField;
  // Backs the second field, which has no document. As a member it is still there when TearDown
  // takes that field out of the window.
  TMultilineTextField::TTextList mOtherLines;
  TPtr<TMultilineTextField> mOther;
};

}  // namespace

TEST_F(FindAndReplacePanelTest, TheBarShowsItsControlsByWidth) {
  TFindAndReplacePanel& panel = OpenWithControlF();
  EXPECT_EQ(panel.Height(), 26);
  // With the field 200 high, the bar's top is at 174.
  EXPECT_EQ(panel.Position().mY, mField->Height() - 26) << "along the field's bottom edge";
  EXPECT_EQ(Utf8(panel.FindBox()->PlaceholderText()), "Find what");
  EXPECT_EQ(Utf8(panel.ReplaceBox()->PlaceholderText()), "Replace with");
  EXPECT_EQ(Utf8(panel.FindNextButton()->Text()), "Next");
  EXPECT_EQ(Utf8(panel.ReplaceNextButton()->Text()), "Next");
  EXPECT_EQ(Utf8(panel.ReplaceAllButton()->Text()), "All");
  struct TRow {
    int mWidth;
    int mShown;    // controls shown
    int mFindBox;  // its width, 0 when hidden
  };
  // The widths sit on both sides of each layout change. With seven controls, 176 pixels are fixed
  // and the two boxes share the rest: (296 - 176) / 2 = 60 and (400 - 176) / 2 = 112. At 295 a box
  // would fall below 60, so four controls remain and the find box gets 295 - 92 = 203. At 132 it
  // is down to 40, and at 131 it goes too.
  const TRow rows[] = {{296, 7, 60}, {400, 7, 112}, {295, 4, 203}, {132, 4, 40}, {131, 2, 0}, {60, 2, 0}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mWidth);
    mField->SetSize(row.mWidth, 200);
    // The bar has to follow the field's new width at once, or the checks below would measure the
    // previous row's layout.
    ASSERT_EQ(panel.Width(), row.mWidth);
    int shown = 0;
    for (TView* control : std::initializer_list<TView*>{panel.CloseButton(), panel.OptionsButton(), panel.FindBox(),
                                                        panel.FindNextButton(), panel.ReplaceBox(),
                                                        panel.ReplaceNextButton(), panel.ReplaceAllButton()}) {
      shown += control->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, row.mShown);
    // The count doesn't tell which controls are left; these two must stay at every width, even at
    // 60.
    EXPECT_TRUE(panel.CloseButton()->IsVisible() && panel.OptionsButton()->IsVisible());
    EXPECT_EQ(panel.FindBox()->IsVisible() ? panel.FindBox()->Width() : 0, row.mFindBox);
    if (row.mShown == 7) {
      EXPECT_EQ(panel.ReplaceBox()->Width(), row.mFindBox);
    }
  }
}

TEST_F(FindAndReplacePanelTest, TheBoxesSearchAsTypedAndTakeReturnTabAndEscape) {
  TFindAndReplacePanel& panel = OpenWithControlF();
  // The find box is already being edited after Control + F, so the typed text lands there without
  // a click.
  ASSERT_TRUE(panel.FindBox()->IsEditing());
  TypeText(u"two");
  EXPECT_EQ(Utf8(mField->FindWhat.Value()), "two") << "without Return";
  Type(TKeyboardKey(kPanelTestKeyReturn, 0));
  EXPECT_EQ(mField->SelectedText(), TString(u"Two")) << "Return finds the next, in any case";
  const TTextPosition found = mField->CursorPosition();
  // Called directly because Type() doesn't expose the return value: true means the key was
  // handled. A second search on the release would move the cursor away from the match just found.
  EXPECT_TRUE(panel.HandleBoxKey(0, TKeyboardKey(kPanelTestKeyReturn, 0), true)) << "a release is swallowed";
  EXPECT_EQ(mField->CursorPosition(), found) << "and does nothing";

  Type(TKeyboardKey(kPanelTestKeyTab, 0));
  EXPECT_TRUE(panel.ReplaceBox()->IsEditing());
  TypeText(u"2");
  EXPECT_EQ(Utf8(mField->ReplaceWith.Value()), "2");
  Type(TKeyboardKey(kPanelTestKeyReturn, 0));
  // Just the selected "Two" is replaced; the three later matches stay for the replace-all step.
  EXPECT_EQ(Paragraphs(*mField), (std::vector<TString>{u"one 2 two", u"TWO two"})) << "Return replaces the match";
  Type(TKeyboardKey(kPanelTestKeyTab, TKeyboardKey::kShiftModifier));
  EXPECT_TRUE(panel.FindBox()->IsEditing()) << "Shift + Tab goes to the other box as well";
  // False leaves the key to the box itself, unlike plain Return, which the panel handles.
  EXPECT_FALSE(panel.HandleBoxKey(0, TKeyboardKey(kPanelTestKeyReturn, TKeyboardKey::kShiftModifier), false))
      << "Shift + Return is the box's";

  panel.ReplaceAllButton()->mLeftClickAction();
  // The action runs without a mouse event and replaces the remaining "two", "TWO" and "two" in
  // both paragraphs, whatever their case.
  EXPECT_EQ(Paragraphs(*mField), (std::vector<TString>{u"one 2 2", u"2 2"}));
  // The edits were made through the field, yet the document over whose lines it was built must be
  // able to undo them.
  ASSERT_TRUE(mDocument->CanUndo());

  Type(TKeyboardKey(kPanelTestKeyEscape, 0));
  EXPECT_EQ(mField->FindPanel(), nullptr);
  EXPECT_TRUE(mField->HasFocus()) << "the field takes the focus back";
}

TEST_F(FindAndReplacePanelTest, TheOptionsApplyToEveryFieldOfTheInstance) {
  TFindAndReplacePanel& panel = OpenWithControlF();
  const std::vector<TPtr<TMenuEntry>> entries = panel.OptionsMenuEntries();
  // Fatal on a mismatch, since the entries are indexed below.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Utf8(entries[0]->mName), "Case Sensitive");
  EXPECT_EQ(Utf8(entries[1]->mName), "Match Whole Word");
  EXPECT_FALSE(entries[0]->IsChecked());
  entries[0]->Invoke();
  EXPECT_TRUE(TBaseViewsPrefs::Instance()->mFindAndReplaceCaseSensitive.Value());
  // The entries are requested again, so this checks the mark on a list obtained after the change.
  EXPECT_TRUE(panel.OptionsMenuEntries()[0]->IsChecked());

  mOther = AddField(mOtherLines, {10, 220, 300, 60});
  mOther->SetText(TString(u"Two two"));
  // Set directly, so the second field searches without its own bar being opened; the option can
  // reach it only through the shared preferences.
  mOther->FindWhat.SetValue(TString(u"two"));
  ASSERT_TRUE(mOther->FindNext());
  // Ignoring case, "Two" at offset 0 would match first; offset 4 in paragraph 0 shows it was
  // skipped.
  EXPECT_EQ(mOther->SelectionStart(), (TTextPosition{0, 4})) << "the other field searches case-sensitively too";
}
