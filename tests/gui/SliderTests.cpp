// Sliders: absolute and relative dragging, snapping, reset by double click, spring-back, the
// arrows of the full slider and the LED's colours.

#include "gui/widgets/values/Sliders.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"

namespace {

// Exercises the slider widgets by feeding mouse events to a placed view and reading back the
// observable value it edits. The float tests share one fixed geometry in which a pixel of knob
// travel equals 0.01, so window positions and values convert directly. FloatSlider has to run
// before KnobX, which reads the track of the slider placed last. The warp preference selects the
// kind of drag: off makes the value follow the pointer position, on makes it count movement in
// steps. It is set before the press in the drag tests.
class SliderTest : public ValueWidgetTest {
protected:
  void TearDown() override {
    // The fixture lets go of its sliders before the base class takes down what they were placed
    // in.
    mSlider = nullptr;
    mIntSlider = nullptr;
    ValueWidgetTest::TearDown();
  }
  // A horizontal float slider over 0..1 whose knob track is 100 pixels long: 27 of arrows, 18
  // of knob, placed at (10, 50).
  TSlider<float>& FloatSlider(float start, int mode = 0) {
    mFloat.SetValue(start);
    // The default, 0.25, lies away from both ends and from the middle, so a test can tell a reset
    // or a default snap from a clamp or a mode 1 snap.
    mSlider = Place(new TSlider<float>(&mFloat, {0.0f, 1.0f}, 0.25f, mode), 10, 50);
    mSlider->SetSize(145, 18);
    return *mSlider;
  }
  // The window x of a value's knob centre on the float slider.
  int KnobX(float value) const { return mSlider->KnobTrackRect().mX + int(value * 100.0f); }

  TObservableBaseType<float> mFloat{0.0f};
  TObservableBaseType<int> mInt{0};
  TPtr<TSlider<float>> mSlider;
  TPtr<TSlider<int>> mIntSlider;
};

TEST_F(SliderTest, TheKnobTrackLeavesTheArrowsAndHalfAKnobAtEachEnd) {
  // The slider rectangle is the view less the arrows: x 10 + 27 = 37, width 145 - 27 = 118. The
  // track then loses half an 18 pixel knob at each end: x 37 + 9 = 46, width 118 - 18 = 100. Both
  // are in window coordinates, while the arrow pair's position is relative to the slider.
  TSlider<float>& slider = FloatSlider(0.5f);
  EXPECT_EQ(slider.SliderRect(), TRectT<int>(37, 50, 118, 18));
  EXPECT_EQ(slider.KnobTrackRect(), TRectT<int>(46, 50, 100, 18));
  EXPECT_EQ(slider.ArrowPair()->Position(), TPointT<int>(0, 0));
  EXPECT_EQ(slider.ArrowPair()->Size(), TPointT<int>(27, 18));

  slider.SetSize(18, 146);
  EXPECT_TRUE(slider.IsVertical());
  EXPECT_EQ(slider.ArrowPair()->Position(), TPointT<int>(0, 128)) << "a vertical slider keeps its arrows below";
  EXPECT_EQ(slider.ArrowPair()->Size(), TPointT<int>(18, 18));
  EXPECT_EQ(slider.SliderRect(), TRectT<int>(10, 50, 18, 128));
}

TEST_F(SliderTest, PressingOnTheKnobKeepsItUnderThePointerBesideItJumps) {
  SetWarpPreference(false);
  TSlider<float>& slider = FloatSlider(0.5f);
  // Three pixels off centre is still on the knob, which reaches 9 pixels either way. The offset is
  // kept, so the 10 pixels dragged next add exactly 0.1.
  Press(KnobX(0.5f) + 3, 59);
  EXPECT_EQ(mFloat.Value(), 0.5f) << "on the knob: no jump";
  Drag(KnobX(0.5f) + 13, 59);
  EXPECT_FLOAT_EQ(mFloat.Value(), 0.6f) << "the knob moves with the grabbed spot";
  Release(KnobX(0.5f) + 13, 59);

  // The knob now sits at 0.6 and ends 9 pixels beyond its centre, so a press 20 pixels away misses
  // it.
  Press(KnobX(0.8f), 59);
  EXPECT_FLOAT_EQ(mFloat.Value(), 0.8f) << "beside the knob: it jumps to the pointer";
  Drag(KnobX(0.9f), 59);
  EXPECT_FLOAT_EQ(slider.CurrentValue(), 0.9f);
  Release(KnobX(0.9f), 59);
}

TEST_F(SliderTest, RelativeDragsMoveByScaleUnitsPerThreshold) {
  SetWarpPreference(true);
  const struct {
    int mModifiers;
    float mStep;
  } cases[] = {{0, 1.0f / 250.0f}, {kMouseControl, 1.0f / 6250.0f}};
  // Two pixels make one threshold. The first single pixel changes nothing but is remembered, the
  // second completes a step, and six more give three further steps, four in total. Control makes
  // each step 25 times finer.
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mModifiers);
    TSlider<float>& slider = FloatSlider(0.3f);
    Press(KnobX(0.3f), 59);
    EXPECT_EQ(slider.Cursor(), TCursor::kEmptyCursor);
    DragBy(1, 0, kMouseLeftHeld | testCase.mModifiers);
    EXPECT_EQ(mFloat.Value(), 0.3f) << "below the threshold";
    DragBy(1, 0, kMouseLeftHeld | testCase.mModifiers);
    EXPECT_NEAR(mFloat.Value(), 0.3f + testCase.mStep, 1e-6f);
    DragBy(6, 0, kMouseLeftHeld | testCase.mModifiers);
    EXPECT_NEAR(mFloat.Value(), 0.3f + 4 * testCase.mStep, 1e-6f) << "three thresholds at once";
    EXPECT_EQ(PointerInWindow().mY, 59) << "the pointer sits on the knob";
    ReleaseHere();
    EXPECT_EQ(slider.Cursor(), -1) << "the slider's own cursor is back";
    // Each pass places a new slider at the same spot on the same value, so the old one has to
    // leave the frame first.
    mFrame->RemoveChild(&slider);
  }
}

