/*
 * Checks the CPU meter's tooltip, its load values and its drawn bar against a ring of loads that
 * the test fills itself. The meter pulls the ring through the callback given in SetUp, so a test
 * changes mRing or mEngineRuns first and then calls OnUpdate to make the meter take it. Loads go
 * in as fractions, 0.5 for half, and come out as percentages. The drawing tests read single pixels
 * and compare them with the skin's colours.
 */
#include "views/frame/CpuMeterView.h"

#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "tests/gui/support/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CpuMeterViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TSkin::CreateInstance();
    // The callback reads the fixture's members at each call. Returning false stands for a missing
    // engine and leaves the meter's ring untouched.
    mMeter = new TLumboMiniCpuView([this](TLumboMiniCpuView::TLoadRing& ring) {
      if (!mEngineRuns) {
        return false;
      }
      ring = mRing;
      return true;
    });
  }
  void TearDown() override {
    mMeter = nullptr;
    SkinTest::TearDown();
  }
  void Fill(float load) { mRing.fill(load); }
  // The rows of the bar drawn in the fill colour, counted from the bottom without a gap.
  int FilledRowsDrawn() {
    // The bar is drawn one pixel above the view's position, so the view sits at y = 1 on a canvas
    // one row taller; at 0 the top row would be cut off.
    mMeter->SetPosition(0, 1);
    TPtr<TSurface> surface = Canvas(TLumboMiniCpuView::kWidth, TLumboMiniCpuView::kInitialHeight + 1);
    mMeter->Draw(*surface);
    const TColor fill = TSkinColors::Instance()->mStrong_Body_Font.Value();
    int rows = 0;
    // The bar is drawn one pixel up: its bottom row is the view's last row minus one.
    for (int y = TLumboMiniCpuView::kInitialHeight - 1; y >= 0 && PixelAt(*surface, 0, y) == fill; --y) {
      ++rows;
    }
    return rows;
  }

  TLumboMiniCpuView::TLoadRing mRing{};
  bool mEngineRuns = true;
  TPtr<TLumboMiniCpuView> mMeter;
};

TEST_F(CpuMeterViewTest, TheTooltipShowsAverageAndPeakCutDownToTenths) {
  const struct {
    float mLoad;
    // Tenths are cut, not rounded: 0.1234 is 12.34 % and shows 12.3. Loads above 1 stay at 99.9,
    // which keeps the text at two digits before the point.
    const char* mTooltip;
  } cases[] = {{0.0f, "CPU: 0.0 (0.0) %"},
               {0.1234f, "CPU: 12.3 (12.3) %"},
               {0.999f, "CPU: 99.9 (99.9) %"},
               {2.5f, "CPU: 99.9 (99.9) %"},
               {4.0f, "CPU: 99.9 (99.9) %"}};
  for (const auto& testCase : cases) {
    Fill(testCase.mLoad);
    mMeter->OnUpdate();
    EXPECT_EQ(mMeter->TooltipText(), TString(testCase.mTooltip)) << testCase.mLoad;
  }
  Fill(0.0f);
  // One slot of 0.5 with a mean of 0.195 % means 256 slots (50 / 256). Rounding would show 0.2, so
  // this also proves the cut.
  mRing[17] = 0.5f;
  mMeter->OnUpdate();
  EXPECT_EQ(mMeter->TooltipText(), TString("CPU: 0.1 (50.0) %")) << "a mean of 0.195 % and one peak";
}

TEST_F(CpuMeterViewTest, WithoutAnEngineTheValuesStay) {
  Fill(0.25f);
  mMeter->OnUpdate();
  mEngineRuns = false;
  Fill(0.75f);
  mMeter->OnUpdate();
  // Both values are still those of the first update, 0.25 as 25 %. The 0.75 put into the ring
  // later must not show, because the callback refused it.
  EXPECT_EQ(mMeter->AverageLoad(), 25.0f);
  EXPECT_EQ(mMeter->PeakLoad(), 25.0f);
}

TEST_F(CpuMeterViewTest, TheBarFillsAnEvenNumberOfRowsFromTheBottom) {
  EXPECT_EQ(TLumboMiniCpuView::FilledRows(30.0f, 32), 8) << "9.6 rows, cut to an even count";
  EXPECT_EQ(TLumboMiniCpuView::FilledRows(50.0f, 32), 16);
  // 31.97 rows are cut to 31 and then to the even 30, so the bar stays short of full height at the
  // highest load the tooltip shows.
  EXPECT_EQ(TLumboMiniCpuView::FilledRows(99.9f, 32), 30);
  EXPECT_EQ(TLumboMiniCpuView::FilledRows(0.0f, 32), 0);
  const struct {
    float mLoad;
    int mRows;
  } cases[] = {{0.0f, 0}, {0.3f, 8}, {0.5f, 16}};
  for (const auto& testCase : cases) {
    Fill(testCase.mLoad);
    mMeter->OnUpdate();
    // The peak line is drawn over the bar's top rows; below it the fill is whole.
    const int drawn = FilledRowsDrawn();
    // With every slot equal, peak and average coincide and the two-row peak line may cover the top
    // of the fill. A load of 0.3 may thus show 6 to 8 rows in the fill colour.
    EXPECT_GE(drawn, testCase.mRows - 2) << testCase.mLoad;
    EXPECT_LE(drawn, testCase.mRows) << testCase.mLoad;
  }
}

TEST_F(CpuMeterViewTest, ARingOfZerosLeavesTheBarEmptyWithThePeakLineAtTheBottom) {
  // mRing starts zeroed and is not filled here, so average and peak are both 0.
  mMeter->OnUpdate();
  mMeter->SetPosition(0, 1);
  TPtr<TSurface> surface = Canvas(TLumboMiniCpuView::kWidth, TLumboMiniCpuView::kInitialHeight + 1);
  mMeter->Draw(*surface);
  const TSkinColors& colours = *TSkinColors::Instance();
  const int bottom = TLumboMiniCpuView::kInitialHeight - 1;
  EXPECT_EQ(PixelAt(*surface, 2, bottom), colours.mVuMeter_Back_Normal.Value()) << "the peak line";
  // The peak line is two rows high and stays whole at a peak of 0, resting on the bottom row; the
  // row above it is already background.
  EXPECT_EQ(PixelAt(*surface, 2, bottom - 1), colours.mVuMeter_Back_Normal.Value());
  EXPECT_EQ(PixelAt(*surface, 2, bottom - 2), colours.mBody_Back.Value()) << "nothing filled";
  EXPECT_EQ(PixelAt(*surface, 2, 0), colours.mBody_Back.Value());
}

}  // namespace
