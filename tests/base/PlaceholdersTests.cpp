/*
 * Checks how product placeholders such as $MVersionString are expanded and how %s markers are
 * filled. The expected build text is put together from the date that the product itself reports,
 * so ProductBuildDate first takes that date out and the first test checks its form before using
 * it. Tables of input and expected text then run through the expansion and formatting functions,
 * with results compared as UTF-16 units. Texts with nothing to expand are compared by buffer
 * address instead.
 */
#include "base/text/ConstantStrings.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::u16string PlaceholderUnits(const TString& text) { return std::u16string(text.Chars()); }

std::u16string Build(const char* date) {
  const TString text(date);
  return u"V1.4.4 (Built: " + PlaceholderUnits(text) + u")";
}

// The product's build date as the compiler wrote it into the product's own file ("Dec 31 2026"):
// a build may cross midnight between that file and this one, or take one of them from the
// compiler cache of another day.
std::string ProductBuildDate() {
  const std::string text = TString(ProductBuildText()).CString();
  const std::string prefix = "V1.4.4 (Built: ";
  // The 12 are the 11 characters of the date and the closing bracket: the prefix has 15
  // characters, so a good text has 27. Any other shape gives an empty date, which the caller's
  // size check reports together with the full text.
  if (text.size() != prefix.size() + 12 || text.compare(0, prefix.size(), prefix) != 0 || text.back() != ')') {
    return "";
  }
  return text.substr(prefix.size(), 11);
}

TEST(PlaceholdersTest, ExpandsEveryPlaceholder) {
  const std::string date = ProductBuildDate();
  ASSERT_EQ(date.size(), 11u) << TString(ProductBuildText()).CString();
  // The compiler's form of the date: "Mmm dd yyyy", the day padded with a space.
  const std::size_t month = std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(0, 3));
  // A month name starts at a multiple of three in the joined list: "Feb" is found at 3, while
  // "anF" would be found at 1 and is refused.
  EXPECT_TRUE(month != std::string::npos && month % 3 == 0) << date;
  EXPECT_TRUE(date[3] == ' ' && (date[4] == ' ' || std::isdigit(date[4])) && std::isdigit(date[5]) && date[6] == ' ')
      << date;
  EXPECT_TRUE(std::all_of(date.begin() + 7, date.end(), [](char c) { return std::isdigit(c); })) << date;
  const struct {
    const char16_t* mText;
    std::u16string mExpected;
  } cases[] = {
      {u"$MProductString", u"Korvane Lumbo"},
      {u"$MVersionString", u"V1.4.4"},
      {u"$MAlphaOrBetaVersionString", u""},
      {u"$MBuildNumberString", Build(date.c_str())},
      {u"$MProductNameAndVersionString", u"Korvane Lumbo V1.4.4"},
      {u"$MBugReportEMailAddress", u"<bugs@korvane.example>"},
      {u"$MSupportEMailAddress", u"<support@korvane.example>"},
      {u"$MProductHomeURL", u"https://www.korvane.example/lumbo"},
      {u"$MProductString $MProductString", u"Korvane Lumbo Korvane Lumbo"},
      {u"Restart $MProductString.", u"Restart Korvane Lumbo."},
      {u"$MFoo", u"$MFoo"},
      {u"$MProductStringX$M", u"Korvane LumboX$M"},
      {u"$", u"$"},
  };
  for (const auto& c : cases) {
    // The table also fixes where a name ends: "$MProductStringX$M" expands although an X follows
    // directly, and the unknown "$MFoo" and a lone "$" stay as they are.
    EXPECT_EQ(PlaceholderUnits(ExpandProductPlaceholders(TString(c.mText))), c.mExpected) << TString(c.mText).CString();
  }
  EXPECT_EQ(PlaceholderUnits(ProductBuildText()), Build(date.c_str()));
  EXPECT_STREQ(ProductPreReleaseTag(), "");
}

TEST(PlaceholdersTest, TextsWithoutPlaceholdersComeBackShared) {
  const TString text(u"Nothing to expand in $ or M");
  // Equal buffer addresses show that the text was handed back without a copy. The check runs
  // before and after InitConstantStrings, since the result must be the same in both states.
  EXPECT_EQ(ExpandProductPlaceholders(text).Buffer(), text.Buffer());
  InitConstantStrings();
  EXPECT_EQ(ExpandProductPlaceholders(text).Buffer(), text.Buffer());
  EXPECT_EQ(PlaceholderUnits(ExpandProductPlaceholders(TString(u"$MVersionString"))), u"V1.4.4");
  ReleaseConstantStrings();
}

TEST(PlaceholdersTest, FormattingFillsMarkersFromTheLeft) {
  const TString a(u"a%s");
  const TString b(u"b");
  const TString c(u"c");
  const TString d(u"d");
  // Arguments go in one after the other, each into the leftmost marker of the text so far,
  // including a marker that an earlier argument brought in. "%s and %s" with "a%s" becomes "a%s
  // and %s", and "b" then gives "ab and %s". Spare arguments are dropped and spare markers stay.
  // Placeholders are expanded in the format but not in an argument.
  const struct {
    TString mResult;
    std::u16string mExpected;
  } cases[] = {
      {FormatWithStrings2(TString(u"%s and %s"), a, b), u"ab and %s"},
      {FormatWithStrings2(TString(u"%s and %s"), TString(u"%s"), b), u"b and %s"},
      {FormatWithString(TString(u"No markers in $MProductString"), b), u"No markers in Korvane Lumbo"},
      {FormatWithString(TString(u"Value %d of %s"), b), u"Value %d of b"},
      {FormatWithString(TString(u"'%s'"), TString(u"$MProductString")), u"'$MProductString'"},
      {ExpandAndFormatMessage(TString(u"Loading '%s'..."), "kick.wav"), u"Loading 'kick.wav'..."},
      {FormatWithStrings3(TString(u"%s-%s-%s"), b, c, d), u"b-c-d"},
      {FormatWithStrings3(TString(u"%s-%s"), b, c, d), u"b-c"},
      {FormatWithStrings4(TString(u"%s%s%s%s%s"), a, b, c, d), u"abcd%s%s"},
      {FormatWithStringCStringString(TString(u"%s|%s|%s"), b, "x", d), u"b|x|d"},
      {FormatWithArguments(TString(u"$MProductString: %s"), "ok"), u"Korvane Lumbo: ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceholderUnits(c.mResult), c.mExpected);
  }
}

}  // namespace
