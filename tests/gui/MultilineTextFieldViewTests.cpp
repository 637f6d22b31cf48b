// The multi-line text field as a view: layout and scroll bar, hit tests and vertical moves,
// scrolling to the cursor, the key table (each row one undo step), the mouse, the context
// menu, the caret, focus with the edit-window hook, and the drawing.

#include "gui/widgets/multiline/MultilineTextField.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/application/TimerDispatcher.h"
#include "app/clipboard/Clipboards.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/UndoChain.h"
#include "gui/core/ToolkitMode.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/multiline/FindAndReplacePanel.h"
#include "tests/gui/support/EditWindowTestSupport.h"
#include "tests/gui/support/MultilineTextFieldTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The tests pass these numbers to Key as key codes. Each test has to use the same value for the
// same key, because the field's key table is looked up by code and modifiers.
constexpr int kFieldKeyF5 = 76;
constexpr int kFieldKeyTab = 92;
constexpr int kFieldKeyUp = 93;
constexpr int kFieldKeyDown = 94;
constexpr int kFieldKeyHome = 99;
constexpr int kFieldKeyBack = 103;
constexpr int kFieldKeyReturn = 104;
constexpr int kFieldShift = TKeyboardKey::kShiftModifier;
constexpr int kFieldControl = TKeyboardKey::kControlModifier;

// Records what the field draws and asks of its hooks.
class TRecordingField : public TMultilineTextField {
public:
  // One call of DrawLine. The two selection columns count from the start of the visual line, not
  // of the paragraph. The drawing test relies on -1 for a line without selection, -2 for a
  // selected empty paragraph, and -1 as the cursor column of a line the cursor is not on.
  struct TLine {
    int mRow;
    int mParagraph;
    TString mText;
    int mSelectionStart;
    int mSelectionEnd;
    int mCursorColumn;
  };

  using TMultilineTextField::TMultilineTextField;

  // Records first and then lets the real drawing run, so a test can check both the arguments and
  // that drawing with them works.
  void DrawLine(TSurface& port, int row, int paragraph, const TString& text, int selectionStart, int selectionEnd,
                int cursorColumn, bool caretShown) override {
    mLines.push_back({row, paragraph, text, selectionStart, selectionEnd, cursorColumn});
    TMultilineTextField::DrawLine(port, row, paragraph, text, selectionStart, selectionEnd, cursorColumn, caretShown);
  }
  // Does not call the base class, so a right click in a test leaves a point behind instead of
  // opening a menu.
  void ShowContextMenu(int x, int y) override { mMenuPoints.push_back({x, y}); }

  // The list grows with every Draw, so a test that counts lines clears it first or draws only once
  // after its setup. It is unrelated to the document's mLines, which holds the paragraphs.
  std::vector<TLine> mLines;
  std::vector<TPointT<int>> mMenuPoints;
};

// Paragraph and character both count from zero, so At(1, 2) lies after the second character of the
// second paragraph. The tests expect (-1, -1) where a point hits no text.
TTextPosition At(int paragraph, int character) { return {paragraph, character}; }

