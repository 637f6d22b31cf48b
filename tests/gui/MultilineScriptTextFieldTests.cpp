// The script editor field: the text size through its menu entries and keys, the gutter's
// width, numbers, labels and marker bars, the comment prefix of each kind, the palette that
// follows the skin, the edit copy, typing into a Lua field with one undo step per key, and the
// drawing against golden images in both palettes.

#include "gui/text/MultilineScriptTextField.h"

#include "app/application/MenuEntry.h"
#include "app/application/TimerDispatcher.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/UndoChain.h"
#include "gui/core/ToolkitMode.h"
#include "gui/text/ScriptCompletionWindow.h"
#include "tests/gui/support/EditWindowTestSupport.h"
#include "tests/gui/support/MultilineTextFieldTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kScriptKeyNumpadMinus = 64;
constexpr int kScriptKeyNumpadPlus = 65;
constexpr int kScriptControl = TKeyboardKey::kControlModifier;

// Builds script fields on one document and one observable text size. Keys go through the frame, so
// a field has to take the focus before it sees them.
class ScriptTextFieldTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    CopyShippedScrollBarArrows();
    TTimerDispatcher::CreateInstance()->OnCreated();
    mDocument = new TTextDocument();
  }
  void TearDown() override {
    // The field is released before the document because it was built on the document's lines, and
    // before the timer dispatcher is destroyed.
    mField = nullptr;
    mDocument = nullptr;
    TTimerDispatcher::DestroyInstance();
    ValueWidgetTest::TearDown();
  }

  // Replaces mField with a new field on the same document lines. A null text skips SetText, and
  // withSize false gives the field no text size value at all. The reference is good until the next
  // call, which releases the field unless something else holds it.
  TMultilineScriptTextField& MakeField(int32_t kind, const char16_t* text, bool withSize = true, int x = 10,
                                       int y = 10, int width = 300, int height = 200) {
    mField = new TMultilineScriptTextField(mDocument->mLines, kind, std::nullopt, TString(),
                                           withSize ? &mSize : nullptr);
    mField->mReadOnly = false;
    mField->mTextDirection = 0;
    Place(mField.Get(), x, y);
    mField->SetSize(width, height);
    if (text) {
      mField->SetText(TString(text));
    }
    // Setting the text above must not count as an edit, so that tests can compare the undo count
    // with the keys they send.
    mDocument->ClearUndoHistory();
    return *mField;
  }
  // Returns what the frame answered to the press, that is whether the key was handled. The answer
  // to the release is dropped.
  bool Key(int code, int modifiers = 0, char16_t character = 0, int repeat = 0) {
    const TKeyboardKey key(code, modifiers, character);
    const bool pressed = mFrame->OnKeyDown(key, 0, repeat);
    mFrame->OnKeyDown(key, 1, 0);
    return pressed;
  }
  bool ControlKey(char16_t letter, int repeat = 0) {
    return Key(KeyCodeForCharacter(letter), kScriptControl, 0, repeat);
  }
  static std::vector<TString> EntryNames(TMultilineScriptTextField& field) {
    std::vector<TString> names;
    for (const TPtr<TMenuEntry>& entry : field.ContextMenuEntries()) {
      names.push_back(entry->mName);
    }
    return names;
  }
  // The result is a plain pointer into the entries that keep holds. It stays good only until keep
  // is filled again or goes out of scope, so a second lookup with the same keep ends the use of
  // the first. A name that is not in the menu gives null.
  static TMenuEntry* Entry(TMultilineScriptTextField& field, const char16_t* name,
                           TMultilineTextField::TMenuEntries& keep) {
    keep = field.ContextMenuEntries();
    for (const TPtr<TMenuEntry>& entry : keep) {
      if (entry->mName == TString(name)) {
        return entry.Get();
      }
    }
    return nullptr;
  }
  // Measures a run of zeros in the field's own font, so the gutter checks hold for whatever digit
  // width that font has.
  static int ZeroWidth(const TMultilineScriptTextField& field, int count) {
    return field.Font()->TextWidth(TString(std::u16string(static_cast<size_t>(count), u'0').c_str()));
  }

  // Fields are given the address of this value, so it must outlive them. It starts at 11, the size
  // that Reset Text Size also gives.
  TObservableBaseType<int> mSize{11};
  TPtr<TTextDocument> mDocument;
  TPtr<TMultilineScriptTextField> mField;
};

