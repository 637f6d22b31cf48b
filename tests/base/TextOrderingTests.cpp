#include "base/text/TextOrdering.h"

#include "base/text/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct TOrderCase {
  const char16_t* mA;
  const char16_t* mB;
  int mExpected;
};

int Sign(int value) { return (value > 0) - (value < 0); }

// Every pair of the keys compares as CompareNatural compares the texts, and where their heads
// differ the heads tell the same order. Answers how many pairs the heads told.
int ExpectKeysAnswerAsCompareNatural(const TNaturalSortKeys& keys, const std::vector<TString>& texts) {
  const std::vector<uint64_t> heads = keys.Heads();
  EXPECT_EQ(heads.size(), texts.size());
  int toldByHeads = 0;
  for (size_t a = 0; a < texts.size() && a < heads.size(); ++a) {
    for (size_t b = 0; b < texts.size() && b < heads.size(); ++b) {
      const int expected = Sign(CompareNatural(texts[a], texts[b]));
      EXPECT_EQ(keys.Compare(int(a), int(b)), expected)
          << texts[a].ToStdString(TString::kEncodingUtf8) << " vs " << texts[b].ToStdString(TString::kEncodingUtf8);
      if (heads[a] != heads[b]) {
        EXPECT_EQ(heads[a] < heads[b] ? -1 : 1, expected)
            << texts[a].ToStdString(TString::kEncodingUtf8) << " vs " << texts[b].ToStdString(TString::kEncodingUtf8);
        ++toldByHeads;
      }
    }
  }
  return toldByHeads;
}

std::string OrderingUtf8(const char16_t* text) { return TString(text).ToStdString(TString::kEncodingUtf8); }

}  // namespace

TEST(TextOrderingTest, CompareStringsOrdersByUnitValue) {
  const TOrderCase cases[] = {
      {u"a", u"ab", -1},
      {u"B", u"a", -1},
      {u"abc", u"abc", 0},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"\u00e9", u"z", 1},              // units compare unsigned
      {u"\xD83D\xDE00", u"\uFFFF", -1},  // by unit, not by code point
  };
  for (const TOrderCase& c : cases) {
    SCOPED_TRACE(OrderingUtf8(c.mA) + " vs " + OrderingUtf8(c.mB));
    EXPECT_EQ(CompareStrings(c.mA, c.mB), c.mExpected);
    EXPECT_EQ(CompareStrings(c.mB, c.mA), -c.mExpected);
  }
}

TEST(TextOrderingTest, CompareStringsNoCaseFoldsCase) {
  const TOrderCase cases[] = {
      {u"ABC", u"abc", 0}, {u"\u00c4rger", u"\u00e4RGER", 0},
      {u"a", u"B", -1},    {u"abc", u"AB", 1},
      {u"", u"", 0},       {u"Zeta", u"alpha", 1},
  };
  for (const TOrderCase& c : cases) {
    SCOPED_TRACE(OrderingUtf8(c.mA) + " vs " + OrderingUtf8(c.mB));
    EXPECT_EQ(Sign(CompareStringsNoCase(c.mA, c.mB)), c.mExpected);
    EXPECT_EQ(Sign(CompareStringsNoCase(c.mB, c.mA)), -c.mExpected);
  }
}

TEST(TextOrderingTest, CompareNaturalOrdersNumbersByValue) {
  const TOrderCase cases[] = {
      {u"file2", u"file10", -1},
      {u"file10", u"file10", 0},
      {u"x01", u"x1", -1},  // a leading zero makes the run a fraction
      {u"007", u"7", -1},
      {u"x05", u"x1", -1},
      {u"10", u"9", 1},
      {u"a1b2", u"a1b10", -1},
      {u"v1.5", u"v1.10", -1},
      {u"-a", u"a", -1},  // punctuation first
      {u"a_b", u"ab", -1},
      {u"File 2", u"file2", 0},  // white space skipped, case folded
      {u"x 10", u"x9", 1},
      {u"abc", u"ABD", -1},
      {u"a", u"a ", -1},  // the end is tested before white space is skipped
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"\u00e4b", u"\u00c4B", 0},
      {u"a ", u"a!", 1},  // an end met behind white space is a letter of its own, not the end
      {u"a\u00a0b", u"ab", 0},   // the no-break space is white space
      {u"x 007", u"x7", -1},
      {u"x12y", u"x12 y", 0},
  };
  for (const TOrderCase& c : cases) {
    SCOPED_TRACE(OrderingUtf8(c.mA) + " vs " + OrderingUtf8(c.mB));
    EXPECT_EQ(CompareNatural(c.mA, c.mB), c.mExpected);
    EXPECT_EQ(CompareNatural(c.mB, c.mA), -c.mExpected);
    // The keys of a sort give the same answers.
    TNaturalSortKeys keys;
    const int a = keys.Add(c.mA);
    const int b = keys.Add(c.mB);
    EXPECT_EQ(keys.Compare(a, b), c.mExpected);
    EXPECT_EQ(keys.Compare(b, a), -c.mExpected);
  }
}

