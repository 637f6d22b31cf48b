// Value draggers, value boxes and value fields: drag steps against the UI-scale threshold,
// snapping, warping, the arrows, typing, the layout and the look.

#include "gui/widgets/values/ValueBox.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueDragger.h"
#include "gui/widgets/values/ValueField.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"

namespace {

// Puts one dragger into the frame and drives it with pointer events. A press sets the reference
// point, and each step moves it to the place of the event that caused the step.
class ValueDraggerTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    // With warping off the pointer stays where it is dragged, so the tests can give positions
    // counted from the press. The tests of warping switch it on themselves.
    SetWarpPreference(false);
  }
  void TearDown() override {
    // The draggers are let go before the base fixture takes its own parts down.
    mFloatDragger = nullptr;
    mIntDragger = nullptr;
    ValueWidgetTest::TearDown();
  }
  // A float dragger over 0..100 with steps 1 and 10, at (20, 100) sized 60 × 18.
  TValueDragger<float>& FloatDragger(float start, int mode = 1) {
    mFloat.SetValue(start);
    auto* converter = new TValueConverter<float>({0.0f, 100.0f}, TString(), TString(), TString(u"%.2f"),
                                                 TString(u"%f"));
    converter->SetSteps(1.0f, 10.0f);
    // A repeated call replaces only the pointer held here. The frame keeps the earlier dragger, so
    // tests that make several take the old one out with RemoveChild() first, or two would lie on
    // the same spot.
    mFloatDragger = new TValueDragger<float>(&mFloat, {0.0f, 100.0f}, converter, mode);
    mFloatDragger->SetSize(60, 18);
    Place(mFloatDragger.Get(), 20, 100);
    mFloatDragger->mChangeNotification = TDelegate<void(bool)>(&mRecorder, &TValueWidgetRecorder::OnChange);
    return *mFloatDragger;
  }
  // Sets no steps, unlike the float version, so the integer tests run on the converter's own fine
  // step, which is 1.
  TValueDragger<int>& IntDragger(int start) {
    mInt.SetValue(start);
    auto* converter = new TValueConverter<int>({0, 100}, TString(), TString(), TString(u"%d"), TString(u"%d"));
    mIntDragger = new TValueDragger<int>(&mInt, {0, 100}, converter, 1);
    mIntDragger->SetSize(60, 18);
    Place(mIntDragger.Get(), 20, 100);
    return *mIntDragger;
  }

  // The observables are declared before the draggers that point at them, so they are destroyed
  // after them.
  TObservableBaseType<float> mFloat{0.0f};
  TObservableBaseType<int> mInt{0};
  TPtr<TValueDragger<float>> mFloatDragger;
  TPtr<TValueDragger<int>> mIntDragger;
  TValueWidgetRecorder mRecorder;
};

// With a threshold of 2 the press is at y 110: a drag to 108 does nothing, and 107 gives 21. The
// jump to 57 gives only 22, and 60, three pixels back down from 57, gives 21 again. Upwards means
// a smaller y.
TEST_F(ValueDraggerTest, ExactlyTheThresholdDoesNothingOnePixelMoreGivesOneStep) {
  const struct {
    TGraphPort::TScaleFactor mFactor;
    int mThreshold;
  } cases[] = {{TGraphPort::kScale100, 2}, {TGraphPort::kScale150, 3}, {TGraphPort::kScale200, 4}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mThreshold);
    SetScale(testCase.mFactor);
    TValueDragger<float>& dragger = FloatDragger(20.0f);
    Press(30, 110);
    Drag(30, 110 - testCase.mThreshold);
    EXPECT_EQ(dragger.CurrentValue(), 20.0f);
    Drag(30, 110 - testCase.mThreshold - 1);
    EXPECT_EQ(dragger.CurrentValue(), 21.0f);
    EXPECT_EQ(mFloat.Value(), 21.0f) << "the model follows each step";
    // A far move still gives one step only; then measured from there, down.
    Drag(30, 110 - testCase.mThreshold - 1 - 50);
    EXPECT_EQ(dragger.CurrentValue(), 22.0f);
    Drag(30, 110 - testCase.mThreshold - 1 - 50 + testCase.mThreshold + 1);
    EXPECT_EQ(dragger.CurrentValue(), 21.0f);
    Release(30, 60);
    mFrame->RemoveChild(&dragger);
  }
}

