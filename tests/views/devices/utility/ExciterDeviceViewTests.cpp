/*
 * Checks the Exciter's frequency graph, and the device view around it, by sending pointer events
 * and reading back the device, the graph, the pointer and the undo history. The graph tests place
 * a bare graph in a window, put the two crossover lines at exact pixel offsets and then press,
 * move and let go. Device, graph and song are shared through the fixture, so a step starts from
 * what the one before it left. The view tests build the whole device view and check how band and
 * mode changes reach its pages, rows and switches.
 */
#include "app/graphics/surface/Surface.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/ExciterDevice.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/graphs/FrequencyAxis.h"
#include "views/devices/utility/ExciterDeviceView.h"
#include "views/devices/utility/ExciterResponseView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The crossover value whose line stands at the offset on an axis of that width.
float ExciterValueAt(int offset, int width) {
  // Goes backwards through two curves, from offset to frequency and from frequency to value. The
  // axis is logarithmic, with 10 Hz at offset 0 and 22040 Hz at the full width, while a value v
  // stands for 10 + 22040 * (100^v - 1) / 99 Hz. At offset 117 of 234, hz is about 469.5, g about
  // 0.0208 and the result about 0.243.
  const double hz = 10.0 * std::pow(2204.0, double(offset) / double(width));
  const double g = (hz - 10.0) / 22040.0;
  return float(std::log10(1.0 + 99.0 * g) / 2.0);
}

class ExciterGraphTest : public GraphTest {
protected:
  void SetUp() override {
    GraphTest::SetUp();
    // The device has to exist before the graph, whose constructor takes it. This class deletes
    // neither of the two.
    mExciter = &NewEffect<TExciterDevice>();
    mGraph = &PlaceGraph(new TExciterResponseView(mExciter), TExciterDeviceView::kGraphWidth,
                         TExciterDeviceView::kGraphHeight);
  }
  // The crossovers at those offsets, without undo history.
  void SetLines(int low, int high) {
    // The values go straight into the parameters, so the lines may also cross, as in SetLines(150,
    // 50). The limit that keeps them in order acts while a line is dragged.
    Low().mValue.SetValue(ExciterValueAt(low, kInner));
    High().mValue.SetValue(ExciterValueAt(high, kInner));
    // Confirms that value and pixel agree before a test relies on the offsets. A failed ASSERT
    // leaves only this helper, so the calling test still runs on.
    ASSERT_EQ(mGraph->CrossoverPosition(0), low);
    ASSERT_EQ(mGraph->CrossoverPosition(1), high);
    mSong->ClearUndoHistory();
  }
  // The window x of an offset in the graph area.
  static int At(int offset) { return 10 + TExciterResponseView::kMargin + offset; }
  void PressAt(int offset) {
    // The hit test takes only an x, so the fixed y of 40 merely has to lie inside the graph. The
    // press is sent from the stored position, which keeps pointer and event in agreement.
    mPointer.mPosition = {At(offset), 40};
    LetTimePass();
    BeginGesture();
    Press(mPointer.mPosition.mX, mPointer.mPosition.mY);
  }
  TFilterDeviceParameter& Low() const { return mExciter->LowFrequency(); }
  TFilterDeviceParameter& High() const { return mExciter->HighFrequency(); }

  // The axis is 6 pixels narrower than the graph, 234 for a width of 240. Offsets run from 0 up to
  // and including kInner.
  static constexpr int kInner = TExciterDeviceView::kGraphWidth - 6;
  TExciterDevice* mExciter = nullptr;
  TExciterResponseView* mGraph = nullptr;
};

TEST_F(ExciterGraphTest, TheAxisRunsFromTenHertzToTheRightEnd) {
  Low().mValue.SetValue(0.0f);
  High().mValue.SetValue(1.0f);
  EXPECT_EQ(mGraph->CrossoverPosition(0), 0);
  EXPECT_EQ(mGraph->CrossoverPosition(1), kInner) << "22050 Hz lies less than a pixel beyond 22040 Hz";
  // The width of 236 differs from kInner, which shows that both ends hold for another axis width
  // too.
  EXPECT_EQ(FrequencyAxis::OffsetOfHz(10.0f, 236), 0);
  EXPECT_EQ(FrequencyAxis::OffsetOfHz(22040.0f, 236), 236);
  // The handle sits on its line, half-way up the graph, in window coordinates.
  EXPECT_EQ(mGraph->HandlePosition(1), (TPointT<int>{At(kInner), 20 + 3 + 33}));
}

