/*
 * Holds the text, selection, editing, word and search logic of a multi-line field whose paragraphs
 * mirror a shared text list. Positions are paragraph and character pairs; the selection runs
 * between mCursor and mAnchor and may point either way. Edits open a named TTextEditScope on the
 * list, change mParagraphs, then set the selection through SetSelection, which clamps it and
 * passes it on to a linked field. Changes to the list come back through its observables to
 * ClampSelection, so positions must survive each single step of an edit. Searching reads FindWhat
 * and the shared search preferences and shows a match by selecting it.
 */
#include "gui/widgets/multiline/MultilineTextField.h"

#include "app/clipboard/Clipboards.h"
#include "base/desktop/Shell.h"
#include "base/text/CharacterClasses.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/multiline/TextEditScope.h"

#include <algorithm>
#include <utility>

// ---- the field

TMultilineTextField::TMultilineTextField(TTextList& text) : mText(&text) {
  mParagraphs = new TParagraphList(this, text);
  BuildChildren();
  // After the mirror's own notifiers, so that the clamping sees the mirror up to date.
  text.AddedObservable().AddDidChangeNotifier<&TMultilineTextField::ClampSelection>(this);
  text.RemovedObservable().AddDidChangeNotifier<&TMultilineTextField::ClampSelection>(this);
  text.SwappedObservable().AddDidChangeNotifier<&TMultilineTextField::ClampSelection>(this);
  text.ElementChangedObservable().AddDidChangeNotifier<&TMultilineTextField::ClampSelection>(this);
  SetSize(120, 108);
}

TMultilineTextField::~TMultilineTextField() { CloseKeyStep(); }

TString TMultilineTextField::ParagraphText(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return (*mParagraphs)[index].Text();
}

TString TMultilineTextField::Text() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TStringDeque lines;
  for (int index = 0; index < ParagraphCount(); ++index) {
    lines.push_back(ParagraphText(index));
  }
  return TString::Join(lines, TString(u"\n"));
}

void TMultilineTextField::SetText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetLines(text.SplitLines());
}

// Replaces the whole content. Cursor, anchor and top line go back to the start before the list is
// cleared, so the change notifiers that run during the refill find no position pointing into
// removed text. They are assigned directly, so this step does not reach the linked field.
void TMultilineTextField::SetLines(const TStringDeque& lines) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCursor = {};
  mAnchor = {};
  mTopLine = {};
  mParagraphs->Clear();
  for (const TString& line : lines) {
    if (line.IsEmpty()) {
      mParagraphs->InsertParagraph(line, ParagraphCount());
      continue;
    }
    // A given line may hold line breaks itself, and each piece becomes its own paragraph: "a\nb"
    // followed by "c" ends up as three paragraphs.
    for (TString piece : line.SplitLines()) {
      piece.ExpandTabs(2);
      mParagraphs->InsertParagraph(piece, ParagraphCount());
    }
  }
  // Scrolling waits until the field has a size.
  if (!IsUnsized()) {
    ScrollToCursor(false);
  }
  Invalidate();
}

bool TMultilineTextField::HasText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !(ParagraphCount() == 1 && ParagraphText(0).IsEmpty());
}

// A character index equal to the paragraph length is valid, since the cursor may stand behind the
// last character: "abc" accepts 0 to 3. With no paragraphs, just the default position is valid.
bool TMultilineTextField::IsValidPosition(TTextPosition position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return position == TTextPosition{};
  }
  return position.Paragraph >= 0 && position.Paragraph < ParagraphCount() && position.Character >= 0 &&
         position.Character <= (*mParagraphs)[position.Paragraph].Length();
}

// Moves the position to the nearest valid one and returns the length of the paragraph it ends up
// in, 0 for an empty list. With two paragraphs, the last of length 3, {9, 50} becomes {1, 3} and 3
// is returned.
int TMultilineTextField::ClampPosition(TTextPosition& position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    position = {};
    return 0;
  }
  // The paragraph has to be clamped first, because its length bounds the character.
  position.Paragraph = std::clamp(position.Paragraph, 0, ParagraphCount() - 1);
  const int length = (*mParagraphs)[position.Paragraph].Length();
  position.Character = std::clamp(position.Character, 0, length);
  return length;
}

