// The cabinet simulator's view: the cabinet and routing menus with their names and step
// buttons, the band boxes' ranges, texts and log-scaled drags, the processing-mode field and
// where the parts stand, each edit one undo step.

#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/distortion/CabinetSimulatorDevice.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/distortion/CabinetSimulatorDeviceView.h"

#include <string>
#include <vector>

namespace {

// Drives the cabinet simulator's view with simulated clicks, drags and menu choices and checks
// what they leave in the device and in the song's undo history. A test makes a fresh device, shows
// its view and then compares widgets with the device's parameters and plain values. The helpers
// turn menu entries into plain strings and measure what a drag adds. Where undo is checked, the
// history is cleared after the start value is set, so that the user's own edit is the step taken
// back.
class CabinetSimulatorDeviceViewTest : public EffectDeviceViewTest {
protected:
  TCabinetSimulatorDeviceView& ShowCabinet(TCabinetSimulatorDevice& device) {
    return ShowView<TCabinetSimulatorDeviceView>(device);
  }
  static std::vector<std::string> Entries(const TPopUpMenu& menu) {
    std::vector<std::string> texts;
    for (const TString& entry : menu.Entries()) {
      texts.push_back(Text(entry));
    }
    return texts;
  }
  // One drag step upwards on the box from the value; what it added.
  float OneDragStepFrom(TValueBox<float>& box, TObservableBaseType<float>& value, float from) {
    // The value is assigned before the history is cleared, so a later undo goes back to this start
    // value and not to whatever the box held earlier.
    value = from;
    mSong->ClearUndoHistory();
    const TPointT<int> at = CentreOf(box);
    UserPress(at.mX, at.mY);
    UserDrag(at.mX, at.mY - 10);
    UserRelease();
    return value.Value() - from;
  }
  // Drags upwards until nothing changes any more; the value reached.
  float DragToTheTop(TValueBox<float>& box, TObservableBaseType<float>& value) {
    // The pointer climbs 10 pixels per move, up to 3000 in all, within a single press and release.
    // Moves past the end of the range must leave the value at the limit, and the whole gesture
    // must count as one edit.
    const TPointT<int> at = CentreOf(box);
    UserPress(at.mX, at.mY);
    for (int step = 1; step <= 300; ++step) {
      UserDrag(at.mX, at.mY - 10 * step);
    }
    UserRelease();
    return value.Value();
  }
};

TEST_F(CabinetSimulatorDeviceViewTest, TheMenusListTheEighteenCabinetsAndSixOrdersAndTheirStepButtonsWalkThem) {
  ExpectKindMakesView<TCabinetSimulatorDeviceView, TCabinetSimulatorDevice>(u"TCabinetSimulatorDevice");
  TCabinetSimulatorDevice& device = NewEffect<TCabinetSimulatorDevice>();
  TCabinetSimulatorDeviceView& view = ShowCabinet(device);

  const std::vector<std::string> cabinets = Entries(*view.CabinetMenu());
  ASSERT_EQ(cabinets.size(), 18u);
  EXPECT_EQ(cabinets.front(), "All Classic");
  // Entry positions matter as well as names, since an entry's index is the parameter's value:
  // choosing entry 16 below must store 16.0.
  EXPECT_EQ(cabinets[11], "Flextone Crunch");
  EXPECT_EQ(cabinets.back(), "Breakdown");
  EXPECT_EQ(Entries(*view.RoutingMenu()),
            (std::vector<std::string>{"Preamp > Equalizer > Cabinet", "Preamp > Cabinet > Equalizer",
                                      "Equalizer > Preamp > Cabinet", "Equalizer > Cabinet > Preamp",
                                      "Cabinet > Preamp > Equalizer", "Cabinet > Equalizer > Preamp"}));

  struct TStepCase {
    TFilterDevicePopUpMenu* mMenu;
    int mCount;
  };
  // Both menus go through the same walk; the count gives the value expected when stepping back
  // from the first entry, 17 for the cabinets and 5 for the routings.
  for (const TStepCase& c : {TStepCase{view.CabinetMenu(), 18}, TStepCase{view.RoutingMenu(), 6}}) {
    TFilterDeviceParameter& parameter = *c.mMenu->Parameter();
    SCOPED_TRACE(Text(parameter.DisplayName().Value()));
    ASSERT_NE(c.mMenu->StepButtons(), nullptr);
    ASSERT_TRUE(c.mMenu->StepButtons()->IsVisible());
    // The walk starts from the first entry; the wrap-around checks below rely on it.
    EXPECT_EQ(parameter.mValue.Value(), 0.0f);
    mSong->ClearUndoHistory();
    UserClick(*c.mMenu->StepButtons()->IncrementArrow());
    EXPECT_EQ(parameter.mValue.Value(), 1.0f);
    EXPECT_EQ(c.mMenu->CurrentValue(), 1);
    // Undo brings the value back to 0, which puts the menu on its first entry again for the
    // decrement that follows.
    ExpectUndoRestores(parameter, 0.0f);
    // Back from the first entry is the last one.
    UserClick(*c.mMenu->StepButtons()->DecrementArrow());
    EXPECT_EQ(parameter.mValue.Value(), float(c.mCount - 1));
    // Stepping on from the last entry wraps to the first, so the cabinets go 0, 17, 0 and the
    // value is back at its start.
    UserClick(*c.mMenu->StepButtons()->IncrementArrow());
    EXPECT_EQ(parameter.mValue.Value(), 0.0f);
  }
  // A choice from the list is an edit of the parameter too.
  mSong->ClearUndoHistory();
  UserChoose(*view.CabinetMenu(), 16);
  EXPECT_EQ(device.Cabinet().mValue.Value(), 16.0f);
  ExpectUndoRestores(device.Cabinet(), 0.0f);
}

TEST_F(CabinetSimulatorDeviceViewTest, TheShelvesWidenToOneAndThePeakingBandsToFour) {
  TCabinetSimulatorDevice& device = NewEffect<TCabinetSimulatorDevice>();
  TCabinetSimulatorDeviceView& view = ShowCabinet(device);
  // The outer bands, 0 and 4, are the shelves; the three between them are the peaking bands.
  const float limits[] = {1.0f, 4.0f, 4.0f, 4.0f, 1.0f};
  for (int band = 0; band < TCabinetSimulatorDeviceView::kBandCount; ++band) {
    SCOPED_TRACE("band " + std::to_string(band));
    TValueBox<float>& box = *view.WidthBox(band);
    EXPECT_EQ(box.Range().Max(), limits[band]);
    EXPECT_FALSE(box.ArrowPair()->IsVisible());
    // Half lies below both limits, so the drag has room to move in each band.
    const float before = 0.5f;
    device.mBandWidths[band] = before;
    mSong->ClearUndoHistory();
    EXPECT_EQ(DragToTheTop(box, device.mBandWidths[band]), limits[band]);
    // The drag sends hundreds of moves, yet a single undo must return to 0.5 and leave nothing
    // else to undo.
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(device.mBandWidths[band].Value(), before);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }
  // The converter is asked directly, so the text is checked without changing the band's width.
  EXPECT_EQ(Text(view.WidthBox(2)->ValueConverter()->ValueToString(1.5f, view.WidthBox(2)->Range())), "1.50");
}

TEST_F(CabinetSimulatorDeviceViewTest, TheFrequencyBoxesShowWholeHertzAndStepFurtherNearTheTop) {
  TCabinetSimulatorDevice& device = NewEffect<TCabinetSimulatorDevice>();
  TCabinetSimulatorDeviceView& view = ShowCabinet(device);
  for (int band = 0; band < TCabinetSimulatorDeviceView::kBandCount; ++band) {
    TValueBox<float>& box = *view.FrequencyBox(band);
    EXPECT_FALSE(box.ArrowPair()->IsVisible());
    EXPECT_EQ(box.Range().Min(), 20.0f);
    EXPECT_EQ(box.Range().Max(), 20000.0f);
  }
  TValueBox<float>& box = *view.FrequencyBox(2);
  // 1234.6 tells rounding from truncation: cutting off the fraction would give 1234 Hz.
  EXPECT_EQ(Text(box.ValueConverter()->ValueToString(1234.6f, box.Range())), "1235 Hz");
  EXPECT_EQ(Text(box.ValueConverter()->ValueToString(device.mFrequencies[2].Value(), box.Range())), "2000 Hz");

  // On a log scale a step multiplies the value, so the same drag would add 150 times as much at
  // 15000 as at 100. A linear scale would add the same at both places and fail the factor of 20.
  const float low = OneDragStepFrom(box, device.mFrequencies[2], 100.0f);
  const float high = OneDragStepFrom(box, device.mFrequencies[2], 15000.0f);
  // Without this check a box that does not move at 100 would pass the comparison below with almost
  // no movement at the top.
  EXPECT_GT(low, 0.0f);
  EXPECT_GT(high, 20.0f * low) << "log-scaled steps";
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // The second drag cleared the history after setting 15000, so undo returns there and not to 100.
  EXPECT_EQ(device.mFrequencies[2].Value(), 15000.0f);
}

TEST_F(CabinetSimulatorDeviceViewTest, ANewDeviceShowsStereoAndTheFieldStandsAtTheEqualizersRightEdge) {
  TCabinetSimulatorDevice& device = NewEffect<TCabinetSimulatorDevice>();
  TCabinetSimulatorDeviceView& view = ShowCabinet(device);
  TSwitchButtonField<bool>& field = *view.ModeField();
  EXPECT_EQ(ButtonTexts(field), (std::vector<std::string>{"Mono", "Stereo"}));
  // Button 1 stands for true, so a new device is in stereo.
  EXPECT_EQ(LitButton(field), 1);

  mSong->ClearUndoHistory();
  UserClick(*field.ButtonAt(0));
  EXPECT_FALSE(device.mStereo.Value());
  EXPECT_EQ(LitButton(field), 0);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_TRUE(device.mStereo.Value());
  // The field must follow the undone value by itself, with no further click.
  EXPECT_EQ(LitButton(field), 1);

  // The widths are read from the view, so the checks below fix how the parts stand to each other
  // and not how wide the sections are.
  const int main = view.MainColumn()->Width();
  const int equalizer = view.EqualizerSection()->Width();
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.EqualizerSection()->Position(), TPointT<int>(main, 8));
  EXPECT_EQ(field.Position().mX + field.Width(), main + equalizer);
  EXPECT_EQ(field.Position().mY, 4);
  EXPECT_EQ(field.Width(), 100);
  EXPECT_EQ(view.ContentWidth(), main + equalizer + 4);
  // The header gives up the field's 100 pixels and another 90.
  EXPECT_EQ(view.Header()->Width(), main + equalizer - 100 - 90);
  // The first band row is level with the cabinet row.
  EXPECT_EQ(view.FrequencyBox(0)->AbsoluteRect().mY, view.CabinetMenu()->AbsoluteRect().mY);
}

TEST_F(CabinetSimulatorDeviceViewTest, TheSlidersAndTheBandGainsEditTheirParametersAsOneUndoStepEach) {
  TCabinetSimulatorDevice& device = NewEffect<TCabinetSimulatorDevice>();
  TCabinetSimulatorDeviceView& view = ShowCabinet(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Gain", "Wet Mix", "Dry Mix"}));
  // Three is the number of names listed above; the five mini sliders are the gains, one for each
  // band.
  ExpectEverySliderEditsOneUndoStep(view, 3);
  ExpectEveryMiniSliderEditsOneUndoStep(view, 5);
}

}  // namespace
