/*
 * Exercises the multiline text field against a list of paragraphs that can also be changed behind
 * its back. Text flows both ways: edits through the field end up in the list, and direct list
 * changes come back through the field's mirrored paragraphs, which rewrap and may move the cursor.
 * Where undo steps matter, the list sits in a document whose undo chain can be counted. Positions
 * are zero-based pairs of paragraph and character, and a selection is given as cursor first,
 * anchor second. The clipboard is shared, so a test that pastes sets its contents first.
 */
#include "gui/widgets/multiline/MultilineTextField.h"

#include "app/clipboard/Clipboards.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/widgets/multiline/TextEditScope.h"
#include "tests/gui/support/MultilineTextFieldTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Records the outside changes the mirror reports, as an edited field would see them.
class TReportingField : public TMultilineTextField {
public:
  using TMultilineTextField::TMultilineTextField;
  // Claims to be edited without any keyboard focus, because the field moves its cursor to an
  // outside change only while this returns true.
  bool IsBeingEdited() const override { return true; }
  // Records the position, then passes it on to the base class. Without that second call the
  // reports would still arrive, but the cursor would no longer follow the change.
  void OnTextChangedAt(TTextPosition position) override {
    mReports.push_back(position);
    TMultilineTextField::OnTextChangedAt(position);
  }
  std::vector<TTextPosition> mReports;
};

class MultilineTextFieldTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    CopyShippedScrollBarArrows();
  }
  // Lives in the fixture and so outlasts the fields, which are local to each test body and refer
  // to this list. It belongs to no document, so edits to it leave no undo steps.
  TMultilineTextField::TTextList mList;
};

// Reduces the wrapping of a paragraph to the character offset at which each visual line begins.
// "word word" broken after its space gives {0, 5}.
std::vector<int> LineStarts(const TMultilineTextField::TParagraph& paragraph) {
  std::vector<int> starts;
  for (int line = 0; line < paragraph.LineCount(); ++line) {
    starts.push_back(paragraph.LineStart(line));
  }
  return starts;
}

// Lays out one paragraph per case and compares the line starts. The width is an inclusive limit
// for whole words: nine glyphs of 10 px fit into 90. At 45 px an over-wide word is cut into pieces
// of four glyphs, 40 px each, since a fifth would make 50. That gives the starts 0, 4 and 8 for
// ten letters.
TEST_F(MultilineTextFieldTest, WrapsParagraphsAtTheWidth) {
  struct TCase {
    const char16_t* mText;
    int mWidth;
    // Width the font reports for the digit "0", set apart from the other glyphs so that a case can
    // make it zero and still have text 10 px per character.
    int mZeroWidth;
    std::vector<int> mStarts;
    const char* mWhy;
  };
  // Glyphs 10 px wide.
  const TCase cases[] = {
      {u"", 50, 10, {0}, "an empty paragraph is one line"},
      {u"word word", -1, 10, {0}, "no wrapping without a width"},
      {u"word word", 50, 10, {0, 5}, "the space stays at the end of the first line"},
      {u"word word", 90, 10, {0}, "both words fit"},
      {u"abcdefghij", 45, 10, {0, 4, 8}, "an over-wide word breaks where the piece stays narrower"},
      {u"abcdefghij", 45, 0, {0, 4, 8}, "a zero-wide \"0\" does not divide by zero"},
      {u"ab abcdefghij", 45, 10, {0, 3, 7, 11}, "a long word after earlier text breaks by its own widths"},
      {u"abc", 5, 10, {0, 1, 2}, "a character wider than the line still advances"},
      {u"  ,,  ;;", 45, 10, {0, 4}, "separators only: a line after the run that exceeds the width"},
  };
  for (const TCase& c : cases) {
    // Declared before the field so that it is destroyed after it.
    TMultilineTextField::TTextList list;
    list.Append(TString(c.mText));
    TPtr<TMultilineTextField> field = new TMultilineTextField(list);
    EXPECT_EQ(LineStarts(field->Paragraphs()[0]), std::vector<int>{0}) << "one line before the first layout";
    field->SetWrapWidthAndFont(c.mWidth, new TMonospaceFont(10, c.mZeroWidth));
    EXPECT_EQ(LineStarts(field->Paragraphs()[0]), c.mStarts) << c.mWhy;
    // Adds up the line lengths to catch characters that are dropped or shown twice at a break,
    // which the starts alone would not reveal for the last line.
    int covered = 0;
    for (int line = 0; line < field->Paragraphs()[0].LineCount(); ++line) {
      covered += field->Paragraphs()[0].LineText(line).Length();
    }
    EXPECT_EQ(covered, TString(c.mText).Length()) << "every character lands on one line: " << c.mWhy;
  }
}

