// The "Phaser 2" view: the side column below the header row, "Stages" dragged in whole steps
// within 1 .. 36, every Reset click reaching the audio side (stopped or running), the LFO
// position bar, edits as undo steps and registration.

#include "views/devices/modulation/Phaser2DeviceView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Phaser2Device.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/modulation/LfoResetTestSupport.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/modulation/LfoResetControls.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class Phaser2DeviceViewTest : public EffectDeviceViewTest {
protected:
  // Drags from the centre of the box by dy pixels in 80 moves. Each position is worked out from
  // the start and multiplied before it is divided, so no rounding adds up: with dy = -400 the
  // first move is at -5 and the last at exactly -400.
  void DragBox(TView& box, int dy) {
    const TPointT<int> at = CentreOf(box);
    UserPress(at.mX, at.mY);
    for (int step = 1; step <= 80; ++step) {
      UserDrag(at.mX, at.mY + dy * step / 80);
    }
    UserRelease();
  }
};

TEST_F(Phaser2DeviceViewTest, TheSideColumnStandsBelowTheHeaderRow) {
  TPhaser2Device& device = NewEffect<TPhaser2Device>();
  TPhaser2DeviceView& view = ShowView<TPhaser2DeviceView>(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Floor", "Ceiling", "Rate", "Feedback", "Depth"}));
  const int width = view.SliderColumn()->Width();
  EXPECT_EQ(view.SliderColumn()->Position(), TPointT<int>(0, 26));
  // At y 22 the column lies lower than the one of the Chorus 2 view, which stands at y 4.
  EXPECT_EQ(view.SideColumn()->Position(), TPointT<int>(width, 22));
  EXPECT_EQ(view.SideColumn()->BackgroundStyle(), 11);
  EXPECT_EQ(view.ContentWidth(), width + view.SideColumn()->Width() + 4);
  ASSERT_GT(view.SideColumn()->ChildCount(), 0);
  EXPECT_EQ(view.SideColumn()->ChildAt(0)->Position().mY, 4) << "top margin 4";
  EXPECT_EQ(view.ResetButton()->Size(), TPointT<int>(64, 18));
  EXPECT_EQ(Text(view.ResetButton()->Text()), "Reset");
  EXPECT_EQ(Text(view.ResetButton()->Tooltip()), "Reset LFO phase.");
  EXPECT_EQ(view.LfoBar()->Size(), TPointT<int>(60, 5));
  EXPECT_TRUE(view.LfoBar()->IsHorizontal());
  EXPECT_FALSE(view.LfoBar()->HasClipIndicator());
  EXPECT_EQ(view.LfoBar()->MeterMode(), 4);
  EXPECT_EQ(view.LfoBar()->ColorScheme(), 1);
  EXPECT_EQ(view.StagesBox()->Size(), TPointT<int>(64, 18));
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 5);
  // Searches the whole view and not just the side column, so the one mini slider expected is the
  // only one in the view.
  ExpectEveryMiniSliderEditsOneUndoStep(view, 1);
}

TEST_F(Phaser2DeviceViewTest, DraggingStagesMovesInWholeStepsAndStopsAtTheEnds) {
  TPhaser2Device& device = NewEffect<TPhaser2Device>();
  TPhaser2DeviceView& view = ShowView<TPhaser2DeviceView>(device);
  TFilterDeviceValueBox& box = *view.StagesBox();
  EXPECT_EQ(device.Stages().mValue.Value(), 6.0f);

  mSong->ClearUndoHistory();
  const TPointT<int> at = CentreOf(box);
  UserPress(at.mX, at.mY);
  float previous = device.Stages().mValue.Value();
  // Moves up by one pixel at a time, which makes y smaller and the value larger. A single pixel
  // need not reach the next stage, so the value may stay the same but must not drop.
  for (int step = 1; step <= 12; ++step) {
    UserDrag(at.mX, at.mY - step);
    const float value = device.Stages().mValue.Value();
    EXPECT_EQ(value, std::round(value)) << "whole stages";
    EXPECT_GE(value, previous);
    previous = value;
  }
  UserRelease();
  EXPECT_GT(previous, 6.0f);
  // All twelve moves belong to one press, so one undo must lead back to 6.
  ExpectUndoRestores(device.Stages(), 6.0f);

  // Starts from 6 again after the undo. The long drags go well past what is needed, 30 stages up
  // and then 35 down, so the value has to stop at 36 and at 1.
  DragBox(box, -400);
  EXPECT_EQ(device.Stages().mValue.Value(), 36.0f);
  DragBox(box, 800);
  EXPECT_EQ(device.Stages().mValue.Value(), 1.0f);
}