TEST_F(ValueDraggerTest, ControlStepsATenthOnFloatsAndNeedsEightTimesTheDistanceOnInts) {
  TValueDragger<float>& floats = FloatDragger(20.0f);
  Press(30, 110);
  // Three pixels are beyond the threshold of 2, and Control turns the step of 1 into 0.1. An
  // integer has no tenth, so there the step stays 1 and the distance grows instead, to 2 * 8 = 16
  // pixels.
  Drag(30, 107, kMouseLeftHeld | kMouseControl);
  EXPECT_FLOAT_EQ(floats.CurrentValue(), 20.1f);
  Release(30, 107);
  mFrame->RemoveChild(&floats);

  TValueDragger<int>& ints = IntDragger(20);
  Press(30, 110);
  Drag(30, 110 - 16, kMouseLeftHeld | kMouseControl);
  EXPECT_EQ(ints.CurrentValue(), 20) << "8 × 2 pixels is not beyond the threshold";
  Drag(30, 110 - 17, kMouseLeftHeld | kMouseControl);
  EXPECT_EQ(ints.CurrentValue(), 21);
  // Counted from y 93, where the last step happened, 90 is three pixels on. That is enough for the
  // plain threshold but far below the 16 of Control.
  Drag(30, 110 - 20, kMouseLeftHeld);
  EXPECT_EQ(ints.CurrentValue(), 22) << "without Control the plain threshold";
  Release(30, 90);
}

TEST_F(ValueDraggerTest, TheRightButtonStepsCoarselyAndTellsTheNotification) {
  TValueDragger<float>& dragger = FloatDragger(20.0f);
  RightPress(30, 110);
  // Ten pixels still make one step, and the right button makes it the coarse one of 10, so 20
  // becomes 30.
  Drag(30, 100, kMouseRightHeld);
  EXPECT_EQ(dragger.CurrentValue(), 30.0f);
  Release(30, 100, kMouseRightUp);
  ASSERT_FALSE(mRecorder.mFlags.empty());
  // The flag is true for the right button, and the first call has to carry it already, not just
  // those that follow a step.
  EXPECT_TRUE(mRecorder.mFlags.front()) << "at the capture's start";
  EXPECT_TRUE(mRecorder.mFlags.back());
}

TEST_F(ValueDraggerTest, AStepLandingWithinHalfAStepOfTheMiddleSnapsOntoItBothWays) {
  // Steps of 10: within 5 of the middle, the minimum or the maximum a step snaps onto it.
  const struct {
    float mStart;
    bool mUp;
    float mExpected;
  } cases[] = {{40.6f, true, 50.0f}, {59.4f, false, 50.0f}, {30.0f, true, 40.0f}, {13.0f, false, 0.0f},
               {87.0f, true, 100.0f}};
  // 40.6 + 10 = 50.6 and 59.4 - 10 = 49.4 both lie 0.6 from the middle and become 50. 30 + 10 = 40
  // is 10 away from it and stays. 13 - 10 = 3 is pulled to the minimum 0, and 87 + 10 = 97 to the
  // maximum 100.
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mStart);
    TValueDragger<float>& dragger = FloatDragger(testCase.mStart);
    // The converter from FloatDragger() steps by 1, which would narrow the snapping to half a
    // unit, so one with steps of 10 replaces it before the press.
    dragger.SetValueConverter([] {
      auto* converter = new TValueConverter<float>({0.0f, 100.0f}, TString(), TString(), TString(u"%.2f"),
                                                   TString(u"%f"));
      converter->SetSteps(10.0f, 20.0f);
      return converter;
    }());
    Press(30, 110);
    Drag(30, testCase.mUp ? 107 : 113);
    EXPECT_NEAR(dragger.CurrentValue(), testCase.mExpected, 1e-4f);
    Release(30, 110);
    mFrame->RemoveChild(&dragger);
  }
}

