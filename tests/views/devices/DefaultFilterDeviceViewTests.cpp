/*
 * Checks which widgets the default device view builds for a device's parameters, where it places
 * them, and that a switch edits its parameter. Each test first shapes the fixture's device with
 * NewDevice and then shows a view of it, because the view takes the device in its constructor. The
 * rack's content is compared as a list of strings, while the header widget and the sizes are read
 * from the view itself. The turning point is the parameter count: up to five shown here go into
 * the rack, and a sixth moves into the header.
 */
#include "views/devices/DefaultFilterDeviceView.h"

#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TParameter = TFilterDeviceParameter;

class DefaultFilterDeviceViewTest : public DeviceParameterWidgetTest {
protected:
  TDefaultFilterDeviceView& ShowDefault() {
    TPtr<TDefaultFilterDeviceView> view = new TDefaultFilterDeviceView(mDevice.Get());
    return Put(view.Get(), 10, 20);
  }
  // "slider:Name" or "switch:Name" per rack widget.
  static std::vector<std::string> Kinds(const TDefaultFilterDeviceView& view) {
    // A widget of neither class becomes "?" instead of being dropped, so an unexpected widget
    // fails the comparison and the positions still match the rack.
    std::vector<std::string> kinds;
    for (const TPtr<TView>& widget : view.Widgets()) {
      if (auto* slider = dynamic_cast<TFilterDeviceSlider*>(widget.Get())) {
        kinds.push_back("slider:" + DeviceViewUtf8(slider->Parameter()->DisplayName().Value()));
      } else if (auto* pair = dynamic_cast<TSwitchButtonViewPair<float>*>(widget.Get())) {
        // Unchecked cast: it holds as long as the view puts a TFilterDeviceSwitchButton into its
        // float switch pairs.
        kinds.push_back("switch:" + DeviceViewUtf8(static_cast<TFilterDeviceSwitchButton*>(pair->Switch())
                                                       ->Parameter()
                                                       ->DisplayName()
                                                       .Value()));
      } else {
        kinds.push_back("?");
      }
    }
    return kinds;
  }
};

// Each parameter kind occurs, in an order the expected lists repeat. The count matters too: one
// more entry changes the layout.
const std::vector<TParameterShape> kFiveMixed = {
    {u"Gain", TParameter::kRamped, 0.0f, 1.0f, 0.5f},  {u"Hit", TParameter::kTrigger, 0.0f, 1.0f, 0.0f},
    {u"Mode", TParameter::kQuantized, 0.0f, 3.0f, 0.0f}, {u"Lock", TParameter::kSwitch, 0.0f, 1.0f, 0.0f},
    {u"Tone", TParameter::kRamped, 0.0f, 1.0f, 0.5f},
};

TEST_F(DefaultFilterDeviceViewTest, ADeviceWithoutParametersSaysSo) {
  NewDevice({});
  TDefaultFilterDeviceView& view = ShowDefault();
  ASSERT_NE(view.NoParametersView(), nullptr);
  EXPECT_EQ(DeviceViewUtf8(view.NoParametersView()->Text()), "No parameters available");
  EXPECT_EQ(view.NoParametersView()->Size(), TPointT<int>(200, 18));
  EXPECT_EQ(view.Rack()->Position(), TPointT<int>(0, 26));
  // Without a header widget the content is as wide as the rack; the switch case further down adds
  // 16.
  EXPECT_EQ(view.ContentWidth(), view.Rack()->Width());
}

TEST_F(DefaultFilterDeviceViewTest, EveryParameterGetsItsWidgetUnlessTheSixthGoesIntoTheHeader) {
  NewDevice(kFiveMixed);
  TDefaultFilterDeviceView& five = ShowDefault();
  EXPECT_EQ(Kinds(five), (std::vector<std::string>{"slider:Gain", "slider:Hit", "slider:Mode", "switch:Lock",
                                                   "slider:Tone"}));
  EXPECT_EQ(five.HeaderWidget(), nullptr);

  std::vector<TParameterShape> six = kFiveMixed;
  six.push_back({u"Out", TParameter::kRamped, 0.0f, 1.0f, 0.5f});
  NewDevice(six);
  TDefaultFilterDeviceView& withHeader = ShowDefault();
  EXPECT_EQ(Kinds(withHeader), (std::vector<std::string>{"slider:Gain", "switch:Lock", "slider:Tone"}))
      << "trigger and quantized ones get no widget";
  auto* out = dynamic_cast<TFilterDeviceSlider*>(withHeader.HeaderWidget());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Parameter(), &Parameter(5));
  EXPECT_FALSE(out->Label()->IsVisible());
  // With a rack of 300 and a slider of 100, the slider sits at x = 196, leaving 4 to the right
  // edge, and the header is 106 wide, 90 less than that x.
  const int width = withHeader.Rack()->Width();
  EXPECT_EQ(out->Position(), TPointT<int>(width - out->Width() - 4, 4));
  EXPECT_EQ(withHeader.Header()->Width(), width - out->Width() - 94);

  six.back() = {u"Bypass", TParameter::kSwitch, 0.0f, 1.0f, 0.0f};
  NewDevice(six);
  TDefaultFilterDeviceView& withSwitch = ShowDefault();
  auto* pair = dynamic_cast<TViewPair*>(withSwitch.HeaderWidget());
  ASSERT_NE(pair, nullptr);
  // A switch pair's place does not depend on its own width: for a rack of 300 it sits at x = 220
  // and the content is 316 wide.
  EXPECT_EQ(withSwitch.ContentWidth(), withSwitch.Rack()->Width() + 16);
  EXPECT_EQ(pair->Position(), TPointT<int>(withSwitch.Rack()->Width() - 80, 4));
}

TEST_F(DefaultFilterDeviceViewTest, ASwitchPairsLabelClickTogglesTheParameterAsOneReportedUndoStep) {
  NewDevice({{u"Lock", TParameter::kSwitch, 0.0f, 1.0f, 0.0f}, {u"Gain", TParameter::kRamped, 0.0f, 1.0f, 0.5f}});
  TDefaultFilterDeviceView& view = ShowDefault();
  auto& pair = static_cast<TSwitchButtonViewPair<float>&>(*view.Widgets().at(0));
  // The click goes to the label, not the switch, so the pair has to pass it on.
  UserClick(*pair.Label());
  EXPECT_EQ(Parameter(0).mValue.Value(), 1.0f);
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_EQ(mEdits[0].mParameters, std::vector<TParameter*>{&Parameter(0)});
  ExpectUndoRestores(Parameter(0), 0.0f);
}

}  // namespace
