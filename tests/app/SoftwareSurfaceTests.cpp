/*
 * Draws lines, rectangles, shapes, blits and tiles on small in-memory surfaces and checks the
 * pixels, mask bytes or saved image files that come out. The usual path is to make a surface, fill
 * it with a ground colour, draw, and read back through GetPixel or the helpers; one test compares
 * with a stored golden image and another compares two surfaces drawn by different calls. GetPixel
 * and the clip work in logical coordinates, GetPixelAt in device pixels, so a test that changes
 * the scale ratio puts it back to 1:1 before it scans a whole surface. Clip and ratio are state of
 * the surface and carry over from step to step within a test.
 */
#include "app/graphics/surface/PixelCopySurface.h"
#include "SurfaceTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <string>
#include <vector>

namespace {

const TColor kBlack(0, 0, 0);
const TColor kWhite(255, 255, 255);
const TColor kRed(255, 0, 0);

// The rows (or columns) of one column (or row) that hold the colour.
std::vector<int> CoveredRows(const TSurface& surface, int x, const TColor& colour) {
  // Walks down column x from the top, so the rows come back in ascending order and can be compared
  // with a literal vector. A column without the colour gives an empty vector.
  std::vector<int> rows;
  for (int y = 0; y < surface.Size().mY; ++y) {
    if (surface.GetPixel({x, y}) == colour) {
      rows.push_back(y);
    }
  }
  return rows;
}

// Compares exact colours, so a blended or antialiased pixel does not count. The coordinates are
// logical: the ratio must be 1:1 when this is called, or the loop would not visit each device
// pixel once.
int CountPixels(const TSurface& surface, const TColor& colour) {
  int count = 0;
  for (int y = 0; y < surface.Size().mY; ++y) {
    for (int x = 0; x < surface.Size().mX; ++x) {
      count += surface.GetPixel({x, y}) == colour ? 1 : 0;
    }
  }
  return count;
}

}  // namespace

// A clip is kept in logical units and, beside that, as the device pixels it covers. The test
// follows both through clipping, scaling, intersection and a spell of drawing in plain pixels.
TEST(SoftwareSurfaceTest, ClipsFollowTheScaleRatio) {
  auto surface = TMemoryTestSurface::Make(20, 20);
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(0, 0, 20, 20));
  // The rectangle is cut to the surface: x from -5 to 45 becomes 0 to 20, and y from 10 to 60
  // becomes 10 to 20, hence a width of 20 and a height of 10.
  surface->SetClipRect({-5, 10, 50, 50});
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(0, 10, 20, 10));
  EXPECT_EQ(surface->PixelClip(), TRectT<int>(0, 10, 20, 10));

  // The ratio 12/8 is 1.5. The rectangle from 2 to 6 becomes 3 to 9, which is position 3 and size
  // 6.
  surface->SetScaleRatio({12, 8});
  EXPECT_EQ(surface->RectToPixels({2, 2, 4, 4}), TRectT<int>(3, 3, 6, 6));
  surface->SetClipRect({2, 2, 4, 4});
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(2, 2, 4, 4));
  EXPECT_EQ(surface->PixelClip(), TRectT<int>(3, 3, 6, 6));
  // The old clip spans 2 to 6 and the new rectangle 0 to 4, so 2 to 4 remains; in pixels that is 3
  // to 6, a size of 3.
  surface->IntersectClipRect({0, 0, 4, 4});
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(2, 2, 2, 2));
  EXPECT_EQ(surface->PixelClip(), TRectT<int>(3, 3, 3, 3));

  // Drawing in pixels between ResetScale and SetScaleAndClip.
  const TRatio savedRatio = surface->ScaleRatio();
  // Both values must be read before ResetScale, which changes the ratio and restates the clip in
  // pixels.
  const TRectT<int> savedClip = surface->ClipRect();
  TRectT<int> area(2, 2, 4, 4);
  // The rectangle passed in is converted in place with the old ratio, so the caller can go on
  // drawing the same area in pixels. The clip still covers the same pixels, now read as 3,3,3,3 at
  // ratio 1.
  surface->ResetScale(&area);
  EXPECT_EQ(area, TRectT<int>(3, 3, 6, 6));
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(3, 3, 3, 3));
  EXPECT_EQ(surface->ScaleRatio().Quotient(), 1.0);
  surface->SetScaleAndClip(savedRatio, savedClip);
  EXPECT_EQ(surface->ClipRect(), savedClip);
  EXPECT_EQ(surface->PixelClip(), TRectT<int>(3, 3, 3, 3));

  // Fills stay inside the pixel clip.
  surface->SetClipRect({0, 0, 20, 20});
  surface->Fill(kWhite);
  surface->SetScaleRatio({12, 8});
  // The ratio is set first because the clip rectangle is given in logical units of the current
  // ratio. The clip ends up as 3 by 3 pixels, so the black fill must leave exactly 9 black pixels
  // on the white ground.
  surface->SetClipRect({2, 2, 4, 4});
  surface->IntersectClipRect({0, 0, 4, 4});
  surface->Fill(kBlack);
  surface->SetScaleRatio({1, 1});
  surface->SetClipRect({0, 0, 20, 20});
  EXPECT_EQ(CountPixels(*surface, kBlack), 9);
}

