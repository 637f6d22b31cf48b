/*
 * Cuts rows of script text into words and single separator characters and gives each a colour role
 * through a state machine per language. BeginRedraw scans the paragraphs above the view to set the
 * carried state, then ColourRow must be called for the visible rows from top to bottom, because
 * each row continues from the state the last one left in mState. ColourToken hands a token to its
 * language's function and turns the answer into runs. The languages reuse the same counters with
 * different meanings. The scan and LuaToken each recognise long brackets on their own, so a change
 * to one needs its match in the other.
 */
#include "gui/text/SyntaxColouring.h"

#include "base/text/CharacterClasses.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>

namespace {

// Three times 128: a background of (128, 128, 128) sums to 384 and counts as light, (127, 128,
// 128) sums to 383 and counts as dark.
constexpr int kDarkBackgroundSumLimit = 384;

// The view points into the string's own buffer, so it must not outlive the string or a change to
// it.
std::u16string_view UnitsOf(const TString& text) { return {text.Chars(), static_cast<size_t>(text.Length())}; }

int Length(std::u16string_view text) { return static_cast<int>(text.size()); }

// True for an empty text, so callers that must refuse one test for it themselves.
bool AllOf(std::u16string_view text, bool (*accept)(char16_t)) {
  return std::all_of(text.begin(), text.end(), accept);
}

bool IsHexDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

// A letter whose upper-case form is itself does not count as lower case, so letters without case
// pass IsConstantName.
bool IsLowerCaseLetter(char16_t unit) { return IsAlphaChar(unit) && ToUpperCase(unit) != unit; }

// "[", zero or more "=" and "[" starting at `at`; the closer "]", the same "=" and "]".
bool IsLongBracketAt(std::u16string_view text, size_t at, TString* closer) {
  if (at >= text.size() || text[at] != u'[') {
    return false;
  }
  // Counts the "=" signs by position: for "[==[" at 0, `next` stops at 3, where the second "["
  // must stand.
  size_t next = at + 1;
  while (next < text.size() && text[next] == u'=') {
    ++next;
  }
  if (next >= text.size() || text[next] != u'[') {
    return false;
  }
  // Written on success alone, so a failed try leaves the caller's closer as it was. "[==[" gives
  // "]==]", which has the same length as its opener; ScanMultilineState relies on that to step
  // over openers.
  if (closer) {
    closer->Clear();
    closer->AppendChar(u']');
    for (size_t equals = at + 1; equals < next; ++equals) {
      closer->AppendChar(u'=');
    }
    closer->AppendChar(u']');
  }
  return true;
}

}  // namespace

// ---- palettes

const TSyntaxPalette& LightSyntaxPalette() {
  // The entries follow the order of TSyntaxColourRole, since a role is the index into the table. A
  // new role needs an entry at the same place in both palettes.
  static const TSyntaxPalette palette = {
      TColor(0, 0, 0),      TColor(175, 175, 175), TColor(0, 32, 128), TColor(175, 175, 175),
      TColor(32, 32, 32),   TColor(32, 32, 32),    TColor(0, 100, 0),  TColor(143, 79, 31),
      TColor(0, 32, 160),   TColor(128, 0, 128),   TColor(32, 32, 32), TColor(212, 62, 0),
  };
  return palette;
}

const TSyntaxPalette& DarkSyntaxPalette() {
  static const TSyntaxPalette palette = {
      TColor(224, 224, 224), TColor(0, 160, 255),   TColor(0, 32, 96),   TColor(128, 128, 128),
      TColor(64, 64, 64),    TColor(154, 154, 154), TColor(0, 160, 0),   TColor(255, 128, 64),
      TColor(0, 128, 255),   TColor(255, 0, 255),   TColor(154, 154, 154), TColor(180, 30, 0),
  };
  return palette;
}

const TSyntaxPalette& SyntaxPaletteForBackground(const TColor& background) {
  const int sum = background.mRed + background.mGreen + background.mBlue;
  return sum < kDarkBackgroundSumLimit ? DarkSyntaxPalette() : LightSyntaxPalette();
}

// ---- state

void TSyntaxColouringState::ResetRow() {
  // The long comment, long string and their closer stay untouched, because they may span
  // paragraphs. EnterParagraph updates mLastParagraph itself.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLineComment = 0;
  mAnnotation = 0;
  mShortString = 0;
  mMember = 0;
  mDelimiter.Clear();
}

// ---- set-up

