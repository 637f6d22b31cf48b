/*
 * Checks the skin's colour table: its names and defaults, the reading and writing of themes, the
 * hue, saturation, value and contrast adjustments, and the choice of default theme and texture
 * set. Colours are addressed by group and index, and the tests also compare that addressing with
 * the member order and the registration order, because serialization and the base snapshot depend
 * on them. Themes are small XML texts written by the tests into temporary folders, besides the
 * files shipped in the source tree. A load starts from the defaults, puts the file's values over
 * them and takes a new base snapshot, so what was set before does not survive it.
 */
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/gui/support/SkinColorsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

// A null name becomes a readable text, so a missing table entry fails a comparison instead of
// crashing the test.
std::string Utf8Of(const char16_t* text) { return text ? TString(text).ToStdString(TString::kEncodingUtf8) : "(null)"; }

TEST_F(SkinColorsTest, DefaultsFollowTheTableAndDeriveTheAlternateMainColours) {
  TSkinColors& colours = MakeColors();
  struct TCase {
    int mGroup;
    int mIndex;
    const char* mElement;
    const char* mDisplay;
    TColor mDefault;
  };
  const TCase cases[] = {
      {0, 0, "Main_Back", "Main Back", {162, 162, 162}},
      {0, 2, "Alternate_Main_Back", "Alternate Main Back", {153, 153, 153}},
      {0, 5, "Body_Font", "Body Font", {27, 31, 30}},
      {0, 9, "Button_Highlight_Font", "Highlighted Button Font", {189, 189, 189}},
      {0, 14, "StandBy_Selection_Back", "Selection Back Standby", {189, 189, 189}},
      {0, 25, "Folder", "Folder", {150, 178, 202}},
      {1, 0, "Pattern_Default_Back", "Default Back", {134, 134, 134}},
      {1, 16, "Pattern_Highlighted_Font_Global", "Highlighted Font Global FX", {93, 93, 93}},
      {1, 28, "Pattern_Mute_State", "Mute State", {0, 0, 0}},
      {2, 6, "Automation_Marker_Pair", "Marker Pair", {208, 244, 2}},
      {3, 6, "VuMeter_Back_Clipped", "Back Clipped", {255, 0, 0}},
      {4, 0, "Default_Color_01", "Default Color 01", {99, 99, 140}},
      {4, 15, "Default_Color_16", "Default Color 16", {194, 194, 168}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mElement);
    EXPECT_EQ(Utf8Of(TSkinColors::ColorName(c.mGroup, c.mIndex, TSkinColors::kElementName)), c.mElement);
    EXPECT_EQ(Utf8Of(TSkinColors::ColorName(c.mGroup, c.mIndex, TSkinColors::kDisplayName)), c.mDisplay);
    EXPECT_EQ(colours.ColorAt(c.mGroup, c.mIndex).Value(), c.mDefault);
  }
  // Groups run from 0 to 4. Asking for the name of another group gives null, while ColorAt answers
  // such a group with a colour.
  EXPECT_EQ(TSkinColors::ColorName(5, 0, 0), nullptr);
  EXPECT_EQ(TSkinColors::ColorName(-1, 0, 1), nullptr);
  EXPECT_FLOAT_EQ(colours.mButtonBevalAmount.Value(), 1.25f);
  EXPECT_FLOAT_EQ(colours.mBodyBevalAmount.Value(), 1.25f);
  EXPECT_FLOAT_EQ(colours.mContrastAdjustment.Value(), 0.0f);
  EXPECT_EQ(colours.mTextureSet.Value(), TString(u"None")) << "no texture set is installed";
  EXPECT_EQ(colours.DocumentTypeName(), TString(u"SkinColors"));
}

