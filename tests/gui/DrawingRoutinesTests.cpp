/*
 * Renders text, bevels, gradients, rings, corner shapes and repeated tiles into memory surfaces
 * and checks the pixels. Three kinds of check are combined: golden images, the bounding box of
 * whatever differs from the ground colour, and equality with a second surface drawn by a simpler
 * or more explicit route. Theme values such as contrast, bevel amount and texture set are changed
 * through the fixture's colours before drawing, because the routines read them from there. Role
 * fonts additionally need the font engine to be started first. The last test stands apart from the
 * fixture and compares tiles drawn directly with tiles copied from earlier ones.
 */
#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/text/TextFitting.h"
#include "app/graphics/textures/Texture.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/RepeatedDrawings.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/gui/support/SkinColorsTestSupport.h"
#include "tests/support/TestUserFolders.h"
#include "tests/support/GoldenImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Measuring ink relies on this colour: anything a test draws in exactly this grey counts as
// nothing drawn.
const TColor kDrawingGround(200, 200, 200);

std::string DrawingGoldenNote() {
  FT_Int major = 0;
  FT_Int minor = 0;
  FT_Int patch = 0;
  FT_Library_Version(nullptr, &major, &minor, &patch);
  return "golden images made with DejaVu Sans 2.37 and FreeType " + std::to_string(major) + "." +
         std::to_string(minor) + "." + std::to_string(patch);
}

// The theme's fixture with the skin's font configuration and faces (the tests' fontconfig knows
// those alone), a graph port whose font engine makes the role fonts from them, and DejaVu Sans
// fonts from the skin's file.
class DrawingRoutinesTest : public SkinColorsTest {
protected:
  void SetUp() override {
    SkinColorsTest::SetUp();
    StartWindowing();
    TestEnvironment::InstallSkinFonts(mResources);
    // Forgetting comes after installing the fonts, so that a configuration held from before,
    // without these faces, is not used.
    ForgetFontConfiguration();
    TFakeGraphPort::Create();
    mColours = &MakeColors();
  }
  void TearDown() override {
    // The font engine and the graph port are process-wide, so they are removed here, engine first,
    // and the next test starts without this test's fonts.
    TSingleton<TFontEngine>::DestroyInstance();
    TGraphPort::DestroyInstance();
    ForgetFontConfiguration();
    SkinColorsTest::TearDown();
  }

