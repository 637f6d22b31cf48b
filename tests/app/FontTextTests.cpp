/*
 * Checks how TFreetypeFont measures and draws text, using one fixed font file and surfaces kept in
 * memory. A test draws onto a surface filled with a single ground colour and reads the pixels
 * back, against a golden image, a second drawing of the same text or a value worked out on the
 * spot. Measuring is tried without a surface, where the UI scale counts, and with one, whose own
 * scale ratio decides. Where two drawings are compared, some tests also count inked pixels so that
 * blank surfaces cannot pass as equal. The coverage tables are checked on their own, without a
 * font.
 */
#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/text/TextCoverage.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/GoldenImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const char* const kTextFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Anti-aliased pixels depend on both the font file and the rasteriser, so this text goes along
// with each golden comparison.
std::string TextGoldenNote() {
  FT_Int major = 0;
  FT_Int minor = 0;
  FT_Int patch = 0;
  FT_Library_Version(nullptr, &major, &minor, &patch);
  return "golden images made with DejaVu Sans 2.37 and FreeType " + std::to_string(major) + "." +
         std::to_string(minor) + "." + std::to_string(patch);
}

class FontTextTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
  }
  void TearDown() override {
    // Runs for tests that never created a port as well. The port goes before the base fixture
    // takes down what the port may rest on.
    TGraphPort::DestroyInstance();
    AppFrameworkTest::TearDown();
  }
  // One size serves as both width and height. The UI scale is ignored unless asked for, so by
  // default a size given here is the size in device pixels.
  static TPtr<TFreetypeFont> Font(int size, bool scalesWithUI = false, bool antiAlias = true) {
    return TPtr<TFreetypeFont>(
        new TFreetypeFont(TString(kTextFontFile), {size, size}, 0.0f, antiAlias, false, scalesWithUI));
  }
  static TPtr<TMemoryTestSurface> Canvas(int width, int height, const TColor& ground) {
    TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(width, height);
    surface->Fill(ground);
    return surface;
  }
};

TEST_F(FontTextTest, TextsMeasureTheirWidestLineAndTheirLines) {
  const TPtr<TFreetypeFont> font = Font(12);
  // The shorter line comes first, so a width taken from the first line, or added up over both,
  // would fail here.
  EXPECT_EQ(font->TextWidth(TString(u"ab\ncde")), font->TextWidth(TString(u"cde")));
  EXPECT_GT(font->TextWidth(TString(u"cde")), font->TextWidth(TString(u"ab")));
  EXPECT_EQ(font->TextHeight(TString(u"ab\ncde")), 2 * font->LineHeight());
  EXPECT_EQ(font->TextHeight(TString(u"a\r\nb\rc")), 3 * font->LineHeight()) << "CR LF is one break";
  EXPECT_EQ(font->LineHeight(), int(std::ceil(font->FaceLineHeight())));
  EXPECT_EQ(font->CharWidth(u'\n'), 0);
  EXPECT_EQ(font->CharWidth(u'\t'), 2 * font->CharWidth(u' '));
  EXPECT_EQ(font->TextWidth(TString(u"ab\t")), font->TextWidth(TString(u"ab"))) << "a closing tab counts only later";
  // A tab is as wide as two spaces, but it joins the width only once a character follows it: "ab"
  // and "ab\t" measure the same, while "ab\tc" gains two spaces and the "c".
  EXPECT_EQ(font->TextWidth(TString(u"ab\tc")), font->TextWidth(TString(u"ab")) + 2 * font->CharWidth(u' ') +
                                                    font->CharWidth(u'c'));
  EXPECT_EQ(font->TextWidth(TString(u"")), 0);

  // At 150 % a 10-pixel font rasterises at 15 pixels and reports logical pixels, rounded up.
  TFakeGraphPort::Create();
  // Set before the fonts are made, so that the scaled one is built at 10 * 1.5 = 15 pixels and can
  // be compared with a plain 15-pixel font.
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetValue(TGraphPort::kScale150);
  const TPtr<TFreetypeFont> scaled = Font(10, true);
  const TPtr<TFreetypeFont> device = Font(15);
  const TString text(u"Measure me");
  // A device width of 75 must give 50 logical pixels, and 76 must give 51 (50.67 rounded up). The
  // tiny subtraction keeps a whole quotient from being lifted to the next pixel by rounding error.
  EXPECT_EQ(scaled->TextWidth(text), int(std::ceil(device->TextWidth(text) / 1.5 - 1e-9)))
      << "device width " << device->TextWidth(text);
  // The unrounded face height is divided and then rounded up once. A height of 16.4 gives 10.93
  // and so 11; rounding it to 17 first would give 11.33 and so 12.
  EXPECT_EQ(scaled->LineHeight(), int(std::ceil(device->FaceLineHeight() / 1.5)));
  const TPtr<TMemoryTestSurface> unscaledSurface = Canvas(4, 4, TColor());
  EXPECT_EQ(scaled->TextWidth(*unscaledSurface, text), device->TextWidth(text)) << "a surface's ratio wins";

  // The descent is the face's, in the surface's units, rounded up.
  const TPtr<TMemoryTestSurface> doubled = Canvas(4, 4, TColor());
  // 16 over 8 doubles the surface: two of its pixels make one reported unit. The expected (descent
  // + 1) / 2 is the integer way to halve and round up, so 3 and 4 both give 2.
  doubled->SetScaleRatio({16, 8});
  const int descent = device->Descent(*unscaledSurface);
  EXPECT_GT(descent, 0);
  EXPECT_LT(descent, device->LineHeight(*unscaledSurface));
  EXPECT_EQ(device->Descent(*doubled), (descent + 1) / 2) << descent;
}

