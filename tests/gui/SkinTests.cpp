/*
 * Checks the skin by drawing onto small in-memory canvases and comparing pixels, whole captured
 * pictures, or pictures with golden images. The texture tests write or copy a set of bitmaps into
 * the fixture's resource folder, name it in mColours, create the skin, and then look at the kind,
 * file, tint and decode count of its textures. The box tests run on the set "None", so that
 * backgrounds are flat colours and expected pixels can be worked out. Two small subclasses of the
 * skin show which overridable methods the composed and rounded looks go through. Order matters
 * throughout: colours and the set are chosen before the skin is created, and a later change needs
 * a retint or reload before it is looked at.
 */
#include "app/graphics/textures/Texture.h"
#include "base/text/ReadableException.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The getters of the 44 textures, in the order of the skin's table.
std::vector<TTexture*> AllTextures(TSkin& skin) {
  // The order fixes the indexes that the tests use: a getter's place in the list times 3, plus the
  // variant, gives 0 to 35, and the custom and round faces follow as 36 to 43.
  // VerticalSliderTexture stands at place 5, so its variant 1 is index 16.
  std::vector<TTexture*> textures;
  using TGetter = TTexture& (TSkin::*)(int);
  for (const TGetter getter :
       {&TSkin::BodyTexture, &TSkin::InnerBodyTexture, &TSkin::PanelTexture, &TSkin::ControlBarTexture,
        &TSkin::HorizontalSliderTexture, &TSkin::VerticalSliderTexture, &TSkin::HorizontalScrollHandleTexture,
        &TSkin::VerticalScrollHandleTexture, &TSkin::VerticalScrollTrackTexture, &TSkin::HorizontalScrollTrackTexture,
        &TSkin::ButtonTexture, &TSkin::PressedButtonTexture}) {
    for (int variant = 0; variant < 3; ++variant) {
      textures.push_back(&(skin.*getter)(variant));
    }
  }
  // The custom faces have no variants, so their getters do not fit TGetter. The round buttons
  // would fit, but come after these two to keep the indexes.
  textures.push_back(&skin.CustomButtonTexture());
  textures.push_back(&skin.CustomPressedButtonTexture());
  for (int variant = 0; variant < 3; ++variant) {
    textures.push_back(&skin.RoundButtonTexture(variant));
  }
  for (int variant = 0; variant < 3; ++variant) {
    textures.push_back(&skin.PressedRoundButtonTexture(variant));
  }
  return textures;
}

// A name without a slash comes back whole: find_last_of gives npos, and npos + 1 wraps to 0.
std::string SkinFileOf(const TTexture& texture) {
  const std::string path = texture.FileName().ToStdString(TString::kEncodingUtf8);
  return path.substr(path.find_last_of('/') + 1);
}

// The cast gives null for a texture of any other class, so a bitmap texture answers false.
bool SkinIsFlat(TTexture* texture) { return dynamic_cast<TVoidRecolorableTexture*>(texture) != nullptr; }

class SkinTexturesTest : public SkinTest {};

// Samples 16 of the 44 places for file, class and direction, then checks all 44 for not being flat
// and for being separate objects.
TEST_F(SkinTexturesTest, ACompleteSetGivesBitmapTexturesOfTheTablesKinds) {
  WriteGreyTextureSet("Grey");
  mColours->mTextureSet.SetValue(TString(u"Grey"));
  TSkin& skin = *TSkin::CreateInstance();
  ASSERT_EQ(TSkin::Current(), &skin);
  const std::vector<TTexture*> textures = AllTextures(skin);
  ASSERT_EQ(textures.size(), size_t(TSkin::kTextureCount));
  struct TCase {
    int mIndex;
    const char* mFile;
    int mKind;  // 0 plain, 1 panel, 2 button, 3 round button
    bool mHorizontal;
  };
  // Handles and tracks share a bitmap crosswise in the list: 18 is a horizontal handle and 29 (9 ×
  // 3 + 2) a horizontal track, both from HScrollBarBlending.bmp.
  for (const TCase c : {TCase{0, "BodyTexture.bmp", 0, false}, TCase{5, "InnerBodyTexture.bmp", 0, false},
                        TCase{6, "PanelBlending.bmp", 1, false}, TCase{10, "ControlBarBlending.bmp", 1, false},
                        TCase{12, "HSliderBlending.bmp", 1, false}, TCase{16, "VSliderBlending.bmp", 1, true},
                        TCase{18, "HScrollBarBlending.bmp", 1, false}, TCase{23, "VScrollBarBlending.bmp", 1, true},
                        TCase{24, "VScrollBarBlending.bmp", 1, true}, TCase{29, "HScrollBarBlending.bmp", 1, false},
                        TCase{30, "ButtonBlending.bmp", 2, false}, TCase{35, "PressedButtonBlending.bmp", 2, false},
                        TCase{36, "ButtonBlending.bmp", 2, false}, TCase{37, "PressedButtonBlending.bmp", 2, false},
                        TCase{38, "RoundButtonBlending.bmp", 3, false},
                        TCase{43, "PressedRoundButtonBlending.bmp", 3, false}}) {
    SCOPED_TRACE(c.mIndex);
    TTexture* texture = textures[size_t(c.mIndex)];
    EXPECT_EQ(SkinFileOf(*texture), c.mFile);
    EXPECT_EQ(texture->FileName(), TSkin::TexturePath(TString(u"Grey"), TString(c.mFile, TString::kEncodingUtf8)));
    auto* panel = dynamic_cast<TPanelTexture*>(texture);
    // Kinds 1, 2 and 3 must all be panel textures, the button classes included; only kind 0 may
    // fail this cast. The two casts below then tell the button kinds from a plain panel.
    EXPECT_EQ(panel == nullptr, c.mKind == 0);
    EXPECT_EQ(dynamic_cast<TButtonTexture*>(texture) != nullptr, c.mKind == 2);
    EXPECT_EQ(dynamic_cast<TRoundButtonTexture*>(texture) != nullptr, c.mKind == 3);
    // The direction is not checked for round buttons, whose mHorizontal in the table therefore
    // means nothing.
    if (panel && c.mKind != 3) {
      EXPECT_EQ(panel->IsHorizontal(), c.mHorizontal);
    }
  }
  for (TTexture* texture : textures) {
    EXPECT_FALSE(SkinIsFlat(texture));
  }
  // Every reference its own texture.
  for (size_t i = 0; i < textures.size(); ++i) {
    // Starting at i + 1 compares each pair once and no texture with itself. Places 30 and 36 use
    // the same file and still need separate objects, because each carries its own tint.
    for (size_t j = i + 1; j < textures.size(); ++j) {
      EXPECT_NE(textures[i], textures[j]);
    }
  }
}

