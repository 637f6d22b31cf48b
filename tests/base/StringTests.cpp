/*
 * Pins down TString's text results together with its buffer handling: copies share one counted
 * buffer until a holder changes it, and empty strings can share a single static-like buffer
 * without allocating. Many tests therefore compare Buffer() addresses, Capacity() or the thread's
 * allocation count besides the text. Ranges are half open, and capacities include the terminating
 * zero. The later tests cover searching, splitting, joining, editing and trimming, mostly through
 * tables of input and exact output.
 */
#include "base/text/String.h"
#include "tests/support/StringPrinting.h"

#include "tests/support/AllocationTrap.h"
#include "tests/support/TestEnvironment.h"

#include "base/text/CharacterClasses.h"
#include "base/text/ReadableException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

// A new buffer costs one allocation: the counted buffer object with its units behind it.
constexpr int64_t kAllocationsPerBuffer = 1;

TStringDeque Deque(std::initializer_list<const char16_t*> items) {
  TStringDeque result;
  for (const char16_t* item : items) {
    result.push_back(TString(item));
  }
  return result;
}

// Brackets make empty pieces visible in a failure message: the pieces of "a,,b," print as
// [a][][b][].
std::string Describe(const TStringDeque& parts) {
  std::string text;
  for (const TString& part : parts) {
    text += "[" + part.ToStdString(TString::kEncodingUtf8) + "]";
  }
  return text;
}

// ---- sharing, the empty buffer, copy on write

TEST(StringSharingTest, EmptyStringsShareOneBufferAndAllocateNothing) {
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  const TString fromDefault;
  const TString fromNull(static_cast<const char16_t*>(nullptr));
  const TString fromEmptyWide(u"");
  const TString fromEmptyNarrow("");
  const TString fromZeroSpan(u"abc", 0);
  TString assigned(u"x");
  // Taken before the assignment, so the two checks divide the cost: setting up six strings
  // allocates once, for "x", and assigning the empty text allocates nothing.
  const int64_t afterSetUp = AllocationTrap::ThreadAllocationCount();
  assigned = u"";
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), afterSetUp);
  EXPECT_EQ(afterSetUp - before, kAllocationsPerBuffer);  // only "x"

  for (const TString* s : std::initializer_list<const TString*>{&fromDefault, &fromNull, &fromEmptyWide, &fromEmptyNarrow, &fromZeroSpan, &assigned}) {
    EXPECT_TRUE(s->IsSharedEmptyBuffer());
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(s->Length(), 0);
    EXPECT_EQ(s->Buffer(), fromDefault.Buffer());
  }
  EXPECT_EQ(TString::Empty().Buffer(), fromDefault.Buffer());
}

TEST(StringSharingTest, CopiesShareUntilOneChanges) {
  TString original(u"shared text");
  TString copy(original);
  EXPECT_EQ(copy.Buffer(), original.Buffer());

  copy.SetCharAt(0, u'S');
  EXPECT_NE(copy.Buffer(), original.Buffer());
  EXPECT_EQ(original, u"shared text");
  EXPECT_EQ(copy, u"Shared text");
}

TEST(StringSharingTest, PrivateBufferWithRoomIsEditedInPlace) {
  TString text(u"hello world");
  // Leaves 5 units in a buffer of 12. The two appends need 7 units and the terminator, 8 together,
  // so nothing has to move.
  text.Erase(5, 11);  // capacity stays 12
  const auto* buffer = text.Buffer();
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  text.Append(TString(u"!"));
  text.AppendChar(u'?');
  EXPECT_EQ(text, u"hello!?");
  EXPECT_EQ(text.Buffer(), buffer);
  // Only the temporary "!" allocated.
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, kAllocationsPerBuffer);
}

TEST(StringSharingTest, ClearKeepsTheBufferAndTrimRightKeepsTheCapacity) {
  TString text(u"abc   ");
  const int capacity = text.Capacity();
  text.TrimRight();
  EXPECT_EQ(text, u"abc");
  EXPECT_EQ(text.Capacity(), capacity);
  const auto* buffer = text.Buffer();
  text.Clear();
  EXPECT_TRUE(text.IsEmpty());
  // An empty text need not sit on the shared buffer: Clear on a buffer held alone keeps it for
  // reuse. Test emptiness with IsEmpty, not by the buffer.
  EXPECT_FALSE(text.IsSharedEmptyBuffer());
  EXPECT_EQ(text.Buffer(), buffer);
}

