// The audio meter and its dB legend: levels to lengths on every mode's range, the absent
// values, the stretch each change invalidates, the disabled meter that draws nothing, the mode
// menu that writes the owner's stored mode, the click callback and the legend's entries.

#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"

#include "app/application/MenuEntry.h"
#include "document/ObservableEnum.h"
#include "gui/skin/SkinColors.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Tests set the values in mLevels, call OnUpdate by hand and then check the stored lengths, the
// frame's dirty rectangles or drawn pixels. Nothing reaches the meter until OnUpdate asks the
// source.
class AudioMeterViewTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    CopyShippedContextMenuPictures(mResources);
  }
  void TearDown() override {
    // Menus a test left open are closed while the base fixture is still up.
    CloseContextMenus();
    DeviceParameterWidgetTest::TearDown();
  }

  // A meter of kind 2 reading mLevels, placed at (20, y).
  TAudioMeterView& NewMeter(int width, int height, TAudioMeterView::TModeValue* mode = nullptr, int y = 30) {
    // The callbacks capture the fixture and read its fields when called, so a value changed after
    // construction is picked up by the next OnUpdate. With a null mode the meter keeps a mode of
    // its own.
    const TPtr<TAudioMeterView> meter(new TAudioMeterView(
        TAudioMeterLevelSource::InnerLevelsAndHolds([this](TView* owner, float& innerL, float& innerR,
                                                           float& levelL, float& levelR, float& holdL,
                                                           float& holdR, bool& clip) {
          // Shows which view the source is given and, by its size, how often the source was asked.
          mOwnersSeen.push_back(owner);
          // The rows are read by number here but written through kInner, kLevel and kHold in the
          // tests, so the two orders must agree: inner, level, hold.
          const auto& v = mLevels.mValues;
          innerL = v[0][0], innerR = v[0][1], levelL = v[1][0], levelR = v[1][1];
          holdL = v[2][0], holdR = v[2][1], clip = mLevels.mClip;
        }),
        [this](TView*, float& value) { value = mMarker; },
        [this](TView* owner, int x, int y, int) {
          mClicks.push_back({owner == mFrame.Get(), x, y});
        },
        mFrame.Get(), mode));
    meter->SetSize(width, height);
    return Put(meter.Get(), 20, y);
  }
  // Replaces the level pair and leaves the inner and hold pairs as they were.
  void SetLevels(float left, float right) { mLevels.mValues[TAudioMeterLevels::kLevel] = {left, right}; }

  struct TClick {
    bool mOwner;
    int mX;
    int mY;
    bool operator==(const TClick&) const = default;
  };
  TAudioMeterLevels mLevels;
  float mMarker = -1.0f;
  std::vector<TView*> mOwnersSeen;
  std::vector<TClick> mClicks;
};

// No OnUpdate is called, so the source can be an empty stub: the range depends on the mode alone.
TMeterScale RangeOfMode(int mode) {
  TAudioMeterView meter(TAudioMeterLevelSource::Levels([](TView*, float&, float&, bool&) {}), {}, {},
                        nullptr);
  meter.SetMeterMode(mode, 0.0f);
  return meter.Range();
}

}  // namespace

