#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const TColor kMarksGround(200, 200, 200);

class SkinMarksTest : public SkinTest {
protected:
  bool IsGround(const TSurface& surface, int x, int y) { return PixelAt(surface, x, y) == kMarksGround; }
  bool DrawnNothing(const TSurface& surface) {
    for (int y = 0; y < surface.Size().mY; ++y) {
      for (int x = 0; x < surface.Size().mX; ++x) {
        if (!IsGround(surface, x, y)) {
          return false;
        }
      }
    }
    return true;
  }
  // The row of the surface as '#' (the colour), '.' (ground) and '+' (anything else).
  std::string RowPattern(const TSurface& surface, int y, int from, int to, const TColor& colour) {
    std::string pattern;
    for (int x = from; x < to; ++x) {
      const TColor pixel = PixelAt(surface, x, y);
      pattern += pixel == colour ? '#' : pixel == kMarksGround ? '.' : '+';
    }
    return pattern;
  }
};

TEST_F(SkinMarksTest, AMarqueeAtScaleTwoIsMadeOfTwoPixelSquares) {
  TSkin& skin = *TSkin::CreateInstance();
  const TColor black(0, 0, 0);
  // 30 × 20 units are 60 × 40 device pixels at scale 2 (c = 2).
  const TPtr<TSurface> surface = Canvas(40, 30, 16);
  skin.DrawMarqueeFrameInColor(*surface, {5, 5, 30, 20}, black);
  // Top row: solid over the first 4c positions (squares at 0..7 cover 0..9), then a square
  // every 2c = 4 (2 on, 2 off), then solid again over the last 4c.
  EXPECT_EQ(RowPattern(*surface, 10, 10, 70, black),
            "##########..##..##..##..##..##..##..##..##..##..##..########");
  EXPECT_EQ(RowPattern(*surface, 11, 10, 70, black), RowPattern(*surface, 10, 10, 70, black));
  // The inside is tinted at 0.2 (the ring one square in), the outside untouched.
  EXPECT_FALSE(IsGround(*surface, 40, 30));
  EXPECT_NE(PixelAt(*surface, 40, 30), black);
  EXPECT_TRUE(IsGround(*surface, 9, 30));
  EXPECT_TRUE(IsGround(*surface, 70, 30));
  // The dashed frame has the same squares without the fill, its corner squares at half opacity.
  const TPtr<TSurface> dashed = Canvas(40, 30, 16);
  skin.DrawDashedFrame(*dashed, {5, 5, 30, 20}, black);
  EXPECT_TRUE(IsGround(*dashed, 40, 30));
  EXPECT_EQ(RowPattern(*dashed, 10, 12, 68, black), RowPattern(*surface, 10, 12, 68, black));
  // The corner pixel lies under the half-opaque end squares of two sides.
  EXPECT_EQ(PixelAt(*dashed, 10, 10), TColor(50, 50, 50));
  EXPECT_EQ(PixelAt(*dashed, 12, 10), black);
  // Below scale 1 the squares stay one device pixel (an integer scale of 0 would leave no squares).
  const TPtr<TSurface> small = Canvas(40, 40, 6);
  skin.DrawMarqueeFrameInColor(*small, {8, 8, 24, 16}, black);
  EXPECT_EQ(RowPattern(*small, 6, 6, 16, black), "#####.#.#.");
}

TEST_F(SkinMarksTest, TheDottedFrameIsTwoPixelsOfTwoOnTwoOff) {
  TSkin& skin = *TSkin::CreateInstance();
  const TColor black(0, 0, 0);
  const TPtr<TSurface> surface = Canvas(30, 30);
  skin.DrawDottedFrame(*surface, {2, 2, 20, 10}, black);
  EXPECT_EQ(RowPattern(*surface, 2, 2, 22, black), "+#####..##..##..###+");
  EXPECT_EQ(RowPattern(*surface, 3, 2, 22, black), "######..##..##..####");
  EXPECT_TRUE(IsGround(*surface, 10, 6));
}

TEST_F(SkinMarksTest, TheContrastFrameTurnsEachPixelTowardsTheGreyOppositeIt) {
  TSkin& skin = *TSkin::CreateInstance();
  // A dark left half and a light right half under one line: white over dark, black over light,
  // each blended half with the pixel under it.
  const TPtr<TSurface> surface = Canvas(20, 10);
  surface->FillRect({0, 0, 10, 10}, TColor(40, 40, 40), 1.0f);
  skin.DrawContrastFrame(*surface, {2, 5, 16, 1});
  EXPECT_EQ(PixelAt(*surface, 2, 5), TColor(147, 147, 147));
  EXPECT_EQ(PixelAt(*surface, 17, 5), TColor(100, 100, 100));
  EXPECT_EQ(PixelAt(*surface, 1, 5), TColor(40, 40, 40));
  EXPECT_TRUE(IsGround(*surface, 18, 5));
  EXPECT_TRUE(IsGround(*surface, 17, 4));
  // A box is outlined and its inside left alone, at scale 2 in device pixels.
  const TPtr<TSurface> box = Canvas(20, 10, 16);
  skin.DrawContrastFrame(*box, {2, 2, 5, 4});
  EXPECT_EQ(RowPattern(*box, 4, 2, 16, TColor(100, 100, 100)), "..##########..");
  EXPECT_EQ(RowPattern(*box, 8, 2, 16, TColor(100, 100, 100)), "..#........#..");
  EXPECT_EQ(RowPattern(*box, 11, 2, 16, TColor(100, 100, 100)), "..##########..");
}