// Counts the focus observable's notifications.
class TFocusNotes : public TObserver {
public:
  TFocusNotes() : TObserver(kThreadRoleGui) {}
  // Other notification codes add nothing, so the count rises by one for each change of focus,
  // whether gained or lost.
  void OnNotified(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

// A field at (10, 10) of a dialog's main frame, over an undoable document; the monospace
// font makes glyphs 10 px wide and rows 12 px high, so the text area starts at (12, 12).
class MultilineTextFieldViewTest : public ValueWidgetTest {
protected:
  // The frame position 10 plus the field's border of 2 px. The border is on all sides, so a field
  // 200 px wide has 196 px inside and one 100 px high has 96 px.
  static constexpr int kLeft = 12;
  static constexpr int kTop = 12;
  static constexpr int kGlyph = 10;
  // Visible rows are the inner height divided by this, rounded down: a height of 100 gives 96 / 12
  // = 8, a height of 112 gives 108 / 12 = 9, and a height of 30 gives 26 / 12 = 2.
  static constexpr int kRow = 12;

  void SetUp() override {
    ValueWidgetTest::SetUp();
    CopyShippedScrollBarArrows();
    // The dispatcher has to exist before a field takes the focus, because a focused field holds a
    // timer for its caret.
    TTimerDispatcher::CreateInstance()->OnCreated();
    mDocument = new TTextDocument();
  }
  void TearDown() override {
    // The field's reference goes before the document whose lines it shows, and both go before the
    // timer dispatcher is destroyed.
    mField = nullptr;
    mDocument = nullptr;
    TTimerDispatcher::DestroyInstance();
    ValueWidgetTest::TearDown();
  }

  // Builds the field that the whole fixture works on and returns a reference that stays valid as
  // long as mField or the frame holds the field. Passing null for the text leaves the document's
  // lines as they are, for tests that fill them another way.
  TRecordingField& MakeField(int width, int height, const char16_t* text, bool editable = true) {
    mField = new TRecordingField(mDocument->mLines);
    mField->mReadOnly = !editable;
    // Fixed here so that the expected pixel positions do not depend on a default direction.
    mField->mTextDirection = 0;
    mField->SetFont(mFont.Get());
    Place(mField.Get(), 10, 10);
    mField->SetSize(width, height);
    if (text) {
      mField->SetText(TString(text));
    }
    // Setting the text goes through the undoable document. Clearing the history afterwards lets a
    // test expect a count of 0 until its own first edit.
    mDocument->ClearUndoHistory();
    return *mField;
  }
  // A press and its release, delivered by the main frame as the window does.
  bool Key(int code, int modifiers = 0, char16_t character = 0) {
    // The second argument of OnKeyDown tells a press (0) from a release (1). Both are sent because
    // an undo step stays open until the release, and a test that left it out would merge its next
    // key into the same step.
    const TKeyboardKey key(code, modifiers, character);
    const bool pressed = mFrame->OnKeyDown(key, 0, 0);
    mFrame->OnKeyDown(key, 1, 0);
    // Reports the press alone; the result of the release is dropped.
    return pressed;
  }
  // A typed character travels as the character with key code 0, while a shortcut travels as the
  // letter's key code with Control and no character.
  bool Type(char16_t character) { return Key(0, 0, character); }
  bool ControlKey(char16_t letter, int more = 0) { return Key(KeyCodeForCharacter(letter), kFieldControl | more); }
  static TClipboard& Clipboard() { return *TClipboardGlobals::Instance()->TextClipboard(); }
  // Cursor comes first and anchor second, as in SetSelection. Equal positions mean that nothing is
  // selected, and the cursor may lie before the anchor.
  void ExpectSelection(TTextPosition cursor, TTextPosition anchor, const char* why = "") const {
    SCOPED_TRACE(why);
    EXPECT_EQ(mField->CursorPosition(), cursor);
    EXPECT_EQ(mField->AnchorPosition(), anchor);
  }
  // Moves only the fake time. Nothing fires by itself, so a test calls OnTimerTick afterwards to
  // let the field see the new time.
  static void AdvanceClock(int milliseconds) { TFakeStopwatchClock::sMilliseconds += milliseconds; }

  TPtr<TMonospaceFont> mFont = new TMonospaceFont(kGlyph, kGlyph);
  TPtr<TTextDocument> mDocument;
  TPtr<TRecordingField> mField;
};

// ---- layout

TEST_F(MultilineTextFieldViewTest, ANarrowOrLowFieldHidesItsScrollBar) {
  TRecordingField& field = MakeField(200, 100, u"text");
  EXPECT_TRUE(field.ScrollBar()->IsVisible());
  // In the field's own coordinates: 200 - 2 - 16 = 182 from the left, and 100 - 2 * 2 = 96 high.
  EXPECT_EQ(field.ScrollBar()->Position(), TPointT<int>(182, 2));
  EXPECT_EQ(field.ScrollBar()->Size(), TPointT<int>(16, 96));
  field.SetSize(30, 100);
  EXPECT_FALSE(field.ScrollBar()->IsVisible()) << "30 px wide";
  field.SetSize(200, 30);
  EXPECT_FALSE(field.ScrollBar()->IsVisible()) << "30 px high";
  EXPECT_EQ(field.VisibleLineCount(), 2);
}

TEST_F(MultilineTextFieldViewTest, TheWrapWidthGrowsByTheBarsRoomWhenAllLinesFit) {
  TRecordingField& field = MakeField(200, 100, u"one\ntwo\nthree");
  EXPECT_EQ(field.VisibleLineCount(), 8);
  EXPECT_EQ(field.Paragraphs().WrapWidth(), 196) << "everything fits: the bar takes no room";
  field.RefreshLinkedValues();
  EXPECT_TRUE(field.ScrollBar()->IsCollapsed());

  // Ten lines against eight visible rows, so the bar is needed. It takes 18 px from the text, its
  // own 16 and a gap of 2, which leaves 196 - 18 = 178.
  field.SetText(TString(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
  field.RefreshLinkedValues();
  EXPECT_FALSE(field.ScrollBar()->IsCollapsed());
  EXPECT_EQ(field.Paragraphs().WrapWidth(), 178) << "the bar's collapse change lays the field out again";
  EXPECT_EQ(field.ScrollBar()->TotalSize(), 10);
  EXPECT_EQ(field.ScrollBar()->VisibleSize(), 8);
  field.ScrollBar()->SetScrollPosition(5);
  EXPECT_EQ(field.TopVisualLine(), 2) << "the bar scrolls the field, clamped to the last page";
}

TEST_F(MultilineTextFieldViewTest, AFieldTooNarrowToWrapShowsThePlaceholderOrClippedLines) {
  // The two borders of 2 px use up the whole width of 4, so no text width is left. The wrap width
  // becomes -1 instead of 0 to mark that wrapping is off.
  TRecordingField& field = MakeField(4, 60, u"first paragraph\nsecond");
  EXPECT_EQ(field.Paragraphs().WrapWidth(), -1);
  EXPECT_EQ(field.VisualLineCount(), 2) << "each paragraph one unwrapped line";
  EXPECT_EQ(field.PositionFromPoint(30, 20, true), At(0, 0)) << "no hit tests without wrapping";
  // The document has text all the same. In a field this narrow the placeholder stands in for it
  // until the field gets the focus.
  field.SetPlaceholderText(TString(u"Comments"));
  const TPtr<TSurface> surface = Canvas(60, 80);
  field.Draw(*surface);
  EXPECT_TRUE(field.mLines.empty()) << "unfocused: only the placeholder";

  field.TakeFocus();
  field.Draw(*surface);
  ASSERT_EQ(field.mLines.size(), 2u);
  EXPECT_EQ(field.mLines[0].mText, TString(u"first paragraph")) << "the whole paragraph, clipped by the port";
  EXPECT_EQ(field.mLines[0].mCursorColumn, 0);
  EXPECT_EQ(field.mLines[1].mText, TString(u"second"));
}

TEST_F(MultilineTextFieldViewTest, FittingTheSizeToTheTextWrapsWhatIsWiderThanTheLimit) {
  TRecordingField& field = MakeField(200, 100, nullptr);
  // A limit of -1 means no limit, so the longest paragraph sets the width: 4 glyphs and the
  // borders make 44 px, and two rows make 28 px.
  field.SetTextAndFitSize(TString(u"ab\nabcd"), -1);
  EXPECT_EQ(field.Size(), TPointT<int>(4 * kGlyph + 4, 2 * kRow + 4));
  EXPECT_EQ(field.VisualLineCount(), 2);
  // "ab " with its blank is exactly 30 px and still fits, so "cd" moves to a third row. The size
  // becomes 34 by 40 px.
  field.SetTextAndFitSize(TString(u"ab\nab cd"), 30);
  EXPECT_EQ(field.VisualLineCount(), 3) << "ab cd wraps at 30 px";
  EXPECT_EQ(field.Size(), TPointT<int>(3 * kGlyph + 4, 3 * kRow + 4));
  EXPECT_EQ(field.Paragraphs().WrapWidth(), 30) << "the bar hides itself: no room taken from the width";
}

// ---- geometry

TEST_F(MultilineTextFieldViewTest, AClickBelowTheLastLinePutsTheCursorAtTheEnd) {
  TRecordingField& field = MakeField(200, 100, u"abc\nde");
  // The point is 83 px below the top of the text, which is row 6 of a text with two rows. A click
  // there falls back to the end of the text, whereas PositionAtPoint is strict and finds nothing
  // at the same point.
  Press(50, 95);
  Release(50, 95);
  EXPECT_TRUE(field.HasFocus()) << "an editable field takes the focus on a click";
  ExpectSelection({1, 2}, {1, 2});
  EXPECT_EQ(field.PositionAtPoint(50, 95), At(-1, -1));
  // 15 px into the row is inside the second glyph, which spans 10 to 20 px, so the column is 1. At
  // 25 px the two glyphs of "de" have already ended.
  EXPECT_EQ(field.PositionAtPoint(kLeft + 15, kTop + kRow + 3), At(1, 1));
  EXPECT_EQ(field.PositionAtPoint(kLeft + 25, kTop + kRow + 3), At(-1, -1)) << "past the line's end";
  EXPECT_EQ(field.PositionAtPoint(kLeft + 15, kTop + 3), At(0, 1));
  EXPECT_EQ(field.PositionAtPoint(196, kTop + 3), At(-1, -1)) << "on the scroll bar";
  EXPECT_EQ(field.PositionAtPoint(5, 5), At(-1, -1)) << "outside the view";
}

TEST_F(MultilineTextFieldViewTest, MovingDownToAShortLineAndBackUpForgetsTheColumn) {
  TRecordingField& field = MakeField(200, 100, u"abcdefgh\nab");
  field.TakeFocus();
  // Column 6 does not exist in "ab", so the cursor lands on 2. Going back up starts from that 2
  // and not from the old 6, since no wanted column is kept between the moves.
  field.SetCursorPosition({0, 6});
  EXPECT_TRUE(Key(kFieldKeyDown));
  ExpectSelection({1, 2}, {1, 2});
  EXPECT_TRUE(Key(kFieldKeyUp));
  ExpectSelection({0, 2}, {0, 2});
  // With Shift the cursor moves as before while the anchor stays at (0, 2), so the same move makes
  // a selection.
  EXPECT_TRUE(Key(kFieldKeyDown, kFieldShift));
  ExpectSelection({1, 2}, {0, 2});

  // Wrapped: 19 glyphs fit the 196 px, so the first line is "word word word ".
  field.SetText(TString(u"word word word word word word"));
  // A fourth word with its blank would take 20 glyphs, 200 px, and so starts the next line at
  // character 15. Vertical moves go by visual lines, which is why column 3 below is character 18
  // of the same paragraph.
  ASSERT_EQ(field.VisualLineCount(), 2);
  field.SetCursorPosition({0, 3});
  EXPECT_EQ(field.MoveDown(field.CursorPosition()), At(0, 15 + 3));
  EXPECT_EQ(field.MoveUp({0, 18}), At(0, 3));
  EXPECT_EQ(field.MoveUp({0, 3}), At(0, 0)) << "from the first line to the text start";
  EXPECT_EQ(field.MoveDown({0, 25}), At(0, 29)) << "from the last line to the text end";
}

TEST_F(MultilineTextFieldViewTest, FindingScrollsAMatchAQuarterPageBelowTheTopOnlyWhenItHadToScroll) {
  // Nine visible rows: a quarter page is two rows.
  TRecordingField& field = MakeField(200, 112, nullptr);
  ASSERT_EQ(field.VisibleLineCount(), 9);
  TStringDeque lines;
  // Only paragraphs 5 and 30 contain the search text. The first is within the nine rows shown at
  // the start and the second is not, which separates the two scroll cases.
  for (int index = 0; index < 40; ++index) {
    lines.push_back(index == 30 ? TString(u"needle") : (index == 5 ? TString(u"early needle") : TString(u"hay")));
  }
  field.SetLines(lines);
  field.FindWhat = TString(u"needle");
  ASSERT_TRUE(field.FindNext());
  // The cursor goes to the start of the match, here behind "early ", and not to its end.
  EXPECT_EQ(field.CursorPosition(), At(5, 6));
  EXPECT_EQ(field.TopVisualLine(), 0) << "already visible: no scroll";

  ASSERT_TRUE(field.FindNext());
  EXPECT_EQ(field.CursorPosition(), At(30, 0));
  EXPECT_EQ(field.CursorVisualLine() - field.TopVisualLine(), 2) << "scrolled down: a quarter page below the top";

  // 31 is the last possible top, 40 - 9, and puts paragraph 30 just above the view. With two
  // matches in all, the first search wraps round to paragraph 5 and the second comes back to 30,
  // whose top is 30 - 2 = 28.
  field.SetTopVisualLine(31);
  ASSERT_TRUE(field.FindNext());
  ASSERT_TRUE(field.FindNext());
  EXPECT_EQ(field.CursorPosition(), At(30, 0));
  EXPECT_EQ(field.TopVisualLine(), 28) << "scrolled up: a quarter page below the top";

  field.ScrollToCursor(false);
  EXPECT_EQ(field.TopVisualLine(), 28) << "visible: no scroll";
  field.SetCursorPosition({39, 0});
  field.ScrollToCursor(false);
  EXPECT_EQ(field.TopVisualLine(), 31) << "the least scroll shows it on the last row";
}

// ---- keys

struct TKeyRow {
  const char* mWhat;
  const char16_t* mText;
  // Cursor and anchor are given separately because their order matters: several rows select
  // backwards or expect the cursor at a particular end of the selection.
  TTextPosition mCursor;
  TTextPosition mAnchor;
  TKeyboardKey mKey;
  // The complete text after the key. If it equals the starting text, Run takes the row as one that
  // must leave no undo step.
  std::vector<TString> mParagraphs;
  TTextPosition mCursorAfter;
  TTextPosition mAnchorAfter;
};

class MultilineTextFieldKeyTest : public MultilineTextFieldViewTest {
protected:
  // Each row gets a new field with its own text and an empty undo history, so rows do not depend
  // on their order. The key goes through the frame as a press and a release, and then the result,
  // the step count, undo and redo are checked in turn.
  void Run(const TKeyRow& row) {
    SCOPED_TRACE(row.mWhat);
    MakeField(200, 100, row.mText);
    mField->TakeFocus();
    mField->SetSelection(row.mCursor, row.mAnchor);
    // Read back from the field and not taken from the row, so that undo is compared with the
    // paragraphs as they were just before the key.
    const std::vector<TString> before = Paragraphs(*mField);
    EXPECT_TRUE(Key(row.mKey.KeyCode(), row.mKey.Modifiers(), row.mKey.Character())) << "the focused field consumes the key";
    EXPECT_EQ(Paragraphs(*mField), row.mParagraphs);
    ExpectSelection(row.mCursorAfter, row.mAnchorAfter);
    EXPECT_FALSE(mDocument->IsManeuverOpen()) << "the release closes the press's step";
    if (row.mParagraphs == before) {
      EXPECT_EQ(mDocument->UndoChain().Count(), 0) << "nothing changed, nothing recorded";
      // Without a step there is nothing to undo or redo, so the round trip below is left out.
      return;
    }
    ASSERT_EQ(mDocument->UndoChain().Count(), 1) << "one press to release is one step";
    EXPECT_TRUE(ControlKey(u'z'));
    EXPECT_EQ(Paragraphs(*mField), before) << "undo restores the paragraphs";
    // A row gives no cursor for the state after undo. The check is only that the cursor did not
    // stay behind in text that is gone, for example in a paragraph that Return had added.
    EXPECT_TRUE(mField->IsValidPosition(mField->CursorPosition()));
    EXPECT_TRUE(ControlKey(u'y'));
    EXPECT_EQ(Paragraphs(*mField), row.mParagraphs) << "and redo the edit";
  }
};

TEST_F(MultilineTextFieldKeyTest, EachKeyEditsAsItsRowSaysAndUndoesInOneStep) {
  const auto key = [](int code, int modifiers = 0, char16_t character = 0) {
    return TKeyboardKey(code, modifiers, character);
  };
  // Tab stops are two columns apart, so Tab inserts one blank at column 3 and two at column 4.
  // Shift+Tab over "bcd" in "abcdef" first removes the selection and then fills from column 1 to
  // 2, giving "a ef". Unindenting moves cursor and anchor by what their own paragraph lost: " b"
  // has one blank to give, so its column 2 becomes 1, while "    a" loses two and its column 4
  // becomes 2.
  const TKeyRow rows[] = {
      {"F5 is consumed and changes nothing", u"abc", {0, 1}, {0, 1}, key(kFieldKeyF5), {u"abc"}, {0, 1}, {0, 1}},
      {"Tab at column 3 reaches column 4", u"abcdef", {0, 3}, {0, 3}, key(kFieldKeyTab), {u"abc def"}, {0, 4}, {0, 4}},
      {"Tab at column 4 reaches column 6", u"abcdef", {0, 4}, {0, 4}, key(kFieldKeyTab), {u"abcd  ef"}, {0, 6}, {0, 6}},
      {"Tab across paragraphs indents them by 2", u"a\nb", {1, 1}, {0, 0}, key(kFieldKeyTab), {u"  a", u"  b"}, {1, 3},
       {0, 2}},
      {"Shift+Tab unindents by at most 2", u"    a\n b", {1, 2}, {0, 4}, key(kFieldKeyTab, kFieldShift), {u"  a", u"b"},
       {1, 1}, {0, 2}},
      {"Shift+Tab inside one paragraph replaces the selection", u"abcdef", {0, 4}, {0, 1}, key(kFieldKeyTab, kFieldShift),
       {u"a ef"}, {0, 2}, {0, 2}},
      {"( wraps the selected word and keeps it selected", u"say word now", {0, 8}, {0, 4}, key(0, 0, u'('),
       {u"say (word) now"}, {0, 9}, {0, 5}},
      {"a typed character replaces the selection", u"say word", {0, 8}, {0, 4}, key(0, 0, u'x'), {u"say x"}, {0, 5},
       {0, 5}},
      {"Return in a line indented 4 keeps the indent", u"    abcd", {0, 6}, {0, 6}, key(kFieldKeyReturn),
       {u"    ab", u"    cd"}, {1, 4}, {1, 4}},
      {"Return at the line start only opens a line above", u"    abcd", {0, 0}, {0, 0}, key(kFieldKeyReturn),
       {u"", u"    abcd"}, {1, 0}, {1, 0}},
      {"Back at the first paragraph's start does nothing", u"ab\ncd", {0, 0}, {0, 0}, key(kFieldKeyBack), {u"ab", u"cd"},
       {0, 0}, {0, 0}},
      {"Back at a later paragraph's start joins it", u"ab\ncd", {1, 0}, {1, 0}, key(kFieldKeyBack), {u"abcd"}, {0, 2},
       {0, 2}},
      {"Shift+Control+Home collapses the selection", u"ab\ncd", {1, 1}, {1, 2}, key(kFieldKeyHome, kFieldShift | kFieldControl),
       {u"ab", u"cd"}, {0, 0}, {0, 0}},
      {"Home goes to the first non-blank character", u"    abc", {0, 6}, {0, 6}, key(kFieldKeyHome), {u"    abc"},
       {0, 4}, {0, 4}},
      {"Control+Back removes back to the word start", u"one two", {0, 7}, {0, 7}, key(kFieldKeyBack, kFieldControl),
       {u"one "}, {0, 4}, {0, 4}},
      {"Alt+Down moves the paragraph down", u"a\nb\nc", {0, 1}, {0, 1}, key(kFieldKeyDown, TKeyboardKey::kAltModifier),
       {u"b", u"a", u"c"}, {1, 1}, {1, 1}},
  };
  for (const TKeyRow& row : rows) {
    Run(row);
  }
}

TEST_F(MultilineTextFieldKeyTest, HomeOnAContinuationLineGoesToItsFirstNonBlankThenToItsStart) {
  // 19 glyphs a line. Blanks stay at the end of the line they follow, so a continuation line
  // starts with blanks only where a run of them is wider than the line.
  TRecordingField& field = MakeField(200, 100, u"  alpha beta gamma delta                     x");
  field.TakeFocus();
  ASSERT_EQ(field.Paragraphs()[0].LineCount(), 3);
  // The first line holds "  alpha beta gamma ", 2 + 6 + 5 + 6 = 19 glyphs, so the second one
  // starts with "delta" at character 19.
  const int second = field.Paragraphs()[0].LineStart(1);
  const int third = field.Paragraphs()[0].LineStart(2);
  // Inside the leading blanks, so neither the line's start nor its first non-blank. The first Home
  // has to choose, and it chooses the non-blank.
  field.SetCursorPosition({0, third + 1});
  EXPECT_TRUE(Key(kFieldKeyHome));
  const TString line = field.Paragraphs()[0].LineText(2);
  int blanks = 0;
  // Counted from the line itself, so the expectations follow the wrapping and need no fixed number
  // of blanks.
  while (blanks < line.Length() && line[blanks] == u' ') {
    ++blanks;
  }
  ASSERT_GT(blanks, 0) << "the third line starts with the rest of the blank run";
  ExpectSelection({0, third + blanks}, {0, third + blanks});
  EXPECT_TRUE(Key(kFieldKeyHome));
  ExpectSelection({0, third}, {0, third});
  EXPECT_TRUE(Key(kFieldKeyHome));
  ExpectSelection({0, third + blanks}, {0, third + blanks}, "and back to the first non-blank");

  // This line starts with a letter, so its first non-blank and its start are the same position and
  // Home has a single target.
  field.SetCursorPosition({0, second + 3});
  EXPECT_TRUE(Key(kFieldKeyHome));
  ExpectSelection({0, second}, {0, second}, "a continuation line, not the paragraph's start");
  // Home was pressed four times; moving the cursor leaves no undo step.
  EXPECT_EQ(mDocument->UndoChain().Count(), 0);
}

TEST_F(MultilineTextFieldKeyTest, ControlCWithoutASelectionCopiesTheParagraphWithItsLineBreak) {
  TRecordingField& field = MakeField(200, 100, u"one\ntwo");
  field.TakeFocus();
  field.SetCursorPosition({0, 1});
  // Known contents beforehand, so that a copy that did nothing would show as "before".
  Clipboard().SetText(TString(u"before"));
  EXPECT_TRUE(ControlKey(u'c'));
  EXPECT_EQ(Clipboard().GetText(), TString(u"one\n"));
  EXPECT_EQ(Paragraphs(field), (std::vector<TString>{u"one", u"two"}));
  // With a selection the shortcut takes only the selected characters and no line break. Characters
  // 1 to 3 of "two" are "wo", and "t" stays.
  field.SetSelection({1, 3}, {1, 1});
  EXPECT_TRUE(ControlKey(u'x'));
  EXPECT_EQ(Clipboard().GetText(), TString(u"wo"));
  EXPECT_EQ(Paragraphs(field), (std::vector<TString>{u"one", u"t"}));
  EXPECT_EQ(mDocument->UndoChain().Count(), 1);
  EXPECT_TRUE(ControlKey(u'z'));
  EXPECT_EQ(Paragraphs(field), (std::vector<TString>{u"one", u"two"}));
}

TEST_F(MultilineTextFieldKeyTest, AHeldKeyWithItsRepeatsIsOneStepUntilItsRelease) {
  TRecordingField& field = MakeField(200, 100, u"ab");
  field.TakeFocus();
  field.SetCursorPosition({0, 2});
  const TKeyboardKey key(0, 0, u'c');
  // One press, then two repeats marked by the last argument 1, each of which inserts a "c". That
  // makes "abccc" in a single step, so one Control+Z removes all three.
  EXPECT_TRUE(mFrame->OnKeyDown(key, 0, 0));
  EXPECT_TRUE(mFrame->OnKeyDown(key, 0, 1));
  EXPECT_TRUE(mFrame->OnKeyDown(key, 0, 1));
  EXPECT_TRUE(mDocument->IsManeuverOpen()) << "open while the key is held";
  EXPECT_TRUE(mFrame->OnKeyDown(key, 1, 0));
  EXPECT_FALSE(mDocument->IsManeuverOpen());
  EXPECT_EQ(field.Text(), TString(u"abccc"));
  ASSERT_EQ(mDocument->UndoChain().Count(), 1);
  EXPECT_EQ(mDocument->UndoChain().UndoName(), TString(u"Insert Text")) << "named by its first edit";
  EXPECT_TRUE(ControlKey(u'z'));
  EXPECT_EQ(field.Text(), TString(u"ab"));
  EXPECT_EQ(field.CursorPosition(), At(0, 2)) << "undo puts the cursor where the text changed";

  const TKeyboardKey selectAll(KeyCodeForCharacter(u'a'), kFieldControl);
  // Sent as a repeat without a first press. The key is still consumed, so it does not travel on to
  // another handler, but the selection stays as it was.
  EXPECT_TRUE(mFrame->OnKeyDown(selectAll, 0, 1));
  EXPECT_FALSE(field.HasSelection()) << "a repeated Control+A does nothing";
  EXPECT_TRUE(mFrame->OnKeyDown(selectAll, 1, 0));
}

TEST_F(MultilineTextFieldKeyTest, ControlUpAndDownScrollAndTakeTheCursorAlongOnlyAtTheEdge) {
  TRecordingField& field = MakeField(200, 100, nullptr);
  field.SetLines(TStringDeque(30, TString(u"line")));
  field.TakeFocus();
  field.SetTopVisualLine(10);
  field.SetCursorPosition({14, 2});
  EXPECT_TRUE(Key(kFieldKeyUp, kFieldControl));
  EXPECT_EQ(field.TopVisualLine(), 9);
  ExpectSelection({14, 2}, {14, 2}, "the cursor is not on the last visible line: it stays");
  field.SetCursorPosition({16, 2});
  EXPECT_TRUE(Key(kFieldKeyUp, kFieldControl));
  EXPECT_EQ(field.TopVisualLine(), 8);
  ExpectSelection({15, 2}, {15, 2}, "on the last visible line: one line up with the view");
  field.SetCursorPosition({8, 1});
  EXPECT_TRUE(Key(kFieldKeyDown, kFieldControl));
  EXPECT_EQ(field.TopVisualLine(), 9);
  ExpectSelection({9, 1}, {9, 1}, "on the top line: one line down with the view");

  // A page is the eight visible lines: from 9 down to 17, and from 17 back up to 9. The column is
  // 1 throughout.
  EXPECT_TRUE(Key(98));  // Next: a page down
  ExpectSelection({17, 1}, {17, 1});
  EXPECT_TRUE(Key(97, kFieldShift));  // Shift + Prior: a page up, selecting
  ExpectSelection({9, 1}, {17, 1});
  EXPECT_TRUE(Key(100, kFieldControl));  // Control + End
  ExpectSelection({29, 4}, {29, 4});
  EXPECT_EQ(field.TopVisualLine(), 22) << "scrolled to the cursor";
  EXPECT_EQ(mDocument->UndoChain().Count(), 0);
}

TEST_F(MultilineTextFieldKeyTest, TheFindKeysWorkOnlyWithFindAndReplaceEnabled) {
  TRecordingField& field = MakeField(200, 100, u"one two\ntwo three");
  field.TakeFocus();
  // Selects "two" in the first paragraph, which Control+E takes over as the search text once
  // searching is enabled.
  field.SetSelection({0, 7}, {0, 4});
  EXPECT_TRUE(ControlKey(u'e')) << "consumed though nobody handles it";
  EXPECT_EQ(field.FindWhat.Value(), TString());

  field.FindAndReplaceEnabled = true;
  EXPECT_TRUE(ControlKey(u'e'));
  EXPECT_EQ(field.FindWhat.Value(), TString(u"two"));
  EXPECT_TRUE(Key(74));  // F3
  // A match is selected with the cursor at its start and the anchor at its end, in both directions
  // of the search.
  ExpectSelection({1, 0}, {1, 3});
  EXPECT_TRUE(Key(74, kFieldShift));
  ExpectSelection({0, 4}, {0, 7});

  EXPECT_TRUE(ControlKey(u'f'));
  ASSERT_NE(field.FindPanel(), nullptr);
  EXPECT_TRUE(field.IsFindPanelFocused()) << "the search text is edited";
  EXPECT_FALSE(field.HasFocus());
  field.HideFindPanel();
  EXPECT_EQ(field.FindPanel(), nullptr);
  EXPECT_TRUE(field.HasFocus()) << "hiding the panel gives the focus back";
  EXPECT_EQ(Paragraphs(field), (std::vector<TString>{u"one two", u"two three"}));
}

TEST_F(MultilineTextFieldKeyTest, KeysPassByAnUnfocusedFieldAndEscapeGivesTheFocusUp) {
  TRecordingField& field = MakeField(200, 100, u"abc");
  // Called on the field directly, because without a focus the frame would have no reason to hand
  // it the key.
  EXPECT_FALSE(field.OnKeyDown(TKeyboardKey(0, 0, u'x'), 0, 0)) << "not edited";
  field.TakeFocus();
  EXPECT_TRUE(field.IsEditing());
  EXPECT_TRUE(Key(91));  // Escape
  EXPECT_FALSE(field.HasFocus());
  EXPECT_EQ(Paragraphs(field), (std::vector<TString>{u"abc"}));
}

TEST_F(MultilineTextFieldKeyTest, AKeyCallbackComesFirstAndMayDestroyTheField) {
  // Shared between the test and the callback, which has no captures and gets this through the user
  // data pointer. mSlot is null during the first two keys and switches the callback to destroying
  // the field.
  struct TCalls {
    int mCount = 0;
    bool mHandle = false;
    TMainFrameView* mFrame = nullptr;
    TPtr<TRecordingField>* mSlot = nullptr;
  } calls;
  TRecordingField& field = MakeField(200, 100, u"abc");
  field.mKeyCallbackUserData = &calls;
  field.mKeyCallback = [](void* data, const TKeyboardKey&, int kind, bool) {
    auto& record = *static_cast<TCalls*>(data);
    // Releases reach the callback as well but are not counted, so two typed characters make a
    // count of 2.
    record.mCount += kind == 0 ? 1 : 0;
    if (record.mSlot) {
      // Closing the field's window: the field leaves its parent and its last reference goes.
      record.mFrame->RemoveChild(record.mSlot->Get());
      *record.mSlot = nullptr;
      return false;
    }
    return record.mHandle;
  };
  field.TakeFocus();
  field.SetCursorPosition({0, 3});
  EXPECT_TRUE(Type(u'd'));
  EXPECT_EQ(field.Text(), TString(u"abcd")) << "not handled by the callback: typed";
  calls.mHandle = true;
  EXPECT_TRUE(Type(u'e'));
  EXPECT_EQ(field.Text(), TString(u"abcd")) << "handled by the callback";
  EXPECT_EQ(calls.mCount, 2);

  calls.mFrame = mFrame.Get();
  calls.mSlot = &mField;
  // The call needs a handle that does not keep the field alive. A counted pointer would hold it
  // through the callback and the field would not be destroyed during its own key handling. The
  // reference named field dangles afterwards, so the checks below use only the weak pointer and
  // the document.
  const TWeakPtr<TMultilineTextField> weak(mField.Get());
  EXPECT_TRUE(weak->OnKeyDown(TKeyboardKey(0, 0, u'f'), 0, 0)) << "consumed without touching the freed field";
  EXPECT_FALSE(weak);
  EXPECT_EQ(mDocument->mLines.Count(), 1);
  EXPECT_FALSE(mDocument->IsManeuverOpen()) << "the dying field closes the step its press opened";
}

// ---- mouse

TEST_F(MultilineTextFieldViewTest, APressAndAReleaseAtTwoPointsSelectTheTextBetween) {
  TRecordingField& field = MakeField(200, 100, u"abcdefgh\nijkl");
  // Columns are rounded down and not to the nearest gap: 8 px gives column 0 and 12 px gives
  // column 1, so even a movement of 4 px selects one character.
  Press(kLeft + 8, kTop + 3);
  Release(kLeft + 12, kTop + 3);
  ExpectSelection({0, 1}, {0, 0}, "a release close by, without a drag");

  Press(kLeft + 52, kTop + 3);
  // 90 px would be column 9, but "ijkl" has four characters, so the cursor stops at its end. The
  // anchor stays at column 5, where 52 px put it.
  Drag(kLeft + 90, kTop + kRow + 3);
  ExpectSelection({1, 4}, {0, 5});
  Release(kLeft + 90, kTop + kRow + 3);
  ExpectSelection({1, 4}, {0, 5});
  EXPECT_EQ(field.SelectedText(), TString(u"fgh\nijkl"));

  Press(kLeft + 12, kTop + 3, kMouseShift);
  ReleaseHere();
  ExpectSelection({0, 1}, {0, 5}, "Shift extends from the anchor");
}

TEST_F(MultilineTextFieldViewTest, DoubleClicksSelectAWordOrAParagraphAndNothingInAnEmptyList) {
  TRecordingField& field = MakeField(200, 100, nullptr);
  // With no paragraphs a position such as (0, 0) has no text behind it. The double click must
  // neither read a paragraph nor create one.
  DoubleClick(kLeft + 15, kTop + 3);
  ReleaseHere();
  EXPECT_EQ(field.ParagraphCount(), 0);
  ExpectSelection({0, 0}, {0, 0});

  field.SetText(TString(u"one two_2 three\nnext"));
  field.TakeFocus();
  // 55 px is column 5, inside "two_2". Underscore and digit count as parts of the word, so it
  // reaches from 4 to 9.
  DoubleClick(kLeft + 55, kTop + 3);
  ReleaseHere();
  ExpectSelection({0, 9}, {0, 4});

  field.mReadOnly = true;
  DoubleClick(kLeft + 15, kTop + kRow + 3);
  ReleaseHere();
  ExpectSelection({1, 4}, {1, 0}, "read-only: the paragraph");
}

TEST_F(MultilineTextFieldViewTest, ARightClickOpensTheMenuWithoutMovingTheCursor) {
  TRecordingField& field = MakeField(200, 100, u"abcdef\nghi");
  field.TakeFocus();
  field.SetCursorPosition({0, 1});
  // The point lies on (1, 2), away from the cursor at (0, 1), so a right press that moved the
  // cursor would be noticed.
  RightPress(kLeft + 25, kTop + kRow + 3);
  Release(kLeft + 25, kTop + kRow + 3, kMouseRightUp);
  ExpectSelection({0, 1}, {0, 1});
  ASSERT_EQ(field.mMenuPoints.size(), 1u);
  EXPECT_EQ(field.mMenuPoints[0], TPointT<int>(kLeft + 25, kTop + kRow + 3));
}

TEST_F(MultilineTextFieldViewTest, WheelScrollsThreeLinesOrAPageWithControl) {
  TRecordingField& field = MakeField(200, 100, nullptr);
  TStringDeque lines(30, TString(u"line"));
  field.SetLines(lines);
  Wheel(50, 50, kMouseWheelDown);
  EXPECT_EQ(field.TopVisualLine(), 3);
  // With Control the wheel goes by the eight visible lines, so 3 becomes 11; the plain step back
  // up then gives 8.
  EXPECT_TRUE(mMouse->Send(50, 50, kMouseWheelDown, kMouseControl));
  EXPECT_EQ(field.TopVisualLine(), 11);
  Wheel(50, 50, kMouseWheelUp);
  EXPECT_EQ(field.TopVisualLine(), 8);
  field.SetTopVisualLine(100);
  EXPECT_EQ(field.TopVisualLine(), 22) << "clamped to the last page";
}

TEST_F(MultilineTextFieldViewTest, TheEditableMenuHasSixEntriesInOrderWithTheirStates) {
  TRecordingField& field = MakeField(200, 100, u"alpha beta");
  field.FindAndReplaceEnabled = true;
  Clipboard().SetText(TString(u"clip"));
  field.SetSelection({0, 5}, {0, 0});
  // The state of each entry is that of the field at this call: Cut and Copy are enabled because
  // "alpha" is selected. The list is fetched again below after the selection has changed.
  TMultilineTextField::TMenuEntries entries = field.ContextMenuEntries();
  struct TExpected {
    const char16_t* mName;
    bool mEnabled;
    bool mBeginsGroup;
  };
  const TExpected expected[] = {{u"Select All", true, false}, {u"Cut", true, true},
                                {u"Copy", true, false},       {u"Paste", true, false},
                                {u"(Un)Comment", true, true}, {u"Find & Replace...", true, true}};
  ASSERT_EQ(entries.size(), 6u);
  for (size_t index = 0; index < entries.size(); ++index) {
    EXPECT_EQ(entries[index]->mName, TString(expected[index].mName));
    EXPECT_EQ(entries[index]->IsEnabled(), expected[index].mEnabled) << index;
    EXPECT_EQ(entries[index]->mBeginsGroup, expected[index].mBeginsGroup) << index;
    EXPECT_EQ(entries[index]->mKey.Modifiers(), kFieldControl);
  }
  // Invoked outside any key press, so the entry has to make its own undo step, and that step
  // carries the name of the command.
  entries[1]->Invoke();
  EXPECT_EQ(field.Text(), TString(u" beta")) << "Cut";
  EXPECT_EQ(Clipboard().GetText(), TString(u"alpha"));
  ASSERT_EQ(mDocument->UndoChain().Count(), 1);
  EXPECT_EQ(mDocument->UndoChain().UndoName(), TString(u"Cut Selection"));
  mDocument->Undo();
  EXPECT_EQ(field.Text(), TString(u"alpha beta"));

  entries = field.ContextMenuEntries();
  EXPECT_FALSE(entries[1]->IsEnabled()) << "no selection: no Cut";
  EXPECT_FALSE(entries[2]->IsEnabled()) << "no selection: no Copy";
  entries[5]->Invoke();
  ASSERT_NE(field.FindPanel(), nullptr);
  // The panel sits at the lower edge of the field, in the field's own coordinates.
  EXPECT_EQ(field.FindPanel()->Position().mY, 100 - field.FindPanel()->Height());

  field.mReadOnly = true;
  entries = field.ContextMenuEntries();
  ASSERT_EQ(entries.size(), 2u);
  // A read-only field offers only the two commands that leave the text alone, and here Copy comes
  // before Select All.
  EXPECT_EQ(entries[0]->mName, TString(u"Copy"));
  EXPECT_EQ(entries[1]->mName, TString(u"Select All"));
}

// ---- caret and focus

TEST_F(MultilineTextFieldViewTest, TheCaretBlinksOnlyWhileFocusedAndTypingShowsIt) {
  TRecordingField& field = MakeField(200, 100, u"abc");
  // More than one blink interval passes without the focus, so a caret that blinked regardless
  // would change here.
  AdvanceClock(500);
  field.OnTimerTick();
  EXPECT_FALSE(field.IsCaretShown());
  EXPECT_FALSE(field.HasTimer());

  TFocusNotes notes;
  // The count is checked right after TakeFocus, which needs notifications that arrive during the
  // call and not later through a queue.
  field.FocusObservable().AddNotifier(&notes, &TFocusNotes::OnNotified, TObservable::kDeliverDirect);
  field.TakeFocus();
  EXPECT_EQ(notes.mCount, 1);
  EXPECT_TRUE(field.HasTimer());
  EXPECT_TRUE(field.IsCaretShown());
  // 399 ms is just below the interval and the further 2 ms just above it, which pins the change to
  // between 399 and 401 ms after the focus.
  AdvanceClock(399);
  field.OnTimerTick();
  EXPECT_TRUE(field.IsCaretShown());
  AdvanceClock(2);
  field.OnTimerTick();
  EXPECT_FALSE(field.IsCaretShown()) << "hidden after 400 ms";
  EXPECT_TRUE(Type(u'x'));
  EXPECT_TRUE(field.IsCaretShown()) << "typing shows it at once";
  field.ReleaseFocus();
  EXPECT_EQ(notes.mCount, 2);
  EXPECT_FALSE(field.HasTimer());
  // The observer lives on the stack while the field lasts until TearDown, so it has to be taken
  // out before the test returns.
  field.FocusObservable().RemoveNotifier(&notes, &TFocusNotes::OnNotified);
}

TEST_F(MultilineTextFieldViewTest, AClickIntoAnotherFieldEndsTheEditOfTheFocusedOne) {
  TRecordingField& field = MakeField(200, 100, u"abc");
  // Both fields show the same list of lines but have their own focus and selection. This one is
  // not held by the fixture, so the test removes it from its parent itself.
  const TPtr<TMultilineTextField> other = new TMultilineTextField(mDocument->mLines);
  other->mReadOnly = false;
  Place(other.Get(), 10, 150);
  other->SetSize(200, 60);
  TFocusNotes notes;
  field.FocusObservable().AddNotifier(&notes, &TFocusNotes::OnNotified, TObservable::kDeliverDirect);
  field.TakeFocus();
  ASSERT_EQ(notes.mCount, 1);
  // The second field covers y from 150 to 210, so this click is on it and outside the first one.
  Press(100, 180);
  ReleaseHere();
  EXPECT_TRUE(other->HasFocus());
  EXPECT_FALSE(field.IsEditing());
  EXPECT_EQ(notes.mCount, 2) << "told of the loss";
  EXPECT_FALSE(field.HasTimer()) << "the caret no longer blinks";
  field.FocusObservable().RemoveNotifier(&notes, &TFocusNotes::OnNotified);
  other->Parent()->RemoveChild(other.Get());
}

TEST_F(MultilineTextFieldViewTest, ADragBeyondTheFieldScrollsOnTheTimer) {
  TRecordingField& field = MakeField(200, 100, nullptr);
  field.SetLines(TStringDeque(30, TString(u"line")));
  // The field ends at y = 110. The drag alone does not scroll: each timer tick does while the
  // button is down, and by more lines the farther the pointer is below the edge.
  Press(50, 50);
  Drag(50, 150);
  field.OnTimerTick();
  EXPECT_EQ(field.TopVisualLine(), 1) << "40 px below the bottom: one line";
  Drag(50, 170);
  field.OnTimerTick();
  EXPECT_EQ(field.TopVisualLine(), 3) << "60 px: two lines";
  ReleaseHere();
  field.OnTimerTick();
  EXPECT_EQ(field.TopVisualLine(), 3) << "not after the release";
}

TEST_F(MultilineTextFieldViewTest, AFieldOfADialogEditsInPlaceEvenAsAPlugIn) {
  int opened = 0;
  // The opener is static and captures a local by reference, so it has to be reset before the test
  // ends. The plug-in mode is reset for the same reason, as it would otherwise carry over to later
  // tests. The checks between are all EXPECT, so a failure does not skip the reset.
  TMultilineTextField::SetEditWindowOpener([&](TMultilineTextField&) -> TWindow* {
    ++opened;
    return nullptr;
  });
  SetRunsAsPlugin(true);
  TRecordingField& field = MakeField(200, 100, u"abc");
  EXPECT_FALSE(field.EditsInSeparateWindow());
  Press(50, 50);
  ReleaseHere();
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(field.HasFocus());
  EXPECT_EQ(field.EditWindow(), nullptr);
  SetRunsAsPlugin(false);
  TMultilineTextField::SetEditWindowOpener(nullptr);
}

// The field in the plug-in's main window: it edits through a copy in a window of its own.
class MultilineTextFieldEditWindowTest : public MultilineTextFieldViewTest {
protected:
  void SetUp() override {
    MultilineTextFieldViewTest::SetUp();
    // Built after the base fixture because it needs the window and the frame from there, and for
    // the same reason released before them in TearDown.
    mHarness = std::make_unique<TEditWindowHarness>(mWindow, mFrame.Get(), &PumpRole);
  }
  void TearDown() override {
    mField = nullptr;
    mHarness.reset();
    MultilineTextFieldViewTest::TearDown();
  }

  std::unique_ptr<TEditWindowHarness> mHarness;
};

TEST_F(MultilineTextFieldEditWindowTest, FocusingAFieldOfTheMainWindowOpensTheEditWindowThroughTheHook) {
  TRecordingField& field = MakeField(200, 100, u"abc\ndef");
  // Any recognisable pointer would do. It is looked for again on the copy to show that the
  // callback data is passed on.
  field.mKeyCallbackUserData = this;
  ASSERT_TRUE(field.EditsInSeparateWindow());
  field.SetCursorPosition({1, 1});
  // This point is 38 px below the top of the text, row 3 of a text with two rows. An ordinary
  // click would put the cursor at the end, (1, 3), so the cursor still at (1, 1) shows that the
  // click only gave the focus.
  Press(50, 50);
  ReleaseHere();
  EXPECT_EQ(mHarness->mOpened, 1) << "the hook fired";
  ASSERT_NE(mHarness->mCopy, nullptr);
  EXPECT_EQ(field.EditWindow(), mHarness->mEditWindow.Get());
  EXPECT_TRUE(field.IsEditing());
  EXPECT_EQ(field.CursorPosition(), At(1, 1)) << "the focus click was swallowed";
  EXPECT_TRUE(field.SwallowsFocusClick());
  EXPECT_EQ(mHarness->mCopy->LinkedField(), &field);
  EXPECT_FALSE(mHarness->mCopy->mReadOnly);
  EXPECT_EQ(mHarness->mCopy->Cursor(), 10);
  EXPECT_EQ(mHarness->mCopy->Font(), field.Font());
  EXPECT_EQ(mHarness->mCopy->mKeyCallbackUserData, this);

  mHarness->mCopy->TakeFocus();
  // The key goes to the copy in the edit window, whose cursor started from the field's (1, 1):
  // "def" becomes "dxef" and both cursors stand at (1, 2).
  EXPECT_TRUE(mHarness->mCopy->OnKeyDown(TKeyboardKey(0, 0, u'x'), 0, 0));
  mHarness->mCopy->OnKeyDown(TKeyboardKey(0, 0, u'x'), 1, 0);
  EXPECT_EQ(Paragraphs(field), (std::vector<TString>{u"abc", u"dxef"})) << "the copy edits the same list";
  EXPECT_EQ(field.CursorPosition(), At(1, 2)) << "the copy's cursor shows in the field";
  mHarness->mCopy->SetSelection({0, 3}, {0, 1});
  ExpectSelection({0, 3}, {0, 1});

  // The window closes and hands the copy's state back.
  mHarness->mCopy->SetCursorPosition({0, 2});
  // The native window goes first, and then the field takes the selection over from the copy. After
  // that the field counts as not edited and can open a window again.
  mHarness->mEditWindow->DestroyNativeWindow();
  field.TakeOverFromEditCopy(*mHarness->mCopy);
  EXPECT_FALSE(field.IsEditing());
  EXPECT_EQ(field.EditWindow(), nullptr);
  ExpectSelection({0, 2}, {0, 2});

  field.ReturnFocus();
  EXPECT_EQ(mHarness->mOpened, 2) << "returning the focus opens the window again";
  field.ReleaseFocus();
  EXPECT_EQ(field.EditWindow(), nullptr) << "giving the focus up closes it";
  EXPECT_FALSE(mHarness->mEditWindow->HasNativeWindow());
}

// ---- drawing

TEST_F(MultilineTextFieldViewTest, DrawsEachVisibleRowWithItsSelectionColumnsAndTheCursor) {
  TRecordingField& field = MakeField(200, 100, u"word word word word word word\n\nlast");
  field.TakeFocus();
  // The selection starts in the second visual line of the first paragraph: that line begins at
  // character 15, so 21 becomes column 6, and its end is the line's length of 14. The cursor is at
  // the far end, in the last paragraph.
  field.SetSelection({2, 2}, {0, 21});
  const TPtr<TSurface> surface = Canvas(220, 120);
  // Leaves out anything recorded before, so the count of four is that of the one Draw below: two
  // wrapped lines, the empty paragraph and "last".
  field.mLines.clear();
  field.Draw(*surface);
  ASSERT_EQ(field.mLines.size(), 4u);
  EXPECT_EQ(field.mLines[0].mText, TString(u"word word word "));
  EXPECT_EQ(field.mLines[0].mSelectionStart, -1) << "before the selection";
  EXPECT_EQ(field.mLines[1].mText, TString(u"word word word"));
  EXPECT_EQ(field.mLines[1].mSelectionStart, 6);
  EXPECT_EQ(field.mLines[1].mSelectionEnd, 14);
  EXPECT_EQ(field.mLines[2].mSelectionStart, -2) << "a selected empty paragraph gets the mark";
  EXPECT_EQ(field.mLines[3].mSelectionStart, 0);
  EXPECT_EQ(field.mLines[3].mSelectionEnd, 2);
  EXPECT_EQ(field.mLines[3].mCursorColumn, 2);
  EXPECT_EQ(field.mLines[0].mCursorColumn, -1);
  // Relative to the field and not the frame: the border of 2 plus two glyphs gives 22, and three
  // rows plus the border give 38.
  EXPECT_EQ(field.CursorPixelPosition(), TPointT<int>(2 + 2 * kGlyph, 3 * kRow + 2));
}

class MultilineTextFieldGoldenTest : public MultilineTextFieldViewTest {};

TEST_F(MultilineTextFieldGoldenTest, AWrappedTextWithASelectionAndTheCaret) {
  // Set up by hand instead of through MakeField, which would set the monospace test font and place
  // the field at (10, 10). At (0, 0) the field covers the canvas of the same size exactly.
  mField = new TRecordingField(mDocument->mLines);
  mField->mReadOnly = false;
  mField->mTextDirection = 0;
  Place(mField.Get(), 0, 0);
  mField->SetSize(160, 92);
  mField->SetText(TString(u"The field wraps long paragraphs at its width.\n\nA third paragraph, selected in part."));
  mField->TakeFocus();
  // Spans all three paragraphs, so the image holds a partly selected paragraph at each end and the
  // mark of the selected empty one between them. The focus taken before is what makes the caret
  // part of the picture.
  mField->SetSelection({2, 7}, {0, 27});
  const TPtr<TSurface> surface = Canvas(160, 92);
  mField->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/MultilineTextFieldWrapped");
}

}  // namespace