// One absent file turns all 44 textures flat, not just those that would have used it, so a skin
// never mixes bitmaps with flat fills.
TEST_F(SkinTexturesTest, ASetMissingAnyFileIsFlatEverywhere) {
  for (const char* missing : {"ButtonBlending.bmp", "VSliderBlending.bmp", "BodyTexture.bmp"}) {
    SCOPED_TRACE(missing);
    // Each round gets a folder name of its own, so that no round depends on what an earlier one
    // wrote.
    const std::string set = std::string("Gap") + missing;
    WriteGreyTextureSet(set, {missing});
    mColours->mTextureSet.SetValue(TString(set.c_str(), TString::kEncodingUtf8));
    TSkin& skin = *TSkin::CreateInstance();
    for (TTexture* texture : AllTextures(skin)) {
      EXPECT_TRUE(SkinIsFlat(texture));
    }
    // A flat texture draws its tint.
    const TPtr<TSurface> surface = Canvas(10, 10);
    skin.BodyTexture(0).FillRect(*surface, {0, 0, 10, 10});
    EXPECT_EQ(PixelAt(*surface, 5, 5), mColours->mBody_Back.Value());
  }
  mColours->mTextureSet.SetValue(TString(u"None"));
  for (TTexture* texture : AllTextures(*TSkin::CreateInstance())) {
    EXPECT_TRUE(SkinIsFlat(texture));
  }
}

// A file with "Win" before its extension is taken in place of the plain one, for each texture that
// uses that file.
TEST_F(SkinTexturesTest, TheWinVariantOfAFileIsTakenAndNamesCompareExactly) {
  WriteGreyTextureSet("Grey");
  WriteGreyBmp("Skin/Textures/Grey/ButtonBlendingWin.bmp", 4, 4, [](int, int) { return 128; });
  WriteGreyBmp("Skin/Textures/Grey/panelblendingWin.bmp", 4, 4, [](int, int) { return 128; });
  mColours->mTextureSet.SetValue(TString(u"Grey"));
  TSkin& skin = *TSkin::CreateInstance();
  EXPECT_EQ(SkinFileOf(skin.ButtonTexture(1)), "ButtonBlendingWin.bmp");
  EXPECT_EQ(SkinFileOf(skin.CustomButtonTexture()), "ButtonBlendingWin.bmp");
  // PressedButtonBlending.bmp ends in the name that has a Win variant and must still keep its own
  // file: whole names are matched, not endings.
  EXPECT_EQ(SkinFileOf(skin.PressedButtonTexture(0)), "PressedButtonBlending.bmp");
  EXPECT_EQ(SkinFileOf(skin.PanelTexture(0)), "PanelBlending.bmp") << "another case is another file";
}

// A shared theme naming a set by a path out of the skin (a complete set lies there) draws the
// default textures all the same, and the log names what the theme gave; a name that is no
// folder of the skin's textures, or none at all, never reaches the file system as a path.
TEST_F(SkinTexturesTest, ATextureSetNamedByAPathOutOfTheSkinDrawsTheDefaultTextures) {
  // The default set must be in the resource folder, since it is what each refused name has to fall
  // back to.
  CopyShippedDefaultSet();
  // Beside the resource folder's "Skin": a complete set the path below reaches.
  WriteGreyTextureSet("../../Elsewhere");
  // Without this the test could pass merely because the path leads nowhere. From Skin/Textures,
  // two steps up are the resource folder, so the path ends in its Elsewhere folder.
  ASSERT_TRUE(std::filesystem::exists(mResources + "Elsewhere/BodyTexture.bmp"));
  TSkin& skin = *TSkin::CreateInstance();
  // The button covers only the lower half of the body, so both textures leave a trace. Every third
  // pixel from 0 to 21 is sampled on each axis, which gives 8 × 8 = 64 colours.
  const auto drawn = [&] {
    const TPtr<TSurface> surface = Canvas(24, 24);
    skin.BodyTexture(0).FillRect(*surface, {0, 0, 24, 24});
    skin.ButtonTexture(0).FillRect(*surface, {0, 12, 24, 12});
    std::vector<TColor> pixels;
    for (int y = 0; y < 24; y += 3) {
      for (int x = 0; x < 24; x += 3) {
        pixels.push_back(PixelAt(*surface, x, y));
      }
    }
    return pixels;
  };
  UseTextureSet(u"Default");
  const std::vector<TColor> defaults = drawn();
  WriteGreyTextureSet("Grey");
  // Leaves the skin on another set, so that loading the theme below has to bring the default back
  // rather than find it still in place.
  UseTextureSet(u"Grey");
  ASSERT_NE(drawn(), defaults) << "the grey set draws otherwise";

  // The recorder has to exist before the theme is loaded to catch the message.
  const TLogRecorder log;
  const std::string theme = mResources + "Shared.xkvc";
  WriteTextFile(theme, ThemeXml(12, "<TextureSet>../../Elsewhere</TextureSet>"));
  mColours->LoadFromXmlFile(TString(theme.c_str(), TString::kEncodingUtf8));
  EXPECT_EQ(mColours->mTextureSet.Value(), TString(u"Default"));
  // The test calls nothing on the skin after loading the theme: the change of the setting alone
  // must have rebuilt its textures.
  EXPECT_EQ(SkinFileOf(skin.BodyTexture(0)), "BodyTexture.bmp");
  EXPECT_EQ(skin.BodyTexture(0).FileName(), TSkin::TexturePath(TString(u"Default"), TString(u"BodyTexture.bmp")));
  EXPECT_EQ(drawn(), defaults);
  const TLogRecorder::TEntries logged = log.Recorded();
  // Looks for the exact pair of source and text anywhere in the log, so other entries do not
  // disturb the test.
  EXPECT_NE(std::find(logged.begin(), logged.end(),
                      std::make_pair(std::u16string(u"Skin"),
                                     std::u16string(u"The texture set '../../Elsewhere' is no folder of the skin's "
                                                    u"textures: the default set is used instead."))),
            logged.end());

  // "." and ".." are existing folders, and the fourth name starts with a real set before it climbs
  // three steps to Elsewhere. A test for existence alone would accept them.
  for (const char16_t* name : {u"../../Elsewhere", u"..", u".", u"Grey/../../../Elsewhere", u"", u"Missing"}) {
    SCOPED_TRACE(TString(name).ToStdString(TString::kEncodingUtf8));
    EXPECT_FALSE(TSkin::IsTextureSetFolder(TString(name)));
    EXPECT_FALSE(TSkin::IsTextureSetComplete(TString(name)));
    EXPECT_EQ(TSkin::TexturePath(TString(name), TString(u"BodyTexture.bmp")),
              TSkin::TexturePath(TString(u"Default"), TString(u"BodyTexture.bmp")));
    // Sets the name directly, without a theme file, so LoadTextures has to refuse it by itself.
    mColours->mTextureSet.SetValue(TString(name));
    skin.LoadTextures();
    EXPECT_EQ(drawn(), defaults);
  }
  // The counterpart: a real folder is accepted, so the refusals above do not come from a check
  // that says no to everything.
  EXPECT_TRUE(TSkin::IsTextureSetFolder(TString(u"Grey")));
}

