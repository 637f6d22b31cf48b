/*
 * Checks that numbers turn into text and back by printf-style formats, whatever locale the calling
 * thread uses. Many tests run a table of cases through one conversion and compare the text, or the
 * value and the success flag, with the expected ones. Common values such as 0, 1 and true come
 * from a table of constant strings that the fixture builds before a test and releases after it;
 * one test runs without the table and sees plainer texts. Reading is checked through the
 * format-driven scanner and through a direct reader for plain byte text, and the two must agree
 * bit for bit.
 */
#include "base/text/ConstantStrings.h"
#include "base/text/NumberFormatting.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#if defined(LUMBO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::u16string FormattedUnits(const TString& text) { return std::u16string(text.Chars()); }

// The constant table as the process-wide start-up builds it.
class NumberFormattingTest : public ::testing::Test {
 protected:
  void SetUp() override { InitConstantStrings(); }
  void TearDown() override { ReleaseConstantStrings(); }
};

constexpr float kFloatInf = std::numeric_limits<float>::infinity();
constexpr double kDoubleInf = std::numeric_limits<double>::infinity();

TEST_F(NumberFormattingTest, FormatsFloatsAndDoubles) {
  struct TCase {
    // Narrowed to float for the float cases, so 0.1 shows the float's nine digits, 0.100000001.
    double mValue;
    bool mIsDouble;
    const char16_t* mFormat;  // null: the default format
    const char16_t* mExpected;
  };
  // With the default format, 0, 0.5 and 1 take fixed texts: 1.0 gives "1.0", while 2.0 goes
  // through the format and gives "2". Negative zero equals zero and loses its sign. An explicit
  // format bypasses the fixed texts, so 1.0 with "%.9g" gives "1", but infinity keeps its own text
  // even then.
  const TCase cases[] = {
      {0.5, false, nullptr, u"0.5"},
      {0.25, false, nullptr, u"0.25"},
      {-0.0, false, nullptr, u"0.0"},
      {0.0, false, nullptr, u"0.0"},
      {1.0, false, nullptr, u"1.0"},
      {2.0, false, nullptr, u"2"},
      {1.0, false, u"%.3f", u"1.000"},
      {0.1, false, nullptr, u"0.100000001"},
      {1e20, false, nullptr, u"1.00000002e+20"},
      {-123.456, false, u"%.2f", u"-123.46"},
      {3.0, false, u"%.1f dB", u"3.0 dB"},
      {0.5, false, u"%g", u"0.5"},
      {std::nan(""), false, nullptr, u"NaN"},
      {kFloatInf, false, nullptr, u"INF"},
      {-kFloatInf, false, u"%.3f", u"-INF"},
      {0.1, true, nullptr, u"0.10000000000000001"},
      {1.0, true, nullptr, u"1.0"},
      {0.5, true, nullptr, u"0.5"},
      {1.0, true, u"%.9g", u"1"},
      {1e300, true, nullptr, u"1.0000000000000001e+300"},
      {std::nan(""), true, nullptr, u"NaN"},
      {-kDoubleInf, true, nullptr, u"-INF"},
      // A conversion for the other kind of number, or for no number, is literal text.
      {1.5, false, u"%d", u"%d"},
      {1.5, true, u"%s and %.1f", u"%s and 1.5"},
      {1.5, true, u"%.1f%%", u"1.5%"},
      {1.5, true, u"%Lg", u"1.5"},
  };
  for (const TCase& c : cases) {
    // A null format calls the overload without a format argument instead of passing an empty one.
    const TString result =
        c.mIsDouble ? (c.mFormat ? DoubleToString(c.mValue, TString(c.mFormat)) : DoubleToString(c.mValue))
                    : (c.mFormat ? FloatToString(static_cast<float>(c.mValue), TString(c.mFormat))
                                 : FloatToString(static_cast<float>(c.mValue)));
    EXPECT_EQ(FormattedUnits(result), c.mExpected) << c.mValue << (c.mIsDouble ? " double" : " float");
  }
}