// ---- text size

TEST_F(ScriptTextFieldTest, TheTextSizeEntriesStepWithin8To36AndResetGives11) {
  struct TRow {
    int mStored;
    const char16_t* mEntry;
    int mAfter;
  };
  // The last row shows that the limit is applied after the step: 3 goes up by one and is then
  // raised to 8. Raising it to 8 first and stepping afterwards would give 9.
  const TRow rows[] = {
      {36, u"Increase Text Size", 36}, {8, u"Decrease Text Size", 8}, {11, u"Increase Text Size", 12},
      {11, u"Decrease Text Size", 10}, {20, u"Reset Text Size", 11},  {3, u"Increase Text Size", 8},
  };
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaScript, u"x = 1");
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mStored << " " << TString(row.mEntry).ToStdString());
    mSize.SetValue(row.mStored);
    TMultilineTextField::TMenuEntries keep;
    TMenuEntry* entry = Entry(field, row.mEntry, keep);
    ASSERT_NE(entry, nullptr);
    entry->Invoke();
    EXPECT_EQ(mSize.Value(), row.mAfter);
    EXPECT_EQ(field.Font()->Height(), static_cast<float>(row.mAfter)) << "the field follows the value";
  }
  TMultilineTextField::TMenuEntries keep;
  // Each of these lookups refills keep, so the entry is used within the same statement and not
  // stored.
  EXPECT_EQ(Entry(field, u"Increase Text Size", keep)->mKey, TKeyboardKey(KeyCodeForCharacter(u'i'), kScriptControl));
  EXPECT_EQ(Entry(field, u"Decrease Text Size", keep)->mKey, TKeyboardKey(KeyCodeForCharacter(u'u'), kScriptControl));
  EXPECT_TRUE(Entry(field, u"Reset Text Size", keep)->mBeginsGroup == false);
  EXPECT_TRUE(Entry(field, u"Increase Text Size", keep)->mBeginsGroup) << "after a separator";
}

TEST_F(ScriptTextFieldTest, AStoredSizeOutside4To36IsShownClampedAndStaysStored) {
  // The range for showing a size starts at 4, lower than the 8 at which the menu steps stop. A
  // stored 3 is therefore shown as 4, and only a step by the user writes a new value.
  mSize.SetValue(3);
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaScript, u"x");
  EXPECT_EQ(field.Font()->Height(), 4.0f);
  EXPECT_EQ(field.ShownTextSize(), 4);
  EXPECT_EQ(mSize.Value(), 3) << "not rewritten";
  // The same rule at the upper end: 40 is shown as 36 and stays stored as 40.
  mSize.SetValue(40);
  EXPECT_EQ(field.Font()->Height(), 36.0f);
  EXPECT_EQ(mSize.Value(), 40);
}

TEST_F(ScriptTextFieldTest, ControlIAndUAndTheNumpadKeysStepTheSizeOncePerPressInEveryFieldShowingIt) {
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaScript, u"x = 1");
  // This field is never focused or put in the frame. It shares only the size value, so any change
  // in its font must have come through that value.
  const TPtr<TMultilineScriptTextField> other =
      new TMultilineScriptTextField(mDocument->mLines, kScriptKindXml, std::nullopt, TString(), &mSize);
  field.TakeFocus();
  EXPECT_TRUE(ControlKey(u'i'));
  EXPECT_EQ(mSize.Value(), 12);
  // A repeat still returns true, so the key counts as handled, but the size stays at 12. The
  // presses after it take it to 13, back to 12 and then to 11.
  EXPECT_TRUE(ControlKey(u'i', 1));
  EXPECT_EQ(mSize.Value(), 12) << "a repeat is handled without change";
  EXPECT_TRUE(Key(kScriptKeyNumpadPlus, kScriptControl));
  EXPECT_EQ(mSize.Value(), 13);
  EXPECT_TRUE(ControlKey(u'u'));
  EXPECT_TRUE(Key(kScriptKeyNumpadMinus, kScriptControl));
  EXPECT_EQ(mSize.Value(), 11);
  EXPECT_EQ(other->Font()->Height(), 11.0f);
  // With Shift added the key is still reported as handled, yet the size does not move.
  EXPECT_TRUE(Key(kScriptKeyNumpadPlus, kScriptControl | TKeyboardKey::kShiftModifier));
  EXPECT_EQ(mSize.Value(), 11) << "Control alone";
  EXPECT_EQ(other->Font()->Height(), 11.0f);
  EXPECT_EQ(Paragraphs(field), std::vector<TString>{u"x = 1"});
  // The size is not part of the document, so none of these keys may leave an undo step.
  EXPECT_EQ(mDocument->UndoChain().Count(), 0);
}