TSyntaxColouring::TSyntaxColouring(int32_t kind) : mKind(kind) {
  switch (kind) {
    case kScriptKindLuaScript:
    case kScriptKindLuaSnippet:
      for (const char16_t* word :
           {u"and", u"break", u"do", u"else", u"elseif", u"end", u"for", u"false", u"function", u"if", u"in",
            u"local", u"global", u"nil", u"not", u"or", u"repeat", u"return", u"then", u"true", u"until", u"while",
            u"goto"}) {
        mKeywords.insert(TString(word));
      }
      // White space is not listed because ColourRow splits at it anyway. "_" is missing so that
      // names stay whole, while "." is present, so "3.14" becomes the number 3, an operator and
      // the number 14.
      mSeparators = {u'.', u',', u':', u';', u'+', u'-', u'*', u'%', u'^', u'[', u']', u'<', u'>', u'(',
                     u')', u'{', u'}', u'=', u'~', u'\'', u'/', u'\\', u'#', u'"', u'@'};
      break;
    case kScriptKindXml:
      mSeparators = {u'<', u'>'};
      break;
    case kScriptKindMarkdown:
      mSeparators = {u'#', u'>', u'`', u'*', u'-', u'+', u'_'};
      break;
    default:
      break;
  }
}

bool TSyntaxColouring::SetKeywords(const TKeywordSet& keywords) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Both sets are sorted by the same order, so equal sets match pair by pair. The sizes are
  // compared first because std::equal gets no end for the second set and would run past it.
  const bool same = keywords.size() == mKeywords.size() &&
                    std::equal(keywords.begin(), keywords.end(), mKeywords.begin(),
                               [](const TString& a, const TString& b) { return a == b; });
  if (same) {
    return false;
  }
  mKeywords = keywords;
  return true;
}

bool TSyntaxColouring::SetSeparators(const std::vector<char16_t>& separators) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The order counts here: the same characters in another sequence are taken as a change.
  if (separators == mSeparators) {
    return false;
  }
  mSeparators = separators;
  return true;
}

bool TSyntaxColouring::IsSeparator(char16_t unit) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::find(mSeparators.begin(), mSeparators.end(), unit) != mSeparators.end();
}

// ---- searches

int TSyntaxColouring::FindLongCommentOpen(std::u16string_view text, int from, TString* closer) {
  size_t at = static_cast<size_t>(std::max(from, 0));
  while ((at = text.find(u"--[", at)) != std::u16string_view::npos) {
    // The bracket starts two units after the hyphens. After a miss such as "--[x" the search moves
    // on by a single unit, so an opener further along is still found.
    if (IsLongBracketAt(text, at + 2, closer)) {
      return static_cast<int>(at);
    }
    ++at;
  }
  return -1;
}

int TSyntaxColouring::FindLongBracketOpen(std::u16string_view text, int from, TString* closer) {
  size_t at = static_cast<size_t>(std::max(from, 0));
  while ((at = text.find(u'[', at)) != std::u16string_view::npos) {
    if (IsLongBracketAt(text, at, closer)) {
      return static_cast<int>(at);
    }
    ++at;
  }
  return -1;
}

bool TSyntaxColouring::IsLuaNumber(std::u16string_view word) {
  // The digits after the prefix may be missing because AllOf accepts an empty text.
  if (word.starts_with(u"0x")) {
    return AllOf(word.substr(2), IsHexDigit);
  }
  return !word.empty() && AllOf(word, [](char16_t unit) { return (unit >= u'0' && unit <= u'9') || unit == u'.'; });
}

bool TSyntaxColouring::IsConstantName(std::u16string_view word) {
  // A word of digits alone passes too, which is why LuaToken asks IsLuaNumber first.
  return !word.empty() && AllOf(word, [](char16_t unit) {
    return (IsAlphaNumericChar(unit) || unit == u'_') && !IsLowerCaseLetter(unit);
  });
}

// ---- the state above the view

void TSyntaxColouring::BeginRedraw(int firstParagraph, const TParagraphText& paragraphText) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScanMultilineState(firstParagraph, paragraphText);
  // No paragraph has this index, so the first ColourRow resets the row counters even when the
  // previous redraw ended in the same paragraph.
  mState.mLastParagraph = -1;
}

