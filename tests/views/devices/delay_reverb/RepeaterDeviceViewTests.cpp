/*
 * Sends mouse gestures to the repeater's pad and checks the mode and divisor they write, the edits
 * they report and the undo steps they leave. The pad tests place the pad alone at a fixed point in
 * the window; the later tests show the whole device view and check its texts, its switches and how
 * the pad and the mode buttons agree. Rows of the pad stand for modes 1 to 4 with 0 as off, and
 * columns stand for eighths of the divisor. A gesture has to be opened before the press and closed
 * after the release for its changes to form one undo step. What a release does depends on Hold, so
 * most tests set it first.
 */
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/delay_reverb/RepeaterDevicePadView.h"
#include "views/devices/delay_reverb/RepeaterDeviceView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pad's upper left corner lies at (10, 20) in the window, hence the 10 + x and 20 + y
// throughout. A cell is 36 pixels wide and 28 high, so pad point (100, 70) is column 2, row 2.
class RepeaterPadTest : public GraphTest {
protected:
  void SetUp() override {
    GraphTest::SetUp();
    mRepeater = &NewEffect<TRepeaterDevice>();
    mPad = &PlaceGraph(new TRepeaterDevicePadView(mRepeater), TRepeaterDeviceView::kPadWidth,
                       TRepeaterDeviceView::kPadHeight);
  }
  void TearDown() override {
    // The preferences are a single shared object that outlives the test. If the MIDI mapping mode
    // stayed on, the pad would ignore the presses of the tests that follow.
    TBaseViewsPrefs::Instance()->mMappingFrameMode.SetValue(TBaseViewsPrefs::kMappingModeNone);
    GraphTest::TearDown();
  }
  void SetHold(bool on) {
    mRepeater->mHold.SetValue(on);
    // Emptied so that the undo checks count only the gestures made afterwards.
    mSong->ClearUndoHistory();
  }
  // A press at the pad point, the pointer on it, opening the gesture.
  void PressPad(int x, int y, int modifiers = 0) {
    // The simulated pointer is moved first and the press is sent from its position. The drag logic
    // compares the real pointer with the dot, so the two have to start at the same point.
    mPointer.mPosition = {10 + x, 20 + y};
    LetTimePass();
    BeginGesture();
    Press(mPointer.mPosition.mX, mPointer.mPosition.mY, modifiers);
  }
  float Mode() const { return mRepeater->Mode().mValue.Value(); }
  float Divisor() const { return mRepeater->Divisor().mValue.Value(); }
  // One edit can carry several parameters. Two names from one index mean that mode and divisor
  // were reported together, not one after the other.
  std::vector<std::string> EditedNames(size_t index) const {
    std::vector<std::string> names;
    for (TFilterDeviceParameter* parameter : mEdits.at(index).mParameters) {
      names.push_back(Text(parameter->DisplayName().Value()));
    }
    return names;
  }

  TRepeaterDevice* mRepeater = nullptr;
  TRepeaterDevicePadView* mPad = nullptr;
};