TEST_F(ScriptTextFieldTest, WithoutATextSizeTheFieldUsesTheCodeFontAndHasNoSizeEntriesOrKeys) {
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaScript, u"x", false);
  EXPECT_EQ(field.FontRole(), kFontRoleCode);
  EXPECT_EQ(field.TextSize(), -1);
  const std::vector<TString> names = EntryNames(field);
  EXPECT_EQ(std::count(names.begin(), names.end(), TString(u"Increase Text Size")), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), TString(u"Reset Text Size")), 0);
  EXPECT_EQ(names.back(), TString(u"Find & Replace...")) << "the base's entries end the menu";
  field.TakeFocus();
  // Held by a strong pointer, so a replacement font cannot turn up at the same address and pass
  // for the old one.
  const TPtr<TFont> font = field.Font();
  ControlKey(u'i');
  EXPECT_EQ(field.Font(), font.Get());
  // The field was never given this value, so the key must leave it at its starting 11.
  EXPECT_EQ(mSize.Value(), 11);
}

// ---- gutter

TEST_F(ScriptTextFieldTest, TheGutterHoldsAtLeastThreeDigitsAndALabelTurnsTheNumbersOff) {
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaScript, u"x");
  // A single paragraph needs one digit but gets the room of three, plus 12 pixels that do not
  // depend on the number.
  EXPECT_EQ(field.GutterWidth(), ZeroWidth(field, 3) + 12) << "1 paragraph";
  TStringDeque lines(999, TString(u"x"));
  field.SetLines(lines);
  EXPECT_EQ(field.GutterWidth(), ZeroWidth(field, 3) + 12) << "999 paragraphs";
  field.RefreshLinkedValues();  // the scroll bar takes its room
  // Stored only after the refresh. Otherwise the room taken by the scroll bar would be mixed into
  // the difference measured below, which should be one digit's width and nothing else.
  const int wrapWidth = field.Paragraphs().WrapWidth();
  // The 1000th paragraph is the first whose number has four digits, so this one line widens the
  // gutter.
  mDocument->mLines.Append(TString(u"y"));
  EXPECT_EQ(field.GutterWidth(), ZeroWidth(field, 4) + 12) << "1000 paragraphs";
  EXPECT_GT(ZeroWidth(field, 4), ZeroWidth(field, 3));
  EXPECT_EQ(field.Paragraphs().WrapWidth(), wrapWidth - (ZeroWidth(field, 4) - ZeroWidth(field, 3)))
      << "the text moves over for the wider gutter";

  field.SetGutterLabels(TString(u">>"), TString(u".."));
  EXPECT_FALSE(field.ShowsLineNumbers());
  // With a label the width follows the label's own text plus 8 pixels, in place of the three digit
  // minimum plus 12.
  EXPECT_EQ(field.GutterWidth(), field.Font()->TextWidth(TString(u">>")) + 8);
  EXPECT_EQ(field.FollowingLinesLabel(), TString(u".."));
}

