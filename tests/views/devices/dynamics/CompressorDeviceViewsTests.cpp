// The "Bus Compressor" and "Compressor" views: the input meters' threshold markers, the meters
// reading the device's level fields (unity gain before any audio), the knee corner, the header
// places, edits as undo steps, registration and the look.

#include "views/devices/dynamics/BusCompressorDeviceView.h"
#include "views/devices/dynamics/CompressorDeviceView.h"

#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/SideChainIndicatorView.h"
#include "views/devices/dynamics/CompressorMeters.h"
#include "views/devices/graphs/CompressorShapeView.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Puts known thresholds and levels into the two compressor devices and checks the markers, meter
// bars and layout that their views make of them. Levels go into the device's fields, a meter's
// OnUpdate call fetches them, and the test then reads the meter's levels and lengths. The marker
// functions are first checked with plain numbers and then serve as the reference for the views.
// The remaining tests cover where the parts stand, the undo steps and the picture.
constexpr int kInner = TAudioMeterLevels::kInner;
// Like its neighbours, an index into a meter's mValues; each row holds a pair of values, one for
// each side.
constexpr int kLevel = TAudioMeterLevels::kLevel;
constexpr int kHold = TAudioMeterLevels::kHold;

class CompressorDeviceViewsTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    // The icon is a filled disc on a 14 by 14 bitmap. Its width enters the layout check of the
    // side chain indicator, which expects 14 + 8.
    WriteGreyBmp("Skin/Icons/SideChain.bmp", 14, 14, [](int x, int y) { return (x - 7) * (x - 7) + (y - 7) * (y - 7) < 30 ? 255 : 0; });
    mFrame->SetSize(800, 300);
  }
  // Six different multiples of the base make a mixed-up field visible. With 100 the pairs are 100
  // and 200, 300 and 400, 500 and 600, in the order RMS, fast peak, held peak.
  static void StoreLevels(TMeterLevels& levels, float base) {
    const float values[TMeterLevels::kCount] = {base, base * 2, base * 3, base * 4, base * 5, base * 6};
    levels.Store(values);
  }
};

