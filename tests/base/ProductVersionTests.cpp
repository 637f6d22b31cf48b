/*
 * Checks how version texts are read, written, sorted into stages and compared. Most tests walk a
 * table, with SCOPED_TRACE naming the row that fails; the comparisons build their versions from
 * text through one helper, so they rely on the parsing too.
 */
#include "base/values/ProductVersion.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>

namespace {


// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a refused
// text the test goes on with the version as it is.
TProductVersion Version(const char16_t* text) {
  TProductVersion version;
  EXPECT_TRUE(version.FromString(text)) << Utf8(text);
  return version;
}

}  // namespace

TEST(ProductVersionTest, ReadsAndWritesVersionTexts) {
  struct TCase {
    const char16_t* mText;
    int mMajor, mMinor, mRevision;
    const char16_t* mSuffix;
    const char16_t* mWritten;
  };
  const TCase cases[] = {
      {u"V1.4.4", 1, 4, 4, u"", u"V1.4.4"},
      {u"1.4.4", 1, 4, 4, u"", u"V1.4.4"},
      {u"v2.0.10", 2, 0, 10, u"", u"V2.0.10"},
      {u"V1.5.0 b2", 1, 5, 0, u"b2", u"V1.5.0 b2"},
      {u"V1.5.0 rc1", 1, 5, 0, u"rc1", u"V1.5.0 rc1"},
      {u"", 0, 0, 0, u"", u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mText));
    // Starts with every field set, so a field that parsing forgets shows up. The empty text is
    // accepted and must clear them all, and it is written back as empty, not as V0.0.0.
    TProductVersion version(9, 9, 9, u"b9");
    ASSERT_TRUE(version.FromString(c.mText));
    EXPECT_EQ(version.Major(), c.mMajor);
    EXPECT_EQ(version.Minor(), c.mMinor);
    EXPECT_EQ(version.Revision(), c.mRevision);
    EXPECT_EQ(version.Suffix(), TString(c.mSuffix));
    EXPECT_EQ(version.ToString(), TString(c.mWritten));
  }
}

TEST(ProductVersionTest, RefusedTextsLeaveTheVersionAlone) {
  for (const char16_t* text :
       {u"V1.4", u"V1.4.4.1", u"V1.x.4", u"1..4", u"V", u"V1.4.4.", u"beta", u"Lumbo V1.5.0"}) {
    SCOPED_TRACE(Utf8(text));
    // Begins with values found in none of the texts as a whole, so a parse that stores some
    // numbers before failing is noticed.
    TProductVersion version(1, 2, 3, u"a1");
    EXPECT_FALSE(version.FromString(text));
    EXPECT_EQ(version, TProductVersion(1, 2, 3, u"a1"));
  }
}

TEST(ProductVersionTest, StagesAndStageNumbers) {
  struct TCase {
    const char16_t* mSuffix;
    TProductVersion::TStage mStage;
    int mNumber;
  };
  // Letter case does not matter. A release candidate needs both letters, so "r2" counts as final,
  // and a final version reports number 0 whatever digits its suffix has: "x5" gives 0, not 5.
  const TCase cases[] = {
      {u"a3", TProductVersion::kAlpha, 3},
      {u"A3", TProductVersion::kAlpha, 3},
      {u"b12", TProductVersion::kBeta, 12},
      {u"beta", TProductVersion::kBeta, 0},  // no number behind the letter
      {u"rc2", TProductVersion::kReleaseCandidate, 2},
      {u"RC2", TProductVersion::kReleaseCandidate, 2},
      {u"r2", TProductVersion::kFinal, 0},
      {u"x5", TProductVersion::kFinal, 0},
      {u"", TProductVersion::kFinal, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mSuffix));
    const TProductVersion version(1, 0, 0, c.mSuffix);
    EXPECT_EQ(version.Stage(), c.mStage);
    EXPECT_EQ(version.StageNumber(), c.mNumber);
  }
}

TEST(ProductVersionTest, PreReleasesComeBeforeTheRelease) {
  struct TCase {
    const char16_t* mA;
    const char16_t* mB;
    // Both directions are listed because one does not follow from the other: "b2" and "B2" tie in
    // stage and number but differ as texts, so neither is at least the other. The same holds for
    // "x1" against no suffix, both final.
    bool mAAtLeastB;
    bool mBAtLeastA;
  };
  const TCase cases[] = {
      {u"V1.5.0 b2", u"V1.5.0 a3", true, false},
      {u"V1.5.0 b2", u"V1.5.0", false, true},
      {u"V1.5.0 rc1", u"V1.5.0 b9", true, false},
      {u"V1.5.0 rc1", u"V1.5.0", false, true},
      {u"V1.5.0 b10", u"V1.5.0 b9", true, false},  // stage numbers compare as numbers
      {u"V1.5.0 RC2", u"V1.5.0 rc1", true, false},
      {u"V1.5.0 b2", u"V1.5.0 B2", false, false},  // a tie that is not equality
      {u"V1.5.0 x1", u"V1.5.0", false, false},
      {u"V1.4.4", u"V1.4.4", true, true},
      {u"V1.10.0", u"V1.9.9", true, false},
      {u"V2.0.0 a1", u"V1.9.9", true, false},  // the numbers decide first
      {u"V1.4.5", u"V1.4.4 rc1", true, false},
      {u"", u"V0.0.1", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mA) + " vs " + Utf8(c.mB));
    const TProductVersion a = Version(c.mA);
    const TProductVersion b = Version(c.mB);
    EXPECT_EQ(a >= b, c.mAAtLeastB);
    EXPECT_EQ(b >= a, c.mBAtLeastA);
  }
}

TEST(ProductVersionTest, EqualityComparesTheSuffixExactly) {
  EXPECT_EQ(Version(u"V1.4.4"), Version(u"1.4.4"));
  EXPECT_EQ(Version(u"V1.5.0 b2"), TProductVersion(1, 5, 0, u"b2"));
  // Equality is stricter than the stage, which reads both suffixes as beta 2.
  EXPECT_FALSE(Version(u"V1.5.0 b2") == Version(u"V1.5.0 B2"));
  EXPECT_FALSE(Version(u"V1.5.0") == Version(u"V1.5.1"));
}