TEST_F(ValueDraggerTest, WarpingHidesTheCursorKeepsThePointerAtThePressAndShowsItAgain) {
  SetWarpPreference(true);
  TValueDragger<float>& dragger = FloatDragger(20.0f);
  EXPECT_EQ(dragger.Cursor(), 11);
  Press(30, 110);
  EXPECT_EQ(dragger.Cursor(), TCursor::kEmptyCursor);
  for (int i = 0; i < 5; ++i) {
    // Since the pointer is put back to the press, each movement of 3 pixels passes the threshold
    // on its own: five of them give 20 + 5 = 25.
    DragBy(0, -3);
    EXPECT_EQ(PointerInWindow(), TPointT<int>(30, 110)) << "the pointer goes back after every step";
  }
  EXPECT_EQ(dragger.CurrentValue(), 25.0f);
  ReleaseHere();
  EXPECT_EQ(dragger.Cursor(), 11);
  EXPECT_EQ(PointerInWindow(), TPointT<int>(30, 110));
}

TEST_F(ValueDraggerTest, ARefusedWarpMeasuresPlainDeltasAndStillShowsTheCursorAgain) {
  SetWarpPreference(true);
  TValueDragWarp::SetWarpRefusedForTesting(true);
  TValueDragger<float>& dragger = FloatDragger(20.0f);
  Press(30, 110);
  // The pointer goes from 110 to 107 and the value to 21. The next movement ends at 106, one pixel
  // from the last step, and does nothing, although it is 4 pixels from the press. At 104 the
  // distance from 107 is 3, which gives 22.
  DragBy(0, -3);
  DragBy(0, -1);
  EXPECT_EQ(dragger.CurrentValue(), 21.0f) << "the second movement counts from the first, not from the press";
  DragBy(0, -2);
  EXPECT_EQ(dragger.CurrentValue(), 22.0f);
  EXPECT_EQ(PointerInWindow(), TPointT<int>(30, 104)) << "the pointer went where the hand moved it";
  ReleaseHere();
  EXPECT_EQ(dragger.Cursor(), 11);
}

TEST_F(ValueDraggerTest, TheWheelStepsByTheUpStepBothWays) {
  TValueDragger<float>& dragger = FloatDragger(20.0f);
  // The wheel needs no press before it. The value runs 20, 21, 20, 19.
  Wheel(30, 110, kMouseWheelUp);
  EXPECT_EQ(mFloat.Value(), 21.0f);
  Wheel(30, 110, kMouseWheelDown);
  Wheel(30, 110, kMouseWheelDown);
  EXPECT_EQ(mFloat.Value(), 19.0f);
  dragger.SetEnabled(false);
  Wheel(30, 110, kMouseWheelUp);
  EXPECT_EQ(mFloat.Value(), 19.0f) << "disabled";
}

TEST_F(ValueDraggerTest, TypingSetsTheParsedValueAndEmptyOrRejectedTextChangesNothing) {
  TValueDragger<float>& dragger = FloatDragger(20.0f);
  dragger.mEditNotification = TDelegate<void()>(&mRecorder, &TValueWidgetRecorder::OnEdit);
  // The cases build on each other: the empty text and "abc" are expected to leave the 42.5 of the
  // first case in place. "500" parses but lies above the range, so it is limited to 100.
  const struct {
    const char16_t* mText;
    float mExpected;
  } cases[] = {{u"42.5", 42.5f}, {u"", 42.5f}, {u"abc", 42.5f}, {u"500", 100.0f}};
  int edits = 0;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(TString(testCase.mText).ToStdString(TString::kEncodingUtf8)));
    DoubleClick(30, 110);
    ASSERT_NE(dragger.Editor(), nullptr);
    EXPECT_TRUE(dragger.IsEditing());
    EXPECT_FALSE(dragger.HasMouseCapture()) << "the editor takes the clicks";
    // The notification comes once when the editor opens and once when it closes, so the count
    // grows by two in each pass, even when the text is rejected.
    EXPECT_EQ(mRecorder.mEdits, ++edits);
    dragger.Editor()->SetText(TString(testCase.mText));
    dragger.Editor()->EndEditing();
    EXPECT_EQ(dragger.Editor(), nullptr);
    // The editor is a child of the dragger while it is open, so the end of typing has to remove it
    // from the tree as well as clear Editor().
    EXPECT_EQ(dragger.ChildCount(), 0);
    EXPECT_EQ(mRecorder.mEdits, ++edits);
    EXPECT_EQ(mFloat.Value(), testCase.mExpected);
  }
}