// The group numbering, the member (and base HSV) order and the registration order are three
// tables; they must describe the same 86 colours.
TEST_F(SkinColorsTest, GroupNumberingMemberOrderAndRegistrationOrderAgree) {
  TSkinColors& colours = MakeColors();
  const std::vector<TDocumentNode::TObservableMember>& members = colours.ObservableMembers();
  // The four members besides the colours are the two bevel amounts, the contrast adjustment and
  // the texture set. They are registered after the 86 colours, from position 86 to 89.
  ASSERT_EQ(members.size(), size_t(TSkinColors::kColorCount + 4));
  // The names are looked up by member address, so a colour registered under another colour's name
  // is found even where the order is right.
  std::map<const void*, std::string> registeredNames;
  for (const TDocumentNode::TObservableMember& member : members) {
    registeredNames[member.mMember] = member.mElementName.ToStdString(TString::kEncodingUtf8);
  }
  int registration = 0;
  int total = 0;
  for (int group = 0; group < TSkinColors::kGroupCount; ++group) {
    for (int index = 0; index < TSkinColors::GroupSize(group); ++index, ++total) {
      const TSerializable* colour = &colours.ColorAt(group, index);
      // Registration follows the group numbers 0 to 4, unlike the member order checked further
      // down.
      EXPECT_EQ(members[size_t(registration++)].mMember, colour) << group << "/" << index;
      EXPECT_EQ(registeredNames[colour], Utf8Of(TSkinColors::ColorName(group, index, 0)));
    }
  }
  EXPECT_EQ(total, TSkinColors::kColorCount);
  EXPECT_EQ(Utf8Of(u"ButtonBevalAmount"), members[86].mElementName.ToStdString(TString::kEncodingUtf8));
  EXPECT_EQ(Utf8Of(u"TextureSet"), members[89].mElementName.ToStdString(TString::kEncodingUtf8));

  // Member order: main, automation, pattern, VU meter, track colours; the n-th member's base
  // triple is the n-th one.
  const int memberOrder[] = {0, 2, 1, 3, 4};
  const char* previous = nullptr;
  size_t baseIndex = 0;
  for (const int group : memberOrder) {
    for (int index = 0; index < TSkinColors::GroupSize(group); ++index, ++baseIndex) {
      const char* address = reinterpret_cast<const char*>(&colours.ColorAt(group, index));
      // The addresses of members in one object rise in the order of declaration. The first
      // comparison is with null, which is below the first colour's address.
      EXPECT_LT(previous, address) << group << "/" << index << " is declared out of order";
      previous = address;
      EXPECT_EQ(&colours.BaseHsvAt(group, index), &colours.mBaseHsv[baseIndex]) << group << "/" << index;
    }
  }
  EXPECT_EQ(&colours.ColorAt(2, 0), &colours.mAutomation_Grid);
  EXPECT_EQ(&colours.ColorAt(1, 28), &colours.mPattern_Mute_State);
  // The main and automation groups hold 34 colours together and the pattern group 29, so the VU
  // meter group starts at 34 + 29 = 63. Its 7 colours and the 16 track colours complete the 86.
  EXPECT_EQ(&colours.BaseHsvAt(3, 0), &colours.mBaseHsv[63]);
}

TEST_F(SkinColorsTest, OutOfRangeGroupsAndIndexesReadTheFirstColour) {
  TSkinColors& colours = MakeColors();
  // The index is kept when the group is replaced: group 9, index 3 reads as group 0, index 3.
  EXPECT_EQ(&colours.ColorAt(9, 3), &colours.ColorAt(0, 3)) << "an unknown group reads as the main one";
  EXPECT_EQ(&colours.ColorAt(-2, 1), &colours.mMain_Font);
}

// Indexes reach ColorAt from documents: one outside its group answers the group's first
// colour, in every build.
TEST_F(SkinColorsTest, AnIndexOutsideItsGroupAnswersTheGroupsFirstColour) {
  TSkinColors& colours = MakeColors();
  // Here the group is kept and the index replaced. The VU meter group has 7 colours, so 7 is the
  // first index outside it.
  EXPECT_EQ(&colours.ColorAt(3, 7), &colours.mVuMeter_Meter);
  EXPECT_EQ(&colours.ColorAt(4, -1), &colours.mDefault_Color_01);
  // The base snapshot follows the same rule as the colours: index 29 is one past the pattern
  // group, whose first triple is number 34. Were the two rules different, an adjustment could
  // write one colour from another's base.
  EXPECT_EQ(&colours.BaseHsvAt(1, 29), &colours.mBaseHsv[34]);
}

