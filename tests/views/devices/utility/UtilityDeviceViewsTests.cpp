// The "Stereo Expander", "DC Offset" and "Gainer" views: their controls and layout, the offset
// slider that "Auto DC" switches off (0.5 counts as on), the "Auto DC" caption that toggles like
// the switch, the two independent polarity switches, edits as undo steps and the registrations.

#include "views/devices/utility/DcOffsetDeviceView.h"
#include "views/devices/utility/GainerDeviceView.h"
#include "views/devices/utility/StereoExpanderDeviceView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/DcOffsetDevice.h"
#include "model/devices/utility/GainerDevice.h"
#include "model/devices/utility/StereoExpanderDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"

#include <string>
#include <vector>

namespace {

class UtilityDeviceViewsTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    for (const char* name : {"SwitchOn", "SwitchOff"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 10, 10,
                   [name](int x, int y) { return name[6] == 'n' ? (x > 4 ? 255 : 0) : (x <= 4 ? 255 : 0); });
    }
  }
  // The frame is built for the column, with the default header.
  static void ExpectColumnFrame(TFilterDeviceView& view, TColumnRack& column) {
    // The three views share this frame: the column stands at the left edge, 26 pixels down, the
    // content is as wide as the column, and the header is 90 pixels narrower. A column 300 wide
    // goes with a header of 210.
    EXPECT_EQ(column.Position(), TPointT<int>(0, 26));
    EXPECT_EQ(view.ContentWidth(), column.Width());
    EXPECT_EQ(view.Header()->Width(), view.ContentWidth() - 90);
  }
  // A click on the slider's bar near the end away from its value; whether the value moved.
  bool BarClickMoves(TFilterDeviceSlider& slider) {
    // A negative value is clicked at 7/8 of the bar, any other value, 0 included, at 1/8. On a bar
    // 160 pixels wide that is 140 or 20 pixels from its left end. This suits a slider whose zero
    // lies in the middle, where the click is then well away from the value.
    const float before = slider.Parameter()->mValue.Value();
    const TRectT<int> bar = slider.Slider()->AbsoluteRect();
    const int x = before < 0.0f ? bar.mX + bar.mWidth * 7 / 8 : bar.mX + bar.mWidth / 8;
    UserPress(x, bar.mY + bar.mHeight / 2);
    UserRelease();
    // The result is false when the click changed nothing, as expected of a disabled slider.
    return slider.Parameter()->mValue.Value() != before;
  }
  void ExpectOneUndoStepRestores(const TObservableBaseType<bool>& value, bool before) {
    // The history has to be empty before the edit under test, because an older step would keep
    // CanUndo true after the Undo.
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(value.Value(), before);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }
};

// ---- "Stereo Expander"