  static TPtr<TFreetypeFont> Font(int size) {
    // The face is loaded from its file, so tests that use it do not depend on how roles are mapped
    // to fonts.
    const std::string path = TestEnvironment::SkinFontsFolder() + "/DejaVuSans.ttf";
    return TPtr<TFreetypeFont>(
        new TFreetypeFont(TString(path.c_str(), TString::kEncodingUtf8), {size, size}, 0.0f, true, false, false));
  }
  // A surface of the logical size at the scale n / 8, filled with the ground colour.
  static TPtr<TMemoryTestSurface> Canvas(int width, int height, int scaleNumerator = 8) {
    // A 60 x 24 canvas with numerator 16 has 120 x 48 pixels. Callers draw in logical units but
    // read pixels back in device units.
    TPtr<TMemoryTestSurface> surface =
        TMemoryTestSurface::Make(width * scaleNumerator / 8, height * scaleNumerator / 8);
    surface->Fill(kDrawingGround);
    surface->SetScaleRatio({scaleNumerator, 8});
    return surface;
  }
  // The pixel box of everything not in the ground colour inside the pixel rectangle; empty
  // when there is nothing.
  static TRectT<int> InkBox(const TMemoryTestSurface& surface, const TRectT<int>& area) {
    // The right edge starts at -1 and stays there when no ink is found, which is how the empty
    // result is recognised. The area is not limited to the surface here, so it must lie inside it.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int y = area.mY; y < area.mY + area.mHeight; ++y) {
      for (int x = area.mX; x < area.mX + area.mWidth; ++x) {
        if (surface.GetPixelAt({x, y}) != kDrawingGround) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    // Left and right are both inked columns, hence the + 1: ink in columns 3 to 5 is 3 wide.
    return right < 0 ? TRectT<int>() : TRectT<int>(left, top, right - left + 1, bottom - top + 1);
  }
  static TRectT<int> InkBox(const TMemoryTestSurface& surface) {
    return InkBox(surface, {0, 0, surface.Size().mX, surface.Size().mY});
  }

  TSkinColors* mColours = nullptr;

private:
};

TEST_F(DrawingRoutinesTest, RightAndCentredLinesLineUpEachOnItsOwn) {
  const TPtr<TFreetypeFont> font = Font(12);
  // The text mixes a bare line feed with a carriage return and line feed pair; both have to end a
  // line for the three bands below to hold ink.
  const TString text(u"Wide first line\nShort\r\nmiddle one");
  const int lineHeight = font->LineHeight();
  const TPtr<TMemoryTestSurface> surface = Canvas(300, 70);
  const TRectT<int> rects[3] = {{4, 4, 92, 62}, {104, 4, 92, 62}, {204, 4, 92, 62}};
  DrawTextInRectWithFont(*surface, rects[0], text, kTextAlignLeft, TColor(0, 0, 0), *font);
  DrawTextInRectWithFont(*surface, rects[1], text, kTextAlignRight, TColor(0, 0, 0), *font);
  DrawTextInRectWithFont(*surface, rects[2], text, kTextAlignCentre, TColor(0, 0, 0), *font);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/DrawingTextAlignment", DrawingGoldenNote());

  // The block of three lines is centred vertically in the 62 high rectangle. A line height of 14,
  // for example, would put the top at 4 + (62 - 42) / 2 = 14 and the bands at 14, 28 and 42.
  const int top = 4 + (62 - 3 * lineHeight) / 2;
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    // Cuts one line's strip out of a rectangle, so that each line's alignment is measured alone
    // and a wide line cannot hide a misplaced short one.
    const auto band = [&](const TRectT<int>& rect) {
      return InkBox(*surface, {rect.mX, top + line * lineHeight, rect.mWidth, lineHeight});
    };
    const TRectT<int> left = band(rects[0]);
    const TRectT<int> right = band(rects[1]);
    const TRectT<int> centred = band(rects[2]);
    ASSERT_FALSE(left.IsEmpty() || right.IsEmpty() || centred.IsEmpty());
    // Glyph bearings move the ink by a pixel or two at the line's ends.
    EXPECT_NEAR(left.mX, rects[0].mX + 2, 2);
    // Text keeps 2 pixels from the rectangle's side: here the ink should end near 104 + 92 - 2 =
    // 194.
    EXPECT_NEAR(right.mX + right.mWidth, rects[1].mX + rects[1].mWidth - 2, 2);
    EXPECT_NEAR(centred.mX + centred.mWidth / 2.0, rects[2].mX + rects[2].mWidth / 2.0, 2.0);
  }
  // The whole text lies inside each rectangle.
  EXPECT_TRUE(InkBox(*surface, {0, 0, 300, 4}).IsEmpty());
  // The rectangles cover rows 4 to 65, which leaves four free rows above and four below.
  EXPECT_TRUE(InkBox(*surface, {0, 66, 300, 4}).IsEmpty());
}

TEST_F(DrawingRoutinesTest, ARectangleShorterThanTheTextCutsItEvenlyAtBothEnds) {
  const TPtr<TFreetypeFont> font = Font(12);
  const int lineHeight = font->LineHeight();
  const TPtr<TMemoryTestSurface> surface = Canvas(80, 60);
  // The rectangle is one line high and the text three, so the centred block starts one line height
  // above it and the middle line falls exactly into it.
  const TRectT<int> rect(10, 20, 60, lineHeight);
  DrawTextInRectWithFont(*surface, rect, TString(u"Above\nMiddle\nBelow"), kTextAlignCentre, TColor(0, 0, 120),
                         *font);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/DrawingTextClipped", DrawingGoldenNote());
  // Nothing outside the rectangle; the middle line is the one shown, whole.
  EXPECT_TRUE(InkBox(*surface, {0, 0, 80, 20}).IsEmpty());
  EXPECT_TRUE(InkBox(*surface, {0, 20 + lineHeight, 80, 60 - 20 - lineHeight}).IsEmpty());
  const TPtr<TMemoryTestSurface> alone = Canvas(80, 60);
  DrawTextInRectWithFont(*alone, rect, TString(u"Middle"), kTextAlignCentre, TColor(0, 0, 120), *font);
  // Equality with the middle line drawn alone shows that no part of its neighbours reaches in and
  // that it sits at the same height.
  EXPECT_EQ(CaptureSurfaceImage(*surface), CaptureSurfaceImage(*alone));
  // The clip is as it was.
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(0, 0, 80, 60));
}

