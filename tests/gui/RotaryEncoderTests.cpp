// The rotary encoder: vertical turning against the threshold, fine turning, snapping, the
// double-click reset and the hidden pointer that wraps within the knob.

#include "gui/widgets/values/RotaryEncoder.h"

#include "tests/gui/support/ValueWidgetTestSupport.h"

namespace {

class RotaryEncoderTest : public ValueWidgetTest {
protected:
  void TearDown() override {
    // The fixture lets go of its knob before the base class takes down what the knob was placed
    // in.
    mKnob = nullptr;
    ValueWidgetTest::TearDown();
  }
  // Over 0..1, default 0.75, at (50, 100) sized 36 × 36.
  TRotaryEncoder<float>& Knob(float start, int mode = 0) {
    mValue.SetValue(start);
    mKnob = Place(new TRotaryEncoder<float>(&mValue, {0.0f, 1.0f}, 0.75f, mode), 50, 100);
    return *mKnob;
  }

  // The knob is built on the address of this value, so the value is declared first and destroyed
  // after mKnob.
  TObservableBaseType<float> mValue{0.0f};
  TPtr<TRotaryEncoder<float>> mKnob;
};

// The press is at the knob's centre and the drag goes 25 pixels up. The full range takes 250
// pixels, so that is 25 / 250 = 0.1; with Control held a pixel counts a 25th of that, which gives
// 0.004.
TEST_F(RotaryEncoderTest, TurningUpGainsAPixelsWorthOfTheRangePerPixel) {
  SetWarpPreference(false);
  const struct {
    int mModifiers;
    float mGain;
  } cases[] = {{0, 0.1f}, {kMouseControl, 0.004f}};
  for (const auto& testCase : cases) {
    TRotaryEncoder<float>& knob = Knob(0.2f);
    EXPECT_EQ(knob.Size(), TPointT<int>(36, 36));
    Press(68, 118);
    Drag(68, 93, kMouseLeftHeld | testCase.mModifiers);
    EXPECT_NEAR(mValue.Value(), 0.2f + testCase.mGain, 1e-6f);
    EXPECT_NEAR(knob.CurrentValue(), 0.2f + testCase.mGain, 1e-6f);
    Release(68, 93);
    // The next case places its knob on the same spot, so this one has to leave the frame first.
    // mKnob still holds it, which keeps the reference valid.
    mFrame->RemoveChild(&knob);
  }
}

TEST_F(RotaryEncoderTest, MovementsBelowTheThresholdAddUp) {
  SetWarpPreference(false);
  Knob(0.2f);
  Press(68, 118);
  Drag(68, 117);
  EXPECT_EQ(mValue.Value(), 0.2f);
  Drag(68, 116);
  EXPECT_NEAR(mValue.Value(), 0.2f + 2.0f / 250.0f, 1e-6f) << "measured from the press, not the last event";
  // One pixel back from the last applied position is below the threshold again, so the value
  // stays.
  Drag(68, 117);
  EXPECT_NEAR(mValue.Value(), 0.2f + 2.0f / 250.0f, 1e-6f);
  Release(68, 117);
}

TEST_F(RotaryEncoderTest, SnapPointsCatchTheValueWithinOneUnit) {
  SetWarpPreference(false);
  // Two pixels add 0.008, and one unit is 1 / 250 = 0.004. 0.494 becomes 0.502, which mode 1 pulls
  // to 0.5 and mode 0 leaves alone; 0.744 becomes 0.752, which the default of 0.75 catches when
  // mSnapToDefault is set.
  const struct {
    int mMode;
    bool mSnapToDefault;
    float mStart;
    float mExpected;
  } cases[] = {{1, false, 0.494f, 0.5f}, {0, false, 0.494f, 0.502f}, {0, true, 0.744f, 0.75f}};
  for (const auto& testCase : cases) {
    TRotaryEncoder<float>& knob = Knob(testCase.mStart, testCase.mMode);
    knob.mSnapToDefault = testCase.mSnapToDefault;
    Press(68, 118);
    Drag(68, 116);
    EXPECT_NEAR(mValue.Value(), testCase.mExpected, 1e-6f) << testCase.mMode;
    Release(68, 116);
    mFrame->RemoveChild(&knob);
  }
}

TEST_F(RotaryEncoderTest, ADoubleClickWithoutMovementResetsAfterADragItIsIgnored) {
  SetWarpPreference(false);
  TRotaryEncoder<float>& knob = Knob(0.2f);
  Press(68, 118);
  // The reset also ends the capture taken by the press, so no release follows here. After a real
  // drag the capture stays and the test has to release it.
  knob.OnLeftDoubleClick(68, 118, kMouseLeftHeld);
  EXPECT_EQ(mValue.Value(), 0.75f);
  EXPECT_EQ(MouseCaptureView(), nullptr);

  Press(68, 118);
  Drag(68, 108);
  const float turned = mValue.Value();
  knob.OnLeftDoubleClick(68, 108, kMouseLeftHeld);
  EXPECT_EQ(mValue.Value(), turned);
  EXPECT_TRUE(knob.HasMouseCapture());
  Release(68, 108);
}

TEST_F(RotaryEncoderTest, TheHiddenPointerWrapsWithinTheKnobAndComesBackAtThePress) {
  SetWarpPreference(true);
  TRotaryEncoder<float>& knob = Knob(0.0f);
  Press(68, 118);
  EXPECT_EQ(knob.Cursor(), TCursor::kEmptyCursor);
  // The knob covers y 100 to 136, so the fourth step from 118 would already leave it at 98. The 20
  // steps of 5 pixels still add up to 100.
  for (int i = 0; i < 20; ++i) {
    DragBy(0, -5);
    EXPECT_GE(PointerInWindow().mY, 100);
    EXPECT_LT(PointerInWindow().mY, 136);
  }
  EXPECT_NEAR(mValue.Value(), 100.0f / 250.0f, 1e-5f) << "every pixel counted across the wraps";
  ReleaseHere();
  EXPECT_EQ(PointerInWindow(), TPointT<int>(68, 118));
  EXPECT_EQ(knob.Cursor(), -1);
}

TEST_F(RotaryEncoderTest, ARefusedWarpCountsThePlainMovementsAndShowsTheCursorAgain) {
  SetWarpPreference(true);
  TValueDragWarp::SetWarpRefusedForTesting(true);
  TRotaryEncoder<float>& knob = Knob(0.0f);
  Press(68, 118);
  for (int i = 0; i < 10; ++i) {
    DragBy(0, -5);
  }
  EXPECT_NEAR(mValue.Value(), 50.0f / 250.0f, 1e-5f);
  EXPECT_EQ(PointerInWindow(), TPointT<int>(68, 68)) << "the pointer went where the hand moved it";
  ReleaseHere();
  EXPECT_EQ(knob.Cursor(), -1);
}

TEST_F(RotaryEncoderTest, HoverAndFraction) {
  TRotaryEncoder<float>& knob = Knob(0.25f);
  EXPECT_FLOAT_EQ(knob.Fraction(), 0.25f);
  mMouse->Move(60, 110);
  EXPECT_TRUE(knob.IsHovered());
  mMouse->Move(10, 10);
  EXPECT_FALSE(knob.IsHovered());
  knob.SetEnabled(false);
  mMouse->Move(60, 110);
  EXPECT_FALSE(knob.IsHovered()) << "a disabled knob is not hovered";

  // With equal limits the fraction would be 0 / 0; the knob answers 0 instead.
  TObservableBaseType<float> empty{3.0f};
  TPtr<TRotaryEncoder<float>> flat = new TRotaryEncoder<float>(&empty, {3.0f, 3.0f}, 3.0f, 0);
  EXPECT_EQ(flat->Fraction(), 0.0f) << "an empty range";
}

}  // namespace