TEST_F(ExciterGraphTest, PressesHitBandsAndTheLinesWithinThreePixels) {
  struct TCase {
    int mLow, mHigh, mOffset;
    TExciterResponseView::THit mHit;
  };
  using H = TExciterResponseView;
  // A line is hit from 2 pixels before it to 3 pixels after it. With the low line at 50, offsets
  // 48 to 53 give the handle, 47 the band below and 54 the band above. Both sides of each edge are
  // listed because one pixel decides between a drag and a change of band.
  const TCase cases[] = {
      {50, 150, 46, {H::kHitBand, 0}},    {50, 150, 47, {H::kHitBand, 0}},   {50, 150, 48, {H::kHitHandle, 0}},
      {50, 150, 53, {H::kHitHandle, 0}},  {50, 150, 54, {H::kHitBand, 1}},   {50, 150, 147, {H::kHitBand, 1}},
      {50, 150, 148, {H::kHitHandle, 1}}, {50, 150, 153, {H::kHitHandle, 1}}, {50, 150, 154, {H::kHitBand, 2}},
      // Lines 2 pixels apart: the low handle up to the high line, the high one beyond it.
      {80, 82, 82, {H::kHitHandle, 0}},   {80, 82, 83, {H::kHitHandle, 1}},  {80, 82, 85, {H::kHitHandle, 1}},
      {80, 82, 86, {H::kHitBand, 2}},
      // Crossed lines: nothing between them.
      {150, 50, 47, {H::kHitBand, 0}},    {150, 50, 50, {H::kHitHandle, 1}}, {150, 50, 100, {H::kHitNothing, -1}},
      {150, 50, 153, {H::kHitHandle, 0}}, {150, 50, 154, {H::kHitBand, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mLow) + " " + std::to_string(c.mHigh) + " at " + std::to_string(c.mOffset));
    SetLines(c.mLow, c.mHigh);
    EXPECT_EQ(mGraph->HitTest(At(c.mOffset)), c.mHit);
  }
}

TEST_F(ExciterGraphTest, ABandClickShowsTheBand) {
  SetLines(50, 150);
  EXPECT_EQ(mGraph->BandOpacity(2), 0.55f) << "a new Exciter shows High";
  // Offset 40 is left of 48, where the low line's reach begins, so the press picks band 0.
  PressAt(40);
  EXPECT_EQ(mExciter->mVisibleBand.Value(), 0);
  EXPECT_EQ(mGraph->BandOpacity(0), 0.55f);
  EXPECT_EQ(mGraph->BandOpacity(1), 0.3f);
  EXPECT_EQ(mGraph->BandOpacity(2), 0.3f);
  EXPECT_TRUE(mPointer.mShapes.empty()) << "the pointer stays";
  LetGo();
  EXPECT_EQ(mGraph->CaptureKind(), TExciterResponseView::kCaptureNone);
  EXPECT_TRUE(mPointer.mWarps.empty());
  PressAt(100);
  LetGo();
  EXPECT_EQ(mExciter->mVisibleBand.Value(), 1);
}

TEST_F(ExciterGraphTest, DraggingALineMovesItsValueHalfAValuePerWidthAndAnEighthOfThatWithControl) {
  SetLines(50, 150);
  const float low = Low().mValue.Value();
  // One pixel beside the line still grabs it. The value changes by the distance moved, so this
  // extra pixel must not show up in the result below.
  PressAt(51);
  EXPECT_EQ(mGraph->DraggedCrossover(), 0);
  EXPECT_EQ(mPointer.mShapes, std::vector<int>{TDragPointer::kHiddenShape});
  // A whole value takes twice the graph's width, 480 pixels, so 24 pixels give 0.05.
  MovePointer(24, 0);
  const float plain = Low().mValue.Value() - low;
  EXPECT_NEAR(plain, 24.0f / 480.0f, 1e-6f) << "no per-step limit";
  // The same distance now adds 0.05 / 8 = 0.00625 to the value already reached. Subtracting plain
  // leaves just this second move.
  MovePointer(24, 0, kControl);
  EXPECT_NEAR(Low().mValue.Value() - low - plain, plain / 8.0f, 1e-6f);
  LetGo();
  EXPECT_EQ(mPointer.mWarps.back(), mGraph->HandlePosition(0)) << "the pointer ends on the line, half-way up";
  EXPECT_EQ(mPointer.mWarps.back().mY, 20 + 3 + 33);
  EXPECT_EQ(mPointer.mShapes.back(), TDragPointer::kDefaultShape);
  EXPECT_EQ(mGraph->DraggedCrossover(), -1);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Low().mValue.Value(), low);
  EXPECT_FALSE(mSong->CanUndo()) << "one step per drag";
}