// Each expected tint is a base colour, shaded for its place if need be, and then brightened for
// variant 1 or dimmed for variant 2.
TEST_F(SkinTexturesTest, TintsFollowTheTextureTable) {
  mColours->mBody_Back.SetValue(TColor(120, 130, 140));
  mColours->mScrollbar.SetValue(TColor(90, 100, 110));
  mColours->mButton_Back.SetValue(TColor(160, 150, 140));
  mColours->mSelected_Button_Back.SetValue(TColor(60, 160, 200));
  mColours->mSlider.SetValue(TColor(40, 200, 160));
  TSkin& skin = *TSkin::CreateInstance();
  const auto ab = [](const TColor& c, float f) { return AdjustBrightness(c, f); };
  // 0.71428573 is 1 / 1.4, so highlighted and dimmed lie equally far from the base by ratio.
  // Buttons do the same with 1.5 and 1 / 1.5.
  const auto v = [&](const TColor& c, int i) { return i == 1 ? ab(c, 1.4f) : i == 2 ? ab(c, 0.71428573f) : c; };
  const auto button = [&](const TColor& c, int i) { return i == 1 ? ab(c, 1.5f) : i == 2 ? ab(c, 0.6666667f) : c; };
  const TColor body = mColours->mBody_Back.Value();
  const TColor scroll = mColours->mScrollbar.Value();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(skin.BodyTexture(i).Color(), v(body, i));
    EXPECT_EQ(skin.InnerBodyTexture(i).Color(), v(ab(body, 0.8f), i));
    EXPECT_EQ(skin.PanelTexture(i).Color(), v(body, i));
    EXPECT_EQ(skin.ControlBarTexture(i).Color(), v(body, i));
    EXPECT_EQ(skin.HorizontalSliderTexture(i).Color(), v(mColours->mSlider.Value(), i));
    EXPECT_EQ(skin.VerticalScrollHandleTexture(i).Color(), v(scroll, i));
    // The track starts from the handle's colour dimmed by 1 / 1.4, so its variant 2 is dimmed
    // twice. The shade goes on first and the variant second, each with its own rounding.
    EXPECT_EQ(skin.HorizontalScrollTrackTexture(i).Color(), v(ab(scroll, 0.71428573f), i));
    EXPECT_EQ(skin.ButtonTexture(i).Color(), button(mColours->mButton_Back.Value(), i));
    EXPECT_EQ(skin.PressedRoundButtonTexture(i).Color(), button(mColours->mSelected_Button_Back.Value(), i));
  }
  // Guards the comparisons above, which would also hold if the brightness factor had no effect.
  EXPECT_NE(v(body, 1), v(body, 2));
  // The custom faces are the drawing code's.
  skin.CustomButtonTexture().SetColor(TColor(1, 2, 3), false);
  // Retinting all the textures must leave the custom face in the colour that was set by hand.
  skin.UpdateTextureColors();
  EXPECT_EQ(skin.CustomButtonTexture().Color(), TColor(1, 2, 3));
  // A variant outside 0..2 reads as 0.
  EXPECT_EQ(&skin.PanelTexture(7), &skin.PanelTexture(0));
  EXPECT_EQ(&skin.PanelTexture(-1), &skin.PanelTexture(0));
}

