// The script editor's colouring without drawing: the tokens of each row and the colour role
// each gets, for Lua, XML and Markdown, seen from the view's first row as a redraw sees them;
// the carried state above the view; the long-bracket searches; the palettes.

#include "gui/text/SyntaxColouring.h"

#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A role without a case becomes '?', which no expected trace uses, so an unforeseen role fails the
// test instead of passing unseen.
char RoleLetter(int32_t role) {
  switch (role) {
    case kSyntaxText: return 'T';
    case kSyntaxOperator: return 'O';
    case kSyntaxComment: return 'C';
    case kSyntaxString: return 'S';
    case kSyntaxKeyword: return 'K';
    case kSyntaxNumber: return 'N';
    case kSyntaxConstant: return 'U';
    default: return '?';
  }
}

// "token/role" for each run, joined by "|"; a space token shows as "_".
std::string Trace(const TString& row, const std::vector<TColouredRun>& runs) {
  std::string trace;
  for (const TColouredRun& run : runs) {
    if (!trace.empty()) {
      trace += '|';
    }
    // SubString takes a start and an end index, not a length, hence the sum: the run at 6 with
    // length 1 in "local x = 10" is SubString(6, 7), "x".
    const std::string token = row.SubString(run.mStart, run.mStart + run.mLength).ToStdString(TString::kEncodingUtf8);
    trace += token == " " ? "_" : token;
    trace += '/';
    trace += RoleLetter(run.mRole);
  }
  return trace;
}

// Paragraphs before mFirst are not traced; they count only through the state they leave open. The
// size of mRows is also the number of rows asked for, so it must not exceed the paragraphs left
// from mFirst on.
struct TTraceCase {
  const char* mWhat;
  int32_t mKind;
  std::vector<const char16_t*> mParagraphs;
  int mFirst;
  // One trace per row from mFirst on.
  std::vector<std::string> mRows;
};

void ExpectTraces(const TTraceCase& c) {
  SCOPED_TRACE(c.mWhat);
  std::vector<TString> paragraphs;
  for (const char16_t* text : c.mParagraphs) {
    paragraphs.emplace_back(text);
  }
  TSyntaxColouring colouring(c.mKind);
  const auto rows = ColourParagraphs(colouring, paragraphs, c.mFirst, static_cast<int>(c.mRows.size()));
  // The loop below indexes both lists by row, so a differing size has to stop here. ASSERT_EQ
  // returns from this function only, and the caller goes on with its next case.
  ASSERT_EQ(rows.size(), c.mRows.size());
  for (size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(Trace(paragraphs[static_cast<size_t>(c.mFirst) + row], rows[row]), c.mRows[row]) << "row " << row;
  }
}