void TMultilineTextField::SetCursorPosition(TTextPosition position) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetSelection(position, position);
}

// Takes positions out of range as well; ClampSelection relies on that. Does not scroll, so callers
// that want the cursor visible call ScrollToCursor afterwards.
void TMultilineTextField::SetSelection(TTextPosition cursor, TTextPosition anchor) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClampPosition(cursor);
  ClampPosition(anchor);
  mCursor = cursor;
  mAnchor = anchor;
  if (TMultilineTextField* linked = mLinkedField.Get()) {
    // The linked field gets the clamped positions and clamps them again to its own paragraphs.
    linked->SetSelection(cursor, anchor);
  }
  Invalidate();
}

// Returns the zero-based wrapped line inside the paragraph. The paragraph index is not clamped
// here, so it must be valid unless the list is empty.
int TMultilineTextField::WrapLineOfPosition(TTextPosition position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return 0;
  }
  const TParagraph& paragraph = (*mParagraphs)[position.Paragraph];
  int line = 0;
  while (line + 1 < paragraph.LineCount() && paragraph.LineStart(line + 1) <= position.Character) {
    ++line;
  }
  return line;
}

int TMultilineTextField::VisualLineCount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int count = 0;
  for (int index = 0; index < ParagraphCount(); ++index) {
    count += (*mParagraphs)[index].LineCount();
  }
  return count;
}

// Adds the wrapped lines of the paragraphs before the position to its line within its own
// paragraph. With paragraphs of 3, 1 and 2 lines, a position on the second line of paragraph 2
// gives 3 + 1 + 1 = 5.
int TMultilineTextField::VisualLineOfPosition(TTextPosition position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int line = 0;
  for (int index = 0; index < position.Paragraph && index < ParagraphCount(); ++index) {
    line += (*mParagraphs)[index].LineCount();
  }
  return line + WrapLineOfPosition(position);
}

// Makes the cursor follow a text change, but only in the field being edited, so that other fields
// on the same list keep their own selection and scroll position.
void TMultilineTextField::OnTextChangedAt(TTextPosition position) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsBeingEdited() || !IsValidPosition(position)) {
    return;
  }
  if (position != mCursor || position != mAnchor) {
    SetCursorPosition(position);
    ScrollToCursor(false);
  }
}

// Runs after each change of the list, including those made halfway through this field's own edits.
// The selection is set only when one of its ends became invalid, so a change elsewhere does not
// push this field's selection onto the linked one.
void TMultilineTextField::ClampSelection() {
  if (!IsValidPosition(mTopLine)) {
    ClampPosition(mTopLine);
  }
  if (!IsValidPosition(mCursor) || !IsValidPosition(mAnchor)) {
    SetSelection(mCursor, mAnchor);
  }
  Invalidate();
}

// ---- selection

void TMultilineTextField::ClearSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCursorPosition(mCursor);
}

void TMultilineTextField::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return;
  }
  const TTextPosition end{ParagraphCount() - 1, (*mParagraphs)[ParagraphCount() - 1].Length()};
  const TTextPosition start{};
  // In right-to-left text the cursor end of the full selection is the start of the text, and the
  // anchor is its end.
  const TTextPosition cursor = IsRightToLeft() ? start : end;
  const TTextPosition anchor = IsRightToLeft() ? end : start;
  if (cursor != mCursor || anchor != mAnchor) {
    SetSelection(cursor, anchor);
    ScrollToCursor(false);
  }
}

