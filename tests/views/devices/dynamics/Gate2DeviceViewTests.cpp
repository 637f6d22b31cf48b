// The "Gate 2" view: the "Type" and "MixMode" fields with their tooltips, the prehear switch
// (a device setting, no parameter), the side-chain filters' mini sliders, the meters, the
// places of the side panel and the indicator, edits as undo steps, registration and the look.

#include "views/devices/dynamics/Gate2DeviceView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/Gate2Device.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/SideChainIndicatorView.h"
#include "views/devices/dynamics/CompressorMeters.h"

#include <string>
#include <vector>

namespace {

// Checks one view against its device from both ends: a test creates the device with NewEffect,
// shows the view for it, then either changes the device and reads the widgets or clicks the
// widgets and reads the device. The two helpers turn a field's tooltips and a device's parameters
// into vectors, so that a whole set is compared at once. Meters are the exception to direct
// reading: a value stored in the device is looked for only after the meter's OnUpdate has run, so
// storing comes first, then the pass, then the check.
class Gate2DeviceViewTest : public EffectDeviceViewTest {
protected:
  // The base SetUp must run first, because mFrame and the skin writer are used right after it.
  // Both icons are written before a test shows a view. The first is a disc around (7, 7): x = 12
  // gives 25, below 30, and is white, while x = 13 gives 36 and is black. The second is a white
  // block over x 3 to 8 and y 4 to 7.
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    WriteGreyBmp("Skin/Icons/SideChain.bmp", 14, 14, [](int x, int y) { return (x - 7) * (x - 7) + (y - 7) * (y - 7) < 30 ? 255 : 0; });
    WriteGreyBmp("Skin/Icons/Prehear.bmp", 12, 12, [](int x, int y) { return x > 2 && x < 9 && y > 3 && y < 8 ? 255 : 0; });
    mFrame->SetSize(800, 300);
  }
  // Collects the tips in button order, so the result can be compared place by place with a literal
  // list, as ButtonTexts is for the captions.
  std::vector<std::string> Tooltips(const TFilterDeviceSwitchButtonField& field) {
    std::vector<std::string> tips;
    for (int i = 0; i < field.ButtonCount(); ++i) {
      tips.push_back(Text(field.ButtonAt(i)->Tooltip()));
    }
    return tips;
  }
  // Returns copies of the current values, not references, so a vector taken before an edit stays
  // as it was and can be compared with one taken afterwards.
  std::vector<float> ParameterValues(TGate2Device& device) {
    std::vector<float> values;
    for (int i = 0; i < device.ParameterCount(); ++i) {
      values.push_back(device.ParameterAt(i)->mValue.Value());
    }
    return values;
  }
};

TEST_F(Gate2DeviceViewTest, TypeAndMixModeHaveTwoButtonsWithTheirTooltipsAndEditAsUndoSteps) {
  TGate2Device& device = NewEffect<TGate2Device>();
  TGate2DeviceView& view = ShowView<TGate2DeviceView>(device);
  TFilterDeviceSwitchButtonField& type = *view.TypeField();
  TFilterDeviceSwitchButtonField& mix = *view.MixModeField();
  // Addresses are compared here, not values: the field has to edit the device's own parameter
  // object, and an equal copy would fail.
  EXPECT_EQ(type.Parameter(), &device.Type());
  EXPECT_EQ(mix.Parameter(), &device.MixMode());
  EXPECT_EQ(ButtonTexts(type), (std::vector<std::string>{"Gate", "Duck"}));
  EXPECT_EQ(ButtonTexts(mix), (std::vector<std::string>{"Mono", "Stereo"}));
  EXPECT_EQ(Tooltips(type),
            (std::vector<std::string>{
                "Act like a gate:\nlower or drop volume for signals that fall below the threshold.",
                "Act like a compressor:\nlower or drop volume for signals that go above the threshold."}));
  EXPECT_EQ(Tooltips(mix), (std::vector<std::string>{"Gate channels equally (mix L+R for the envelope).",
                                                      "Gate channels individually (separate envelopes)."}));
  for (TFilterDeviceSwitchButtonField* field : {&type, &mix}) {
    SCOPED_TRACE(Text(field->Parameter()->DisplayName().Value()));
    EXPECT_EQ(field->Size(), TPointT<int>(80, 16));
    // The button index doubles as the parameter value, so 0 lights "Gate" or "Mono" and 1 lights
    // "Duck" or "Stereo".
    EXPECT_EQ(LitButton(*field), int(field->Parameter()->mValue.Value()));
    TFilterDeviceParameter& parameter = *field->Parameter();
    // The second lambda gives the value expected from button i, for example 1.0 for button 1. The
    // last one flips the parameter between 0 and 1 directly, without a button.
    ExpectEveryButtonEditsOneUndoStep<float>(
        *field, [&parameter] { return parameter.mValue.Value(); }, [](int i) { return float(i); },
        [&parameter] { parameter.mValue = parameter.mValue.Value() == 0.0f ? 1.0f : 0.0f; });
  }
  // Automation of the parameter moves the lit button.
  device.Type().mValue = 1.0f;
  // No refresh or update pass is run between the write and this check, so the field has to react
  // to the parameter's own change. Writing 0 afterwards shows that it follows in both directions.
  EXPECT_EQ(LitButton(type), 1);
  device.Type().mValue = 0.0f;
  EXPECT_EQ(LitButton(type), 0);
}

