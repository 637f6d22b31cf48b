/*
 * Checks the progress bar's label text, its repainting and its drawn pixels under a clock that
 * moves only when a test moves it. Bars are children of one frame, and painting that frame draws
 * them all onto a fresh surface. Busy animation is tested by setting the clock, calling
 * RefreshLinkedValues() to update the block's offset, and comparing the new painting with one of
 * the bar at rest. Golden images cover the overall look.
 */
#include "gui/widgets/ProgressBar.h"

#include "app/graphics/textures/Texture.h"
#include "gui/core/GuiInputState.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The skin with the shipped textures, a frame to draw the bars in and the fake clock.
class ProgressBarTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    // The textures have to be in place before the skin is created from them.
    CopyShippedDefaultSet();
    TSkin::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(200, 120);
  }
  void TearDown() override {
    // The frame and the bars in it are let go while the skin and the clock are still there.
    mFrame = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  TPtr<TProgressBar> AddBar(int x, int y, int width = 80) {
    TPtr<TProgressBar> bar = new TProgressBar();
    bar->SetPosition(x, y);
    bar->SetSize(width, 18);
    mFrame->InsertChild(bar.Get(), mFrame->ChildCount());
    return bar;
  }
  TPtr<TSurface> Paint(int width, int height) {
    TPtr<TSurface> surface = Canvas(width, height);
    mFrame->DrawTree(*surface);
    return surface;
  }
  // The columns of the bar's inner area (relative to it) whose middle pixel differs between
  // the two paintings.
  static std::vector<int> DifferingColumns(const TSurface& first, const TSurface& second, int width) {
    std::vector<int> columns;
    for (int x = 2; x < width - 2; ++x) {
      if (!(PixelAt(first, x, 9) == PixelAt(second, x, 9))) {
        columns.push_back(x);
      }
    }
    return columns;
  }
  // The end is exclusive: Range(2, 6) is 2, 3, 4, 5.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> columns;
    for (int x = from; x < to; ++x) {
      columns.push_back(x);
    }
    return columns;
  }

  // Painting the dirty rectangles is what empties the list; the picture itself goes to a throwaway
  // 1 by 1 surface.
  void ClearDirty() {
    TPtr<TSurface> scratch = Canvas(1, 1);
    mFrame->PaintDirtyRects(*scratch);
  }
  static void AdvanceClock(int milliseconds) { TFakeStopwatchClock::sMilliseconds += milliseconds; }

  TPtr<TMainFrameView> mFrame;
};

TEST_F(ProgressBarTest, LabelsShowWholePercentsInTwoDigitsAndDoneFromOneOn) {
  // Percentages are cut, not rounded: 0.999 stays at 99% and 0.009 at 00%, so "Done." cannot
  // appear before 1 is reached.
  const struct {
    float mProgress;
    const char16_t* mLabel;
  } cases[] = {
      {0.999f, u"99%"}, {0.05f, u"05%"}, {0.5f, u"50%"}, {0.009f, u"00%"}, {1.0f, u"Done."}, {1.7f, u"Done."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TProgressBar::ProgressLabel(c.mProgress), TString(c.mLabel)) << c.mProgress;
  }
}

TEST_F(ProgressBarTest, ZeroWithoutIdleTextDrawsOnlyTheFrame) {
  TPtr<TProgressBar> bar = AddBar(0, 0);
  const TPtr<TSurface> empty = Paint(80, 18);
  // Negative but not busy: the tests get the moving block with -1.
  bar->mProgress.SetValue(-0.5f);
  const TPtr<TSurface> negative = Paint(80, 18);
  EXPECT_TRUE(DifferingColumns(*empty, *negative, 80).empty()) << "below 0 rests like 0";

  bar->mIdleText = TString(u"Waiting");
  const TPtr<TSurface> idle = Paint(80, 18);
  EXPECT_FALSE(DifferingColumns(*empty, *idle, 80).empty()) << "the idle text shows once there is one";

  // Nothing but texture and frame: every inner pixel of a row is the texture's.
  bar->mIdleText = TString();
  bar->mProgress.SetValue(0.0f);
  TPtr<TSurface> texture = Canvas(80, 18);
  // The texture is painted at the same coordinates as the bar's inside, so its pattern lines up
  // pixel by pixel. The loops start at 3 to stay clear of the frame.
  TSkin::Current()->InnerBodyTexture(0).FillRect(*texture, {1, 1, 78, 16});
  const TPtr<TSurface> zero = Paint(80, 18);
  for (int y = 3; y < 15; ++y) {
    for (int x = 3; x < 77; ++x) {
      ASSERT_EQ(PixelAt(*zero, x, y), PixelAt(*texture, x, y)) << x << "," << y;
    }
  }
}

TEST_F(ProgressBarTest, ProgressChangesAndBusyStepsInvalidateTheBar) {
  TPtr<TProgressBar> bar = AddBar(10, 20);
  // Drops whatever adding the bar marked dirty, so that only the value change is seen below.
  ClearDirty();
  bar->mProgress.SetValue(0.25f);
  EXPECT_EQ(mFrame->DirtyRects(), (std::vector<TRectT<int>>{{10, 20, 80, 18}}));
  ClearDirty();
  bar->mProgress.SetValue(0.25f);
  EXPECT_TRUE(mFrame->DirtyRects().empty()) << "the same value again changes nothing";

  bar->mProgress.SetValue(-1.0f);
  // The switch to busy is a value change of its own; clearing after it leaves only what the
  // refresh adds.
  ClearDirty();
  bar->RefreshLinkedValues();
  EXPECT_TRUE(mFrame->DirtyRects().empty()) << "the block has not moved yet";
  AdvanceClock(100);
  bar->RefreshLinkedValues();
  // The block travels 128 pixels a second, so 100 ms give 12.8, cut to 12.
  EXPECT_EQ(bar->BusyOffset(), 12);
  EXPECT_FALSE(mFrame->DirtyRects().empty());

  bar->mProgress.SetValue(0.5f);
  AdvanceClock(100);
  bar->RefreshLinkedValues();
  // Another 100 ms pass, yet the offset keeps its last value because 0.5 is ordinary progress.
  EXPECT_EQ(bar->BusyOffset(), 12) << "only a busy bar moves its block";
}