TEST_F(ScriptTextFieldTest, MarkerBarsAreFaintOnUnmarkedAndSolidOnMarkedLinesOnlyWithAMarkedSet) {
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaScript, u"a = 1\nb = 2\nc = 3", true, 0, 0, 200, 80);
  // Half a row down, plus the 2 pixels that lie above the first row.
  const int rowMiddle = field.RowHeight() / 2 + 2;
  // Draws the field afresh on a new canvas for each sample, so the pixel reflects the marks as
  // they are now. Column 5 lies just inside the bar, which starts at 4.
  const auto barPixel = [&](int row) {
    const TPtr<TSurface> surface = Canvas(200, 80);
    field.DrawTree(*surface);
    return PixelAt(*surface, 5, rowMiddle + row * field.RowHeight());
  };
  // The strip's expected colour is worked out from the skin: the main background blended with the
  // body background at 0.75.
  TColor fill = mColours->mMain_Back.Value();
  fill.Blend(mColours->mBody_Back.Value(), 0.75f);
  EXPECT_EQ(barPixel(0), fill) << "no marked lines: the plain strip";
  EXPECT_EQ(barPixel(1), fill);

  // Line indices start at 0, so this marks "b = 2", the second row. A set with any line in it also
  // brings up the faint bars on the other rows.
  field.SetMarkedLines({1});
  EXPECT_EQ(barPixel(1), LightSyntaxPalette()[kSyntaxError]) << "a marked line: solid";
  const TColor faint = barPixel(0);
  EXPECT_NE(faint, fill) << "an unmarked line: faint";
  EXPECT_NE(faint, LightSyntaxPalette()[kSyntaxError]);
  EXPECT_GT(faint.mRed, fill.mRed);
  EXPECT_LT(faint.mRed, 212);
  EXPECT_EQ(barPixel(2), faint);
  const TPtr<TSurface> surface = Canvas(200, 80);
  field.DrawTree(*surface);
  // The bar takes a sixth of the gutter's width less 4 pixels, but at least 2. The pixel at 4 +
  // barWidth is the first one to its right and must show the plain strip again.
  const int barWidth = std::max(2, (field.GutterWidth() - 4) / 6);
  EXPECT_EQ(PixelAt(*surface, 4 + barWidth, rowMiddle + field.RowHeight()), fill) << "the bar's width";
}

// ---- comments

TEST_F(ScriptTextFieldTest, EachKindHasItsCommentPrefixAndTheToggleUsesIt) {
  struct TRow {
    int32_t mKind;
    const char16_t* mPrefix;
    const char16_t* mAfter;
  };
  const TRow rows[] = {
      {kScriptKindLuaScript, u"--", u"--x = 1"}, {kScriptKindLuaSnippet, u"--", u"--x = 1"},
      {kScriptKindXml, u"", u"x = 1"},           {kScriptKindMarkdown, u"", u"x = 1"},
      {kScriptKindPlainText, u"#", u"#x = 1"},
  };
  // Every round builds a new field on the same lines, and its SetText replaces the comment prefix
  // left by the round before.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mKind);
    TMultilineScriptTextField& field = MakeField(row.mKind, u"x = 1");
    EXPECT_EQ(field.CommentPrefix(), TString(row.mPrefix));
    const std::vector<TString> names = EntryNames(field);
    // A kind with an empty prefix has no comment entry, and Control + K then leaves its text as it
    // was.
    EXPECT_EQ(std::count(names.begin(), names.end(), TString(u"(Un)Comment")), TString(row.mPrefix).IsEmpty() ? 0 : 1);
    field.TakeFocus();
    ControlKey(u'k');
    EXPECT_EQ(Paragraphs(field), std::vector<TString>{row.mAfter});
    // The focus is given up before the next round replaces this field.
    field.ReleaseFocus();
  }
}

// ---- palette

TEST_F(ScriptTextFieldTest, ThePaletteFollowsTheSkinsMainBackground) {
  TMultilineScriptTextField& field = MakeField(kScriptKindMarkdown, u"# h");
  EXPECT_EQ(field.Colours(), LightSyntaxPalette()) << "Main_Back 162, 162, 162";
  // This colour and the 128, 128, 128 below differ by one step of red, and that step alone decides
  // between the dark and the light palette.
  mColours->mMain_Back.SetValue(TColor(127, 128, 128));
  // The new palette is checked after the frame has passed on the skin change; setting the colour
  // is only the first half.
  mFrame->NotifySkinChanged();
  EXPECT_EQ(field.Colours(), DarkSyntaxPalette());
  mColours->mMain_Back.SetValue(TColor(128, 128, 128));
  mFrame->NotifyFontsChanged();
  EXPECT_EQ(field.Colours(), LightSyntaxPalette()) << "a font change recolours too";
  EXPECT_EQ(field.Font()->Height(), 11.0f) << "and applies the size again";
}

// ---- typing