TEST_F(RepeaterPadTest, APressSetsTheModeOfTheRowAndTheDivisorOfTheColumn) {
  struct TCase {
    int mX, mY;
    float mMode, mDivisor;
    TPointT<int> mCell;
  };
  // In the cell rows the mode is the row plus 1 and the divisor is the column over 8: (100, 70)
  // gives row 2 and column 2, so mode 3 and 2 / 8 = 0.25. The Free strip on top is continuous
  // instead. It starts at 0 half a cell in and ends at 0.875.
  const TCase cases[] = {
      {100, 70, 3.0f, 0.25f, {2, 2}},   // the cell "1/4T"
      {18, 10, 1.0f, 0.0f, {0, 0}},     // half a cell into the Free strip
      {287, 10, 1.0f, 0.875f, {7, 0}},  // the strip's right end stops at the last column
      {287, 110, 4.0f, 0.875f, {7, 3}},
      {0, 40, 2.0f, 0.0f, {0, 1}},
  };
  SetHold(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mX) + ", " + std::to_string(c.mY));
    // Off and 0.5 differ from what each case expects, so a press that failed to write either value
    // cannot pass.
    mRepeater->Mode().mValue.SetValue(0.0f);
    mRepeater->Divisor().mValue.SetValue(0.5f);
    mSong->ClearUndoHistory();
    mEdits.clear();
    PressPad(c.mX, c.mY);
    EXPECT_EQ(Mode(), c.mMode);
    EXPECT_EQ(Divisor(), c.mDivisor);
    EXPECT_EQ(mPad->ActiveCell(), c.mCell);
    ASSERT_EQ(mEdits.size(), 1u);
    EXPECT_EQ(EditedNames(0), (std::vector<std::string>{"Mode", "Divisor"}));
    LetGo();
    EXPECT_EQ(Mode(), c.mMode) << "Hold keeps the cell";
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(Mode(), 0.0f);
    EXPECT_EQ(Divisor(), 0.5f);
    EXPECT_FALSE(mSong->CanUndo()) << "one step per gesture";
  }
  // The column is the power of two and the row adds the suffix: column 2 is 2^2 = 4 with T for
  // triplet, column 7 is 2^7 = 128 with D for dotted.
  EXPECT_EQ(Text(TRepeaterDevicePadView::CellLabel(2, 2)), "1/4T");
  EXPECT_EQ(Text(TRepeaterDevicePadView::CellLabel(7, 3)), "1/128D");
}

TEST_F(RepeaterPadTest, WithoutHoldTheReleaseSwitchesTheRepeaterOff) {
  SetHold(false);
  PressPad(100, 70);
  EXPECT_EQ(Mode(), 3.0f);
  LetGo();
  EXPECT_EQ(Mode(), 0.0f);
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{-1, -1}));
  // Letting go resets the mode only. The divisor keeps the value of the cell that was pressed.
  EXPECT_EQ(Divisor(), 0.25f);
  // Press and release belong to one gesture, so a single undo brings back the divisor a new device
  // starts with and leaves nothing further to undo.
  mSong->Undo();
  EXPECT_EQ(Divisor(), 0.5f);
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(RepeaterPadTest, WithHoldACellLatchesUntilItIsPressedAgain) {
  SetHold(true);
  // 154 / 36 is column 4, so the divisor is 4 / 8 = 0.5; 38 / 28 is row 1, so the mode is 2.
  const int x = 4 * 36 + 10;  // the cell "1/16" of the Even row
  const int y = 28 + 10;
  PressPad(x, y);
  LetGo();
  EXPECT_EQ(Mode(), 2.0f);
  EXPECT_EQ(Divisor(), 0.5f);
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{4, 1}));

  mEdits.clear();
  PressPad(x, y);
  EXPECT_EQ(Mode(), 0.0f) << "the latched cell again switches off";
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{-1, -1}));
  ASSERT_EQ(mEdits.size(), 1u);
  // Switching off reports the mode alone, since the divisor is not touched.
  EXPECT_EQ(EditedNames(0), std::vector<std::string>{"Mode"});
  // The release that ends the switching-off press must not latch the cell again.
  LetGo();
  EXPECT_EQ(Mode(), 0.0f);

  PressPad(x, y);
  LetGo();
  // Pad point (77, 89) is column 2, row 3, which gives mode 4 and divisor 0.25.
  PressPad(2 * 36 + 5, 3 * 28 + 5);
  LetGo();
  EXPECT_EQ(Mode(), 4.0f) << "another cell latches instead";
  EXPECT_EQ(Divisor(), 0.25f);
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{2, 3}));

  // From here on highlight and mode disagree: a mode other than 0 does not imply an active cell
  // once Hold has been turned off.
  mRepeater->mHold.SetValue(false);
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{-1, -1})) << "Hold off clears the highlight";
  EXPECT_EQ(Mode(), 4.0f) << "and leaves the mode";
}