TEST_F(NumberFormattingTest, FormatsIntegers) {
  struct TCase {
    int64_t mValue;
    int mKind;  // 0 int, 1 long, 2 unsigned long, 3 uint64
    const char16_t* mFormat;
    const char16_t* mExpected;
  };
  // The width counts the sign, so -1 with %03d gives -01. Length modifiers narrow the value before
  // printing: -1 with %hhu keeps eight one bits and gives 255. Conversions that do not fit an
  // integer, such as %s, %n, %.2f or one with a star width, stay as literal text, and the search
  // goes on behind them: 3 with %n%d gives %n3.
  const TCase cases[] = {
      {-1, 0, u"%d", u"-1"},
      {-1, 0, u"%03d", u"-01"},
      {42, 0, u"%d", u"42"},
      {INT_MIN, 0, u"%d", u"-2147483648"},
      {7, 0, u"%5d", u"    7"},
      {-7, 0, u"%-4d|", u"-7  |"},
      {255, 0, u"%X", u"FF"},
      {255, 0, u"%#x", u"0xff"},
      {8, 0, u"%o", u"10"},
      {-1, 0, u"%u", u"4294967295"},
      {-1, 0, u"%hhu", u"255"},
      {65, 0, u"%lld", u"65"},
      {3, 0, u"%d dB", u"3 dB"},
      {3, 0, u"\u00B1%d\u00B0", u"\u00B13\u00B0"},
      // Only the first conversion that fits the value is one.
      {3, 0, u"%d and %d", u"3 and %d"},
      {3, 0, u"%s", u"%s"},
      {3, 0, u"%n%d", u"%n3"},
      {3, 0, u"%*d", u"%*d"},
      {3, 0, u"%.2f", u"%.2f"},
      {3, 0, u"100%", u"100%"},
      {-1, 1, u"%ld", u"-1"},
      {-9000000000, 1, u"%ld", u"-9000000000"},
      {1, 2, u"%lu", u"1"},
      {4000000000, 2, u"%lu", u"4000000000"},
      {0, 3, u"%llu", u"0"},
      {-1, 3, u"%llu", u"18446744073709551615"},
      {-1, 3, u"%lld", u"-1"},
  };
  for (const TCase& c : cases) {
    const TString format(c.mFormat);
    TString result;
    // The signed table value is converted to the type under test: -1 becomes the largest 64-bit
    // unsigned number, printed as 18446744073709551615 by %llu and as -1 by %lld.
    switch (c.mKind) {
      case 0:
        result = IntToString(static_cast<int32_t>(c.mValue), format);
        break;
      case 1:
        result = LongToString(static_cast<long>(c.mValue), format);
        break;
      case 2:
        result = ULongToString(static_cast<unsigned long>(c.mValue), format);
        break;
      default:
        result = UInt64ToString(static_cast<uint64_t>(c.mValue), format);
        break;
    }
    EXPECT_EQ(FormattedUnits(result), c.mExpected) << c.mValue << " with " << format.CString();
  }
  EXPECT_EQ(FormattedUnits(FormatInt(1, TString(u"%d"))), u"1");
  EXPECT_EQ(FormattedUnits(IntToString(123)), u"123");
  EXPECT_EQ(FormattedUnits(UInt64ToString(UINT64_MAX)), u"18446744073709551615");
}

TEST_F(NumberFormattingTest, LongOutputIsCutToTheBuffer) {
  const TString longFormat = RepeatString(TString(u"x"), 300) + u"%d";
  // 300 letters plus one digit would need 301 units. The cut falls at 255, so the digit itself is
  // lost.
  EXPECT_EQ(IntToString(5, longFormat).Length(), 255);
  EXPECT_EQ(FloatToString(1e38f, TString(u"%.250f")).Length(), 255);
  // 1e300 has 301 digits before the point and 300 behind it, 602 units in all, cut at 511.
  EXPECT_EQ(DoubleToString(1e300, TString(u"%.300f")).Length(), 511);
  EXPECT_EQ(UInt64ToString(5, RepeatString(TString(u"y"), 600) + u"%llu").Length(), 511);
  // The cut takes the end, so the leading digits remain: those of the float nearest to 1e38, which
  // lies slightly below it.
  EXPECT_EQ(FloatToString(1e38f, TString(u"%.250f")).SubString(0, 10), TString(u"9999999680"));
}