TEST_F(SliderTest, SmallIntRangesMoveOnePerThresholdAndOnePerEightWithControl) {
  SetWarpPreference(true);
  mInt.SetValue(8);
  mIntSlider = Place(new TSlider<int>(&mInt, {0, 16}, 0, 0), 10, 50);
  // This slider keeps its own size, so the press point comes from its track: 8 is the middle of 0
  // to 16.
  const int knob = mIntSlider->KnobTrackRect().mX + mIntSlider->KnobTrackRect().mWidth / 2;
  Press(knob, 59);
  DragBy(2, 0);
  EXPECT_EQ(mInt.Value(), 9);
  DragBy(4, 0);
  EXPECT_EQ(mInt.Value(), 11);
  // With Control a unit takes eight thresholds, or 16 pixels. Fifteen pixels fall short; the next
  // 16 bring the total to 31, enough for one unit but not for two.
  DragBy(15, 0, kMouseLeftHeld | kMouseControl);
  EXPECT_EQ(mInt.Value(), 11);
  DragBy(16, 0, kMouseLeftHeld | kMouseControl);
  EXPECT_EQ(mInt.Value(), 12);
  ReleaseHere();
}

TEST_F(SliderTest, ARefusedWarpCountsThePlainMovements) {
  SetWarpPreference(true);
  TValueDragWarp::SetWarpRefusedForTesting(true);
  TSlider<float>& slider = FloatSlider(0.3f);
  Press(KnobX(0.3f), 59);
  DragBy(2, 0);
  DragBy(2, 0);
  EXPECT_NEAR(mFloat.Value(), 0.3f + 2.0f / 250.0f, 1e-6f);
  // Without a warp the pointer really travels, so it ends 4 pixels from the press instead of back
  // on the knob.
  EXPECT_EQ(PointerInWindow(), TPointT<int>(KnobX(0.3f) + 4, 59));
  ReleaseHere();
  EXPECT_EQ(slider.Cursor(), -1);
}