TEST_F(Gate2DeviceViewTest, ThePrehearSwitchTogglesOnlyTheListenFlag) {
  TGate2Device& device = NewEffect<TGate2Device>();
  TGate2DeviceView& view = ShowView<TGate2DeviceView>(device);
  TSwitchButton<bool>& prehear = *view.PrehearSwitch();
  EXPECT_EQ(Text(prehear.Tooltip()), "Enable this option to only listen to the filtered input.");
  EXPECT_EQ(prehear.Size(), TPointT<int>(18, 18));
  // The switch is bound to the device's own setting, so a click needs no copying step before the
  // device sees it.
  EXPECT_EQ(prehear.Value(), &device.mListenToSideChain);
  EXPECT_TRUE(prehear.OnButton()->Text().IsEmpty());
  EXPECT_TRUE(prehear.OffButton()->Text().IsEmpty());
  // The pair holds the label and the switch only: no automation indicator.
  ASSERT_NE(prehear.Parent(), nullptr);
  EXPECT_EQ(prehear.Parent()->ChildCount(), 2);

  // Taken once, before the first click. Both passes of the loop compare with this same snapshot,
  // so a parameter that moved on the first click and stayed there would fail twice.
  const std::vector<float> parameters = ParameterValues(device);
  // The expected order also fixes the start: the first click must give true, so a new device has
  // to begin with the flag off.
  for (const bool expected : {true, false}) {
    SCOPED_TRACE(expected);
    UserClick(prehear);
    EXPECT_EQ(device.mListenToSideChain.Value(), expected);
    EXPECT_EQ(ParameterValues(device), parameters) << "no parameter moves";
  }
  // Clicking the label acts as clicking the switch.
  ASSERT_NE(prehear.Parent(), nullptr);
  // The order of the two children is left open: whichever one is not the switch is taken as the
  // label. This works only while the pair has exactly two children, as checked above.
  TView* label = prehear.Parent()->ChildAt(0) == &prehear ? prehear.Parent()->ChildAt(1) : prehear.Parent()->ChildAt(0);
  EXPECT_EQ(Text(static_cast<TTextView*>(label)->CurrentText()), "Env. Input");
  // The loop has left the flag false, so true after this click can only come from the label.
  UserClick(*label);
  EXPECT_TRUE(device.mListenToSideChain.Value());
}

