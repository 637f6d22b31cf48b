// The "RingMod" view: the picture-only waveform buttons, the waveform's name beside them, right
// clicks reported as such, edits as undo steps, its registration and its look.

#include "views/devices/modulation/RingModDeviceView.h"

#include "gui/widgets/racks/Racks.h"
#include "model/devices/modulation/RingModDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

namespace {

// The icons are written after the base fixture is up and before a test builds its view; without
// pictures the bitmap checks below would fail.
class RingModDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    WriteLfoIcons();
  }
};

TEST_F(RingModDeviceViewTest, ANewRingModShowsSineWithPicturesOnly) {
  TRingModDevice& device = NewEffect<TRingModDevice>();
  TRingModDeviceView& view = ShowView<TRingModDeviceView>(device);
  TFilterDeviceSwitchButtonField& field = *view.WaveformField();
  ASSERT_EQ(field.ButtonCount(), 5);
  EXPECT_EQ(field.Size(), TPointT<int>(164, 18));
  EXPECT_EQ(LitButton(field), 0);
  // A freshly shown view already carries the name; after a later change the tests call
  // RefreshLinkedValues before they read it.
  EXPECT_EQ(Text(view.GetOscillatorText()), "Sine");
  for (int i = 0; i < field.ButtonCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(field.ButtonAt(i)->Text().IsEmpty()) << "the picture clears the text";
    EXPECT_NE(field.ButtonAt(i)->RaisedBitmap(), nullptr);
    EXPECT_EQ(field.ButtonAt(i)->RaisedBitmap(), field.ButtonAt(i)->PressedBitmap());
  }
  // The loop has ruled out null bitmaps, so this shows that the first and last buttons have
  // different pictures and not one shared by all.
  EXPECT_NE(field.ButtonAt(0)->RaisedBitmap(), field.ButtonAt(4)->RaisedBitmap());
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.ContentWidth(), view.MainColumn()->Width());
}

TEST_F(RingModDeviceViewTest, ThePulseButtonChoosesSquareAndARightClickIsReported) {
  TRingModDevice& device = NewEffect<TRingModDevice>();
  TRingModDeviceView& view = ShowView<TRingModDeviceView>(device);
  TFilterDeviceSwitchButtonField& field = *view.WaveformField();
  // Button 4 writes 4.0, whose name is "Square" even though the test calls the button the pulse.
  UserClick(*field.ButtonAt(4));
  EXPECT_EQ(device.OscillatorType().mValue.Value(), 4.0f);
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.GetOscillatorText()), "Square");
  // Undo goes back to 0.0, the value of the first button, which a new device starts with.
  ExpectUndoRestores(device.OscillatorType(), 0.0f);

  // The left click and its undo may have left edits in the list, so it is emptied for the size
  // check to count the right click alone.
  mEdits.clear();
  // The second argument makes this a right click. It still chooses the waveform as a left click
  // does, here 3, and differs in the flag reported with the edit.
  UserClick(*field.ButtonAt(3), true);
  EXPECT_EQ(device.OscillatorType().mValue.Value(), 3.0f);
  EXPECT_EQ(LitButton(field), 3);
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_EQ(mEdits.back().mParameters, std::vector<TFilterDeviceParameter*>{&device.OscillatorType()});
  EXPECT_TRUE(mEdits.back().mFlag) << "a right click";
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.GetOscillatorText()), "Sawtooth");
}

TEST_F(RingModDeviceViewTest, EveryControlEditsOneUndoStep) {
  TRingModDevice& device = NewEffect<TRingModDevice>();
  TRingModDeviceView& view = ShowView<TRingModDeviceView>(device);
  ExpectEveryButtonEditsOneUndoStep(
      *view.WaveformField(), [&] { return device.OscillatorType().mValue.Value(); }, [](int i) { return float(i); });
  // The count covers the sliders in the main column; the waveform buttons are handled by the call
  // above.
  ExpectEverySliderEditsOneUndoStep(*view.MainColumn(), 4);
}

TEST_F(RingModDeviceViewTest, TheKindMakesTheView) {
  ExpectKindMakesView<TRingModDeviceView, TRingModDevice>(u"TRingModDevice");
}

TEST_F(RingModDeviceViewTest, Looks) {
  TRingModDevice& device = NewEffect<TRingModDevice>();
  // The value is set before the view is built, so the image shows the third button chosen and not
  // the default first one.
  device.OscillatorType().mValue = 2.0f;
  ExpectViewMatchesGoldenImage(ShowView<TRingModDeviceView>(device), "RingModView");
}

}  // namespace