TEST_F(MultilineTextFieldTest, RewrapsChangedAndInsertedParagraphsAndCountsVisualLines) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  field->SetText(TString(u"word word\nx"));
  field->SetWrapWidthAndFont(50, new TMonospaceFont(10, 10));
  // "word word" takes two lines at 50 px and "x" takes one.
  EXPECT_EQ(field->VisualLineCount(), 3);
  // Changes the list element directly, not through the field. The mirrored paragraph has to wrap
  // again by itself, with the width and font set earlier.
  mList.At(1)->SetValue(TString(u"word word word"));
  EXPECT_EQ(LineStarts(field->Paragraphs()[1]), (std::vector<int>{0, 5, 10}));
  mList.Insert(TString(u"word word"), 0);
  EXPECT_EQ(LineStarts(field->Paragraphs()[0]), (std::vector<int>{0, 5})) << "inserted from outside";
  // The paragraphs now take 2, 2 and 3 lines. Offset 11 of the last one lies on its third line,
  // which starts at 10, so its visual line is 2 + 2 + 2 = 6, counted from zero.
  EXPECT_EQ(field->VisualLineCount(), 7);
  EXPECT_EQ(field->VisualLineOfPosition({2, 11}), 6);
  EXPECT_EQ(field->WrapLineOfPosition({2, 4}), 0);
  // An offset exactly at a break belongs to the later line: 4 is the space that ends the first
  // line, 5 starts the second.
  EXPECT_EQ(field->WrapLineOfPosition({2, 5}), 1);
}

// Separates changes made through the field or its paragraph mirror, which stay silent, from
// changes made on the list itself, which are reported. The distinction keeps a field from moving
// its cursor in response to its own edits.
TEST_F(MultilineTextFieldTest, ReportsOutsideChangesOnly) {
  TPtr<TReportingField> field = new TReportingField(mList);
  field->SetText(TString(u"p0\np1\np2\np3 text\np4\np5"));
  EXPECT_TRUE(field->mReports.empty()) << "the field's own edits report nothing";
  // Turns paragraph 3 into "p3 textX". The edits after it cancel each other out, an insertion by a
  // removal and a swap by the same swap, so the later steps start from the original order with
  // only the "X" added.
  field->Paragraphs()[3].Insert(7, TString(u"X"));
  field->Paragraphs().InsertParagraph(TString(u"own"), 1);
  field->Paragraphs().RemoveParagraph(1);
  field->Paragraphs().SwapParagraphs(1, 2);
  field->Paragraphs().SwapParagraphs(1, 2);
  EXPECT_TRUE(field->mReports.empty());

  // Drops the "X" again, so the reported offset is 7, the place where it stood.
  mList.At(3)->SetValue(TString(u"p3 text"));  // as undo of the typed character does
  mList.Insert(TString(u"new"), 4);
  // After the insertion there are seven paragraphs, with "p5" at index 6. Swapping it with "p2" at
  // index 2 gives a single report, not one for each end, and the mirrored paragraphs must carry
  // their new indexes.
  mList.SwapElements(6, 2);
  ASSERT_EQ(field->mReports.size(), 3u);
  EXPECT_EQ(field->mReports[0], (TTextPosition{3, 7}));
  EXPECT_EQ(field->mReports[1], (TTextPosition{4, 0}));
  EXPECT_EQ(field->mReports[2], (TTextPosition{2, 0}));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{2, 0})) << "the cursor goes where the text changed";
  EXPECT_EQ(field->ParagraphText(2), TString(u"p5"));
  EXPECT_EQ(field->Paragraphs()[6].Index(), 6);
  EXPECT_EQ(field->Paragraphs()[6].Text(), TString(u"p2"));

  // Puts the cursor into the paragraph about to vanish. The report names {6, 0}, which no longer
  // exists after the removal, so the cursor has to be clamped to the end of "p4", now the last
  // paragraph at index 5.
  field->SetCursorPosition({6, 2});
  mList.RemoveAt(6);
  EXPECT_EQ(field->mReports.back(), (TTextPosition{6, 0}));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{5, 2})) << "clamped into the shorter text";
  EXPECT_EQ(field->ParagraphCount(), 6);
}

