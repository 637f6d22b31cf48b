// The "RingMod 2" view: the four picture-only shape buttons (the square wave with the pulse
// picture), the pressed button following automation, the shape's name beside them, edits as
// undo steps and its registration.

#include "views/devices/modulation/RingMod2DeviceView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingMod2Device.h"
#include "model/devices/modulation/RingModDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/modulation/RingModDeviceView.h"

#include <string>
#include <vector>

namespace {

// The base SetUp runs first and the icons are written next, ahead of the views each test builds,
// because the picture test needs real bitmaps on the buttons.
class RingMod2DeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    WriteLfoIcons();
  }
};

TEST_F(RingMod2DeviceViewTest, FourPictureButtonsAndTheSquareShowsThePulse) {
  TRingModDevice& older = NewEffect<TRingModDevice>();
  const TPtr<TRingModDeviceView> olderView(new TRingModDeviceView(&older));
  // The older view has the pulse picture on button 4 and the saw on button 3; in the four-button
  // view they are expected one place lower, at 3 and 2. The comparison is by bitmap pointer, so
  // olderView stays alive through the test.
  TBitmap* pulse = olderView->WaveformField()->ButtonAt(4)->RaisedBitmap();
  TBitmap* saw = olderView->WaveformField()->ButtonAt(3)->RaisedBitmap();
  ASSERT_NE(pulse, nullptr);

  TRingMod2Device& device = NewEffect<TRingMod2Device>();
  TRingMod2DeviceView& view = ShowView<TRingMod2DeviceView>(device);
  TFilterDeviceSwitchButtonField& field = *view.WaveformField();
  ASSERT_EQ(field.ButtonCount(), 4);
  EXPECT_EQ(field.Size(), TPointT<int>(164, 18));
  for (int i = 0; i < field.ButtonCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(field.ButtonAt(i)->Text().IsEmpty());
    EXPECT_NE(field.ButtonAt(i)->RaisedBitmap(), nullptr);
    // Raised and pressed share one bitmap, so the picture itself does not show which button is
    // down.
    EXPECT_EQ(field.ButtonAt(i)->RaisedBitmap(), field.ButtonAt(i)->PressedBitmap());
  }
  EXPECT_EQ(field.ButtonAt(3)->RaisedBitmap(), pulse) << "Square";
  EXPECT_EQ(field.ButtonAt(2)->RaisedBitmap(), saw) << "Sawtooth";
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Note", "Transpose", "Inertia", "Dry/Wet"}));
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.ContentWidth(), view.MainColumn()->Width());
}

TEST_F(RingMod2DeviceViewTest, AutomationMovesThePressedButtonAndTheNameFollows) {
  TRingMod2Device& device = NewEffect<TRingMod2Device>();
  TRingMod2DeviceView& view = ShowView<TRingMod2DeviceView>(device);
  TFilterDeviceSwitchButtonField& field = *view.WaveformField();
  EXPECT_EQ(LitButton(field), 0);
  // The name beside the buttons is brought up to date by this call, so the test makes it before
  // each look at the text.
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.OscillatorValueText()), "Sine");
  // The order starts away from the default 0 and changes the shape on each pass, so a button that
  // failed to move would be noticed.
  for (const int shape : {3, 1, 2}) {
    SCOPED_TRACE(shape);
    // The value goes in on the audio side, not through mValue, and the lit button is checked once
    // time has passed.
    device.OscillatorType().AudioValue().SetValue(float(shape));
    LetTimePass();
    EXPECT_EQ(LitButton(field), shape);
    view.RefreshLinkedValues();
    EXPECT_EQ(Text(view.OscillatorValueText()), (std::vector<std::string>{"Sine", "Triangle", "Sawtooth", "Square"})[size_t(shape)]);
  }
}

TEST_F(RingMod2DeviceViewTest, EveryControlEditsOneUndoStep) {
  TRingMod2Device& device = NewEffect<TRingMod2Device>();
  TRingMod2DeviceView& view = ShowView<TRingMod2DeviceView>(device);
  // The first function reads the stored value and the second gives the value expected for a
  // button, so button 2 stands for 2.0.
  ExpectEveryButtonEditsOneUndoStep(
      *view.WaveformField(), [&] { return device.OscillatorType().mValue.Value(); }, [](int i) { return float(i); });
  ExpectEverySliderEditsOneUndoStep(*view.MainColumn(), 4);
}

TEST_F(RingMod2DeviceViewTest, TheKindMakesTheView) {
  ExpectKindMakesView<TRingMod2DeviceView, TRingMod2Device>(u"TRingMod2Device");
}

}  // namespace