// Lines are half open: the start is drawn and the end is not. This lets joined segments share a
// point without drawing it twice, which would show with a translucent colour.
TEST(SoftwareSurfaceTest, LinesCoverTheirLengthAndLeaveTheEndPoint) {
  auto surface = TMemoryTestSurface::Make(8, 8);
  surface->Fill(kBlack);
  surface->DrawLine({0, 0}, {0, 5}, kWhite, 1.0f);
  EXPECT_EQ(CoveredRows(*surface, 0, kWhite), (std::vector<int>{0, 1, 2, 3, 4}));
  // The points are ordered before drawing, so the row left out is the lower one, 6, and not the
  // second argument, 2.
  surface->DrawLine({3, 6}, {3, 2}, kWhite, 1.0f);  // drawn from the upper point
  EXPECT_EQ(CoveredRows(*surface, 3, kWhite), (std::vector<int>{2, 3, 4, 5}));
  // A line whose ends coincide has length zero and draws nothing. The count stays at the 5 + 4
  // pixels of the two lines above.
  surface->DrawLine({5, 5}, {5, 5}, kWhite, 1.0f);
  surface->DrawLine({6, 1}, {6, 1}, kWhite, 1.0f);
  EXPECT_EQ(CountPixels(*surface, kWhite), 9);
  surface->DrawHorizontalLine({6, 7}, 10, kRed, 1.0f);  // cut at the right edge
  EXPECT_EQ(surface->GetPixel({7, 7}), kRed);
  EXPECT_EQ(CountPixels(*surface, kRed), 2);
  // An alpha of zero, below zero or NaN must draw nothing. NaN is the one easily let through,
  // since every ordered comparison with it is false: a check written as "alpha <= 0" would not
  // stop it.
  for (float alpha : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    surface->DrawVerticalLine({7, 0}, 8, kRed, alpha);
    surface->FillRect({0, 0, 8, 8}, kRed, alpha);
  }
  EXPECT_EQ(CountPixels(*surface, kRed), 2);
}

TEST(SoftwareSurfaceTest, RectOutlinesBlendTheirCornersTwiceAndKeepClippedSidesAway) {
  auto surface = TMemoryTestSurface::Make(10, 10);
  surface->Fill(kBlack);
  // The four sides are drawn at full length, so each corner belongs to two of them. One blend of
  // white over black gives 126; the second moves it about half of the remaining 129, to 189. The
  // exact numbers also pin the rounding of this blend path.
  surface->DrawRect({1, 1, 4, 4}, kWhite, 0.5f);
  EXPECT_EQ(surface->GetPixel({2, 1}), TColor(126, 126, 126));
  EXPECT_EQ(surface->GetPixel({1, 1}), TColor(189, 189, 189));  // blended twice
  EXPECT_EQ(surface->GetPixel({4, 4}), TColor(189, 189, 189));
  EXPECT_EQ(surface->GetPixel({2, 2}), kBlack);

  surface->Fill(kBlack);
  // The clip keeps rows 0 to 2 while the outline spans rows 1 to 4. Clipping the rectangle first
  // and outlining the result would put a false bottom side on row 2; each side has to be clipped
  // by itself.
  surface->SetClipRect({0, 0, 10, 3});
  surface->DrawRect({1, 1, 4, 4}, kWhite, 1.0f);
  surface->SetClipRect({0, 0, 10, 10});
  // The top side and the upper parts of the left and right sides; no bottom side at the cut.
  EXPECT_EQ(CountPixels(*surface, kWhite), 4 + 1 + 1);
  EXPECT_EQ(surface->GetPixel({2, 2}), kBlack);
}