TEST(AudioMeterScale, LevelsBecomeEvenLengthsOnEveryRange) {
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // Full scale is an amplitude of 32768. It must come out as 0 dB, position 1 and the full
    // length in each mode, and silence as position 0.
    const TMeterScale range = RangeOfMode(mode);
    EXPECT_EQ(TAudioMeterView::AmplitudeToDb(32768.0f), 0.0f);
    EXPECT_EQ(TAudioMeterView::AmplitudePosition(32768.0f, range), 1.0f);
    EXPECT_EQ(TAudioMeterView::PositionToLength(TAudioMeterView::AmplitudePosition(32768.0f, range), 100),
              100);
    EXPECT_EQ(TAudioMeterView::AmplitudePosition(0.0f, range), 0.0f);
  }
  // The first two numbers are the lower and upper end in dB. The third is 0 for the disabled and
  // the linear mode and 1 for the dB modes.
  EXPECT_EQ(RangeOfMode(1), (TMeterScale{-24.0f, 0.0f, 1}));
  EXPECT_EQ(RangeOfMode(3), (TMeterScale{-96.0f, 0.0f, 1}));
  EXPECT_EQ(RangeOfMode(0), (TMeterScale{-200.0f, 0.0f, 0}));
  EXPECT_EQ(RangeOfMode(7), (TMeterScale{-24.0f, 0.0f, 1})) << "unknown modes take -24 dB";

  // Half amplitude is 20 * log10(0.5) = -6.0206 dB. On the 48 dB range that is 6.0206 / 48 = 0.125
  // of the way down, whose square root is 0.354, so the position is 0.646. The square root gives
  // the loud end more room than an even dB scale would.
  EXPECT_NEAR(TAudioMeterView::AmplitudePosition(16384.0f, RangeOfMode(2)), 1.0 - std::sqrt(6.0206 / 48.0),
              1e-3);
  EXPECT_NEAR(TAudioMeterView::AmplitudePosition(16384.0f, RangeOfMode(2)), 0.646, 1e-3);
  // Half the amplitude is half a linear bar: 50.5 rounds to 51, then down to even.
  const float linearHalf = TAudioMeterView::AmplitudePosition(16384.0f, RangeOfMode(4));
  EXPECT_NEAR(linearHalf, 0.5f, 1e-6f);
  EXPECT_EQ(TAudioMeterView::PositionToLength(linearHalf, 101), 50);
  EXPECT_EQ(TAudioMeterView::PositionToLength(linearHalf, 100), 50);
  // Lengths are cut to even numbers, so a full bar of 101 pixels is lit for 100.
  EXPECT_EQ(TAudioMeterView::PositionToLength(1.0f, 101), 100);
  EXPECT_EQ(TAudioMeterView::PositionToLength(1.5f, 101), 100) << "above 1 counts as 1";
  EXPECT_EQ(TAudioMeterView::PositionToLength(kNaN, 101), 0);

  // At 1e-12 of full scale and below, and for NaN, -200 dB.
  EXPECT_EQ(TAudioMeterView::AmplitudeToDb(32768.0f * 1e-12f), -200.0f);
  EXPECT_EQ(TAudioMeterView::AmplitudeToDb(kNaN), -200.0f);
  // Just above the cut-off the logarithm applies: 20 * log10(1e-11) is -220 dB, and the bound
  // leaves one dB of room below that.
  EXPECT_GT(TAudioMeterView::AmplitudeToDb(32768.0f * 1e-11f), -221.0f);
  EXPECT_NEAR(TAudioMeterView::AmplitudeToDb(32768.0f * 0.1f), -20.0f, 1e-4f);
}

TEST_F(AudioMeterViewTest, AHorizontalMeterSplitsItsThicknessAndKeepsTheSquareRightOfTheBars) {
  TAudioMeterView& meter = NewMeter(120, 12);
  EXPECT_TRUE(meter.IsHorizontal());
  // The clip square takes as much length as the meter is thick: 120 - 12 = 108.
  EXPECT_EQ(meter.BarLength(), 108);
  // Rectangles are x, y, width, height. Each channel gets half of the 12 pixels: a bar of 4
  // starting one pixel into its half, so the second lies 6 below the first.
  EXPECT_EQ(meter.BarRect(0), (TRectT<int>{0, 1, 108, 4}));
  EXPECT_EQ(meter.BarRect(1), (TRectT<int>{0, 7, 108, 4}));
  // One pixel after the bars, and one pixel in from the top and bottom: 108 + 1 = 109 and 12 - 2 =
  // 10. The absolute rectangle adds the meter's own place, (20, 30).
  EXPECT_EQ(meter.ClipSquareRect(), (TRectT<int>{109, 1, 10, 10}));
  EXPECT_EQ(meter.ClipView()->AbsoluteRect(), (TRectT<int>{129, 31, 10, 10}));
  EXPECT_EQ(DeviceViewUtf8(meter.ClipView()->Tooltip()), "Clipping indicator. Click to reset.");
  meter.SetChannels(0);
  // With one channel the bar takes the whole thickness apart from two pixels, 12 - 2 = 10.
  EXPECT_EQ(meter.BarRect(0), (TRectT<int>{0, 2, 108, 10}));
  meter.HideClipIndicator();
  EXPECT_FALSE(meter.ClipView()->IsVisible());
  EXPECT_EQ(meter.BarLength(), 120);
}