// Keys of many texts made of the units the order treats apart (digits with and without a
// leading '0', white space, letters of both cases, punctuation, a unit past ASCII) give
// CompareNatural's answer for every pair.
TEST(TextOrderingTest, NaturalSortKeysAnswerAsCompareNatural) {
  const char16_t alphabet[] = u"0012789  \u00a0aAbB.-_~\u00e4\u00c4";
  const size_t letters = std::char_traits<char16_t>::length(alphabet);
  std::mt19937 random(97);
  std::vector<TString> texts;
  for (int i = 0; i < 300; ++i) {
    std::u16string text;
    const size_t length = random() % 9;
    for (size_t unit = 0; unit < length; ++unit) {
      text.push_back(alphabet[random() % letters]);
    }
    texts.emplace_back(text.c_str());
    // Neighbours that differ in one place, so that long equal beginnings are met too.
    if (!text.empty() && i % 3 == 0) {
      text[random() % text.size()] = alphabet[random() % letters];
      texts.emplace_back(text.c_str());
    }
  }
  TNaturalSortKeys keys;
  keys.Reserve(texts.size() / 2, 4);
  for (const TString& text : texts) {
    keys.Add(text);
  }
  ExpectKeysAnswerAsCompareNatural(keys, texts);
}

// Names of one folder share long beginnings ("Take 12.wav", "Take 0012.wav", "Take 12"), which
// keys compare from behind; they still give CompareNatural's answer for every pair, whatever
// the order they were added in and whether the pair was compared while more were added.
TEST(TextOrderingTest, NaturalSortKeysOfSharedBeginningsAnswerAsCompareNatural) {
  const char16_t* const tails[] = {u"", u".wav", u" .wav", u"a.wav", u".WAV", u"-2.wav", u" 7"};
  std::mt19937 random(5);
  std::vector<TString> texts;
  for (int i = 0; i < 200; ++i) {
    std::u16string text = u"Take ";
    if (random() % 4 == 0) {
      text += u"0";
    }
    for (const char digit : std::to_string(random() % (i % 5 == 0 ? 20 : 20000))) {
      text.push_back(static_cast<char16_t>(digit));
    }
    text += tails[random() % std::size(tails)];
    texts.emplace_back(text.c_str());
  }
  texts.emplace_back(u"Take ");
  texts.emplace_back(u"Take");
  texts.emplace_back(u"Take 1");
  texts.emplace_back(u"Take 1");
  std::shuffle(texts.begin(), texts.end(), random);
  TNaturalSortKeys keys;
  for (size_t added = 0; added < texts.size(); ++added) {
    keys.Add(texts[added]);
    // The newest key against one added before, while the shared beginning still shrinks.
    const size_t other = random() % (added + 1);
    ASSERT_EQ(keys.Compare(int(added), int(other)), Sign(CompareNatural(texts[added], texts[other])));
  }
  ExpectKeysAnswerAsCompareNatural(keys, texts);
}

// Names of many different letters (more than a head packs eight of) still get heads that tell
// the order wherever they differ.
TEST(TextOrderingTest, NaturalSortKeyHeadsOfManyLettersTellTheOrder) {
  std::mt19937 random(11);
  std::vector<TString> texts;
  for (int i = 0; i < 400; ++i) {
    std::u16string text;
    const size_t length = 1 + random() % 6;
    for (size_t unit = 0; unit < length; ++unit) {
      text.push_back(random() % 3 == 0 ? static_cast<char16_t>(u'0' + random() % 10)
                                       : static_cast<char16_t>(0x4E00 + random() % 600));
    }
    texts.emplace_back(text.c_str());
  }
  TNaturalSortKeys keys;
  for (const TString& text : texts) {
    keys.Add(text);
  }
  // Nearly every pair differs in its first symbols, which the heads hold.
  EXPECT_GT(ExpectKeysAnswerAsCompareNatural(keys, texts), int(texts.size() * (texts.size() - 1) * 9 / 10));
}

