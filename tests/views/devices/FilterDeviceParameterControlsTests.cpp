/*
 * Drives the switch button, value box, pop-up menu and rotary of a filter device with simulated
 * input and compares the widget, the parameter's document value and its audio value. A test builds
 * a device from parameter rows, sets a start value, clears the undo history and then puts the
 * widget into the window. Edits reported by the widgets gather in mEdits, which keeps growing
 * within a test, so the expected counts are running totals. The undo checks come after the gesture
 * has ended and put the start value back, which later steps rely on.
 */
#include "views/devices/FilterDeviceParameterControls.h"

#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TParameter = TFilterDeviceParameter;

class FilterDeviceParameterControlsTest : public DeviceParameterWidgetTest {};

TEST_F(FilterDeviceParameterControlsTest, SingleButtonSwitchTogglesTheDocumentValueAndReportsTheButton) {
  NewDevice({{u"Power", TParameter::kSwitch, 0.0f, 1.0f, 0.0f}});
  TParameter& power = Parameter(0);
  // A value between the ends shows two things at once: 0.6 already counts as on, and undo has to
  // bring back 0.6 itself and not a tidy 1.0.
  power.mValue = 0.6f;
  mSong->ClearUndoHistory();
  auto& button = Put(new TFilterDeviceSwitchButton(&power, 5), 20, 20);
  EXPECT_TRUE(button.OnButton()->IsVisible()) << "0.6 is on";
  EXPECT_FALSE(button.OffButton()->IsVisible());
  EXPECT_NE(button.OnButton()->PressedBitmap(), nullptr) << "Icons/SwitchOn.bmp";
  // The expected bitmap is taken from a plain switch button of the same style bound to the same
  // value. The TPtr temporary keeps that button alive until the comparison is done.
  EXPECT_EQ(button.OnButton()->PressedBitmap(), TPtr<TSwitchButton<float>>(new TSwitchButton<float>(&power.mValue, 5))
                                                    ->OnButton()
                                                    ->PressedBitmap());

  // In this style the visible button toggles: a click on the on button takes 0.6 to 0.0.
  UserClick(*button.OnButton());
  EXPECT_EQ(power.mValue.Value(), 0.0f);
  EXPECT_EQ(power.AudioValue().Value(), 0.0f) << "the audio side follows";
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_EQ(mEdits[0].mParameters, std::vector<TParameter*>{&power});
  EXPECT_FALSE(mEdits[0].mFlag);
  ExpectUndoRestores(power, 0.6f);

  mSong->ClearUndoHistory();
  // The undo check left the value at 0.6, so this right click starts from on again and must also
  // end at 0.0. The reported flag is what differs from the left click.
  UserClick(*button.OnButton(), true);
  EXPECT_EQ(power.mValue.Value(), 0.0f);
  ASSERT_EQ(mEdits.size(), 2u);
  EXPECT_TRUE(mEdits[1].mFlag) << "a right click";
  ExpectUndoRestores(power, 0.6f);
}

TEST_F(FilterDeviceParameterControlsTest, TwoButtonSwitchStoresOnAgainAndStillReports) {
  NewDevice({{u"Power", TParameter::kSwitch, 0.0f, 1.0f, 1.0f}});
  TParameter& power = Parameter(0);
  power.mValue = 1.0f;
  auto& button = Put(new TFilterDeviceSwitchButton(&power, 0), 20, 20);
  // With style 0 the on button stores 1.0 instead of toggling. The value stays 1.0, yet the click
  // still counts as a reported edit.
  UserClick(*button.OnButton());
  EXPECT_EQ(power.mValue.Value(), 1.0f);
  EXPECT_EQ(mEdits.size(), 1u);
  UserClick(*button.OffButton());
  EXPECT_EQ(power.mValue.Value(), 0.0f);
  EXPECT_EQ(mEdits.size(), 2u);
}

TEST_F(FilterDeviceParameterControlsTest, ValueBoxFineStepsMoveAsFarAsPlainOnesAndReportTheRightButton) {
  NewDevice({{u"Depth", TParameter::kRamped, 0.0f, 10.0f, 5.0f}});
  TParameter& depth = Parameter(0);
  depth.mValue = 5.0f;
  mSong->ClearUndoHistory();
  auto& box = Put(new TFilterDeviceValueBox(&depth), 20, 20);
  box.SetSize(60, 18);
  TView& up = *box.ArrowPair()->IncrementArrow();

  UserClick(up);
  // The step length is measured rather than written down, so the test holds for whatever step the
  // box picks for the range 0 to 10.
  const float plain = depth.mValue.Value() - 5.0f;
  ASSERT_GT(plain, 0.0f);
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_FALSE(mEdits[0].mFlag);
  ExpectUndoRestores(depth, 5.0f);

  mSong->ClearUndoHistory();
  // Undo has put the value back to 5.0, so both steps are measured from the same base and can be
  // compared directly.
  UserClick(up, true);
  EXPECT_FLOAT_EQ(depth.mValue.Value() - 5.0f, plain);
  ASSERT_EQ(mEdits.size(), 2u) << "reported once";
  EXPECT_TRUE(mEdits[1].mFlag);
  ExpectUndoRestores(depth, 5.0f);

  // Starts from 5.0 once more; the way down must be as long as the way up.
  UserClick(*box.ArrowPair()->DecrementArrow(), true);
  EXPECT_FLOAT_EQ(5.0f - depth.mValue.Value(), plain);
}

