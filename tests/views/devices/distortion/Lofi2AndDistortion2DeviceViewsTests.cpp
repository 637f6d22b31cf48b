// The "LofiMat 2" and "Distortion 2" views: the Smooth picture that follows the GUI value (0.5
// is off) and sits right-aligned in the header row, the mode row with its "8x" switch (a plain
// member: no mapping frame, no indicator) and four curve buttons, edits as undo steps and the
// registrations.

#include "views/devices/distortion/Distortion2DeviceView.h"
#include "views/devices/distortion/Lofi2DeviceView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Distortion2Device.h"
#include "model/devices/distortion/Lofi2Device.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/distortion/LofiSmoothTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

#include <string>
#include <vector>

namespace {

// Shows both views over fresh devices and checks their pictures, texts, geometry and undo steps.
// The base fixture writes the two Smooth icons into the skin before each test and finds the one a
// switch shows, which the LofiMat 2 tests compare by bitmap pointer. Values go in through the GUI
// value, the audio value or a click, and the view must follow without being shown again.
class Lofi2AndDistortion2DeviceViewsTest : public LofiSmoothDeviceViewTest {};

// ---- "LofiMat 2"

TEST_F(Lofi2AndDistortion2DeviceViewsTest, TheSmoothPictureFollowsTheGuiValueWithHalfCountingAsOff) {
  TLofi2Device& device = NewEffect<TLofi2Device>();
  TLofi2DeviceView& view = ShowView<TLofi2DeviceView>(device);
  TFilterDeviceSwitchButton& toggle = *view.SmoothSwitch();
  // The later checks compare bitmap pointers, so a picture that failed to load could match another
  // missing one; a null pointer stops the test here.
  ASSERT_NE(Picture(u"Icons/LofiMat_Smooth.bmp"), nullptr);
  EXPECT_EQ(toggle.Size(), TPointT<int>(24, 16));
  EXPECT_EQ(Text(toggle.ResolveTooltipText()), "Smooth");
  // Neither button has a text, so the picture is what tells the two states apart.
  EXPECT_TRUE(toggle.OnButton()->Text().IsEmpty());
  EXPECT_TRUE(toggle.OffButton()->Text().IsEmpty());
  EXPECT_EQ(ShownPicture(toggle), Picture(u"Icons/LofiMat_Crunch.bmp")) << "off for a new device";

  const struct {
    float mValue;
    bool mViaAudio;
    // Each row expects the other picture than the row before, starting from Crunch, so a missed
    // update shows at once. 0.51 followed by 0.5 pins the border: on begins above one half.
    const char16_t* mPicture;
  } cases[] = {{0.51f, false, u"Icons/LofiMat_Smooth.bmp"}, {0.5f, false, u"Icons/LofiMat_Crunch.bmp"},
               {1.0f, true, u"Icons/LofiMat_Smooth.bmp"},  {0.5f, true, u"Icons/LofiMat_Crunch.bmp"},
               {0.75f, true, u"Icons/LofiMat_Smooth.bmp"}, {0.0f, false, u"Icons/LofiMat_Crunch.bmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mValue) + (c.mViaAudio ? " (automation)" : ""));
    if (c.mViaAudio) {
      // The audio value is set here without an audio thread role, and the picture is expected to
      // change at once with no message pumping.
      device.Interpolate().AudioValue().SetValue(c.mValue);
    } else {
      device.Interpolate().mValue.SetValue(c.mValue);
    }
    EXPECT_EQ(ShownPicture(toggle), Picture(c.mPicture));
  }
}

TEST_F(Lofi2AndDistortion2DeviceViewsTest, TheSmoothBlockSitsRightAlignedInTheHeaderRow) {
  TLofi2DeviceView& view = ShowView<TLofi2DeviceView>(NewEffect<TLofi2Device>());
  const int width = view.MainColumn()->Width();
  EXPECT_EQ(view.ContentWidth(), width);
  EXPECT_EQ(view.Header()->Width(), width - 130);
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  // The block's right edge stays 4 pixels inside the content's width, whatever the width of the
  // block itself.
  EXPECT_EQ(view.SmoothBlock()->Position().mX + view.SmoothBlock()->Width(), width - 4);
  EXPECT_EQ(view.SmoothBlock()->Position().mY, 4);
  // A shared parent means that the two positions are measured from the same origin.
  EXPECT_EQ(view.SmoothBlock()->Parent(), view.MainColumn()->Parent()) << "both in the content area";
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Bit Crunch", "Rate", "Noise", "Wet Mix", "Dry Mix"}));
}

TEST_F(Lofi2AndDistortion2DeviceViewsTest, LofiMat2EditsAreOneUndoStepEach) {
  TLofi2Device& device = NewEffect<TLofi2Device>();
  TLofi2DeviceView& view = ShowView<TLofi2DeviceView>(device);
  // The switch starts off, so one click takes the value from 0 to 1.
  UserClick(*view.SmoothSwitch());
  EXPECT_EQ(device.Interpolate().mValue.Value(), 1.0f);
  // Stops the test before back() is called on an empty list, which would be undefined.
  ASSERT_FALSE(mEdits.empty());
  // The last recorded edit must name the switch's parameter and no other.
  EXPECT_EQ(mEdits.back().mParameters, std::vector<TFilterDeviceParameter*>{&device.Interpolate()});
  ExpectUndoRestores(device.Interpolate(), 0.0f);
  // The search is limited to the main column, where the five sliders named in the layout test
  // stand.
  ExpectEverySliderEditsOneUndoStep(*view.MainColumn(), 5);
}

// ---- "Distortion 2"

TEST_F(Lofi2AndDistortion2DeviceViewsTest, TheModeRowHoldsTheEightTimesSwitchAndFourCurveButtons) {
  TDistortion2Device& device = NewEffect<TDistortion2Device>();
  TDistortion2DeviceView& view = ShowView<TDistortion2DeviceView>(device);
  TFilterDeviceSwitchButtonField& field = *view.ModeField();
  EXPECT_EQ(ButtonTexts(field), (std::vector<std::string>{"Razor", "Shape", "Fold", "Shift"}));
  EXPECT_EQ(field.Size(), TPointT<int>(190, 18));
  // Compares addresses, so the field must work on the device's own parameter.
  EXPECT_EQ(field.Parameter(), &device.Type());

  TSwitchButton<bool>& oversample = *view.OversampleSwitch();
  EXPECT_EQ(oversample.Size(), TPointT<int>(27, 18));
  EXPECT_EQ(Text(oversample.ResolveTooltipText()),
            "Enable 8x oversampling.\nOversampling helps to reduce aliasing but also uses a lot more CPU time.");
  EXPECT_EQ(oversample.MappingFrame(), nullptr) << "not a parameter";
  // Both states show the same text and no bitmap; what differs is which of the two buttons is
  // visible.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    device.mOversample.SetValue(on);
    TButton* shown = oversample.OnButton()->IsVisible() ? oversample.OnButton() : oversample.OffButton();
    EXPECT_EQ(shown == oversample.OnButton(), on);
    EXPECT_EQ(Text(shown->Text()), "8x");
    EXPECT_EQ(shown->RaisedBitmap(), nullptr);
    EXPECT_EQ(shown->PressedBitmap(), nullptr);
  }
  // Puts the device back to its state before the loop for the layout checks.
  device.mOversample.SetValue(false);

  // "Mode", the switch, the field and the one indicator (of "Type") in a row, first in the column.
  auto& row = dynamic_cast<TViewPair&>(*view.ModeRow());
  // The label is used through this pointer below, so a missing one ends the test here.
  ASSERT_NE(row.Label(), nullptr);
  EXPECT_EQ(Text(row.Label()->Text()), "Mode");
  EXPECT_EQ(row.Label()->Width(), 60);
  EXPECT_EQ(row.Label()->Height(), row.Second()->Height());
  // The parts follow each other without gaps: the label takes 60, the switch 27 and the field 190,
  // so the field starts at 87 and ends at 277. Another 12 + 4 make the row 293 wide.
  EXPECT_EQ(oversample.AbsoluteRect().mX, row.AbsoluteRect().mX + 60);
  EXPECT_EQ(field.AbsoluteRect().mX, oversample.AbsoluteRect().mX + 27);
  EXPECT_EQ(row.Width(), 60 + 27 + 190 + 12 + 4);
  EXPECT_EQ(view.MainColumn()->ChildAt(0), &row);

  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Drive", "Tone", "Wet Mix", "Dry Mix"}));
  EXPECT_EQ(view.ContentWidth(), view.MainColumn()->Width());
  // The header is 90 shorter than the content here, where the LofiMat 2 view takes 130 off for its
  // Smooth block.
  EXPECT_EQ(view.Header()->Width(), view.ContentWidth() - 90);
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
}

TEST_F(Lofi2AndDistortion2DeviceViewsTest, Distortion2EditsAreOneUndoStepEach) {
  TDistortion2Device& device = NewEffect<TDistortion2Device>();
  TDistortion2DeviceView& view = ShowView<TDistortion2DeviceView>(device);
  UserClick(*view.OversampleSwitch());
  EXPECT_TRUE(device.mOversample.Value());
  // The switch edits a plain member and not a parameter, so the undo history is checked by hand
  // instead of through ExpectUndoRestores.
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_FALSE(device.mOversample.Value());
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  // The second function gives the value a button must set, which is its index: "Fold", the third
  // button, sets 2.0.
  ExpectEveryButtonEditsOneUndoStep(
      *view.ModeField(), [&] { return device.Type().mValue.Value(); }, [](int i) { return float(i); });
  ExpectEverySliderEditsOneUndoStep(*view.MainColumn(), 4);
}

TEST_F(Lofi2AndDistortion2DeviceViewsTest, Looks) {
  // Both devices keep their default values, so a changed default that the view shows changes the
  // picture as well.
  ExpectViewMatchesGoldenImage(ShowView<TLofi2DeviceView>(NewEffect<TLofi2Device>()), "LofiMat2View");
  ExpectViewMatchesGoldenImage(ShowView<TDistortion2DeviceView>(NewEffect<TDistortion2Device>()), "Distortion2View");
}

TEST_F(Lofi2AndDistortion2DeviceViewsTest, TheKindsMakeTheViews) {
  // The kind is given as a string, which does not follow when a device class is renamed.
  ExpectKindMakesView<TLofi2DeviceView, TLofi2Device>(u"TLofi2Device");
  ExpectKindMakesView<TDistortion2DeviceView, TDistortion2Device>(u"TDistortion2Device");
}

}  // namespace
