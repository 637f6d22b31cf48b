/*
 * Supplies the building blocks of the dynamics views: meters, their legend, the slider column and
 * the base class that places them. The meters hold callbacks that fetch levels from the device's
 * fields on demand, and the threshold marker takes the same route through
 * TDynamicsDeviceView::InputMarker. A derived view creates its column and, if it has one, its
 * side-chain indicator before it calls PlaceBesideColumn, which measures both.
 */
#include "views/devices/dynamics/CompressorMeters.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/SideChainIndicatorView.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr float kCompressorMarkerFullScale = 32767.0f;
constexpr float kCompressorSilentThresholdDb = -200.0f;
// Channel layouts of the meters: one bar, or a bar a channel.
constexpr int kCompressorOneBar = 0;
constexpr int kCompressorTwoBars = 2;
constexpr int kCompressorGainColorScheme = 1;
// The side-chain indicator keeps this from the column's right end.
constexpr int kDynamicsIndicatorGap = 2;

TPtr<TAudioMeterView> NewCompressorGainMeter(TView* owner, const TGainReductionLevel& gain, int height) {
  TPtr<TAudioMeterView> meter = new TAudioMeterView(
      TAudioMeterLevelSource::Levels([&gain](TView*, float& levelL, float& levelR, bool& clip) {
        ReadCompressorGain(gain, levelL, levelR);
        clip = false;
      }),
      {}, {}, owner);
  meter->SetSize(kCompressorMeterWidth, height);
  meter->SetChannels(kCompressorOneBar);
  meter->SetColorScheme(kCompressorGainColorScheme);
  // Full level means no reduction, so the bar is reversed.
  meter->SetReversed(true);
  meter->HideClipIndicator();
  return meter;
}

}  // namespace

// An empty marker source is allowed, as the output meter passes one.
TPtr<TAudioMeterView> NewCompressorLevelMeter(TView* owner, const TMeterLevels& levels,
                                              TAudioMeterView::TMarkerSource marker, int height) {
  TPtr<TAudioMeterView> meter = new TAudioMeterView(
      TAudioMeterLevelSource::InnerLevelsAndHolds(
          [&levels](TView*, float& innerL, float& innerR, float& levelL, float& levelR, float& holdL, float& holdR,
                    bool& clip) {
            ReadCompressorLevels(levels, innerL, innerR, levelL, levelR, holdL, holdR);
            clip = false;
          }),
      std::move(marker), {}, owner);
  meter->SetSize(kCompressorMeterWidth, height);
  meter->SetChannels(kCompressorTwoBars);
  meter->HideClipIndicator();
  return meter;
}

float BusCompressorInputMarker(float thresholdDb) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends
  // here; a plain "less or equal" test would let it through to the exponential.
  if (!(thresholdDb > kCompressorSilentThresholdDb)) {
    return 0.0f;
  }
  // This is 10^(dB / 20) by way of the natural exponential: -20 dB gives 0.1 and a marker of about
  // 3276.7.
  const float amplitude = float(std::exp(double(thresholdDb) * std::log(10.0) / 20.0));
  return amplitude * kCompressorMarkerFullScale;
}

// A threshold of 15 gives 32768 and 14 gives 16384, so each step of 1 doubles the marker.
float CompressorInputMarker(float logThreshold) { return std::exp2(logThreshold); }

void ReadCompressorLevels(const TMeterLevels& levels, float& innerL, float& innerR, float& levelL, float& levelR,
                          float& holdL, float& holdR) {
  innerL = levels.Level(TMeterLevels::kRmsLeft);
  innerR = levels.Level(TMeterLevels::kRmsRight);
  levelL = levels.Level(TMeterLevels::kFastPeakLeft);
  levelR = levels.Level(TMeterLevels::kFastPeakRight);
  holdL = levels.Level(TMeterLevels::kHeldPeakLeft);
  holdR = levels.Level(TMeterLevels::kHeldPeakRight);
}

void ReadCompressorGain(const TGainReductionLevel& gain, float& levelL, float& levelR) {
  // There is one gain for both channels, so the right level repeats the left.
  levelL = gain.Value();
  levelR = levelL;
}