TEST_F(AudioMeterViewTest, EachPassStoresTheLengthsAndTheAbsentPairRules) {
  TAudioMeterView& meter = NewMeter(120, 12);
  meter.HideClipIndicator();  // bars of 120
  mLevels.mValues[TAudioMeterLevels::kInner] = {-1.0f, -1.0f};
  mLevels.mValues[TAudioMeterLevels::kLevel] = {32768.0f, 16384.0f};
  mLevels.mValues[TAudioMeterLevels::kHold] = {-1.0f, 8192.0f};
  mMarker = 32768.0f;
  meter.OnUpdate();
  EXPECT_EQ(mOwnersSeen, std::vector<TView*>{mFrame.Get()}) << "the owner reaches the source";
  // Computed with the meter's own conversions and current range, so the expected lengths do not
  // depend on which mode a new meter starts in.
  const int half =
      TAudioMeterView::PositionToLength(TAudioMeterView::AmplitudePosition(16384.0f, meter.Range()), 120);
  const int quarter =
      TAudioMeterView::PositionToLength(TAudioMeterView::AmplitudePosition(8192.0f, meter.Range()), 120);
  // The order is inner pair, level pair, hold pair, marker. The hold pair {-1, 8192} gives {0,
  // quarter}, because its second value is present.
  EXPECT_EQ(meter.Lengths(), (std::array<int, 7>{-1, -1, 120, half, 0, quarter, 120}))
      << "an absent pair is -1, one absent beside a present one an empty bar";

  // A pair is absent, with lengths of -1, when neither side holds a usable value; negative numbers
  // and NaN do not count as one. Zero does, so {-5, 0} gives two empty bars. The tiny last level
  // is present too, but below the cut-off, so its bar is empty.
  const struct {
    float mLeft;
    float mRight;
    int mLeftLength;
    int mRightLength;
  } cases[] = {{-1.0f, -1.0f, -1, -1},
               {-5.0f, 0.0f, 0, 0},
               {kNaN, kNaN, -1, -1},
               {kNaN, 32768.0f, 0, 120},
               {32768.0f * 1e-13f, 32768.0f, 0, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mLeft) + " / " + std::to_string(c.mRight));
    SetLevels(c.mLeft, c.mRight);
    meter.OnUpdate();
    EXPECT_EQ(meter.Lengths()[TAudioMeterView::kLevelFirst], c.mLeftLength);
    EXPECT_EQ(meter.Lengths()[TAudioMeterView::kLevelSecond], c.mRightLength);
  }

  // One channel: the other's lengths stay as they were.
  meter.SetChannels(0);
  SetLevels(16384.0f, 16384.0f);
  meter.OnUpdate();
  EXPECT_EQ(meter.Lengths()[TAudioMeterView::kLevelFirst], half);
  // The 120 is left over from the last case above. Had the second channel been updated, it would
  // equal `half`.
  EXPECT_EQ(meter.Lengths()[TAudioMeterView::kLevelSecond], 120);

  // Disabled: the source is not even asked.
  mOwnersSeen.clear();
  meter.SetMeterMode(TAudioTypes::kMeterModeDisabled, 0.0f);
  meter.OnUpdate();
  EXPECT_TRUE(mOwnersSeen.empty());
}