TEST_F(DrawingRoutinesTest, TheHaloIsAsWideAsTheScaleInDevicePixels) {
  int haloWidths[2] = {};
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    // The font at the device size the surface's scale asks for.
    const TPtr<TFreetypeFont> font = Font(14 * scale);
    // Same logical size at either scale, so the 2x pass has 120 x 48 pixels and the halo can be
    // measured in device pixels.
    const TPtr<TMemoryTestSurface> surface = Canvas(60, 24, 8 * scale);
    DrawDecoratedTextInRect(*surface, {0, 0, 60, 24}, TString(u"Il"), kTextAlignLeft, kTextHalo, TColor(0, 0, 0),
                            TColor(255, 255, 255), *font);
    ExpectSurfaceMatchesGoldenImage(*surface, "gui/DrawingHalo@" + std::to_string(scale) + "x", DrawingGoldenNote());
    const TPtr<TMemoryTestSurface> plain = Canvas(60, 24, 8 * scale);
    DrawTextInRectWithFont(*plain, {0, 0, 60, 24}, TString(u"Il"), kTextAlignLeft, TColor(0, 0, 0), *font);
    const TRectT<int> ink = InkBox(*plain);
    const TRectT<int> withHalo = InkBox(*surface);
    // The plain text has its glyphs in the same place, so the distance between the two left edges
    // is the halo's reach: 1 or 2 pixels at scale 1, 2 or 3 at scale 2.
    haloWidths[scale - 1] = ink.mX - withHalo.mX;
    EXPECT_GE(ink.mX - withHalo.mX, scale);
    EXPECT_LE(ink.mX - withHalo.mX, scale + 1) << "anti-aliasing adds at most a pixel";
    EXPECT_GE(withHalo.mY + withHalo.mHeight - (ink.mY + ink.mHeight), scale);
  }
  // The ranges of the two scales share the value 2, so the growth has to be checked separately.
  EXPECT_GT(haloWidths[1], haloWidths[0]);
}

TEST_F(DrawingRoutinesTest, RoleFontsComeFromTheGraphPort) {
  // Must come before the role font is asked for, since the port's font engine makes it.
  InitFontEngine();
  const TPtr<TFont> font = TGraphPort::Instance()->Font(kFontRoleStandard);
  ASSERT_TRUE(font);
  const TPtr<TMemoryTestSurface> byRole = Canvas(120, 40);
  const TPtr<TMemoryTestSurface> byFont = Canvas(120, 40);
  // The role variants are compared with the general routines given the font itself: the shadow is
  // the halo decoration, and vertical text is rotated text with 3 as its turn.
  DrawTextWithShadow(*byRole, {0, 0, 120, 20}, TString(u"Halo"), kTextAlignCentre, TColor(0, 0, 0),
                     TColor(255, 255, 255), kFontRoleStandard);
  DrawDecoratedTextInRect(*byFont, {0, 0, 120, 20}, TString(u"Halo"), kTextAlignCentre, kTextHalo, TColor(0, 0, 0),
                          TColor(255, 255, 255), *font);
  DrawVerticalTextInRect(*byRole, {0, 20, 120, 20}, TString(u"Up"), kTextAlignRight, TColor(0, 0, 0),
                         kFontRoleStandard);
  DrawRotatedTextInRect(*byFont, {0, 20, 120, 20}, TString(u"Up"), kTextAlignRight, TColor(0, 0, 0), 3, *font);
  // Two blank surfaces would be equal too, so the comparison below means something only with ink
  // present.
  EXPECT_FALSE(InkBox(*byRole).IsEmpty());
  EXPECT_EQ(CaptureSurfaceImage(*byRole), CaptureSurfaceImage(*byFont));

  // An empty text draws nothing, without a font lookup too.
  const TPtr<TMemoryTestSurface> empty = Canvas(20, 20);
  DrawTextInRect(*empty, {0, 0, 20, 20}, TString(), kTextAlignLeft, TColor(0, 0, 0), kFontRoleStandard);
  EXPECT_TRUE(InkBox(*empty).IsEmpty());
}

TEST_F(DrawingRoutinesTest, UnderlinesSitBelowEachLine) {
  const TPtr<TFreetypeFont> font = Font(12);
  const TPtr<TMemoryTestSurface> surface = Canvas(100, 50);
  DrawDecoratedTextInRect(*surface, {0, 0, 100, 50}, TString(u"one\ntwo"), kTextAlignRight, kTextUnderline,
                          TColor(0, 0, 0), TColor(255, 0, 0), *font);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/DrawingUnderline", DrawingGoldenNote());
  const int lineHeight = font->LineHeight();
  const int top = (50 - 2 * lineHeight) / 2;
  for (int line = 0; line < 2; ++line) {
    // The baseline lies the font's descent above the bottom of the line, and the underline one
    // pixel below the baseline.
    const int y = (line + 1) * lineHeight - font->Descent(*surface) + 1 + top;
    const int width = font->TextWidth(*surface, TString(line == 0 ? u"one" : u"two"));
    // The line is right-aligned with the 2 pixel margin, so the underline runs from column 98 -
    // width to column 97. Both end pixels are checked, which shows that it is as wide as its own
    // line.
    EXPECT_EQ(surface->GetPixelAt({100 - 2 - width, y}), TColor(255, 0, 0)) << line;
    EXPECT_EQ(surface->GetPixelAt({100 - 3, y}), TColor(255, 0, 0)) << line;
  }
}