TEST_F(Phaser2DeviceViewTest, EveryResetClickReachesTheAudioSide) {
  TPhaser2Device& device = NewEffect<TPhaser2Device>();
  TPhaser2DeviceView& view = ShowView<TPhaser2DeviceView>(device);
  {
    SCOPED_TRACE("the audio side stopped");
    const TPtr<TLfoResetAudioSide> stopped(new TLfoResetAudioSide(device.Reset(), false));
    UserClick(*view.ResetButton());
    UserClick(*view.ResetButton());
    EXPECT_EQ(stopped->mRequests, 2);
    // Nothing has cleared the trigger on the stopped side, so the requested value 0 is still
    // there. That is not the same as being unset, which is what the running side leaves behind.
    EXPECT_EQ(device.Reset().AudioValue().Value(), 0.0f);
  }
  // Puts the trigger to rest, which the stopped side did not do, before the next listener is
  // attached.
  device.Reset().ClearValue();
  {
    SCOPED_TRACE("the audio side running");
    const TPtr<TLfoResetAudioSide> running(new TLfoResetAudioSide(device.Reset(), true));
    // Drops the edits recorded for the first two clicks, so the count of two below belongs to the
    // running side.
    mEdits.clear();
    UserClick(*view.ResetButton());
    UserClick(*view.ResetButton(), true);
    EXPECT_EQ(running->mRestarts, 2);
    // The helper clears the trigger inside its own callback, so the trigger is at rest again by
    // the time the click returns.
    EXPECT_TRUE(device.Reset().IsUnset());
    ASSERT_EQ(mEdits.size(), 2u);
    EXPECT_EQ(mEdits[0].mParameters, std::vector<TFilterDeviceParameter*>{&device.Reset()});
    EXPECT_FALSE(mEdits[0].mFlag);
    EXPECT_TRUE(mEdits[1].mFlag) << "a right click";
  }
}

TEST_F(Phaser2DeviceViewTest, TheLfoBarShowsZeroAtTheCentre) {
  // The three points fit (lfo + 1) * 16383.5, which maps -1 .. 1 to 0 .. 32767 and puts an output
  // of 0 in the middle.
  EXPECT_EQ(LfoPositionLevel(-1.0f), 0.0f);
  EXPECT_EQ(LfoPositionLevel(0.0f), 16383.5f);
  EXPECT_EQ(LfoPositionLevel(1.0f), 32767.0f);
  TPhaser2Device& device = NewEffect<TPhaser2Device>();
  TPhaser2DeviceView& view = ShowView<TPhaser2DeviceView>(device);
  for (const float lfo : {-1.0f, 0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(lfo);
    device.SetLfoDisplayValue(lfo);
    // Called by hand, as the bar takes over the new display value only when it updates.
    view.LfoBar()->OnUpdate();
    EXPECT_EQ(view.LfoBar()->Levels().mValues[TAudioMeterLevels::kLevel][0], LfoPositionLevel(lfo));
    EXPECT_EQ(view.LfoLevel(), LfoPositionLevel(lfo));
    // Holds at an output of 1.0 too, where the level is at its top value of 32767.
    EXPECT_FALSE(view.LfoBar()->Levels().mClip);
  }
  // From the centre: an output of 0 lights nothing.
  device.SetLfoDisplayValue(0.0f);
  view.LfoBar()->OnUpdate();
  // Taken as the reference length, so the test needs no pixel count: a full output must light more
  // than this.
  const int centre = view.LfoBar()->Lengths()[TAudioMeterView::kLevelFirst];
  device.SetLfoDisplayValue(1.0f);
  view.LfoBar()->OnUpdate();
  EXPECT_GT(view.LfoBar()->Lengths()[TAudioMeterView::kLevelFirst], centre);
}

TEST_F(Phaser2DeviceViewTest, TheKindMakesTheView) {
  // Checks that the registered kind name leads to this view class for the device.
  ExpectKindMakesView<TPhaser2DeviceView, TPhaser2Device>(u"TPhaser2Device");
}

}  // namespace