TEST_F(ScriptTextFieldTest, TypingIntoALuaFieldColoursTheWordsWithOneUndoStepPerKey) {
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaScript, nullptr, true, 0, 0, 300, 100);
  // The click gives the field the focus, which the keys sent through the frame need.
  Press(100, 50);
  ReleaseHere();
  ASSERT_TRUE(field.HasFocus());
  for (const char16_t character : std::u16string(u"local x")) {
    EXPECT_TRUE(Key(0, 0, character));
  }
  EXPECT_EQ(Paragraphs(field), std::vector<TString>{u"local x"});
  // "local x" has seven characters, and the space is a step of its own.
  EXPECT_EQ(mDocument->UndoChain().Count(), 7) << "one step per key press";
  EXPECT_FALSE(field.IsServiceReady());
  // The key is handled even with no service to ask, so it does not end up as a space in the text.
  EXPECT_TRUE(Key(KeyCodeForCharacter(u' '), kScriptControl));
  EXPECT_EQ(TScriptCompletionWindow::Instance(), nullptr) << "no service: Control + Space asks nothing";

  const TPtr<TSurface> surface = Canvas(300, 100);
  mFrame->DrawTree(*surface);
  ASSERT_FALSE(field.DrawnRuns().empty());
  // A run's first two numbers are its start and length: "local" covers 0 to 4, the space at 5 is a
  // run of its own with the operator role, and "x" stands at 6.
  const std::vector<TColouredRun> expected = {
      {0, 5, kSyntaxKeyword, false}, {5, 1, kSyntaxOperator, false}, {6, 1, kSyntaxText, false}};
  EXPECT_EQ(field.DrawnRuns()[0], expected);
  const int textX = field.GutterWidth() + 2;
  // One pixel in exactly the keyword colour is enough. The search stays within the first row and
  // the first 30 pixels of text, where "local" begins.
  bool keywordInk = false;
  for (int x = textX; x < textX + 30 && !keywordInk; ++x) {
    for (int y = 2; y < field.RowHeight() + 2 && !keywordInk; ++y) {
      keywordInk = PixelAt(*surface, x, y) == LightSyntaxPalette()[kSyntaxKeyword];
    }
  }
  EXPECT_TRUE(keywordInk) << "\"local\" is drawn in the keyword colour";

  EXPECT_TRUE(ControlKey(u'z'));
  EXPECT_EQ(Paragraphs(field), std::vector<TString>{u"local "}) << "undo takes back the last key";
  // The runs belong to a drawing, so the field is drawn again before they are read. The space
  // stays and keeps its run; only the one for "x" is gone.
  mFrame->DrawTree(*surface);
  EXPECT_EQ(field.DrawnRuns()[0], (std::vector<TColouredRun>{{0, 5, kSyntaxKeyword, false}, {5, 1, kSyntaxOperator, false}}));
}

TEST_F(ScriptTextFieldTest, AWrappedParagraphCarriesItsStateFromRowToRowAndTheNextOneStartsAfresh) {
  // The quote is never closed, so the string state has to carry over each wrapped row of this
  // paragraph. The 150 pixel width forces the wrapping.
  TMultilineScriptTextField& field =
      MakeField(kScriptKindLuaScript, u"s = 'a quoted text that wraps over rows\nx", true, 0, 0, 150, 100);
  const TPtr<TSurface> surface = Canvas(150, 100);
  mFrame->DrawTree(*surface);
  const auto& rows = field.DrawnRuns();
  ASSERT_GE(rows.size(), 3u) << "the first paragraph wraps";
  // Row 0 is left out because "s = " stands before the string, and the last row because it is the
  // next paragraph. At least three rows are needed for this loop to check anything.
  for (size_t row = 1; row + 1 < rows.size(); ++row) {
    for (const TColouredRun& run : rows[row]) {
      EXPECT_EQ(run.mRole, kSyntaxString) << "row " << row << " is still inside the string";
    }
  }
  EXPECT_EQ(rows.back(), (std::vector<TColouredRun>{{0, 1, kSyntaxText, false}})) << "a new paragraph, no string";
}