TCompressorMeters AppendCompressorMeters(TRowRack& rack, TView* owner, const TMeterLevels& input,
                                         const TGainReductionLevel& gain, const TMeterLevels& output,
                                         std::function<float()> marker, int height) {
  TCompressorMeters meters;
  // The meter's source has another signature than the caller's marker, so a small lambda adapts
  // it; the marker is moved in because it is not needed here again.
  meters.mInput = NewCompressorLevelMeter(
      owner, input, [marker = std::move(marker)](TView*, float& value) { value = marker(); }, height);
  meters.mGain = NewCompressorGainMeter(owner, gain, height);
  meters.mOutput = NewCompressorLevelMeter(owner, output, {}, height);
  meters.mLegend = new TAudioMeterDbLegendView();
  meters.mLegend->SetSize(kCompressorLegendWidth, height);
  // The legend copies range and bar length from the input meter, so that its marks line up with
  // the bars. Both are asked for after the meter got its height and lost its clip indicator.
  meters.mLegend->SetRange(meters.mInput->Range());
  meters.mLegend->SetMeterLength(meters.mInput->BarLength());
  // This list sets the order in the rack: legend, input, gain, output.
  for (TView* view : {static_cast<TView*>(meters.mLegend.Get()), static_cast<TView*>(meters.mInput.Get()),
                      static_cast<TView*>(meters.mGain.Get()), static_cast<TView*>(meters.mOutput.Get())}) {
    rack.InsertChild(view, rack.ChildCount());
  }
  return meters;
}

TPtr<TColumnRack> NewCompressorSliderColumn(TFilterDevice& device, int first, int end) {
  std::vector<TFilterDeviceParameter*> parameters;
  // The end index is exclusive; if it is not above the first, no parameter is collected.
  for (int index = first; index < end; ++index) {
    parameters.push_back(device.ParameterAt(index));
  }
  TPtr<TColumnRack> column = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  AppendEffectSliders(*column, parameters);
  return column;
}

TPtr<TRowRack> NewCompressorMeterRack(int backgroundStyle) {
  TPtr<TRowRack> rack = new TRowRack();
  rack->SetMargins(kCompressorMeterRackMargin, kCompressorMeterRackMargin, kCompressorMeterRackMargin,
                   kCompressorMeterRackMargin);
  rack->SetSpacing(0, 0);
  rack->SetBackgroundStyle(backgroundStyle);
  return rack;
}

// Keeps a reference to the threshold, so the parameter must outlive the view. The column and the
// indicator start out empty and are left to the derived constructor.
TDynamicsDeviceView::TDynamicsDeviceView(TFilterDevice* device, TFilterDeviceParameter& threshold,
                                         float (*marker)(float))
    : TFilterDeviceView(device), mThreshold(threshold), mMarker(marker) {}

float TDynamicsDeviceView::InputMarker() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Evaluated anew on each call, so the marker follows the parameter without being notified.
  return mMarker(mThreshold.AudioValue().Value());
}

void TDynamicsDeviceView::PlaceBesideColumn(TView& panel, int titleReserve) {
  const int width = mMainColumn->Width();
  // A view without a side chain leaves the indicator null, and it then takes no room.
  const int indicator = mSideChainIndicator ? mSideChainIndicator->Width() : 0;
  // With a column of 200, a panel of 78, an indicator of 20 and a reserve of 90, the frame is 200
  // + 78 + 4 = 282 wide and the title gets 200 - 20 - 90 = 90. The indicator then goes to x = 178
  // and the panel to x = 200.
  BuildFrame(width + panel.Width() + 4, width - indicator - titleReserve);
  if (mSideChainIndicator) {
    mSideChainIndicator->SetPosition(width - indicator - kDynamicsIndicatorGap, kHeaderY);
  }
  panel.SetPosition(width, kHeaderY);
  PlaceEffectSliderColumn(*this, *mMainColumn);
  if (mSideChainIndicator) {
    AddToContent(mSideChainIndicator.Get());
  }
  AddToContent(&panel);
}