// Repeats the breaking of long words with a proportional font, where counting characters is not
// enough. Runs of narrow and wide letters alternate, so the number of characters per line has to
// change from line to line.
TEST_F(MultilineTextFieldTest, BreaksLongWordsByTheRealGlyphWidths) {
  const TPtr<TFont> font = TGraphPort::Instance()->Font(0);
  ASSERT_NE(font, nullptr);
  const TString word(u"iiiiiiiiiiWWWWWWWWWWmmmmmmmmmmiiiiiiiiiiWWWWWWWWWW");
  mList.Append(TString(u"lead ") + word);
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  const int width = font->TextWidth(TString(u"WWWWW"));
  field->SetWrapWidthAndFont(width, font.Get());
  const TMultilineTextField::TParagraph& paragraph = field->Paragraphs()[0];
  ASSERT_GT(paragraph.LineCount(), 3);
  EXPECT_EQ(paragraph.LineText(0), TString(u"lead ")) << "the word moves to the next line whole first";
  for (int line = 1; line + 1 < paragraph.LineCount(); ++line) {
    const TString piece = paragraph.LineText(line);
    EXPECT_LT(font->TextWidth(piece), width) << line;
    // Adds the first character of the next line. The piece must be narrower than the width and the
    // longer text must reach it, which pins the break to exactly one offset.
    const TString longer = piece + paragraph.Text().SubString(paragraph.LineStart(line + 1), paragraph.LineStart(line + 1) + 1);
    EXPECT_GE(font->TextWidth(longer), width) << "the break is at the last character that fits: " << line;
  }
}

TEST_F(MultilineTextFieldTest, MovesTheCursorOnOutsideChangesOnlyWhileEdited) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  field->SetText(TString(u"one\ntwo"));
  field->SetCursorPosition({0, 1});
  mList.At(1)->SetValue(TString(u"twice"));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 1})) << "a field nobody edits keeps its cursor";
  // A second field on the same list, so the next change reaches both. Only the one that claims to
  // be edited moves its cursor, here to {1, 2}; the other stays at {0, 1}.
  TPtr<TReportingField> edited = new TReportingField(mList);
  mList.At(1)->SetValue(TString(u"tw"));
  EXPECT_EQ(edited->CursorPosition(), (TTextPosition{1, 2}));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 1}));
}

TEST_F(MultilineTextFieldTest, SplitsTextAndClampsPositions) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  EXPECT_TRUE(field->IsValidPosition({0, 0})) << "an empty list has only (0, 0)";
  EXPECT_FALSE(field->IsValidPosition({0, 1}));
  // Mixes the three kinds of line break. "\r\n" counts as one break, and the "\r" after it as
  // another, which makes the empty second paragraph. The final "\n" leaves an empty fourth one,
  // and the tab becomes two spaces.
  field->SetText(TString(u"a\tb\r\n\rlast\n"));
  ASSERT_EQ(mList.Count(), 4);
  EXPECT_EQ(field->Text(), TString(u"a  b\n\nlast\n"));
  EXPECT_TRUE(field->HasText());
  TTextPosition position{9, 9};
  // Corrects its argument in place. Paragraph 9 becomes 3, the last one, and since that paragraph
  // is empty, character 9 becomes 0.
  EXPECT_EQ(field->ClampPosition(position), 0);
  EXPECT_EQ(position, (TTextPosition{3, 0}));
  // Out-of-range ends are clamped one by one: character 99 goes to 4, the length of "a  b", and
  // paragraph -3 goes to the start of the text.
  field->SetSelection({0, 99}, {-3, 0});
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 4}));
  EXPECT_EQ(field->AnchorPosition(), (TTextPosition{0, 0}));
  EXPECT_TRUE(field->HasSelection());
  field->SetText(TString());
  EXPECT_FALSE(field->HasText());
}