TEST_F(NumberFormattingTest, FastPathsShareTheConstantsAndAllocateNothing) {
  // The texts needed below are made before the first reading of the allocation count, since making
  // a string may allocate.
  const TString one = IntToString(1);
  const TString oneText(u"1");
  const TString half(u"0.5");
  const TString trueText(u"true");
  const TString floatFormat = DefaultFloatPrintFormat();
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // Comparing buffers rather than texts shows that the result shares the constant's storage; equal
  // text in a new buffer would fail.
  EXPECT_EQ(IntToString(-1).Buffer(), ConstantValue(EConstantValue::kMinusOne).Buffer());
  EXPECT_EQ(IntToString(0).Buffer(), ConstantValue(EConstantValue::kZero).Buffer());
  EXPECT_EQ(LongToString(1).Buffer(), ConstantValue(EConstantValue::kOne).Buffer());
  EXPECT_EQ(ULongToString(0).Buffer(), ConstantValue(EConstantValue::kZero).Buffer());
  EXPECT_EQ(UInt64ToString(1).Buffer(), ConstantValue(EConstantValue::kOne).Buffer());
  EXPECT_EQ(FloatToString(0.5f).Buffer(), ConstantValue(EConstantValue::kZeroPointFive).Buffer());
  EXPECT_EQ(DoubleToString(0.0).Buffer(), ConstantValue(EConstantValue::kZeroPointZero).Buffer());
  EXPECT_EQ(BoolToString(true).Buffer(), ConstantValue(EConstantValue::kTrue).Buffer());
  EXPECT_EQ(FloatToString(std::nanf("")).Buffer(), ConstantValue(EConstantValue::kNaN).Buffer());
  int32_t i = 0;
  EXPECT_TRUE(StringToInt(i, oneText));
  EXPECT_EQ(i, 1);
  float f = 0;
  EXPECT_TRUE(StringToFloat(f, half, floatFormat));
  EXPECT_EQ(f, 0.5f);
  bool b = false;
  EXPECT_TRUE(StringToBool(b, trueText));
  EXPECT_TRUE(b);
  // Everything since the first reading, the passing checks included, must have allocated nothing
  // on this thread.
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);

  // Other formats take no fast path.
  EXPECT_NE(LongToString(1, TString(u"%d")).Buffer(), one.Buffer());
  EXPECT_EQ(FormattedUnits(LongToString(1, TString(u"%d"))), u"1");
}

TEST(NumberFormattingBeforeStartUpTest, WorksWithoutTheConstantTable) {
  // This test has no fixture, so no SetUp builds the table. The check stops it if the table
  // exists, since the results below would then differ: 0 would read "0.0" instead of "0".
  ASSERT_FALSE(ConstantValuesReady());
  EXPECT_EQ(FormattedUnits(DoubleToString(std::nan(""))), u"NaN");
  EXPECT_EQ(FormattedUnits(FloatToString(-kFloatInf)), u"-INF");
  // Without the table the fast-path texts are not used: printf writes 0 and 1 plainly.
  EXPECT_EQ(FormattedUnits(FloatToString(0.0f)), u"0");
  EXPECT_EQ(FormattedUnits(DoubleToString(1.0)), u"1");
  EXPECT_EQ(FormattedUnits(IntToString(-1)), u"-1");
  EXPECT_EQ(FormattedUnits(BoolToString(false)), u"false");
  EXPECT_EQ(FormattedUnits(DefaultIntFormat()), u"%d");
  EXPECT_EQ(FormattedUnits(DefaultFloatDisplayFormat()), u"%.3f");
  bool b = false;
  // "YES" still reads as true, through the case-free comparison.
  EXPECT_TRUE(StringToBool(b, TString(u"YES")));
  EXPECT_TRUE(b);
  int32_t i = 5;
  EXPECT_TRUE(StringToInt(i, TString(u"1")));
  EXPECT_EQ(i, 1);
  float f = 0;
  EXPECT_TRUE(StringToFloat(f, TString(u"inf")));
  EXPECT_EQ(f, kFloatInf);
}