// Only the rows and columns inside the clip are visited: a glyph cut by the surface's edges
// draws exactly the pixels it draws there on a surface that holds it whole, in every
// orientation, mono and grey, plain and two-coloured.
TEST_F(FontTextTest, GlyphsCutByTheSurfaceEdgesDrawTheirVisiblePixelsOnly) {
  for (const bool antiAlias : {true, false}) {
    const TPtr<TFreetypeFont> font = Font(40, false, antiAlias);
    // Orientation -1 is this test's own mark for the two-coloured drawing; 0 to 3 are passed on to
    // DrawOrientedText.
    for (int orientation = -1; orientation < 4; ++orientation) {
      // The negative coordinates start the text outside the left or top edge. From 21 or 26, a
      // 40-pixel font runs off the far side of the 40-pixel surface.
      for (const TPointT<int> at : {TPointT<int>(-13, -17), TPointT<int>(21, 9), TPointT<int>(-5, 26)}) {
        const auto draw = [&](TMemoryTestSurface& surface, TPointT<int> position) {
          if (orientation < 0) {
            font->DrawTextThresholded(surface, position, TString(u"Wg"), TColor(0, 0, 0), TColor(0, 160, 0),
                                      0.2f, 0.7f, 1.0f);
          } else {
            font->DrawOrientedText(surface, position, TString(u"Wg"), TColor(0, 0, 90), orientation);
          }
        };
        // Large enough to hold the text whole from (80, 80) in the orientations tried, with room
        // around it for the shifted window that is read below.
        const TPtr<TMemoryTestSurface> whole = Canvas(200, 200, TColor(255, 255, 255));
        const TPtr<TMemoryTestSurface> cut = Canvas(40, 40, TColor(255, 255, 255));
        draw(*whole, {80, 80});
        draw(*cut, at);
        int differences = 0;
        int inked = 0;
        for (int y = 0; y < 40; ++y) {
          for (int x = 0; x < 40; ++x) {
            // Moves a pixel of the cut surface to its place on the whole one. With the text at
            // (-13, -17), pixel (0, 0) is compared with (93, 97). Over the three positions the
            // lookups stay between 54 and 136, well inside the 200 pixels.
            const uint32_t expected = whole->NativeAt(x + 80 - at.mX, y + 80 - at.mY);
            differences += cut->NativeAt(x, y) != expected;
            // The corner (0, 0) lies far from the text and stands for the ground colour. Without
            // this count, a position that shows no part of the glyphs would pass with zero
            // differences.
            inked += expected != whole->NativeAt(0, 0);
          }
        }
        EXPECT_GT(inked, 0) << orientation << " " << at.mX << "," << at.mY;
        EXPECT_EQ(differences, 0) << "orientation " << orientation << " at " << at.mX << "," << at.mY
                                  << (antiAlias ? " grey" : " mono");
      }
    }
  }
}