TEST_F(ExciterGraphTest, TheLowLineStopsAtTheHighOneAndValuesStayInRange) {
  SetLines(50, 150);
  PressAt(50);
  // 600 pixels would be 600 / 480 = 1.25 values, more than the whole range, so the other line has
  // to stop this one. The values end exactly equal, not merely on the same pixel.
  MovePointerInSteps(600, 0);
  EXPECT_EQ(Low().mValue.Value(), High().mValue.Value());
  LetGo();
  // The drag before left its line displaced, so both are set afresh for the next one.
  SetLines(50, 150);
  PressAt(150);
  MovePointerInSteps(-600, 0);
  EXPECT_EQ(High().mValue.Value(), Low().mValue.Value());
  LetGo();
  SetLines(50, 150);
  PressAt(150);
  // Away from the other line the range itself is the limit: 900 / 480 = 1.875 would end far above
  // 1.
  MovePointerInSteps(900, 0);
  EXPECT_EQ(High().mValue.Value(), 1.0f);
  LetGo();
  SetLines(50, 150);
  PressAt(50);
  MovePointerInSteps(-900, 0);
  EXPECT_EQ(Low().mValue.Value(), 0.0f);
  LetGo();
}

TEST_F(ExciterGraphTest, OverALineThePointerShowsTheResizeShape) {
  SetLines(50, 150);
  mMouse->Send(At(52), 40, kMouseMove, 0);
  // 52 and 53 both lie within the line's reach. Setting the shape again on this second move would
  // leave two entries in the list.
  mMouse->Send(At(53), 40, kMouseMove, 0);
  EXPECT_EQ(mPointer.mShapes, std::vector<int>{TExciterResponseView::kResizeShape}) << "set once";
  mMouse->Send(At(100), 40, kMouseMove, 0);
  EXPECT_EQ(mPointer.mShapes.back(), TDragPointer::kDefaultShape);
}

TEST_F(ExciterGraphTest, APressBetweenCrossedLinesChangesNothing) {
  SetLines(150, 50);
  // With the low line at 150 and the high one at 50, offset 100 belongs to no band and no handle,
  // so the move that follows has nothing to drag.
  PressAt(100);
  EXPECT_EQ(mGraph->CaptureKind(), TExciterResponseView::kCaptureNone);
  MovePointer(20, 0);
  LetGo();
  EXPECT_EQ(mExciter->mVisibleBand.Value(), 2);
  EXPECT_EQ(mGraph->CrossoverPosition(0), 150);
  EXPECT_FALSE(mSong->CanUndo());
  EXPECT_TRUE(mPointer.mWarps.empty());
}

TEST_F(ExciterGraphTest, AGraphLowerThanSevenPixelsDrawsNoBands) {
  mGraph->SetSize(TExciterDeviceView::kGraphWidth, 6);
  const auto draw = [&] {
    // At the origin the graph fills a canvas of its own size.
    mGraph->SetPosition(0, 0);
    const TPtr<TSurface> canvas = Canvas(mGraph->Width(), mGraph->Height());
    mFrame->DrawTree(*canvas);
    return CaptureSurfaceImage(*canvas).mRgb;
  };
  SetLines(50, 150);
  const std::vector<uint8_t> first = draw();
  // Only the lines move while the height stays 6, so any trace of them would make the two images
  // differ.
  SetLines(100, 200);
  EXPECT_EQ(first, draw()) << "only the background and the frame";
  mGraph->SetSize(TExciterDeviceView::kGraphWidth, 7);
  const std::vector<uint8_t> seven = draw();
  SetLines(50, 150);
  EXPECT_NE(seven, draw()) << "seven pixels show the lines";
}

TEST_F(ExciterGraphTest, TheGraphWithTheLowBandShownLooksAsBefore) {
  // No SetLines comes first, so the reference image also covers the crossovers of a new device.
  PressAt(10);
  LetGo();
  ExpectViewMatchesGoldenImage(*mGraph, "ExciterGraph");
  // The shown band's fill is stronger: a point of the low band reads differently once Mid is shown.
  const auto pixelOfLowBand = [&] {
    const TPtr<TSurface> canvas = Canvas(mGraph->Width(), mGraph->Height());
    mFrame->DrawTree(*canvas);
    const TGoldenImage image = CaptureSurfaceImage(*canvas);
    // Index of the first of three bytes for the pixel in row 40, 5 pixels inside the margin. With
    // a width of 240 and a margin of 3 it is (40 * 240 + 8) * 3 = 28824.
    const size_t at = (size_t(40) * size_t(image.mWidth) + size_t(TExciterResponseView::kMargin + 5)) * 3;
    return std::vector<uint8_t>(image.mRgb.begin() + long(at), image.mRgb.begin() + long(at) + 3);
  };
  const std::vector<uint8_t> shown = pixelOfLowBand();
  mExciter->mVisibleBand.SetValue(1);
  EXPECT_NE(pixelOfLowBand(), shown);
}