TEST_F(ScriptTextFieldTest, APlainTextFieldDrawsEachRowInOneRunIndentationIncluded) {
  TMultilineScriptTextField& field = MakeField(kScriptKindPlainText, u"  # indented -- text", true, 0, 0, 300, 60);
  const TPtr<TSurface> surface = Canvas(300, 60);
  mFrame->DrawTree(*surface);
  ASSERT_FALSE(field.DrawnRuns().empty());
  // The text has 20 characters, counting the two leading spaces. Neither the "#" nor the "--"
  // starts a run of its own in a plain text field.
  EXPECT_EQ(field.DrawnRuns()[0], (std::vector<TColouredRun>{{0, 20, kSyntaxText, false}}));
  int ink = 0;
  for (int x = field.GutterWidth() + 2; x < 300; ++x) {
    for (int y = 2; y < field.RowHeight() + 2; ++y) {
      ink += PixelAt(*surface, x, y) == LightSyntaxPalette()[kSyntaxText] ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 20) << "the row is drawn in the text colour";
}

// ---- edit copy

class ScriptTextFieldEditWindowTest : public ScriptTextFieldTest {
protected:
  void SetUp() override {
    ScriptTextFieldTest::SetUp();
    // The harness is given the window and the frame, so it can only be built after the base
    // set-up.
    mHarness = std::make_unique<TEditWindowHarness>(mWindow, mFrame.Get(), &PumpRole);
  }
  void TearDown() override {
    // The field goes before the harness, and the harness before the window and frame it was built
    // on, which the base tears down.
    mField = nullptr;
    mHarness.reset();
    ScriptTextFieldTest::TearDown();
  }

  std::unique_ptr<TEditWindowHarness> mHarness;
};

TEST_F(ScriptTextFieldEditWindowTest, TheEditCopyTakesTheFieldsSetUpAndMarkedLinesReachIt) {
  TMultilineScriptTextField& field = MakeField(kScriptKindLuaSnippet, u"a\nb\nc");
  field.SetMarkedLines({0});
  field.SetGutterLabels(TString(u"In"), TString(u".."));
  field.SetKeywords({TString(u"emit")});
  // In this fixture the click opens an edit window holding a copy of the field, and the harness
  // keeps hold of that copy.
  Press(100, 50);
  ReleaseHere();
  ASSERT_NE(field.EditWindow(), nullptr);
  auto* copy = dynamic_cast<TMultilineScriptTextField*>(mHarness->mCopy.Get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Kind(), kScriptKindLuaSnippet);
  EXPECT_EQ(copy->DocumentUri(), field.DocumentUri()) << "the same document";
  EXPECT_EQ(copy->MarkedLines(), (std::set<int>{0}));
  EXPECT_FALSE(copy->ShowsLineNumbers());
  EXPECT_EQ(copy->GutterLabel(), TString(u"In"));
  // Only the first label is passed on. The field's own ".." for the following lines does not reach
  // the copy.
  EXPECT_EQ(copy->FollowingLinesLabel(), TString()) << "the label alone";
  EXPECT_EQ(copy->Keywords(), TKeywordSet{TString(u"emit")});
  EXPECT_EQ(copy->TextSize(), 11) << "the same value";

  field.SetMarkedLines({1, 2});
  EXPECT_EQ(copy->MarkedLines(), (std::set<int>{1, 2})) << "the open edit window's copy follows";
  copy->TakeFocus();
  // Sent straight to the copy, not through the frame. Both fields were given the same size value,
  // which is how the step to 12 reaches the original.
  EXPECT_TRUE(copy->OnKeyDown(TKeyboardKey(KeyCodeForCharacter(u'i'), kScriptControl), 0, 0));
  EXPECT_EQ(mSize.Value(), 12);
  EXPECT_EQ(field.Font()->Height(), 12.0f) << "the copy's size change reaches the field";

  // The window is destroyed first and the field then takes over from the copy. The copy can still
  // be read afterwards because the harness holds it, so the last check can show that new marks no
  // longer arrive there.
  mHarness->mEditWindow->DestroyNativeWindow();
  field.TakeOverFromEditCopy(*copy);
  field.SetMarkedLines({});
  EXPECT_EQ(copy->MarkedLines(), (std::set<int>{1, 2})) << "a closed window's copy is left alone";
}

TEST_F(ScriptTextFieldTest, UnnamedFieldsGetNewUntitledNumbersAndNamedOnesAFileUri) {
  const TPtr<TMultilineScriptTextField> first =
      new TMultilineScriptTextField(mDocument->mLines, kScriptKindLuaScript, std::nullopt, TString(), nullptr);
  const TPtr<TMultilineScriptTextField> second =
      new TMultilineScriptTextField(mDocument->mLines, kScriptKindLuaScript, std::nullopt, TString(), nullptr);
  const std::string a = first->DocumentUri().ToStdString();
  const std::string b = second->DocumentUri().ToStdString();
  ASSERT_TRUE(a.starts_with("untitled:KVN_")) << a;
  // The prefix "untitled:KVN_" is 13 characters long, so the rest is the number. Only the
  // difference of one is checked, as the first number depends on how many unnamed fields were
  // built before.
  EXPECT_EQ(std::stoi(b.substr(13)), std::stoi(a.substr(13)) + 1);
  // A plain path gets the file scheme and its space becomes %20, while a name that already is a
  // file URI, as in the next case, is kept unchanged.
  const TPtr<TMultilineScriptTextField> named = new TMultilineScriptTextField(
      mDocument->mLines, kScriptKindLuaScript, std::nullopt, TString(u"/scripts/a b.lua"), nullptr);
  EXPECT_EQ(named->DocumentUri(), TString(u"file:///scripts/a%20b.lua"));
  const TPtr<TMultilineScriptTextField> uri = new TMultilineScriptTextField(
      mDocument->mLines, kScriptKindLuaScript, std::nullopt, TString(u"file:///x.lua"), nullptr);
  EXPECT_EQ(uri->DocumentUri(), TString(u"file:///x.lua"));
}

// ---- golden images

class ScriptTextFieldGoldenTest : public ScriptTextFieldTest {
protected:
  // focused: the selection in the editing colours with the caret, else in the idle ones.
  void DrawSnippet(const char* golden, bool focused) {
    // Built here and not with MakeField, which would make every field editable; the idle drawing
    // keeps the read-only setting the field starts with.
    mField = new TMultilineScriptTextField(mDocument->mLines, kScriptKindLuaSnippet, std::nullopt, TString(), &mSize);
    mField->mTextDirection = 0;
    Place(mField.Get(), 0, 0);
    mField->SetText(TString(
        u"-- Arpeggiates the held notes\n"
        u"---@param step integer\n"
        u"local STEPS = 4\n"
        u"local function arp(notes, step)\n"
        u"  local index = (step % #notes) + 1\n"
        u"  return notes[index]\n"
        u"end\n"
        u"\n"
        u"--[[ A long comment\n"
        u"     spans two rows ]]\n"
        u"local pattern = [[x.x.]]\n"
        u"for i = 1, 0x10 do\n"
        u"  if i == 3.5 then goto done end\n"
        u"  print('step ' .. i, \"\\\"q\\\"\")\n"
        u"end\n"
        u"::done::\n"
        u"return {\n"
        u"  emit: arp,\n"
        u"  steps = STEPS,\n"
        u"}"));
    // Counted from 0, this is the row with "goto done" inside the loop.
    mField->SetMarkedLines({12});
    // One row for each of the snippet's 20 lines and 4 pixels more, so the image shows the whole
    // text without scrolling.
    const int height = 20 * mField->RowHeight() + 4;
    mField->SetSize(340, height);
    if (focused) {
      mField->mReadOnly = false;
      mField->TakeFocus();
    }
    // Over an empty paragraph, whose line end shows the selection's block.
    mField->SetSelection({8, 9}, {6, 1});
    const TPtr<TSurface> surface = Canvas(340, height);
    mField->DrawTree(*surface);
    ExpectSurfaceMatchesGoldenImage(*surface, golden);
  }
};

TEST_F(ScriptTextFieldGoldenTest, ALuaSnippetWithAMarkedLineAndAnEditedSelectionInTheLightPalette) {
  DrawSnippet("gui/ScriptTextFieldLight", true);
}

TEST_F(ScriptTextFieldGoldenTest, ALuaSnippetWithAMarkedLineAndAnIdleSelectionInTheDarkPalette) {
  // Both colours are set before DrawSnippet builds the field, so it starts out with the dark
  // palette and no skin change has to be announced.
  mColours->mMain_Back.SetValue(TColor(48, 48, 52));
  mColours->mBody_Back.SetValue(TColor(30, 30, 32));
  DrawSnippet("gui/ScriptTextFieldDark", false);
}

}  // namespace