void TSyntaxColouring::ScanMultilineState(int first, const TParagraphText& paragraphText) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mState.mLongComment = 0;
  mState.mLongString = 0;
  if (mKind == kScriptKindMarkdown) {
    mState.mLongCloser = TString(u"```");
    for (int index = 0; index < first; ++index) {
      const std::u16string_view text = UnitsOf(paragraphText(index));
      // Each fence flips the state, so an odd number of fences above the view leaves the first
      // visible row inside a code block. The search resumes 3 units on, past the fence just
      // counted.
      for (size_t at = text.find(u"```"); at != std::u16string_view::npos; at = text.find(u"```", at + 3)) {
        mState.mLongString = mState.mLongString == 0 ? 1 : 0;
      }
    }
    return;
  }
  if (mKind != kScriptKindLuaScript && mKind != kScriptKindLuaSnippet) {
    mState.mLongCloser.Clear();
    return;
  }
  // Gives the closer search below something to look for before any bracket has opened. A "]]" met
  // while nothing is open is stepped over without changing a counter.
  mState.mLongCloser = TString(u"]]");
  TString closer;
  for (int index = 0; index < first; ++index) {
    const std::u16string_view text = UnitsOf(paragraphText(index));
    int p = 0;
    // Each turn either leaves the loop or moves `p` past an opener or closer of at least two
    // units, so the loop ends. For "x = [[a]] --[[b" the string opens at 4 and closes at 7, then
    // the comment opens at 10 and stays open for the next paragraph.
    while (p < Length(text)) {
      TString commentCloser;
      TString bracketCloser;
      const int d = FindLongCommentOpen(text, p, &commentCloser);
      const int e = FindLongBracketOpen(text, p, &bracketCloser);
      const size_t found = text.find(UnitsOf(mState.mLongCloser), static_cast<size_t>(p));
      const int f = found == std::u16string_view::npos ? -1 : static_cast<int>(found);
      // An opener counts only while nothing long is open, as when the rows are drawn: a
      // long comment does not nest, and brackets inside one open no string.
      const bool nothingOpen = mState.mLongComment == 0 && mState.mLongString == 0;
      // Two hyphens before any opener start a line comment ("---[[" too): the row is done.
      const size_t hyphens = text.find(u"--", static_cast<size_t>(p));
      const int g = hyphens == std::u16string_view::npos ? -1 : static_cast<int>(hyphens);
      if (nothingOpen && g >= 0 && (d < 0 || g < d) && (e < 0 || g < e)) {
        break;
      }
      // The earliest of the three acts; a comment opener's own bracket does not count before it.
      if (d >= 0 && (e < 0 || e >= d) && (f < 0 || f >= d)) {
        // With something already open the opener is skipped but not counted, so one closer is
        // enough to end the outer comment or string.
        if (nothingOpen) {
          ++mState.mLongComment;
          mState.mLongCloser = commentCloser;
        }
        // Two hyphens plus a bracket as long as its closer: "--[==[" at 0 sets `p` to 2 + 4 = 6.
        // Without the skip, the comment's own bracket would be found again as a string opener.
        p = d + 2 + commentCloser.Length();
      } else if (e >= 0 && (d < 0 || e < d) && (f < 0 || f >= e)) {
        if (nothingOpen) {
          mState.mLongString = 1;
          mState.mLongCloser = bracketCloser;
        }
        p = e + bracketCloser.Length();
      } else if (f >= 0) {
        const int closerLength = mState.mLongCloser.Length();
        if (mState.mLongComment > 0) {
          --mState.mLongComment;
        } else if (mState.mLongString > 0) {
          --mState.mLongString;
        }
        p = f + closerLength;
      } else {
        break;
      }
    }
  }
}

void TSyntaxColouring::EnterParagraph(int paragraph) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Wrapped rows of one paragraph share its index and keep the counters, so a line comment that
  // wraps stays a comment on the next row.
  if (paragraph != mState.mLastParagraph) {
    mState.ResetRow();
    mState.mLastParagraph = paragraph;
  }
}

// ---- rows and tokens