TEST_F(CompressorDeviceViewsTest, TheInputMarkerIsTheThresholdsLevel) {
  struct TCase {
    float mThreshold;
    float mMarker;
  };
  // The expected marker is the amplitude for the decibels, rounded to float and then multiplied by
  // 32767: -20 dB gives 0.1 and so about 3276.7. From -200 dB down the result is exactly 0, where
  // the formula would still give a tiny positive number. Not-a-number must give 0 as well,
  // although it compares false with any limit.
  const TCase busCases[] = {
      {0.0f, 32767.0f},
      {-6.0f, float(std::exp(-6.0 * std::log(10.0) / 20.0)) * 32767.0f},
      {-20.0f, float(std::exp(-20.0 * std::log(10.0) / 20.0)) * 32767.0f},
      {-200.0f, 0.0f},
      {-250.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const TCase& c : busCases) {
    SCOPED_TRACE(c.mThreshold);
    // The comparison is exact, so the order of rounding and scaling in the tested function
    // matters.
    EXPECT_EQ(BusCompressorInputMarker(c.mThreshold), c.mMarker);
  }
  // Computing in double and rounding once at the end gives a different float, which shows that the
  // exact comparison above can tell the two ways apart.
  EXPECT_NE(BusCompressorInputMarker(-6.0f), float(32767.0 * std::pow(10.0, -0.3))) << "float before the scaling";
  // This threshold is an exponent of two: 0 gives 1, 15 gives 32768 and -1 gives one half. Full
  // scale is therefore 32768 here, against 32767 for the bus compressor.
  EXPECT_EQ(CompressorInputMarker(0.0f), 1.0f);
  EXPECT_EQ(CompressorInputMarker(15.0f), 32768.0f);
  EXPECT_EQ(CompressorInputMarker(-1.0f), 0.5f);

  // The views read the thresholds' audio values.
  TBusCompressorDevice& bus = NewEffect<TBusCompressorDevice>();
  TBusCompressorDeviceView& busView = ShowView<TBusCompressorDeviceView>(bus);
  bus.Threshold().AudioValue().SetValue(0.0f);
  // The marker is asked for directly after the change; no meter update is needed in between.
  EXPECT_EQ(busView.InputMarker(), 32767.0f);
  bus.Threshold().AudioValue().SetValue(-6.0f);
  EXPECT_EQ(busView.InputMarker(), BusCompressorInputMarker(-6.0f));
  TCompressorDevice& compressor = NewEffect<TCompressorDevice>();
  TCompressorDeviceView& view = ShowView<TCompressorDeviceView>(compressor);
  compressor.LogThreshold().AudioValue().SetValue(12.0f);
  // Two to the power of 12.
  EXPECT_EQ(view.InputMarker(), 4096.0f);
}

TEST_F(CompressorDeviceViewsTest, MetersReadTheDeviceLevelsAndTheGainIsUnityBeforeAudio) {
  TBusCompressorDevice& device = NewEffect<TBusCompressorDevice>();
  TBusCompressorDeviceView& view = ShowView<TBusCompressorDeviceView>(device);
  const TCompressorMeters& meters = view.Meters();
  // Nothing has been stored in the device yet, so this update shows the initial gain level: 32768,
  // a factor of one, which fills the whole bar.
  meters.mGain->OnUpdate();
  EXPECT_EQ(meters.mGain->Levels().mValues[kLevel][0], 32768.0f);
  EXPECT_EQ(meters.mGain->Levels().mValues[kLevel][1], 32768.0f);
  EXPECT_EQ(meters.mGain->Lengths()[TAudioMeterView::kLevelFirst], meters.mGain->BarLength()) << "no gain change";

  StoreLevels(device.mInputLevels, 100.0f);
  StoreLevels(device.mOutputLevels, 1000.0f);
  // Half of 32768, so a gain of one half. It is a single number, and the meter must show it on
  // both sides.
  device.mGainLevel.Store(16384.0f);
  for (TAudioMeterView* meter : {meters.mInput.Get(), meters.mGain.Get(), meters.mOutput.Get()}) {
    meter->OnUpdate();
    // The largest level stored is 6000, far below full scale.
    EXPECT_FALSE(meter->Levels().mClip);
    EXPECT_FALSE(meter->HasClipIndicator());
    EXPECT_EQ(meter->Size(), TPointT<int>(16, 82));
  }
  const TAudioMeterLevels& input = meters.mInput->Levels();
  EXPECT_EQ(input.mValues[kInner], (std::array<float, 2>{100.0f, 200.0f})) << "RMS";
  EXPECT_EQ(input.mValues[kLevel], (std::array<float, 2>{300.0f, 400.0f})) << "fast peak";
  EXPECT_EQ(input.mValues[kHold], (std::array<float, 2>{500.0f, 600.0f})) << "held peak";
  // The output's base is 1000, and the fast peak starts at the third stored value.
  EXPECT_EQ(meters.mOutput->Levels().mValues[kLevel][0], 3000.0f);
  EXPECT_EQ(meters.mGain->Levels().mValues[kLevel][1], 16384.0f);

  EXPECT_EQ(meters.mInput->Channels(), 2);
  EXPECT_EQ(meters.mOutput->Channels(), 2);
  EXPECT_EQ(meters.mGain->Channels(), 0);
  EXPECT_EQ(meters.mGain->ColorScheme(), 1);
  EXPECT_EQ(meters.mInput->ColorScheme(), 0);
  EXPECT_EQ(meters.mLegend->Size(), TPointT<int>(22, 82));
  // The legend uses the bars' own length, so its scale matches the meters beside it.
  EXPECT_EQ(meters.mLegend->MeterLength(), meters.mInput->BarLength());
}

TEST_F(CompressorDeviceViewsTest, TheInputMeterMarksTheThreshold) {
  TBusCompressorDevice& device = NewEffect<TBusCompressorDevice>();
  TBusCompressorDeviceView& view = ShowView<TBusCompressorDeviceView>(device);
  TAudioMeterView& input = *view.Meters().mInput;
  for (float threshold : {-6.0f, -30.0f}) {
    SCOPED_TRACE(threshold);
    // Here the GUI value is set, while the view takes its marker from the audio value; the change
    // must get through before the update.
    device.Threshold().mValue = threshold;
    input.OnUpdate();
    // The expected length is worked out in the meter's own two steps: from amplitude to a position
    // in its range, then from the position to pixels of the bar.
    const float position = TAudioMeterView::AmplitudePosition(BusCompressorInputMarker(threshold), input.Range());
    EXPECT_EQ(input.Lengths()[TAudioMeterView::kMarker], TAudioMeterView::PositionToLength(position, input.BarLength()));
  }
  // After the loop the threshold is -30 dB. A marker above 0 shows that the comparisons were not
  // between two empty results.
  EXPECT_GT(input.Lengths()[TAudioMeterView::kMarker], 0);
  view.Meters().mOutput->OnUpdate();
  // A length of -1 stands for a meter without a marker.
  EXPECT_EQ(view.Meters().mOutput->Lengths()[TAudioMeterView::kMarker], -1) << "the output has no marker";

  TCompressorDevice& compressor = NewEffect<TCompressorDevice>();
  TCompressorDeviceView& compressorView = ShowView<TCompressorDeviceView>(compressor);
  TAudioMeterView& compressorInput = *compressorView.Meters().mInput;
  compressor.LogThreshold().mValue = 13.0f;
  compressorInput.OnUpdate();
  // Two to the power of 13 is 8192, the amplitude for the threshold set above.
  const float position = TAudioMeterView::AmplitudePosition(8192.0f, compressorInput.Range());
  EXPECT_EQ(compressorInput.Lengths()[TAudioMeterView::kMarker],
            TAudioMeterView::PositionToLength(position, compressorInput.BarLength()));
}

TEST_F(CompressorDeviceViewsTest, TheBusCompressorKneeHasOnlyItsCornerControls) {
  TBusCompressorDevice& device = NewEffect<TBusCompressorDevice>();
  TBusCompressorDeviceView& view = ShowView<TBusCompressorDeviceView>(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Threshold", "Ratio", "Attack", "Release", "Makeup"}));
  // The knee is missing from the slider names above because it has a mini slider, the single one
  // in this view.
  const std::vector<TFilterDeviceMiniSlider*> minis = ViewsOf<TFilterDeviceMiniSlider>(view);
  ASSERT_EQ(minis.size(), 1u);
  EXPECT_EQ(minis[0]->Parameter(), &device.Knee());
  EXPECT_EQ(minis[0]->Size(), TPointT<int>(50, 14));
  ExpectMiniSliderEditsOneUndoStep(*minis[0]);

  // The value text follows the knee; a drag upwards on it raises the knee as one undo step.
  device.Knee().mValue = 3.0f;
  mSong->ClearUndoHistory();
  // The text is refreshed explicitly before it is read, since the knee was changed in the device
  // and not through the dragger.
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.KneeTextView()->CurrentText()), Text(device.Knee().AudioValueString()));
  EXPECT_EQ(view.KneeTextView()->Size(), TPointT<int>(78, 18));
  EXPECT_EQ(view.KneeDragger()->Size(), TPointT<int>(78, 18));
  // The dragger is a child of the text and has the same size, so the number itself is what the
  // user drags.
  EXPECT_EQ(view.KneeDragger()->Parent(), view.KneeTextView());
  ExpectValueBoxDragEditsOneUndoStep(*view.KneeDragger(), device.Knee());
}