// Expects valid positions with from not behind to. Paragraphs are joined by a line break: {0, 2}
// to {2, 1} over "hello", "mid" and "xyz" gives "llo\nmid\nx".
TString TMultilineTextField::TextInRange(TTextPosition from, TTextPosition to) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return TString();
  }
  if (from.Paragraph == to.Paragraph) {
    return ParagraphText(from.Paragraph).SubString(from.Character, to.Character);
  }
  TStringDeque parts;
  parts.push_back(ParagraphText(from.Paragraph).SubString(from.Character));
  for (int index = from.Paragraph + 1; index < to.Paragraph; ++index) {
    parts.push_back(ParagraphText(index));
  }
  parts.push_back(ParagraphText(to.Paragraph).SubString(0, to.Character));
  return TString::Join(parts, TString(u"\n"));
}

TString TMultilineTextField::SelectedText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HasSelection() ? TextInRange(SelectionStart(), SelectionEnd()) : TString();
}

bool TMultilineTextField::IsRightToLeft() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A direction of 1 forces right-to-left, -1 follows the keyboard layout, and other values mean
  // left-to-right.
  return mTextDirection == 1 || (mTextDirection == -1 && IsRightToLeftKeyboardLayout());
}

// ---- parts of edits

void TMultilineTextField::EnsureParagraph() {
  // An empty list has no paragraph to insert into; the default cursor position fits the one added
  // here.
  if (ParagraphCount() == 0) {
    mParagraphs->InsertParagraph(TString(), 0);
  }
}

// Expects ordered, valid positions and leaves the selection alone, so callers move the cursor to
// from beforehand. Across paragraphs, the head of the first and the tail of the last are merged
// into the first: {0, 2} to {1, 1} over "abcd" and "xyz" leaves "abyz".
void TMultilineTextField::RemoveRange(TTextPosition from, TTextPosition to) {
  if (from.Paragraph == to.Paragraph) {
    (*mParagraphs)[from.Paragraph].RemoveRange(from.Character, to.Character);
    SetTopVisualLine(TopVisualLine());
    return;
  }
  TString joined = ParagraphText(from.Paragraph).SubString(0, from.Character);
  joined += ParagraphText(to.Paragraph).SubString(to.Character);
  (*mParagraphs)[from.Paragraph].SetText(joined);
  // Removing from the back keeps the indices of the paragraphs still to be removed correct.
  for (int index = to.Paragraph; index > from.Paragraph; --index) {
    mParagraphs->RemoveParagraph(index);
  }
  // The top line may have been in a removed paragraph, so it is made valid before the scroll
  // position is set again.
  ClampPosition(mTopLine);
  SetTopVisualLine(TopVisualLine());
}

// Appends b to a with nothing in between, then removes b. The bounds check covers both indices
// only when a comes before b.
void TMultilineTextField::JoinParagraphs(int a, int b) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (a < 0 || b >= ParagraphCount()) {
    return;
  }
  TString joined = ParagraphText(a);
  joined += ParagraphText(b);
  (*mParagraphs)[a].SetText(joined);
  mParagraphs->RemoveParagraph(b);
}

// The range reaches to the start of the next paragraph and so includes the line break. The last
// paragraph has no break behind it, so its range ends with its text; deleting it leaves an empty
// paragraph in place.
void TMultilineTextField::CurrentParagraphRange(TTextPosition& from, TTextPosition& to) const {
  from = {mCursor.Paragraph, 0};
  to = mCursor.Paragraph + 1 < ParagraphCount() ? TTextPosition{mCursor.Paragraph + 1, 0}
                                                 : TTextPosition{mCursor.Paragraph, ParagraphText(mCursor.Paragraph).Length()};
}

// Inserts text at the cursor, one paragraph per line, and selects what was inserted. With "ab|cd"
// and the text "x\ny" the result is "abx" and "ycd", selected from {0, 2} to {1, 1}. A selection
// is not replaced; callers delete it first.
void TMultilineTextField::InsertLines(const TString& text, bool rightToLeft) {
  TString expanded = text;
  expanded.ExpandTabs(2);
  const TStringDeque lines = expanded.SplitLines();
  mAnchor = mCursor;
  EnsureParagraph();
  const TTextPosition at = mCursor;
  const TString& current = ParagraphText(at.Paragraph);
  // The text behind the cursor is saved before the paragraph is overwritten, and goes back behind
  // the last inserted line.
  const TString tail = current.SubString(at.Character);
  TString first = current.SubString(0, at.Character);
  first += lines.front();
  (*mParagraphs)[at.Paragraph].SetText(first);
  for (size_t line = 1; line < lines.size(); ++line) {
    mParagraphs->InsertParagraph(lines[line], at.Paragraph + static_cast<int>(line));
  }
  const int last = at.Paragraph + static_cast<int>(lines.size()) - 1;
  TString lastText = ParagraphText(last);
  // Measured before the tail is appended, so that the position lies right behind the inserted
  // text.
  const TTextPosition end{last, lastText.Length()};
  lastText += tail;
  (*mParagraphs)[last].SetText(lastText);
  if (rightToLeft) {
    SetSelection(at, end);
  } else {
    SetSelection(end, at);
  }
}