TEST(SoftwareSurfaceTest, OpaqueBlitsCopyClipAndHonourTheColourKey) {
  auto source = TMemoryTestSurface::Make(4, 4);
  source->Fill(kRed);
  source->SetPixel({1, 1}, kWhite, 1.0f);
  // The key is the colour of 15 of the 16 source pixels, so a keyed blit leaves a single white
  // pixel. The key belongs to the source, but the last argument of DrawSurface decides whether it
  // is applied.
  source->SetColorKey(kRed);
  auto surface = TMemoryTestSurface::Make(6, 6);

  surface->Fill(kBlack);
  surface->DrawSurface({1, 1}, *source, {0, 0, 4, 4}, 1.0f, true);
  EXPECT_EQ(CountPixels(*surface, kWhite), 1);
  EXPECT_EQ(surface->GetPixel({2, 2}), kWhite);
  EXPECT_EQ(CountPixels(*surface, kRed), 0);

  surface->DrawSurface({1, 1}, *source, {0, 0, 4, 4}, 1.0f, false);
  EXPECT_EQ(CountPixels(*surface, kRed), 15);

  // A destination past the edge and a source rectangle reaching outside its surface copy only
  // what both hold.
  surface->Fill(kBlack);
  // Only destination columns and rows 4 and 5 exist, so source pixels 0 to 1 in both directions
  // are copied: four pixels, one of them the white one at (1, 1).
  surface->DrawSurface({4, 4}, *source, {0, 0, 4, 4}, 1.0f, false);
  EXPECT_EQ(CountPixels(*surface, kRed), 3);
  surface->Fill(kBlack);
  // Of the source rectangle from 2 to 12 only 2 and 3 exist, which leaves 2 by 2 pixels, all red.
  surface->DrawSurface({0, 0}, *source, {2, 2, 10, 10}, 1.0f, false);
  EXPECT_EQ(CountPixels(*surface, kRed), 4);
  surface->Fill(kBlack);
  // What is cut from the left and top of the source also shifts the destination. Source (0, 0)
  // lies 2 pixels into the rectangle and lands on (2, 2), white (1, 1) lands on (3, 3), and (1, 1)
  // stays untouched.
  surface->DrawSurface({0, 0}, *source, {-2, -2, 4, 4}, 1.0f, false);
  EXPECT_EQ(CountPixels(*surface, kRed), 3);
  EXPECT_EQ(surface->GetPixel({2, 2}), kRed);
  EXPECT_EQ(surface->GetPixel({3, 3}), kWhite);
  EXPECT_EQ(surface->GetPixel({1, 1}), kBlack);
}

TEST(SoftwareSurfaceTest, BlitsCarryTheSourceMaskIntoTheDestinationMask) {
  auto source = TMemoryTestSurface::Make(2, 2);
  source->Fill(kWhite);
  source->CreateAlphaMask(0.5f);
  source->AlphaMask()->SetAlpha({1, 1}, 1.0f);
  auto surface = TMemoryTestSurface::Make(4, 4);
  // The destination mask starts at 0, so a mask value that was not copied shows at once. The
  // source value 0.5 is stored as the byte 127, which is why the expected alpha is 127/255 and not
  // 0.5.
  surface->CreateAlphaMask(0.0f);
  surface->DrawSurface({2, 2}, *source, {0, 0, 2, 2}, 1.0f, false);
  EXPECT_FLOAT_EQ(surface->AlphaMask()->GetAlpha({2, 2}), 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(surface->AlphaMask()->GetAlpha({3, 3}), 1.0f);
  EXPECT_FLOAT_EQ(surface->AlphaMask()->GetAlpha({1, 1}), 0.0f);
}

TEST(SoftwareSurfaceTest, TilesRepeatTheWholeSourceFromTheOrigin) {
  auto source = TMemoryTestSurface::Make(8, 8);
  for (int x = 0; x < 8; ++x) {
    // Column x gets red 10 * x, so a pixel's red value tells which source column it came from.
    source->DrawVerticalLine({x, 0}, 8, TColor(10 * x, 0, 0), 1.0f);
  }
  auto surface = TMemoryTestSurface::Make(30, 10);
  surface->Fill(kBlack);
  // The origin fixes the phase and the rectangle only cuts. At x = 5 the tile is already in column
  // 5, giving red 50. Row 9 is read because it lies past the 8 rows of the source and so covers
  // the vertical repeat as well.
  surface->TileSurface({5, 0, 20, 10}, {0, 0}, *source, 1.0f);
  EXPECT_EQ(surface->GetPixel({4, 0}), kBlack);
  for (int x = 5; x < 25; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(surface->GetPixel({x, 9}).mRed, 10 * (x % 8));
  }
  EXPECT_EQ(surface->GetPixel({25, 0}), kBlack);

  // An origin to the right of the rectangle keeps the same phase.
  surface->TileSurface({0, 0, 30, 10}, {27, 3}, *source, 1.0f);
  EXPECT_EQ(surface->GetPixel({27, 3}).mRed, 0);
  EXPECT_EQ(surface->GetPixel({0, 0}).mRed, 10 * 5);  // (0 − 27) mod 8 = 5
  // A source without size has no period to take a remainder by. The call has to return before it
  // divides.
  auto empty = TMemoryTestSurface::Make(0, 0);
  surface->TileSurface({0, 0, 30, 10}, {0, 0}, *empty, 1.0f);  // nothing to repeat
}

TEST(SoftwareSurfaceTest, NarrowTilesFillWideAreasTexelByTexel) {
  // A strip 3 pixels wide and 5 high, repeated over a wide area at an odd phase.
  auto strip = TMemoryTestSurface::Make(3, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The offsets 1, 2 and 7 keep every texel different from the black ground, so a pixel that
      // was skipped cannot pass as a drawn one.
      strip->SetPixel({x, y}, TColor(40 * x + 1, 30 * y + 2, 7), 1.0f);
    }
  }
  auto surface = TMemoryTestSurface::Make(60, 16);
  surface->Fill(kBlack);
  surface->TileSurface({4, 1, 51, 13}, {-7, 2}, *strip, 1.0f);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= 4 && x < 55 && y >= 1 && y < 14;
      // Adding the period after the first remainder makes a negative phase positive. In row 1, (1
      // - 2) % 5 is -1, and adding 5 gives texel row 4, the last one of the strip; in column 4, 11
      // % 3 gives texel column 2.
      const int tx = ((x + 7) % 3 + 3) % 3;
      const int ty = ((y - 2) % 5 + 5) % 5;
      const TColor expected = inside ? TColor(40 * tx + 1, 30 * ty + 2, 7) : kBlack;
      // ASSERT ends the test at the first wrong pixel, which keeps one phase error from printing
      // hundreds of failures.
      ASSERT_EQ(surface->GetPixel({x, y}), expected) << x << ", " << y;
    }
  }
}