// In the escape case a backslash takes the next character into the string. In the first row the
// middle quote is therefore inside and the third closes; in the second no closing quote is left
// and the string runs to the row's end; in the third the second backslash is the escaped one, so
// the quote closes and y is text again.
TEST(SyntaxColouringTest, LuaRowsColourTheirTokensByTheStateMachine) {
  // Punctuation marks and spaces are tokens of their own, so 3.14 gives three runs, while 0xZZ
  // stays one token that is no number and falls back to text. An annotation gets its own roles
  // only when its hyphens start the row.
  const TTraceCase cases[] = {
      {"keyword, name, operator, number and a line comment", kScriptKindLuaScript, {u"local x = 10 -- note"}, 0,
       {"local/K|_/O|x/T|_/O|=/O|_/O|10/N|_/O|-/C|-/C|_/C|note/C"}},
      {"an annotation at the row's start against the same row indented", kScriptKindLuaScript,
       {u"---@param x", u"  ---@param x"}, 0,
       {"-/C|-/C|-/C|@/K|param/K|_/U|x/U", "_/O|_/O|-/C|-/C|-/C|@/C|param/C|_/C|x/C"}},
      {"an escaped quote stays inside, an escaped backslash does not", kScriptKindLuaScript,
       {u"a = '\\'' b", u"x = '\\' y", u"x = '\\\\' y"}, 0,
       {"a/T|_/O|=/O|_/O|'/S|\\/S|'/S|'/S|_/O|b/T", "x/T|_/O|=/O|_/O|'/S|\\/S|'/S|_/S|y/S",
        "x/T|_/O|=/O|_/O|'/S|\\/S|\\/S|'/S|_/O|y/T"}},
      {"a long comment on rows 3 to 7 seen from row 5", kScriptKindLuaScript,
       {u"local a = 1", u"print(a)", u"--[[ start of a long", u"comment line", u"still comment", u"more comment",
        u"end ]] x = 2", u"y = 3"},
       4,
       {"still/C|_/C|comment/C", "more/C|_/C|comment/C", "end/C|_/C|]/C|]/C|_/O|x/T|_/O|=/O|_/O|2/N",
        "y/T|_/O|=/O|_/O|3/N"}},
      {"a lone minus is an operator, the comment starts at its own two hyphens", kScriptKindLuaScript,
       {u"a = b - c --[[", u"x ]] y"}, 0,
       {"a/T|_/O|=/O|_/O|b/T|_/O|-/O|_/O|c/T|_/O|-/C|-/C|[/C|[/C", "x/C|_/C|]/C|]/C|_/O|y/T"}},
      {"a long string of level 2 ends only at its own closer", kScriptKindLuaScript, {u"x = [==[ a ]] b ]==] y"}, 0,
       {"x/T|_/O|=/O|_/O|[/S|=/S|=/S|[/S|_/S|a/S|_/S|]/S|]/S|_/S|b/S|_/S|]/S|=/S|=/S|]/S|_/O|y/T"}},
      {"constants, labels and numbers", kScriptKindLuaScript, {u"UPPER_NAME ::label:: 0x1F 3.14 0xZZ"}, 0,
       {"UPPER_NAME/U|_/O|:/O|:/O|label/U|:/O|:/O|_/O|0x1F/N|_/O|3/N|./O|14/N|_/O|0xZZ/T"}},
      {"an unpaired quote and unknown characters colour to the row's end", kScriptKindLuaScript,
       {u"x = \"open \u00fc\u20ac", u"\u00fc\u20ac \u2603"}, 0,
       {"x/T|_/O|=/O|_/O|\"/S|open/S|_/S|\u00fc\u20ac/S", "\u00fc\u20ac/T|_/O|\u2603/T"}},
      {"a quote inside a long comment opens no string after it", kScriptKindLuaScript, {u"--[[ don't ]] x = 'y'"}, 0,
       {"-/C|-/C|[/C|[/C|_/C|don/C|'/C|t/C|_/C|]/C|]/C|_/O|x/T|_/O|=/O|_/O|'/S|y/S|'/S"}},
      {"a snippet colours what follows a colon and a space as a member", kScriptKindLuaSnippet,
       {u"name: value.x"}, 0, {"name/T|:/O|_/O|value/K|./O|x/K"}},
  };
  for (const TTraceCase& c : cases) {
    ExpectTraces(c);
  }
}

// In the Markdown fence case the view starts at paragraph 2, below the opening fence. Rows 2 and 3
// are code although neither shows a fence, the closing fence itself still has the string role, and
// only the row after it returns to text.
TEST(SyntaxColouringTest, XmlAndMarkdownRowsColourTagsCommentsHeadingsAndFences) {
  const TTraceCase cases[] = {
      {"an XML comment closed on its row lets a tag follow", kScriptKindXml, {u"<!-- c --> <tag>"}, 0,
       {"</O|!--/C|_/O|c/C|_/O|--/C|>/O|_/O|</O|tag/K|>/O"}},
      {"an XML processing instruction", kScriptKindXml, {u"<?xml version?> text"}, 0,
       {"</O|?xml/O|_/O|version?/O|>/O|_/O|text/T"}},
      {"a hash sign and a space make a heading, a hash sign and a word do not", kScriptKindMarkdown,
       {u"# h", u"#word", u"- item *em*"}, 0, {"#/K|_/K|h/K", "#/O|word/T", "-/K|_/O|item/T|_/O|*/K|em/T|*/K"}},
      {"a fence opened above the view colours the rows below it as code", kScriptKindMarkdown,
       {u"text", u"```", u"code `here`", u"# not heading", u"```", u"after"}, 2,
       {"code/S|_/S|`/S|here/S|`/S", "#/S|_/S|not/S|_/S|heading/S", "`/S|`/S|`/S", "after/T"}},
      {"plain text is one run", kScriptKindPlainText, {u"local x = '--"}, 0, {"local x = '--/T"}},
  };
  for (const TTraceCase& c : cases) {
    ExpectTraces(c);
  }
}