TEST_F(ProgressBarTest, BusyBlockOf20PixelsWrapsEvery625Milliseconds) {
  // A width of 84 leaves 80 inner pixels, which the block crosses in 80 / 128 s = 625 ms.
  TPtr<TProgressBar> bar = AddBar(0, 0, 84);
  const TPtr<TSurface> resting = Paint(84, 18);
  bar->mProgress.SetValue(-1.0f);
  const int start = int(TFakeStopwatchClock::sMilliseconds) - 1000;  // the bar's stopwatch started at 1000
  // Columns are the offset plus the 2-pixel border: offset 32 covers 34 to 53. At 1500 ms the
  // block has travelled 192 pixels, and 192 - 2 * 80 is 32 again.
  const struct {
    int mMilliseconds;
    int mOffset;
    std::vector<int> mColumns;
    const char* mGolden;
  } frames[] = {
      {0, 0, Range(2, 22), "gui/ProgressBarBusy0"},
      {250, 32, Range(34, 54), nullptr},
      // 64 + 20 passes the 80-pixel inner width: 4 pixels continue at the start.
      {500, 64, [] {
         std::vector<int> c = Range(2, 6);
         const std::vector<int> tail = Range(66, 82);
         c.insert(c.end(), tail.begin(), tail.end());
         return c;
       }(),
       "gui/ProgressBarBusyWrapping"},
      {625, 0, Range(2, 22), nullptr},
      {1250 + 250, 32, Range(34, 54), nullptr},
  };
  for (const auto& frame : frames) {
    // Sets an absolute time for each row, so the rows do not add up and can be reordered.
    TFakeStopwatchClock::sMilliseconds = 1000 + start + frame.mMilliseconds;
    bar->RefreshLinkedValues();
    EXPECT_EQ(bar->BusyOffset(), frame.mOffset) << frame.mMilliseconds;
    const TPtr<TSurface> busy = Paint(84, 18);
    // The resting bar shows only frame and texture, so the differing columns are exactly the
    // block.
    EXPECT_EQ(DifferingColumns(*resting, *busy, 84), frame.mColumns) << frame.mMilliseconds;
    if (frame.mGolden) {
      ExpectSurfaceMatchesGoldenImage(*busy, frame.mGolden);
    }
  }
  // Busy for 200 days: the block's travel no longer fits 32 bits, the block still stays inside.
  TFakeStopwatchClock::sMilliseconds += int64_t(200) * 24 * 3600 * 1000;
  // 200 days are 17,280,000,000 ms, or about 2.21 billion pixels of travel, above the 32-bit limit
  // of 2,147,483,647. A wrapped product could turn negative, hence the check against 0.
  bar->RefreshLinkedValues();
  EXPECT_GE(bar->BusyOffset(), 0);
  EXPECT_LT(bar->BusyOffset(), 80);
}

TEST_F(ProgressBarTest, DisabledBarFillsInAMutedColour) {
  TPtr<TProgressBar> enabled = AddBar(0, 0);
  TPtr<TProgressBar> disabled = AddBar(0, 20);
  enabled->mProgress.SetValue(0.5f);
  disabled->mProgress.SetValue(0.5f);
  disabled->SetEnabled(false);
  const TPtr<TSurface> surface = Paint(80, 38);
  TSkinColors& colours = *TSkinColors::Instance();
  const TColor body = colours.mBody_Back.Value();
  // Sums the absolute differences of the three channels, so a smaller result means a colour closer
  // to the body.
  const auto distance = [&body](const TColor& c) {
    return std::abs(c.mRed - body.mRed) + std::abs(c.mGreen - body.mGreen) + std::abs(c.mBlue - body.mBlue);
  };
  // A column inside the fill (40 pixels of the 76 inner ones), away from its outline.
  const TColor lively = PixelAt(*surface, 20, 9);
  // Row 29 is row 9 of the second bar, which starts at y = 20, so both samples come from the same
  // spot.
  const TColor muted = PixelAt(*surface, 20, 29);
  EXPECT_FALSE(lively == muted);
  EXPECT_LT(distance(muted), distance(lively)) << "the muted fill lies nearer the body";
}

TEST_F(ProgressBarTest, BarsMatchTheirGoldenImage) {
  // The order matters: the two zeros are told apart only by the idle text given to index 3 below,
  // and index 5 is the bar that gets disabled.
  const float values[] = {0.05f, 0.999f, 1.0f, 0.0f, 0.0f, 0.5f};
  std::vector<TPtr<TProgressBar>> bars;
  for (int i = 0; i < 6; ++i) {
    // Bars are 18 pixels high and 19 apart, which leaves a one-pixel gap; the last one ends at 2 +
    // 95 + 18 = 115, inside the 118-pixel surface.
    bars.push_back(AddBar(2, 2 + i * 19));
    bars.back()->mProgress.SetValue(values[i]);
  }
  bars[3]->mIdleText = TString(u"Waiting");
  bars[5]->SetEnabled(false);
  const TPtr<TSurface> surface = Paint(84, 118);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ProgressBars",
                                  "05%, 99%, Done., the idle text, only the frame, disabled at 50%");
}

}  // namespace
