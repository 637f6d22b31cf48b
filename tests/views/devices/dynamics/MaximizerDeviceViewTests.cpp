// The "Maximizer" view: the peak-release light (dark until its first update pass, following the
// device flag while visible, redrawn only on a change), the meters and their threshold marker,
// the panel's places, edits as undo steps and registration.

#include "views/devices/dynamics/MaximizerDeviceView.h"

#include "gui/core/MainFrameView.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/MaximizerDevice.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/dynamics/CompressorMeters.h"

#include <string>
#include <vector>

namespace {

// Plays the part of the audio side by storing flags and levels in the device, runs the update
// passes by hand and reads back colours, meter values and the frame's queue of dirty rectangles.
// The redraw checks depend on a fixed order: empty the queue, change the flag, run the light's
// pass, then look at the queue. Without the first step, rectangles left from showing or hiding a
// view would be taken for the light's own.
class MaximizerDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    mFrame->SetSize(800, 300);
  }
  // Paints what is queued, so that the queue then holds only what comes after.
  void PaintQueued() {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->PaintDirtyRects(*canvas);
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
    // rectangles still queued.
    ASSERT_TRUE(mFrame->DirtyRects().empty());
  }
  // Looks for one queued rectangle that contains the light completely. A larger one, such as that
  // of a parent, counts too, but a partial overlap does not, nor do several rectangles that cover
  // the light only together.
  bool LedQueued(const TMaximizerLedView& led) const {
    for (const TRectT<int>& rect : mFrame->DirtyRects()) {
      const TRectT<int> own = led.AbsoluteRect();
      // For a light at (100, 50) of 10 by 10, a rectangle at (90, 40) of 40 by 30 matches, since
      // it ends at (130, 70). One at (105, 50) fails on the first comparison.
      if (rect.mX <= own.mX && rect.mY <= own.mY && rect.mX + rect.mWidth >= own.mX + own.mWidth &&
          rect.mY + rect.mHeight >= own.mY + own.mHeight) {
        return true;
      }
    }
    return false;
  }
};

// The same two constants are compared with the light's Colour() and with the painted pixel, so
// state and drawing are held to one value.
const TColor kMaximizerLedOff(90, 30, 0);
const TColor kMaximizerLedOn(180, 80, 40);

TEST_F(MaximizerDeviceViewTest, TheLightFollowsThePeakReleaseFlagAndRedrawsOnlyOnChange) {
  TMaximizerDevice& device = NewEffect<TMaximizerDevice>();
  // Set before the view exists, so the dark start below shows that building the view does not read
  // the flag.
  device.StorePeakRelease(true);
  TMaximizerDeviceView& view = ShowView<TMaximizerDeviceView>(device);
  TMaximizerLedView& led = *view.Led();
  EXPECT_EQ(led.Colour(), kMaximizerLedOff) << "dark until the first update pass, whatever the flag";

  // The first two members after the name are applied before the pass; the last two are what must
  // hold after it.
  struct TStep {
    const char* mWhat;
    bool mVisible;
    bool mFlag;
    TColor mColour;
    bool mInvalidated;
  };
  // The rows depend on their order, because each starts from the colour the one before it left.
  // "unchanged" expects no redraw only because "flag set" has already lit the light, and the
  // hidden row leaves the flag set for the checks after the loop.
  const TStep steps[] = {
      {"flag set", true, true, kMaximizerLedOn, true},
      {"unchanged", true, true, kMaximizerLedOn, false},
      {"flag cleared", true, false, kMaximizerLedOff, true},
      {"unchanged again", true, false, kMaximizerLedOff, false},
      {"hidden: untouched", false, true, kMaximizerLedOff, false},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.mWhat);
    // Visibility changes before the queue is emptied, so whatever that change queues is gone by
    // the time the light's pass runs.
    view.MeterRack()->SetVisible(step.mVisible);
    PaintQueued();
    device.StorePeakRelease(step.mFlag);
    led.OnUpdate();
    EXPECT_EQ(led.Colour(), step.mColour);
    EXPECT_EQ(LedQueued(led), step.mInvalidated);
    // Stricter than the line above: when the colour stays the same, the queue must be empty
    // altogether, not merely free of the light.
    EXPECT_EQ(mFrame->DirtyRects().empty(), !step.mInvalidated);
  }

  // Shown again (the flag set while hidden), the light catches up with the pass that showing runs.
  view.MeterRack()->SetVisible(true);
  // The loop's last row stored true while the rack was hidden, and OnUpdate is not called here, so
  // the new colour has to come from showing the rack.
  EXPECT_EQ(led.Colour(), kMaximizerLedOn);
  PaintQueued();
  led.OnUpdate();
  EXPECT_TRUE(mFrame->DirtyRects().empty());

  // The frame's refresh runs the pass too, and the light draws its colour.
  device.StorePeakRelease(false);
  // The flag reaches the light through the whole frame this time, not through a direct call of its
  // OnUpdate.
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(led.Colour(), kMaximizerLedOff);
  const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
  mFrame->DrawTree(*canvas);
  // Computed once and used for both drawings, as only the colour changes between them and not the
  // layout.
  const TPointT<int> centre = CentreOf(led);
  EXPECT_EQ(PixelAt(*canvas, centre.mX, centre.mY), kMaximizerLedOff);
  device.StorePeakRelease(true);
  mFrame->RefreshLinkedValues();
  mFrame->DrawTree(*canvas);
  EXPECT_EQ(PixelAt(*canvas, centre.mX, centre.mY), kMaximizerLedOn);
}

