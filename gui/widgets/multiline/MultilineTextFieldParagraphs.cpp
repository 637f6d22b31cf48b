// The multiline field's paragraphs: one per element of the text list, each with its wrapped
// lines, and the list of them that follows the text list's changes.

#include "gui/widgets/multiline/MultilineTextField.h"

#include "app/graphics/fonts/Font.h"
#include "base/text/TextOrdering.h"

#include <algorithm>
#include <utility>

namespace {

// Raises a self-change counter for its lifetime, so that the notifications of the change it
// brackets are known as the object's own, also when the change throws.
class TSelfChange {
public:
  explicit TSelfChange(int& counter) : mCounter(counter) { ++mCounter; }
  ~TSelfChange() { --mCounter; }
  TSelfChange(const TSelfChange&) = delete;
  TSelfChange& operator=(const TSelfChange&) = delete;

private:
  // Held by reference, so the counter's owner has to outlive the bracket.
  int& mCounter;
};

// Gives the index of the first differing character: "abc" against "abXc" gives 2. When one text
// begins with the other, the result is the shorter length.
int CommonPrefixLength(const TString& a, const TString& b) {
  const int count = std::min(a.Length(), b.Length());
  int length = 0;
  while (length < count && a[length] == b[length]) {
    ++length;
  }
  return length;
}

// An empty or reversed range measures 0 without asking the font.
int PieceWidth(TFont& font, const TString& text, int from, int to) {
  return to > from ? font.TextWidth(text.SubString(from, to)) : 0;
}

}  // namespace

// ---- TParagraph

TMultilineTextField::TParagraph::TParagraph(TMultilineTextField* field, int index,
                                            TObservableBaseType<TString>* string)
    : TObserver(kThreadRoleGui), mField(field), mString(string), mIndex(index) {
  string->AddNotifier(this, &TParagraph::OnStringChanged);
}

TMultilineTextField::TParagraph::~TParagraph() = default;

// The reference points into the observable's own value, or to the shared empty string when mString
// yields none. The editing methods below therefore change a copy and hand it to SetText.
const TString& TMultilineTextField::TParagraph::Text() const {
  TObservableBaseType<TString>* string = mString.Get();
  return string ? *string->ValuePtr() : TString::Empty();
}

int TMultilineTextField::TParagraph::Length() const { return Text().Length(); }

// Before the first wrap mLineStarts is empty. The paragraph then counts as one line starting at 0,
// so callers can rely on at least one line.
int TMultilineTextField::TParagraph::LineCount() const {
  return mLineStarts.empty() ? 1 : static_cast<int>(mLineStarts.size());
}

int TMultilineTextField::TParagraph::LineStart(int line) const {
  return mLineStarts.empty() ? 0 : mLineStarts[static_cast<size_t>(line)];
}

// A line ends where the next one starts, so the separators at a break belong to the line they
// follow.
TString TMultilineTextField::TParagraph::LineText(int line) const {
  const int end = line + 1 < LineCount() ? LineStart(line + 1) : Length();
  return Text().SubString(LineStart(line), end);
}

void TMultilineTextField::TParagraph::SetText(const TString& text) {
  TObservableBaseType<TString>* string = mString.Get();
  if (!string) {
    return;
  }
  // The raised counter makes OnStringChanged rewrap without reporting to the field: the field
  // hears only of changes that came from elsewhere.
  const TSelfChange own(mSelfChange);
  string->SetValue(text);
}

void TMultilineTextField::TParagraph::Insert(int at, const TString& text) {
  TString copy = Text();
  copy.Insert(at, text);
  SetText(copy);
}

void TMultilineTextField::TParagraph::RemoveCharAt(int at) {
  TString copy = Text();
  copy.EraseAt(at);
  SetText(copy);
}

void TMultilineTextField::TParagraph::RemoveRange(int from, int to) {
  TString copy = Text();
  copy.Erase(from, to);
  SetText(copy);
}

void TMultilineTextField::TParagraph::SetWrapWidthAndFont(int width, TFont* font) {
  mWrapWidth = width;
  mFont = font;
  Rewrap();
}

void TMultilineTextField::TParagraph::Rewrap() {
  // Without a width or a font there is nothing to measure, and the whole text becomes one line.
  if (mWrapWidth == -1 || !mFont) {
    mLineStarts.assign(1, 0);
    return;
  }
  WrapLineStarts(Text(), mWrapWidth, *mFont, mLineStarts);
}