TEST(SoftwareSurfaceTest, RecolouringAndBrightness) {
  auto surface = TMemoryTestSurface::Make(3, 1);
  surface->SetPixel({0, 0}, kBlack, 1.0f);
  surface->SetPixel({1, 0}, kWhite, 1.0f);
  surface->SetPixel({2, 0}, kRed, 1.0f);
  // The expected values fit the new colour times (0.5 + the pixel's brightness). Black gives 200 *
  // 0.5 = 100 and 100 * 0.5 = 50. White gives 200 * 1.5 = 300, held at 255, and 100 * 1.5 = 150.
  // The red pixel equals the key and is left alone.
  surface->RecolorExceptKey({0, 0, 3, 1}, TColor(200, 100, 0), kBlack, kRed, 0.5f);
  EXPECT_EQ(surface->GetPixel({0, 0}), TColor(100, 50, 0));
  EXPECT_EQ(surface->GetPixel({1, 0}), TColor(255, 150, 0));
  EXPECT_EQ(surface->GetPixel({2, 0}), kRed);
  // Pure red has a channel mean of 85, a third of full brightness. White scaled by that third,
  // with nothing added, comes out as 84 after truncation.
  surface->Recolor({2, 0, 1, 1}, kWhite, kBlack, 0.0f);
  EXPECT_EQ(surface->GetPixel({2, 0}), TColor(84, 84, 84));

  auto white = TMemoryTestSurface::Make(10, 10);
  white->Fill(kWhite);
  double histogram[256];
  // A start value that no mean can have shows whether the call wrote its result.
  double mean = -1.0;
  white->BrightnessHistogram(histogram, mean);
  EXPECT_EQ(histogram[255], 100.0);
  EXPECT_EQ(histogram[254], 0.0);
  EXPECT_EQ(mean, 255.0);
  auto empty = TMemoryTestSurface::Make(0, 0);
  // The array still holds 100 in its last bin from the call before, so this also proves that the
  // bins are cleared. With no pixels the mean must be 0, not the result of 0 / 0.
  empty->BrightnessHistogram(histogram, mean);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(histogram[255], 0.0);
}

TEST(SoftwareSurfaceTest, SinglePixelsBlendAndStayInsideTheSurface) {
  auto surface = TMemoryTestSurface::Make(4, 4);
  surface->Fill(kBlack);
  surface->SetPixel({1, 1}, kWhite, 0.5f);
  EXPECT_EQ(surface->GetPixel({1, 1}), TColor(127, 127, 127));
  // The writes at (3, 3) are inside the surface but outside the clip and must be dropped,
  // whichever of the pixel calls is used. Reading is not limited by the clip, so the check can
  // still look there.
  surface->SetClipRect({0, 0, 2, 2});
  surface->SetPixelAt({3, 3}, kWhite);
  surface->BlendPixelAt({3, 3}, kWhite, 1.0f);
  surface->SetNativePixelAt({3, 3}, 0xFFFFFFFF);
  surface->SetPixel({-1, 0}, kWhite, 1.0f);
  EXPECT_EQ(surface->GetPixelAt({3, 3}), kBlack);
  // At ratio 2 a surface of 4 pixels is 2 logical units wide, so logical (2, 0) falls on pixel 4,
  // just past the edge. In a debug build that read stops the program; with NDEBUG the macro merely
  // runs the statement.
  surface->SetScaleRatio({16, 8});
  surface->SetPixel({0, 0}, kRed, 1.0f);
  EXPECT_EQ(surface->GetPixelAt({0, 0}), kRed);
  EXPECT_EQ(surface->GetPixel({0, 0}), kRed);
  EXPECT_DEBUG_DEATH(surface->GetPixel({2, 0}), "a pixel outside the surface");
}

#ifdef NDEBUG
// Compiled only with NDEBUG, because the same reads end the process in a debug build. There they
// must return black instead of touching memory beside the pixels.
TEST(SoftwareSurfaceTest, PixelsOutsideTheSurfaceReadAsBlack) {
  auto surface = TMemoryTestSurface::Make(2, 2);
  surface->Fill(kWhite);
  EXPECT_EQ(surface->GetPixelAt({2, 0}), kBlack);
  EXPECT_EQ(surface->GetPixel({-1, -1}), kBlack);
}
#endif