TEST_F(DrawingRoutinesTest, AdjustBrightnessFollowsTheThemesContrast) {
  struct TCase {
    float mContrast;
    TColor mColour;
    float mFactor;
    TColor mExpected;
  };
  // V · factor^(e − 1), e = contrast + 1.65 limited to 0.2 .. 3.
  const auto scaled = [](const TColor& grey, float factor, float exponent) {
    // Works on greys only, where the brightness is simply the channel over 255. With contrast 0
    // and factor 1.4, 100 becomes 100 · 1.4^0.65, about 124.
    const int channel = int(std::lround(std::clamp(grey.mRed / 255.0 * std::pow(factor, exponent - 1.0), 0.0, 1.0) *
                                        255.0));
    return TColor(channel, channel, channel);
  };
  // The extreme contrasts reach the limits of the exponent: -2 gives 0.2 and turns 100 into about
  // 76, while 2 gives 3 and turns it into 196. White cannot get brighter and black has nothing to
  // scale.
  const TCase cases[] = {
      {0.0f, {100, 100, 100}, 1.4f, scaled({100, 100, 100}, 1.4f, 1.65f)},
      {0.0f, {100, 100, 100}, 0.71428573f, scaled({100, 100, 100}, 0.71428573f, 1.65f)},
      {0.0f, {255, 255, 255}, 1.4f, {255, 255, 255}},
      {0.0f, {0, 0, 0}, 1.4f, {0, 0, 0}},
      {-2.0f, {100, 100, 100}, 1.4f, scaled({100, 100, 100}, 1.4f, 0.2f)},
      {-2.0f, {200, 200, 200}, 1.5f, scaled({200, 200, 200}, 1.5f, 0.2f)},
      {2.0f, {100, 100, 100}, 1.4f, scaled({100, 100, 100}, 1.4f, 3.0f)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mContrast) + " " + std::to_string(c.mFactor) + " " + std::to_string(c.mColour.mRed));
    mColours->mContrastAdjustment.SetValue(c.mContrast);
    const TColor adjusted = AdjustBrightness(c.mColour, c.mFactor);
    // One step of tolerance allows for rounding on the way through another colour model.
    EXPECT_NEAR(adjusted.mRed, c.mExpected.mRed, 1);
    EXPECT_EQ(adjusted.mRed, adjusted.mBlue) << "hue and saturation stay";
  }
  mColours->mContrastAdjustment.SetValue(-2.0f);
  // Below an exponent of 1 the power is negative, so the effect of the factor is reversed.
  EXPECT_LT(AdjustBrightness({100, 100, 100}, 1.4f).mRed, 100) << "a factor above 1 darkens";
  mColours->mContrastAdjustment.SetValue(0.0f);
  // A saturated colour shows what greys cannot, that the hue survives. The factor is 1 / 1.65, the
  // one the sunken frames use.
  const TColor red = AdjustBrightness({200, 40, 40}, 0.6060606f);
  EXPECT_NEAR(RgbToHsv(red).mHue, RgbToHsv({200, 40, 40}).mHue, 0.01f);
  EXPECT_LT(red.mRed, 200);
}