TEST(StringSharingTest, AnOwnBufferDoublesASharedOneIsReplacedByTheExactSize) {
  // Capacities include the terminator. A buffer held alone, and the empty one too, grows to the
  // largest of 32, twice the old capacity and the exact need: "ab" has 3 and adding "cd" needs 5,
  // so 32; 36 units have 37, and one more gives 74; 72 more need 109, above 74. A buffer shared
  // with another string gets no spare room, so "ab" and "cd" take exactly 5.
  struct TGrowthCase {
    const char* mName;
    const char16_t* mStart;
    bool mShared;  // another string holds the buffer when the text is appended
    const char16_t* mAppended;
    int mCapacity;
  };
  const TGrowthCase cases[] = {
      {"own small buffer, a little more", u"ab", false, u"cd", 32},
      {"own small buffer, more than the smallest growth", u"ab", false,
       u"cdefghijklmnopqrstuvwxyz0123456789", 37},
      {"own buffer, a little more", u"abcdefghijklmnopqrstuvwxyz0123456789", false, u"!", 74},
      {"own buffer, more than double", u"abcdefghijklmnopqrstuvwxyz0123456789", false,
       u"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789", 109},
      {"shared buffer", u"ab", true, u"cd", 5},
      {"the empty buffer, a little", u"", false, u"abcd", 32},
      {"the empty buffer, more than the smallest growth", u"", false,
       u"abcdefghijklmnopqrstuvwxyz0123456789", 37},
  };
  for (const TGrowthCase& c : cases) {
    TString text(c.mStart);
    // Has to stay alive across the append: this second holder is what makes the buffer shared.
    const TString other = c.mShared ? text : TString();
    text.Append(TString(c.mAppended));
    EXPECT_EQ(text.Capacity(), c.mCapacity) << c.mName;
    EXPECT_EQ(text, TString(c.mStart) + c.mAppended) << c.mName;
    EXPECT_EQ(other, c.mShared ? TString(c.mStart) : TString()) << c.mName;
  }

  TString reserved(u"ab");
  reserved.ClearAndReserve(10);
  EXPECT_EQ(reserved.Capacity(), 11);
  EXPECT_TRUE(reserved.IsEmpty());
}

TEST(StringSharingTest, AppendingPieceByPieceReallocatesLogarithmicallyOften) {
  TString text;
  const TString piece(u"xyz");
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int i = 0; i < 1000; ++i) {
    text.Append(piece);
    text.AppendChar(u'.');
  }
  // By the growth table above the first buffer takes 32 units, and seven doublings reach 4096,
  // enough for 4000 units and the terminator. Growth by a small fixed step would go far past the
  // bound.
  const int64_t buffers = (AllocationTrap::ThreadAllocationCount() - before) / kAllocationsPerBuffer;
  EXPECT_LE(buffers, 13);  // 4000 units: the first exact buffer, then one doubling per power of two
  ASSERT_EQ(text.Length(), 4000);
  for (int i = 0; i < 4000; i += 4) {
    ASSERT_EQ(TString(text.View(i, i + 4).mUnits, 4), u"xyz.") << i;
  }
}

TEST(StringLengthTest, TheLengthIsTheUnitsBeforeTheFirstZeroFromEveryAlignment) {
  // Texts that start at every offset of a 16-byte block and end anywhere in the next blocks.
  alignas(16) char16_t units[64];
  // Eight units of two bytes span 16 bytes, so starts 0 to 7 cover the whole block. The last zero
  // falls at 7 + 39 + 1 = 47, inside the 64 units.
  for (int start = 0; start < 8; ++start) {
    for (int length = 0; length < 40; ++length) {
      // The refill matters: zeros left by the previous round would lie inside the current text and
      // end it early.
      for (char16_t& unit : units) {
        unit = u'a';
      }
      units[start + length] = 0;
      units[start + length + 1] = 0;
      EXPECT_EQ(StringLength(units + start), length) << "start " << start << " length " << length;
    }
  }
  EXPECT_EQ(StringLength(nullptr), 0);
  // A unit whose low byte is 0 is no terminator.
  const char16_t highOnly[] = {u'\u0100', u'\u2000', u'x', 0};
  EXPECT_EQ(StringLength(highOnly), 3);
  EXPECT_EQ(TString(highOnly).Length(), 3);
}