TEST_F(NumberFormattingTest, ConstantTableLifecycle) {
  EXPECT_TRUE(ConstantValuesReady());
  EXPECT_TRUE(ConstantFormatsReady());
  // Listed in the order of the enumerators. The loop runs to kCount, so a new enumerator needs its
  // text at the same position here, or the index would run past the array.
  const char16_t* formats[] = {u"%d",   u"%ld", u"%lld", u"%u",  u"%lu",   u"%llu", u"%f",
                               u"%.3f", u"%g",  u"%.9g", u"%lf", u"%.3lf", u"%lg",  u"%.17lg"};
  for (int i = 0; i < static_cast<int>(EConstantFormat::kCount); ++i) {
    EXPECT_EQ(FormattedUnits(ConstantFormat(static_cast<EConstantFormat>(i))), formats[i]);
  }
  const char16_t* values[] = {u"-1",  u"0",   u"1",  u"YES", u"NO",  u"true", u"false", u"0.0",
                              u"0.5", u"1.0", u"$M", u"%s",  u"INF", u"-INF", u"NaN"};
  for (int i = 0; i < static_cast<int>(EConstantValue::kCount); ++i) {
    EXPECT_EQ(FormattedUnits(ConstantValue(static_cast<EConstantValue>(i))), values[i]);
  }
  const TString held = ConstantValue(EConstantValue::kTrue);
  ReleaseConstantStrings();
  EXPECT_FALSE(ConstantValuesReady());
  EXPECT_FALSE(ConstantFormatsReady());
  // A copy handed out before keeps its text.
  EXPECT_EQ(FormattedUnits(held), u"true");
  // held still owns its buffer, so a different address means the request after the release no
  // longer hands out the old table's string.
  EXPECT_NE(ConstantValue(EConstantValue::kTrue).Buffer(), held.Buffer());
  // Builds the table again so that TearDown releases one that exists.
  InitConstantStrings();
}

TEST_F(NumberFormattingTest, ParsesBooleans) {
  struct TCase {
    const char16_t* mText;
    bool mParsed;
    bool mValue;
  };
  const TCase cases[] = {
      {u"true", true, true},   {u"YES", true, true},    {u"TRUE", true, true},    {u"yEs", true, true},
      {u"1", true, true},      {u"false", true, false}, {u"NO", true, false},     {u"No", true, false},
      {u"FALSE", true, false}, {u"0", true, false},     {u"maybe", false, false}, {u" true", false, false},
      {u"", false, false},     {u"2", false, false},    {u"truex", false, false},
  };
  for (const TCase& c : cases) {
    // Runs each case from both start values: with one alone, a failed parse that wrote that same
    // value would go unnoticed.
    for (const bool start : {false, true}) {
      bool value = start;
      EXPECT_EQ(StringToBool(value, TString(c.mText)), c.mParsed) << FormattedUnits(TString(c.mText)).size();
      EXPECT_EQ(value, c.mParsed ? c.mValue : start);
    }
  }
}

TEST_F(NumberFormattingTest, ParsesIntegers) {
  struct TCase {
    const char16_t* mText;
    const char16_t* mFormat;
    bool mParsed;
    int32_t mValue;
  };
  // A conversion narrower than int cuts the value: 300 with %hhd keeps the low eight bits, 300 -
  // 256 = 44. 4294967295 read by %u has all 32 bits set and lands in the int as -1. Literal text
  // in the format must match, as in id=%d, and text after the number is ignored. Formats without
  // an integer conversion fail.
  const TCase cases[] = {
      {u"1", u"%d", true, 1},      {u"-1", u"%d", true, -1},         {u" 7", u"%d", true, 7},
      {u"12abc", u"%d", true, 12}, {u"+15", u"%d", true, 15},        {u"-2147483648", u"%d", true, INT_MIN},
      {u"x", u"%d", false, 0},     {u"", u"%d", false, 0},           {u"1F", u"%x", true, 31},
      {u"0x1f", u"%x", true, 31},  {u"4294967295", u"%u", true, -1}, {u"300", u"%hhd", true, 44},
      {u"5", u"%lld", true, 5},    {u"id=42", u"id=%d", true, 42},   {u"7", u"%s", false, 0},
      {u"7", u"%g", false, 0},
  };
  for (const TCase& c : cases) {
    // No case expects 99, so finding it afterwards means the failed parse left the variable alone.
    int32_t value = 99;
    EXPECT_EQ(StringToInt(value, TString(c.mText), TString(c.mFormat)), c.mParsed)
        << TString(c.mText).CString() << " with " << TString(c.mFormat).CString();
    EXPECT_EQ(value, c.mParsed ? c.mValue : 99) << TString(c.mText).CString();
  }
}