TEST_F(AudioMeterViewTest, OnlyTheStretchBetweenTheOldAndTheNewLengthIsInvalidated) {
  TAudioMeterView& meter = NewMeter(120, 12);
  SetLevels(8192.0f, 8192.0f);
  meter.OnUpdate();
  const TPtr<TSurface> canvas = Canvas(400, 300);
  // Paints away the areas dirty from the setup, so the rectangles checked from here on come from
  // the level changes.
  mFrame->PaintDirtyRects(*canvas);
  ASSERT_TRUE(mFrame->DirtyRects().empty());

  const int before = meter.Lengths()[TAudioMeterView::kLevelFirst];
  SetLevels(32768.0f, 8192.0f);
  meter.OnUpdate();
  const TRectT<int> bar = meter.BarRect(0);
  ASSERT_EQ(mFrame->DirtyRects().size(), 1u);
  // The bar starts at the frame's x of 20, so the stretch runs from 20 + before to the full bar at
  // 20 + 108. The right level did not change, hence a single rectangle.
  EXPECT_EQ(mFrame->DirtyRects()[0], (TRectT<int>{20 + before, 30 + bar.mY, 108 - before, bar.mHeight}));
  mFrame->PaintDirtyRects(*canvas);

  // Falling back: the same stretch.
  SetLevels(8192.0f, 8192.0f);
  meter.OnUpdate();
  ASSERT_EQ(mFrame->DirtyRects().size(), 1u);
  EXPECT_EQ(mFrame->DirtyRects()[0], (TRectT<int>{20 + before, 31, 108 - before, 4}));
  mFrame->PaintDirtyRects(*canvas);

  // The hold: two-pixel lines at the old and the new place.
  mLevels.mValues[TAudioMeterLevels::kHold] = {32768.0f, -1.0f};
  // Puts the old hold line at the full length of 108 and paints it, so the next change has a line
  // to erase.
  meter.OnUpdate();
  mFrame->PaintDirtyRects(*canvas);
  // The second hold goes from absent beside a present value to zero. Both are length 0, so the
  // second bar stays clean and the checks below can demand the first bar's y of 31.
  mLevels.mValues[TAudioMeterLevels::kHold] = {16384.0f, 0.0f};
  const int hold =
      TAudioMeterView::PositionToLength(TAudioMeterView::AmplitudePosition(16384.0f, meter.Range()), 108);
  meter.OnUpdate();
  std::vector<TRectT<int>> holds = mFrame->DirtyRects();
  // The old and new lines may arrive as several rectangles, so the test checks their outer edges
  // and not their number or order.
  TMainFrameView::MergeDirtyRects(holds);
  ASSERT_FALSE(holds.empty());
  int left = 1000;
  int right = -1;
  for (const TRectT<int>& rect : holds) {
    left = std::min(left, rect.mX);
    right = std::max(right, rect.mX + rect.mWidth);
    EXPECT_EQ(rect.mY, 31);
    EXPECT_EQ(rect.mHeight, 4);
  }
  // A hold line covers the pixel before its length and the pixel at it. The new one thus begins at
  // hold - 1, and the old one at 108 covers 107 and 108 and ends at 109.
  EXPECT_EQ(left, 20 + hold - 1);
  EXPECT_EQ(right, 20 + 109) << "the old line at the far end";
  mFrame->PaintDirtyRects(*canvas);

  // Nothing changed: nothing to draw.
  meter.OnUpdate();
  EXPECT_TRUE(mFrame->DirtyRects().empty());
}

TEST_F(AudioMeterViewTest, AVerticalBarIsLitFromTheBottomAndInvalidatesItsStretchThere) {
  TAudioMeterView& meter = NewMeter(8, 116);
  meter.SetChannels(0);
  meter.HideClipIndicator();
  EXPECT_FALSE(meter.IsHorizontal());
  EXPECT_EQ(meter.BarRect(0), (TRectT<int>{2, 0, 6, 116}));
  // Paints an empty bar first, so the rise that follows has to invalidate the full height. 116 is
  // even, so nothing is cut from it.
  SetLevels(0.0f, 0.0f);
  meter.OnUpdate();
  const TPtr<TSurface> canvas = Canvas(400, 300);
  mFrame->PaintDirtyRects(*canvas);
  SetLevels(32768.0f, 0.0f);
  meter.OnUpdate();
  ASSERT_EQ(mFrame->DirtyRects().size(), 1u);
  EXPECT_EQ(mFrame->DirtyRects()[0], (TRectT<int>{22, 30, 6, 116}));
  mFrame->PaintDirtyRects(*canvas);
  SetLevels(16384.0f, 0.0f);
  meter.OnUpdate();
  const int lit = meter.Lengths()[TAudioMeterView::kLevelFirst];
  ASSERT_EQ(mFrame->DirtyRects().size(), 1u);
  // The lit part keeps the bottom `lit` pixels, so what goes dark is the top of the bar, starting
  // at the meter's y of 30.
  EXPECT_EQ(mFrame->DirtyRects()[0], (TRectT<int>{22, 30, 6, 116 - lit})) << "from the old top down to the new";
}