TEST_F(DrawingRoutinesTest, ABodyBevelOfOneGivesPlainFrames) {
  const TColor colour(120, 140, 160);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    // With amount 1 the logarithm is 0 and k is 1, so the light and dark sides have the same
    // colour and the bevel becomes a plain frame.
    mColours->mBodyBevalAmount.SetValue(1.0f);
    const TPtr<TMemoryTestSurface> raised = Canvas(20, 20, 8 * scale);
    DrawRaisedBevel(*raised, {2, 2, 10, 8}, colour);
    const TPtr<TMemoryTestSurface> frame = Canvas(20, 20, 8 * scale);
    TRectT<int> device(2 * scale, 2 * scale, 10 * scale, 8 * scale);
    // The expected frame is drawn at ratio 1 with the rectangle already multiplied, (4, 4, 20, 16)
    // for scale 2. At the canvas's own ratio the line would be scaled as well and not be one
    // device pixel wide.
    frame->SetScaleRatio({8, 8});
    frame->DrawRect(device, colour, 1.0f);
    EXPECT_EQ(CaptureSurfaceImage(*raised), CaptureSurfaceImage(*frame)) << "one device pixel wide";
    EXPECT_EQ(raised->ScaleRatio().mNumerator, 8 * scale) << "the scale is put back";

    const TPtr<TMemoryTestSurface> sunken = Canvas(20, 20, 8 * scale);
    DrawSunkenBevel(*sunken, {2, 2, 10, 8}, colour);
    const TPtr<TMemoryTestSurface> darkFrame = Canvas(20, 20, 8 * scale);
    darkFrame->SetScaleRatio({8, 8});
    // A sunken bevel of amount 1 is not drawn in the given colour but in a darkened one, unlike
    // the raised one above.
    darkFrame->DrawRect(device, AdjustBrightness(colour, 1.0f / 1.65f), 1.0f);
    EXPECT_EQ(CaptureSurfaceImage(*sunken), CaptureSurfaceImage(*darkFrame));
  }

  // The default amount 1.25: k = log10(1.25) · 1.5 + 1, light = colour × k, dark = colour / k.
  mColours->mBodyBevalAmount.SetValue(1.25f);
  // About 1.145, which makes the light side of (120, 140, 160) roughly (137, 160, 183). The same
  // float arithmetic as in the formula is used because the pixels are compared exactly.
  const float k = std::log10(1.25f) * 1.5f + 1.0f;
  const TPtr<TMemoryTestSurface> raised = Canvas(20, 20);
  DrawRaisedBevel(*raised, {2, 2, 10, 8}, colour);
  EXPECT_EQ(raised->GetPixelAt({5, 2}), colour * k);
  EXPECT_EQ(raised->GetPixelAt({2, 5}), colour * k);
  // The rectangle covers columns 2 to 11 and rows 2 to 9, so row 9 and column 11 are its last ones
  // and carry the dark side.
  EXPECT_EQ(raised->GetPixelAt({5, 9}), colour / k);
  EXPECT_EQ(raised->GetPixelAt({11, 5}), colour / k);
  EXPECT_EQ(raised->GetPixelAt({5, 5}), kDrawingGround);
  const TPtr<TMemoryTestSurface> sunken = Canvas(20, 20);
  DrawSunkenBevel(*sunken, {2, 2, 10, 8}, colour);
  // Light and dark change places against the raised bevel: dark at the top and left, light at the
  // bottom and right.
  EXPECT_EQ(sunken->GetPixelAt({5, 2}), colour / k);
  EXPECT_EQ(sunken->GetPixelAt({11, 9}), colour * k);
}

TEST_F(DrawingRoutinesTest, BevelLinesStandInForTexturesOnly) {
  const TColor colour(100, 100, 100);
  // The set has to exist before the theme names it, so that the first half runs with a real
  // texture set and the bevel lines stay away.
  WriteTextureSet("Default");
  mColours->mTextureSet.SetValue(TString(u"Default"));
  const TPtr<TMemoryTestSurface> textured = Canvas(30, 30);
  DrawBevelHighlight(*textured, {2, 2, 20, 16}, colour, 0);
  DrawBevelShade(*textured, {2, 2, 20, 16}, colour, 0);
  EXPECT_TRUE(InkBox(*textured).IsEmpty());

  mColours->mTextureSet.SetValue(TString(u"None"));
  const float k = std::log10(1.25f) * 1.5f + 1.0f;
  struct TCase {
    int mCornerType;
    // The expected lengths of the highlight's top row and left column. One pixel inside the 20 x
    // 16 rectangle they are 18 and 14 at full length.
    int mRow;
    int mColumn;
  };
  // At scale 1 the corner shortens by int(2 · 3 · 0.5) − 1 = 2 pixels.
  for (const TCase c : {TCase{0, 18, 14}, TCase{1, 16, 12}, TCase{2, 16, 12}, TCase{3, 16, 14}, TCase{4, 16, 12},
                        TCase{5, 18, 12}, TCase{9, 18, 14}}) {
    // The row loses 2 pixels when a top corner is round, and the column when a left corner is.
    // Type 3 rounds the right side, so only its row shrinks; type 5 rounds the bottom, so only its
    // column does. The unknown type 9 behaves like type 0.
    SCOPED_TRACE(c.mCornerType);
    const TPtr<TMemoryTestSurface> plain = Canvas(30, 30);
    DrawBevelHighlight(*plain, {2, 2, 20, 16}, colour, c.mCornerType);
    // A strip one pixel high isolates the row from the column that starts at the same corner; the
    // next check does the same for the column.
    EXPECT_EQ(InkBox(*plain, {0, 3, 30, 1}), TRectT<int>(3, 3, c.mRow, 1));
    EXPECT_EQ(InkBox(*plain, {3, 0, 1, 30}), TRectT<int>(3, 3, 1, c.mColumn));
    // The factor is applied twice, one multiplication after the other, so that rounding in between
    // matches as well.
    EXPECT_EQ(plain->GetPixelAt({4, 3}), colour * k * k);
    const TPtr<TMemoryTestSurface> shade = Canvas(30, 30);
    DrawBevelShade(*shade, {2, 2, 20, 16}, colour, c.mCornerType);
    EXPECT_EQ(shade->GetPixelAt({4, 3}), colour / k / k);
  }
}