class ExciterDeviceViewTest : public EffectDeviceViewTest {
protected:
  static bool Shown(const TView* view) { return view->IsVisible(); }
};

TEST_F(ExciterDeviceViewTest, ANewExciterShowsTheHighPage) {
  ExpectKindMakesView<TExciterDeviceView, TExciterDevice>(u"TExciterDevice");
  TExciterDevice& device = NewEffect<TExciterDevice>();
  TExciterDeviceView& view = ShowView<TExciterDeviceView>(device);
  // The buttons run from High down while the bands count from Low up, so button i stands for band
  // 2 - i: button 0 is band 2 and button 2 is band 0.
  EXPECT_EQ(ButtonTexts(*view.BandSwitch()), (std::vector<std::string>{"High", "Mid", "Low"}));
  view.RefreshLinkedValues();
  EXPECT_EQ(LitButton(*view.BandSwitch()), 0);
  EXPECT_FALSE(Shown(view.Page(0)));
  EXPECT_FALSE(Shown(view.Page(1)));
  EXPECT_TRUE(Shown(view.Page(2)));
  EXPECT_EQ(view.Graph()->BandOpacity(2), 0.55f);
  EXPECT_EQ(view.Graph()->Width(), 240);
  EXPECT_EQ(ButtonTexts(*view.ModeSwitch(2)), (std::vector<std::string>{"Stereo", "Mid & Side"}));
  EXPECT_EQ(SlidersIn(*view.StereoRow(2)).size(), 0u) << "mini sliders only";
}

TEST_F(ExciterDeviceViewTest, TheBandButtonsShowOnlyTheChosenPage) {
  TExciterDevice& device = NewEffect<TExciterDevice>();
  TExciterDeviceView& view = ShowView<TExciterDeviceView>(device);
  UserClick(*view.BandSwitch()->ButtonAt(2));
  EXPECT_EQ(device.mVisibleBand.Value(), 0);
  EXPECT_TRUE(Shown(view.Page(0)));
  EXPECT_FALSE(Shown(view.Page(1)));
  EXPECT_FALSE(Shown(view.Page(2)));
  EXPECT_TRUE(Shown(view.ModeRow(0)));
  EXPECT_EQ(view.Graph()->BandOpacity(0), 0.55f);
  EXPECT_EQ(view.Page(0)->Position().mX, 2) << "the shown page starts at the left of the row";

  // The opposite direction: the value changes without a click, and both page and switch have to
  // follow it.
  device.mVisibleBand.SetValue(1);
  view.RefreshLinkedValues();
  EXPECT_EQ(LitButton(*view.BandSwitch()), 1) << "the switch follows the document";
  EXPECT_TRUE(Shown(view.Page(1)));
}

TEST_F(ExciterDeviceViewTest, AMidSideBandShowsItsFourRowsWhenItsPageIsShown) {
  TExciterDevice& device = NewEffect<TExciterDevice>();
  TExciterDeviceView& view = ShowView<TExciterDeviceView>(device);
  device.mVisibleBand.SetValue(0);
  mSong->ClearUndoHistory();
  // The mode changes while the band's page is hidden, so the right row must be ready when the page
  // comes up.
  device.ModeParameter(1).mValue.SetValue(1.0f);
  EXPECT_FALSE(view.Page(1)->IsVisibleInTree()) << "nothing shows while the Low page is up";
  device.mVisibleBand.SetValue(1);
  EXPECT_TRUE(view.MidSideRow(1)->IsVisibleInTree());
  EXPECT_FALSE(Shown(view.StereoRow(1)));
  EXPECT_EQ(ViewsOf<TFilterDeviceMiniSlider>(*view.MidSideRow(1)).size(), 4u);
  EXPECT_EQ(ViewsOf<TFilterDeviceMiniSlider>(*view.StereoRow(1)).size(), 2u);

  // Emptied so that the Undo below can only take back the click on "Stereo".
  mSong->ClearUndoHistory();
  UserClick(*view.ModeSwitch(1)->ButtonAt(0));
  EXPECT_EQ(device.ModeParameter(1).mValue.Value(), 0.0f);
  EXPECT_TRUE(Shown(view.StereoRow(1)));
  EXPECT_FALSE(Shown(view.MidSideRow(1)));
  // The row has to return together with the value, which shows that it follows the parameter and
  // not just the click.
  mSong->Undo();
  EXPECT_EQ(device.ModeParameter(1).mValue.Value(), 1.0f);
  EXPECT_TRUE(Shown(view.MidSideRow(1)));
}

}  // namespace