TEST(AlphaMaskTest, StoresTruncatedBytesCopiesAndStretches) {
  TPtr<TPixelCopyAlphaMask> mask(new TPixelCopyAlphaMask({4, 1}, 0.5f));
  // 0.5 * 255 is 127.5, and the fraction is dropped. Values outside 0 to 1 are held at the ends,
  // and a position outside the mask is ignored.
  EXPECT_EQ(mask->ByteAt({3, 0}), 127);
  mask->SetAlpha({0, 0}, 2.0f);
  mask->SetAlpha({1, 0}, -1.0f);
  mask->SetAlpha({9, 9}, 1.0f);  // ignored
  EXPECT_EQ(mask->ByteAt({0, 0}), 255);
  EXPECT_EQ(mask->ByteAt({1, 0}), 0);
  mask->SetAlpha({2, 0}, 0.8f);
  mask->SetAlpha({3, 0}, 0.2f);

  TPtr<TPixelCopyAlphaMask> stretched(new TPixelCopyAlphaMask({7, 1}, 0.0f));
  // The mask now holds 255, 0, 204, 51. The result fits source column x * 4 / 7 rounded to the
  // nearest: x = 1 gives 0.57 and takes column 1, x = 6 gives 3.43 and takes column 3. Rounding
  // down would repeat the first column instead.
  stretched->StretchAlpha({0, 0, 7, 1}, *mask, {0, 0, 4, 1});
  std::string columns;
  for (int x = 0; x < 7; ++x) {
    columns += std::to_string(stretched->ByteAt({x, 0})) + " ";
  }
  EXPECT_EQ(columns, "255 0 0 204 204 51 51 ");

  TPtr<TPixelCopyAlphaMask> copied(new TPixelCopyAlphaMask({3, 2}, 1.0f));
  // The source rectangle starts at column 2, so bytes 204 and 51 land at (1, 1) and (2, 1). The
  // neighbour at (0, 1) keeps its 255.
  copied->CopyAlpha({1, 1}, *mask, {2, 0, 2, 1});
  EXPECT_EQ(copied->ByteAt({1, 1}), 204);
  EXPECT_EQ(copied->ByteAt({2, 1}), 51);
  EXPECT_EQ(copied->ByteAt({0, 1}), 255);
  TPtr<TPixelCopyAlphaMask> empty(new TPixelCopyAlphaMask({0, 5}, 1.0f));
  EXPECT_EQ(empty->Size(), TPointT<int>(0, 5));
}

TEST(SoftwareSurfaceFileTest, SavedImagesOpenAgainWithTheSamePixels) {
  // Palettising is a hook shared by all surfaces. It is cleared so that format 3 does not depend
  // on what ran before.
  SetPngPalettiser(nullptr);
  const TString folder = TString(::testing::TempDir().c_str(), TString::kEncodingUtf8);
  auto surface = TMemoryTestSurface::Make(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      surface->SetPixel({x, y}, TColor(40 * x, 80 * y, 200), 1.0f);
    }
  }
  struct TCase {
    const char16_t* mName;
    TImageFileFormat mFormat;
    FREE_IMAGE_FORMAT mExpected;
    // Largest allowed difference in one colour channel. It is 0 for the lossless formats; JPEG
    // loses detail and gets 40.
    int mTolerance;
  };
  const TCase cases[] = {
      {u"surface.tif", kImageFileTiff, FIF_TIFF, 0},
      {u"surface.png", kImageFilePng, FIF_PNG, 0},
      // Without the palettiser (its own tests cover it) format 3 stays a true-colour PNG.
      {u"surface-palette.png", kImageFilePalettisedPng, FIF_PNG, 0},
      {u"surface.jpg", kImageFileJpeg, FIF_JPEG, 40},
      {u"surface.bmp", static_cast<TImageFileFormat>(7), FIF_BMP, 0},
  };
  for (const TCase& c : cases) {
    const TString path = folder + u"/" + c.mName;
    SCOPED_TRACE(path.ToStdString());
    surface->SaveToFile(path, c.mFormat);
    const std::string narrow = path.ToStdString(TString::kEncodingUtf8);
    // The type is read from the file's contents, so a file with the right extension but the wrong
    // format fails here.
    ASSERT_EQ(FreeImage_GetFileType(narrow.c_str()), c.mExpected);
    FIBITMAP* loaded = FreeImage_Load(c.mExpected, narrow.c_str());
    ASSERT_NE(loaded, nullptr);
    // Converting to 24 bits gives every format the same 3 bytes per pixel, which the step of the
    // inner loop relies on. The conversion returns a new bitmap, so both have to be unloaded.
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(loaded);
    EXPECT_EQ(FreeImage_GetWidth(rgb), 5u);
    EXPECT_EQ(FreeImage_GetHeight(rgb), 3u);
    int largestError = 0;
    for (int y = 0; y < 3; ++y) {
      const BYTE* line = FreeImage_GetScanLine(rgb, 2 - y);
      for (int x = 0; x < 5; ++x, line += 3) {
        const TColor expected = surface->GetPixel({x, y});
        largestError = std::max({largestError, std::abs(line[FI_RGBA_RED] - expected.mRed),
                                 std::abs(line[FI_RGBA_GREEN] - expected.mGreen),
                                 std::abs(line[FI_RGBA_BLUE] - expected.mBlue)});
      }
    }
    EXPECT_LE(largestError, c.mTolerance);
    FreeImage_Unload(rgb);
    FreeImage_Unload(loaded);
  }

  // The alpha mask becomes the fourth channel.
  surface->CreateAlphaMask(0.5f);
  const TString maskedPath = folder + u"/masked.png";
  // The rectangle reaches past the 5 by 3 surface and is cut to 4 by 2, hence the width of 4. The
  // mask is uniform, so any scan line would show the alpha byte 127.
  surface->SaveRectToFile(maskedPath, {1, 1, 10, 10}, kImageFilePng);
  FIBITMAP* masked = FreeImage_Load(FIF_PNG, maskedPath.ToStdString(TString::kEncodingUtf8).c_str());
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(FreeImage_GetBPP(masked), 32u);
  EXPECT_EQ(FreeImage_GetWidth(masked), 4u);
  EXPECT_EQ(FreeImage_GetScanLine(masked, 0)[FI_RGBA_ALPHA], 127);
  FreeImage_Unload(masked);
}