TEST_F(SkinColorsTest, ColourTextsOfACurrentFileReadOrKeepTheDefault) {
  TSkinColors& colours = MakeColors();
  struct TCase {
    const char* mText;
    TColor mRead;
  };
  // Three whole numbers are read and each is clamped to 0 to 255, so 300 becomes 255 and −5
  // becomes 0. Too few or too many parts, fractions and letters leave the default 162, 162, 162;
  // no part of such a text is taken over.
  const TCase cases[] = {
      {"10,20,30", {10, 20, 30}},  {"300,-5,7", {255, 0, 7}},    {"1,2", {162, 162, 162}},
      {"1.5,2,3", {162, 162, 162}}, {"a,b,c", {162, 162, 162}},   {"1,2,3,4", {162, 162, 162}},
      {"", {162, 162, 162}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mText);
    // A value that is no default, set before each load, shows that loading resets the colours the
    // file does not mention.
    colours.mFolder.SetValue(TColor(1, 1, 1));
    LoadXml(colours, ThemeXml(12, std::string("<Main_Back>") + c.mText + "</Main_Back>"));
    EXPECT_EQ(colours.mMain_Back.Value(), c.mRead);
    EXPECT_EQ(colours.mAlternate_Main_Back.Value(), TColor(153, 153, 153)) << "a default, not derived from the file";
    EXPECT_EQ(colours.mFolder.Value(), TColor(150, 178, 202)) << "a colour the file lacks is its default";
    EXPECT_FLOAT_EQ(colours.mButtonBevalAmount.Value(), 1.25f);
  }
}

TEST_F(SkinColorsTest, ASavedThemeIsValidXmlAndReadsBackEqual) {
  TSkinColors& colours = MakeColors();
  colours.mMain_Back.SetValue(TColor(1, 2, 3));
  colours.mPattern_Mute_State.SetValue(TColor(40, 50, 60));
  colours.mDefault_Color_16.SetValue(TColor(255, 0, 128));
  colours.mBodyBevalAmount.SetValue(1.75f);
  colours.mContrastAdjustment.SetValue(-0.5f);
  const std::string path = SettingsFolder() + "theme.xkvc";
  colours.SaveToXmlFile(TString(path.c_str(), TString::kEncodingUtf8), 0);
  const std::string text = ReadTextFile(path);
  EXPECT_NE(text.find("doc_version=\"12\""), std::string::npos) << text;
  EXPECT_NE(text.find("<ButtonBevalAmount>"), std::string::npos);
  EXPECT_NE(text.find("<Main_Back>1,2,3</Main_Back>"), std::string::npos);
  // An independent parser judges the file, so an error that the program's own reader and writer
  // share would still be noticed. The test needs the xmllint tool on the path.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);

  // Every colour is recorded, not just the three changed above, so one that is written under a
  // wrong name shows up too.
  std::vector<TColor> saved;
  for (int group = 0; group < TSkinColors::kGroupCount; ++group) {
    for (int index = 0; index < TSkinColors::GroupSize(group); ++index) {
      saved.push_back(colours.ColorAt(group, index).Value());
    }
  }
  // Without this reset, a load that read nothing would leave the saved values in place and pass.
  colours.SetDefaults();
  colours.LoadFromXmlFile(TString(path.c_str(), TString::kEncodingUtf8));
  size_t n = 0;
  for (int group = 0; group < TSkinColors::kGroupCount; ++group) {
    for (int index = 0; index < TSkinColors::GroupSize(group); ++index) {
      // The values are matched by position, so both loops must visit groups and indexes in the
      // same order.
      EXPECT_EQ(colours.ColorAt(group, index).Value(), saved[n++]) << group << "/" << index;
    }
  }
  EXPECT_FLOAT_EQ(colours.mBodyBevalAmount.Value(), 1.75f);
  EXPECT_FLOAT_EQ(colours.mContrastAdjustment.Value(), -0.5f);
  EXPECT_EQ(colours.mTextureSet.Value(), TString(u"None"));
}

float HueOf(const TColor& colour) { return RgbToHsv(colour).mHue; }