TEST(TextOrderingTest, NaturalOrderSortsAFileList) {
  std::vector<TString> names = {u"file10.wav", u"File1.wav",  u"file2.wav",
                                u"file01.wav", u"_first.wav", u"file 3.wav"};
  std::sort(names.begin(), names.end(),
            [](const TString& a, const TString& b) { return CompareNatural(a, b) < 0; });
  const std::vector<TString> expected = {u"_first.wav", u"file01.wav", u"File1.wav",
                                         u"file2.wav",  u"file 3.wav", u"file10.wav"};
  EXPECT_EQ(names, expected);
}

TEST(TextOrderingTest, HashNoCaseIgnoresCaseOnly) {
  EXPECT_EQ(HashNoCase(u"Abc"), HashNoCase(u"aBC"));
  EXPECT_EQ(HashNoCase(u"\u00c4rger"), HashNoCase(u"\u00e4RGER"));
  EXPECT_NE(HashNoCase(u"abc"), HashNoCase(u"abd"));
  EXPECT_NE(HashNoCase(u"ab"), HashNoCase(u"ba"));
  // 64-bit FNV-1a over the little-endian bytes of the folded units.
  EXPECT_EQ(HashNoCase(u""), 0xcbf29ce484222325ull);
  EXPECT_EQ(HashNoCase(u"ABC"), 0xcec64e155111225dull);
  EXPECT_EQ(HashNoCase(u"\u00c4"), 0x0a44b007b6addce9ull);
}

TEST(TextOrderingTest, WildcardMatchTable) {
  struct TCase {
    const char16_t* mText;
    const char16_t* mPattern;
    bool mIgnoreCase;
    bool mExpected;
  };
  const TCase cases[] = {
      {u"readme.txt", u"*.TXT", true, true},
      {u"readme.txt", u"*.TXT", false, false},
      {u"readme.txt", u"*.txt", false, true},
      {u"dx", u"[!a-c]x", false, true},
      {u"bx", u"[!a-c]x", false, false},
      {u"bx", u"[^a-c]x", false, false},
      {u"bx", u"[a-c]x", false, true},
      {u"Bx", u"[a-c]x", false, false},
      {u"Bx", u"[a-c]x", true, true},
      {u"bx", u"[A-C]X", true, true},
      {u"e", u"[a-ce]", false, true},
      {u"d", u"[a-c-e]", false, true},  // the second range starts at the end of the first
      {u"-", u"[a-]", false, true},     // a '-' before ']' is itself
      {u"b", u"[a-]", false, false},
      {u"z", u"[-z]", false, false},  // no lower end: only units of 256 and above
      {u"\u4e00", u"[-\uffff]", false, true},
      {u"a", u"[]", false, false},
      {u"a", u"[a", false, true},    // a set may end with the pattern
      {u"", u"[!a]", false, false},  // a set needs a unit, negated or not
      {u"a*", u"a\\*", false, true},
      {u"ab", u"a\\*", false, false},
      {u"a?", u"a\\?", false, true},
      {u"a\\", u"a\\", false, true},  // a final '\' stands for itself
      {u"a", u"a\\", false, false},
      {u"", u"*", false, true},
      {u"anything", u"*", false, true},
      {u"a", u"a*b", false, false},
      {u"ab", u"a*b", false, true},
      {u"axxb", u"a*b", false, true},
      {u"axxbc", u"a*b", false, false},
      {u"a", u"a*", false, true},
      {u"a", u"a**", false, false},  // a '*' followed by more never matches at the end
      {u"ab", u"a**", false, true},
      {u"", u"**", false, false},
      {u"abc", u"a?c", false, true},
      {u"ac", u"a?c", false, false},
      {u"", u"?", false, false},
      {u"", u"", false, true},
      {u"a", u"", false, false},
      {u"Sample_01.WAV", u"sample_0[0-9].wav", true, true},
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"*a*a*a*a*a*a*a*a*a*a*b", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(OrderingUtf8(c.mText) + " ~ " + OrderingUtf8(c.mPattern) + (c.mIgnoreCase ? " (no case)" : ""));
    EXPECT_EQ(WildcardMatch(c.mText, c.mPattern, c.mIgnoreCase), c.mExpected);
  }
}

