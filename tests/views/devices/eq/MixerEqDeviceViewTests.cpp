// The "Mixer EQ" view: a slider per parameter but "IsActive", the graph beside them, the input
// switch on the header row with the enumeration's names, edits as undo steps, registration.

#include "views/devices/eq/MixerEqDeviceView.h"

#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <string>
#include <vector>

namespace {

// Compares the view with a device whose parameter list decides the layout: the sliders come from
// the parameters, while the graph and the input switch are there in any case. The tests look at
// the full set, edit it through the widgets, then strip the device down to its active parameter
// and build the view again. Positions are given relative to the column's or the content's width.
class MixerEqDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    CopyShippedGraphIcons(mResources);
  }
};

TEST_F(MixerEqDeviceViewTest, FiveSlidersTheGraphBesideThemAndTheInputSwitchOnTheHeader) {
  TMixerEqDevice& device = NewEffect<TMixerEqDevice>();
  TMixerEqDeviceView& view = ShowView<TMixerEqDeviceView>(device);
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(view);
  ASSERT_EQ(sliders.size(), 5u);
  // The order is part of the check, since sliders are matched by index: low gain, the three mid
  // parameters, then high gain.
  const std::vector<TFilterDeviceParameter*> expected = {&device.LowGain(), &device.MidGain(), &device.MidFreq(),
                                                         &device.MidQ(), &device.HiGain()};
  for (size_t i = 0; i < sliders.size(); ++i) {
    EXPECT_EQ(sliders[i]->Parameter(), expected[i]) << i;
    // The device does own this parameter, so the view has to leave it out on purpose while it
    // makes the sliders.
    EXPECT_NE(sliders[i]->Parameter(), device.IsActiveParameter());
  }
  const int width = view.MainColumn()->Width();
  EXPECT_EQ(view.ContentWidth(), width);
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.Graph()->Size(), TPointT<int>(144, 90));
  // To the right of the first slider and at y 0, the graph forms a second column; stacked below
  // the sliders it would fail both checks.
  EXPECT_GT(view.Graph()->Position().mX, sliders[0]->Position().mX + sliders[0]->Width()) << "wrapped beside them";
  EXPECT_EQ(view.Graph()->Position().mY, 0);

  TSwitchButtonField<int>& input = *view.InputSwitch();
  EXPECT_EQ(input.Size(), TPointT<int>(100, 16));
  // With 100 pixels of width and 4 to the right edge the switch starts at width - 104. It ends at
  // y 20, above the column that begins at 26.
  EXPECT_EQ(input.Position(), TPointT<int>(width - 104, 4));
  EXPECT_FALSE(input.IsVertical());
  EXPECT_EQ(ButtonTexts(input), (std::vector<std::string>{"L", "R", "L+R"}));
  EXPECT_EQ(Text(input.ButtonAt(0)->Tooltip()), "Apply the EQ on the left channel only.");
  EXPECT_EQ(Text(input.ButtonAt(1)->Tooltip()), "Apply the EQ on the right channel only.");
  EXPECT_EQ(Text(input.ButtonAt(2)->Tooltip()), "Apply the EQ on both channels.");
  // Both channels is index 2 here, as this switch has three buttons, unlike the six of the "EQ 5"
  // view.
  EXPECT_EQ(LitButton(input), 2);
}

TEST_F(MixerEqDeviceViewTest, EditsAreUndoSteps) {
  TMixerEqDevice& device = NewEffect<TMixerEqDevice>();
  TMixerEqDeviceView& view = ShowView<TMixerEqDeviceView>(device);
  ExpectEverySliderEditsOneUndoStep(view, 5);
  ExpectEveryButtonEditsOneUndoStep<int>(
      *view.InputSwitch(), [&] { return float(device.mInputMode.Value()); }, [](int i) { return float(i); });
}

TEST_F(MixerEqDeviceViewTest, ADeviceWithOnlyItsActiveParameterShowsTheGraphOnly) {
  TMixerEqDevice& device = NewEffect<TMixerEqDevice>();
  // Hold the parameters while the device lets them go.
  const std::vector<TPtr<TFilterDeviceParameter>> held = {&device.LowGain(), &device.MidGain(), &device.MidFreq(),
                                                          &device.MidQ(), &device.HiGain()};
  // The loop runs over the test's own list, so taking parameters out of the device does not
  // disturb it.
  for (const TPtr<TFilterDeviceParameter>& parameter : held) {
    device.RemoveParameter(parameter.Get());
  }
  // Stops the test if anything besides the active parameter is left, since the layout checks below
  // would then mean nothing.
  ASSERT_EQ(device.ParameterCount(), 1);
  // Shown only after the removal, so the view is built from the shortened list.
  TMixerEqDeviceView& view = ShowView<TMixerEqDeviceView>(device);
  EXPECT_TRUE(SlidersIn(view).empty());
  ASSERT_EQ(view.MainColumn()->ChildCount(), 1);
  EXPECT_EQ(view.MainColumn()->ChildAt(0), view.Graph());
  // With the graph alone the content is 152 wide, so the switch starts at x 48 and still fits with
  // its 4 pixel margin.
  EXPECT_EQ(view.ContentWidth(), 144 + 8);
  EXPECT_EQ(view.InputSwitch()->Position(), TPointT<int>(view.ContentWidth() - 104, 4));
}

TEST_F(MixerEqDeviceViewTest, TheKindMakesItsView) {
  ExpectKindMakesView<TMixerEqDeviceView, TMixerEqDevice>(u"TMixerEqDevice");
}

}  // namespace