TEST_F(NumberFormattingTest, ParsesFloatsAndDoubles) {
  struct TCase {
    const char16_t* mText;
    bool mParsed;
    double mValue;  // NaN: expect NaN
  };
  // A comma is read as the decimal point, so 0,5 gives 0.5. Text after the number is ignored, and
  // infinity and NaN are accepted in differing letter case.
  const TCase cases[] = {
      {u"0.5", true, 0.5},
      {u"0.0", true, 0.0},
      {u"1.0", true, 1.0},
      {u"inf", true, kDoubleInf},
      {u"Infinity", true, kDoubleInf},
      {u"-inf", true, -kDoubleInf},
      {u"-INFINITY", true, -kDoubleInf},
      {u"nan", true, std::nan("")},
      {u"NaN", true, std::nan("")},
      {u"0,5", true, 0.5},
      {u"-2.5e-3", true, -2.5e-3},
      {u" 1e3", true, 1000.0},
      {u"3.25 dB", true, 3.25},
      {u"abc", false, 0},
      {u"", false, 0},
  };
  for (const TCase& c : cases) {
    float f = 7.0f;
    double d = 7.0;
    const TString text(c.mText);
    EXPECT_EQ(StringToFloat(f, text), c.mParsed) << text.CString();
    EXPECT_EQ(StringToDouble(d, text), c.mParsed) << text.CString();
    if (!c.mParsed) {
      EXPECT_EQ(f, 7.0f);
      EXPECT_EQ(d, 7.0);
    } else if (std::isnan(c.mValue)) {
      // NaN is unequal even to itself, so the comparison used for the other values could not
      // confirm it.
      EXPECT_TRUE(std::isnan(f) && std::isnan(d)) << text.CString();
    } else {
      EXPECT_EQ(f, static_cast<float>(c.mValue)) << text.CString();
      EXPECT_EQ(d, c.mValue) << text.CString();
    }
  }
  float f = 7.0f;
  // The text is a number, but %d is no conversion for a float, so the call fails and leaves f
  // alone.
  EXPECT_FALSE(StringToFloat(f, TString(u"1.5"), TString(u"%d")));
  EXPECT_EQ(f, 7.0f);
  double d = 0;
  EXPECT_TRUE(StringToDouble(d, TString(u"0.10000000000000001")));
  EXPECT_EQ(d, 0.1);
  // "%g" reads a float, even into a double.
  EXPECT_TRUE(StringToDouble(d, TString(u"0.1"), TString(u"%g")));
  // 0.1f widened to double is about 0.1000000015, not the double nearest to 0.1.
  EXPECT_EQ(d, static_cast<double>(0.1f));
}

TEST_F(NumberFormattingTest, StoredTextsReadBackExactly) {
  // Nine significant digits identify any float and seventeen any double, so the default formats
  // lose nothing. Both lists include the extremes: the largest finite value and the smallest
  // subnormal one.
  for (const float value :
       {0.1f, 1.0f / 3.0f, -123456.789f, 1e-30f, 3.4028235e38f, 1.17549435e-38f, 1e-45f}) {
    float back = 0;
    ASSERT_TRUE(StringToFloat(back, FloatToString(value)));
    EXPECT_EQ(back, value) << FloatToString(value).CString();
  }
  for (const double value : {0.1, 1.0 / 3.0, -123456.789e100, 1e-300, 1.7976931348623157e308, 5e-324}) {
    double back = 0;
    ASSERT_TRUE(StringToDouble(back, DoubleToString(value)));
    EXPECT_EQ(back, value) << DoubleToString(value).CString();
  }
}