TEST_F(Gate2DeviceViewTest, TheSidePanelReachesIntoTheHeaderAndCountsInTheFrameWidth) {
  TGate2Device& device = NewEffect<TGate2Device>();
  TGate2DeviceView& view = ShowView<TGate2DeviceView>(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Threshold", "Attack", "Hold", "Release", "Floor"}));
  // The widths that depend on the content are read from the laid-out view, and the checks below
  // pin only how the parts relate to them.
  const int width = view.MainColumn()->Width();
  const int panel = view.SidePanel()->Width();
  const int indicator = view.SideChainIndicator()->Width();
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  // The panel starts where the main column ends, but at y 4 instead of 26, so its top is 22 pixels
  // higher than the sliders' column.
  EXPECT_EQ(view.SidePanel()->Position(), TPointT<int>(width, 4));
  EXPECT_EQ(view.SidePanel()->BackgroundStyle(), 11);
  // Leaves 2 pixels between the indicator and the column's right edge: with a column of 200 and an
  // indicator of 14 it would start at 184 and end at 198.
  EXPECT_EQ(view.SideChainIndicator()->Position(), TPointT<int>(width - indicator - 2, 4));
  // The panel's width must be part of the content width, with 4 more pixels added. If it were left
  // out, the frame would be too narrow for the panel.
  EXPECT_EQ(view.ContentWidth(), panel + width + 4);
  // Margins 2, the controls column, a gap of 8 and the meter row (legend and two meters).
  ASSERT_EQ(view.SidePanel()->ChildCount(), 2);
  // The second child is the meter row: 22 for the legend and 16 for each of the two meters make
  // 54. Its height is the legend's 108 plus 4.
  EXPECT_EQ(view.SidePanel()->ChildAt(1)->Width(), 22 + 2 * 16);
  EXPECT_EQ(view.SidePanel()->ChildAt(1)->Height(), 108 + 4);
  EXPECT_EQ(panel, 2 + view.SidePanel()->ChildAt(0)->Width() + 8 + 22 + 2 * 16 + 2);
  EXPECT_EQ(view.Legend()->Size(), TPointT<int>(22, 108));
  ExpectEverySliderEditsOneUndoStep(view, 5);
  ExpectEveryMiniSliderEditsOneUndoStep(view, 2);
  const std::vector<TFilterDeviceMiniSlider*> minis = ViewsOf<TFilterDeviceMiniSlider>(view);
  ASSERT_EQ(minis.size(), 2u);
  // The order matters to the user as well as to the test: the high-pass frequency comes first,
  // then the low-pass one.
  EXPECT_EQ(minis[0]->Parameter(), &device.SideChainHpFreq());
  EXPECT_EQ(minis[1]->Parameter(), &device.SideChainLpFreq());
}

TEST_F(Gate2DeviceViewTest, TheMetersShowTheInputWithTheThresholdAndTheEnvelope) {
  TGate2Device& device = NewEffect<TGate2Device>();
  TGate2DeviceView& view = ShowView<TGate2DeviceView>(device);
  device.Threshold().AudioValue().SetValue(0.0f);
  // At 0 dB the marker is checked against a literal. For -24 dB the expected value comes from the
  // helper shared with the compressor views, so that check pins which function is used and not its
  // formula.
  EXPECT_EQ(view.InputMarker(), 32767.0f);
  device.Threshold().AudioValue().SetValue(-24.0f);
  EXPECT_EQ(view.InputMarker(), BusCompressorInputMarker(-24.0f));

  // All six values differ, so a mixed-up slot shows. The checks below find channel 0's level in
  // slot 2 (300) and channel 1's hold in slot 5 (600).
  const float levels[TMeterLevels::kCount] = {100, 200, 300, 400, 500, 600};
  device.mInputLevels.Store(levels);
  device.StoreEnvelopeLevels(1234.0f, 4321.0f);
  view.InputMeter()->OnUpdate();
  view.EnvelopeMeter()->OnUpdate();
  EXPECT_EQ(view.InputMeter()->Levels().mValues[TAudioMeterLevels::kLevel][0], 300.0f);
  EXPECT_EQ(view.InputMeter()->Levels().mValues[TAudioMeterLevels::kHold][1], 600.0f);
  EXPECT_EQ(view.EnvelopeMeter()->Levels().mValues[TAudioMeterLevels::kLevel][0], 1234.0f);
  EXPECT_EQ(view.EnvelopeMeter()->Levels().mValues[TAudioMeterLevels::kLevel][1], 4321.0f);
  // Repeats the two steps from amplitude to pixels: the marker becomes a position within the
  // meter's range, and that becomes a length along the bar. Range and bar length are taken from
  // the meter itself.
  const float position = TAudioMeterView::AmplitudePosition(BusCompressorInputMarker(-24.0f), view.InputMeter()->Range());
  EXPECT_EQ(view.InputMeter()->Lengths()[TAudioMeterView::kMarker],
            TAudioMeterView::PositionToLength(position, view.InputMeter()->BarLength()));
  // A length of -1 stands for no marker; the threshold is drawn on the input meter only.
  EXPECT_EQ(view.EnvelopeMeter()->Lengths()[TAudioMeterView::kMarker], -1);

  for (TAudioMeterView* meter : {view.InputMeter(), view.EnvelopeMeter()}) {
    EXPECT_EQ(meter->Size(), TPointT<int>(16, 108));
    EXPECT_EQ(meter->Channels(), 2);
    EXPECT_FALSE(meter->HasClipIndicator());
    EXPECT_FALSE(meter->Levels().mClip);
  }
  EXPECT_EQ(view.InputMeter()->ColorScheme(), 0);
  EXPECT_EQ(view.EnvelopeMeter()->ColorScheme(), 1);
  EXPECT_EQ(Text(view.InputMeter()->Tooltip()), "Shows the gate's input levels.");
  EXPECT_EQ(Text(view.EnvelopeMeter()->Tooltip()), "Shows the gate's envelope levels.");
}

TEST_F(Gate2DeviceViewTest, TheKindMakesItsView) { ExpectKindMakesView<TGate2DeviceView, TGate2Device>(u"TGate2Device"); }

TEST_F(Gate2DeviceViewTest, ThePanelLooksAsBefore) {
  TGate2Device& device = NewEffect<TGate2Device>();
  // The state is set before the view is shown, and differs from what the other tests check: "Duck"
  // is chosen, the prehear switch is on and the two channels have unequal levels, so swapped
  // channels would change the picture.
  device.Threshold().mValue = -30.0f;
  device.Type().mValue = 1.0f;
  device.mListenToSideChain = true;
  const float levels[TMeterLevels::kCount] = {3000, 2500, 6000, 5000, 9000, 8000};
  device.mInputLevels.Store(levels);
  device.StoreEnvelopeLevels(4000.0f, 2000.0f);
  TGate2DeviceView& view = ShowView<TGate2DeviceView>(device);
  // Both passes must run before the comparison, since they bring the stored levels into the
  // meters. The input meter then has 6000 as channel 0's level and 8000 as channel 1's hold.
  view.InputMeter()->OnUpdate();
  view.EnvelopeMeter()->OnUpdate();
  view.RefreshLinkedValues();
  ExpectViewMatchesGoldenImage(view, "Gate2View");
}

}  // namespace
