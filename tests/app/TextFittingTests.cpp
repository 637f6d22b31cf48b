/*
 * Checks how texts and paths are shortened to a pixel width, measured with a real font. The
 * fixture points fontconfig at a private configuration, starts the font engine behind a fake graph
 * port and keeps the standard role's font for the tests. Limits are not fixed numbers but the
 * measured width of the longest string meant to fit, plus 1, so the expected cuts follow from the
 * font's own measurements.
 */
#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/text/TextFitting.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/base/EnvironmentSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kFittingDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

std::string FittingUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The roles of a font engine without a configuration: the system's default family at 11 pixels,
// which the test fontconfig (DejaVu only, the default family an alias of DejaVu Sans) resolves
// to DejaVu Sans.
class TextFittingTest : public AppFrameworkTest {
protected:
  // The order matters: the files and both environment variables must exist before the font
  // configuration is dropped and loaded anew, and the engine and port must be up before a role's
  // font can be asked for.
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mFolder = SettingsFolder() + "fitting/";
    std::filesystem::create_directories(mFolder + "cache");
    std::filesystem::create_directories(mFolder + "resources/Skin");
    WriteTextFile(mFolder + "fonts.conf",
                  std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                              "\"fonts.dtd\">\n<fontconfig><dir>") +
                      kFittingDejaVuFolder + "</dir><cachedir>" + mFolder +
                      "cache</cachedir><alias><family>Arial</family><prefer><family>DejaVu "
                      "Sans</family></prefer></alias></fontconfig>\n");
    mConfigFile = std::make_unique<TScopedVariable>("FONTCONFIG_FILE", mFolder + "fonts.conf");
    mResourceFolder = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mFolder + "resources/");
    // Fontconfig keeps a loaded configuration for the whole process, so an earlier one would
    // otherwise hide the new FONTCONFIG_FILE.
    ForgetFontConfiguration();
    TFakeGraphPort::Create();
    InitFontEngine();
    mFont = TGraphPort::Instance()->Font(kFontRoleStandard);
    // A fatal failure in SetUp skips the test body, so the tests can use mFont without checking
    // it.
    ASSERT_TRUE(mFont);
  }
  void TearDown() override {
    // The fixture lets go of its font before the engine and the port that supplied it are
    // destroyed. The configuration is forgotten again so that later tests do not keep this one's
    // fonts.
    mFont = nullptr;
    TSingleton<TFontEngine>::DestroyInstance();
    TGraphPort::DestroyInstance();
    ForgetFontConfiguration();
    mResourceFolder.reset();
    mConfigFile.reset();
    AppFrameworkTest::TearDown();
  }

  int Width(const char16_t* text) { return mFont->TextWidth(TString(text)); }
  std::string Abbreviated(const char16_t* text, int maxWidth) {
    return FittingUtf8(AbbreviateTextToWidth(TString(text), maxWidth, *mFont));
  }

  std::string mFolder;
  std::unique_ptr<TScopedVariable> mConfigFile;
  std::unique_ptr<TScopedVariable> mResourceFolder;
  TPtr<TFont> mFont;
};

// Guards the setup: if fontconfig chose another font, this test names it.
TEST_F(TextFittingTest, TheRoleFontIsDejaVuSansAtElevenPixels) {
  EXPECT_NE(FittingUtf8(mFont->FontFilePath()).find("DejaVuSans.ttf"), std::string::npos)
      << FittingUtf8(mFont->FontFilePath());
  EXPECT_EQ(mFont->Height(), 11.0f);
}

// A text fits only if it is narrower than the limit, hence the + 1 in the cases. Otherwise the
// longest fitting prefix is found and its length decides the ending. For "Sampler" at its own
// width 6 characters fit; two are given up for the dot, which leaves "Samp.".
TEST_F(TextFittingTest, TextsAreCutAtTheirEndWithTheDotRule) {
  struct TCase {
    const char16_t* mText;
    int mMaxWidth;
    std::string mExpected;
  };
  const std::vector<TCase> cases = {
      {u"Sampler", Width(u"Sampler") + 1, "Sampler"},          // fits: unchanged
      {u"Sampler", Width(u"Sampler"), "Samp."},                // a width equal to the text's does not fit
      {u"abcd", Width(u"abc") + 1, "ab."},                     // 4 shrinking to 3: two characters and a dot
      {u"abcd", Width(u"ab") + 1, "ab"},                       // 2 characters: no dot
      {u"abcdefgh", Width(u"abcdef") + 1, "abcd."},            // 5 and more lose two for the dot
      {u"abcdefgh\r\nxy", Width(u"abcdef") + 1, "abcd.\nxy"},  // line by line, joined with LF
      {u"ab\rabcdefgh", Width(u"abcdef") + 1, "ab\nabcd."},
      {u"", 0, ""},
      {u"abcdefgh", 0, ""},  // nothing fits
      {u"abcdefgh", -5, ""},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(FittingUtf8(TString(testCase.mText)) + " in " + std::to_string(testCase.mMaxWidth));
    EXPECT_EQ(Abbreviated(testCase.mText, testCase.mMaxWidth), testCase.mExpected);
  }
  EXPECT_EQ(FittingUtf8(AbbreviateTextToWidth(TString(u"Sampler"), Width(u"Sampler"), kFontRoleStandard)),
            "Samp.")
      << "the role form measures with the graph port's font";
}