// Fills starts with the index of each line's first character. The breaking is greedy: a line takes
// chunks as long as they fit. The list is never empty, begins with 0 and strictly rises, because
// an empty text gets one entry and each round moves start on by at least one.
void TMultilineTextField::TParagraph::WrapLineStarts(const TString& text, int width, TFont& font,
                                                     std::deque<int>& starts) {
  const int length = text.Length();
  starts.clear();
  if (width == -1 || length == 0) {
    starts.push_back(0);
    return;
  }
  // A face without a visible "0" still gives a usable (if coarse) break estimate.
  const int zeroWidth = std::max(font.CharWidth(u'0'), 1);
  int start = 0;
  while (start < length) {
    starts.push_back(start);
    int end = length;
    int from = start;
    while (true) {
      // A chunk is a word with the separators after it: "ab cd ef" falls into "ab ", "cd " and
      // "ef". Trailing separators thus count towards the measured width.
      int chunkEnd = from;
      while (chunkEnd < length && !IsWordSeparator(text[chunkEnd])) {
        ++chunkEnd;
      }
      while (chunkEnd < length && IsWordSeparator(text[chunkEnd])) {
        ++chunkEnd;
      }
      // The pixel width serves as the character cap too: a line of W pixels never holds more
      // than W characters, which bounds each measurement without needing the glyph widths.
      // It looks like a unit mix-up but is what keeps long chunks cheap; leave it so.
      const int measured = PieceWidth(font, text, start, std::min(chunkEnd, start + width));
      if (measured <= width) {
        if (chunkEnd == length) {
          end = chunkEnd;
          break;
        }
        // The next round measures again from start, so the width tested is that of the whole line
        // so far and not of the new chunk alone.
        from = chunkEnd;
        continue;
      }
      // At least one chunk has fitted already. If "ab cd " fits and "ab cd ef" does not, end
      // becomes 6 and the next line starts at the "e".
      if (from > start) {
        // The chunk moves to the next line; the separators after the previous word stay.
        end = from;
        break;
      }
      if (start + 1 < length) {
        // One word wider than the line: estimate from "0", then adjust unit by unit.
        int pieceEnd = std::min(start + width / zeroWidth, length - 1) + 1;
        // Growing comes first and shrinking second, so the piece ends up just narrower than the
        // width whether the guess was short or long. If no single character is narrower, pieceEnd
        // falls back to start and the step after the loop takes one character.
        while (pieceEnd < length && PieceWidth(font, text, start, pieceEnd) < width) {
          ++pieceEnd;
        }
        while (pieceEnd > start && PieceWidth(font, text, start, pieceEnd) >= width) {
          --pieceEnd;
        }
        end = pieceEnd;
        break;
      }
      // Only the text's last character is left here, so there is nothing to split.
      end = chunkEnd;
      break;
    }
    // A first character wider than the line still takes a line of its own.
    start = end > start ? end : start + 1;
  }
}

// Works in two steps: code 2 keeps the text as it stands, code 3 compares it with the new one. If
// "abc" has become "abXc", the field is told of a change at character 2.
void TMultilineTextField::TParagraph::OnStringChanged(TObservable*, int code) {
  if (code == 2) {
    mPreviousText = Text();
    return;
  }
  if (code != 3) {
    return;
  }
  // Rewrapping comes before the report, so the field finds lines that match the new text. It also
  // runs for the paragraph's own changes.
  if (mWrapWidth != -1) {
    Rewrap();
  }
  TMultilineTextField* field = mField.Get();
  if (field && mSelfChange == 0) {
    field->OnTextChangedAt({mIndex, CommonPrefixLength(mPreviousText, Text())});
  }
  mPreviousText = TString();
}

// ---- TParagraphList

TMultilineTextField::TParagraphList::TParagraphList(TMultilineTextField* field, TTextList& list)
    : TObserver(kThreadRoleGui), mField(field), mList(&list) {
  // Paragraph and list element share the same index from here on; every handler and editing method
  // below has to keep that pairing.
  for (int index = 0; index < list.Count(); ++index) {
    mParagraphs.push_back(new TParagraph(field, index, list.At(index)));
  }
  list.AddedObservable().AddNotifier(this, &TParagraphList::OnAdded);
  list.RemovedObservable().AddNotifier(this, &TParagraphList::OnRemoved);
  list.SwappedObservable().AddNotifier(this, &TParagraphList::OnSwapped);
}

TMultilineTextField::TParagraphList::~TParagraphList() = default;

TPtr<TMultilineTextField::TParagraph> TMultilineTextField::TParagraphList::NewParagraph(
    int index, TObservableBaseType<TString>* string) {
  TPtr<TParagraph> paragraph = new TParagraph(mField.Get(), index, string);
  // While neither width nor font has been set, the new paragraph stays unwrapped and counts as one
  // line.
  if (mWrapWidth != -1 || mFont) {
    paragraph->SetWrapWidthAndFont(mWrapWidth, mFont.Get());
  }
  return paragraph;
}

// An insertion or removal shifts the paragraphs behind it by one. Their stored index has to
// follow, because OnStringChanged reports changes with it.
void TMultilineTextField::TParagraphList::Renumber(int from) {
  for (int index = from; index < Count(); ++index) {
    mParagraphs[static_cast<size_t>(index)]->SetIndex(index);
  }
}