TEST_F(FontTextTest, UprightTextMatchesItsGoldenImagesInBothGammaCurves) {
  const TPtr<TFreetypeFont> font = Font(14);
  const TPtr<TMemoryTestSurface> dark = Canvas(120, 40, TColor(255, 255, 255));
  // The returned pen is relative to the start, as the 2 of {4, 2} is not in it, and its line step
  // is the face's height cut to an integer, not the rounded-up LineHeight().
  const TPointT<int> end = font->DrawText(*dark, {4, 2}, TString(u"Lumbo ftw\nAV Ty"), TColor(0, 0, 0));
  EXPECT_EQ(end.mY, int(font->FaceLineHeight())) << "the pen ends on the second line";
  ExpectSurfaceMatchesGoldenImage(*dark, "FontTextBlackOnWhite", TextGoldenNote());

  // The same text with ground and ink swapped. Light and dark text have separate coverage curves,
  // so one image could not stand for both.
  const TPtr<TMemoryTestSurface> light = Canvas(120, 40, TColor(0, 0, 0));
  font->DrawText(*light, {4, 2}, TString(u"Lumbo ftw\nAV Ty"), TColor(255, 255, 255));
  ExpectSurfaceMatchesGoldenImage(*light, "FontTextWhiteOnBlack", TextGoldenNote());
}

TEST_F(FontTextTest, TurnedMirroredOutlinedAndTwoColourTextsMatchTheirGoldenImages) {
  const TPtr<TFreetypeFont> font = Font(16);
  struct TCase {
    const char* mName;
    int mOrientation;
  };
  for (const TCase& testCase : {TCase{"FontTextMirroredAB", 2}, TCase{"FontTextUpwardsAB", 3},
                                TCase{"FontTextDownwardsAB", 1}}) {
    const TPtr<TMemoryTestSurface> surface = Canvas(40, 40, TColor(255, 255, 255));
    font->DrawOrientedText(*surface, {4, 4}, TString(u"AB"), TColor(0, 0, 120), testCase.mOrientation);
    ExpectSurfaceMatchesGoldenImage(*surface, testCase.mName, TextGoldenNote());
  }
  const TPtr<TMemoryTestSurface> outlined = Canvas(70, 30, TColor(230, 230, 230));
  // The outline has to be drawn first: the white fill then covers the inner part of the stroke and
  // leaves a red rim. In the other order the stroke would lie over the letters.
  font->DrawOutlinedText(*outlined, {4, 4}, TString(u"Out"), TColor(200, 0, 0), 1);
  font->DrawText(*outlined, {4, 4}, TString(u"Out"), TColor(255, 255, 255));
  ExpectSurfaceMatchesGoldenImage(*outlined, "FontTextOutlined", TextGoldenNote());

  const TPtr<TMemoryTestSurface> twoColour = Canvas(70, 30, TColor(255, 255, 255));
  font->DrawTextThresholded(*twoColour, {4, 4}, TString(u"Two"), TColor(0, 0, 0), TColor(0, 160, 0), 0.2f, 0.7f,
                            1.0f);
  ExpectSurfaceMatchesGoldenImage(*twoColour, "FontTextTwoColour", TextGoldenNote());
  // Checked besides the golden image because thresholding must pick one colour or the other, or
  // leave the ground. A blended edge pixel would be a fourth colour.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 70; ++x) {
      const TColor pixel = twoColour->GetPixelAt({x, y});
      EXPECT_TRUE(pixel == TColor(255, 255, 255) || pixel == TColor(0, 0, 0) || pixel == TColor(0, 160, 0))
          << "only the two colours, unblended, at " << x << "," << y;
    }
  }
}