TEST_F(SkinMarksTest, CornerSizesFollowTheSmallerSide) {
  TSkin& skin = *TSkin::CreateInstance();
  struct TCase {
    int mWidth;
    int mHeight;
    int mHandle;
  };
  for (const TCase c : {TCase{40, 300, 7}, TCase{41, 300, 11}, TCase{300, 100, 11}, TCase{101, 500, 19},
                        TCase{201, 201, 25}}) {
    const std::array<TRectT<int>, 4> handles = skin.CornerHandleRects({10, 20, c.mWidth, c.mHeight});
    const int a = c.mHandle;
    EXPECT_EQ(handles[0], TRectT<int>(10, 20, a, a)) << c.mWidth;
    EXPECT_EQ(handles[1], TRectT<int>(10 + c.mWidth - a, 20 + c.mHeight - a, a, a));
    EXPECT_EQ(handles[2], TRectT<int>(10 + c.mWidth - a, 20, a, a));
    EXPECT_EQ(handles[3], TRectT<int>(10, 20 + c.mHeight - a, a, a));
  }
  // 40 × 300: marks 6 long and 2 thick, pointing into the rectangle.
  const TColor red(255, 0, 0);
  const TPtr<TSurface> surface = Canvas(60, 320);
  skin.DrawCornerMarks(*surface, {10, 10, 40, 300}, red, 1.0f);
  EXPECT_EQ(RowPattern(*surface, 10, 8, 18, red), "..######..");
  EXPECT_EQ(RowPattern(*surface, 11, 8, 18, red), "..######..");
  EXPECT_EQ(RowPattern(*surface, 12, 8, 18, red), "..##......");
  EXPECT_EQ(RowPattern(*surface, 15, 8, 18, red), "..##......");
  EXPECT_EQ(RowPattern(*surface, 16, 8, 18, red), "..........");
  EXPECT_EQ(RowPattern(*surface, 309, 42, 52, red), "..######..");
  EXPECT_EQ(RowPattern(*surface, 305, 42, 52, red), "......##..");
  EXPECT_TRUE(IsGround(*surface, 30, 160));
}

TEST_F(SkinMarksTest, MeterTablesRampBetweenTheirColours) {
  TSkin& skin = *TSkin::CreateInstance();
  mColours->mVuMeter_Meter_Low.SetValue(TColor(0, 0, 0));
  mColours->mVuMeter_Meter_Middle.SetValue(TColor(255, 255, 0));
  mColours->mVuMeter_Meter_High.SetValue(TColor(255, 0, 0));
  mColours->mVuMeter_Back_Clipped.SetValue(TColor(0, 0, 255));
  // n = 3, k = 2: entries 0 and 1 from A toward B (weights 1 and 0.5), entry 2 is C.
  const TColorTable three = skin.MeterColorTable(0, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0], TColor(0, 0, 0));
  EXPECT_EQ(three[1], TColor(127, 127, 0));
  EXPECT_EQ(three[2], TColor(255, 255, 0));
  const TColorTable clip = skin.MeterColorTable(2, 3);
  EXPECT_EQ(clip[0], TColor(255, 255, 0));
  EXPECT_EQ(clip[2], TColor(0, 0, 255));
  // Kind 1 is flat until its top third, then brightens.
  mColours->mVuMeter_Meter.SetValue(TColor(0, 100, 0));
  const TColorTable flat = skin.MeterColorTable(1, 30);
  EXPECT_EQ(flat[0], TColor(0, 100, 0));
  EXPECT_EQ(flat[19], TColor(0, 100, 0));
  EXPECT_GT(flat[29].mGreen, 100);
  EXPECT_TRUE(skin.MeterColorTable(0, 0).empty());
  // Long ramps run monotonically from A to the end colour.
  const TColorTable ramp = skin.MeterColorTable(0, 60);
  for (size_t i = 1; i < 40; ++i) {
    EXPECT_GE(ramp[i].mRed, ramp[i - 1].mRed) << i;
  }
  for (size_t i = 41; i < 60; ++i) {
    EXPECT_LE(ramp[i].mGreen, ramp[i - 1].mGreen) << i;
  }
}