// ---- edits

void TMultilineTextField::InsertText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TTextEditScope step(List(), TString(u"Insert Text"));
  DeleteSelection();
  EnsureParagraph();
  TString expanded = text;
  expanded.ExpandTabs(2);
  // A local copy, so that the final position does not depend on what the change notifiers do to
  // mCursor during the insert.
  TTextPosition cursor = mCursor;
  (*mParagraphs)[cursor.Paragraph].Insert(cursor.Character, expanded);
  if (!IsRightToLeft()) {
    cursor.Character += expanded.Length();
  }
  SetCursorPosition(cursor);
}

void TMultilineTextField::DeleteSelection() {
  const TTextEditScope step(List(), TString(u"Delete Selection"));
  if (!HasSelection()) {
    return;
  }
  const TTextPosition start = SelectionStart();
  const TTextPosition end = SelectionEnd();
  // Both ends were read above because this call collapses the selection. It has to come before the
  // removal: the start stays valid while the paragraphs behind it disappear.
  SetCursorPosition(start);
  RemoveRange(start, end);
}

void TMultilineTextField::CutSelection() {
  const TTextEditScope step(List(), TString(u"Cut Selection"));
  if (!HasSelection()) {
    return;
  }
  // The copy needs the selection, which the deletion takes away.
  CopySelection();
  DeleteSelection();
}

void TMultilineTextField::DeleteCurrentParagraph() {
  const TTextEditScope step(List(), TString(u"Delete Current Paragraph"));
  if (ParagraphCount() == 0) {
    return;
  }
  TTextPosition from;
  TTextPosition to;
  CurrentParagraphRange(from, to);
  SetCursorPosition(from);
  RemoveRange(from, to);
}

void TMultilineTextField::ReplaceSelection(const TString& text, bool keepSelected) {
  const TTextEditScope step(List(), TString(u"Replace Selection"));
  DeleteSelection();
  InsertLines(text, IsRightToLeft());
  ScrollToCursor(false);
  if (!keepSelected) {
    // Collapses onto the cursor end, which InsertLines put behind the new text, or in front of it
    // in right-to-left mode.
    SetCursorPosition(mCursor);
  }
}

// Has two modes. If nothing is selected and the clipboard still holds the text CopyParagraph
// remembered, the paragraph is inserted whole above the current one. Otherwise the text replaces
// the selection at the cursor. A missing or empty clipboard counts as empty text, which still
// deletes the selection.
void TMultilineTextField::Paste() {
  const TTextEditScope step(List(), TString(u"Paste Text"));
  const TClipboard* clipboard = TClipboardGlobals::Instance()->TextClipboard();
  TString text = clipboard && clipboard->HasContent() ? clipboard->GetText() : TString();
  text.ExpandTabs(2);
  if (!HasSelection() && !mRememberedParagraph.IsEmpty() && mRememberedParagraph == text && ParagraphCount() > 0) {
    // The remembered text usually ends in a line break, so only its first line is the paragraph
    // itself.
    mParagraphs->InsertParagraph(text.SplitLines().front(), mCursor.Paragraph);
    // Keeps the cursor at the same text, now one paragraph lower: {2, 5} becomes {3, 5}.
    SetCursorPosition({mCursor.Paragraph + 1, mCursor.Character});
    ScrollToCursor(false);
    return;
  }
  DeleteSelection();
  if (text.IsEmpty()) {
    // Nothing to insert: not even the paragraph an empty list would get.
    return;
  }
  InsertLines(text, false);
  SetCursorPosition(mCursor);
  ScrollToCursor(false);
}