TEST_F(SkinColorsTest, AdjustmentsWorkFromTheBaseSnapshot) {
  TSkinColors& colours = MakeColors();
  std::vector<TColor> unadjusted;
  for (int index = 0; index < TSkinColors::GroupSize(4); ++index) {
    unadjusted.push_back(colours.ColorAt(4, index).Value());
  }
  struct TCase {
    const char* mName;
    float mHue;
    float mSaturation;
    float mValue;
    float mContrast;
  };
  // The three cases run one after the other without a reset between them. Each result is computed
  // from the base snapshot, not from the colours the previous case left, so rounding errors do not
  // add up.
  for (const TCase c : {TCase{"turned a full turn", 360.0f, 0, 0, 0}, TCase{"two turns back", -720.0f, 0, 0, 0},
                        TCase{"nothing", 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.mName);
    colours.mHueShift = c.mHue;
    colours.ApplyAdjustments();
    for (int index = 0; index < TSkinColors::GroupSize(4); ++index) {
      const TColor colour = colours.ColorAt(4, index).Value();
      // The way through HSV and back to whole RGB components may move a component by one.
      EXPECT_LE(std::abs(colour.mRed - unadjusted[size_t(index)].mRed), 1) << index;
      EXPECT_LE(std::abs(colour.mBlue - unadjusted[size_t(index)].mBlue), 1) << index;
    }
  }

  // A hue of 0.05 turned back by 30 degrees wraps to about 0.967.
  colours.mHueShift = -30.0f;
  colours.BaseHsvAt(0, 24) = {0.05f, 1.0f, 1.0f};
  // Recomputes a single colour from its base triple, which was set directly above. Hues count in
  // turns: 0.05 − 30 / 360 = −0.033, which wraps to 0.967 instead of being clamped to 0.
  colours.ApplyAdjustmentTo(0, 24);
  EXPECT_NEAR(HueOf(colours.mSlider.Value()), 0.9667f, 0.005f);

  // Contrast −1 flattens every value to 0.5 (tan 0).
  colours.mHueShift = 0.0f;
  colours.mContrast = -1.0f;
  colours.ApplyAdjustments();
  for (int group = 0; group < TSkinColors::kGroupCount; ++group) {
    for (int index = 0; index < TSkinColors::GroupSize(group); ++index) {
      // Half of 255 is no whole component: 127 and 128 give 0.498 and 0.502, hence the tolerance
      // of 0.003.
      EXPECT_NEAR(RgbToHsv(colours.ColorAt(group, index).Value()).mValue, 0.5f, 0.003f) << group << "/" << index;
    }
  }

  colours.mContrast = 0.0f;
  colours.mInverted = true;
  colours.ApplyAdjustments();
  // Inversion turns the value round: the grey of 162 becomes 255 − 162 = 93, with one step allowed
  // for rounding. Black text becomes white.
  EXPECT_NEAR(colours.mMain_Back.Value().mRed, 93, 1);
  EXPECT_NEAR(colours.mMain_Back.Value().mGreen, 93, 1);
  EXPECT_EQ(colours.mMain_Font.Value(), TColor(255, 255, 255));

  // Saturation and value offsets are clamped; a load clears the adjustment and takes a new
  // snapshot of what it read.
  colours.mInverted = false;
  // 5 is far beyond the range of a value, 0 to 1, so the sum is clamped to 1 and the grey turns
  // white instead of wrapping round.
  colours.mValueOffset = 5.0f;
  colours.ApplyAdjustments();
  EXPECT_EQ(colours.mMain_Back.Value(), TColor(255, 255, 255));
  LoadXml(colours, ThemeXml(12, "<Main_Back>10,20,30</Main_Back>"));
  EXPECT_EQ(colours.mValueOffset, 0.0f);
  colours.mHueShift = std::nanf("");
  colours.ApplyAdjustments();
  // The expected colour is the one just loaded, which also shows that the load replaced the base
  // snapshot.
  EXPECT_EQ(colours.mMain_Back.Value(), TColor(10, 20, 30)) << "a hue shift that is no number turns nothing";
}

TEST_F(SkinColorsTest, TheDefaultThemeIsLoadedAtStartAndAfterAFailedLoad) {
  // With nothing in the Skin folder, the theme in the Themes folder is found. As soon as the Skin
  // folder has one, that takes precedence.
  WriteResource("Themes/Default.xml", ThemeXml(12, "<Main_Back>7,7,7</Main_Back>"));
  EXPECT_NE(TSkinColors::DefaultThemePath().ToStdString(TString::kEncodingUtf8).find("Themes/Default.xml"),
            std::string::npos);
  WriteResource("Skin/DefaultTheme.xml", ThemeXml(12, "<Main_Back>1,2,3</Main_Back><Folder>4,5,6</Folder>"));
  // Both files sit in the same folder and differ in their extension and colour, so the path and
  // the colour tell which of them the current pattern picked.
  WriteResource("Skin/DefaultTheme.xkvc", ThemeXml(12, "<Main_Back>9,9,9</Main_Back>"));
  EXPECT_EQ(TSkinColors::DefaultThemePath().ToStdString(TString::kEncodingUtf8), mResources + "Skin/DefaultTheme.xml");
  TSkinColors& colours = MakeColors();
  EXPECT_EQ(colours.mMain_Back.Value(), TColor(1, 2, 3));

  const std::string broken = SettingsFolder() + "broken.xml";
  // The root element is never closed, so the parser fails only after it has passed a complete
  // colour element.
  WriteTextFile(broken, "<SkinColors doc_version=\"12\"><Main_Back>50,50,50</Main_Back>");
  colours.mFolder.SetValue(TColor(0, 0, 0));
  try {
    colours.LoadFromXmlFile(TString(broken.c_str(), TString::kEncodingUtf8));
    ADD_FAILURE() << "a broken file loads";
  } catch (const TReadableException& error) {
    EXPECT_NE(error.Message().ToStdString(TString::kEncodingUtf8).find("broken.xml"), std::string::npos);
  }
  // The colour already read from the broken file, 50, 50, 50, must not remain, nor the black set
  // for the folder colour. After the exception, the object holds the default theme again.
  EXPECT_EQ(colours.mMain_Back.Value(), TColor(1, 2, 3)) << "the default theme over the defaults";
  EXPECT_EQ(colours.mFolder.Value(), TColor(4, 5, 6));

  // The product's pattern; names compare case-sensitively.
  SetThemeFilePattern(TString(u"*.xkvc"));
  EXPECT_EQ(TSkinColors::DefaultThemePath().ToStdString(TString::kEncodingUtf8),
            mResources + "Skin/DefaultTheme.xkvc");
  // The lower-case name no longer matches, and the file in the Themes folder is an .xml one that
  // the pattern excludes. With no candidate left the path is empty.
  std::filesystem::rename(mResources + "Skin/DefaultTheme.xkvc", mResources + "Skin/defaulttheme.xkvc");
  EXPECT_TRUE(TSkinColors::DefaultThemePath().IsEmpty());
}

TEST_F(SkinColorsTest, ABrokenDefaultThemeLeavesWhatWasRead) {
  WriteResource("Skin/DefaultTheme.xml", "<SkinColors doc_version=\"12\"><Main_Back>5,6,7</Main_Back>");
  TSkinColors& colours = MakeColors();
  // The colour in front of the break, 5, 6, 7, is not kept: the built-in default stands, and
  // making the object does not throw.
  EXPECT_EQ(colours.mMain_Back.Value(), TColor(162, 162, 162));
  const std::string other = SettingsFolder() + "other.xml";
  // Well-formed XML with another root element is refused like a damaged file. The default theme to
  // fall back on is broken as well, so the colours end at the built-in defaults.
  WriteTextFile(other, "<NotATheme/>");
  EXPECT_THROW(colours.LoadFromXmlFile(TString(other.c_str(), TString::kEncodingUtf8)), TReadableException);
  EXPECT_EQ(colours.mMain_Back.Value(), TColor(162, 162, 162));
}

TEST_F(SkinColorsTest, UnknownTextureSetsFallBackToDefaultThenNone) {
  TSkinColors& colours = MakeColors();
  struct TCase {
    const char* mSet;
    const char* mKept;
  };
  EXPECT_TRUE(TSkin::IsTextureSetComplete(TString(u"None")));
  for (const TCase c : {TCase{"None", "None"}, TCase{"Glass", "None"}, TCase{"", "None"}}) {
    LoadXml(colours, ThemeXml(12, std::string("<TextureSet>") + c.mSet + "</TextureSet>"));
    EXPECT_EQ(colours.mTextureSet.Value().ToStdString(TString::kEncodingUtf8), c.mKept) << c.mSet;
  }
  // A set lacking one bitmap is incomplete; a "Win.bmp" file stands in for its ".bmp".
  WriteTextureSet("Glass", {"BodyTexture.bmp"});
  EXPECT_FALSE(TSkin::IsTextureSetComplete(TString(u"Glass")));
  // Two bytes are enough, since completeness depends on which files exist and not on whether they
  // can be decoded.
  WriteResource("Skin/Textures/Glass/BodyTextureWin.bmp", "BM");
  EXPECT_TRUE(TSkin::IsTextureSetComplete(TString(u"Glass")));
  // From here on there is a complete Default set, so an unknown set falls back to it instead of to
  // None. A theme that asks for None still gets None.
  WriteTextureSet("Default");
  for (const TCase c : {TCase{"Glass", "Glass"}, TCase{"Wood", "Default"}, TCase{"None", "None"}}) {
    LoadXml(colours, ThemeXml(12, std::string("<TextureSet>") + c.mSet + "</TextureSet>"));
    EXPECT_EQ(colours.mTextureSet.Value().ToStdString(TString::kEncodingUtf8), c.mKept) << c.mSet;
  }
  colours.SetDefaults();
  // The default itself depends on what is installed: the same call gives None when there is no
  // Default set.
  EXPECT_EQ(colours.mTextureSet.Value(), TString(u"Default"));
}

// The shipped skin's textures and default theme as an installation holds them, but for one
// bitmap gone from one set: the start falls back from that set and the log names the file that
// is missing, once, however often the theme is read again.
TEST_F(SkinColorsTest, ATextureFileMissingAtTheStartIsNamedInTheLog) {
  const std::string shipped = std::string(LUMBO_SOURCE_DIR) + "/resources/";
  struct TCase {
    const char* mTheme;  // the set the theme names
    const char* mLacking;  // the set that lacks the file
    const char* mFile;
    const char* mUsed;
    const char* mInstead;
  };
  // If the set named Default is itself the incomplete one, nothing is left to fall back on and
  // None is used. If Glass is incomplete, the complete Default set takes over.
  for (const TCase c : {TCase{"Default", "Default", "BodyTexture.bmp", "None", "the skin is drawn without textures"},
                        TCase{"Glass", "Glass", "InnerBodyTexture.bmp", "Default", "the set 'Default' is used instead"},
                        TCase{"Default", "Default", "PanelBlending.bmp", "None", "the skin is drawn without textures"}}) {
    SCOPED_TRACE(std::string(c.mLacking) + " without " + c.mFile);
    // The colours are destroyed and the resource folder is emptied for each case, so neither a
    // file nor a remembered message of the previous case plays a part.
    TSkinColors::DestroyInstance();
    std::filesystem::remove_all(mResources);
    std::filesystem::create_directories(mResources + "Skin/Textures");
    std::filesystem::copy(shipped + "Themes", mResources + "Themes", std::filesystem::copy_options::recursive);
    for (const char* set : {"Default", "Glass"}) {
      // Both sets are copies of the shipped Default textures, so they are complete until one file
      // is removed below.
      std::filesystem::copy(shipped + "Skin/Textures/Default", mResources + "Skin/Textures/" + set,
                            std::filesystem::copy_options::recursive);
    }
    if (std::string(c.mTheme) != "Default") {
      const std::string theme = ReadTextFile(mResources + "Themes/Default.xkvc");
      const std::string from = "<TextureSet>Default</TextureSet>";
      // If the shipped theme named its set differently, the replacement below would cut the text
      // at a wrong place, so the test stops here.
      ASSERT_NE(theme.find(from), std::string::npos);
      WriteTextFile(mResources + "Themes/Default.xkvc",
                    theme.substr(0, theme.find(from)) + "<TextureSet>" + c.mTheme + "</TextureSet>" +
                        theme.substr(theme.find(from) + from.size()));
    }
    const std::string missing = mResources + "Skin/Textures/" + c.mLacking + "/" + c.mFile;
    // remove returns false for a file that is not there. A misspelt or renamed bitmap therefore
    // stops the test instead of leaving a complete set behind.
    ASSERT_TRUE(std::filesystem::remove(missing));
    SetThemeFilePattern(TString(u"*.xkvc"));

    // The recorder has to exist before the colours are made, because the message is logged while
    // they load the default theme.
    const TLogRecorder log;
    TSkinColors& colours = MakeColors();
    EXPECT_EQ(colours.mTextureSet.Value().ToStdString(TString::kEncodingUtf8), c.mUsed);
    // Reads the same theme a second time; the count of exactly one below fails if this logs the
    // message again.
    colours.LoadDefaultTheme();
    const std::u16string expected =
        TString((std::string("The texture set '") + c.mLacking + "' is incomplete ('" + missing + "' is missing): " +
                 c.mInstead + ".")
                    .c_str(),
                TString::kEncodingUtf8)
            .Chars();
    const TLogRecorder::TEntries logged = log.Recorded();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), std::make_pair(std::u16string(u"Skin"), expected)), 1);
  }
}

