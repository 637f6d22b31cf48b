/*
 * Checks the reading of Scala scale files, from single pitch lines up to whole files. Pitch lines
 * go straight to ParseScalePitch, while file tests write their text into a temporary folder and
 * read it back through ReadScaleFile. A file holds a description, a count and that many pitches,
 * and the result is a list of frequency ratios without the starting 1.0. Bad files raise an
 * exception whose text is compared in full.
 */
#include "formats/tuning/ScalaScale.h"

#include "base/text/String.h"

#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Also the answer when the count is zero or is not a number, even if pitch lines follow it.
constexpr const char* kNoEntriesText = "Failed to read scale file. No scale entries present in file.";
constexpr const char* kMismatchText = "Failed to read scale file. Mismatch in scale count and actual scales in file.";
constexpr const char* kInvalidSizeText = "Failed to read scale file. Scale entry contains an invalid size.";

// GoogleTest builds a new fixture for each test, so the folder is not shared between tests. Within
// one test each Read replaces the same scale.scl.
class ScalaScaleTest : public ::testing::Test {
protected:
  TScaleRatios Read(const std::string& text) {
    mFolder.WriteText("scale.scl", text);
    return ReadScaleFile(mFolder.Path("scale.scl"));
  }
  std::string ReadError(const std::string& text) {
    return ExceptionText([&] { Read(text); });
  }

  TTempFolder mFolder;
};

TEST(ScalaScale, PitchLinesInCentsAndRatios) {
  struct TCase {
    const char* mLine;
    double mRatio;
  };
  // A period in the number marks cents, which become 2^(cents / 1200): "100." gives 2^(1/12),
  // while "3" is the ratio 3. Cents may be negative, since the result is still a positive ratio.
  // Zero or negative ratios and unreadable lines give -1, which can't be mistaken for a real
  // pitch.
  const TCase cases[] = {
      {"1200.0", 2.0},
      {"100.", std::pow(2.0, 1.0 / 12.0)},
      {"-100.0", std::pow(2.0, -1.0 / 12.0)},
      {"  701.955 ! fifth", std::pow(2.0, 701.955 / 1200.0)},
      {"9/8", 1.125},
      {"2/1", 2.0},
      {"3", 3.0},
      {"3   ", 3.0},
      {"3 / 2", 1.5},
      {"\t5/4\t", 1.25},
      // The period in the trailing text does not make the line a value in cents.
      {"81/64 ! Pythag. major third", 81.0 / 64.0},
      {"3/0", -1},
      {"0/1", -1},
      {"-3/2", -1},
      // Text behind the pitch is ignored, behind an integer as behind a ratio or cents.
      {"2 ! octave", 2.0},
      {"3 ! three", 3.0},
      {"3 three", 3.0},
      {"701.955 fifth", std::pow(2.0, 701.955 / 1200.0)},
      {"3/2 fifth", 1.5},
      {"5/4\tmajor third", 1.25},
      {"7 /4 ! spaced", 1.75},
      // Something glued to the number, or a '/' without a denominator, is no pitch.
      {"3:2", -1},
      {"3x", -1},
      {"3 / x", -1},
      {"0 zero", -1},
      {"x", -1},
      {".", -1},
      {"", -1},
  };
  for (const TCase& c : cases) {
    EXPECT_DOUBLE_EQ(ParseScalePitch(TString(c.mLine)), c.mRatio) << "line '" << c.mLine << "'";
  }
}

TEST(ScalaScale, EqualTemperamentHasTwelveDegreesUpToTheOctave) {
  const TScaleRatios ratios = EqualTemperedScale();
  ASSERT_EQ(ratios.size(), 12u);
  EXPECT_DOUBLE_EQ(ratios[0], std::pow(2.0, 1.0 / 12.0));
  // Index 5 is the sixth step because the list starts one step above the base note: 2^(6/12) is
  // the square root of 2.
  EXPECT_DOUBLE_EQ(ratios[5], std::sqrt(2.0));
  EXPECT_EQ(ratios[11], 2.0);
}

TEST_F(ScalaScaleTest, RatiosFileReads) {
  EXPECT_EQ(Read("! pythagorean.scl\n"
                 "Pythagorean\n"
                 " 2\n"
                 "!\n"
                 "9/8\n"
                 "2/1\n"),
            (TScaleRatios{1.125, 2.0}));
}