TEST_F(MaximizerDeviceViewTest, TheMetersReadTheDeviceAndTheInputMarksTheThreshold) {
  TMaximizerDevice& device = NewEffect<TMaximizerDevice>();
  TMaximizerDeviceView& view = ShowView<TMaximizerDeviceView>(device);
  const TCompressorMeters& meters = view.Meters();
  meters.mGain->OnUpdate();
  // The gain meter shows a factor on a scale where 32768 means 1. The 8000 stored further down is
  // a factor of about 0.244, or roughly 12 dB of reduction.
  EXPECT_EQ(meters.mGain->Levels().mValues[TAudioMeterLevels::kLevel][0], 32768.0f) << "unity before audio";

  device.Threshold().AudioValue().SetValue(0.0f);
  // The marker at 0 dB is 32767, one less than the gain meter's value for unity, so the two
  // constants cannot be swapped.
  EXPECT_EQ(view.InputMarker(), 32767.0f);
  device.Threshold().AudioValue().SetValue(-12.0f);
  EXPECT_EQ(view.InputMarker(), BusCompressorInputMarker(-12.0f));
  // The marker's length is worked out in the meter's pass, so the pass has to follow the change of
  // the threshold.
  meters.mInput->OnUpdate();
  const float position = TAudioMeterView::AmplitudePosition(BusCompressorInputMarker(-12.0f), meters.mInput->Range());
  EXPECT_EQ(meters.mInput->Lengths()[TAudioMeterView::kMarker],
            TAudioMeterView::PositionToLength(position, meters.mInput->BarLength()));

  const float levels[TMeterLevels::kCount] = {10, 20, 30, 40, 50, 60};
  device.mOutputLevels.Store(levels);
  device.mGainLevel.Store(8000.0f);
  meters.mOutput->OnUpdate();
  meters.mGain->OnUpdate();
  EXPECT_EQ(meters.mOutput->Levels().mValues[TAudioMeterLevels::kLevel][1], 40.0f);
  // The device stores a single gain value. It is read at index 1 here and at index 0 above, so
  // both entries must carry it, although the gain meter reports 0 channels.
  EXPECT_EQ(meters.mGain->Levels().mValues[TAudioMeterLevels::kLevel][1], 8000.0f);
  meters.mOutput->OnUpdate();
  EXPECT_EQ(meters.mOutput->Lengths()[TAudioMeterView::kMarker], -1) << "only the input has a marker";

  EXPECT_EQ(Text(meters.mInput->Tooltip()), "Shows the maximizer's input level.");
  EXPECT_EQ(Text(meters.mGain->Tooltip()), "Shows the reduction level.");
  EXPECT_EQ(Text(meters.mOutput->Tooltip()), "Shows the maximizer's output level.");
  EXPECT_EQ(Text(view.Led()->Tooltip()), "Lights up when the peak release (for transients) is used.");
  EXPECT_EQ(meters.mGain->Channels(), 0);
  EXPECT_EQ(meters.mGain->ColorScheme(), 1);
  EXPECT_EQ(meters.mInput->Channels(), 2);
  EXPECT_FALSE(meters.mInput->HasClipIndicator());
}

TEST_F(MaximizerDeviceViewTest, ThePanelStandsRightOfTheSlidersAndReachesIntoTheHeader) {
  TMaximizerDevice& device = NewEffect<TMaximizerDevice>();
  TMaximizerDeviceView& view = ShowView<TMaximizerDeviceView>(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Boost", "Threshold", "Peak Rel.", "Slow Rel.", "Ceiling"}));
  const int width = view.MainColumn()->Width();
  // The legend's 22, three meters of 16 and 8 more pixels make 78. With the 4 pixels added below,
  // the content is 82 wider than the main column.
  EXPECT_EQ(view.MeterRack()->Size(), TPointT<int>(22 + 3 * 16 + 8, 116));
  EXPECT_EQ(view.MeterRack()->BackgroundStyle(), 11);
  EXPECT_EQ(view.MeterRack()->Position(), TPointT<int>(width, 4));
  EXPECT_EQ(view.ContentWidth(), width + view.MeterRack()->Width() + 4);
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  // The light is a child of the gain meter, so its position counts from that meter's corner: 3
  // pixels, the light's 10 and 3 more fill the meter's 16. It also disappears with the rack, which
  // the first test relies on.
  EXPECT_EQ(view.Led()->Parent(), view.Meters().mGain.Get());
  EXPECT_EQ(view.Led()->Position(), TPointT<int>(3, 96));
  EXPECT_EQ(view.Led()->Size(), TPointT<int>(10, 10));
  ExpectEverySliderEditsOneUndoStep(view, 5);
}

TEST_F(MaximizerDeviceViewTest, TheKindMakesItsView) {
  ExpectKindMakesView<TMaximizerDeviceView, TMaximizerDevice>(u"TMaximizerDevice");
}

}  // namespace