TEST_F(AudioMeterViewTest, ADisabledMeterDrawsNothingNotEvenTheClipSquare) {
  TAudioMeterView& meter = NewMeter(120, 12);
  SetLevels(32768.0f, 32768.0f);
  mLevels.mClip = true;
  meter.OnUpdate();
  const TRectT<int> own = meter.AbsoluteRect();
  // Collects the meter's whole rectangle, which includes the clip square, so one comparison covers
  // both.
  const auto pixels = [&](TSurface& surface) {
    std::vector<TColor> all;
    for (int y = own.mY; y < own.mY + own.mHeight; ++y) {
      for (int x = own.mX; x < own.mX + own.mWidth; ++x) {
        all.push_back(surface.GetPixel({x, y}));
      }
    }
    return all;
  };
  const TPtr<TSurface> blank = Canvas(400, 300);
  const TPtr<TSurface> drawn = Canvas(400, 300);
  meter.Draw(*drawn);
  // Without this the equality at the end could pass merely because the meter had nothing to draw.
  EXPECT_NE(pixels(*drawn), pixels(*blank)) << "an enabled meter draws";

  // The levels and the clip flag read above are not changed before the second Draw, so the mode is
  // the one difference between the two pictures.
  meter.SetMeterMode(TAudioTypes::kMeterModeDisabled, 0.0f);
  const TPtr<TSurface> disabled = Canvas(400, 300);
  meter.Draw(*disabled);
  EXPECT_EQ(pixels(*disabled), pixels(*blank));
}

TEST_F(AudioMeterViewTest, TheBarIsLitUpToTheLevelDimmedBeyondTheInnerValueAndCrossedByTheHold) {
  TAudioMeterView& meter = NewMeter(120, 12);
  mLevels.mValues[TAudioMeterLevels::kInner] = {8192.0f, 8192.0f};
  mLevels.mValues[TAudioMeterLevels::kLevel] = {32768.0f, 16384.0f};
  mLevels.mValues[TAudioMeterLevels::kHold] = {-1.0f, 20000.0f};
  mLevels.mClip = true;
  meter.OnUpdate();
  const auto& lengths = meter.Lengths();
  // These gaps keep the sampled pixels apart: level + 1 has to lie before hold - 1, or the check
  // for background would hit the hold line.
  ASSERT_GT(lengths[TAudioMeterView::kLevelSecond], lengths[TAudioMeterView::kInnerSecond] + 4);
  ASSERT_GT(lengths[TAudioMeterView::kHoldSecond], lengths[TAudioMeterView::kLevelSecond] + 2);
  const TSkinColors& colours = *TSkinColors::Instance();
  const TColor background = TAudioMeterView::BarBackgroundColor();
  const auto draw = [&] {
    TPtr<TSurface> canvas = Canvas(400, 300);
    meter.Draw(*canvas);
    return canvas;
  };
  // Pixel i along the second bar, in the middle of its thickness.
  const TRectT<int> bar = meter.BarRect(1);
  // Converts from bar to frame coordinates. The second bar starts at y 30 + 7, so the row read is
  // 38, inside its four pixels.
  const auto at = [&](TSurface& surface, int i) {
    return surface.GetPixel({20 + bar.mX + i, 30 + bar.mY + 1});
  };
  const TPtr<TSurface> plain = draw();
  const int inner = lengths[TAudioMeterView::kInnerSecond];
  const int level = lengths[TAudioMeterView::kLevelSecond];
  const int hold = lengths[TAudioMeterView::kHoldSecond];
  EXPECT_NE(at(*plain, 1), background);
  EXPECT_NE(at(*plain, level - 1), background);
  EXPECT_EQ(at(*plain, level + 1), background);
  // The first pixel of the two-pixel hold line; hold + 1 is the first one past it.
  EXPECT_EQ(at(*plain, hold - 1), colours.mVuMeter_Peak.Value());
  EXPECT_EQ(at(*plain, hold + 1), background);
  // The square spans x 109 to 118 and y 1 to 10 within the meter, so (114, 6) is well inside it.
  EXPECT_EQ(plain->GetPixel({20 + 114, 30 + 6}), colours.mVuMeter_Back_Clipped.Value()) << "the clip square";

  // Beyond the inner value the lit part is dimmer than the same place without one.
  mLevels.mValues[TAudioMeterLevels::kInner] = {-1.0f, -1.0f};
  meter.OnUpdate();
  const TPtr<TSurface> undimmed = draw();
  // Below the inner value the colours match with and without it; halfway between inner value and
  // level they must differ.
  EXPECT_EQ(at(*plain, inner / 2), at(*undimmed, inner / 2));
  EXPECT_NE(at(*plain, (inner + level) / 2), at(*undimmed, (inner + level) / 2));

  // Reversed: the gradient fills the part beyond the level.
  meter.SetReversed(true);
  const TPtr<TSurface> reversed = draw();
  // Pixel 1 and pixel level + 1 have swapped roles compared with the plain drawing, although no
  // OnUpdate ran after the switch.
  EXPECT_EQ(at(*reversed, 1), background);
  EXPECT_NE(at(*reversed, level + 1), background);
}

