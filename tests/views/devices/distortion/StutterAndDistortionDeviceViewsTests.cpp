// The "Stutter" and "Distortion" views: the converters of "Repeat" and "Skew" following the
// mode without a rebuild, the mode labels of "Distortion" (Fuzz from 0.5 down) from clicks and
// from the engine, edits as undo steps, registrations and looks.

#include "views/devices/delay_reverb/StutterDeviceView.h"
#include "views/devices/distortion/DistortionDeviceView.h"

#include "base/threads/ThreadRole.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/delay_reverb/StutterDevice.h"
#include "model/devices/distortion/DistortionDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

namespace {

using StutterAndDistortionDeviceViewsTest = EffectDeviceViewTest;

// ---- "Stutter"

TEST_F(StutterAndDistortionDeviceViewsTest, TheStutterModeSwapsTheConvertersOfRepeatAndSkewOnly) {
  TStutterDevice& device = NewEffect<TStutterDevice>();
  // Set before the view is made, so that Skew has a known value, which reads "1/4 beats" once the
  // mode is Sync.
  device.Buffer().mValue = 0.8f;
  TStutterDeviceView& view = ShowView<TStutterDeviceView>(device);
  EXPECT_EQ(ButtonTexts(*view.ModeField()), (std::vector<std::string>{"Free", "Sync"}));
  EXPECT_EQ(view.ModeField()->Size(), TPointT<int>(164, 18));
  EXPECT_EQ(view.ContentWidth(), view.SliderColumn()->Width());
  // The column's order is used here: the wet and dry sliders are the third and fourth, after the
  // two whose converters change.
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(*view.SliderColumn());
  ASSERT_EQ(sliders.size(), 4u);
  TFilterDeviceSlider* wet = sliders[2];
  TFilterDeviceSlider* dry = sliders[3];
  // These pointers are taken before the mode changes and compared afterwards, which shows that the
  // switch leaves both mix sliders alone.
  const auto* wetConverter = wet->Slider()->ValueConverter();
  const auto* dryConverter = dry->Slider()->ValueConverter();
  const std::string freeSkew = Text(view.SkewSlider()->ValueText());
  // Keeping the slider's address lets the test tell an updated slider from a newly built one.
  TFilterDeviceSlider* skew = view.SkewSlider();

  UserClick(*view.ModeField()->ButtonAt(1));
  EXPECT_EQ(device.Mode().mValue.Value(), 1.0f);
  EXPECT_EQ(view.SkewSlider(), skew) << "no rebuild";
  // The device is asked for its converter after the click, so the slider must have taken over the
  // one that belongs to the new mode. Skew works on Buffer and Repeat on Divisor.
  EXPECT_EQ(view.SkewSlider()->Slider()->ValueConverter(), device.Buffer().ValueConverter().Get());
  EXPECT_EQ(view.RepeatSlider()->Slider()->ValueConverter(), device.Divisor().ValueConverter().Get());
  const std::string syncSkew = Text(view.SkewSlider()->ValueText());
  EXPECT_EQ(syncSkew, "1/4 beats");
  // The two texts must differ, or the check after returning to Free could pass without any swap.
  EXPECT_NE(syncSkew, freeSkew);
  EXPECT_EQ(wet->Slider()->ValueConverter(), wetConverter);
  EXPECT_EQ(dry->Slider()->ValueConverter(), dryConverter);

  // A bang without a change keeps the texts.
  device.BufferModeChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(Text(view.SkewSlider()->ValueText()), syncSkew);

  UserClick(*view.ModeField()->ButtonAt(0));
  // The value stayed at 0.8 throughout, so the old converter must give exactly the old text again.
  EXPECT_EQ(Text(view.SkewSlider()->ValueText()), freeSkew);
  EXPECT_EQ(view.SkewSlider(), skew);
  EXPECT_EQ(view.SkewSlider()->Slider()->ValueConverter(), device.Buffer().ValueConverter().Get());
}

TEST_F(StutterAndDistortionDeviceViewsTest, AStutterViewMadeInSyncModeConvertsTheSyncWayAtOnce) {
  TStutterDevice& device = NewEffect<TStutterDevice>();
  // The mode is set before the view exists, so no later change can trigger the swap; the view has
  // to take the mode into account while it is being made.
  device.Mode().mValue = 1.0f;
  TStutterDeviceView& view = ShowView<TStutterDeviceView>(device);
  EXPECT_EQ(LitButton(*view.ModeField()), 1);
  EXPECT_EQ(view.SkewSlider()->Slider()->ValueConverter(), device.Buffer().ValueConverter().Get());
  // The search for "beat" leaves the number open, because Buffer is at its default here.
  EXPECT_NE(Text(view.SkewSlider()->ValueText()).find("beat"), std::string::npos);
}

TEST_F(StutterAndDistortionDeviceViewsTest, EveryStutterControlEditsOneUndoStep) {
  TStutterDevice& device = NewEffect<TStutterDevice>();
  TStutterDeviceView& view = ShowView<TStutterDeviceView>(device);
  // The value expected from a button is its index: 0 for Free and 1 for Sync.
  ExpectEveryButtonEditsOneUndoStep(
      *view.ModeField(), [&] { return device.Mode().mValue.Value(); }, [](int i) { return float(i); });
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 4);
}