TEST_F(DrawingRoutinesTest, ARingSegmentOfOneStepIsATick) {
  const TPtr<TMemoryTestSurface> tick = Canvas(60, 60);
  // From 0 to 0.05 of a circle divided into 20 steps is exactly one step, which leaves no area to
  // fill between two angles. Radius 20 and thickness 6 put the inner radius at 14.
  FillArcRing(*tick, {30.0f, 30.0f}, 20.0f, 6.0f, 20, 0.0f, 0.05f, TColor(200, 0, 0));
  // From straight down: the tick runs from (30, 44) to (30, 50).
  const TRectT<int> ink = InkBox(*tick);
  EXPECT_LE(ink.mWidth, 2) << "a radial line straight down";
  EXPECT_NEAR(ink.mY, 44, 1);
  EXPECT_NEAR(ink.mY + ink.mHeight, 50, 1);

  const TPtr<TMemoryTestSurface> arc = Canvas(60, 60);
  FillArcRing(*arc, {30.0f, 30.0f}, 20.0f, 6.0f, 20, 0.0f, 0.5f, TColor(200, 0, 0));
  const TRectT<int> arcInk = InkBox(*arc);
  // Half the ring, clockwise from the bottom over the left side up to the top.
  EXPECT_NEAR(arcInk.mX, 10, 1);
  EXPECT_LE(arcInk.mX + arcInk.mWidth, 32);
  EXPECT_NEAR(arcInk.mY, 10, 1);
  EXPECT_NEAR(arcInk.mY + arcInk.mHeight, 50, 1);
  // This pixel is 17 from the centre, between the radii 14 and 20. The next one is 10 away and
  // must keep the ground colour.
  EXPECT_EQ(arc->GetPixelAt({13, 30}), TColor(200, 0, 0)) << "filled between the radii";
  EXPECT_EQ(arc->GetPixelAt({20, 30}), kDrawingGround) << "inside the ring";
  ExpectSurfaceMatchesGoldenImage(*arc, "gui/DrawingRing");
}

// Gradients, corner shapes and the lamp box, at both scales.
class DrawingShapesGoldenTest : public DrawingRoutinesTest, public ::testing::WithParamInterface<int> {};

TEST_P(DrawingShapesGoldenTest, ShapesMatchTheirGoldenImages) {
  const int scale = GetParam();
  const TPtr<TMemoryTestSurface> surface = Canvas(160, 60, 8 * scale);
  // Kept for the comparison after the drawing, since some of the shapes work in device pixels and
  // change the clip meanwhile.
  const TRectT<int> clip = surface->ClipRect();
  FillTubeGradient(*surface, {4, 4, 30, 20}, TColor(120, 180, 240), 1.5f, 1.0f);
  FillHorizontalGradient(*surface, {40, 4, 30, 20}, TColor(240, 180, 120), 1.5f, 0.8f);
  for (int cornerType = 0; cornerType < 6; ++cornerType) {
    // One frame for each of the types 0 to 5, 25 apart and 22 wide, so that neighbours stay 3
    // units clear of each other.
    StrokeRoundedRectWithCorners(*surface, {4 + 25 * cornerType, 30, 22, 12}, TColor(0, 0, 0), cornerType);
  }
  // The same lamp fully lit and fully dark; both are probed by pixel at the end.
  DrawLedBox(*surface, {80, 4, 12, 8}, TColor(250, 40, 40), TColor(60, 0, 0), 1.0f);
  DrawLedBox(*surface, {96, 4, 12, 8}, TColor(250, 40, 40), TColor(60, 0, 0), 0.0f);
  StrokeRoundedRect(*surface, {112, 4, 20, 20}, TColor(0, 0, 160), 1.0f, 4.0f);
  StrokeRoundedRectThick(*surface, {136, 4, 20, 20}, TColor(0, 0, 160), 1.0f, 4.0f);
  DrawRaisedBevel(*surface, {4, 46, 30, 10}, TColor(150, 150, 150));
  DrawSunkenBevel(*surface, {40, 46, 30, 10}, TColor(150, 150, 150));
  DrawBevelHighlight(*surface, {76, 46, 30, 10}, TColor(150, 150, 150), 1);
  DrawBevelShade(*surface, {76, 46, 30, 10}, TColor(150, 150, 150), 1);
  EXPECT_EQ(surface->ClipRect(), clip) << "the device-pixel shapes put the clip back";
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/DrawingShapes@" + std::to_string(scale) + "x");

  // The lamp box's rows at the default button bevel 1.25.
  EXPECT_EQ(surface->GetPixelAt({(80 + 4) * scale, (4 + 1) * scale}), TColor(250, 40, 40) * 1.25f * 1.1f);
  // Column and row are counted from the lamp's corner in logical units and then multiplied, so the
  // same spot is read at either scale.
  EXPECT_EQ(surface->GetPixelAt({(96 + 4) * scale, (4 + 4) * scale}), mColours->mMain_Back.Value())
      << "a dark lamp shows only Main_Back";
}