TEST_F(CompressorDeviceViewsTest, TheBusCompressorHeaderAndRackPlaces) {
  TBusCompressorDevice& device = NewEffect<TBusCompressorDevice>();
  TBusCompressorDeviceView& view = ShowView<TBusCompressorDeviceView>(device);
  // The widths are read from the view; the positions below then hold for any slider width.
  const int width = view.MainColumn()->Width();
  const int indicator = view.SideChainIndicator()->Width();
  const int knee = view.KneeCorner()->Width();
  EXPECT_EQ(indicator, 14 + 8);
  // The 50 is the mini slider and the 78 the value text; with 30 and 14 more the corner is 172
  // wide.
  EXPECT_EQ(knee, 30 + 50 + 14 + 78);
  EXPECT_EQ(view.ContentWidth(), width + 4);
  EXPECT_EQ(view.KneeCorner()->Position(), TPointT<int>(width - knee - 4, 4));
  EXPECT_EQ(view.SideChainIndicator()->Position(), TPointT<int>(width - indicator - knee - 2, 4));
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  // The shape takes 82, the legend 22 and the three meters 16 each; with 10 and 8 more the rack is
  // 170 wide. Its height of 90 is 8 more than the meters' 82.
  EXPECT_EQ(view.MeterRack()->Size(), TPointT<int>(82 + 10 + 22 + 3 * 16 + 8, 90));
  EXPECT_EQ(view.MeterRack()->BackgroundStyle(), 11);
  EXPECT_EQ(view.MeterRack()->Position().mY, 0) << "wrapped beside the sliders";
  EXPECT_EQ(view.Shape()->Size(), TPointT<int>(82, 82));
  ExpectEverySliderEditsOneUndoStep(view, 5);
}