TEST(StringSharingTest, MoveLeavesTheSourceOnTheEmptyBuffer) {
  TString source(u"moving");
  const auto* buffer = source.Buffer();
  TString target(std::move(source));
  EXPECT_EQ(target.Buffer(), buffer);
  EXPECT_TRUE(source.IsSharedEmptyBuffer());  // NOLINT(bugprone-use-after-move)

  TString other(u"other");
  // A plain swap would pass the buffer check too, but would leave target holding "other"; the
  // source must end on the empty buffer.
  other = std::move(target);
  EXPECT_EQ(other.Buffer(), buffer);
  EXPECT_TRUE(target.IsSharedEmptyBuffer());  // NOLINT(bugprone-use-after-move)
}

TEST(StringSharingTest, WholeSubStringAndSingleRepeatShareTheBuffer) {
  const TString abc(u"abc");
  // A range that covers the whole text after clamping costs no copy; the result just becomes
  // another holder of the buffer.
  EXPECT_EQ(abc.SubString(0, -1).Buffer(), abc.Buffer());
  EXPECT_EQ(abc.SubString(-5, 1000).Buffer(), abc.Buffer());
  EXPECT_EQ(RepeatString(abc, 1).Buffer(), abc.Buffer());
}

TEST(StringSharingTest, ExhaustedMemoryThrowsAndLeavesAValidString) {
  TString text(u"abc");
  TString copy(text);
  // The operands are built while memory lasts, since creating them inside the block would throw by
  // itself. Their sizes force growth: grown has room for 32 and would need 6 + 32 + 1 = 39.
  const TString more(u"more");
  const TString muchMore = RepeatString(more, 8);
  TString alone(u"abc");
  TString grown(u"abc");
  grown.Append(TString(u"def"));  // grown once: its units lie apart from the buffer object
  {
    TestEnvironment::TScopedExhaustedMemory exhausted;
    EXPECT_THROW(TString(u"new text"), TOutOfMemoryException);
    EXPECT_THROW(alone.Append(more), TOutOfMemoryException);
    EXPECT_THROW(grown.Append(muchMore), TOutOfMemoryException);
    EXPECT_THROW(text.Append(more), TOutOfMemoryException);
    EXPECT_THROW(text.SetCharAt(0, u'x'), TOutOfMemoryException);  // shared: must copy
    EXPECT_THROW(text.ClearAndReserve(8), TOutOfMemoryException);
  }
  EXPECT_EQ(copy, u"abc");
  // A buffer held alone keeps its text when it cannot grow.
  EXPECT_EQ(alone, u"abc");
  EXPECT_EQ(grown, u"abcdef");
  // The failed string reads as a valid (possibly empty) text.
  EXPECT_GE(text.Length(), 0);
}

// ---- queries