// Each value is a scale and has its own golden image, named with "@1x" or "@2x"; a further scale
// needs a further image.
INSTANTIATE_TEST_SUITE_P(UIScales, DrawingShapesGoldenTest, ::testing::Values(1, 2));

TEST_F(DrawingRoutinesTest, CornerTypesRoundTheirEnds) {
  const TPtr<TMemoryTestSurface> surface = Canvas(10, 10, 16);
  struct TCase {
    int mType;
    TCornerRadii mRadii;
  };
  // The radii stand in the order top left, top right, bottom left, bottom right: type 2 rounds the
  // left side, 3 the right, 4 the top and 5 the bottom. Type 0 has slightly softened corners, and
  // values outside 0 to 5 give square ones.
  for (const TCase c : {TCase{0, {0.75f, 0.75f, 0.75f, 0.75f}}, TCase{1, {4.5f, 4.5f, 4.5f, 4.5f}},
                        TCase{2, {4.5f, 0, 4.5f, 0}}, TCase{3, {0, 4.5f, 0, 4.5f}}, TCase{4, {4.5f, 4.5f, 0, 0}},
                        TCase{5, {0, 0, 4.5f, 4.5f}}, TCase{6, {0, 0, 0, 0}}, TCase{-1, {0, 0, 0, 0}}}) {
    const TCornerRadii radii = CornerRadiiOf(*surface, c.mType);
    EXPECT_FLOAT_EQ(radii.mTopLeft, c.mRadii.mTopLeft) << c.mType;
    EXPECT_FLOAT_EQ(radii.mTopRight, c.mRadii.mTopRight) << c.mType;
    EXPECT_FLOAT_EQ(radii.mBottomLeft, c.mRadii.mBottomLeft) << c.mType;
    EXPECT_FLOAT_EQ(radii.mBottomRight, c.mRadii.mBottomRight) << c.mType;
  }
}

// The routines over skin bitmaps, textures and text fitting.

TEST_F(DrawingRoutinesTest, TexturesFillTheCornerTypesShape) {
  // Textures make their images through a graph port that makes surfaces.
  RegisterGraphPort();
  std::vector<decltype(CaptureSurfaceImage(std::declval<TSurface&>()))> shapes;
  // Small corners, large corners, one side only, and a number outside the known types.
  for (const int cornerType : {0, 1, 3, 7}) {
    SCOPED_TRACE(cornerType);
    TVoidRecolorableTexture texture;
    texture.SetColor(TColor(0, 120, 0), true);
    const TPtr<TMemoryTestSurface> filled = Canvas(40, 30, 16);
    DrawTextureWithCorners(*filled, {2, 2, 30, 20}, texture, cornerType);
    const TPtr<TMemoryTestSurface> expected = Canvas(40, 30, 16);
    // The expected shape takes its radii from the same function as the texture routine, so this
    // comparison shows only that the texture follows them.
    const TCornerRadii radii = CornerRadiiOf(*expected, cornerType);
    expected->FillRoundRect({2, 2, 30, 20}, TColor(0, 120, 0), 1.0f, radii.mTopLeft, radii.mTopRight,
                            radii.mBottomLeft, radii.mBottomRight);
    EXPECT_EQ(CaptureSurfaceImage(*filled), CaptureSurfaceImage(*expected));
    shapes.push_back(CaptureSurfaceImage(*filled));
  }
  // Guards against radii that are the same for every type, which the comparison in the loop would
  // accept. The indexes follow the loop: 0 is type 0, 1 is type 1 and 2 is type 3.
  EXPECT_NE(shapes[0], shapes[1]) << "large corners are not the small ones";
  EXPECT_NE(shapes[1], shapes[2]) << "type 3 rounds the right side only";
}