TClipboard& Clipboard() { return *TClipboardGlobals::Instance()->TextClipboard(); }

// Runs each edit on a fresh document and checks the paragraphs together with both ends of the
// selection. The ends matter as much as the text, because an edit has to carry them along with the
// characters they stood beside.
TEST_F(MultilineTextFieldTest, EditsTheTextAsEachEditSays) {
  struct TCase {
    const char* mWhat;
    const char16_t* mText;  // null: an empty list
    TTextPosition mCursor;
    TTextPosition mAnchor;
    std::function<void(TMultilineTextField&)> mEdit;
    std::vector<TString> mParagraphs;
    TTextPosition mCursorAfter;
    TTextPosition mAnchorAfter;
  };
  const auto lines = [](std::initializer_list<const char16_t*> texts) {
    std::vector<TString> result;
    for (const char16_t* text : texts) {
      result.emplace_back(text);
    }
    return result;
  };
  // For commenting, the marker goes in at the smallest indent of the selected lines: 4, 2 and 6
  // spaces give column 2. A blank line gets no marker, yet an empty one pulls that column down to
  // 0. A position at or after the marker moves by its two characters, so {2, 7} becomes {2, 9},
  // while {0, 0} before it stays. Moves are cut short at the ends: two paragraphs out of four,
  // asked to go down 5, go down 2.
  const TCase cases[] = {
      {"typing into an empty list creates paragraph 0", nullptr, {}, {},
       [](TMultilineTextField& f) { f.InsertText(TString(u"x\ty")); }, lines({u"x  y"}), {0, 4}, {0, 4}},
      {"deleting across three paragraphs joins the first and the last", u"abc\ndef\nghi", {2, 1}, {0, 2},
       [](TMultilineTextField& f) { f.DeleteSelection(); }, lines({u"abhi"}), {0, 2}, {0, 2}},
      {"deleting the last paragraph of several empties it", u"one\ntwo", {1, 2}, {1, 2},
       [](TMultilineTextField& f) { f.DeleteCurrentParagraph(); }, lines({u"one", u""}), {1, 0}, {1, 0}},
      {"deleting a paragraph removes its line break", u"one\ntwo\nthree", {1, 2}, {1, 2},
       [](TMultilineTextField& f) { f.DeleteCurrentParagraph(); }, lines({u"one", u"three"}), {1, 0}, {1, 0}},
      {"a copied paragraph pastes above the cursor's paragraph", u"one\ntwo", {1, 1}, {1, 1},
       [](TMultilineTextField& f) {
         // Copying needs no selection, only the cursor. Since the copy goes in above, the cursor
         // keeps its character and moves down with its paragraph, from {1, 1} to {2, 1}.
         f.CopyParagraph();
         f.Paste();
       },
       lines({u"one", u"two", u"two"}), {2, 1}, {2, 1}},
      {"pasting text with a trailing break leaves the tail on a new paragraph", u"abcd", {0, 2}, {0, 2},
       [](TMultilineTextField&) { Clipboard().SetText(TString(u"X\r\nY\rZ\n")); },
       lines({u"abcd"}), {0, 2}, {0, 2}},
      {"comments at the smallest indent and uncomments again", u"    a\n  b\n      c", {2, 7}, {0, 0},
       [](TMultilineTextField& f) { f.ToggleComment(); }, lines({u"  //  a", u"  //b", u"  //    c"}), {2, 9}, {0, 0}},
      {"a blank line among commented lines stays blank", u"  a\n\n  b", {2, 0}, {0, 3},
       [](TMultilineTextField& f) { f.ToggleComment(); }, lines({u"//  a", u"", u"//  b"}), {2, 2}, {0, 5}},
      {"lines that are blank or commented are uncommented", u"  //a\n   \n//b", {2, 3}, {0, 0},
       [](TMultilineTextField& f) { f.ToggleComment(); }, lines({u"  a", u"   ", u"b"}), {2, 1}, {0, 0}},
      {"moving up at the top does nothing", u"a\nb\nc", {0, 1}, {1, 0},
       [](TMultilineTextField& f) { f.MoveSelectedParagraphs(-1); }, lines({u"a", u"b", u"c"}), {0, 1}, {1, 0}},
      {"moving down stops at the last paragraph", u"a\nb\nc\nd", {0, 1}, {1, 0},
       [](TMultilineTextField& f) { f.MoveSelectedParagraphs(5); }, lines({u"c", u"d", u"a", u"b"}), {2, 1}, {3, 0}},
      {"indenting moves both ends of the selection", u"a\nb", {1, 1}, {0, 0},
       [](TMultilineTextField& f) { f.IndentSelection(1); }, lines({u"  a", u"  b"}), {1, 3}, {0, 2}},
      {"unindenting removes at most the amount", u"   a\n b", {1, 2}, {0, 3},
       [](TMultilineTextField& f) { f.IndentSelection(-2); }, lines({u" a", u"b"}), {1, 1}, {0, 1}},
      {"replacing keeps the new text selected when asked", u"abcd", {0, 3}, {0, 1},
       [](TMultilineTextField& f) { f.ReplaceSelection(TString(u"X\nYZ"), true); }, lines({u"aX", u"YZd"}),
       {1, 2}, {0, 1}},
      {"clearing leaves one empty paragraph", u"a\nb", {1, 1}, {1, 1},
       [](TMultilineTextField& f) { f.ClearText(); }, lines({u""}), {0, 0}, {0, 0}},
  };
  for (const TCase& c : cases) {
    TTextDocument document;
    TPtr<TMultilineTextField> field = new TMultilineTextField(document.mLines);
    // Fixes the direction to left to right, since the expected cursor positions depend on it: with
    // direction 1 the cursor would stay before inserted text.
    field->mTextDirection = 0;
    // A null text skips SetText altogether, so the list has no paragraph at all, which differs
    // from one empty paragraph.
    if (c.mText) {
      field->SetText(TString(c.mText));
    }
    field->SetSelection(c.mCursor, c.mAnchor);
    c.mEdit(*field);
    EXPECT_EQ(Paragraphs(*field), c.mParagraphs) << c.mWhat;
    EXPECT_EQ(field->CursorPosition(), c.mCursorAfter) << c.mWhat;
    EXPECT_EQ(field->AnchorPosition(), c.mAnchorAfter) << c.mWhat;
  }
}