// A skin whose textures fail to load for any set but "None".
class TFailingTextureSkin : public TSkin {
public:
  void LoadTextures() override {
    // Counted before the throw, so failed attempts are included. The counter is static because the
    // singleton creates the object and the test holds no pointer to it.
    ++sLoads;
    const TString set = TSkinColors::Instance()->mTextureSet.Value();
    if (!(set == TString(u"None"))) {
      throw TReadableException(TString(u"BodyTexture.bmp is damaged"));
    }
  }
  static inline int sLoads = 0;
};

TEST_F(SkinColorsTest, ATextureSetThatFailsToLoadSwitchesToNoneWithAnErrorMessage) {
  WriteTextureSet("Default");
  TSkinColors& colours = MakeColors();
  TFailingTextureSkin::sLoads = 0;
  TSingleton<TSkin>::CreateInstanceOf<TFailingTextureSkin>();
  // Discards the messages of the set-up, so those taken after the load belong to it.
  TakeStatusMessages();
  LoadXml(colours, ThemeXml(12, "<TextureSet>Default</TextureSet>"));
  EXPECT_EQ(colours.mTextureSet.Value(), TString(u"None"));
  // One load fails for Default, and a second one, for None, succeeds after the switch.
  EXPECT_EQ(TFailingTextureSkin::sLoads, 2);
  const std::vector<TRecordedStatus> messages = TakeStatusMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].mText, "The texture set 'Default' seems incomplete or broken. Switching back to the default "
                               "set. (Error: 'BodyTexture.bmp is damaged')");
  EXPECT_EQ(messages[0].mSeverity, 2);

  LoadXml(colours, ThemeXml(12, "<TextureSet>None</TextureSet>"));
  // A theme that names None loads the textures once more, without a failure and so without a
  // message.
  EXPECT_EQ(TFailingTextureSkin::sLoads, 3);
  EXPECT_TRUE(TakeStatusMessages().empty());
}

}  // namespace