TEST_F(RepeaterPadTest, TheDotFollowsThePointerAtMostTenPixelsAStepAndStaysOnThePad) {
  SetHold(false);
  PressPad(100, 70);
  EXPECT_EQ(mPointer.mShapes, std::vector<int>{TDragPointer::kHiddenShape});
  EXPECT_TRUE(mPad->PointerHidden());
  // The dot goes from 100 to 110 while the real pointer goes to 140. The next move of 5 takes both
  // to 115, so no second warp is needed.
  MovePointer(40, 0);
  EXPECT_EQ(mPad->VirtualPointer().mX, 110.0f) << "one step counts at most 10 pixels";
  ASSERT_EQ(mPointer.mWarps.size(), 1u) << "the pointer, 30 pixels off the dot, is pulled back";
  EXPECT_EQ(mPointer.mWarps[0], (TPointT<int>{10 + 110, 20 + 70}));
  MovePointer(5, 0);
  EXPECT_EQ(mPointer.mWarps.size(), 1u) << "a pointer close to the dot stays";

  // The step is cut to 10 first and then divided by ten, so the dot moves 1 pixel, from 115 to
  // 116. Dividing first would have moved it by 4.
  MovePointer(40, 0, kControl);
  EXPECT_FLOAT_EQ(mPad->VirtualPointer().mX, 116.0f) << "Control moves a tenth of a clamped step";
  MovePointer(10, 25, kShift);
  EXPECT_FLOAT_EQ(mPad->VirtualPointer().mY, 70.0f) << "Shift keeps the row";
  EXPECT_FLOAT_EQ(mPad->VirtualPointer().mX, 126.0f);
  EXPECT_EQ(Mode(), 3.0f);
  // 126 / 36 is column 3, and 3 / 8 = 0.375. With y held at 70 the row stays 2 and the mode 3.
  EXPECT_EQ(Divisor(), 0.375f) << "the dot moved into the next column";

  // The way is split into small steps because a single large move would count for 10 pixels only
  // and never reach the edge.
  MovePointerInSteps(400, 200);
  EXPECT_EQ(mPad->VirtualPointer(), (TPointT<float>{287.0f, 111.0f})) << "the dot stays on the pad's edge";
  EXPECT_EQ(Mode(), 4.0f);
  EXPECT_EQ(Divisor(), 0.875f);
  LetGo();
  EXPECT_EQ(mPointer.mWarps.back(), (TPointT<int>{10 + 287, 20 + 111})) << "the pointer reappears at the dot";
  EXPECT_EQ(mPointer.mShapes.back(), TDragPointer::kDefaultShape);
  EXPECT_FALSE(mPad->PointerHidden());
  EXPECT_EQ(Mode(), 0.0f);
}

TEST_F(RepeaterPadTest, WithHoldTheFreeStripAppliesEveryStepAndACellOnlyOnce) {
  SetHold(true);
  PressPad(50, 10);
  const float first = Divisor();
  mEdits.clear();
  // The strip's divisor changes with each pixel, so each step has to be applied. A cell has one
  // value, and repeating it would only add edits without effect.
  MovePointer(5, 0);
  MovePointer(5, 0);
  EXPECT_EQ(mEdits.size(), 2u) << "every step in the strip";
  EXPECT_GT(Divisor(), first);
  LetGo();

  PressPad(60, 40);
  mEdits.clear();
  // From (60, 40) the two steps end at (66, 44), still inside column 1, which spans 36 to 71, and
  // row 1, which spans 28 to 55.
  MovePointer(3, 2);
  MovePointer(3, 2);
  EXPECT_TRUE(mEdits.empty()) << "inside one cell nothing is applied again";
  // The dot goes on to 76 and 86. Both lie in column 2, so the first step applies the cell and the
  // second has nothing new to apply.
  MovePointer(10, 0);
  MovePointer(10, 0);
  ASSERT_EQ(mEdits.size(), 1u) << "the next cell once";
  EXPECT_EQ(EditedNames(0), (std::vector<std::string>{"Mode", "Divisor"}));
  EXPECT_EQ(Divisor(), 0.25f);
  LetGo();
}