TEST_F(UtilityDeviceViewsTest, TheStereoExpanderShowsLeftAndRightMixedForANewDevice) {
  TStereoExpanderDevice& device = NewEffect<TStereoExpanderDevice>();
  TStereoExpanderDeviceView& view = ShowView<TStereoExpanderDeviceView>(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Expand", "Surround"}));
  TSwitchButtonField<int>& field = *view.MonoMixField();
  EXPECT_EQ(ButtonTexts(field), (std::vector<std::string>{"L", "R", "L+R"}));
  EXPECT_EQ(field.Size(), TPointT<int>(80, 18));
  EXPECT_EQ(LitButton(field), 2);

  // The sliders, the 18 x 4 gap, then "Mono Mix" beside the field.
  TColumnRack& column = *view.MainColumn();
  // Ends the test when the count is wrong, since the lines below reach up to child 3.
  ASSERT_EQ(column.ChildCount(), 4);
  EXPECT_EQ(column.ChildAt(2)->Size(), TPointT<int>(18, 4));
  // The gap starts exactly where the second slider ends, so the rack itself adds no space between
  // them.
  EXPECT_EQ(column.ChildAt(2)->Position().mY, column.ChildAt(1)->Position().mY + column.ChildAt(1)->Height());
  // A cast to a reference throws std::bad_cast if the child is of another type, and gtest reports
  // that as a failure.
  auto& row = dynamic_cast<TViewPair&>(*column.ChildAt(3));
  ASSERT_NE(row.Label(), nullptr);
  EXPECT_EQ(Text(row.Label()->Text()), "Mono Mix");
  EXPECT_EQ(row.Label()->Width(), 60);
  EXPECT_EQ(row.Second(), &field);
  ExpectColumnFrame(view, column);

  device.mMonoMixMode.SetValue(TAudioTypes::kChannelMixLeft);
  EXPECT_EQ(LitButton(field), 0) << "follows the device";
  // The mode set above must not count as a step when the helper looks at the history.
  mSong->ClearUndoHistory();
  // The first function reads the current mode, and the second gives the value expected from button
  // i. Buttons and modes share their numbers, so "R", button 1, has to give 1.
  ExpectEveryButtonEditsOneUndoStep(
      field, [&] { return float(device.mMonoMixMode.Value()); }, [](int i) { return float(i); });
  ExpectEverySliderEditsOneUndoStep(column, 2);
}

// ---- "DC Offset"

TEST_F(UtilityDeviceViewsTest, AutoDcAtHalfOrAboveDisablesTheOffsetSlider) {
  TDcOffsetDevice& device = NewEffect<TDcOffsetDevice>();
  TDcOffsetDeviceView& view = ShowView<TDcOffsetDeviceView>(device);
  TFilterDeviceSlider& slider = *view.OffsetSlider();
  // 0.49 and 0.5 pin down the limit: the first leaves the slider on, the second turns it off. The
  // last row returns to 0 after two rows that are off, to show that the slider comes back on.
  const struct {
    float mAutoDc;
    bool mEnabled;
  } cases[] = {{0.0f, true}, {0.5f, false}, {0.49f, true}, {1.0f, false}, {0.51f, false}, {0.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mAutoDc);
    // The value is set through AudioValue here and not through mValue, so the slider has to react
    // to a change that arrives this way too.
    device.AutoDc().AudioValue().SetValue(c.mAutoDc);
    EXPECT_EQ(view.IsOffsetSliderEnabled(), c.mEnabled);
    // The slider's own state changes at once, before any update pass, while the bar inside it is
    // checked after RefreshLinkedValues has run.
    EXPECT_EQ(slider.IsEnabled(), c.mEnabled);
    view.RefreshLinkedValues();
    EXPECT_EQ(slider.Slider()->IsEnabled(), c.mEnabled) << "its parts follow in the update pass";
  }
}

TEST_F(UtilityDeviceViewsTest, TheAutoDcSwitchAndItsCaptionToggleAndTheSliderFollowsAtOnce) {
  TDcOffsetDevice& device = NewEffect<TDcOffsetDevice>();
  TDcOffsetDeviceView& view = ShowView<TDcOffsetDeviceView>(device);
  TFilterDeviceSlider& slider = *view.OffsetSlider();
  TSwitchButtonViewPair<float>& pair = *view.AutoDcPair();
  EXPECT_EQ(Text(pair.Label()->Text()), "Auto DC");
  EXPECT_EQ(pair.Label()->Width(), 60);
  EXPECT_EQ(pair.Switch(), view.AutoDcSwitch());
  EXPECT_EQ(view.AutoDcSwitch()->Size(), TPointT<int>(18, 18));
  EXPECT_EQ(view.AutoDcSwitch()->Style(), 5);
  EXPECT_EQ(view.AutoDcSwitch()->Parameter(), &device.AutoDc());
  EXPECT_EQ(SliderNames(view), std::vector<std::string>{"DC Offset"});
  ExpectColumnFrame(view, *view.MainColumn());

  // On with the switch: the slider is off in the same pass and takes no click.
  UserClick(*view.AutoDcSwitch());
  EXPECT_EQ(device.AutoDc().mValue.Value(), 1.0f);
  EXPECT_FALSE(slider.IsEnabled());
  ExpectUndoRestores(device.AutoDc(), 0.0f);
  EXPECT_TRUE(slider.IsEnabled()) << "undo brings it back";
  // The undo above switched "Auto DC" off, so it takes another click to have it on for the test of
  // the bar.
  UserClick(*view.AutoDcSwitch());
  // Hands the disabled state on to the parts of the slider before BarClickMoves presses on its
  // bar.
  view.RefreshLinkedValues();
  // Removes the switch's own step, so that CanUndo below speaks for the click on the bar alone.
  mSong->ClearUndoHistory();
  EXPECT_FALSE(BarClickMoves(slider));
  EXPECT_FALSE(mSong->CanUndo());

  // Off with a click on the caption, exactly as with the switch.
  mEdits.clear();
  UserClick(*pair.Label());
  EXPECT_EQ(device.AutoDc().mValue.Value(), 0.0f);
  // A single entry naming a single parameter shows that the caption makes one edit of "Auto DC",
  // with nothing else touched. ASSERT guards the index in the next line.
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_EQ(mEdits[0].mParameters, std::vector<TFilterDeviceParameter*>{&device.AutoDc()});
  EXPECT_TRUE(slider.IsEnabled());
  view.RefreshLinkedValues();
  ExpectUndoRestores(device.AutoDc(), 1.0f);
  // The undo has switched "Auto DC" on again. This click turns it off, so that the slider can be
  // tried while it is enabled.
  UserClick(*pair.Label());
  // The bar has to be enabled again as well before the slider is edited.
  view.RefreshLinkedValues();
  mSong->ClearUndoHistory();
  ExpectSliderEditsOneUndoStep(slider);
}

// ---- "Gainer"

TEST_F(UtilityDeviceViewsTest, TheGainersPolaritySwitchesAreIndependentAndKeepTheirCaptions) {
  TGainerDevice& device = NewEffect<TGainerDevice>();
  TGainerDeviceView& view = ShowView<TGainerDeviceView>(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Gain", "Panning"}));
  TSwitchButton<bool>& left = *view.LeftInvertSwitch();
  TSwitchButton<bool>& right = *view.RightInvertSwitch();
  EXPECT_EQ(left.Size(), TPointT<int>(84, 18));
  // 84 is also the width of the left switch, so the two stand side by side without a gap.
  EXPECT_EQ(right.AbsoluteRect().mX, left.AbsoluteRect().mX + 84);
  EXPECT_EQ(right.AbsoluteRect().mY, left.AbsoluteRect().mY);
  TColumnRack& column = *view.MainColumn();
  ASSERT_EQ(column.ChildCount(), 4);
  EXPECT_EQ(column.ChildAt(2)->Size(), TPointT<int>(18, 4));
  auto& row = dynamic_cast<TViewPair&>(*column.ChildAt(3));
  ASSERT_NE(row.Label(), nullptr);
  EXPECT_EQ(Text(row.Label()->Text()), "Inverse");
  EXPECT_EQ(row.Label()->Size(), TPointT<int>(60, 18));
  ExpectColumnFrame(view, column);

  // Each row pairs a switch with the value it drives and the value it must leave alone, so the
  // same loop body proves the independence in both directions.
  const struct {
    TSwitchButton<bool>* mSwitch;
    TObservableBaseType<bool>* mValue;
    TObservableBaseType<bool>* mOther;
    const char* mCaption;
  } cases[] = {{&left, &device.mLPhaseInvert, &device.mRPhaseInvert, "Left"},
               {&right, &device.mRPhaseInvert, &device.mLPhaseInvert, "Right"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mCaption);
    TSwitchButton<bool>& button = *c.mSwitch;
    // A switch is made of two buttons that take turns being visible. Both need the caption, or the
    // text would vanish when the switch is clicked.
    EXPECT_EQ(Text(button.OnButton()->Text()), c.mCaption);
    EXPECT_EQ(Text(button.OffButton()->Text()), c.mCaption);
    EXPECT_EQ(button.OffButton()->RaisedBitmap(), nullptr);
    EXPECT_EQ(button.OnButton()->PressedBitmap(), nullptr);
    EXPECT_TRUE(button.OffButton()->IsVisible());
    // Read before the click, to be compared with the look of the other button afterwards.
    const int offLook = button.OffButton()->BaseState();

    UserClick(button);
    EXPECT_TRUE(c.mValue->Value());
    EXPECT_FALSE(c.mOther->Value()) << "the other channel stays";
    EXPECT_TRUE(button.OnButton()->IsVisible());
    EXPECT_FALSE(button.OffButton()->IsVisible());
    EXPECT_NE(button.OnButton()->BaseState(), offLook) << "the faces differ";
    // Leaves the value false and the history empty again, so the second row starts under the same
    // conditions as the first.
    ExpectOneUndoStepRestores(*c.mValue, false);
  }
  ExpectEverySliderEditsOneUndoStep(column, 2);
}

TEST_F(UtilityDeviceViewsTest, Looks) {
  ExpectViewMatchesGoldenImage(ShowView<TStereoExpanderDeviceView>(NewEffect<TStereoExpanderDevice>()),
                               "StereoExpanderView");
  TDcOffsetDevice& dcOffset = NewEffect<TDcOffsetDevice>();
  dcOffset.AutoDc().mValue.SetValue(1.0f);
  TDcOffsetDeviceView& dcOffsetView = ShowView<TDcOffsetDeviceView>(dcOffset);
  // Brings the parts of the slider into their disabled state before the image is taken, since they
  // follow in the update pass.
  dcOffsetView.RefreshLinkedValues();
  ExpectViewMatchesGoldenImage(dcOffsetView, "DcOffsetViewAutoDc");
  TGainerDevice& gainer = NewEffect<TGainerDevice>();
  // Set before the view is built, so the view has to pick up the inverted channel when it is made
  // and not through a click.
  gainer.mRPhaseInvert.SetValue(true);
  ExpectViewMatchesGoldenImage(ShowView<TGainerDeviceView>(gainer), "GainerViewRightInverted");
}

TEST_F(UtilityDeviceViewsTest, TheKindsMakeTheViews) {
  ExpectKindMakesView<TStereoExpanderDeviceView, TStereoExpanderDevice>(u"TStereoExpanderDevice");
  ExpectKindMakesView<TDcOffsetDeviceView, TDcOffsetDevice>(u"TDcOffsetDevice");
  ExpectKindMakesView<TGainerDeviceView, TGainerDevice>(u"TGainerDevice");
}

}  // namespace