void TSyntaxColouring::ColourRow(int paragraph, const TString& text, TTextPosition definitionWord,
                                 std::vector<TColouredRun>& runs) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EnterParagraph(paragraph);
  const std::u16string_view row = UnitsOf(text);
  if (mKind < kScriptKindLuaScript || mKind > kScriptKindMarkdown) {
    // An empty row gets no run, so this path produces no run of zero length.
    if (!row.empty()) {
      runs.push_back({0, Length(row), kSyntaxText, false});
    }
    return;
  }
  mColumn = 0;
  int start = 0;
  for (int index = 0; index < Length(row); ++index) {
    const char16_t unit = row[static_cast<size_t>(index)];
    if (!IsWhiteSpaceChar(unit) && !IsSeparator(unit)) {
      continue;
    }
    const size_t at = static_cast<size_t>(index);
    // A word and the separator that ends it are passed as two tokens. "a=1" gives the word "a" at
    // 0, the separator "=" at 1 and, after the loop, the word "1" at 2.
    if (index > start) {
      const size_t from = static_cast<size_t>(start);
      ColourToken({row.substr(from, at - from), 0, row.substr(0, from), row.substr(at), start}, paragraph,
                  definitionWord, runs);
    }
    ColourToken({{}, unit, row.substr(0, at), row.substr(at + 1), index}, paragraph, definitionWord, runs);
    // Moved after the separator is coloured, so that mColumn names the start of the next word when
    // that word arrives.
    mColumn = index + 1;
    start = index + 1;
  }
  // Called even when no word is left: an empty word adds no run, but the state machine still takes
  // its step.
  ColourToken({row.substr(static_cast<size_t>(start)), 0, {}, {}, start}, paragraph, definitionWord, runs);
}

void TSyntaxColouring::ColourToken(const TToken& token, int paragraph, TTextPosition definitionWord,
                                   std::vector<TColouredRun>& runs) {
  TTokenColours colours;
  if (mKind == kScriptKindXml) {
    colours = XmlToken(token);
  } else if (mKind == kScriptKindMarkdown) {
    colours = MarkdownToken(token);
  } else {
    colours = LuaToken(token, paragraph, definitionWord);
  }
  if (!token.mWord.empty()) {
    // Underlining overrides the role chosen for the word.
    runs.push_back({token.mWordStart, Length(token.mWord), colours.mUnderlined ? kSyntaxKeyword : colours.mWord,
                    colours.mUnderlined});
  }
  if (token.mSeparator != 0) {
    runs.push_back({token.mWordStart, 1, colours.mSeparator, false});
  }
}