TEST_F(TextFittingTest, FittingFromAnIndexTakesTheLongestPrefixWithoutDots) {
  const TString text(u"one two three");
  // Counting starts at index 4, the "t" of "two". Unlike the abbreviation above, the prefix is
  // returned as it is, with no characters given up for a dot.
  EXPECT_EQ(FittingUtf8(FitTextToWidth(text, 4, Width(u"two t") + 1, *mFont)), "two t");
  EXPECT_EQ(FittingUtf8(FitTextToWidth(text, 4, Width(u"two three") + 1, *mFont)), "two three");
  // Index 13 is the length of the text, so nothing is left to fit, however wide the limit.
  EXPECT_EQ(FittingUtf8(FitTextToWidth(text, 13, 100, *mFont)), "");
  EXPECT_EQ(FittingUtf8(FitTextToWidth(text, 0, 0, *mFont)), "");
  EXPECT_EQ(FittingUtf8(FitTextToWidth(text, 8, Width(u"th") + 1, kFontRoleStandard)), "th");
}

TEST_F(TextFittingTest, PathsKeepTheirFirstThreeCharactersAndTheirEnd) {
  const TString path(u"/home/user/samples/drums/kick.wav");
  EXPECT_EQ(FittingUtf8(AbbreviatePathToWidth(path, Width(u"/home/user/samples/drums/kick.wav") + 1, *mFont)),
            "/home/user/samples/drums/kick.wav");
  // After the head "/ho" and three dots, the end takes as many characters as fit. It may start in
  // the middle of a component: here the slash before "drums" no longer fits.
  EXPECT_EQ(FittingUtf8(AbbreviatePathToWidth(path, Width(u"/ho...drums/kick.wav") + 1, *mFont)),
            "/ho...drums/kick.wav");
  EXPECT_EQ(FittingUtf8(AbbreviatePathToWidth(path, Width(u"/ho...") + 1, *mFont)), "/ho...")
      << "only the head fits";
  EXPECT_EQ(FittingUtf8(AbbreviatePathToWidth(TString(u"ab"), 1000, *mFont)), "") << "under three characters";
  const std::string tiny = FittingUtf8(AbbreviatePathToWidth(path, 2, *mFont));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // An empty result passes too, as the outcome at 2 pixels depends on the font.
  EXPECT_EQ(std::string("/ho...").rfind(tiny, 0), 0u) << "a part of the head at most: " << tiny;
  EXPECT_LT(tiny.size(), 6u);
  EXPECT_EQ(FittingUtf8(AbbreviatePathToWidth(path, Width(u"/ho...drums/kick.wav") + 1, kFontRoleStandard)),
            "/ho...drums/kick.wav");
}

TEST_F(TextFittingTest, LeadingComponentsGoFirstThenTheLastOneIsCut) {
  const TString path(u"samples/drums/kick.wav");
  EXPECT_EQ(FittingUtf8(
                AbbreviateLeadingComponentsToWidth(path, u'/', Width(u"samples/drums/kick.wav") + 1, *mFont)),
            "samples/drums/kick.wav");
  // Whole components are dropped from the front, one after another, until the rest fits behind
  // "...". With less room "drums" goes as well.
  EXPECT_EQ(
      FittingUtf8(AbbreviateLeadingComponentsToWidth(path, u'/', Width(u".../drums/kick.wav") + 1, *mFont)),
      ".../drums/kick.wav");
  EXPECT_EQ(FittingUtf8(AbbreviateLeadingComponentsToWidth(path, u'/', Width(u".../kick.wav") + 1, *mFont)),
            ".../kick.wav");
  // Even the last component is too wide here. Six of its characters, "averyv", fit behind ".../",
  // and the dot rule turns them into "aver.".
  EXPECT_EQ(FittingUtf8(AbbreviateLeadingComponentsToWidth(TString(u"a/b/averyverylongname.wav"), u'/',
                                                           Width(u".../averyv") + 1, *mFont)),
            ".../aver.")
      << "the last component cut at its end with dots";
  EXPECT_EQ(FittingUtf8(AbbreviateLeadingComponentsToWidth(TString(u"C:\\a\\b\\name"), u'\\',
                                                           Width(u"...\\b\\name") + 1, *mFont)),
            "...\\b\\name")
      << "the separator is the caller's";
  // An empty text with no room at all must come back empty, without the leading dots.
  EXPECT_EQ(FittingUtf8(AbbreviateLeadingComponentsToWidth(TString(), u'/', 0, *mFont)), "");
}

}  // namespace