TEST_F(CompressorDeviceViewsTest, TheCompressorMetersReachIntoTheHeaderRow) {
  TCompressorDevice& device = NewEffect<TCompressorDevice>();
  TCompressorDeviceView& view = ShowView<TCompressorDeviceView>(device);
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Threshold", "Ratio", "Attack", "Release", "Makeup"}));
  const int width = view.MainColumn()->Width();
  const int meters = view.MeterRack()->Width();
  const int indicator = view.SideChainIndicator()->Width();
  // There is no shape in this rack, so the legend, the three meters and 8 more make 78.
  EXPECT_EQ(meters, 22 + 3 * 16 + 8);
  EXPECT_EQ(view.MeterRack()->Height(), 116);
  EXPECT_EQ(view.MeterRack()->BackgroundStyle(), 6);
  // The rack stands beside the main column and adds to its width, unlike the bus compressor's,
  // where the content is just the column and 4 more.
  EXPECT_EQ(view.ContentWidth(), width + meters + 4);
  // The rack starts at 4, in the height of the header, which makes room for meters 108 high
  // instead of 82; 8 more give the rack's 116.
  EXPECT_EQ(view.MeterRack()->Position(), TPointT<int>(width, 4));
  // The indicator's right edge ends 2 pixels before the column does, and so before the rack.
  EXPECT_EQ(view.SideChainIndicator()->Position(), TPointT<int>(width - indicator - 2, 4));
  view.Meters().mGain->OnUpdate();
  // This view must show unity gain before any audio too.
  EXPECT_EQ(view.Meters().mGain->Levels().mValues[kLevel][0], 32768.0f);
  EXPECT_EQ(view.Meters().mInput->Size(), TPointT<int>(16, 108));
  EXPECT_EQ(view.Meters().mLegend->Size(), TPointT<int>(22, 108));
  ExpectEverySliderEditsOneUndoStep(view, 5);
}

TEST_F(CompressorDeviceViewsTest, TheKindsMakeTheirViews) {
  // Checks for each kind that its name leads to this view class for this device class.
  ExpectKindMakesView<TBusCompressorDeviceView, TBusCompressorDevice>(u"TBusCompressorDevice");
  ExpectKindMakesView<TCompressorDeviceView, TCompressorDevice>(u"TCompressorDevice");
}

TEST_F(CompressorDeviceViewsTest, TheBusCompressorPanelLooksAsBefore) {
  TBusCompressorDevice& device = NewEffect<TBusCompressorDevice>();
  device.Threshold().mValue = -18.0f;
  device.Knee().mValue = 6.0f;
  // Fixed levels for all three meters, stored before the view is shown, keep the picture the same
  // from run to run.
  StoreLevels(device.mInputLevels, 3000.0f);
  StoreLevels(device.mOutputLevels, 2000.0f);
  device.mGainLevel.Store(20000.0f);
  TBusCompressorDeviceView& view = ShowView<TBusCompressorDeviceView>(device);
  // The meters fetch the stored levels in this call, so it has to come before the picture is
  // taken.
  for (TAudioMeterView* meter : {view.Meters().mInput.Get(), view.Meters().mGain.Get(), view.Meters().mOutput.Get()}) {
    meter->OnUpdate();
  }
  // Brings the knee's text up to date with the 6 set above before the comparison.
  view.RefreshLinkedValues();
  ExpectViewMatchesGoldenImage(view, "BusCompressorView");
}

}  // namespace