// Moves the paragraphs touched by the selection as a block, and the selection with them. The
// distance is cut so that the block stops at either end of the list: paragraphs 1 to 2 of 5 moved
// by 4 go down by min(4, 5 - 1 - 2) = 2.
void TMultilineTextField::MoveSelectedParagraphs(int delta) {
  const TTextEditScope step(List(), TString(u"Move Selection"));
  if (ParagraphCount() == 0) {
    return;
  }
  const int first = SelectionStart().Paragraph;
  const int last = SelectionEnd().Paragraph;
  if (delta < 0) {
    delta = std::max(delta, -first);
    // Moving up starts with the first paragraph and moving down with the last, so that no move
    // shifts a block paragraph still waiting for its turn.
    for (int index = first; index <= last && delta != 0; ++index) {
      mParagraphs->MoveParagraph(index, index + delta);
    }
  } else {
    delta = std::min(delta, ParagraphCount() - 1 - last);
    for (int index = last; index >= first && delta != 0; --index) {
      mParagraphs->MoveParagraph(index, index + delta);
    }
  }
  SetSelection({mCursor.Paragraph + delta, mCursor.Character}, {mAnchor.Paragraph + delta, mAnchor.Character});
  ScrollToCursor(false);
}

namespace {

int LeadingWhiteSpace(const TString& text) {
  int count = 0;
  while (count < text.Length() && (text[count] == u' ' || text[count] == u'\t')) {
    ++count;
  }
  return count;
}

}  // namespace

void TMultilineTextField::IndentSelection(int amount) {
  const TTextEditScope step(List(), TString(u"Indent Selection"));
  if (ParagraphCount() == 0 || amount == 0) {
    return;
  }
  // Remembered because the ends are adjusted in text order below, and the selection should keep
  // its direction.
  const bool cursorFirst = mCursor <= mAnchor;
  TTextPosition start = SelectionStart();
  TTextPosition end = SelectionEnd();
  for (int index = start.Paragraph; index <= end.Paragraph; ++index) {
    int shift = 2;
    if (amount > 0) {
      (*mParagraphs)[index].Insert(0, TString(u"  "));
    } else {
      // Takes away no more than the white space present: with an amount of -2 and one leading
      // space the shift is -1. The selection ends move by the same shift but not below column 0.
      shift = -std::min(LeadingWhiteSpace(ParagraphText(index)), -amount);
      (*mParagraphs)[index].RemoveRange(0, -shift);
    }
    if (index == start.Paragraph) {
      start.Character = std::max(start.Character + shift, 0);
    }
    if (index == end.Paragraph) {
      end.Character = std::max(end.Character + shift, 0);
    }
  }
  if (cursorFirst) {
    SetSelection(start, end);
  } else {
    SetSelection(end, start);
  }
}