TEST_F(ValueDraggerTest, ModesDecideWhatStartsTyping) {
  // Mode 0 never opens the editor, modes 1 and 3 open it on a double click, and mode 2 on the
  // first press. Modes 1 and 3 differ here only in the cursor, 11 against -1.
  const struct {
    int mMode;
    bool mSingleClickTypes;
    bool mDoubleClickTypes;
    int mCursor;
  } cases[] = {{0, false, false, -1}, {1, false, true, 11}, {2, true, true, 10}, {3, false, true, -1}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mMode);
    TValueDragger<float>& dragger = FloatDragger(20.0f, testCase.mMode);
    EXPECT_EQ(dragger.Cursor(), testCase.mCursor);
    Press(30, 110);
    EXPECT_EQ(dragger.Editor() != nullptr, testCase.mSingleClickTypes);
    // In mode 2 the press has opened the editor already, so the double click is tried, and its
    // column compared, only for the other modes.
    if (!dragger.Editor()) {
      Release(30, 110);
      DoubleClick(30, 110);
      EXPECT_EQ(dragger.Editor() != nullptr, testCase.mDoubleClickTypes);
    }
    // An open editor is closed before the dragger is disabled and taken out of the frame.
    if (dragger.Editor()) {
      dragger.Editor()->EndEditing();
    }
    Release(30, 110);
    dragger.SetEnabled(false);
    EXPECT_EQ(dragger.Cursor(), -1) << "no cursor while disabled";
    mFrame->RemoveChild(&dragger);
  }
}

TEST_F(ValueDraggerTest, ADraggerWhoseValueDiedSetsNothing) {
  // Allocated here and not taken from the fixture, whose mFloat lives as long as the test, so that
  // it can die before the dragger does.
  auto* value = new TObservableBaseType<float>(20.0f);
  auto* converter = new TValueConverter<float>({0.0f, 100.0f}, TString(), TString(), TString(u"%.2f"), TString(u"%f"));
  TPtr<TValueDragger<float>> dragger = new TValueDragger<float>(value, {0.0f, 100.0f}, converter, 1);
  dragger->SetSize(60, 18);
  Place(dragger.Get(), 20, 100);
  // From here on the dragger must know that its value is gone: Value() gives null and
  // CurrentValue() gives 0. A raw pointer kept by the dragger would be read after its object's end
  // in the drag below.
  delete value;
  Press(30, 110);
  Drag(30, 100);
  Release(30, 100);
  EXPECT_EQ(dragger->Value(), nullptr);
  EXPECT_EQ(dragger->CurrentValue(), 0.0f);
}

// ---- value boxes

class ValueBoxTest : public ValueWidgetTest {
protected:
  // The boxes point at mFloat and mInt and are let go before the base fixture's own TearDown.
  void TearDown() override {
    mBox = nullptr;
    mIntBox = nullptr;
    ValueWidgetTest::TearDown();
  }
  // Makes a full click at the arrow's centre. The left button asks for a fine step and the right
  // one for a coarse step.
  void ClickArrow(TView* arrow, bool right) {
    const TPointT<int> at = CentreOf(*arrow);
    if (right) {
      RightPress(at.mX, at.mY);
      Release(at.mX, at.mY, kMouseRightUp);
    } else {
      Press(at.mX, at.mY);
      Release(at.mX, at.mY);
    }
  }