TEST(StringQueryTest, PrefixSuffixAndCharacterQueries) {
  const TString text(u"Hello World");
  EXPECT_TRUE(text.StartsWith(TString(u"Hello")));
  EXPECT_FALSE(text.StartsWith(TString(u"hello")));
  EXPECT_TRUE(text.StartsWithNoCase(TString(u"hELLO")));
  EXPECT_TRUE(text.EndsWith(TString(u"World")));
  EXPECT_TRUE(text.EndsWithNoCase(TString(u"WORLD")));
  // An empty prefix does not count as a match, unlike in the standard library's starts_with, so
  // callers cannot rely on it being trivially true.
  EXPECT_FALSE(text.StartsWith(TString()));
  EXPECT_FALSE(TString().StartsWith(TString(u"a")));
  EXPECT_FALSE(TString(u"ab").StartsWith(TString(u"abc")));
  EXPECT_FALSE(TString(u"ab").EndsWith(TString(u"zab")));
  EXPECT_TRUE(text.StartsWithCharNoCase(u'h'));
  EXPECT_FALSE(TString().StartsWithCharNoCase(u'h'));
  EXPECT_TRUE(text.EndsWithChar(u'd'));
  EXPECT_FALSE(TString().EndsWithChar(0));
  EXPECT_EQ(text.CountChar(u'o'), 2);
  // Matches do not overlap: the scan goes on behind a hit, so "aaaa" holds "aa" twice, not three
  // times.
  EXPECT_EQ(TString(u"aaaa").CountOccurrences(TString(u"aa")), 2);
  EXPECT_EQ(text.CountOccurrences(TString()), 0);
  // Case folding is not limited to ASCII.
  EXPECT_TRUE(TString(u"ÄRGER").StartsWithNoCase(TString(u"är")));
  EXPECT_TRUE(TString(u"ΣΟΦΊΑ").EndsWithNoCase(TString(u"φία")));
}

TEST(StringQueryTest, WhiteSpaceAsciiAndLines) {
  EXPECT_TRUE(TString().IsWhiteSpace());
  EXPECT_TRUE(TString(u" \t\r\n").IsWhiteSpace());
  EXPECT_TRUE(TString(u"\u00a0\u2003").IsWhiteSpace());
  EXPECT_FALSE(TString(u" a ").IsWhiteSpace());
  EXPECT_TRUE(TString(u"~").IsAscii());
  // The limit is 126, not 127: the delete character counts as outside.
  EXPECT_FALSE(TString(u"\u007f").IsAscii());
  EXPECT_FALSE(TString(u"é").IsAscii());

  struct TCase {
    const char16_t* mText;
    int mLines;
  };
  // The count is line breaks plus one, with CR LF taken as a single break: a text of two CR LF
  // pairs has 3 lines, and the empty text has 1.
  const TCase cases[] = {{u"", 1}, {u"a", 1}, {u"a\r\n", 2}, {u"a\rb\nc", 3}, {u"\n\n", 3}, {u"\r\n\r\n", 3}};
  for (const TCase& c : cases) {
    EXPECT_EQ(TString(c.mText).CountLines(), c.mLines) << TString(c.mText).ToStdString(TString::kEncodingUtf8);
  }
}

struct TFindCase {
  const char16_t* mText;
  const char16_t* mSearch;
  // In a backward search this is the highest index where a match may begin: "abc" sought from 2 in
  // "abcabc" gives 0, not 3. With exact case it may equal the length; one more, or a negative
  // start, finds nothing.
  int mStart;
  bool mBackward;
  bool mIgnoreCase;
  int mExpected;
};

TEST(StringQueryTest, FindTable) {
  const TFindCase cases[] = {
      {u"abc", u"bc", 0, false, false, 1},
      {u"abc", u"bc", 3, false, false, -1},
      {u"abc", u"a", 3, true, false, 0},
      {u"abc", u"A", 3, true, true, -1},  // case-free searches start below the length
      {u"abc", u"A", 2, true, true, 0},
      {u"abc", u"c", 3, true, false, 2},
      {u"abc", u"", 0, false, false, -1},
      {u"", u"a", 0, false, false, -1},
      {u"abc", u"a", -1, false, false, -1},
      {u"abc", u"a", 4, true, false, -1},
      {u"abcabc", u"abc", 1, false, false, 3},
      {u"abcabc", u"abc", 2, true, false, 0},
      {u"abcabc", u"abcd", 0, false, false, -1},
      {u"xxÄbc", u"äB", 0, false, true, 2},
  };
  for (const TFindCase& c : cases) {
    const TString text(c.mText);
    const TString search(c.mSearch);
    const int found = c.mIgnoreCase ? text.FindNoCase(search, c.mStart, c.mBackward)
                                    : text.Find(search, c.mStart, c.mBackward);
    EXPECT_EQ(found, c.mExpected) << text.ToStdString(TString::kEncodingUtf8) << " / " << search.ToStdString(TString::kEncodingUtf8) << " from " << c.mStart
                                  << (c.mBackward ? " backward" : "") << (c.mIgnoreCase ? " no case" : "");
  }
}