TEST_F(MultilineTextFieldTest, PastesClipboardTextSplitAndExpanded) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  field->mTextDirection = 0;
  field->SetText(TString(u"abcd"));
  field->SetCursorPosition({0, 2});
  Clipboard().SetText(TString(u"X\tx\r\nY\rZ\n"));
  field->Paste();
  // The paste splits "abcd" at offset 2. "ab" joins the first pasted line, and because the
  // clipboard text ends with a break, "cd" starts a paragraph of its own. The tab expands to two
  // spaces here as well.
  EXPECT_EQ(Paragraphs(*field), (std::vector<TString>{TString(u"abX  x"), TString(u"Y"), TString(u"Z"), TString(u"cd")}));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{3, 0})) << "at the start of the paragraph with the old tail";
  EXPECT_FALSE(field->HasSelection());

  Clipboard().SetText(TString());
  field->Paste();
  EXPECT_EQ(field->Text(), TString(u"abX  x\nY\nZ\ncd")) << "an empty clipboard inserts nothing";
  TMultilineTextField::TTextList empty;
  // Pasting nothing must leave a list without paragraphs as it is, although typing into such a
  // list creates paragraph 0.
  TPtr<TMultilineTextField> blank = new TMultilineTextField(empty);
  blank->Paste();
  EXPECT_EQ(empty.Count(), 0) << "not even a paragraph for an empty list";
}