TEST_F(SkinMarksTest, ColourTablesFillUpwardsAndAcrossRepeatingTheLastEntry) {
  TSkin& skin = *TSkin::CreateInstance();
  const TColorTable table = {TColor(10, 0, 0), TColor(20, 0, 0), TColor(30, 0, 0)};
  const TPtr<TSurface> rows = Canvas(20, 20);
  skin.FillColorTableRows(*rows, {2, 2, 4, 8}, table);
  EXPECT_EQ(PixelAt(*rows, 3, 9), TColor(10, 0, 0));
  EXPECT_EQ(PixelAt(*rows, 3, 8), TColor(20, 0, 0));
  EXPECT_EQ(PixelAt(*rows, 3, 7), TColor(30, 0, 0));
  EXPECT_EQ(PixelAt(*rows, 5, 2), TColor(30, 0, 0));
  EXPECT_TRUE(IsGround(*rows, 6, 5));
  const TPtr<TSurface> columns = Canvas(20, 20);
  skin.FillColorTableColumns(*columns, {2, 2, 8, 4}, table);
  EXPECT_EQ(PixelAt(*columns, 2, 3), TColor(10, 0, 0));
  EXPECT_EQ(PixelAt(*columns, 9, 3), TColor(30, 0, 0));
  // Inside the clip only; an empty table draws nothing.
  const TPtr<TSurface> clipped = Canvas(20, 20);
  clipped->SetClipRect({0, 0, 20, 5});
  skin.FillColorTableRows(*clipped, {2, 2, 4, 8}, table);
  skin.FillColorTableRows(*clipped, {10, 0, 4, 8}, {});
  EXPECT_EQ(PixelAt(*clipped, 3, 4), TColor(30, 0, 0));
  EXPECT_TRUE(IsGround(*clipped, 3, 5));
  EXPECT_TRUE(IsGround(*clipped, 11, 2));
}

TEST_F(SkinMarksTest, StripesLineUpWithTheSurfaceEdge) {
  TSkin& skin = *TSkin::CreateInstance();
  mColours->mBody_Back.SetValue(TColor(0, 0, 0));
  mColours->mMain_Back.SetValue(TColor(200, 200, 200));
  const TPtr<TSurface> surface = Canvas(20, 10, 16);  // stripe width 2 device pixels
  skin.FillVerticalStripes(*surface, {1, 0, 4, 5});
  skin.FillVerticalStripes(*surface, {5, 0, 4, 5});
  const TColor odd(150, 150, 150);   // 0.25 Body_Back
  const TColor even(90, 90, 90);     // 0.55 Body_Back
  EXPECT_EQ(PixelAt(*surface, 2, 0), odd);   // 2 / 2 = 1, odd
  EXPECT_EQ(PixelAt(*surface, 4, 0), even);
  EXPECT_EQ(PixelAt(*surface, 9, 3), even);  // 9 / 2 = 4
  EXPECT_EQ(PixelAt(*surface, 10, 3), odd);  // 10 / 2 = 5, continuing across the two areas
  const TPtr<TSurface> rows = Canvas(10, 10);
  skin.FillHorizontalStripesLight(*rows, {0, 0, 10, 10});
  EXPECT_NE(PixelAt(*rows, 0, 0), PixelAt(*rows, 0, 1));
  EXPECT_EQ(PixelAt(*rows, 0, 0), PixelAt(*rows, 0, 2));
}