TEST(StringQueryTest, LongSearchesAgreeWithThePlainScan) {
  // Texts above 256 units switch to a skip-table search: it must find what a plain scan finds,
  // for patterns inside and outside the 8-bit range and at every start.
  std::u16string body;
  // Steps of 7 through 26 letters meet each letter before repeating, giving runs such as "aho" and
  // "hov", while "zzz" cannot occur. "needle" stands just at the end, so the search has to cross
  // the rest of the body for it.
  for (int i = 0; i < 600; ++i) {
    body += static_cast<char16_t>(u'a' + (i * 7) % 26);
    if (i % 97 == 0) {
      body += u"ŁÓDŹ";
    }
  }
  body += u"needle";
  const TString text(body.c_str());
  // Folding unit for unit keeps the length, so an index found in the folded copy is valid in text
  // as well.
  const std::u16string folded = [&] {
    std::u16string lower;
    for (char16_t c : body) {
      lower += ToLowerCase(c);
    }
    return lower;
  }();
  const char16_t* patterns[] = {u"needle", u"hov", u"ŁÓDŹ", u"dźa", u"zzz", u"aho", u"ŹA"};
  for (const char16_t* pattern : patterns) {
    const std::u16string p(pattern);
    std::u16string pFolded;
    for (char16_t c : p) {
      pFolded += ToLowerCase(c);
    }
    for (int start : {0, 1, 150, 300, 599}) {
      const std::size_t plain = body.find(p, static_cast<std::size_t>(start));
      EXPECT_EQ(text.Find(TString(pattern), start), plain == std::u16string::npos ? -1 : static_cast<int>(plain))
          << TString(pattern).ToStdString(TString::kEncodingUtf8) << " from " << start;
      const std::size_t plainNoCase = folded.find(pFolded, static_cast<std::size_t>(start));
      EXPECT_EQ(text.FindNoCase(TString(pattern), start),
                plainNoCase == std::u16string::npos ? -1 : static_cast<int>(plainNoCase))
          << "no case " << TString(pattern).ToStdString(TString::kEncodingUtf8) << " from " << start;
    }
  }
}

TEST(StringQueryTest, FindCharAndColon) {
  const TString text(u"a:b:c");
  EXPECT_EQ(text.FindChar(u':'), 1);
  EXPECT_EQ(text.FindChar(u':', 2), 3);
  EXPECT_EQ(text.FindChar(u':', 4, true), 3);
  // A backward search may start at the length, 5; a start of 6 or of -1 gives -1.
  EXPECT_EQ(text.FindChar(u':', 5, true), 3);
  EXPECT_EQ(text.FindChar(u':', 6), -1);
  EXPECT_EQ(text.FindChar(u':', -1), -1);
  EXPECT_EQ(TString().FindChar(u'a'), -1);
  EXPECT_EQ(text.FindFirstColon(), 1);
  EXPECT_EQ(TString(u"abc").FindFirstColon(), -1);
}

struct TSubStringCase {
  int mFrom;
  int mTo;
  const char16_t* mExpected;
};

TEST(StringQueryTest, SubStringAndViewTable) {
  // -1 as the end means up to the end, but -1 as the start is clamped to 0, so (-1, 2) gives "ab"
  // and (1, -1) gives "bc". An end beyond the text is clamped, and a range that is reversed or
  // begins behind the text is empty.
  const TString abc(u"abc");
  const TSubStringCase cases[] = {
      {0, -1, u"abc"}, {-5, 1000, u"abc"}, {3, 5, u""}, {4, 5, u""}, {1, 2, u"b"},
      {-1, 2, u"ab"},  {2, 1, u""},        {0, 0, u""}, {1, -1, u"bc"},
  };
  for (const TSubStringCase& c : cases) {
    EXPECT_EQ(abc.SubString(c.mFrom, c.mTo), c.mExpected) << c.mFrom << ".." << c.mTo;
    // A view borrows the units of abc without a terminator of its own, so the count must travel
    // with the pointer, and abc must outlive the view unchanged.
    const TString::TView view = abc.View(c.mFrom, c.mTo);
    EXPECT_EQ(TString(view.mUnits, view.mCount), c.mExpected) << c.mFrom << ".." << c.mTo;
    if (view.mCount == 0) {
      EXPECT_EQ(view.mUnits, nullptr);
    } else {
      EXPECT_GE(view.mUnits, abc.Chars());  // points into the buffer
    }
  }
  EXPECT_EQ(TString().SubString(0, 1), u"");
}