  TObservableBaseType<float> mFloat{0.0f};
  TObservableBaseType<int> mInt{0};
  TPtr<TValueBox<float>> mBox;
  TPtr<TValueBox<int>> mIntBox;
  TValueWidgetRecorder mRecorder;
};

TEST_F(ValueBoxTest, ArrowsStepFinelyOrCoarselyWithinTheRange) {
  mFloat.SetValue(50.0f);
  mBox = Place(new TValueBox<float>(&mFloat, {0.0f, 100.0f}), 10, 10);
  mBox->mStepNotification = TDelegate<void(int)>(&mRecorder, &TValueWidgetRecorder::OnStep);
  TView* up = mBox->ArrowPair()->IncrementArrow();
  TView* down = mBox->ArrowPair()->DecrementArrow();
  const struct {
    TView* mArrow;
    bool mRight;
    float mExpected;
    int mCode;
  } cases[] = {{up, false, 51.0f, 0}, {up, true, 61.0f, 1}, {down, false, 60.0f, 2}, {down, true, 50.0f, 3}};
  // The value carries on from case to case: 50 + 1 = 51, 51 + 10 = 61, 61 - 1 = 60, 60 - 10 = 50.
  // The notified code is 0 or 1 for the fine or coarse step up, and 2 or 3 for the same steps
  // down.
  for (const auto& testCase : cases) {
    ClickArrow(testCase.mArrow, testCase.mRight);
    EXPECT_EQ(mFloat.Value(), testCase.mExpected);
    EXPECT_EQ(mRecorder.mSteps.back(), testCase.mCode);
  }
  // 95 + 10 would be 105, so the step is cut to the maximum. The second click starts at the
  // maximum and has to stay there.
  mFloat.SetValue(95.0f);
  ClickArrow(up, true);
  EXPECT_EQ(mFloat.Value(), 100.0f) << "a coarse step never passes the maximum";
  ClickArrow(up, true);
  EXPECT_EQ(mFloat.Value(), 100.0f);
}

TEST_F(ValueBoxTest, HexadecimalIntBoxesShowAndReadHex) {
  mInt.SetValue(10);
  // The last argument chooses the notation: 0 gives hexadecimal, and the 1 further down gives
  // decimal.
  mIntBox = Place(new TValueBox<int>(&mInt, {0, 255}, 0), 10, 10);
  EXPECT_EQ(mIntBox->ValueConverter()->ValueToString(mInt.Value(), mIntBox->Range()), TString(u"0A"));
  // The answer is the size of the step, not the new value. It is 16 here, which raises the higher
  // hexadecimal digit by one, and 10 for the decimal box.
  EXPECT_EQ(mIntBox->ValueConverter()->LargeStepUp(10, mIntBox->Range()), 16);
  const TPointT<int> at = CentreOf(*mIntBox->Dragger());
  DoubleClick(at.mX, at.mY);
  ASSERT_NE(mIntBox->Dragger()->Editor(), nullptr);
  EXPECT_EQ(mIntBox->Dragger()->Editor()->Text(), TString(u"0A"));
  // Small letters are read too: ff is 15 * 16 + 15 = 255, the end of the range, while the display
  // uses capitals.
  mIntBox->Dragger()->Editor()->SetText(TString(u"ff"));
  mIntBox->Dragger()->Editor()->EndEditing();
  EXPECT_EQ(mInt.Value(), 255);

  TPtr<TValueBox<int>> decimal = new TValueBox<int>(&mInt, {0, 255}, 1);
  EXPECT_EQ(decimal->ValueConverter()->ValueToString(10, decimal->Range()), TString(u"10"));
  EXPECT_EQ(decimal->ValueConverter()->LargeStepUp(10, decimal->Range()), 10);
}