TEST_F(SkinTexturesTest, VariantTintsSpreadWithTheContrast) {
  mColours->mBody_Back.SetValue(TColor(90, 100, 110));
  mColours->mButton_Back.SetValue(TColor(140, 130, 120));
  TSkin& skin = *TSkin::CreateInstance();
  // The brightness spread of the highlighted over the dimmed body tint.
  const auto spread = [&](float contrast) {
    mColours->mContrastAdjustment.SetValue(contrast);
    // The tints are recomputed here and not when the setting changes, so a reading without this
    // call could show the old contrast.
    skin.UpdateTextureColors();
    return RgbToHsv(skin.BodyTexture(1).Color()).mValue - RgbToHsv(skin.BodyTexture(2).Color()).mValue;
  };
  const auto tints = [&](float contrast) {
    mColours->mContrastAdjustment.SetValue(contrast);
    skin.UpdateTextureColors();
    return std::vector<TColor>{skin.BodyTexture(1).Color(), skin.BodyTexture(2).Color(), skin.ButtonTexture(2).Color()};
  };
  // −1.45 reaches the lower exponent 0.2, 2 the upper limit 3: beyond them nothing changes.
  EXPECT_EQ(tints(-1.45f), tints(-4.0f));
  EXPECT_EQ(tints(2.0f), tints(6.0f));
  // Just inside each limit the tints still move, which shows that the equalities above come from
  // the limits and not from a contrast that is ignored.
  EXPECT_NE(tints(-1.45f), tints(-1.2f));
  EXPECT_NE(tints(2.0f), tints(1.2f));
  // Exponent 0.2: 1.4 darkens and 1 / 1.4 lightens; at 3 they spread furthest.
  const float low = spread(-1.45f);
  const float none = spread(0.0f);
  const float high = spread(2.0f);
  EXPECT_LT(low, 0.0f);
  EXPECT_GT(none, 0.0f);
  EXPECT_GT(high, none);
  const float value = RgbToHsv(mColours->mBody_Back.Value()).mValue;
  mColours->mContrastAdjustment.SetValue(-1.45f);
  skin.UpdateTextureColors();
  // Here 1.4 to the power −0.8 is about 0.764, so the largest body channel, 110, falls to about
  // 84. The tolerance leaves room for rounding to whole channel values.
  EXPECT_NEAR(RgbToHsv(skin.BodyTexture(1).Color()).mValue, value * std::pow(1.4f, 0.2f - 1.0f), 0.006f);
}

// Separates the cheap path from the dear one: a colour change keeps objects and decoded bitmaps,
// while a set change reads new files and keeps the colours.
TEST_F(SkinTexturesTest, AColourChangeRetintsWithoutReloadingAndASetChangeRebuilds) {
  WriteGreyTextureSet("Grey");
  WriteGreyTextureSet("Other");
  mColours->mTextureSet.SetValue(TString(u"Grey"));
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> surface = Canvas(40, 20);
  const auto paintAll = [&] {
    for (TTexture* texture : AllTextures(skin)) {
      texture->FillRect(*surface, {0, 0, 40, 20});
    }
  };
  // Bitmaps are read when first drawn, so everything is painted once before the count is taken.
  // The 44 textures share 12 file names, hence at least 12 decodes.
  paintAll();
  const int decodes = Port().Decodes();
  EXPECT_GE(decodes, 12);
  const std::vector<TTexture*> before = AllTextures(skin);
  std::vector<TString> filesBefore;
  for (TTexture* texture : before) {
    // The names are copied now because the set change rebuilds the textures. After it, the
    // pointers in before must not be followed.
    filesBefore.push_back(texture->FileName());
  }
  // paintAll leaves the picture of the last texture in the list, so the body is drawn again before
  // its pixel is read.
  skin.BodyTexture(0).FillRect(*surface, {0, 0, 40, 20});
  const TColor bodyPixel = PixelAt(*surface, 3, 3);

  mColours->mBody_Back.SetValue(TColor(40, 90, 160));
  skin.UpdateTextureColors();
  EXPECT_EQ(AllTextures(skin), before) << "the same textures, retinted";
  EXPECT_EQ(skin.BodyTexture(0).Color(), TColor(40, 90, 160));
  paintAll();
  skin.BodyTexture(0).FillRect(*surface, {0, 0, 40, 20});
  EXPECT_NE(PixelAt(*surface, 3, 3), bodyPixel);
  EXPECT_EQ(Port().Decodes(), decodes) << "no bitmap read again";

  UseTextureSet(u"Other");
  const std::vector<TTexture*> after = AllTextures(skin);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_NE(SkinFileOf(*after[i]).size(), 0u);
    EXPECT_NE(after[i]->FileName(), filesBefore[i]) << i;
  }
  EXPECT_EQ(skin.BodyTexture(0).Color(), TColor(40, 90, 160)) << "tinted after the rebuild";
  paintAll();
  EXPECT_GE(Port().Decodes(), decodes + 12);
}

TEST_F(SkinTexturesTest, ADamagedBitmapThrowsTheReinstallTextAtFirstUse) {
  WriteGreyTextureSet("Broken", {"PanelBlending.bmp"});
  // The file is there, so the set counts as complete, but it holds only the two signature bytes of
  // a bitmap and cannot be decoded.
  WriteResource("Skin/Textures/Broken/PanelBlending.bmp", "BM");
  mColours->mTextureSet.SetValue(TString(u"Broken"));
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> surface = Canvas(20, 20);
  // Another texture of the same set still draws: the damage shows only when the damaged file
  // itself is needed.
  skin.BodyTexture(0).FillRect(*surface, {0, 0, 20, 20});
  try {
    skin.PanelTexture(0).FillRect(*surface, {0, 0, 20, 20});
    // Reached only if the drawing did not throw. An exception of another type passes the catch and
    // fails the test as well.
    ADD_FAILURE() << "no error";
  } catch (const TReadableException& error) {
    const std::string text = error.Message().ToStdString(TString::kEncodingUtf8);
    // rfind with position 0 matches only at the start, so the message has to begin with these
    // words.
    EXPECT_EQ(text.rfind("Failed to load the resource file: '", 0), 0u) << text;
    EXPECT_NE(text.find("PanelBlending.bmp'.\n\nPlease reinstall the application"), std::string::npos) << text;
  }
}

TEST_F(SkinTexturesTest, TheShippedDefaultSetIsComplete) {
  CopyShippedDefaultSet();
  EXPECT_TRUE(TSkin::IsTextureSetComplete(TString(u"Default")));
  mColours->mTextureSet.SetValue(TString(u"Default"));
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> surface = Canvas(40, 20);
  for (TTexture* texture : AllTextures(skin)) {
    EXPECT_FALSE(SkinIsFlat(texture));
    // Completeness goes by the files being there, so each texture is also painted to prove that
    // its bitmap can be decoded.
    EXPECT_NO_THROW(texture->FillRect(*surface, {0, 0, 40, 20})) << SkinFileOf(*texture);
  }
}

// ---- boxes, text and the caret