TEST_F(SkinMarksTest, LampsInsertMarkersAndFrames) {
  TSkin& skin = *TSkin::CreateInstance();
  const TColor mainBack = mColours->mMain_Back.Value();
  // An off lamp is only the Main_Back box.
  const TPtr<TSurface> off = Canvas(20, 20);
  skin.DrawGreenLed(*off, {2, 2, 10, 8}, 0.0f);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x < 12 && y >= 2 && y < 10;
      EXPECT_EQ(PixelAt(*off, x, y), inside ? mainBack : kMarksGround) << x << "," << y;
    }
  }
  const TPtr<TSurface> on = Canvas(20, 20);
  skin.DrawRedLed(*on, {2, 2, 10, 8}, 1.0f);
  EXPECT_EQ(PixelAt(*on, 2, 2), TColor(0, 0, 0));
  EXPECT_EQ(PixelAt(*on, 6, 7), TColor(255, 60, 40));

  // Insertion markers: 2 device pixels just left of (above) the point, at any scale.
  const TColor blue(0, 0, 255);
  const TPtr<TSurface> markers = Canvas(20, 20, 16);
  skin.DrawVerticalInsertMarker(*markers, {5, 2}, 6, blue);
  EXPECT_EQ(RowPattern(*markers, 8, 4, 12, blue), "..##....");
  skin.DrawHorizontalInsertMarker(*markers, {10, 10}, 4, blue);
  EXPECT_EQ(PixelAt(*markers, 22, 16), blue);
  EXPECT_EQ(PixelAt(*markers, 22, 17), blue);
  EXPECT_TRUE(IsGround(*markers, 22, 15));
  EXPECT_TRUE(IsGround(*markers, 22, 18));

  // The focus frame: two pixels wide with softened corners; skipped when no edge is in the clip.
  const TColor green(0, 160, 0);
  const TPtr<TSurface> focus = Canvas(30, 30);
  skin.DrawFocusFrame(*focus, {2, 2, 20, 20}, green);
  EXPECT_EQ(PixelAt(*focus, 2, 10), green);
  EXPECT_EQ(PixelAt(*focus, 3, 10), green);
  EXPECT_TRUE(IsGround(*focus, 4, 10));
  EXPECT_TRUE(IsGround(*focus, 2, 2));
  EXPECT_EQ(PixelAt(*focus, 2, 3), green);
  EXPECT_EQ(PixelAt(*focus, 4, 4), TColor(50, 170, 50));
  const TPtr<TSurface> inner = Canvas(30, 30);
  inner->SetClipRect({6, 6, 10, 10});
  skin.DrawFocusFrame(*inner, {2, 2, 20, 20}, green);
  inner->SetClipRect({0, 0, 30, 30});
  EXPECT_TRUE(DrawnNothing(*inner));

  // The inverted frame: every border pixel once, half-way to its inverted grey.
  const TPtr<TSurface> inverted = Canvas(10, 10);
  inverted->FillRect({0, 0, 10, 10}, TColor(30, 60, 90), 1.0f);
  skin.DrawInvertedFrame(*inverted, {1, 1, 6, 6});
  const TColor once(112, 127, 142);  // grey (765 − 180) / 3 = 195, half-blended
  EXPECT_EQ(PixelAt(*inverted, 1, 1), once);
  EXPECT_EQ(PixelAt(*inverted, 6, 6), once);
  EXPECT_EQ(PixelAt(*inverted, 3, 1), once);
  EXPECT_EQ(PixelAt(*inverted, 3, 3), TColor(30, 60, 90));
}

// The marks in 64 × 24 cells.
class SkinMarksGoldenTest : public SkinMarksTest, public ::testing::WithParamInterface<int> {};

TEST_P(SkinMarksGoldenTest, MarksMatchTheirGoldenImages) {
  const int scale = GetParam();
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> surface = Canvas(4 * 64, 3 * 24, 8 * scale);
  const auto cell = [](int column, int row) { return TRectT<int>(64 * column + 2, 24 * row + 2, 60, 20); };
  const TColor colour(40, 90, 200);
  skin.DrawMarqueeFrame(*surface, cell(0, 0));
  skin.DrawDashedFrame(*surface, cell(1, 0), colour);
  skin.DrawDottedFrame(*surface, cell(2, 0), colour);
  skin.DrawSelectionCorners(*surface, cell(3, 0), 0.8f);
  skin.FillVerticalStripes(*surface, cell(0, 1));
  skin.FillHorizontalStripesLight(*surface, cell(1, 1));
  skin.FillColorTableColumns(*surface, cell(2, 1), skin.MeterColorTable(0, 60 * scale));
  skin.FillColorTableRows(*surface, cell(3, 1), skin.MeterColorTable(2, 20 * scale));
  skin.DrawGreenLed(*surface, {2, 50, 12, 8}, 1.0f);
  skin.DrawRedLed(*surface, {18, 50, 12, 8}, 0.5f);
  skin.DrawLed(*surface, {34, 50, 12, 8}, TColor(255, 200, 0), TColor(80, 40, 0));
  skin.DrawVerticalInsertMarker(*surface, {56, 50}, 18, colour);
  skin.DrawFocusFrame(*surface, cell(1, 2), colour);
  skin.DrawInvertedFrame(*surface, cell(2, 2));
  skin.FillTubeGradient(*surface, {64 * 3 + 2, 50, 28, 20}, colour, 1.5f);
  skin.FillHorizontalGradient(*surface, {64 * 3 + 32, 50, 28, 20}, colour, 1.5f);
  skin.DrawRaisedBevel(*surface, {66, 66, 20, 4}, colour);
  skin.DrawSunkenBevel(*surface, {90, 66, 20, 4}, colour);
  skin.DrawHorizontalInsertMarker(*surface, {66, 64}, 40, colour);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/SkinMarks@" + std::to_string(scale) + "x");
}

INSTANTIATE_TEST_SUITE_P(Scales, SkinMarksGoldenTest, ::testing::Values(1, 2));

}  // namespace