// ---- building

struct TSplitCase {
  const char16_t* mText;
  std::vector<const char16_t*> mPieces;
};

TEST(StringBuildTest, SplitTables) {
  // n separators give n + 1 pieces, empty ones included: "a,,b," has three commas and four pieces,
  // and the empty text is one empty piece.
  const TSplitCase atComma[] = {
      {u"a,,b,", {u"a", u"", u"b", u""}},
      {u"", {u""}},
      {u",", {u"", u""}},
      {u"abc", {u"abc"}},
  };
  for (const TSplitCase& c : atComma) {
    TStringDeque expected;
    for (const char16_t* piece : c.mPieces) {
      expected.push_back(TString(piece));
    }
    const TStringDeque actual = TString(c.mText).SplitAtChar(u',');
    EXPECT_TRUE(StringDequesEqual(actual, expected)) << Describe(actual);
  }

  EXPECT_TRUE(StringDequesEqual(TString(u"x\r\ny\rz\n").SplitLines(), Deque({u"x", u"y", u"z", u""})));
  EXPECT_TRUE(StringDequesEqual(TString(u"\n").SplitLines(), Deque({u"", u""})));
  EXPECT_TRUE(StringDequesEqual(TString(u"a;b c").SplitAtAnyOf(u"; ", 2), Deque({u"a", u"b", u"c"})));
  // After the first two dashes of the three are taken, the third begins the last piece.
  EXPECT_TRUE(StringDequesEqual(TString(u"a--b---c").SplitAtString(TString(u"--")), Deque({u"a", u"b", u"-c"})));
  EXPECT_TRUE(StringDequesEqual(TString(u"--").SplitAtString(TString(u"--")), Deque({u"", u""})));
}

TEST(StringBuildTest, JoinAndRepeat) {
  EXPECT_EQ(TString::Join(Deque({u"a", u"b", u"c"}), TString(u", ")), u"a, b, c");
  const TString joined = TString::Join(Deque({u"ab", u"cd"}), TString());
  EXPECT_EQ(joined, u"abcd");
  EXPECT_EQ(joined.Capacity(), 5);  // one buffer of exactly the total length
  EXPECT_TRUE(TString::Join(Deque({u"", u""}), TString()).IsSharedEmptyBuffer());
  EXPECT_TRUE(TString::Join(TStringDeque(), TString(u",")).IsEmpty());
  EXPECT_EQ(TString::Join(Deque({u"", u""}), TString(u"-")), u"-");

  EXPECT_EQ(RepeatString(TString(u"ab"), 3), u"ababab");
  EXPECT_TRUE(RepeatString(TString(u"ab"), 0).IsEmpty());
}

TEST(StringBuildTest, ConcatenationOperators) {
  const TString left(u"left");
  EXPECT_EQ(left + TString(u"-right"), u"left-right");
  EXPECT_EQ(u"pre-" + left, u"pre-left");
  EXPECT_EQ(left + u"-post", u"left-post");
  EXPECT_EQ(TString(u"a") + TString(u"b") + u"c", u"abc");
  EXPECT_EQ(left, u"left");
}

TEST(StringBuildTest, NarrowConstructorTakesSevenBitText) {
  EXPECT_EQ(TString("plain 7-bit"), u"plain 7-bit");
  EXPECT_EQ(TString("12.5"), "12.5");
}

// ---- editing

