// The two reverb views: their sliders and the quality chooser, each edit one undo step, the
// widths, the layout without automation indicators, their registration and their looks.

#include "views/devices/delay_reverb/ReverbDeviceViews.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDeviceTable.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/delay_reverb/Reverb2Device.h"
#include "model/devices/delay_reverb/ReverbDevice.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/Filter2Device.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/filters/Filter1DeviceView.h"
#include "views/devices/filters/Filter2DeviceView.h"
#include "views/devices/registry/NativeDeviceViewBindings.h"
#include "views/envelope_editor/ParameterAutomationView.h"

namespace {

using ReverbDeviceViewsTest = EffectDeviceViewTest;

TEST_F(ReverbDeviceViewsTest, AFreshReVoduriShowsExcellentAndPremiumSetsTheQuality) {
  TReverb2Device& device = NewEffect<TReverb2Device>();
  TReverb2DeviceView& view = ShowView<TReverb2DeviceView>(device);
  EXPECT_EQ(view.ContentWidth(), TReverb2DeviceView::kWidth);
  EXPECT_EQ(SliderNames(*view.SliderColumn()),
            (std::vector<std::string>{"Duration", "LP Filter", "Predelay", "Dry Mix", "Wet Mix"}));
  EXPECT_EQ(view.SliderColumn()->Position(), TPointT<int>(0, 26));

  // The value of the quality setting is the index of its button, so a new device with value 1
  // lights "Excellent". The order of the buttons is therefore part of what the stored number
  // means.
  TSwitchButtonField<int>& quality = *view.QualityField();
  EXPECT_TRUE(quality.IsVertical());
  EXPECT_EQ(ButtonTexts(quality), (std::vector<std::string>{"Good", "Excellent", "Premium"}));
  EXPECT_EQ(quality.Position(), TPointT<int>(308, 43));
  EXPECT_EQ(quality.Size(), TPointT<int>(65, 54));
  EXPECT_EQ(LitButton(quality), 1);

  UserClick(*quality.ButtonAt(2));
  EXPECT_EQ(device.mQualitySetup.Value(), 2);
  EXPECT_EQ(LitButton(quality), 2);
  ASSERT_TRUE(mSong->CanUndo());
  // The undo has to reach both the device and the lit button, which shows that the field follows
  // the value and not just the clicks.
  mSong->Undo();
  EXPECT_EQ(device.mQualitySetup.Value(), 1);
  EXPECT_EQ(LitButton(quality), 1);

  // The helper gets two functions: one reads the current quality, the other gives the value
  // expected after a click on button i, which is i itself.
  ExpectEveryButtonEditsOneUndoStep(
      quality, [&] { return float(device.mQualitySetup.Value()); }, [](int i) { return float(i); });
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 5);
}

TEST_F(ReverbDeviceViewsTest, TheReverbIsAsWideAsItsSliderColumn) {
  TReverbDevice& device = NewEffect<TReverbDevice>();
  TReverbDeviceView& view = ShowView<TReverbDeviceView>(device);
  EXPECT_EQ(SliderNames(*view.SliderColumn()),
            (std::vector<std::string>{"Wet Mix", "Room Size", "Width", "Damp", "Dry Mix"}));
  EXPECT_EQ(view.SliderColumn()->Position(), TPointT<int>(0, 26));
  // Without this check, the comparison of the two widths below would also pass if both were 0.
  EXPECT_GT(view.SliderColumn()->Width(), 0);
  EXPECT_EQ(view.ContentWidth(), view.SliderColumn()->Width());
  // Five rows stay in one column.
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(*view.SliderColumn());
  // Each slider is compared with the first one's left edge. The first element is read inside the
  // loop only, so an empty list is never dereferenced.
  for (TFilterDeviceSlider* slider : sliders) {
    EXPECT_EQ(slider->Position().mX, sliders.front()->Position().mX);
  }
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 5);
}

TEST_F(ReverbDeviceViewsTest, WithoutAnIndicatorCreatorTheViewsStillLayOut) {
  // The premise of the test: nothing has installed a creator. If one were left over, the sizes
  // below would say nothing about the case without it.
  ASSERT_EQ(InstalledParameterAutomationViewCreator(), nullptr);
  TFilter2Device& filter = NewEffect<TFilter2Device>();
  TFilter2DeviceView& view = ShowView<TFilter2DeviceView>(filter);
  TView* indicator = view.SwitchBox()->AutomationIndicator();
  ASSERT_EQ(indicator->ChildCount(), 1);
  // A view of 12 by 12 pixels stands where the indicator would be, inside a rack 4 pixels larger
  // each way, so the row keeps its measures.
  EXPECT_EQ(indicator->ChildAt(0)->Size(), TPointT<int>(12, 12));
  EXPECT_EQ(indicator->Size(), TPointT<int>(16, 16));
  EXPECT_EQ(indicator->Position(), TPointT<int>(74, 0));
  TReverbDeviceView& reverb = ShowView<TReverbDeviceView>(NewEffect<TReverbDevice>());
  EXPECT_GT(reverb.Width(), 0);
}

TEST_F(ReverbDeviceViewsTest, EachKindGetsItsViewFromItsCreator) {
  ASSERT_TRUE(BindNativeDeviceKinds());
  BindGenericNativeDeviceViews();
  // A lambda that returns a value cannot use the fatal assertions, so it records the failure and
  // hands back an empty pointer instead of following a null entry. The returned smart pointer is a
  // temporary: the raw pointer taken from it is good only until the end of the statement that
  // calls the lambda.
  const auto viewOf = [](const char16_t* className, TFilterDevice& device) {
    const TNativeDeviceCreators* kind = NativeDeviceBinding(NativeDeviceRowIndexOf(TString(className)));
    EXPECT_NE(kind, nullptr);
    EXPECT_NE(kind ? kind->mCreateView : nullptr, nullptr);
    return kind && kind->mCreateView ? TPtr<TReferenceCountable>(kind->mCreateView(&device))
                                     : TPtr<TReferenceCountable>();
  };
  EXPECT_NE(dynamic_cast<TReverb2DeviceView*>(viewOf(u"TReverb2Device", NewEffect<TReverb2Device>()).Get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TReverbDeviceView*>(viewOf(u"TReverbDevice", NewEffect<TReverbDevice>()).Get()), nullptr);
  EXPECT_NE(dynamic_cast<TFilter1DeviceView*>(viewOf(u"TFilter1Device", NewEffect<TFilter1Device>()).Get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TFilter2DeviceView*>(viewOf(u"TFilter2Device", NewEffect<TFilter2Device>()).Get()),
            nullptr);
  // A device of another class gets none from a kind's creator.
  EXPECT_EQ(viewOf(u"TReverbDevice", NewEffect<TReverb2Device>()), nullptr);
  // The bindings are made through free functions and not through the fixture, so they are taken
  // down by hand for the tests that run afterwards.
  UnbindNativeDevices();
}

TEST_F(ReverbDeviceViewsTest, Looks) {
  // Both devices are fresh, so the pictures depend on the default values: a changed default moves
  // the sliders and needs a new image.
  ExpectViewMatchesGoldenImage(ShowView<TReverb2DeviceView>(NewEffect<TReverb2Device>()), "ReVoduriView");
  ExpectViewMatchesGoldenImage(ShowView<TReverbDeviceView>(NewEffect<TReverbDevice>()), "ReverbView");
}

}  // namespace
