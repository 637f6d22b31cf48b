#pragma once

// The script editor's syntax colouring: a small tokenizer and, per language, a state machine
// that give every token of a visible row one of the twelve colour roles. Lua (kinds 0 and 1),
// XML (2) and Markdown (3) are coloured; plain text (4) is one run of the text colour.
//
//   TSyntaxColouring colouring(kScriptKindLuaScript);
//   colouring.BeginRedraw(firstParagraph, paragraphText);    // the state above the view
//   for (each visible row, in order)
//     colouring.ColourRow(paragraph, rowText, TTextPosition::None(), runs);
//
// Nothing is cached between redraws: BeginRedraw re-scans every paragraph above the first
// visible one with plain searches (long comments and long strings of Lua, fences of Markdown)
// to learn the state at the first visible row, and the rows carry the state on from there. So
// a redraw costs a search over the text above the view plus the tokens of the rows shown.
//
// Runs are spans of the row's text, in order, covering it without gaps except for what the
// tokenizer leaves out (nothing but the empty word at a row's end). Every text can be
// coloured: unknown characters are plain text; unpaired quotes, unterminated long strings and
// comments colour to the end of what the state machine reaches. Values only, no drawing; the
// field draws the runs (MultilineScriptTextField.cpp). GUI thread only, as its field.

#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/widgets/multiline/TextPosition.h"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

// The script editor field's kinds, fixed at construction.
enum TScriptFieldKind : int32_t {
  kScriptKindLuaScript = 0,
  kScriptKindLuaSnippet = 1,
  kScriptKindXml = 2,
  kScriptKindMarkdown = 3,
  kScriptKindPlainText = 4,
};

// The roles of the colour table, in the table's order.
enum TSyntaxColourRole : int32_t {
  kSyntaxText = 0,
  kSyntaxSelectedText = 1,
  kSyntaxSelection = 2,
  kSyntaxIdleSelectedText = 3,
  kSyntaxIdleSelection = 4,
  kSyntaxOperator = 5,
  kSyntaxComment = 6,
  kSyntaxString = 7,
  kSyntaxKeyword = 8,
  kSyntaxNumber = 9,
  kSyntaxConstant = 10,
  kSyntaxError = 11,
  kSyntaxColourRoleCount = 12,
};

using TSyntaxPalette = std::array<TColor, kSyntaxColourRoleCount>;

const TSyntaxPalette& LightSyntaxPalette();
const TSyntaxPalette& DarkSyntaxPalette();
// The dark palette when the background's red + green + blue is below 384, else the light one.
const TSyntaxPalette& SyntaxPaletteForBackground(const TColor& background);

// A span [mStart, mStart + mLength) of a row's text in one colour role; underlined spans are
// the definition word, drawn in the keyword colour.
struct TColouredRun {
  int mStart = 0;
  int mLength = 0;
  int32_t mRole = kSyntaxText;
  bool mUnderlined = false;
  bool operator==(const TColouredRun&) const = default;
};

// Orders keywords by their UTF-16 units; looks words up without making strings of them.
struct TKeywordOrder {
  using is_transparent = void;
  static std::u16string_view Units(const TString& text) { return {text.Chars(), static_cast<size_t>(text.Length())}; }
  bool operator()(const TString& a, const TString& b) const { return Units(a) < Units(b); }
  bool operator()(const TString& a, std::u16string_view b) const { return Units(a) < b; }
  bool operator()(std::u16string_view a, const TString& b) const { return a < Units(b); }
};
using TKeywordSet = std::set<TString, TKeywordOrder>;