// Works in two passes: the first picks the direction and the column for the whole selection, the
// second edits. One paragraph with text but without the prefix is enough to comment everything, so
// a mixed selection gets a second prefix on the lines that had one, and toggling again restores
// it.
void TMultilineTextField::ToggleComment() {
  const TTextEditScope step(List(), TString(u"Comment Selection"));
  const TString prefix = CommentPrefix();
  if (prefix.IsEmpty() || ParagraphCount() == 0) {
    return;
  }
  const int first = SelectionStart().Paragraph;
  const int last = SelectionEnd().Paragraph;
  bool comment = false;
  int column = -1;
  for (int index = first; index <= last; ++index) {
    TString trimmed = ParagraphText(index);
    trimmed.Trim();
    comment = comment || (!trimmed.IsEmpty() && !trimmed.StartsWith(prefix));
    const int leading = LeadingWhiteSpace(ParagraphText(index));
    // The smallest indent lines up the prefixes and lies within every selected paragraph, so the
    // insert below is in range. With "//", "  a" and "    b" become "  //a" and "  //  b".
    column = column < 0 ? leading : std::min(column, leading);
  }
  TTextPosition cursor = mCursor;
  TTextPosition anchor = mAnchor;
  const int shift = prefix.Length();
  for (int index = first; index <= last; ++index) {
    TString text = ParagraphText(index);
    if (text.IsEmpty()) {
      continue;
    }
    int at = column;
    if (comment) {
      text.Insert(column, prefix);
    } else {
      // When removing, each paragraph with text starts with the prefix after its indent, so the
      // first hit is the comment mark and not a later one in the text. Blank paragraphs without a
      // hit are left alone.
      at = text.Find(prefix);
      if (at < 0) {
        continue;
      }
      text.Erase(at, at + shift);
    }
    (*mParagraphs)[index].SetText(text);
    for (TTextPosition* position : {&cursor, &anchor}) {
      if (position->Paragraph == index && position->Character >= at) {
        position->Character = comment ? std::min(position->Character + shift, text.Length())
                                      : std::max(position->Character - shift, 0);
      }
    }
  }
  SetSelection(cursor, anchor);
}

void TMultilineTextField::ClearText() {
  const TTextEditScope step(List(), TString(u"Clear Text"));
  SetText(TString());
}

// ---- clipboard

void TMultilineTextField::CopySelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSelection()) {
    return;
  }
  // Forgets the copied paragraph, so that the next Paste inserts at the cursor even if the
  // selected text happens to be the same.
  mRememberedParagraph = TString();
  if (TClipboard* clipboard = TClipboardGlobals::Instance()->TextClipboard()) {
    clipboard->SetText(SelectedText());
  }
}

// Copies the current paragraph with its line break and remembers it, so that Paste can recognize
// it. An empty last paragraph yields no text: the clipboard keeps its content and nothing is
// remembered.
void TMultilineTextField::CopyParagraph() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return;
  }
  TTextPosition from;
  TTextPosition to;
  CurrentParagraphRange(from, to);
  const TString text = TextInRange(from, to);
  mRememberedParagraph = text;
  if (!text.IsEmpty()) {
    if (TClipboard* clipboard = TClipboardGlobals::Instance()->TextClipboard()) {
      clipboard->SetText(text);
    }
  }
}

// ---- words

namespace {

bool IsPunctuationButUnderscore(char16_t unit) { return unit != u'_' && IsPunctuationChar(unit); }
bool IsWordStop(char16_t unit) { return IsWordSeparator(unit) || IsPunctuationButUnderscore(unit); }
bool IsWordCharacter(char16_t unit) { return unit == u'_' || IsAlphaNumericChar(unit); }
// Unlike the word stops, a punctuation run takes in underscores: in "a_.b" the range at the dot is
// "_.", while the range at the underscore is "a_".
bool IsPunctuationRunCharacter(char16_t unit) { return unit == u'_' || IsPunctuationChar(unit); }

struct TFindOptions {
  bool mCaseSensitive = false;
  bool mWholeWord = false;
};

// Read anew for each search, so a switched option counts from the next one. Without the
// preferences both options are off.
TFindOptions CurrentFindOptions() {
  TFindOptions options;
  if (const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
    options.mCaseSensitive = *prefs->mFindAndReplaceCaseSensitive.ValuePtr();
    options.mWholeWord = *prefs->mFindAndReplaceMatchWholeWord.ValuePtr();
  }
  return options;
}

int FindMatch(const TString& text, const TString& what, int from, bool backward, const TFindOptions& options) {
  return options.mCaseSensitive ? text.Find(what, from, backward) : text.FindNoCase(what, from, backward);
}

}  // namespace