TEST_F(ValueBoxTest, ANarrowBoxPutsTheArrowsUnderTheText) {
  mBox = Place(new TValueBox<float>(&mFloat, {0.0f, 1.0f}), 10, 10);
  const struct {
    int mWidth, mHeight;
    TRectT<int> mArrows, mDragger;
  } cases[] = {
      {60, 18, {1, 0, 27, 18}, {28, 1, 31, 16}},
      {45, 18, {1, 0, 27, 18}, {28, 1, 16, 16}},  // 45 - 27 = 18 is not narrower than the height
      {44, 18, {8, 0, 27, 14}, {1, 1, 42, 2}},
      {40, 36, {6, 18, 27, 14}, {1, 1, 38, 20}},
  };
  // The arrows are 27 wide. Beside the text the dragger starts at 1 + 27 = 28 and is 60 - 28 - 1 =
  // 31 wide. At 44 x 18 only 44 - 27 = 17 would be left, less than the height, so the layout
  // changes: the arrows are centred at (44 - 27) / 2 = 8, and the dragger gets the width less 2.
  // For 40 x 36 that is x 6 for the arrows and a dragger width of 38.
  for (const auto& testCase : cases) {
    mBox->SetSize(testCase.mWidth, testCase.mHeight);
    const TView& arrows = *mBox->ArrowPair();
    const TView& dragger = *mBox->Dragger();
    EXPECT_EQ(TRectT<int>(arrows.Position().mX, arrows.Position().mY, arrows.Width(), arrows.Height()),
              testCase.mArrows)
        << testCase.mWidth << " x " << testCase.mHeight;
    EXPECT_EQ(TRectT<int>(dragger.Position().mX, dragger.Position().mY, dragger.Width(), dragger.Height()),
              testCase.mDragger);
  }
  mBox->ArrowPair()->SetVisible(false);
  // The new size makes the box lay itself out again. Without visible arrows the dragger fills it
  // except for one pixel on each side: 60 - 2 = 58 and 18 - 2 = 16.
  mBox->SetSize(60, 18);
  EXPECT_EQ(mBox->Dragger()->Position(), TPointT<int>(1, 1));
  EXPECT_EQ(mBox->Dragger()->Size(), TPointT<int>(58, 16));
}

TEST_F(ValueBoxTest, DragsOfTheDraggerReachTheEditHookAndTheBoxShowsTheDragValue) {
  // Overrides the box's hook and keeps the coarse flag of each call, so the test sees edits that
  // start in the dragger, a child of the box.
  struct TEditedBox : TValueBox<float> {
    using TValueBox<float>::TValueBox;
    void OnValueEdited(bool coarse) override { mEdits.push_back(coarse); }
    std::vector<bool> mEdits;
  };
  SetWarpPreference(false);
  mFloat.SetValue(50.0f);
  TPtr<TEditedBox> box = Place(new TEditedBox(&mFloat, {0.0f, 100.0f}), 10, 10);
  const TPointT<int> at = CentreOf(*box->Dragger());
  Press(at.mX, at.mY);
  Drag(at.mX, at.mY - 3);
  // Read while the button is still down, so the box has to show the value of the running drag: 50
  // + 1.
  EXPECT_EQ(box->CurrentValue(), 51.0f);
  Release(at.mX, at.mY - 3);
  // The hook runs more often than the value steps: three pixels make one step, yet at least two
  // calls are expected. The left button leaves the flag false.
  ASSERT_GE(box->mEdits.size(), 2u);
  EXPECT_FALSE(box->mEdits.back());
}

TEST_F(ValueBoxTest, AConverterOfItsOwnReachesTheDragger) {
  mBox = Place(new TValueBox<float>(&mFloat, {0.0f, 1.0f}), 10, 10);
  TPtr<TValueConverter<float>> converter =
      new TValueConverter<float>({0.0f, 100.0f}, TString(u"%"), TString(), TString(u"%.1f"), TString(u"%f"));
  mBox->SetValueConverter(converter.Get());
  EXPECT_EQ(mBox->ValueConverter(), converter.Get());
  // Comparing pointers shows that box and dragger share one converter object, so the text and the
  // steps of the two cannot drift apart.
  EXPECT_EQ(mBox->Dragger()->ValueConverter(), converter.Get());
}