// A locale whose decimal point is ','. When the system has none installed, one is built
// from the system's locale sources into a temporary folder (package "locales").
locale_t NewDecimalCommaLocale() {
  // An installed locale needs no build. Either way the caller owns the result and ends it with
  // freelocale; null means that neither way worked.
  if (const locale_t installed = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr))) {
    return installed;
  }
  // The process number in the name keeps test processes that run at the same time out of each
  // other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumbo-locales-" + std::to_string(getpid()));
  // Compiles the locale into a subfolder bearing the name that newlocale looks up below. Error
  // output is dropped; a failure shows in the exit status.
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' 2>/dev/null";
  locale_t built = nullptr;
  // With an error code passed in, the file system calls report failure instead of throwing.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (std::system(command.c_str()) == 0) {
    const char* previous = std::getenv("LOCPATH");
    // Copied because setenv below may invalidate the text getenv returned. Afterwards previous
    // only tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    setenv("LOCPATH", folder.c_str(), 1);
#if defined(LUMBO_ADDRESS_SANITIZER)
    // The C library keeps the locale path it read from LOCPATH for good.
    __lsan_disable();
#endif
    // Must run while LOCPATH names the new folder, since the C library looks there for the locale.
    built = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
#if defined(LUMBO_ADDRESS_SANITIZER)
    // Switched on again at once, so that leak checks leave out nothing but the allocations of this
    // one call.
    __lsan_enable();
#endif
    // A variable that was unset is unset again, not left as an empty text, which is a different
    // state.
    if (previous) {
      setenv("LOCPATH", saved.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }
  // Comes after newlocale has loaded the files, and runs when the build failed too.
  std::filesystem::remove_all(folder, ignored);
  return built;
}

// The texts are those of the "C" locale whatever locale the calling thread uses, and the
// thread's locale is left as it was.
// The plain forms read from bytes give what the scanner gives for the same text, bit for bit;
// every other text is left to the scanner.
TEST_F(NumberFormattingTest, PlainNumbersFromBytesAgreeWithTheScanner) {
  struct TPlainCase {
    const char* mText;
    bool mPlainInt;    // ReadPlainNumber takes it as an int
    bool mPlainFloat;  // ... as a float and as a double
  };
  // The direct reader takes an optional minus, digits, a point with digits on at least one side,
  // and an exponent. A plus sign, blanks at either end, a comma, hexadecimal and the names of
  // infinity and NaN are refused. A text with a point or an exponent is no plain int, not even
  // 1e5.
  const TPlainCase cases[] = {
      {"0", true, true},
      {"-0", true, true},
      {"42", true, true},
      {"-17", true, true},
      {"00012", true, true},
      {"2147483647", true, true},
      {"-2147483648", true, true},
      {"2147483648", false, true},  // beyond int: the scanner's own overflow rule decides
      {"0.5", false, true},
      {"-0.25", false, true},
      {".5", false, true},
      {"5.", false, true},
      {"0.00787401572", false, true},
      {"1e5", false, true},
      {"1E-5", false, true},
      {"2.5e+3", false, true},
      {"3.40282347e+38", false, true},
      {"1.17549435e-38", false, true},
      {"0.1000000000000000055511151231257827", false, true},
      {"", false, false},
      {"-", false, false},
      {" 5", false, false},
      {"5 ", false, false},
      {"+5", false, false},
      {"5x", false, false},
      {"1e", false, false},
      {"1,5", false, false},
      {"0x10", false, false},
      {"inf", false, false},
      {"-INF", false, false},
      {"NaN", false, false},
  };
  for (const TPlainCase& c : cases) {
    const TString text(c.mText);
    int32_t plainInt = 7;
    EXPECT_EQ(ReadPlainNumber(c.mText, plainInt), c.mPlainInt) << c.mText;
    if (c.mPlainInt) {
      int32_t scanned = 0;
      ASSERT_TRUE(StringToInt(scanned, text)) << c.mText;
      EXPECT_EQ(plainInt, scanned) << c.mText;
    } else {
      EXPECT_EQ(plainInt, 7) << c.mText << ": untouched";
    }
    float plainFloat = 7;
    double plainDouble = 7;
    EXPECT_EQ(ReadPlainNumber(c.mText, plainFloat), c.mPlainFloat) << c.mText;
    EXPECT_EQ(ReadPlainNumber(c.mText, plainDouble), c.mPlainFloat) << c.mText;
    if (c.mPlainFloat) {
      float scannedFloat = 0;
      double scannedDouble = 0;
      ASSERT_TRUE(StringToFloat(scannedFloat, text)) << c.mText;
      ASSERT_TRUE(StringToDouble(scannedDouble, text)) << c.mText;
      // Bytes are compared because == treats -0 and 0 as equal, and a sign lost by one of the
      // readers on the text -0 would go unnoticed.
      EXPECT_EQ(std::memcmp(&plainFloat, &scannedFloat, sizeof(float)), 0) << c.mText;
      EXPECT_EQ(std::memcmp(&plainDouble, &scannedDouble, sizeof(double)), 0) << c.mText;
    }
  }
  // Out of range for a float but not for a double: the float is left to the scanner.
  float huge = 7;
  // 1e39 lies above the largest float, about 3.4e38.
  EXPECT_FALSE(ReadPlainNumber("1e39", huge));
  double hugeDouble = 0;
  EXPECT_TRUE(ReadPlainNumber("1e39", hugeDouble));
  EXPECT_EQ(hugeDouble, 1e39);
}