// Returns the run of like characters around the position: white space, punctuation or word
// characters, chosen by the character right behind it. In "foo  bar", position 4 gives the two
// spaces, 3 to 5. At the end of a paragraph, or on a character of no class, the range is empty.
std::pair<TTextPosition, TTextPosition> TMultilineTextField::WordRangeAt(TTextPosition position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return {position, position};
  }
  const int p = position.Paragraph;
  const int c = position.Character;
  // At column 0 the range covers the break before the paragraph, from the end of the previous one;
  // at the very start of the text it is empty.
  if (c <= 0) {
    const TTextPosition previousEnd = p > 0 ? TTextPosition{p - 1, ParagraphText(p - 1).Length()} : TTextPosition{};
    return {previousEnd, position};
  }
  const TString text = ParagraphText(p);
  if (c >= text.Length()) {
    return {position, position};
  }
  const char16_t unit = text[c];
  bool (*belongs)(char16_t) = IsWhiteSpaceChar;
  if (IsPunctuationButUnderscore(unit)) {
    belongs = IsPunctuationRunCharacter;
  } else if (IsWordCharacter(unit)) {
    belongs = IsWordCharacter;
  } else if (!IsWhiteSpaceChar(unit)) {
    return {position, position};
  }
  int start = c;
  while (start > 0 && belongs(text[start - 1])) {
    --start;
  }
  int end = c;
  while (end < text.Length() && belongs(text[end])) {
    ++end;
  }
  return {{p, start}, {p, end}};
}

TString TMultilineTextField::WordAtPosition(TTextPosition position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0 || position.Character >= ParagraphText(position.Paragraph).Length()) {
    return TString();
  }
  const auto [from, to] = WordRangeAt(position);
  TString word = TextInRange(from, to);
  word.Trim();
  return word;
}

// Returns the parts of the word before and after the cursor: in "foo.bar_baz" with the cursor at 7
// they are "bar" and "_baz". The word ends at separators and punctuation, but not at underscores.
std::pair<TString, TString> TMultilineTextField::WordPartsAtCursor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return {};
  }
  const TString text = ParagraphText(mCursor.Paragraph);
  int start = mCursor.Character;
  while (start > 0 && !IsWordStop(text[start - 1])) {
    --start;
  }
  int end = mCursor.Character;
  while (end < text.Length() && !IsWordStop(text[end])) {
    ++end;
  }
  return {text.SubString(start, mCursor.Character), text.SubString(mCursor.Character, end)};
}

// ---- find and replace

bool TMultilineTextField::IsWholeWordAt(const TString& text, const TString& what, int at) {
  const int after = at + what.Length();
  return (at < 1 || IsWordStop(text[at - 1])) && (after >= text.Length() || IsWordStop(text[after]));
}

// Returns the start of the first match from the given index in the search direction, or a negative
// value. A negative start finds nothing, which covers paragraphs shorter than the search text.
// Matches failing the whole-word test are stepped over by one character: for "cat" in "cats cat",
// 0 is rejected and 5 returned.
int TMultilineTextField::FindInParagraph(int paragraph, int from, bool backward) const {
  const TFindOptions options = CurrentFindOptions();
  const TString& what = *FindWhat.ValuePtr();
  const TString text = ParagraphText(paragraph);
  int at = from < 0 ? -1 : FindMatch(text, what, from, backward, options);
  while (at >= 0 && options.mWholeWord && !IsWholeWordAt(text, what, at)) {
    at = backward ? (at > 0 ? FindMatch(text, what, at - 1, true, options) : -1)
                  : FindMatch(text, what, at + 1, false, options);
  }
  return at;
}

// Keeps the selection if it is exactly the search text, so that a match stays selected when there
// is no further one.
void TMultilineTextField::NotFound() {
  if (SelectedText() != *FindWhat.ValuePtr()) {
    ClearSelection();
  }
}