TEST_F(SliderTest, ModeOneAndSnapToDefaultCatchRelativeDrags) {
  SetWarpPreference(true);
  const struct {
    int mMode;
    bool mSnapToDefault;
    float mStart;
    float mExpected;
  } cases[] = {
      {1, false, 0.497f, 0.5f},     // 0.501 is within 1/250 of the middle
      {0, false, 0.497f, 0.501f},   // no snap point
      {0, true, 0.245f, 0.25f},     // the default
      {1, true, 0.245f, 0.25f},
  };
  // Each drag is one threshold, 0.004. From 0.245 it reaches 0.249, which is within one step of
  // the default and is caught; the last row shows that mode 1 does not prevent this.
  for (const auto& testCase : cases) {
    TSlider<float>& slider = FloatSlider(testCase.mStart, testCase.mMode);
    slider.mSnapToDefault = testCase.mSnapToDefault;
    // KnobX drops the fraction, so 0.497 gives pixel 49 of the track, still well inside the knob.
    Press(KnobX(testCase.mStart), 59);
    DragBy(2, 0);
    EXPECT_NEAR(mFloat.Value(), testCase.mExpected, 1e-6f) << testCase.mMode << " " << testCase.mSnapToDefault;
    ReleaseHere();
    mFrame->RemoveChild(&slider);
  }
}

TEST_F(SliderTest, ADoubleClickResetsDuringAnAbsoluteDragOnly) {
  SetWarpPreference(false);
  TSlider<float>& slider = FloatSlider(0.5f);
  Press(KnobX(0.5f), 59);
  Drag(KnobX(0.7f), 59);
  // The handler is called directly while the button is still held from the press. No release
  // follows, because the reset has already given up the capture.
  slider.OnLeftDoubleClick(KnobX(0.7f), 59, kMouseLeftHeld);
  EXPECT_EQ(mFloat.Value(), 0.25f);
  EXPECT_EQ(MouseCaptureView(), nullptr) << "the reset ends the drag";

  SetWarpPreference(true);
  Press(KnobX(0.25f), 59);
  DragBy(4, 0);
  const float dragged = mFloat.Value();
  slider.OnLeftDoubleClick(KnobX(0.3f), 59, kMouseLeftHeld);
  EXPECT_EQ(mFloat.Value(), dragged) << "swallowed during a relative drag";
  // The ignored double click leaves the drag running, so this half still needs its release.
  EXPECT_TRUE(slider.HasMouseCapture());
  ReleaseHere();
}

TEST_F(SliderTest, ReturnToDefaultOnReleaseSpringsBack) {
  SetWarpPreference(false);
  TSlider<float>& slider = FloatSlider(0.5f);
  slider.mReturnToDefaultOnRelease = true;
  Press(KnobX(0.9f), 59);
  EXPECT_FLOAT_EQ(mFloat.Value(), 0.9f);
  Release(KnobX(0.9f), 59);
  EXPECT_EQ(mFloat.Value(), 0.25f);
  // The shown value is checked apart from the observable, since both have to return.
  EXPECT_EQ(slider.mShownValue.Value(), 0.25f);
}

TEST_F(SliderTest, TheArrowsStepAndTellTheEditHook) {
  struct TEditedSlider : TSlider<float> {
    using TSlider<float>::TSlider;
    void OnUserEdit(bool rightButton) override { mEdits.push_back(rightButton); }
    std::vector<bool> mEdits;
  };
  mFloat.SetValue(0.5f);
  TPtr<TEditedSlider> slider = Place(new TEditedSlider(&mFloat, {0.0f, 1.0f}, 0.0f, 0), 10, 50);
  const TPointT<int> up = CentreOf(*slider->ArrowPair()->IncrementArrow());
  const TPointT<int> down = CentreOf(*slider->ArrowPair()->DecrementArrow());
  Press(up.mX, up.mY);
  Release(up.mX, up.mY);
  EXPECT_FLOAT_EQ(mFloat.Value(), 0.51f);
  // The right button steps ten times as far: the left press added 0.01, this one takes off 0.1.
  // The hook runs once per press and receives false both times.
  RightPress(down.mX, down.mY);
  Release(down.mX, down.mY, kMouseRightUp);
  EXPECT_FLOAT_EQ(mFloat.Value(), 0.41f);
  EXPECT_EQ(slider->mEdits, (std::vector<bool>{false, false}));
}