TEST_F(RepeaterPadTest, ARightButtonReleaseReportsTheModeOnlyWhileTheSongPlays) {
  SetHold(false);
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "stopped");
    mRepeater->SetSongIsPlaying(playing);
    mEdits.clear();
    // The steps of PressPad are repeated here because that helper presses the left button.
    mPointer.mPosition = {10 + 100, 20 + 70};
    LetTimePass();
    BeginGesture();
    RightPress(mPointer.mPosition.mX, mPointer.mPosition.mY);
    ASSERT_EQ(mEdits.size(), 1u);
    EXPECT_TRUE(mEdits[0].mFlag) << "the right button";
    LetGo(true);
    EXPECT_EQ(Mode(), 0.0f);
    // The mode ends at 0 in both rounds; only the reporting differs. The size is asserted before
    // the second edit is read.
    ASSERT_EQ(mEdits.size(), playing ? 2u : 1u);
    if (playing) {
      EXPECT_EQ(EditedNames(1), std::vector<std::string>{"Mode"});
      EXPECT_TRUE(mEdits[1].mFlag);
    }
  }
}

TEST_F(RepeaterPadTest, HoveringFramesTheCellUnderThePointer) {
  mMouse->Send(10 + 100, 20 + 70, kMouseMove, 0);
  EXPECT_EQ(mPad->HoverCell(), (TPointT<int>{2, 2}));
  // Hovering differs from the active cell here: x 200 frames cell (0, 0), whereas a press in the
  // strip marks the column under it.
  mMouse->Send(10 + 200, 20 + 5, kMouseMove, 0);
  EXPECT_EQ(mPad->HoverCell(), (TPointT<int>{0, 0})) << "the Free strip is one cell";
  mMouse->Send(400, 250, kMouseMove, 0);
  EXPECT_EQ(mPad->HoverCell(), (TPointT<int>{-1, -1})) << "leaving the pad";
}

TEST_F(RepeaterPadTest, TheActiveCellFollowsTheDocument) {
  // 2.5 becomes mode 3, which is row 2, and 0.625 * 8 is column 5. Rounding halves to even would
  // have given mode 2 and row 1.
  mRepeater->Mode().mValue.SetValue(2.5f);  // halves away from zero: Triplet
  mRepeater->Divisor().mValue.SetValue(0.625f);
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{5, 2}));
  mRepeater->Mode().mValue.SetValue(0.0f);
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{-1, -1}));
  mRepeater->Divisor().mValue.SetValue(0.125f);
  EXPECT_EQ(mPad->ActiveCell(), (TPointT<int>{-1, -1})) << "the divisor alone shows nothing while off";
}

TEST_F(RepeaterPadTest, WhileMappingFramesAreShownThePadTakesNoPresses) {
  TBaseViewsPrefs::Instance()->mMappingFrameMode.SetValue(TBaseViewsPrefs::kMappingModeMidi);
  // The point is given in window coordinates: (110, 90) is pad point (100, 70), which is an
  // ordinary press target in the other tests.
  EXPECT_FALSE(mPad->WantsMouseCapture(110, 90, 0));
  PressPad(100, 70);
  LetGo();
  EXPECT_EQ(Mode(), 0.0f);
  EXPECT_TRUE(mEdits.empty());
  EXPECT_FALSE(mSong->CanUndo());
  // Three rows of eight; the Free strip has no cell views. The list therefore starts at row 1, and
  // index 10 is (2 - 1) * 8 + 2, the cell in column 2 of row 2.
  ASSERT_EQ(mPad->Cells().size(), 24u);
  EXPECT_FALSE(mPad->Cells()[0]->IsEnabled()) << "the cells only carry the mapping frames";
  EXPECT_EQ(mPad->Cells()[10]->Position(), (TPointT<int>{2 * 36 + 1, 2 * 28 + 1}));
}

TEST_F(RepeaterPadTest, ThePadWithALatchedCellLooksAsBefore) {
  SetHold(true);
  PressPad(100, 70);
  LetGo();
  ExpectViewMatchesGoldenImage(*mPad, "RepeaterPad");
}

class RepeaterDeviceViewTest : public EffectDeviceViewTest {};