// With direction 1 the cursor stays in front of the inserted text and SelectAll puts it at the
// start with the anchor at the end. Direction 0 mirrors both, while the selected text is the same
// either way.
TEST_F(MultilineTextFieldTest, RightToLeftTypingKeepsTheCursorBeforeTheText) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  field->mTextDirection = 1;
  field->InsertText(TString(u"ab"));
  EXPECT_EQ(field->Text(), TString(u"ab"));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 0}));
  field->SetText(TString(u"one\ntwo"));
  field->SelectAll();
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 0}));
  EXPECT_EQ(field->AnchorPosition(), (TTextPosition{1, 3}));
  field->mTextDirection = 0;
  field->SelectAll();
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{1, 3}));
  EXPECT_EQ(field->SelectedText(), TString(u"one\ntwo"));
}

// Checks that an edit, even one made of several list changes such as pasting over a selection, is
// undone and redone as a whole. An edit must open its maneuver under its own name and close it
// before returning.
TEST_F(MultilineTextFieldTest, EveryNamedEditIsOneUndoStepWithItsName) {
  struct TCase {
    const char* mName;
    TTextPosition mCursor;
    TTextPosition mAnchor;
    std::function<void(TMultilineTextField&)> mEdit;
  };
  // The positions are chosen so that each edit really changes "alpha", "beta", "gamma"; an edit
  // without effect would stop at the comparison with the earlier text. For "Replace Text" the
  // selection covers "al", the search text, at the start of "alpha".
  const TCase cases[] = {
      {"Insert Text", {0, 1}, {0, 1}, [](TMultilineTextField& f) { f.InsertText(TString(u"q")); }},
      {"Replace Selection", {0, 2}, {1, 1}, [](TMultilineTextField& f) { f.ReplaceSelection(TString(u"r\ns"), false); }},
      {"Cut Selection", {0, 2}, {2, 1}, [](TMultilineTextField& f) { f.CutSelection(); }},
      {"Delete Selection", {1, 0}, {0, 1}, [](TMultilineTextField& f) { f.DeleteSelection(); }},
      {"Delete Current Paragraph", {1, 1}, {1, 1}, [](TMultilineTextField& f) { f.DeleteCurrentParagraph(); }},
      {"Comment Selection", {2, 1}, {0, 0}, [](TMultilineTextField& f) { f.ToggleComment(); }},
      {"Paste Text", {0, 1}, {1, 2},
       [](TMultilineTextField& f) {
         Clipboard().SetText(TString(u"pasted\nover"));
         f.Paste();
       }},
      {"Move Selection", {0, 0}, {0, 0}, [](TMultilineTextField& f) { f.MoveSelectedParagraphs(2); }},
      {"Indent Selection", {2, 0}, {0, 1}, [](TMultilineTextField& f) { f.IndentSelection(1); }},
      {"Clear Text", {1, 1}, {1, 1}, [](TMultilineTextField& f) { f.ClearText(); }},
      {"Replace Text", {0, 0}, {0, 2},
       [](TMultilineTextField& f) {
         f.FindWhat = TString(u"al");
         f.ReplaceWith = TString(u"AL");
         f.ReplaceFound();
       }},
      {"Replace All", {0, 0}, {0, 0},
       [](TMultilineTextField& f) {
         f.FindWhat = TString(u"a");
         f.ReplaceWith = TString(u"A");
         f.ReplaceAll();
       }},
  };
  for (const TCase& c : cases) {
    const char* name = c.mName;
    TTextDocument document;
    TPtr<TMultilineTextField> field = new TMultilineTextField(document.mLines);
    field->mTextDirection = 0;
    field->SetText(TString(u"alpha\nbeta\ngamma"));
    // Filling the field must not count, so the history is emptied before the edit under test. The
    // count of 1 further down depends on this.
    document.ClearUndoHistory();
    const std::vector<TString> before = Paragraphs(*field);
    field->SetSelection(c.mCursor, c.mAnchor);
    c.mEdit(*field);
    const std::vector<TString> after = Paragraphs(*field);
    ASSERT_NE(after, before) << name;
    EXPECT_FALSE(document.IsManeuverOpen()) << name;
    ASSERT_EQ(document.UndoChain().Count(), 1) << name;
    EXPECT_EQ(document.UndoChain().UndoName(), TString(name));
    document.Undo();
    EXPECT_EQ(Paragraphs(*field), before) << name;
    document.Redo();
    EXPECT_EQ(Paragraphs(*field), after) << name;
    // Undo and redo change the list from outside the edit, so the selection could be left pointing
    // beyond the text; both ends must still be valid.
    EXPECT_TRUE(field->IsValidPosition(field->CursorPosition())) << name;
    EXPECT_TRUE(field->IsValidPosition(field->AnchorPosition())) << name;
  }
}