TEST_F(FontTextTest, MirroringAndTurningPlaceTheLettersAsTheyRead) {
  const TPtr<TFreetypeFont> font = Font(16);
  // Column (or row) of the first inked pixel of each letter drawn alone.
  const auto inkBox = [](TMemoryTestSurface& surface) {
    // The start values lie beyond any pixel of these 40-pixel surfaces, so the first inked pixel
    // replaces all four. With no ink at all the width comes out as -1 - 1000 + 1 = -1000.
    int left = 1000, top = 1000, right = -1, bottom = -1;
    for (int y = 0; y < surface.Size().mY; ++y) {
      for (int x = 0; x < surface.Size().mX; ++x) {
        if (surface.GetPixelAt({x, y}) != TColor(255, 255, 255)) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    return TRectT<int>(left, top, right - left + 1, bottom - top + 1);
  };
  const TPtr<TMemoryTestSurface> upright = Canvas(40, 40, TColor(255, 255, 255));
  font->DrawText(*upright, {4, 4}, TString(u"AB"), TColor(0, 0, 0));
  const TRectT<int> uprightBox = inkBox(*upright);
  const TPtr<TMemoryTestSurface> upwards = Canvas(40, 40, TColor(255, 255, 255));
  font->DrawOrientedText(*upwards, {4, 4}, TString(u"AB"), TColor(0, 0, 0), 3);
  const TRectT<int> upwardsBox = inkBox(*upwards);
  EXPECT_EQ(upwardsBox.mWidth, uprightBox.mHeight) << "a quarter turn";
  EXPECT_EQ(upwardsBox.mHeight, uprightBox.mWidth);
  // B above A: the top half holds B's two bowls, whose ink reaches further right than A's.
  const TPtr<TMemoryTestSurface> onlyB = Canvas(40, 40, TColor(255, 255, 255));
  // Drawn from the same {4, 4} as the pair. If "A" came first from the top, the ink of "AB" would
  // begin with the "A", and "B" alone need not start on the same row.
  font->DrawOrientedText(*onlyB, {4, 4}, TString(u"B"), TColor(0, 0, 0), 3);
  EXPECT_EQ(inkBox(*onlyB).mY, upwardsBox.mY) << "the last letter comes first, at the top";
}

TEST_F(FontTextTest, AGlyphHalfOutsideTheClipDrawsOnlyItsVisiblePixels) {
  for (const bool antiAlias : {true, false}) {
    SCOPED_TRACE(antiAlias ? "grey glyphs" : "one-bit glyphs");
    const TPtr<TFreetypeFont> font = Font(20, false, antiAlias);
    const TPtr<TMemoryTestSurface> whole = Canvas(30, 30, TColor(255, 255, 255));
    font->DrawText(*whole, {2, 2}, TString(u"W"), TColor(0, 0, 0));
    const TPtr<TMemoryTestSurface> clipped = Canvas(30, 30, TColor(255, 255, 255));
    // Leaves columns 0 to 11 open, which is why the comparison below switches at x < 12. Beyond it
    // the ground must be untouched, even where the unclipped glyph has ink.
    clipped->SetClipRect({0, 0, 12, 30});
    font->DrawText(*clipped, {2, 2}, TString(u"W"), TColor(0, 0, 0));
    int inked = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        const TColor expected = x < 12 ? whole->GetPixelAt({x, y}) : TColor(255, 255, 255);
        EXPECT_EQ(clipped->GetPixelAt({x, y}), expected) << x << "," << y;
        // Counts the ink that the clip had to hold back. If the "W" ended before column 12, the
        // comparison would prove nothing about clipping.
        inked += (x >= 12 && whole->GetPixelAt({x, y}) != TColor(255, 255, 255)) ? 1 : 0;
      }
    }
    EXPECT_GT(inked, 0) << "the glyph does reach past the clip";
  }
}

TEST_F(FontTextTest, OpacityBlendsAndMaskModeOneStopsAtTheAlphaLimit) {
  const TPtr<TFreetypeFont> font = Font(20);
  const TPtr<TMemoryTestSurface> opaque = Canvas(30, 30, TColor(255, 255, 255));
  font->DrawText(*opaque, {2, 2}, TString(u"I"), TColor(0, 0, 0));
  const TPtr<TMemoryTestSurface> half = Canvas(30, 30, TColor(255, 255, 255));
  font->DrawText(*half, {2, 2}, TString(u"I"), TColor(0, 0, 0), 0.5f, 0);
  int solid = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // Only the two extremes are compared. Black at half opacity on white is 255 * 0.5 = 127.5,
      // hence 127 with a tolerance of 1; partly covered edge pixels are passed over because their
      // value depends on the curve.
      if (opaque->GetPixelAt({x, y}) == TColor(0, 0, 0)) {
        ++solid;
        EXPECT_NEAR(half->GetPixelAt({x, y}).mRed, 127, 1) << "full coverage at half opacity";
      } else if (opaque->GetPixelAt({x, y}) == TColor(255, 255, 255)) {
        EXPECT_EQ(half->GetPixelAt({x, y}), TColor(255, 255, 255)) << "uncovered stays";
      }
    }
  }
  EXPECT_GT(solid, 10);

  const TPtr<TMemoryTestSurface> masked = Canvas(30, 30, TColor(0, 0, 0));
  // The mask starts at zero, so its highest byte afterwards comes from the text alone.
  masked->CreateAlphaMask(0.0f);
  const auto maxMask = [&] {
    int most = 0;
    const auto& mask = static_cast<const TPixelCopyAlphaMask&>(*masked->AlphaMask());
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        most = std::max(most, int(mask.ByteAt({x, y})));
      }
    }
    return most;
  };
  font->DrawText(*masked, {2, 2}, TString(u"I"), TColor(255, 255, 255), 0.5f, 1, 0.7f);
  EXPECT_EQ(maxMask(), int(AlphaByte(0.5f))) << "the first pass writes its coverage";
  // A second pass at 0.5 would reach 1.0 if added and 0.75 if blended. Both lie above 0.7, so the
  // limit has to take hold here, and the third pass shows that the value then stays put.
  font->DrawText(*masked, {2, 2}, TString(u"I"), TColor(255, 255, 255), 0.5f, 1, 0.7f);
  EXPECT_EQ(maxMask(), int(AlphaByte(0.7f))) << "accumulated up to the limit";
  font->DrawText(*masked, {2, 2}, TString(u"I"), TColor(255, 255, 255), 0.5f, 1, 0.7f);
  EXPECT_EQ(maxMask(), int(AlphaByte(0.7f))) << "and no further";
}