// The paragraphs move together with their wrapped lines, so only the two indices need setting.
void TMultilineTextField::TParagraphList::SwapEntries(int a, int b) {
  std::swap(mParagraphs[static_cast<size_t>(a)], mParagraphs[static_cast<size_t>(b)]);
  mParagraphs[static_cast<size_t>(a)]->SetIndex(a);
  mParagraphs[static_cast<size_t>(b)]->SetIndex(b);
}

void TMultilineTextField::TParagraphList::InsertParagraph(const TString& text, int index) {
  TTextList* list = mList.Get();
  if (!list) {
    return;
  }
  // Without the raised counter OnAdded would answer the list's notification with a second
  // paragraph for the same element.
  const TSelfChange own(mSelfChange);
  TObservableBaseType<TString>* element = list->Insert(text, index);
  mParagraphs.insert(mParagraphs.begin() + index, NewParagraph(index, element));
  Renumber(index);
}

void TMultilineTextField::TParagraphList::RemoveParagraph(int index) {
  TTextList* list = mList.Get();
  if (!list) {
    return;
  }
  const TSelfChange own(mSelfChange);
  // The paragraph goes before its string does, and the raised counter keeps OnRemoved from erasing
  // a second one at this index.
  mParagraphs.erase(mParagraphs.begin() + index);
  list->RemoveAt(index);
  Renumber(index);
}

void TMultilineTextField::TParagraphList::SwapParagraphs(int a, int b) {
  TTextList* list = mList.Get();
  if (!list) {
    return;
  }
  const TSelfChange own(mSelfChange);
  list->SwapElements(a, b);
  SwapEntries(a, b);
}

// Moves by swapping neighbours, which keeps the order of the others: A B C D from 0 to 2 becomes B
// A C D, then B C A D. At most one of the loops runs, and neither when from equals to.
void TMultilineTextField::TParagraphList::MoveParagraph(int from, int to) {
  for (int index = from; index < to; ++index) {
    SwapParagraphs(index, index + 1);
  }
  for (int index = from; index > to; --index) {
    SwapParagraphs(index - 1, index);
  }
}

void TMultilineTextField::TParagraphList::Clear() {
  const TSelfChange own(mSelfChange);
  mParagraphs.clear();
  if (TTextList* list = mList.Get()) {
    list->Clear();
  }
}

void TMultilineTextField::TParagraphList::SetWrapWidthAndFont(int width, TFont* font) {
  // An equal pair counts as already wrapped. A font that changed its measures in place therefore
  // needs a call with -1 and null first, as OnFontsChanged makes.
  if (width == mWrapWidth && font == mFont.Get()) {
    return;
  }
  mWrapWidth = width;
  mFont = font;
  for (const TPtr<TParagraph>& paragraph : mParagraphs) {
    if (paragraph->WrapWidth() != width || paragraph->Font() != font) {
      paragraph->SetWrapWidthAndFont(width, font);
    }
  }
}

void TMultilineTextField::TParagraphList::OnAdded(TObservable* sender, int code) {
  if (code != 3 || mSelfChange != 0) {
    return;
  }
  const auto& event = static_cast<const TObservableWasAddedObservable&>(*sender);
  const int index = event.Index();
  auto* element = static_cast<TObservableBaseType<TString>*>(event.Element());
  // An index equal to Count() is valid here and appends.
  if (index < 0 || index > Count() || !element) {
    return;
  }
  mParagraphs.insert(mParagraphs.begin() + index, NewParagraph(index, element));
  Renumber(index);
  if (TMultilineTextField* field = mField.Get()) {
    field->OnTextChangedAt({index, 0});
  }
}

void TMultilineTextField::TParagraphList::OnRemoved(TObservable* sender, int code) {
  if (code != 3 || mSelfChange != 0) {
    return;
  }
  const int index = static_cast<const TObservableWasRemovedObservable&>(*sender).Index();
  if (index < 0 || index >= Count()) {
    return;
  }
  mParagraphs.erase(mParagraphs.begin() + index);
  Renumber(index);
  if (TMultilineTextField* field = mField.Get()) {
    field->OnTextChangedAt({index, 0});
    // The cursor is set again to its own position because the paragraph it pointed into may have
    // gone or moved up.
    field->SetCursorPosition(field->CursorPosition());
  }
}

void TMultilineTextField::TParagraphList::OnSwapped(TObservable* sender, int code) {
  if (code != 3 || mSelfChange != 0) {
    return;
  }
  const auto& event = static_cast<const TObservablesSwappedObservable&>(*sender);
  const int a = event.FirstIndex();
  const int b = event.SecondIndex();
  if (a < 0 || b < 0 || a >= Count() || b >= Count()) {
    return;
  }
  SwapEntries(a, b);
  if (TMultilineTextField* field = mField.Get()) {
    // The text differs from the earlier of the two on: swapping 4 and 1 reports paragraph 1.
    field->OnTextChangedAt({std::min(a, b), 0});
  }
}