TEST_F(ScalaScaleTest, CentsFileWithCrLfLineEndsReads) {
  // The count line may carry text behind its number. The carriage return must not become part of a
  // line, or it would be glued to the pitch.
  const TScaleRatios ratios = Read("! comment\r\nQuarter tones\r\n3 pitches follow\r\n50.0\r\n100.\r\n1200.0\r\n");
  ASSERT_EQ(ratios.size(), 3u);
  EXPECT_DOUBLE_EQ(ratios[0], std::pow(2.0, 50.0 / 1200.0));
  EXPECT_DOUBLE_EQ(ratios[1], std::pow(2.0, 100.0 / 1200.0));
  EXPECT_DOUBLE_EQ(ratios[2], 2.0);
}

TEST_F(ScalaScaleTest, BlankDescriptionCountsAndBlankLinesAfterItAreSkipped) {
  // The first empty line is the description, and the blank lines after it are skipped until the
  // count 1. The final pitch has no line end and must still be read.
  EXPECT_EQ(Read("\n\n   \n1\n\n\t\n2/1"), (TScaleRatios{2.0}));
}

TEST_F(ScalaScaleTest, PitchesWithTrailingTextRead) {
  const TScaleRatios ratios = Read("Annotated\n4\n3/2 fifth\n701.955 fifth again\n3 three\n2 ! octave\n");
  ASSERT_EQ(ratios.size(), 4u);
  EXPECT_EQ(ratios[0], 1.5);
  EXPECT_DOUBLE_EQ(ratios[1], std::pow(2.0, 701.955 / 1200.0));
  EXPECT_EQ(ratios[2], 3.0);
  EXPECT_EQ(ratios[3], 2.0);
}

TEST_F(ScalaScaleTest, UnreadablePitchCountsAsAnEntry) {
  // An unreadable pitch is no error for the whole file. It fills its place as -1, so the count
  // still matches and callers can meet -1 among the ratios.
  EXPECT_EQ(Read("Broken\n2\nx\n2/1\n"), (TScaleRatios{-1.0, 2.0}));
}

TEST_F(ScalaScaleTest, CommentsMayStandAnywhere) {
  // The comment in front must not be taken for the description. The first "2" is the count and the
  // later one a pitch.
  EXPECT_EQ(Read("  ! leading\nDescription\n! between\n2\n  ! and here\n3/2\n2\n! trailing"),
            (TScaleRatios{1.5, 2.0}));
}

TEST_F(ScalaScaleTest, BadShapesFailWithTheirTexts) {
  struct TCase {
    const char* mText;
    const char* mError;
  };
  // The count is judged before the pitches: zero gives the "no entries" text although a pitch
  // follows, and a negative one the "invalid size" text. A mismatch is reported for too few
  // pitches as well as for too many.
  const TCase cases[] = {
      {"Three\n3\n9/8\n2/1\n", kMismatchText},
      {"Two\n2\n9/8\n5/4\n2/1\n", kMismatchText},
      {"Zero\n0\n", kNoEntriesText},
      {"Zero with pitches\n0\n2/1\n", kNoEntriesText},
      {"No number\ncount\n2/1\n", kNoEntriesText},
      {"Only a description\n", kNoEntriesText},
      {"", kNoEntriesText},
      {"! only comments\n! here\n", kNoEntriesText},
      {"Negative\n-5\n2/1\n", kInvalidSizeText},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ReadError(c.mText), c.mError) << "file:\n" << c.mText;
  }
}

TEST_F(ScalaScaleTest, MissingFileNamesThePath) {
  const TString path = mFolder.Path("missing.scl");
  // Calls ReadScaleFile directly, because Read would create the file first.
  EXPECT_EQ(ExceptionText([&] { ReadScaleFile(path); }),
            "Failed to open scale file '" + Utf8(path) + "' for reading.");
  // A folder can't be read as a scale file and must fail like a missing one.
  EXPECT_EQ(ExceptionText([&] { ReadScaleFile(mFolder.Path()); }),
            "Failed to open scale file '" + Utf8(mFolder.Path()) + "' for reading.");
}

TEST(ScalaScale, AuthoredMeantoneFileReads) {
  // The folder comes from a macro that the build has to define. The file mixes cents and ratios,
  // as the first two checks show.
  const TScaleRatios ratios = ReadScaleFile(TString((std::string(LUMBO_TEST_DATA_DIR) + "/formats/tuning/meantone-7.scl").c_str()));
  ASSERT_EQ(ratios.size(), 7u);
  EXPECT_DOUBLE_EQ(ratios[0], std::pow(2.0, 193.157 / 1200.0));
  EXPECT_DOUBLE_EQ(ratios[1], 5.0 / 4.0);
  EXPECT_DOUBLE_EQ(ratios[6], 2.0);
}

}  // namespace