class SkinBoxesTest : public SkinTest {
protected:
  // The base set-up comes first, since the next lines already use the fixture's colours. The set
  // has to be named before the skin is created, because the skin picks its textures by it.
  void SetUp() override {
    SkinTest::SetUp();
    mColours->mTextureSet.SetValue(TString(u"None"));
    mSkin = TSkin::CreateInstance();
  }
  TSkin* mSkin = nullptr;
};

// Most checks compare two whole pictures, with and without the caption, so no glyph positions need
// to be known.
TEST_F(SkinBoxesTest, ValueFieldsDrawByTheirSizes) {
  const TString caption(u"Wave 12");
  // 2 × 2: nothing at all.
  const TPtr<TSurface> tiny = Canvas(20, 20);
  const TPtr<TSurface> ground = Canvas(20, 20);
  mSkin->DrawValueField(*tiny, {4, 4, 2, 2}, {4, 4, 2, 2}, caption, kTextAlignLeft, 0, true);
  EXPECT_EQ(CaptureSurfaceImage(*tiny), CaptureSurfaceImage(*ground));

  // A text rectangle 2 high: the box without its caption.
  const TPtr<TSurface> low = Canvas(80, 24);
  const TPtr<TSurface> empty = Canvas(80, 24);
  mSkin->DrawValueField(*low, {0, 0, 80, 24}, {2, 10, 76, 2}, caption, kTextAlignLeft, 0, true);
  mSkin->DrawValueField(*empty, {0, 0, 80, 24}, {2, 10, 76, 2}, TString(), kTextAlignLeft, 0, true);
  EXPECT_EQ(CaptureSurfaceImage(*low), CaptureSurfaceImage(*empty));
  // Shows that the box itself was drawn, so the equality above is not that of two untouched
  // canvases.
  EXPECT_EQ(PixelAt(*low, 40, 12), mColours->mValueBox_Back.Value());

  // Disabled: the caption in 35 % ValueBox_Font over ValueBox_Back.
  const TPtr<TSurface> disabled = Canvas(80, 24);
  const TPtr<TSurface> expected = Canvas(80, 24);
  mSkin->DrawValueField(*disabled, {0, 0, 80, 24}, {0, 0, 80, 24}, caption, kTextAlignLeft, 0, false);
  mSkin->DrawValueField(*expected, {0, 0, 80, 24}, {0, 0, 80, 24}, TString(), kTextAlignLeft, 0, false);
  TColor faded = mColours->mValueBox_Font.Value();
  // The colour keeps 35 % of itself and takes the rest from the argument. The expected caption is
  // then drawn over an empty field, one unit inside the 80 × 24 box on each side.
  faded.Blend(mColours->mValueBox_Back.Value(), 0.35f);
  DrawTextInRect(*expected, {1, 1, 78, 22}, caption, kTextAlignLeft, faded, 0);
  EXPECT_EQ(CaptureSurfaceImage(*disabled), CaptureSurfaceImage(*expected));
  const TPtr<TSurface> enabled = Canvas(80, 24);
  mSkin->DrawValueField(*enabled, {0, 0, 80, 24}, {0, 0, 80, 24}, caption, kTextAlignLeft, 0, true);
  EXPECT_NE(CaptureSurfaceImage(*enabled), CaptureSurfaceImage(*disabled));
}