TEST(StringEditTest, InsertEraseAndSet) {
  TString text(u"ace");
  text.Insert(1, u"b");
  text.Insert(3, TString(u"d"));
  text.Insert(0, u"");
  EXPECT_EQ(text, u"abcde");
  text.Insert(5, u"f");
  EXPECT_EQ(text, u"abcdef");
  text.EraseAt(0);
  EXPECT_EQ(text, u"bcdef");
  // The end is exclusive: c and d go. Equal ends, as in the next call, erase nothing.
  text.Erase(1, 3);
  EXPECT_EQ(text, u"bef");
  text.Erase(1, 1);
  EXPECT_EQ(text, u"bef");
  text.SetCharAt(2, u'F');
  EXPECT_EQ(text, u"beF");

  // Inserting a string into itself.
  TString self(u"xy");
  self.Insert(1, self);
  EXPECT_EQ(self, u"xxyy");
  TString roomy(u"0123456789");
  roomy.Erase(2, 10);
  // The buffer still has room for 10 units, so the insert can happen in place while its source
  // points into the units being shifted; a simple shift and copy would read moved units. The right
  // result is "0", "01", "1".
  roomy.Insert(1, roomy.Chars());
  EXPECT_EQ(roomy, u"0011");
  // A grown text that must grow again for a copy of itself: the old units are read before
  // they go.
  TString grown;
  for (int i = 0; i < 10; ++i) {
    grown.Append(TString(u"0123"));
  }
  // Preconditions of the case: 40 units fit, but the 80 after the insert need 81 with the
  // terminator, so the buffer has to be replaced.
  ASSERT_GT(grown.Capacity(), 40);
  ASSERT_LT(grown.Capacity(), 81);
  grown.Insert(4, grown.Chars());
  EXPECT_EQ(grown, RepeatString(TString(u"0123"), 20));
}

struct TReplaceCase {
  const char16_t* mText;
  const char16_t* mSearch;
  const char16_t* mReplacement;
  bool mIgnoreCase;
  const char16_t* mExpected;
};

TEST(StringEditTest, ReplaceAllTable) {
  // Inserted text is not searched again: replacing "a" by "aa" in "aaa" gives six units and ends,
  // and "aaaa" with "aa" to "a" gives "aa", not "a".
  const TReplaceCase cases[] = {
      {u"aaa", u"a", u"aa", false, u"aaaaaa"},
      {u"abab", u"ab", u"", false, u""},
      {u"aXbxc", u"x", u"-", false, u"aXb-c"},
      {u"aXbxc", u"x", u"-", true, u"a-b-c"},
      {u"aXbxc", u"X", u"", true, u"abc"},
      {u"aaaa", u"aa", u"a", false, u"aa"},
      {u"abc", u"abc", u"abc", false, u"abc"},
      {u"", u"a", u"b", false, u""},
      {u"ÄäA", u"ä", u"e", true, u"eeA"},
  };
  for (const TReplaceCase& c : cases) {
    TString text(c.mText);
    if (c.mIgnoreCase) {
      text.ReplaceAllNoCase(TString(c.mSearch), TString(c.mReplacement));
    } else {
      text.ReplaceAll(TString(c.mSearch), TString(c.mReplacement));
    }
    EXPECT_EQ(text, c.mExpected) << TString(c.mText).ToStdString(TString::kEncodingUtf8);
  }
}

TEST(StringEditTest, ReplaceAndRemoveFirstAndLast) {
  TString text(u"one two one two");
  text.ReplaceFirst(TString(u"one"), TString(u"1"));
  EXPECT_EQ(text, u"1 two one two");
  text.RemoveLast(TString(u"two"));
  EXPECT_EQ(text, u"1 two one ");
  text.RemoveFirst(TString(u"two "));
  EXPECT_EQ(text, u"1 one ");
  text.RemoveFirstNoCase(TString(u"ONE"));
  EXPECT_EQ(text, u"1  ");
  TString mixed(u"Ab ab AB");
  mixed.RemoveLastNoCase(TString(u"ab"));
  EXPECT_EQ(mixed, u"Ab ab ");
  mixed.RemoveAllNoCase(TString(u"AB"));
  EXPECT_EQ(mixed, u"  ");
  TString all(u"x-x-x");
  all.RemoveAll(TString(u"-"));
  EXPECT_EQ(all, u"xxx");
  TString self(u"abc");
  // The search text is the object being changed, so it must be read before the buffer is
  // rewritten.
  self.ReplaceAll(self, TString(u"z"));
  EXPECT_EQ(self, u"z");
}