// ---- "Distortion"

class DistortionLabels : public StutterAndDistortionDeviceViewsTest {
protected:
  // Gathers the three texts that depend on the mode in the order of the two lists below: first
  // slider, second slider, toggle caption. Reordering one side means reordering the other.
  static std::vector<std::string> Labels(const TDistortionDeviceView& view) {
    return {Text(view.FirstSlider()->Label()->Text()), Text(view.SecondSlider()->Label()->Text()),
            Text(view.ToggleCaption()->Text())};
  }
  const std::vector<std::string> kAmp = {"Drive", "Filter Freq.", "Filter"};
  const std::vector<std::string> kFuzz = {"Threshold", "Clamp", "Gate"};
};

TEST_F(DistortionLabels, ANewDistortionShowsTheAmpLabelsAtOnce) {
  TDistortionDevice& device = NewEffect<TDistortionDevice>();
  // Everything below assumes that a new device is in Amp mode. No mode change follows, so the view
  // must set its labels when it is made.
  ASSERT_EQ(device.Type().mValue.Value(), 1.0f);
  TDistortionDeviceView& view = ShowView<TDistortionDeviceView>(device);
  EXPECT_EQ(Labels(view), kAmp);
  EXPECT_EQ(view.ContentWidth(), TDistortionDeviceView::kWidth);
  EXPECT_EQ(Text(view.ModeSwitch()->OnButton()->Text()), "Amp");
  EXPECT_EQ(Text(view.ModeSwitch()->OffButton()->Text()), "Fuzz");
  EXPECT_EQ(Text(device.Threshold().DisplayName().Value()), "Threshold") << "the parameters keep their names";
  // The device's name for this parameter appears in neither label list; the view puts its own text
  // on the label and leaves the parameter as it is.
  EXPECT_EQ(Text(device.LpOrClamp().DisplayName().Value()), "LP/Clamp");
}

TEST_F(DistortionLabels, FuzzFromAClickOrFromTheEngineRelabelsWithoutARebuild) {
  TDistortionDevice& device = NewEffect<TDistortionDevice>();
  TDistortionDeviceView& view = ShowView<TDistortionDeviceView>(device);
  // Remembered so that the test can tell relabelling from rebuilding the sliders.
  TFilterDeviceSlider* first = view.FirstSlider();
  UserClick(*view.ModeSwitch()->OffButton());
  EXPECT_EQ(device.Type().mValue.Value(), 0.0f);
  EXPECT_EQ(Labels(view), kFuzz);
  EXPECT_EQ(view.FirstSlider(), first);
  ExpectUndoRestores(device.Type(), 1.0f);
  // Undo changes the type without a click, and the labels must follow that way too.
  EXPECT_EQ(Labels(view), kAmp);

  // The engine's automation reaches the GUI value through the posted mirror.
  {
    // Under the audio role the new value is posted to the GUI and not applied directly. The role
    // ends with this block, so the checks and the pumping below run outside it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.Type().AudioValue().SetValue(0.0f);
  }
  EXPECT_EQ(Labels(view), kAmp) << "not before the GUI takes the post";
  // Delivers the posted value; the check above and the one below differ by this call alone.
  PumpUntilIdle();
  EXPECT_EQ(Labels(view), kFuzz);
}