TEST_F(FontTextTest, DrawingWithAWarmGlyphCacheAllocatesNothing) {
  const TPtr<TFreetypeFont> font = Font(13);
  const TPtr<TMemoryTestSurface> surface = Canvas(200, 40, TColor(255, 255, 255));
  const TString text(u"Warm cache, no allocation\tat all");
  // The first round fills what the second relies on: the glyphs, both drawing directions and the
  // measured width. The text is built before the count is taken, so its own allocation stays out
  // of it.
  font->DrawText(*surface, {1, 1}, text, TColor(0, 0, 0));
  font->DrawOrientedText(*surface, {1, 1}, text, TColor(0, 0, 0), 3);
  font->TextWidth(*surface, text);
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  font->DrawText(*surface, {1, 1}, text, TColor(10, 20, 30));
  // Colour and opacity differ from the first round, so neither may call for a glyph to be rendered
  // anew.
  font->DrawOrientedText(*surface, {1, 1}, text, TColor(10, 20, 30), 3, 0.5f);
  font->TextWidth(*surface, text);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

TEST_F(FontTextTest, MeasuredWidthsAreKeptPerTextAndScale) {
  const TPtr<TFreetypeFont> font = Font(13);
  const TPtr<TMemoryTestSurface> plain = Canvas(20, 20, TColor(255, 255, 255));
  const TPtr<TMemoryTestSurface> scaled = Canvas(20, 20, TColor(255, 255, 255));
  scaled->SetScaleRatio({16, 8});
  const TString wide(u"AVAWAY To");
  const TString narrow(u"il");
  // A fresh font of the same face measures each text afresh: the kept widths are its widths.
  const int wideWidth = Font(13)->TextWidth(*plain, wide);
  const int narrowWidth = Font(13)->TextWidth(*plain, narrow);
  const int scaledWidth = Font(13)->TextWidth(*scaled, wide);
  ASSERT_GT(wideWidth, narrowWidth);
  // The first round measures and the later ones may answer from what was kept. Switching between
  // texts and surfaces on one font would show a width kept under the wrong text or the wrong
  // scale.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(font->TextWidth(*plain, wide), wideWidth) << round;
    EXPECT_EQ(font->TextWidth(*scaled, wide), scaledWidth) << round << ": another scale, another width";
    EXPECT_EQ(font->TextWidth(*plain, narrow), narrowWidth) << round;
  }
  // A NUL ends the measured text, kept or not.
  EXPECT_EQ(font->TextWidth(*plain, TString(u"il\0AVAWAY", 9)), narrowWidth);
  EXPECT_EQ(font->TextWidth(*plain, TString()), 0);
}

TEST(TextCoverageTest, TheTablesFollowTheirCurves) {
  EXPECT_EQ(LightTextCoverageTable()[0], 0.0f);
  // Index 128 of 256 means half coverage. The light curve lifts it to exp(0.5) - 1, about 0.65,
  // and the dark one lowers it to 0.5 to the power 1.25, about 0.42. At index 256 the light
  // formula would give 1.72, hence the cap.
  EXPECT_NEAR(LightTextCoverageTable()[128], std::exp(0.5) - 1.0, 1e-6);
  EXPECT_EQ(LightTextCoverageTable()[256], 1.0f) << "capped at 1";
  EXPECT_NEAR(DarkTextCoverageTable()[128], std::pow(0.5, 1.25), 1e-6);
  EXPECT_EQ(DarkTextCoverageTable()[256], 1.0f);
}

}  // namespace