TSyntaxColouring::TTokenColours TSyntaxColouring::LuaToken(const TToken& token, int paragraph,
                                                           TTextPosition definitionWord) {
  // The steps run in a fixed order: openers, then colours, then closers. This way the opening and
  // closing marks take the colour of the comment or string they enclose.
  TSyntaxColouringState& state = mState;
  const char16_t s = token.mSeparator;
  const std::u16string_view w = token.mWord;
  const std::u16string_view b = token.mBefore;
  const std::u16string_view a = token.mAfter;
  // s + a and b + s: the row from the separator on, and up to and with it.
  const std::u16string_view fromSeparator(b.data() + b.size(), a.size() + 1);
  // Both views rely on mBefore, the separator and mAfter lying side by side in one row. That holds
  // for separator tokens alone, so they are read only after a test of `s`.
  const std::u16string_view throughSeparator(b.data(), b.size() + 1);

  // Long comments and long strings opened by this token.
  if (state.mLineComment == 0 && state.mShortString == 0) {
    TString closer;
    // The opener must start exactly at this hyphen. In "---[[" it starts one unit later, so the
    // first hyphen opens a line comment below, and that keeps the second from opening a long one.
    if (state.mLongString == 0 && state.mLongComment == 0 && s == u'-' &&
        FindLongCommentOpen(fromSeparator, 0, &closer) == 0) {
      ++state.mLongComment;
      state.mLongCloser = closer;
    }
    if (state.mLongComment == 0 && state.mLongString == 0 && s == u'[' &&
        FindLongBracketOpen(fromSeparator, 0, &closer) == 0) {
      ++state.mLongString;
      state.mLongCloser = closer;
    }
  }
  // A quote inside a comment is part of the comment: it opens no string that would outlast it.
  bool startsString = false;
  if (state.mShortString == 0 && state.mLongString == 0 && state.mLongComment == 0 && state.mLineComment == 0 &&
      (s == u'"' || s == u'\'')) {
    // Remembers that this quote is the opener; otherwise the closing test further down would match
    // it against its own delimiter and end the string at once.
    startsString = true;
    state.mDelimiter = TString(&s, 1);
    ++state.mShortString;
  }
  if (state.mShortString == 0 && state.mLongString == 0 && state.mLongComment == 0 && s == u'-' &&
      a.starts_with(u'-')) {
    ++state.mLineComment;
  }
  bool annotationTag = false;
  bool annotationText = false;
  if (state.mLineComment > 0) {
    // In "---@class Foo" the "@" sets 1 and "class" sets 2, both in the keyword colour; the space
    // and "Foo" then take the constant colour. The "---" must be the whole row text before the
    // sign.
    if (state.mAnnotation == 0 && s == u'@' && b == u"---") {
      state.mAnnotation = 1;
      annotationTag = true;
    } else if (state.mAnnotation == 1) {
      state.mAnnotation = 2;
      annotationTag = true;
    } else if (state.mAnnotation >= 2) {
      ++state.mAnnotation;
      annotationText = true;
    }
  }
  if (mKind == kScriptKindLuaSnippet) {
    // In "x: a.b, c" the space after the colon starts the member state, so "a" and "b" are
    // coloured as keywords. The "." keeps the state, the "," ends it and "c" is ordinary again.
    if (s == u' ' && b.ends_with(u':')) {
      ++state.mMember;
    } else if (state.mMember != 0 && s != 0 && s != u'.') {
      state.mMember = 0;
    }
  }

  TTokenColours colours;
  // An empty word spans no columns, so a separator token is not underlined.
  colours.mUnderlined = definitionWord.Paragraph == paragraph && definitionWord.Character >= mColumn &&
                        definitionWord.Character < mColumn + Length(w);
  if (state.mLineComment > 0 || state.mLongComment > 0) {
    const int32_t role = annotationTag ? kSyntaxKeyword : (annotationText ? kSyntaxConstant : kSyntaxComment);
    colours = {role, role, false};
  } else if (state.mShortString > 0 || state.mLongString > 0) {
    colours = {kSyntaxString, kSyntaxString, false};
  } else if (w.empty()) {
  } else if (mKeywords.find(w) != mKeywords.end() || state.mMember != 0) {
    colours.mWord = kSyntaxKeyword;
    colours.mUnderlined = false;
  } else if (IsLuaNumber(w)) {
    colours.mWord = kSyntaxNumber;
    colours.mUnderlined = false;
  } else if (IsConstantName(w) || (b.ends_with(u"::") && a.starts_with(u"::"))) {
    // The second case is a goto label, such as "continue" in "::continue::". Unlike keywords and
    // numbers, a constant keeps its underline.
    colours.mWord = kSyntaxConstant;
  }

  // A quote that does not start the string ends it, unless an odd number of backslashes
  // escapes it.
  if (!startsString && state.mShortString > 0 && s != 0 && state.mDelimiter.Length() == 1 &&
      state.mDelimiter[0] == s) {
    // Backslashes pair up from the left: after one the quote is escaped and the string goes on,
    // after two they escape each other and the quote closes it.
    size_t backslashes = 0;
    while (backslashes < b.size() && b[b.size() - 1 - backslashes] == u'\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 0) {
      --state.mShortString;
    }
  }
  // The closer is matched at its last "]", when the whole of it lies behind. The empty test
  // matters because any text ends with an empty one.
  if (s == u']' && !state.mLongCloser.IsEmpty() && throughSeparator.ends_with(UnitsOf(state.mLongCloser))) {
    if (state.mLongString == 0 && state.mLongComment > 0) {
      --state.mLongComment;
    } else if (state.mLongComment == 0 && state.mLongString > 0) {
      --state.mLongString;
    }
  }
  return colours;
}

TSyntaxColouring::TTokenColours TSyntaxColouring::XmlToken(const TToken& token) {
  TSyntaxColouringState& state = mState;
  const char16_t s = token.mSeparator;
  // Here mShortString stands for a processing instruction, mLineComment for a comment and mMember
  // for a tag. They go no higher than 1, so a repeated "<" is undone by a single ">".
  if (s == u'<') {
    if (token.mAfter.starts_with(u'?')) {
      state.mShortString = state.mShortString == 0 ? 1 : state.mShortString;
    } else if (token.mAfter.starts_with(u"!--")) {
      state.mLineComment = state.mLineComment == 0 ? 1 : state.mLineComment;
    } else {
      state.mMember = state.mMember == 0 ? 1 : state.mMember;
    }
  } else if (s == u'>') {
    if (token.mBefore.ends_with(u'?')) {
      state.mShortString = std::max(state.mShortString - 1, 0);
    } else if (token.mBefore.ends_with(u"--")) {
      state.mLineComment = std::max(state.mLineComment - 1, 0);
    } else {
      state.mMember = std::max(state.mMember - 1, 0);
    }
  }
  TTokenColours colours;
  // Comments win over tags, so a tag inside a comment keeps the comment colour. Only the word's
  // role is set; the angle brackets keep the default operator role.
  if (state.mLineComment > 0) {
    colours.mWord = kSyntaxComment;
  } else if (state.mShortString > 0) {
    colours.mWord = kSyntaxOperator;
  } else if (state.mMember > 0) {
    colours.mWord = kSyntaxKeyword;
  }
  return colours;
}