TEST_F(AudioMeterViewTest, TheModeMenuWritesTheOwnersModeAndEveryMeterOfItFollows) {
  TObservableEnum<TAudioTypes::TMeterMode> stored(TAudioTypes::kMeterModeMinus24Db);
  // Both meters are given the same mode value, so a write to it from one menu has to reach the
  // other.
  TAudioMeterView& first = NewMeter(120, 12, &stored);
  TAudioMeterView& second = NewMeter(120, 12, &stored, 60);
  EXPECT_EQ(first.MeterMode(), 1) << "the stored mode applies at once";
  EXPECT_EQ(first.Range(), (TMeterScale{-24.0f, 0.0f, 1}));

  first.SetModeMenuEnabled(true);
  const TPointT<int> at = CentreOf(first);
  ASSERT_EQ(OpenContextMenuCount(), 0);
  RightPress(at.mX, at.mY);
  Release(at.mX, at.mY, kMouseRightUp);
  EXPECT_EQ(OpenContextMenuCount(), 1);
  EXPECT_TRUE(mClicks.empty()) << "a right click resets nothing";
  CloseContextMenus();

  const std::vector<TPtr<TMenuEntry>> entries = first.ModeMenuEntries();
  std::vector<std::string> names;
  for (const TPtr<TMenuEntry>& entry : entries) {
    // Packs the flags into the text: "*" for a checked entry, "|" for one that begins a group.
    // "-24dB To 0dB*|" is therefore the current mode and the first after the separator.
    names.push_back(DeviceViewUtf8(entry->mName) + (entry->mIsChecked ? "*" : "") +
                    (entry->mBeginsGroup ? "|" : ""));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Disabled", "-24dB To 0dB*|", "-48dB To 0dB", "-96dB To 0dB",
                                             "Linear"}));
  // An entry's index equals the mode it sets, so entry 3 stores 3. The second meter is never
  // touched and changes through the stored value.
  entries[3]->Invoke();
  EXPECT_EQ(stored.Value(), 3);
  EXPECT_EQ(first.MeterMode(), 3);
  EXPECT_EQ(second.MeterMode(), 3);
  EXPECT_EQ(second.Range(), (TMeterScale{-96.0f, 0.0f, 1}));

  // Without a mode value the menu sets the meter's own mode.
  const TPtr<TAudioMeterView> alone(new TAudioMeterView(
      TAudioMeterLevelSource::Levels([](TView*, float&, float&, bool&) {}), {}, {}, nullptr));
  // Mode 4 is the linear one, with the same range as a disabled meter.
  alone->ModeMenuEntries()[4]->Invoke();
  EXPECT_EQ(alone->MeterMode(), 4);
  EXPECT_EQ(alone->Range(), (TMeterScale{-200.0f, 0.0f, 0}));

  // A right click on a meter without the menu opens none.
  second.SetModeMenuEnabled(false);
  // Compared with the count just before the click, so the check does not depend on earlier menus.
  const int open = OpenContextMenuCount();
  RightPress(CentreOf(second).mX, CentreOf(second).mY);
  Release(CentreOf(second).mX, CentreOf(second).mY, kMouseRightUp);
  EXPECT_EQ(OpenContextMenuCount(), open);
}

TEST_F(AudioMeterViewTest, ALeftPressReachesTheOwnersCallbackAlsoOnTheClipSquare) {
  TAudioMeterView& meter = NewMeter(120, 12);
  mLevels.mClip = true;
  // The clip flag comes from the source together with the levels, so it needs this pass before it
  // can be seen.
  meter.OnUpdate();
  EXPECT_TRUE(meter.IsClipping());
  const TPointT<int> square = CentreOf(*meter.ClipView());
  Press(square.mX, square.mY);
  Release(square.mX, square.mY);
  // In the meter this is y 5, in the gap between the bars at 1 to 4 and 7 to 10, so a press there
  // counts as well.
  Press(30, 35);
  Release(30, 35);
  // The callback receives frame coordinates, the same as those pressed, and the releases add no
  // entries.
  EXPECT_EQ(mClicks, (std::vector<TClick>{{true, square.mX, square.mY}, {true, 30, 35}}));
}