TEST(StringEditTest, CharacterEdits) {
  TString text(u"a\r\nb\tc");
  text.ReplaceLineBreaksWithSpaces();
  EXPECT_EQ(text, u"a  b\tc");
  // A tab becomes a fixed three spaces, not a jump to the next tab stop: after four units a stop
  // at 6 would have given two.
  text.ExpandTabs(3);
  EXPECT_EQ(text, u"a  b   c");
  text.ReplaceChar(u' ', u'_');
  EXPECT_EQ(text, u"a__b___c");
  TString shared(text);
  shared.ReplaceChar(u'_', u'_');
  EXPECT_EQ(shared.Buffer(), text.Buffer());
  TString empty;
  // The terminator must not match a search for 0; a write there would damage the buffer that empty
  // strings share.
  empty.ReplaceChar(0, u'x');
  EXPECT_TRUE(empty.IsSharedEmptyBuffer());

  TString cased(u"Größe Ωmega");
  cased.ToUpper();
  // Simple case mappings, one unit for one: ß has no single upper-case unit.
  EXPECT_EQ(cased, u"GRÖßE ΩMEGA");
  cased.ToLower();
  EXPECT_EQ(cased, u"größe ωmega");
  TString noBuffer;
  noBuffer.ToLower();
  EXPECT_TRUE(noBuffer.IsSharedEmptyBuffer());
}

struct TTrimCase {
  const char16_t* mText;
  const char16_t* mLeft;
  const char16_t* mRight;
  const char16_t* mBoth;
};

TEST(StringEditTest, TrimTable) {
  // TrimLeft and TrimRight leave inner units alone, whereas Trim also rewrites them: the tab
  // between a and b survives the first two and comes out of Trim as two spaces.
  const TTrimCase cases[] = {
      {u"\ta\tb ", u"a\tb ", u"\ta\tb", u"a  b"},
      {u"   ", u"", u"", u""},
      {u"", u"", u"", u""},
      {u"x", u"x", u"x", u"x"},
      {u"\u00a0x\u2003", u"x\u2003", u"\u00a0x", u"x"},
      {u" \r\nx\r\n ", u"x\r\n ", u" \r\nx", u"x"},
  };
  for (const TTrimCase& c : cases) {
    TString left(c.mText), right(c.mText), both(c.mText);
    left.TrimLeft();
    right.TrimRight();
    both.Trim();
    EXPECT_EQ(left, c.mLeft) << TString(c.mText).ToStdString(TString::kEncodingUtf8);
    EXPECT_EQ(right, c.mRight) << TString(c.mText).ToStdString(TString::kEncodingUtf8);
    EXPECT_EQ(both, c.mBoth) << TString(c.mText).ToStdString(TString::kEncodingUtf8);
  }
}

TEST(StringEditTest, EditsNeverChangeOtherHoldersOfTheBuffer) {
  // Holds leading spaces, a trailing tab, an S, an e and upper-case letters, so the trimming, case
  // and replacing edits below find something to change.
  const TString original(u"  Some Text\t");
  using TEdit = void (*)(TString&);
  const TEdit edits[] = {
      [](TString& s) { s.Trim(); },
      [](TString& s) { s.TrimRight(); },
      [](TString& s) { s.ToLower(); },
      [](TString& s) { s.Clear(); },
      [](TString& s) { s.EraseAt(0); },
      [](TString& s) { s.Erase(0, 3); },
      [](TString& s) { s.ReplaceChar(u'S', u's'); },
      [](TString& s) { s.ReplaceAll(TString(u"e"), TString(u"E")); },
      [](TString& s) { s.Insert(1, u"x"); },
  };
  for (TEdit edit : edits) {
    // A new copy for each round, so every edit starts on a buffer that original holds as well.
    TString copy(original);
    edit(copy);
    EXPECT_EQ(original, u"  Some Text\t");
  }
}

}  // namespace