// In a box one row high, the panel and raised looks still draw their caption, while the body and
// flat looks leave it out. Callers that shrink a box see this difference.
TEST_F(SkinBoxesTest, CaptionMinimaDifferBetweenBoxes) {
  const TString caption(u"Hg Hg Hg");
  using TDraw = void (*)(TSkin&, TSurface&, const TRectT<int>&, const TString&);
  struct TCase {
    const char* mName;
    TDraw mDraw;
    bool mCaptionInOneRow;
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in TCase.
  for (const TCase c : {TCase{"panel", [](TSkin& s, TSurface& f, const TRectT<int>& r, const TString& t) {
                                s.DrawPanelBox(f, r, 0, t, kTextAlignLeft, 0);
                              }, true},
                        TCase{"raised", [](TSkin& s, TSurface& f, const TRectT<int>& r, const TString& t) {
                                s.DrawRaisedBox(f, r, 0, t, kTextAlignLeft, 0);
                              }, true},
                        TCase{"body", [](TSkin& s, TSurface& f, const TRectT<int>& r, const TString& t) {
                                s.DrawBodyBox(f, r, 0, t, kTextAlignLeft, 0);
                              }, false},
                        TCase{"flat", [](TSkin& s, TSurface& f, const TRectT<int>& r, const TString& t) {
                                s.DrawFlatBox(f, r, t, kTextAlignLeft, 0);
                              }, false}}) {
    SCOPED_TRACE(c.mName);
    const TPtr<TSurface> with = Canvas(80, 10);
    const TPtr<TSurface> without = Canvas(80, 10);
    c.mDraw(*mSkin, *with, {0, 5, 80, 1}, caption);
    c.mDraw(*mSkin, *without, {0, 5, 80, 1}, TString());
    // The two pictures must differ exactly when the caption is expected.
    EXPECT_EQ(CaptureSurfaceImage(*with) != CaptureSurfaceImage(*without), c.mCaptionInOneRow);
  }
}

TEST_F(SkinBoxesTest, TheCaretInvertsTheGreyUnderIt) {
  struct TCase {
    TColor mGround;
    int mGrey;
  };
  for (const int scale : {1, 2}) {
    // Far from the middle the result is 255 minus the mean of the channels: 40 gives 215, and
    // (200, 0, 0) has a mean of about 67 and gives 188. Near the middle that would be hard to see,
    // 127 on 128, so the caret moves further off: 94 on 128, and 179 on a mean of 110.
    for (const TCase c : {TCase{{128, 128, 128}, 94}, TCase{{255, 255, 255}, 0}, TCase{{0, 0, 0}, 255},
                          TCase{{40, 40, 40}, 215}, TCase{{100, 110, 120}, 179}, TCase{{200, 0, 0}, 188}}) {
      SCOPED_TRACE(testing::Message() << scale << " " << c.mGround.mRed);
      const TPtr<TSurface> surface = Canvas(10, 20, 8 * scale, c.mGround);
      mSkin->DrawCaret(*surface, {3, 2}, 10);
      const TColor grey(c.mGrey, c.mGrey, c.mGrey);
      EXPECT_EQ(PixelAt(*surface, 3 * scale, 2 * scale), grey);
      // The last pixel inside: at scale 2 the caret covers columns 6 to 9 and rows 4 to 23, so
      // this is (9, 23).
      EXPECT_EQ(PixelAt(*surface, 5 * scale - 1, 12 * scale - 1), grey);
      EXPECT_EQ(PixelAt(*surface, 5 * scale, 5 * scale), c.mGround) << "2 units wide";
      EXPECT_EQ(PixelAt(*surface, 3 * scale, 12 * scale), c.mGround) << "as long as asked";
    }
  }
  // At and past the surface's edges it reads nothing outside and draws what lies inside.
  const TPtr<TSurface> edge = Canvas(10, 10, 8, TColor(255, 255, 255));
  // Only column 9 and rows 5 to 9 of this caret lie on the canvas. The next one ends at column −4
  // and row −2 and must leave no mark.
  mSkin->DrawCaret(*edge, {9, 5}, 20);
  mSkin->DrawCaret(*edge, {-5, -5}, 4);
  EXPECT_EQ(PixelAt(*edge, 9, 9), TColor(0, 0, 0));
  EXPECT_EQ(PixelAt(*edge, 0, 0), TColor(255, 255, 255));
  // Only the rows inside the clip.
  const TPtr<TSurface> clipped = Canvas(10, 20, 8, TColor(255, 255, 255));
  // The caret would cover rows 2 to 11; the clip ends after row 5.
  clipped->SetClipRect({0, 0, 10, 6});
  mSkin->DrawCaret(*clipped, {2, 2}, 10);
  EXPECT_EQ(PixelAt(*clipped, 2, 5), TColor(0, 0, 0));
  EXPECT_EQ(PixelAt(*clipped, 2, 6), TColor(255, 255, 255));
}

TEST_F(SkinBoxesTest, TheWavyLineZigzagsInDevicePixels) {
  const TPtr<TSurface> surface = Canvas(20, 6, 8, TColor(255, 255, 255));
  const TColor red(255, 0, 0);
  mSkin->DrawWavyLine(*surface, {2, 1}, 8, red);
  std::string rows[3];
  for (int y = 0; y < 3; ++y) {
    for (int x = 2; x < 10; ++x) {
      // Row by row, the line goes down two pixels and up again with a period of four columns: rows
      // 0, 1, 2, 1.
      rows[y] += PixelAt(*surface, x, 1 + y) == red ? '#' : '.';
    }
  }
  EXPECT_EQ(rows[0], "#...#...");
  EXPECT_EQ(rows[1], ".#.#.#.#");
  EXPECT_EQ(rows[2], "..#...#.");
}

// A hit means that the second rectangle lies wholly within the box after the look's inset is taken
// off each side; overlapping is not enough.
TEST_F(SkinBoxesTest, HitsAnswerForTheLooksInset) {
  const TRectT<int> box(10, 10, 20, 20);
  struct TCase {
    bool (TSkin::*mHit)(const TRectT<int>&, const TRectT<int>&);
    int mInset;
  };
  for (const TCase c : {TCase{&TSkin::HitFlatBox, 0}, TCase{&TSkin::HitRoundedBox, 2}, TCase{&TSkin::HitBodyBox, 0},
                        TCase{&TSkin::HitInnerBodyBox, 2}, TCase{&TSkin::HitBevelBox, 1}, TCase{&TSkin::HitPanelBox, 0},
                        TCase{&TSkin::HitControlBarBox, 0}, TCase{&TSkin::HitValueBox, 1},
                        TCase{&TSkin::HitValueField, 2}}) {
    SCOPED_TRACE(c.mInset);
    const int n = c.mInset;
    // With an inset of 2 the box 10 to 30 answers for 12 to 28, so {12, 12, 16, 16} just fits. One
    // unit further left, or 17 wide, is refused.
    EXPECT_TRUE((mSkin->*c.mHit)(box, {10 + n, 10 + n, 20 - 2 * n, 20 - 2 * n}));
    EXPECT_FALSE((mSkin->*c.mHit)(box, {10 + n - 1, 10 + n, 4, 4}));
    EXPECT_FALSE((mSkin->*c.mHit)(box, {10 + n, 10 + n, 21 - 2 * n, 4}));
    EXPECT_FALSE((mSkin->*c.mHit)(box, {40, 40, 2, 2}));
  }
}

TEST_F(SkinBoxesTest, BackgroundCaptionColoursAndTheCentreLine) {
  const TColor bodyFont = mColours->mBody_Font.Value();
  const TColor bodyBack = mColours->mBody_Back.Value();
  // Disabled captions keep 35 % of their colour over the background that their style paints, which
  // is why the second colour differs from style to style.
  const auto faded = [](TColor caption, const TColor& back) {
    caption.Blend(back, 0.35f);
    return caption;
  };
  struct TCase {
    int mStyle;
    TColor mEnabled;
    TColor mDisabled;
  };
  // Style 19 has a half-faded caption from the start and style 29 takes the theme colour at (4,
  // 3); neither changes when disabled.
  TColor half = bodyFont;
  half.Blend(bodyBack, 0.5f);
  const TColor themeColour = mColours->ColorAt(4, 3).Value();
  for (const TCase c :
       {TCase{0, bodyFont, faded(bodyFont, bodyBack)},
        TCase{1, mColours->mMain_Font.Value(), faded(mColours->mMain_Font.Value(), mColours->mMain_Back.Value())},
        TCase{14, bodyFont, faded(bodyFont, bodyBack)},
        TCase{17, mColours->mStrong_Body_Font.Value(), faded(mColours->mStrong_Body_Font.Value(), bodyBack)},
        TCase{19, half, half},
        TCase{20, mColours->mValueBox_Font.Value(),
              faded(mColours->mValueBox_Font.Value(), mColours->mValueBox_Back.Value())},
        TCase{29, themeColour, themeColour},
        TCase{30, mColours->mMain_Font.Value(), faded(mColours->mMain_Font.Value(), mColours->mMain_Back.Value())}}) {
    SCOPED_TRACE(c.mStyle);
    EXPECT_EQ(BackgroundStyleCaptionColor(c.mStyle, {0, 0, true, 4, 3}), c.mEnabled);
    EXPECT_EQ(BackgroundStyleCaptionColor(c.mStyle, {0, 0, false, 4, 3}), c.mDisabled);
  }
  // 30 and −1 lie outside the styles 0 to 29 and must still give an answer instead of failing.
  for (const int style : {0, 20, 22, 30, -1}) {
    EXPECT_FALSE(BackgroundStyleDrawsCaption(style)) << style;
  }
  // Style 22 in a square view: the line down the middle.
  const TColor line = bodyBack * 0.75f;
  const TPtr<TSurface> square = Canvas(24, 24);
  // In a square the line runs down column 24 / 2 = 12 and the canvas shows beside it. In the wider
  // view below it runs across row 12 instead.
  DrawBackgroundStyle(*mSkin, *square, {0, 0, 24, 24}, 22, TString(u"x"), {});
  EXPECT_EQ(PixelAt(*square, 12, 3), line);
  EXPECT_EQ(PixelAt(*square, 12, 23), line);
  EXPECT_EQ(PixelAt(*square, 3, 12), TColor(200, 200, 200));
  const TPtr<TSurface> wide = Canvas(30, 24);
  DrawBackgroundStyle(*mSkin, *wide, {0, 0, 30, 24}, 22, TString(u"x"), {});
  EXPECT_EQ(PixelAt(*wide, 3, 12), line);
  EXPECT_EQ(PixelAt(*wide, 15, 3), TColor(200, 200, 200));
}

// A skin that records which inner looks the composed ones reach.
class TRecordingSkin : public TSkin {
public:
  // The overrides paint nothing and only note the call with its variant, so the test sees the path
  // taken, not the picture.
  void DrawBodyBox(TSurface&, const TRectT<int>&, int variant, const TString&, int, int) override {
    mCalls.push_back("body " + std::to_string(variant));
  }
  void DrawPanelBox(TSurface&, const TRectT<int>&, int variant, const TString&, int, int) override {
    mCalls.push_back("panel " + std::to_string(variant));
  }
  void DrawControlBarBox(TSurface&, const TRectT<int>&, int variant, const TString&, int, int) override {
    mCalls.push_back("bar " + std::to_string(variant));
  }
  void DrawColoredRoundBox(TSurface&, const TRectT<int>&, const TColor& back, const TColor&, const TString&, int,
                           float) override {
    // Notes the red of the background, which tells the selection box from its stand-by form.
    mCalls.push_back("round " + std::to_string(back.mRed));
  }
  std::vector<std::string> mCalls;
};

TEST_F(SkinTest, ComposedLooksDrawTheirInnerLooksThroughTheSkin) {
  mColours->mTextureSet.SetValue(TString(u"None"));
  // The creator hands back the base class; the cast holds because the object has just been made as
  // a TRecordingSkin.
  auto& skin = static_cast<TRecordingSkin&>(*TSingleton<TSkin>::CreateInstanceOf<TRecordingSkin>());
  const TPtr<TSurface> surface = Canvas(40, 20);
  skin.DrawBodyHeaderBox(*surface, {0, 0, 40, 20}, 2, TString(), kTextAlignLeft, 0);
  skin.DrawBodyBoxWithBottomLines(*surface, {0, 0, 40, 20});
  skin.DrawFramedPanel(*surface, {0, 0, 40, 20});
  skin.DrawControlBarWithBottomLine(*surface, {0, 0, 40, 20});
  skin.DrawSelectionBox(*surface, {0, 0, 40, 20}, TString(), kTextAlignLeft, 1.0f);
  skin.DrawStandBySelectionBox(*surface, {0, 0, 40, 20}, TString(), kTextAlignLeft, 1.0f);
  DrawBackgroundStyle(skin, *surface, {0, 0, 40, 20}, 13, TString(), {});
  // Seven calls and seven entries in call order: each composed look reaches one of the recorded
  // looks, once. A look that painted its inner box without the virtual call would leave a gap
  // here.
  const std::vector<std::string> expected = {
      "body 2", "body 0", "panel 0", "bar 0", "round " + std::to_string(mColours->mSelection_Back.Value().mRed),
      "round " + std::to_string(mColours->mStandBy_Selection_Back.Value().mRed), "panel 1"};
  EXPECT_EQ(skin.mCalls, expected);
}

// ---- golden images of the background styles, by row of the style table

const std::vector<std::vector<int>> kSkinStyleRows = {{0},  {1},  {2},  {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12, 13, 14},
                                                      {15}, {16, 17, 18}, {19}, {20}, {21}, {22}, {23}, {24}, {25},
                                                      {26}, {27}, {28}, {29}};

// Each style of a row in a 64 × 24 cell, captioned.
TPtr<TSurface> SkinDrawStyleRow(TSkin& skin, const std::vector<int>& row, TPtr<TSurface> surface) {
  // Cell i starts at 64 × i units, so the canvas has to be as many cells wide as the row has
  // styles.
  for (size_t i = 0; i < row.size(); ++i) {
    DrawBackgroundStyle(skin, *surface, {64 * int(i), 0, 64, 24}, row[i], TString(u"Lumbo"),
                        {kTextAlignCentre, 0, true, 4, 2});
  }
  return surface;
}

class SkinStyleGoldenTest : public SkinTest, public ::testing::WithParamInterface<std::tuple<int, const char*>> {
protected:
  TPtr<TSurface> Row(TSkin& skin, size_t row, int scale) {
    // The size is given in units; 8 × scale gives 8 for scale 1 and 16 for scale 2.
    return SkinDrawStyleRow(skin, kSkinStyleRows[row], Canvas(64 * int(kSkinStyleRows[row].size()), 24, 8 * scale));
  }
};

TEST_P(SkinStyleGoldenTest, BackgroundStylesMatchTheirGoldenImages) {
  const auto [scale, set] = GetParam();
  // The files are copied for the set "None" too, so the two runs differ only in the chosen name.
  CopyShippedDefaultSet();
  mColours->mTextureSet.SetValue(TString(set, TString::kEncodingUtf8));
  TSkin& skin = *TSkin::CreateInstance();
  for (size_t row = 0; row < kSkinStyleRows.size(); ++row) {
    SCOPED_TRACE(kSkinStyleRows[row][0]);
    const TPtr<TSurface> surface = Row(skin, row, scale);
    // Images are named after the first style of the row: the row 3, 4, 5 with the default set at
    // scale 2 is gui/SkinStyle3-Default@2x. Reordering the rows can therefore detach images from
    // their names.
    ExpectSurfaceMatchesGoldenImage(*surface, "gui/SkinStyle" + std::to_string(kSkinStyleRows[row][0]) + "-" + set +
                                                  "@" + std::to_string(scale) + "x",
                                    "golden images made with DejaVu Sans and the shipped texture set");
  }
}

// Two scales by two sets make four runs, each over the 20 rows.
INSTANTIATE_TEST_SUITE_P(ScalesAndSets, SkinStyleGoldenTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values("Default", "None")));