TEST(SyntaxColouringTest, TheStateAboveTheViewComesFromThePlainScan) {
  // mLongComment and mLongString are flags, not bracket levels: a level-1 comment sets 1, and so
  // does a plain [[ string. The level shows only in mCloser, which is "]]" when nothing is open.
  struct TScanCase {
    const char* mWhat;
    std::vector<const char16_t*> mAbove;
    int mLongComment;
    int mLongString;
    const char16_t* mCloser;
  };
  // The opener that comes first on a row wins: in "s = [[ a --[=[ b" the string opens at index 4,
  // so the later --[=[ is only its content and the closer stays "]]".
  const TScanCase cases[] = {
      {"nothing open", {u"x = 1", u"y = [[a]]"}, 0, 0, u"]]"},
      {"an open long comment of level 1", {u"--[=[ open"}, 1, 0, u"]=]"},
      {"a plain closer does not end a level-1 comment", {u"--[=[ open", u"]] still"}, 1, 0, u"]=]"},
      {"closed on a later row", {u"--[[ open", u"closed ]] x"}, 0, 0, u"]]"},
      {"an open long string", {u"s = [[ open"}, 0, 1, u"]]"},
      {"a comment opener inside a long string opens nothing", {u"s = [[ open", u"--[[ x"}, 0, 1, u"]]"},
      {"a long string opened before a comment opener on its row", {u"s = [[ a --[=[ b"}, 0, 1, u"]]"},
      {"a long comment does not nest", {u"--[[ a --[[ b ]] c"}, 0, 0, u"]]"},
      {"a line comment opens nothing", {u"---[[ x", u"-- t[[ y"}, 0, 0, u"]]"},
  };
  for (const TScanCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    std::vector<TString> above;
    for (const char16_t* text : c.mAbove) {
      above.emplace_back(text);
    }
    TSyntaxColouring colouring(kScriptKindLuaScript);
    // The first visible row is set just past the last paragraph, so every paragraph lies above the
    // view and is scanned, and the state is read before any row is coloured.
    colouring.BeginRedraw(static_cast<int>(above.size()),
                          [&above](int index) -> const TString& { return above[static_cast<size_t>(index)]; });
    EXPECT_EQ(colouring.State().mLongComment, c.mLongComment);
    EXPECT_EQ(colouring.State().mLongString, c.mLongString);
    EXPECT_EQ(colouring.State().mLongCloser, TString(c.mCloser));
    EXPECT_EQ(colouring.State().mLastParagraph, -1);
  }
  // Markdown: every fence above toggles; XML carries nothing.
  const std::vector<TString> fences = {TString(u"```"), TString(u"x ``` y ```"), TString(u"```lua")};
  TSyntaxColouring markdown(kScriptKindMarkdown);
  markdown.BeginRedraw(3, [&fences](int index) -> const TString& { return fences[static_cast<size_t>(index)]; });
  // The three rows hold one, two and one fences. Four toggles end closed; a view from row 1 has
  // only the first fence above it and starts inside code. Markdown keeps this in mLongString.
  EXPECT_EQ(markdown.State().mLongString, 0) << "four fences";
  markdown.BeginRedraw(1, [&fences](int index) -> const TString& { return fences[static_cast<size_t>(index)]; });
  EXPECT_EQ(markdown.State().mLongString, 1);
}