TEST_F(ValueBoxTest, FindValueDraggerAtSearchesTheTree) {
  mBox = Place(new TValueBox<float>(&mFloat, {0.0f, 1.0f}), 10, 10);
  EXPECT_EQ(FindValueDraggerAt(mFrame.Get(), CentreOf(*mBox->Dragger())), mBox->Dragger());
  EXPECT_EQ(FindValueDraggerAt(mFrame.Get(), {300, 200}), nullptr);
  // The arrows belong to the same box, but a point on them is not on the dragger, so the search
  // finds nothing there.
  EXPECT_EQ(FindValueDraggerAt(mFrame.Get(), CentreOf(*mBox->ArrowPair())), nullptr);
}

TEST_F(ValueBoxTest, LooksEnabledAndDisabled) {
  mFloat.SetValue(42.0f);
  mBox = Place(new TValueBox<float>(&mFloat, {0.0f, 100.0f}), 2, 2);
  TPtr<TValueBox<float>> flat = Place(new TValueBox<float>(&mFloat, {0.0f, 100.0f}), 2, 22);
  // The second box has other font and text styles, so each picture covers two looks at once.
  flat->mFontStyle = 0;
  flat->mTextStyle = 2;
  const TPtr<TSurface> enabled = Canvas(64, 42);
  mFrame->DrawTree(*enabled);
  ExpectSurfaceMatchesGoldenImage(*enabled, "gui/ValueBoxEnabled", "font roles 4 and 0 (DejaVu)");
  mBox->SetEnabled(false);
  flat->SetEnabled(false);
  // A fresh canvas, so nothing drawn for the enabled picture can show through in the disabled one.
  const TPtr<TSurface> disabled = Canvas(64, 42);
  mFrame->DrawTree(*disabled);
  ExpectSurfaceMatchesGoldenImage(*disabled, "gui/ValueBoxDisabled", "font roles 4 and 0 (DejaVu)");
}

// ---- value fields

TEST_F(ValueBoxTest, AValueFieldShowsTheValueAndNothingWhileTyping) {
  mFloat.SetValue(0.25f);
  // The value runs over 0..1 and its text over 0..100: 0.25 shows as 25.0 %, and a typed 75 is
  // stored as 0.75.
  auto* converter = new TValueConverter<float>({0.0f, 100.0f}, TString(u"%"), TString(), TString(u"%.1f"), TString(u"%f"));
  TPtr<TValueField<float>> field = Place(new TValueField<float>(&mFloat, {0.0f, 1.0f}, converter, 1), 10, 10);
  field->mEditNotification = TDelegate<void()>(&mRecorder, &TValueWidgetRecorder::OnEdit);
  EXPECT_EQ(field->Size(), TPointT<int>(60, 18));
  EXPECT_EQ(field->Background()->Style(), 27);
  EXPECT_EQ(field->Background()->Text(), TString(u"25.0 %"));
  // Written straight into the observable, past the field, so the text can change only if the field
  // listens to its value.
  mFloat.SetValue(0.5f);
  EXPECT_EQ(field->Background()->Text(), TString(u"50.0 %"));

  const TPointT<int> at = CentreOf(*field);
  DoubleClick(at.mX, at.mY);
  ASSERT_TRUE(field->IsEditing());
  // The background's text is emptied while the editor is open, or the old value would stand behind
  // the typed one.
  EXPECT_EQ(field->Background()->Text(), TString());
  EXPECT_EQ(mRecorder.mEdits, 1);
  field->Dragger()->Editor()->SetText(TString(u"75"));
  field->Dragger()->Editor()->EndEditing();
  EXPECT_FALSE(field->IsEditing());
  EXPECT_EQ(mFloat.Value(), 0.75f);
  EXPECT_EQ(field->Background()->Text(), TString(u"75.0 %"));
  EXPECT_EQ(mRecorder.mEdits, 2);

  // The field has to pass its size on to both parts, and below also its enabled state to the
  // dragger.
  field->SetSize(80, 20);
  EXPECT_EQ(field->Dragger()->Size(), TPointT<int>(80, 20));
  EXPECT_EQ(field->Background()->Size(), TPointT<int>(80, 20));
  field->SetEnabled(false);
  EXPECT_FALSE(field->Dragger()->IsEnabled());
}

}  // namespace