TEST_F(FilterDeviceParameterControlsTest, PopUpOffersOneNumberPerWholeStepAndWritesTheAudioValue) {
  NewDevice({{u"Mode", TParameter::kQuantized, 0.0f, 3.0f, 0.0f}, {u"Fixed", TParameter::kQuantized, 2.0f, 2.0f, 2.0f}});
  TParameter& mode = Parameter(0);
  auto& menu = Put(new TFilterDevicePopUpMenu(&mode), 20, 20);
  EXPECT_EQ(menu.Entries(), (std::vector<TString>{TString(u"0"), TString(u"1"), TString(u"2"), TString(u"3")}));

  mode.AudioValue().SetValue(1.5f);
  EXPECT_EQ(menu.CurrentValue(), 2) << "halves away from zero";
  mSong->ClearUndoHistory();
  // Read back after the audio write, so the undo check compares with what the document side really
  // held before the choice.
  const float before = mode.mValue.Value();
  {
    // Choose is called directly, without a simulated click, so the test opens the undo step
    // itself. The braces close it before undo is checked.
    const TManeuverScope choice(mSong.Get());  // the list window's click
    // Entry 3 is stored as 3.0, and the second argument 1 comes back as the set flag of the
    // reported edit.
    menu.Choose(3, 1);
  }
  EXPECT_EQ(mode.AudioValue().Value(), 3.0f);
  EXPECT_EQ(mode.mValue.Value(), 3.0f);
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_TRUE(mEdits[0].mFlag);
  ExpectUndoRestores(mode, before);
  EXPECT_EQ(menu.CurrentValue(), 2) << "follows the undone value";

  auto& single = Put(new TFilterDevicePopUpMenu(&Parameter(1)), 20, 60);
  // Entries count from 0 and not from the minimum: the range 2 to 2 has no whole step, which
  // leaves the single entry 0.
  EXPECT_EQ(single.Entries(), std::vector<TString>{TString(u"0")});
}

TEST_F(FilterDeviceParameterControlsTest, FlagsDecideMappingFrameAndAutomationIndicator) {
  // The last number of a row holds its flags. The rows differ in them so that the frame and the
  // indicator can be told apart.
  NewDevice({{u"Cut", TParameter::kRamped, 0.0f, 1.0f, 0.5f, 13},
             {u"Off", TParameter::kSwitch, 0.0f, 1.0f, 0.0f, 0},
             {u"Plain", TParameter::kRamped, 0.0f, 1.0f, 0.5f, 0},
             {u"Auto", TParameter::kRamped, 0.0f, 1.0f, 0.5f, 3}});
  struct TCase {
    int mIndex;
    bool mFrame;
    bool mIndicator;
  };
  // Index 1 is a switch and is checked below. A rotary has a mapping frame even with flags 0,
  // while its indicator depends on the flags.
  for (const TCase& c : {TCase{0, true, true}, TCase{2, true, false}, TCase{3, true, true}}) {
    auto& rotary = Put(new TFilterDeviceRotary(&Parameter(c.mIndex)), 20, 20);
    EXPECT_EQ(rotary.Size(), TPointT<int>(46, 46));
    EXPECT_EQ(rotary.MappingFrame() != nullptr, c.mFrame) << c.mIndex;
    ASSERT_EQ(rotary.AutomationIndicator() != nullptr, c.mIndicator) << c.mIndex;
    if (c.mIndicator) {
      // The indicator sits 10 pixels in from the right and bottom edges: 46 - 10 = 36 here, and 50
      // and 40 after the resize to 60 by 50.
      EXPECT_EQ(rotary.AutomationIndicator()->Position(), TPointT<int>(36, 36));
      rotary.SetSize(60, 50);
      EXPECT_EQ(rotary.AutomationIndicator()->Position(), TPointT<int>(50, 40)) << "stays in the corner";
    }
  }
  // Unlike the rotary, the switch button gets no frame with flags 0; flags 13 give it one.
  auto& unmapped = Put(new TFilterDeviceSwitchButton(&Parameter(1), 5), 20, 80);
  EXPECT_EQ(unmapped.MappingFrame(), nullptr);
  auto& mapped = Put(new TFilterDeviceSwitchButton(&Parameter(0), 5), 40, 80);
  EXPECT_NE(mapped.MappingFrame(), nullptr);
}

TEST_F(FilterDeviceParameterControlsTest, RotaryDragEditsTheDocumentValueAsOneUndoStepWhateverItsMoves) {
  NewDevice({{u"Drive", TParameter::kRamped, 0.0f, 1.0f, 0.5f}});
  TParameter& drive = Parameter(0);
  drive.mValue = 0.25f;
  mSong->ClearUndoHistory();
  auto& rotary = Put(new TFilterDeviceRotary(&drive), 20, 20);
  const TPointT<int> at = CentreOf(rotary);
  UserPress(at.mX, at.mY);
  float seen = drive.mValue.Value();
  // Offsets count from the press point, and moving up raises the value. Comparing with the last
  // seen value shows that each move edits at once and not just the release.
  for (int dy : {-10, -20, -30}) {
    UserDrag(at.mX, at.mY + dy);
    EXPECT_GT(drive.mValue.Value(), seen) << "each move edits, " << dy;
    seen = drive.mValue.Value();
  }
  UserRelease();
  EXPECT_FALSE(mEdits.empty());
  // If the moves were separate steps, one undo would stop at an in-between value instead of 0.25.
  ExpectUndoRestores(drive, 0.25f);
}

}  // namespace