TEST_F(MultilineTextFieldTest, TheEditScopeEndsOnlyWhatItBeganAlsoOnExceptions) {
  TTextDocument document;
  document.mLines.Append(TString(u"a"));
  try {
    // The scope needs a name: an unnamed temporary would be destroyed at the end of this statement
    // and close the maneuver before the edit.
    const TTextEditScope step(&document.mLines, TString(u"Insert Text"));
    EXPECT_TRUE(document.IsManeuverOpen());
    document.mLines.At(0)->SetValue(TString(u"ab"));
    // Leaving the block by exception destroys the scope during unwinding, so the maneuver is
    // already closed when the checks after the handler run. The change made so far remains as a
    // named step.
    throw std::runtime_error("edit failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(document.IsManeuverOpen());
  EXPECT_EQ(document.UndoChain().UndoName(), TString(u"Insert Text"));

  document.BeginManeuver(&document);  // as a key press opens one
  {
    // Both scopes find a maneuver already open, so neither ends it when the block closes. They
    // only offer a name, and the one constructed first wins.
    const TTextEditScope outer(&document.mLines, TString(u"Key Step"));
    const TTextEditScope inner(&document.mLines, TString(u"Delete Selection"));
    document.mLines.At(0)->SetValue(TString(u"abc"));
  }
  EXPECT_TRUE(document.IsManeuverOpen()) << "a maneuver someone else began stays open";
  document.EndManeuver();
  EXPECT_EQ(document.UndoChain().UndoName(), TString(u"Key Step")) << "the first name counts";

  TMultilineTextField::TTextList loose;
  // Constructing a scope on a list without a document root must work too, because fields can edit
  // such lists.
  const TTextEditScope none(&loose, TString(u"Insert Text"));
  EXPECT_EQ(TTextEditScope::RootOf(&loose), nullptr) << "a list outside documents records nothing";
}

// A hit is selected with the cursor at its start and the anchor at its end. The search goes on
// from there, wraps around the ends of the text and ignores case.
TEST_F(MultilineTextFieldTest, FindsForwardAndBackwardVisitingEachParagraphOnce) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  field->SetText(TString(u"x Foo\nbar\nfoo"));
  field->FindWhat = TString(u"foo");
  field->SetCursorPosition({1, 0});
  ASSERT_TRUE(field->FindNext());
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{2, 0}));
  EXPECT_EQ(field->AnchorPosition(), (TTextPosition{2, 3}));
  ASSERT_TRUE(field->FindNext()) << "wraps around, ignoring case";
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 2}));
  ASSERT_TRUE(field->FindPrevious());
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{2, 0}));

  field->SetText(TString(u"aaaa"));
  field->FindWhat = TString(u"aa");
  // The selection already equals the search text, so the search resumes one character further on,
  // not behind the match. In "aaaa" the match at 0 to 2 is followed by the one at 1 to 3.
  field->SetSelection({0, 0}, {0, 2});
  ASSERT_TRUE(field->FindNext());
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 1})) << "an overlapping match one later";
  EXPECT_EQ(field->AnchorPosition(), (TTextPosition{0, 3}));

  field->SetText(TString(u"foo bar"));
  field->FindWhat = TString(u"foo");
  // Selects "bar", which lies behind the only "foo". The search visits the rest of this paragraph
  // and does not return to its beginning, so it fails.
  field->SetSelection({0, 4}, {0, 7});
  EXPECT_FALSE(field->FindNext()) << "a match before the start in its own paragraph is never visited";
  EXPECT_FALSE(field->HasSelection()) << "a selection other than the search text is cleared";
  field->FindWhat = TString();
  EXPECT_FALSE(field->FindNext());
  EXPECT_FALSE(field->FindPrevious());

  field->SetText(TString(u"ab ab"));
  field->SetCursorPosition({0, 1});
  // Without a selection the word around the cursor becomes the search text. The cursor stands
  // inside the first "ab", so the hit is the second one, at offset 3.
  EXPECT_TRUE(field->FindNextFromSelection()) << "the word at the cursor";
  EXPECT_EQ(*field->FindWhat.ValuePtr(), TString(u"ab"));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 3}));
}