TEST_F(DrawingRoutinesTest, IconAndTextShortensTheTextToTheRoomLeft) {
  InitFontEngine();
  const TString text(u"A rather long instrument name");
  const TRectT<int> rect(4, 4, 60, 18);
  const TPtr<TMemoryTestSurface> surface = Canvas(80, 26);
  // Without an icon the whole width of 60 is left for the text.
  DrawIconAndText(*surface, rect, TColor(), TColor(0, 0, 0), TColor(), nullptr, text, kTextAlignLeft,
                  kFontRoleStandard);
  const TPtr<TMemoryTestSurface> expected = Canvas(80, 26);
  const TString shortened = AbbreviateTextToWidth(text, rect.mWidth, kFontRoleStandard);
  // Makes sure that the name really is too long for the room; otherwise the test would pass
  // without any shortening.
  EXPECT_LT(shortened.Length(), text.Length());
  DrawTextInRect(*expected, rect, shortened, kTextAlignLeft, TColor(0, 0, 0), kFontRoleStandard);
  EXPECT_FALSE(InkBox(*surface).IsEmpty());
  EXPECT_EQ(CaptureSurfaceImage(*surface), CaptureSurfaceImage(*expected));

  const TPtr<TMemoryTestSurface> nothing = Canvas(80, 26);
  // With neither icon nor text there is nothing to draw.
  DrawIconAndText(*nothing, rect, TColor(), TColor(0, 0, 0), TColor(), nullptr, TString(), kTextAlignLeft,
                  kFontRoleStandard);
  EXPECT_TRUE(InkBox(*nothing).IsEmpty());
}

}  // namespace

namespace {

// A translucent hexagon with its outline at the rectangle's corner plus the same fractions.
void DrawRepeatedLook(TSurface& surface, const TRectT<int>& rect) {
  const float x = float(rect.mX);
  const float y = float(rect.mY);
  const std::vector<TPointT<float>> hexagon = {{x + 4.25f, y},         {x + 12.0f, y},
                                               {x + 16.25f, y + 7.0f}, {x + 12.0f, y + 14.0f},
                                               {x + 4.25f, y + 14.0f}, {x, y + 7.0f}};
  // At opacity 0.35 the ground shows through, so the finished pixels depend on what was there
  // before. A copy is therefore right only over a ground that an earlier drawing has met.
  surface.FillPolygon(hexagon, TColor(250, 250, 250), 0.35f);
  surface.DrawPolygon(hexagon, TColor(90, 90, 90), 1.0f, 1.0f);
}

}  // namespace

TEST(RepeatedDrawingsTest, OverlappingDrawingsOverVariedGroundLeaveTheDrawnPixelsAndCopyTheRepeats) {
  // Rectangles that overlap their neighbours' corners, over a ground with a stripe that only
  // some of them cross: a pixel over a value no earlier drawing met must be drawn.
  const auto paint = [](TRepeatedDrawings* drawings, int& copies) {
    // Run once without and once with the tile store, on identical grounds and in the same order.
    // The order matters because each tile lies over parts of earlier ones.
    auto surface = TMemoryTestSurface::Make(120, 40);
    surface->Fill(kDrawingGround);
    // The stripe covers columns 50 to 52 and so crosses only the tiles of cells 3 and 4, which
    // start at 38 and 50.
    surface->FillRect({50, 0, 3, 40}, TColor(20, 120, 220), 1.0f);
    for (int row = 0; row < 2; ++row) {
      for (int cell = 0; cell < 9; ++cell) {
        // Tiles are 18 wide but 12 apart, so neighbours overlap by 6 columns, and odd cells sit 7
        // rows lower.
        const TRectT<int> rect(2 + 12 * cell, 3 + 7 * row + 7 * (cell % 2), 18, 15);
        // Both passes clip to the tile, so the direct drawing cannot leave pixels outside the area
        // that a copy would cover.
        surface->SetClipRect(rect);
        if (!drawings) {
          DrawRepeatedLook(*surface, rect);
          continue;
        }
        TDrawnPixelsKey look;
        // The key describes the look alone, without position or ground. All tiles share it, hence
        // the single look counted at the end.
        look.Add(1);
        TRepeatedDrawings::TScope tile(*drawings, *surface, rect, look);
        // A copied tile is already finished; drawing it again would blend the translucent fill
        // twice.
        if (tile.Copied()) {
          ++copies;
          continue;
        }
        DrawRepeatedLook(*surface, rect);
        // Keeping comes after the drawing, because only then does the surface hold the pixels that
        // later tiles may copy.
        tile.Keep();
      }
    }
    return surface;
  };
  int copies = 0;
  const auto direct = paint(nullptr, copies);
  TRepeatedDrawings drawings;
  const auto tiled = paint(&drawings, copies);
  // The second pass has 18 tiles. More than 4 copies show that repeats are found, and fewer than
  // 18 that at least the first tile was really drawn.
  EXPECT_GT(copies, 4);
  EXPECT_LT(copies, 18);
  EXPECT_EQ(drawings.LookCount(), 1u);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      // Copies have to match the direct drawing exactly, so there is no tolerance, and the test
      // stops at the first pixel that differs.
      ASSERT_EQ(direct->GetPixel({x, y}), tiled->GetPixel({x, y})) << x << ", " << y;
    }
  }
}