TEST_F(RepeaterDeviceViewTest, AModeChangeRendersTheDivisorTextAnew) {
  ExpectKindMakesView<TRepeaterDeviceView, TRepeaterDevice>(u"TRepeaterDevice");
  TRepeaterDevice& device = NewEffect<TRepeaterDevice>();
  device.Mode().mValue.SetValue(2.0f);
  device.Divisor().mValue.SetValue(0.25f);
  TRepeaterDeviceView& view = ShowView<TRepeaterDeviceView>(device);
  // Reads the text anew on each call, so the same line can be checked after each mode change.
  const auto shown = [&] { return Text(view.DivisorSlider()->ValueView()->Text()); };
  EXPECT_EQ(shown(), "1 / 4");
  // Only the mode changes, the divisor stays at 0.25. The slider has to redraw its text although
  // its own value never moved.
  device.Mode().mValue.SetValue(1.0f);
  EXPECT_EQ(shown(), "1 / 4.00") << "Free reads the same divisor with decimals";
  device.Mode().mValue.SetValue(3.0f);
  EXPECT_EQ(shown(), "1 / 4");

  mSong->ClearUndoHistory();
  UserClick(*view.ModeField()->ButtonAt(2));
  EXPECT_EQ(device.Mode().mValue.Value(), 2.0f);
  mSong->Undo();
  // The modes set directly on the device came before the history was emptied, so the undo goes
  // back to the last of them, 3.
  EXPECT_EQ(device.Mode().mValue.Value(), 3.0f);
}

TEST_F(RepeaterDeviceViewTest, TheSwitchesCarryTheirTextsAndHelp) {
  TRepeaterDevice& device = NewEffect<TRepeaterDevice>();
  TRepeaterDeviceView& view = ShowView<TRepeaterDeviceView>(device);
  EXPECT_EQ(ButtonTexts(*view.ModeField()),
            (std::vector<std::string>{"Off", "Free", "Even", "Triplet", "Dotted"}));
  EXPECT_EQ(ButtonTexts(*view.SyncField()), (std::vector<std::string>{"Repeats", "Lines"}));
  EXPECT_EQ(Text(view.SyncField()->ButtonAt(1)->Tooltip()).rfind("Sync determines how the repeat size changes", 0),
            0u);
  TSwitchButton<bool>& hold = *view.HoldSwitch();
  EXPECT_EQ(Text(hold.OnButton()->Text()), "Hold");
  EXPECT_EQ(Text(hold.OffButton()->Text()), "Hold");
  EXPECT_EQ(Text(hold.Tooltip()).rfind("Hold changes the mouse button behavior when clicking on grid cells.", 0), 0u);
  // Eight columns of 36 pixels and four rows of 28, each with one more pixel for the closing line:
  // 289 by 113.
  EXPECT_EQ(view.Pad()->Width(), 289);
  EXPECT_EQ(view.Pad()->Height(), 113);
  EXPECT_EQ(hold.Position().mY, 99);

  const bool before = device.mHold.Value();
  mSong->ClearUndoHistory();
  UserClick(hold);
  // Checked against the former value, so the test does not depend on how Hold is set on a new
  // device.
  EXPECT_EQ(device.mHold.Value(), !before);
  mSong->Undo();
  EXPECT_EQ(device.mHold.Value(), before);
}

TEST_F(RepeaterDeviceViewTest, APadPressSelectsTheModeButton) {
  TRepeaterDevice& device = NewEffect<TRepeaterDevice>();
  TRepeaterDeviceView& view = ShowView<TRepeaterDeviceView>(device);
  // Inside the full view the pad no longer lies at the fixed point of the pad tests, so its place
  // is asked for.
  const TPointT<int> at = view.Pad()->AbsolutePosition();
  LetTimePass();
  BeginGesture();
  Press(at.mX + 100, at.mY + 70);
  // The mode buttons are brought up to date with the value the pad wrote before the lit one is
  // read. This happens ahead of the release, which without Hold would switch the mode off again.
  view.RefreshLinkedValues();
  EXPECT_EQ(LitButton(*view.ModeField()), 3);
  ReleaseHere();
  EndGesture();
}

}  // namespace