namespace {

// The default theme the product installs is the built-in one, written out.
TEST_F(SkinColorsTest, TheInstalledDefaultThemeReadsAsTheBuiltInDefaults) {
  const std::string installed = std::string(LUMBO_SOURCE_DIR) + "/resources/Themes/Default.xkvc";
  EXPECT_EQ(std::system(("xmllint --noout '" + installed + "'").c_str()), 0);
  TSkinColors& colours = MakeColors();
  // An adjustment left over from before would shift the colours read; the load has to clear it.
  colours.mValueOffset = 0.5f;
  colours.LoadFromXmlFile(TString(installed.c_str(), TString::kEncodingUtf8));
  EXPECT_EQ(colours.mValueOffset, 0.0f);
  const std::string text = ReadTextFile(installed);
  for (int group = 0; group < TSkinColors::kGroupCount; ++group) {
    for (int index = 0; index < TSkinColors::GroupSize(group); ++index) {
      const std::string element = Utf8Of(TSkinColors::ColorName(group, index, 0));
      EXPECT_NE(text.find("<" + element + ">"), std::string::npos) << element << " is written out";
      // Entries 2 and 3 of the main group are the alternate colours, which are derived when the
      // defaults are set. The file holds their derived values, so they are given here as numbers
      // instead of being taken from the table.
      const TColor expected = group == 0 && index == 2 ? TColor(153, 153, 153)
                              : group == 0 && index == 3 ? TColor(0, 0, 0)
                                                         : TSkinColors::DefaultColorAt(group, index);
      EXPECT_EQ(colours.ColorAt(group, index).Value(), expected) << element;
    }
  }
  EXPECT_FLOAT_EQ(colours.mButtonBevalAmount.Value(), 1.25f);
  EXPECT_FLOAT_EQ(colours.mBodyBevalAmount.Value(), 1.25f);

  // With the product's pattern it is found as the default theme, where the installation puts it.
  std::filesystem::create_directories(mResources + "Themes");
  // No theme was put into the Skin folder, so the search goes on to the Themes folder and finds
  // this copy.
  std::filesystem::copy_file(installed, mResources + "Themes/Default.xkvc");
  SetThemeFilePattern(TString(u"*.xkvc"));
  EXPECT_EQ(TSkinColors::DefaultThemePath().ToStdString(TString::kEncodingUtf8), mResources + "Themes/Default.xkvc");
}

}  // namespace