TEST(SoftwareSurfaceFileTest, FailedSavesReportAndRestoreTheLockState) {
  auto surface = TMemoryTestSurface::Make(2, 2);
  // The test surface starts locked. Unlocking it first makes the two cases differ: this one must
  // be unlocked after a failed save, the empty one below still locked.
  surface->Unlock();
  const TString badPath = TString(::testing::TempDir().c_str(), TString::kEncodingUtf8) + u"/no-such-folder/x.png";
  try {
    surface->SaveToFile(badPath, kImageFilePng);
    ADD_FAILURE() << "saving into a missing folder succeeded";
  } catch (const TReadableException& error) {
    EXPECT_EQ(error.Message(), TString(u"Failed to save a bitmap."));
  }
  EXPECT_FALSE(surface->IsLocked());
  // Nothing to save: FreeImage cannot make a bitmap of no pixels, whatever the path.
  auto empty = TMemoryTestSurface::Make(0, 0);
  const TString goodPath = TString(::testing::TempDir().c_str(), TString::kEncodingUtf8) + u"/empty.bmp";
  // Both paths must give the same message, since the bitmap is created before the file is opened.
  // With the bad path, the other order would report a failed save instead.
  for (const TString& path : {badPath, goodPath}) {
    try {
      empty->SaveToFile(path, kImageFileBmp);
      ADD_FAILURE() << "saving no pixels succeeded";
    } catch (const TReadableException& error) {
      EXPECT_EQ(error.Message(), TString(u"Failed to create a bitmap."));
    }
    EXPECT_TRUE(empty->IsLocked());
  }
  try {
    // The rectangle starts at 5 on a surface of 2 pixels. Cut to the surface it is empty, so it
    // fails like a surface without pixels.
    surface->SaveRectToFile(goodPath, {5, 5, 3, 3}, kImageFilePng);
    ADD_FAILURE() << "saving a rectangle outside the surface succeeded";
  } catch (const TReadableException& error) {
    EXPECT_EQ(error.Message(), TString(u"Failed to create a bitmap."));
  }
  EXPECT_FALSE(surface->IsLocked()) << "the surface was unlocked before the failed save";
}

TEST(SoftwareSurfaceGoldenTest, LinesRectsAndABlit) {
  auto tile = TMemoryTestSurface::Make(6, 6);
  tile->Fill(TColor(30, 120, 200));
  tile->DrawRect({1, 1, 4, 4}, TColor(250, 250, 0), 1.0f);
  tile->SetColorKey(TColor(30, 120, 200));
  auto surface = TMemoryTestSurface::Make(32, 24);
  surface->Fill(TColor(20, 20, 20));
  surface->FillRect({2, 2, 12, 8}, TColor(200, 60, 40), 1.0f);
  // The translucent fill overlaps the opaque one in columns 8 to 13 and rows 6 to 9, so the
  // picture depends on the order of these calls.
  surface->FillRect({8, 6, 12, 8}, TColor(40, 200, 80), 0.5f);
  surface->DrawRect({0, 0, 32, 24}, kWhite, 1.0f);
  surface->DrawLine({4, 20}, {28, 20}, TColor(255, 128, 0), 1.0f);
  surface->DrawLine({26, 2}, {26, 18}, TColor(0, 160, 255), 0.75f);
  surface->DrawSurface({18, 3}, *tile, {0, 0, 6, 6}, 1.0f, true);
  // An area of 14 by 5 holds two whole tile widths, 2 columns of a third, and no complete tile
  // height, so the image covers cut tiles on both axes.
  surface->TileSurface({2, 14, 14, 5}, {2, 14}, *tile, 1.0f);
  ExpectSurfaceMatchesGoldenImage(*surface, "surface/lines-rects-blit");
}

