// The "Scream Filter" view: the "8x" toggle of the oversampling option (left and right clicks,
// its tool tip, no parameter edit), the two type buttons beside it, edits as undo steps, its
// registration and its look.

#include "views/devices/filters/FilterDistortionDeviceView.h"

#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/filters/FilterDistortionDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

namespace {

using FilterDistortionDeviceViewTest = EffectDeviceViewTest;

// The toggle is made of two buttons with the same caption, one for each state. The text therefore
// cannot tell whether oversampling is on; IsOn and the visible button do.
TEST_F(FilterDistortionDeviceViewTest, ANewScreamFilterShowsAnOff8xAndLowPass) {
  TFilterDistortionDevice& device = NewEffect<TFilterDistortionDevice>();
  TFilterDistortionDeviceView& view = ShowView<TFilterDistortionDeviceView>(device);
  TSwitchButton<bool>& toggle = *view.OversampleToggle();
  EXPECT_FALSE(toggle.IsOn());
  EXPECT_EQ(Text(toggle.OnButton()->Text()), "8x");
  EXPECT_EQ(Text(toggle.OffButton()->Text()), "8x");
  EXPECT_EQ(toggle.OnButton()->RaisedBitmap(), nullptr) << "captions instead of pictures";
  EXPECT_EQ(ButtonTexts(*view.TypeField()), (std::vector<std::string>{"LowPass", "HighPass"}));
  EXPECT_EQ(LitButton(*view.TypeField()), 0);
  // 27 for the toggle and 137 for the types add up to 164, the width of the type row in "Filter
  // 3". Changing one width means changing the other to keep the sum.
  EXPECT_EQ(toggle.Size(), TPointT<int>(27, 18));
  EXPECT_EQ(view.TypeField()->Size(), TPointT<int>(137, 18));
  // Side by side, together as wide as the single fields of the other filter views.
  const TRectT<int> toggleRect = toggle.AbsoluteRect();
  const TRectT<int> fieldRect = view.TypeField()->AbsoluteRect();
  EXPECT_EQ(fieldRect.mX, toggleRect.mX + toggleRect.mWidth);
  EXPECT_EQ(fieldRect.mX + fieldRect.mWidth - toggleRect.mX, 164);
  EXPECT_EQ(fieldRect.mY, toggleRect.mY);
  EXPECT_EQ(view.ContentWidth(), view.MainColumn()->Width());
}

TEST_F(FilterDistortionDeviceViewTest, LeftAndRightClicksFlipOversamplingAsUndoSteps) {
  TFilterDistortionDevice& device = NewEffect<TFilterDistortionDevice>();
  TFilterDistortionDeviceView& view = ShowView<TFilterDistortionDeviceView>(device);
  TSwitchButton<bool>& toggle = *view.OversampleToggle();
  // Both rounds start from the same state: the history and the recorded edits are cleared, and the
  // two undos at the end of a round leave the option off for the next.
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right click" : "left click");
    mSong->ClearUndoHistory();
    mEdits.clear();
    UserClick(toggle, right);
    EXPECT_TRUE(device.mOversample.Value());
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(toggle.OnButton()->IsVisible()) << "the on button, selected";
    UserClick(toggle, right);
    EXPECT_FALSE(device.mOversample.Value());
    EXPECT_FALSE(toggle.IsOn());
    // Checked after both clicks, so neither switching on nor switching off may reach the edit
    // hook, although each is an undo step.
    EXPECT_TRUE(mEdits.empty()) << "an option, no parameter";
    ASSERT_TRUE(mSong->CanUndo());
    // The steps come back in reverse: the first undo takes back the switching off, so the option
    // is on again, and the second takes back the switching on. Nothing may be left after that, or
    // a click would have made more than one step.
    mSong->Undo();
    EXPECT_TRUE(device.mOversample.Value());
    mSong->Undo();
    EXPECT_FALSE(device.mOversample.Value());
    EXPECT_FALSE(mSong->CanUndo()) << "one step per click";
  }
  EXPECT_EQ(toggle.MappingFrame(), nullptr);
}

TEST_F(FilterDistortionDeviceViewTest, HoveringTheToggleShowsTheTwoLineToolTip) {
  TFilterDistortionDeviceView& view = ShowView<TFilterDistortionDeviceView>(NewEffect<TFilterDistortionDevice>());
  const TPointT<int> at = CentreOf(*view.OversampleToggle());
  TView* hovered = mFrame->TooltipViewAt(at.mX, at.mY);
  // Fatal, because the tool tip is resolved through this pointer. The hovered view need not be the
  // toggle itself; it only has to resolve to the toggle's text.
  ASSERT_NE(hovered, nullptr);
  EXPECT_EQ(Text(hovered->ResolveTooltipText()),
            "Enable 8x oversampling.\nOversampling helps to reduce aliasing but also uses more CPU time.");
}

TEST_F(FilterDistortionDeviceViewTest, EveryControlEditsOneUndoStep) {
  TFilterDistortionDevice& device = NewEffect<TFilterDistortionDevice>();
  TFilterDistortionDeviceView& view = ShowView<TFilterDistortionDeviceView>(device);
  // The two type buttons set the value of their own index, 0 for LowPass and 1 for HighPass.
  ExpectEveryButtonEditsOneUndoStep(
      *view.TypeField(), [&] { return device.FilterType().mValue.Value(); }, [](int i) { return float(i); });
  ExpectEverySliderEditsOneUndoStep(*view.MainColumn(), 4);
}

TEST_F(FilterDistortionDeviceViewTest, TheKindMakesTheView) {
  ExpectKindMakesView<TFilterDistortionDeviceView, TFilterDistortionDevice>(u"TFilterDistortionDevice");
}

TEST_F(FilterDistortionDeviceViewTest, Looks) {
  TFilterDistortionDevice& device = NewEffect<TFilterDistortionDevice>();
  // Set before the view is built, so the image shows the lit "8x" and also depends on the view
  // reading the option from the device when it is made.
  device.mOversample = true;
  ExpectViewMatchesGoldenImage(ShowView<TFilterDistortionDeviceView>(device), "ScreamFilterView");
}

}  // namespace