TEST_F(DistortionLabels, HalfIsFuzzAndAnUnchangedLabelStillRefreshesItsToolTip) {
  TDistortionDevice& device = NewEffect<TDistortionDevice>();
  TDistortionDeviceView& view = ShowView<TDistortionDeviceView>(device);
  const struct {
    float mType;
    bool mFuzz;
  } cases[] = {{0.5f, true}, {0.51f, false}, {0.49f, true}, {1.0f, false}, {0.0f, true}};
  // The expected labels alternate from row to row, starting from Amp, so each value must cause a
  // relabelling. Fuzz includes 0.5 itself, and 0.51 is already Amp.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mType);
    device.Type().AudioValue().SetValue(c.mType);
    EXPECT_EQ(Labels(view), c.mFuzz ? kFuzz : kAmp);
  }

  // Amp again, at another value: the texts stay and only the tool tips are worked out anew.
  device.Type().AudioValue().SetValue(1.0f);
  // Plants a text that the view would not produce. From 1.0 to 0.9 the mode remains Amp, so the
  // label texts give no sign of an update, but the marker must be gone.
  view.FirstSlider()->Label()->SetTooltip(TString(u"stale"));
  device.Type().AudioValue().SetValue(0.9f);
  EXPECT_EQ(Labels(view), kAmp);
  EXPECT_NE(Text(view.FirstSlider()->Label()->Tooltip()), "stale");
}

TEST_F(DistortionLabels, EveryDistortionControlEditsOneUndoStep) {
  TDistortionDevice& device = NewEffect<TDistortionDevice>();
  TDistortionDeviceView& view = ShowView<TDistortionDeviceView>(device);
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 4);
  for (TFilterDeviceSwitchButton* toggle : {view.ModeSwitch(), view.GateOrFilterToggle()}) {
    // Both toggles are tested through their own parameter, so the loop needs no knowledge of which
    // value either one edits.
    TFilterDeviceParameter& parameter = *toggle->Parameter();
    SCOPED_TRACE(Text(parameter.DisplayName().Value()));
    mSong->ClearUndoHistory();
    const float before = parameter.mValue.Value();
    // With style 5 the button now visible is clicked. With another style the button for the
    // opposite state is chosen from the value: at 1.0 that is the off button, at 0.0 the on
    // button. Clicking the state already set would change nothing and fail the check below.
    TButton* button = toggle->OnButton()->IsVisible() && toggle->Style() == 5 ? toggle->OnButton()
                      : toggle->Style() == 5                                  ? toggle->OffButton()
                      : before > 0.5f                                         ? toggle->OffButton()
                                                                              : toggle->OnButton();
    UserClick(*button);
    EXPECT_NE(parameter.mValue.Value(), before);
    // The value from before the click is used, so the check holds whichever way the toggle
    // started.
    ExpectUndoRestores(parameter, before);
  }
}

TEST_F(StutterAndDistortionDeviceViewsTest, TheKindsMakeTheViews) {
  // Ties each kind's name to its view class and its device class.
  ExpectKindMakesView<TStutterDeviceView, TStutterDevice>(u"TStutterDevice");
  ExpectKindMakesView<TDistortionDeviceView, TDistortionDevice>(u"TDistortionDevice");
}

TEST_F(StutterAndDistortionDeviceViewsTest, Looks) {
  // Both pictures are taken with the devices' default values, so they also depend on the defaults
  // that the views show.
  ExpectViewMatchesGoldenImage(ShowView<TStutterDeviceView>(NewEffect<TStutterDevice>()), "StutterView");
  ExpectViewMatchesGoldenImage(ShowView<TDistortionDeviceView>(NewEffect<TDistortionDevice>()), "DistortionView");
}

}  // namespace