TEST_F(MultilineTextFieldTest, ReplaceAllReplacesEachMatchOnceAndSkipsEqualTexts) {
  TTextDocument document;
  TPtr<TMultilineTextField> field = new TMultilineTextField(document.mLines);
  field->SetText(TString(u"a ba\naa"));
  document.ClearUndoHistory();
  // The selection is there to show that it neither limits the replacement to the last paragraph
  // nor moves, even though the text before and around it grows.
  field->SetSelection({1, 2}, {1, 0});
  field->FindWhat = TString(u"a");
  field->ReplaceWith = TString(u"a");
  field->ReplaceAll();
  EXPECT_EQ(document.UndoChain().Count(), 0) << "equal texts record no step";
  // The replacement contains the search text, so the scan has to continue behind what it has just
  // inserted. "a ba" becomes "aa baa" in the first pass and "aaaa baaaa" in the second, each pass
  // being one undo step.
  field->ReplaceWith = TString(u"aa");
  field->ReplaceAll();
  field->ReplaceAll();
  EXPECT_EQ(field->Text(), TString(u"aaaa baaaa\naaaaaaaa")) << "each pass doubles every occurrence once";
  EXPECT_EQ(document.UndoChain().Count(), 2);
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{1, 2})) << "the replacement moves no position";
}

// A range extends in both directions over characters of the same kind. In "foo_bar += 1  x" offset
// 9 is the "=", so the range covers "+=", 8 to 10.
TEST_F(MultilineTextFieldTest, WordRangesFollowTheCharacterKindAtThePosition) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  field->SetText(TString(u"ab\nfoo_bar += 1  x"));
  struct TCase {
    TTextPosition mAt;
    TTextPosition mFrom;
    TTextPosition mTo;
  };
  // The start of a paragraph yields the break before it, not the word that follows; the first
  // paragraph has no such break, so its range is empty. At the end of the text the range is empty
  // too, even directly after a letter.
  const TCase cases[] = {
      {{1, 0}, {0, 2}, {1, 0}},   // the line break before the paragraph
      {{0, 0}, {0, 0}, {0, 0}},
      {{1, 5}, {1, 0}, {1, 7}},   // letters, digits and "_"
      {{1, 9}, {1, 8}, {1, 10}},  // punctuation
      {{1, 13}, {1, 12}, {1, 14}},  // white space
      {{1, 15}, {1, 15}, {1, 15}},  // at the end
  };
  for (const TCase& c : cases) {
    const auto [from, to] = field->WordRangeAt(c.mAt);
    EXPECT_EQ(from, c.mFrom) << c.mAt.Paragraph << "," << c.mAt.Character;
    EXPECT_EQ(to, c.mTo) << c.mAt.Paragraph << "," << c.mAt.Character;
  }
  EXPECT_EQ(field->WordAtPosition({1, 2}), TString(u"foo_bar"));
  EXPECT_EQ(field->WordAtPosition({1, 15}), TString());
  field->SetCursorPosition({1, 2});
  // Splits the word at the cursor, so joining the two parts gives "foo_bar" again.
  EXPECT_EQ(field->WordPartsAtCursor(), std::make_pair(TString(u"fo"), TString(u"o_bar")));
}

}  // namespace