bool TMultilineTextField::FindFromSelection(bool backward) {
  const TString what = *FindWhat.ValuePtr();
  const int count = ParagraphCount();
  if (what.IsEmpty() || count == 0) {
    NotFound();
    return false;
  }
  const TTextPosition start = SelectionStart();
  // Each paragraph is visited once, the start paragraph first, so a match before the start
  // (after it, backwards) in the start paragraph itself is never found, even when it is the
  // only one. That is how the search has always behaved; keep it so.
  for (int step = 0; step < count; ++step) {
    // The remainder of a negative number is negative in C++, hence the second step: from paragraph
    // 0 of 3, one step back is (-1 + 3) % 3 = 2.
    const int paragraph = backward ? ((start.Paragraph - step) % count + count) % count
                                   : (start.Paragraph + step) % count;
    const int lastStart = ParagraphText(paragraph).Length() - what.Length();
    int at = backward ? FindInParagraph(paragraph, lastStart, true) : FindInParagraph(paragraph, 0, false);
    while (at >= 0) {
      // The comparison is strict, so the match already selected is passed over and repeated calls
      // move on.
      const bool beyondStart = paragraph != start.Paragraph ||
                               (backward ? at < start.Character : at > start.Character);
      if (beyondStart) {
        // The cursor goes to the start of the match and the anchor to its end, in both search
        // directions.
        SetSelection({paragraph, at}, {paragraph, at + what.Length()});
        ScrollToCursor(true);
        return true;
      }
      at = backward ? (at > 0 ? FindInParagraph(paragraph, at - 1, true) : -1)
                    : FindInParagraph(paragraph, at + 1, false);
    }
  }
  NotFound();
  return false;
}

bool TMultilineTextField::FindNext() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return FindFromSelection(false);
}

bool TMultilineTextField::FindPrevious() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return FindFromSelection(true);
}

// Without a selection the range around the cursor is used. It can be empty, for instance at the
// end of a paragraph, and the search that follows then returns false.
void TMultilineTextField::SetFindTextFromSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasSelection()) {
    FindWhat = SelectedText();
    return;
  }
  const auto [from, to] = WordRangeAt(mCursor);
  FindWhat = TextInRange(from, to);
}

bool TMultilineTextField::FindNextFromSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetFindTextFromSelection();
  return FindNext();
}

bool TMultilineTextField::FindPreviousFromSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetFindTextFromSelection();
  return FindPrevious();
}

// Replaces only if the selection is a match under the current options; otherwise it just looks for
// the next one. A first call may therefore only select, and the second replaces. The result tells
// whether a further match was found, not whether text was replaced.
bool TMultilineTextField::ReplaceFound() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFindOptions options = CurrentFindOptions();
  const TString what = *FindWhat.ValuePtr();
  const TString selected = SelectedText();
  // An empty search text "matches" an empty selection: that would insert the replacement at
  // the cursor on every press, so only a selected match is replaced.
  const bool matches = HasSelection() && (options.mCaseSensitive ? selected == what
                                                                 : CompareStringsNoCase(selected, what) == 0);
  const bool whole = !options.mWholeWord ||
                     IsWholeWordAt(ParagraphText(mCursor.Paragraph), what, SelectionStart().Character);
  if (!matches || !whole) {
    return FindNext();
  }
  const TTextEditScope step(List(), TString(u"Replace Text"));
  ReplaceSelection(*ReplaceWith.ValuePtr(), false);
  return FindNext();
}

// Goes through the whole text, whatever is selected, and rewrites a paragraph once per match.
void TMultilineTextField::ReplaceAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString what = *FindWhat.ValuePtr();
  const TString with = *ReplaceWith.ValuePtr();
  // An empty search text would match between every two characters.
  if (what == with || what.IsEmpty()) {
    return;
  }
  const TTextEditScope step(List(), TString(u"Replace All"));
  for (int paragraph = 0; paragraph < ParagraphCount(); ++paragraph) {
    int at = FindInParagraph(paragraph, 0, false);
    while (at >= 0) {
      TString text = ParagraphText(paragraph);
      // Replacing "X" by "YY" in "aXbX" first gives "aYYbX"; the search goes on at 1 + 2 = 3 and
      // finds the next match at 4. Whole-word tests see the text as replaced so far.
      TString replaced = text.SubString(0, at);
      replaced += with;
      replaced += text.SubString(at + what.Length());
      (*mParagraphs)[paragraph].SetText(replaced);
      // On after the inserted text, so that a replacement holding the search text ends.
      at = FindInParagraph(paragraph, at + with.Length(), false);
    }
  }
}