TEST(SyntaxColouringTest, ARowColoursTheSameWhereverTheViewStarts) {
  // Long comments that hold openers, a long string that holds a comment opener, nested-looking
  // brackets and Markdown fences: the scan above the view must agree with the drawn rows.
  const std::vector<std::pair<int32_t, std::vector<const char16_t*>>> texts = {
      {kScriptKindLuaScript,
       {u"--[[ see [[ here", u"and --[[ again ]] x = 1", u"s = [==[ a --[[ b", u"]] c ]==] y = 2", u"t[u[1]] = 3",
        u"--[=[", u"]]", u"]=] z = 4", u"---[[ a disabled block", u"w = 5", u"--]]", u"-- a note [[", u"v = 6"}},
      {kScriptKindMarkdown, {u"```lua", u"x = 1", u"```", u"# h", u"`a` ``` b", u"c", u"```", u"d"}},
  };
  for (const auto& [kind, lines] : texts) {
    std::vector<TString> paragraphs(lines.begin(), lines.end());
    TSyntaxColouring whole(kind);
    const auto fromTop = ColourParagraphs(whole, paragraphs, 0, static_cast<int>(paragraphs.size()));
    // Each start uses a fresh object, so its first row depends on the scan alone. From paragraph 1
    // of the Lua text, the comment opened on paragraph 0 must be known for "x = 1" after the
    // closer to come out as code.
    for (int first = 1; first < static_cast<int>(paragraphs.size()); ++first) {
      TSyntaxColouring scrolled(kind);
      // This asks for the full count although fewer paragraphs remain, so the loop below runs over
      // the rows returned, not over those asked for.
      const auto rows = ColourParagraphs(scrolled, paragraphs, first, static_cast<int>(paragraphs.size()));
      for (size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(rows[row], fromTop[static_cast<size_t>(first) + row])
            << "kind " << kind << ", view from " << first << ", paragraph " << first + static_cast<int>(row);
      }
    }
  }
}

// Both searches return the index of the opener or -1 and write the matching closer through the
// pointer. In "a -[ --[==[ x" the single hyphen at 2 does not count and the opener is at 5; in
// "--[[ --[[" a search from 1 misses the first opener, which has lost a hyphen, and finds the next
// at 5.
TEST(SyntaxColouringTest, LongBracketSearchesGiveTheirClosers) {
  TString closer;
  EXPECT_EQ(TSyntaxColouring::FindLongCommentOpen(u"a -[ --[==[ x", 0, &closer), 5);
  EXPECT_EQ(closer, TString(u"]==]"));
  EXPECT_EQ(TSyntaxColouring::FindLongCommentOpen(u"--[= x", 0, &closer), -1) << "no second bracket";
  EXPECT_EQ(TSyntaxColouring::FindLongCommentOpen(u"--[[ --[[", 1, &closer), 5) << "from the given index";
  EXPECT_EQ(TSyntaxColouring::FindLongBracketOpen(u"t[i] = [[", 0, &closer), 7);
  EXPECT_EQ(closer, TString(u"]]"));
  EXPECT_EQ(TSyntaxColouring::FindLongBracketOpen(u"[", 0, &closer), -1);
  // A bare 0x counts as a number, but a non-hex digit after it or an exponent does not.
  EXPECT_TRUE(TSyntaxColouring::IsLuaNumber(u"0x"));
  EXPECT_TRUE(TSyntaxColouring::IsLuaNumber(u"0xfF09"));
  EXPECT_FALSE(TSyntaxColouring::IsLuaNumber(u"0xG"));
  EXPECT_FALSE(TSyntaxColouring::IsLuaNumber(u"1e5"));
  EXPECT_TRUE(TSyntaxColouring::IsConstantName(u"MAX_2"));
  EXPECT_FALSE(TSyntaxColouring::IsConstantName(u"Max"));
}

// 128 + 128 + 127 is 383 and picks the dark palette; one more reaches 384 and picks the light one.
// Comparing addresses checks that the shared palette itself is returned, not an equal copy.
TEST(SyntaxColouringTest, ThePaletteIsDarkBelowASumOf384) {
  EXPECT_EQ(&SyntaxPaletteForBackground(TColor(128, 128, 127)), &DarkSyntaxPalette());
  EXPECT_EQ(&SyntaxPaletteForBackground(TColor(128, 128, 128)), &LightSyntaxPalette());
  EXPECT_EQ(LightSyntaxPalette()[kSyntaxError], TColor(212, 62, 0));
  EXPECT_EQ(DarkSyntaxPalette()[kSyntaxKeyword], TColor(0, 128, 255));
}

}  // namespace