namespace {

// The '*' and '?' rules read literally, one recursive try per text position: the reference
// that the one-pass matcher must agree with.
bool ReferenceMatch(const char16_t* text, const char16_t* pattern) {
  switch (*pattern) {
    case 0:
      return *text == 0;
    case u'*':
      if (pattern[1] == 0) {
        return true;
      }
      for (; *text != 0; ++text) {
        if (ReferenceMatch(text, pattern + 1)) {
          return true;
        }
      }
      return false;
    case u'?':
      return *text != 0 && ReferenceMatch(text + 1, pattern + 1);
    default:
      return *text == *pattern && ReferenceMatch(text + 1, pattern + 1);
  }
}

// Every string of up to maxLength units over the alphabet.
std::vector<std::u16string> AllStrings(const std::u16string& alphabet, size_t maxLength) {
  std::vector<std::u16string> result = {u""};
  for (size_t begin = 0; begin < result.size(); ++begin) {
    if (result[begin].size() == maxLength) {
      continue;
    }
    for (char16_t unit : alphabet) {
      result.push_back(result[begin] + unit);
    }
  }
  return result;
}

}  // namespace

TEST(TextOrderingTest, WildcardMatchAgreesWithTheRulesOnEveryShortCase) {
  const std::vector<std::u16string> texts = AllStrings(u"ab", 5);
  const std::vector<std::u16string> patterns = AllStrings(u"ab*?", 5);
  int mismatches = 0;
  for (const std::u16string& pattern : patterns) {
    for (const std::u16string& text : texts) {
      const bool expected = ReferenceMatch(text.c_str(), pattern.c_str());
      if (WildcardMatch(text.c_str(), pattern.c_str(), false) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << "text '" << OrderingUtf8(text.c_str()) << "' pattern '" << OrderingUtf8(pattern.c_str())
                      << "' should " << (expected ? "" : "not ") << "match";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TextOrderingTest, WordBoundaryTable) {
  struct TCase {
    const char16_t* mText;
    int mPosition;
    bool mBackward;
    int mExpected;
  };
  const TCase cases[] = {
      {u"foo  bar", 0, false, 5},
      {u"foo  bar", 5, true, 0},
      {u"foo  bar", 3, false, 5},  // from white space: the spaces only
      {u"foo  bar", 3, true, 0},
      {u"foo  bar", 5, false, 8},
      {u"foo  bar", 8, true, 5},
      {u"foo  bar", 8, false, 8},
      {u"foo  bar", 100, false, 8},  // outside the text: its end
      {u"foo  bar", 100, true, 5},
      {u"foo  bar", -3, false, 5},
      {u"foo  bar", 1, true, 0},
      {u"foo  bar", -3, true, 0},
      {u"a += b", 2, false, 5},
      {u"a += b", 0, false, 2},
      {u"a += b", 4, true, 1},  // over the symbols and the space before them
      {u"a += b", 5, true, 2},  // over the space and the symbols before it
      {u"a += b", 6, true, 5},
      {u"f(x)", 1, false, 2},  // a bracket is one step
      {u"f(x)", 2, true, 1},
      {u"\"hi\"", 0, false, 1},
      {u"x_y z", 0, false, 4},
      {u"a, b", 1, false, 3},
      {u"a\u00e9b c", 0, false, 4},  // letters beyond ASCII belong to the word
      {u"\x01"
       u"ab",
       0, false, 1},  // any other unit is one step
      {u"ab\x01", 3, true, 2},
      {u"  x", 2, true, 0},
      {u"  x", 0, false, 2},
      {u"", 0, false, 0},
      {u"", 0, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << OrderingUtf8(c.mText) << "' from " << c.mPosition
                                    << (c.mBackward ? " backward" : " forward"));
    EXPECT_EQ(TString(c.mText).WordBoundary(c.mPosition, c.mBackward), c.mExpected);
  }
}

TEST(TextOrderingTest, SeparatorAndSymbolClasses) {
  const std::u16string separators = u" @\"'(),./:;<>[\\]{|}";
  const std::u16string symbols = u"!#$%&*+,-./:;<=>?@\\^`|~";
  for (char16_t unit = 32; unit < 127; ++unit) {
    SCOPED_TRACE(static_cast<char>(unit));
    EXPECT_EQ(IsWordSeparator(unit), separators.find(unit) != std::u16string::npos);
    EXPECT_EQ(IsSymbolCharacter(unit), symbols.find(unit) != std::u16string::npos);
  }
  EXPECT_TRUE(IsWordSeparator(u'\t'));
  EXPECT_TRUE(IsWordSeparator(u'\n'));
  EXPECT_TRUE(IsWordSeparator(u'\u3000'));  // ideographic space
  EXPECT_FALSE(IsWordSeparator(u'\u00e9'));
  EXPECT_FALSE(IsSymbolCharacter(u'\u00e9'));
  EXPECT_FALSE(IsSymbolCharacter(u'\t'));
}