TEST(SoftwareSurfaceShapeTest, ShapesAreScaledCulledAndDrawnByTheRenderer) {
  auto surface = TMemoryTestSurface::Make(40, 40);
  surface->Fill(kBlack);
  surface->SetScaleRatio({16, 8});
  // At ratio 2 the square from 2 to 6 covers pixels 4 to 12, so column 13 stays black. The
  // circle's radius is scaled too: 2 becomes 4 around (30, 30), which leaves row 35 outside.
  surface->FillPolygon({{2.0f, 2.0f}, {6.0f, 2.0f}, {6.0f, 6.0f}, {2.0f, 6.0f}}, kWhite, 1.0f);
  EXPECT_EQ(surface->GetPixelAt({8, 8}), kWhite);  // logical (4, 4) is pixel (8, 8)
  EXPECT_EQ(surface->GetPixelAt({13, 8}), kBlack);
  surface->FillCircle({15.0f, 15.0f}, 2.0f, kRed, 1.0f);
  EXPECT_EQ(surface->GetPixelAt({30, 30}), kRed);
  EXPECT_EQ(surface->GetPixelAt({30, 35}), kBlack);
  surface->SetScaleRatio({1, 1});

  // A slanted line goes to the renderer; negative radii and single points draw nothing.
  surface->Fill(kBlack);
  surface->DrawLine({0, 0}, {39, 39}, kWhite, 1.0f);
  // The slanted line may be antialiased, so the test asks for a clearly lit pixel and not for pure
  // white.
  EXPECT_GT(surface->GetPixel({20, 20}).mRed, 100);
  surface->Fill(kBlack);
  surface->DrawEllipse({20.0f, 20.0f}, -1.0f, 5.0f, kWhite, 1.0f, 1.0f);
  surface->DrawPolyline({{5.0f, 5.0f}}, kWhite, 1.0f, 3.0f);
  surface->SetClipRect({10, 10, 5, 5});
  // A clip inside the hollow of a frame sees nothing; shapes outside the clip are not drawn.
  surface->DrawRoundRect({0, 0, 40, 40}, kWhite, 1.0f, 2.0f, 0, 0, 0, 0);
  surface->FillRoundRect({20, 20, 10, 10}, kWhite, 1.0f, 2, 2, 2, 2);
  surface->SetClipRect({0, 0, 40, 40});
  EXPECT_EQ(CountPixels(*surface, kBlack), 1600);
  // The same frame with the full clip does draw, which shows that it was the clip, and not the
  // arguments, that kept the earlier call from leaving anything.
  surface->DrawRoundRect({0, 0, 40, 40}, kWhite, 1.0f, 2.0f, 0, 0, 0, 0);
  EXPECT_GE(surface->GetPixel({0, 20}).mRed, 240);
}

namespace {

// Every pixel of the two surfaces as native words.
bool SamePixels(const TSurface& left, const TSurface& right) {
  // The loop follows the size of the left surface, so the right one must be at least as large.
  for (int y = 0; y < left.Size().mY; ++y) {
    for (int x = 0; x < left.Size().mX; ++x) {
      if (left.GetPixel({x, y}) != right.GetPixel({x, y})) {
        return false;
      }
    }
  }
  return true;
}

// A ground that no line colour matches, so that a pixel left alone shows.
void FillGround(TSurface& surface) {
  for (int y = 0; y < surface.Size().mY; ++y) {
    for (int x = 0; x < surface.Size().mX; ++x) {
      // Red follows the column and green the row, so a pixel that was moved, and not just one that
      // was missed, shows up too.
      surface.SetPixel({x, y}, TColor(x * 7 % 256, y * 13 % 256, 90), 1.0f);
    }
  }
}

}  // namespace