// Every float a document writes ("%.9g") reads back from its bytes to the same bits.
TEST_F(NumberFormattingTest, WrittenFloatsReadBackFromBytesExactly) {
  uint32_t bits = 0x3F800000u;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps at 32 bits and the start is fixed, so each run visits the same
    // patterns.
    bits = bits * 1664525u + 1013904223u;  // a spread over all bit patterns
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // Infinity and NaN are passed over: their texts, INF and NaN, are no plain numbers.
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = FloatToString(value).ToStdString(TString::kEncodingUtf8);
    float read = 0;
    // The direct reader may refuse a subnormal value; any other finite one it must take.
    ASSERT_TRUE(ReadPlainNumber(text, read) || std::fpclassify(value) == FP_SUBNORMAL) << text;
    float scanned = 0;
    ASSERT_TRUE(StringToFloat(scanned, FloatToString(value))) << text;
    // Where the direct reader refused there is nothing to compare, but the scanner had to read the
    // text all the same.
    if (ReadPlainNumber(text, read)) {
      EXPECT_EQ(std::memcmp(&read, &scanned, sizeof(float)), 0) << text;
    }
  }
}

TEST_F(NumberFormattingTest, IgnoresTheThreadsLocale) {
  // C.UTF-8 also writes a point, so this first part mainly checks that formatting leaves the
  // thread's locale in place. The second part, with a comma, puts the text itself to the test.
  const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(utf8);
  EXPECT_EQ(FormattedUnits(FloatToString(2.5f)), u"2.5");
  EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), utf8);
  // The thread leaves the locale before it is freed, because a locale still in use must not be
  // freed.
  uselocale(previous);
  freelocale(utf8);

  const locale_t comma = NewDecimalCommaLocale();
  ASSERT_NE(comma, static_cast<locale_t>(nullptr))
      << "no locale with a decimal comma (install-deps installs 'locales')";
  const locale_t saved = uselocale(comma);
  // Makes sure the locale really writes a comma, or the checks below would pass without proving
  // anything.
  ASSERT_STREQ(nl_langinfo_l(RADIXCHAR, comma), ",");
  EXPECT_EQ(FormattedUnits(FloatToString(2.5f)), u"2.5");
  // The apostrophe flag asks for digit grouping, but the "C" locale has no grouping character, so
  // the digits run on.
  EXPECT_EQ(FormattedUnits(DoubleToString(1e6, TString(u"%'.1f"))), u"1000000.0");
  double d = 0;
  EXPECT_TRUE(StringToDouble(d, TString(u"2.25")));
  // A scanner that followed the comma locale would stop at the point and give 2.
  EXPECT_EQ(d, 2.25);
  uselocale(saved);
  freelocale(comma);
}

}  // namespace