TEST_F(AudioMeterViewTest, AnEmptyLevelSourceIsTheOwnersError) {
  const TPtr<TAudioMeterView> meter(new TAudioMeterView(TAudioMeterLevelSource(), {}, {}, nullptr));
  meter->SetSize(8, 100);
  // Construction and sizing accept a source without a function. The exception comes from calling
  // the empty std::function and passes out of OnUpdate.
  EXPECT_THROW(meter->OnUpdate(), std::bad_function_call);
}

// ---- the legend

TEST_F(AudioMeterViewTest, TheLegendPutsZeroAtTheTopAndNoTwoLabelsOverlap) {
  const TPtr<TAudioMeterDbLegendView> legend(new TAudioMeterDbLegendView());
  // The height of 100 is the basis of the pixel positions below; the last row is 99.
  legend->SetSize(30, 100);
  for (const int lineHeight : {10, 13, 16}) {
    SCOPED_TRACE("line height " + std::to_string(lineHeight));
    const std::vector<TAudioMeterDbLegendView::TScaleEntry> entries = legend->ComputeScaleEntries(lineHeight);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], (TAudioMeterDbLegendView::TScaleEntry{0.0f, 0}));
    EXPECT_GT(entries.size(), 3u);
    for (size_t i = 1; i < entries.size(); ++i) {
      EXPECT_LT(entries[i].mDb, entries[i - 1].mDb);
      EXPECT_GE(entries[i].mDb, -48.0f);
      EXPECT_LE(entries[i].mY, 99);
      // Neighbouring labels are enough to compare, since each must end before the next one begins.
      const TRectT<int> above = legend->LabelRect(int(i - 1), entries[i - 1].mY, lineHeight);
      const TRectT<int> below = legend->LabelRect(int(i), entries[i].mY, lineHeight);
      EXPECT_LE(above.mY + above.mHeight, below.mY) << entries[i].mDb << " dB";
    }
  }
  // Line height 10: 0, then each table value more than 11 pixels below the last one shown
  // (-6 lands at 36, exactly 11 below -3).
  std::vector<float> dbs;
  for (const auto& entry : legend->ComputeScaleEntries(10)) {
    dbs.push_back(entry.mDb);
  }
  // With the meter's square-root scale over 48 dB, these values fall near 0, 25, 43, 61, 87 and 99
  // pixels. The tightest gap, between -36 and -48, is still about 12.
  EXPECT_EQ(dbs, (std::vector<float>{0.0f, -3.0f, -9.0f, -18.0f, -36.0f, -48.0f}));

  // A top above 0: the top first, 0 still shown.
  legend->SetRange({-96.0f, 6.0f, 1});
  dbs.clear();
  for (const auto& entry : legend->ComputeScaleEntries(10)) {
    dbs.push_back(entry.mDb);
  }
  ASSERT_GE(dbs.size(), 2u);
  EXPECT_EQ(dbs[0], 6.0f);
  // Searched for and not expected at index 1, as other values may stand between 6 and 0.
  EXPECT_NE(std::find(dbs.begin(), dbs.end(), 0.0f), dbs.end());

  // A shorter meter is centred: its entries stay within it.
  legend->SetRange({-48.0f, 0.0f, 1});
  legend->SetMeterLength(60);
  const auto centred = legend->ComputeScaleEntries(10);
  // The free space is shared evenly, (100 - 60) / 2 = 20, so the meter's rows run from 20 to 79.
  EXPECT_EQ(centred.front().mY, 20);
  EXPECT_LE(centred.back().mY, 20 + 59);
}

TEST(AudioMeterDbLegend, LabelsAreWholeNumbersAndMinusInfinityAtMinus100AndBelow) {
  EXPECT_EQ(DeviceViewUtf8(TAudioMeterDbLegendView::EntryLabel(0.0f)), "0");
  EXPECT_EQ(DeviceViewUtf8(TAudioMeterDbLegendView::EntryLabel(-3.0f)), "-3");
  // The fraction is dropped, not rounded, and the test for -INF looks at the value itself: -99.5
  // is still above -100 and stays a number.
  EXPECT_EQ(DeviceViewUtf8(TAudioMeterDbLegendView::EntryLabel(-99.5f)), "-99");
  EXPECT_EQ(DeviceViewUtf8(TAudioMeterDbLegendView::EntryLabel(-100.0f)), "-INF");
  EXPECT_EQ(DeviceViewUtf8(TAudioMeterDbLegendView::EntryLabel(-200.0f)), "-INF");
}