// The state carried while one redraw runs. The first four and the delimiter belong to the
// row's paragraph and start afresh with each new one; the last three carry over paragraphs.
struct TSyntaxColouringState {
  // Lua: inside a "--" comment; XML: inside a comment.
  int32_t mLineComment = 0;
  // Lua: 0 none, 1 after the annotation sign of a "---" comment, 2 and more after its tag.
  int32_t mAnnotation = 0;
  // Lua: inside a quoted string; XML: inside a processing instruction; Markdown: inline code
  // or a quote line.
  int32_t mShortString = 0;
  // Lua snippet: after a colon and a space; XML: inside a tag; Markdown: a heading line.
  int32_t mMember = 0;
  // Lua: the quote that opened the string.
  TString mDelimiter;
  int32_t mLastParagraph = -1;
  // Lua: the depth of long comments.
  int32_t mLongComment = 0;
  // Lua: the depth of long-bracket strings; Markdown: inside a fenced code block.
  int32_t mLongString = 0;
  // Lua: what ends the open long bracket; Markdown: the fence.
  TString mLongCloser;

  void ResetRow();
};

class TSyntaxColouring {
public:
  // The text of paragraph `index` (0 .. first - 1 are asked for).
  using TParagraphText = std::function<const TString&(int index)>;

  // The kind's keywords and separator characters: Lua's 23 words and 27 separators, XML's
  // "<>", Markdown's "#>`*-+_", none for plain text.
  explicit TSyntaxColouring(int32_t kind);

  int32_t Kind() const { return mKind; }
  const TKeywordSet& Keywords() const { return mKeywords; }
  // Whether the set differed (and was replaced).
  bool SetKeywords(const TKeywordSet& keywords);
  const std::vector<char16_t>& Separators() const { return mSeparators; }
  bool SetSeparators(const std::vector<char16_t>& separators);
  bool IsSeparator(char16_t unit) const;
  const TSyntaxColouringState& State() const { return mState; }

  // Before the first visible paragraph of a redraw: the carried state at its start, from the
  // paragraphs above it, and no paragraph drawn yet.
  void BeginRedraw(int firstParagraph, const TParagraphText& paragraphText);
  // The carried state at the start of paragraph `first`: long comments and long strings of
  // Lua, fences of Markdown; XML and plain text carry nothing.
  void ScanMultilineState(int first, const TParagraphText& paragraphText);
  // Starts the per-row counters afresh when the paragraph is not the last one coloured.
  void EnterParagraph(int paragraph);
  // Appends the runs of one visible row (the paragraph's text or a wrapped part of it) and
  // carries the state on. The definition word, when in this paragraph, is underlined.
  void ColourRow(int paragraph, const TString& text, TTextPosition definitionWord, std::vector<TColouredRun>& runs);

  // The first "--[" at or after `from` followed by zero or more "=" and a "["; -1 for none.
  // The closer becomes "]", as many "=" and "]".
  static int FindLongCommentOpen(std::u16string_view text, int from, TString* closer);
  // The same for "[", zero or more "=" and "[".
  static int FindLongBracketOpen(std::u16string_view text, int from, TString* closer);
  // "0x" and hexadecimal digits only ("0x" alone too), or decimal digits and "." only.
  static bool IsLuaNumber(std::u16string_view word);
  // Letters, digits and "_" only, none of them a lower-case letter.
  static bool IsConstantName(std::u16string_view word);

private:
  struct TToken {
    std::u16string_view mWord;
    char16_t mSeparator = 0;  // 0: none
    std::u16string_view mBefore;
    std::u16string_view mAfter;
    int mWordStart = 0;
  };
  struct TTokenColours {
    int32_t mWord = kSyntaxText;
    int32_t mSeparator = kSyntaxOperator;
    bool mUnderlined = false;
  };

  TTokenColours LuaToken(const TToken& token, int paragraph, TTextPosition definitionWord);
  TTokenColours XmlToken(const TToken& token);
  TTokenColours MarkdownToken(const TToken& token);
  void ColourToken(const TToken& token, int paragraph, TTextPosition definitionWord, std::vector<TColouredRun>& runs);

  int32_t mKind;
  TKeywordSet mKeywords;
  std::vector<char16_t> mSeparators;
  TSyntaxColouringState mState;
  // The column where the current word starts: what the definition word is matched against.
  int mColumn = 0;
};

// The runs of `count` unwrapped paragraphs from `first` on, as one redraw colours them.
std::vector<std::vector<TColouredRun>> ColourParagraphs(TSyntaxColouring& colouring,
                                                        const std::vector<TString>& paragraphs, int first, int count);