TEST_F(SliderTest, HoverFollowsThePointerInsideTheSliderRectangle) {
  TPtr<TMiniSlider<float>> mini = Place(new TMiniSlider<float>(&mFloat, {0.0f, 1.0f}, 0.0f, 0), 10, 50);
  EXPECT_EQ(mini->Size(), TPointT<int>(60, 14));
  // The rectangle is inset by 4 pixels on every side of the 60 by 14 view, so (12, 51) lies in the
  // margin.
  EXPECT_EQ(mini->SliderRect(), TRectT<int>(14, 54, 52, 6));
  EXPECT_EQ(mini->KnobLength(), 6);
  mMouse->Move(30, 56);
  EXPECT_TRUE(mini->IsHovered());
  mMouse->Move(12, 51);
  EXPECT_FALSE(mini->IsHovered()) << "in the view but outside the slider rectangle";
  mMouse->Move(30, 56);
  // Hiding the view has to clear the hover without another mouse move.
  mini->SetVisible(false);
  EXPECT_FALSE(mini->IsHovered());
}

// ---- LED

TEST_F(SliderTest, TheLedRunsFromTheDarkBodyColourToTheSliderColour) {
  TPtr<TLedSliderView<float>> led = Place(new TLedSliderView<float>(&mFloat, {0.0f, 1.0f}, 0.0f, 0), 2, 2);
  EXPECT_EQ(led->Size(), TPointT<int>(12, 12));
  EXPECT_TRUE(led->IsVertical());
  EXPECT_EQ(led->FillColor(0.0f), TSkin::Current()->DarkBodyColor());
  EXPECT_EQ(led->FillColor(1.0f), mColours->mSlider.Value());

  mFloat.SetValue(0.0f);
  // The 16 by 16 canvas holds the whole LED, which covers pixels 2 to 13 both ways, so (8, 8)
  // samples its inside.
  const TPtr<TSurface> minimum = Canvas(16, 16);
  mFrame->DrawTree(*minimum);
  ExpectSurfaceMatchesGoldenImage(*minimum, "gui/LedSliderMinimum");
  mFloat.SetValue(1.0f);
  const TPtr<TSurface> maximum = Canvas(16, 16);
  mFrame->DrawTree(*maximum);
  ExpectSurfaceMatchesGoldenImage(*maximum, "gui/LedSliderMaximum");
  EXPECT_EQ(PixelAt(*maximum, 8, 8), mColours->mSlider.Value());
  EXPECT_EQ(PixelAt(*minimum, 8, 8), TSkin::Current()->DarkBodyColor());
}

TEST_F(SliderTest, TheLedIsDraggedUpAndDown) {
  SetWarpPreference(false);
  mFloat.SetValue(0.0f);
  TPtr<TLedSliderView<float>> led = Place(new TLedSliderView<float>(&mFloat, {0.0f, 1.0f}, 0.0f, 0), 20, 20);
  // Six pixels down a 12 pixel LED is about the middle. One pixel is worth roughly 0.08 here,
  // hence the wide tolerance. The top edge is the maximum.
  Press(26, 26);
  EXPECT_NEAR(mFloat.Value(), 0.5f, 0.1f) << "no knob: the press jumps";
  Drag(26, 20);
  EXPECT_FLOAT_EQ(mFloat.Value(), 1.0f);
  Release(26, 20);
}

}  // namespace