TEST(SoftwareSurfaceTest, ColumnsOfVerticalLinesDrawWhatOneLinePerColumnDraws) {
  // Lines of every kind: clipped at the top and bottom, empty, one pixel, the whole height,
  // in two colours, running out of the clip at both sides.
  // Sparse lines (drawn column by column) and dense ones (row by row, four pixels at a time).
  std::vector<TSurface::TColumnLine> sparse;
  std::vector<TSurface::TColumnLine> dense;
  for (int i = 0; i < 23; ++i) {
    // Tops run from -4 to 12 and lengths from -3 to 15, so some lines start above the surface and
    // some have no length.
    sparse.push_back({(i * 5) % 17 - 4, (i * 11) % 19 - 3, i % 3 == 0 ? 1 : 0});
    dense.push_back({(i * 3) % 5 - 1, 17 + (i * 7) % 6 - (i == 13 ? 40 : 0), i % 4 == 1 ? 1 : 0});
  }
  // Fixed entries for two edge cases: a single pixel, and a line from above the top to below the
  // bottom of the 21 rows.
  sparse[4] = {3, 1, 0};
  sparse[9] = {-2, 40, 1};
  const TColor palette[2] = {TColor(250, 40, 20), TColor(30, 200, 240)};
  for (const std::vector<TSurface::TColumnLine>* set : {&sparse, &dense}) {
    const std::vector<TSurface::TColumnLine>& lines = *set;
    // The last clip lies wholly to the right of the 31 columns, so nothing may be drawn there.
    const TRectT<int> clips[] = {{0, 0, 31, 21}, {6, 3, 9, 11}, {-4, -4, 12, 40}, {20, 0, 11, 5}, {40, 0, 5, 5}};
    for (const int depth : {32, 24, 16}) {
      for (const TRectT<int>& clip : clips) {
        for (const float alpha : {1.0f, 0.5f}) {
          for (const TRatio ratio : {TRatio{1, 1}, TRatio{12, 8}}) {
            auto lined = TMemoryTestSurface::Make(31, 21, depth);
            auto single = TMemoryTestSurface::Make(31, 21, depth);
            FillGround(*lined);
            FillGround(*single);
            for (TSurface* surface : {static_cast<TSurface*>(lined.Get()), static_cast<TSurface*>(single.Get())}) {
              // Ratio before clip, since the clip is given in logical units.
              surface->SetScaleRatio(ratio);
              surface->SetClipRect(clip);
            }
            lined->DrawVerticalLines(3, lines.data(), int(lines.size()), palette, 2, alpha);
            for (size_t i = 0; i < lines.size(); ++i) {
              // Empty lines are left out of the reference drawing, so the batch call has to skip
              // them by itself.
              if (lines[i].mLength > 0) {
                single->DrawVerticalLine({3 + int(i), lines[i].mTop}, lines[i].mLength, palette[lines[i].mColour],
                                         alpha);
              }
            }
            // SamePixels reads logical coordinates; at 12/8 it would step over some pixels.
            lined->SetScaleRatio({1, 1});
            single->SetScaleRatio({1, 1});
            EXPECT_TRUE(SamePixels(*lined, *single)) << depth << " bits, clip " << clip.mX << "," << clip.mY << " "
                                                     << clip.mWidth << "x" << clip.mHeight << ", alpha " << alpha
                                                     << ", ratio " << ratio.mNumerator << "/" << ratio.mDenominator
                                                     << (set == &dense ? ", dense" : ", sparse");
          }
        }
      }
    }
  }
  // Nothing at all drawn stays nothing.
  auto surface = TMemoryTestSurface::Make(8, 8);
  surface->Fill(kBlack);
  surface->DrawVerticalLines(0, dense.data(), 0, palette, 2, 1.0f);
  EXPECT_EQ(CountPixels(*surface, kBlack), 64);
}

TEST(SoftwareSurfaceTest, OpaqueFillsKeepToTheUncoveredAreaWhileOneIsSet) {
  // Three pieces that do not overlap, a top strip and two sides, around a covered middle in
  // columns 4 to 14 from row 3 down.
  const std::vector<TRectT<int>> uncovered{{0, 0, 20, 3}, {0, 3, 4, 9}, {15, 3, 5, 9}};
  auto surface = TMemoryTestSurface::Make(20, 12);
  surface->Fill(kBlack);
  surface->SetOpaqueFillArea(uncovered);
  // The fill spans columns 2 to 17 and rows 1 to 10. Two rows of 16 pixels in the top strip and 8
  // rows of 2 + 3 pixels at the sides make 72 red pixels.
  surface->FillRect({2, 1, 16, 10}, kRed, 1.0f);
  surface->ClearOpaqueFillArea();
  int inside = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool filled = x >= 2 && x < 18 && y >= 1 && y < 11;
      const bool open = std::any_of(uncovered.begin(), uncovered.end(),
                                    [&](const TRectT<int>& piece) { return piece.ContainsPoint(TPointT<int>{x, y}); });
      EXPECT_EQ(surface->GetPixel({x, y}), filled && open ? kRed : kBlack) << x << "," << y;
      inside += filled && open ? 1 : 0;
    }
  }
  EXPECT_EQ(CountPixels(*surface, kRed), inside);
  // A translucent fill, and any fill at another scale, stays whole.
  surface->Fill(kBlack);
  surface->SetOpaqueFillArea(uncovered);
  surface->FillRect({2, 1, 16, 10}, kWhite, 0.5f);
  EXPECT_NE(surface->GetPixel({8, 6}), kBlack) << "under the covered middle";
  surface->Fill(kBlack);
  surface->SetScaleRatio({12, 8});
  // 8 by 6 units at 1.5 are 12 by 9 pixels, and they include the covered middle.
  surface->FillRect({0, 0, 8, 6}, kRed, 1.0f);
  surface->ClearOpaqueFillArea();
  surface->SetScaleRatio({1, 1});
  EXPECT_EQ(surface->GetPixel({8, 6}), kRed) << "a scaled fill ignores the area";
  EXPECT_EQ(CountPixels(*surface, kRed), 12 * 9);
}