// The looks that no background style reaches, in 64 × 24 cells.
class SkinLooksGoldenTest : public SkinTest, public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

TEST_P(SkinLooksGoldenTest, BoxesAndMarksMatchTheirGoldenImages) {
  const auto [scale, set] = GetParam();
  CopyShippedDefaultSet();
  mColours->mTextureSet.SetValue(TString(set, TString::kEncodingUtf8));
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> surface = Canvas(4 * 64, 3 * 24, 8 * scale);
  const TString caption(u"Lumbo");
  const auto cell = [](int column, int row) { return TRectT<int>(64 * column, 24 * row, 64, 24); };
  skin.DrawFramedPanel(*surface, cell(0, 0));
  skin.DrawControlBarWithBottomLine(*surface, cell(1, 0));
  skin.DrawBodyBoxWithBottomLines(*surface, cell(2, 0));
  skin.DrawRaisedBox(*surface, cell(3, 0), 1, caption, kTextAlignCentre, 0);
  skin.DrawCompactValueField(*surface, cell(0, 1), cell(0, 1), caption, kTextAlignLeft, true);
  skin.DrawCompactValueField(*surface, cell(1, 1), cell(1, 1), caption, kTextAlignRight, false);
  skin.DrawSelectionBox(*surface, cell(2, 1), caption, kTextAlignCentre, 1.0f);
  skin.DrawStandBySelectionBox(*surface, cell(3, 1), caption, kTextAlignCentre, 0.5f);
  skin.DrawTooltipBox(*surface, cell(0, 2), caption, kTextAlignLeft);
  skin.DrawColoredRoundBox(*surface, cell(1, 2), TColor(40, 120, 200), TColor(255, 255, 255), caption,
                           kTextAlignCentre, 0.8f);
  skin.DrawHorizontalSeparator(*surface, {130, 52}, 50);
  skin.DrawVerticalSeparator(*surface, {186, 50}, 20);
  skin.DrawWavyLine(*surface, {130, 60}, 40, TColor(220, 0, 0));
  // The caret inverts what is already on the canvas and crosses the horizontal separator at row
  // 52, so it has to be drawn after it.
  skin.DrawCaret(*surface, {176, 50}, 18);
  skin.DrawBodyHeaderBox(*surface, cell(3, 2), 2, caption, kTextAlignCentre, 0);
  // The explicit std::string is needed because set is a plain character pointer, and two of those
  // cannot be added.
  ExpectSurfaceMatchesGoldenImage(*surface, std::string("gui/SkinLooks-") + set + "@" + std::to_string(scale) + "x",
                                  "golden images made with DejaVu Sans and the shipped texture set");
}