TSyntaxColouring::TTokenColours TSyntaxColouring::MarkdownToken(const TToken& token) {
  TSyntaxColouringState& state = mState;
  const char16_t s = token.mSeparator;
  const std::u16string_view b = token.mBefore;
  const std::u16string_view a = token.mAfter;
  // Read before the backtick changes the state and combined with the new state below, so opening
  // and closing backticks both get the string colour.
  bool inCode = state.mLongString != 0 || state.mShortString != 0;
  if (s == u'`') {
    // The first backtick of a fence flips the block state. At an opening fence the other two are
    // ignored because the block is open; at a closing one they switch inline code on and off
    // again, which leaves it as it was.
    if (a.starts_with(u"``")) {
      state.mLongString = state.mLongString == 0 ? 1 : 0;
      inCode = inCode || state.mLongString != 0;
    } else if (state.mLongString == 0) {
      state.mShortString = state.mShortString == 0 ? 1 : 0;
      inCode = inCode || state.mShortString != 0;
    }
  }
  bool headingMarker = false;
  if (s == u'#' && AllOf(b, [](char16_t unit) { return IsWhiteSpaceChar(unit) || unit == u'#'; })) {
    // The search gives npos when nothing but hashes follows, and the minimum turns that into the
    // row's end. "## Title" is a heading; "#tag" is not, because no white space follows the
    // hashes.
    const size_t hashes = std::min(a.find_first_not_of(u'#'), a.size());
    headingMarker = hashes == a.size() || IsWhiteSpaceChar(a[hashes]);
    if (headingMarker) {
      // Stays set until the paragraph changes, which colours the rest of the heading line.
      state.mMember = 1;
    }
  }
  if (s == u'>' && state.mShortString == 0 &&
      AllOf(b, [](char16_t unit) { return IsWhiteSpaceChar(unit) || unit == u'>'; })) {
    // Shares the counter of inline code, so the words after the ">" take the string colour as
    // well.
    state.mShortString = 1;
    inCode = true;
  }
  // "-" and "+" are marked as bullets alone, so the hyphen in "a-b" keeps the operator colour. "*"
  // and "_" elsewhere in a row count as emphasis.
  const bool bullet = (s == u'-' || s == u'+' || s == u'*') && AllOf(b, IsWhiteSpaceChar) && a.starts_with(u' ');
  const bool emphasis = !bullet && (s == u'*' || s == u'_');

  TTokenColours colours;
  if (inCode) {
    colours = {kSyntaxString, kSyntaxString, false};
  } else if (headingMarker || state.mMember != 0) {
    colours = {kSyntaxKeyword, kSyntaxKeyword, false};
  } else if (state.mShortString != 0) {
    colours = {kSyntaxString, kSyntaxString, false};
  } else if (bullet || emphasis) {
    colours.mSeparator = kSyntaxKeyword;
  }
  return colours;
}

// ---- tests and benchmarks

std::vector<std::vector<TColouredRun>> ColourParagraphs(TSyntaxColouring& colouring,
                                                        const std::vector<TString>& paragraphs, int first,
                                                        int count) {
  // The explicit reference return type matters: a lambda returning a copy would leave the scan's
  // views pointing into a destroyed string. The index is not checked, so `first` must not exceed
  // the number of paragraphs.
  colouring.BeginRedraw(first, [&paragraphs](int index) -> const TString& {
    return paragraphs[static_cast<size_t>(index)];
  });
  std::vector<std::vector<TColouredRun>> rows;
  const int end = std::min(first + count, static_cast<int>(paragraphs.size()));
  // A negative `first` shortens the result: -2 with a count of 5 gives paragraphs 0 to 2.
  for (int index = std::max(first, 0); index < end; ++index) {
    // Added before colouring, so an empty paragraph still has its own entry in the result.
    rows.emplace_back();
    colouring.ColourRow(index, paragraphs[static_cast<size_t>(index)], TTextPosition::None(), rows.back());
  }
  return rows;
}