INSTANTIATE_TEST_SUITE_P(ScalesAndSets, SkinLooksGoldenTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values("Default", "None")));

// A skin with larger roundings.
class SkinRoundingTest : public SkinTest {
protected:
  // Captures the row as a picture of its own, so pictures made with one skin can be compared after
  // another has taken its place.
  TGoldenImage Row(TSkin& skin, const std::vector<int>& row) {
    return CaptureSurfaceImage(*SkinDrawStyleRow(skin, row, Canvas(64 * int(row.size()), 24)));
  }
};

class TRounderSkin : public TSkin {
protected:
  // Scales the base result instead of replacing it, so whatever the skin works out from the
  // surface still counts.
  float CornerRadius(float base, const TSurface& surface) override { return TSkin::CornerRadius(base, surface) * 2.0f; }
};

TEST_F(SkinRoundingTest, ACornerRadiusOverrideChangesTheRoundedLooksOnly) {
  CopyShippedDefaultSet();
  mColours->mTextureSet.SetValue(TString(u"Default"));
  std::vector<TGoldenImage> plain;
  TSkin* skin = TSkin::CreateInstance();
  for (const std::vector<int>& row : kSkinStyleRows) {
    // All plain pictures are taken before the rounder skin is created, which happens only once,
    // below.
    plain.push_back(Row(*skin, row));
  }
  skin = TSingleton<TSkin>::CreateInstanceOf<TRounderSkin>();
  for (size_t i = 0; i < kSkinStyleRows.size(); ++i) {
    const int first = kSkinStyleRows[i][0];
    SCOPED_TRACE(first);
    // Rows are known by their first style, so 6 stands for the styles 6, 7 and 8.
    const bool rounded = first == 2 || first == 6 || first == 20 || first == 21;
    // Works both ways: the rounded rows must change, and the others must stay the same to the
    // pixel.
    EXPECT_EQ(Row(*skin, kSkinStyleRows[i]) != plain[i], rounded);
  }
}

}  // namespace
