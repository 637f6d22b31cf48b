/*
 * Builds the gate's controls and meters and binds them to the device. The constructor makes the
 * slider column first, then a framed row that takes the racks returned by BuildControls and
 * BuildMeters, in that order from left to right. Both racks come back already laid out, so the
 * panel can be laid out from finished sizes and then placed beside the column. The switches write
 * to the device's own values, while the meters fetch their levels and the threshold mark through
 * callbacks.
 */
#include "views/devices/dynamics/Gate2DeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/Gate2Device.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/SideChainIndicatorView.h"
#include "views/devices/dynamics/CompressorMeters.h"

#include <vector>

namespace {

constexpr int kGate2TitleReserve = 90;
constexpr int kGate2PanelMargin = 2;
constexpr int kGate2PanelGap = 8;
// Negative on purpose: used as the vertical spacing, it makes neighbouring controls overlap by one
// pixel instead of leaving a gap.
constexpr int kGate2ControlsGap = -1;
constexpr int kGate2PrehearLabelWidth = 56;
constexpr int kGate2LabelRightAligned = 1;
constexpr int kGate2FieldWidth = 80;
constexpr int kGate2FieldHeight = 16;
constexpr int kGate2SpacerSize = 4;
constexpr int kGate2TwoBars = 2;
constexpr int kGate2EnvelopeColorScheme = 1;

// Gives null when there is no bitmap cache, so the view can still be constructed without one; the
// result goes to the button as it is.
TBitmap* Gate2Picture(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TGate2DeviceView, 0>(TString(file)) : nullptr;
}

// A two-button field of the parameter with its texts and tooltips, followed by its indicator.
TPtr<TViewPair> NewGate2Field(TFilterDeviceParameter& parameter, const char16_t* const (&texts)[2],
                              const char16_t* const (&tooltips)[2], TPtr<TFilterDeviceSwitchButtonField>& field) {
  // The field is handed out through the reference argument, while the return value is the pair
  // around it. The caller thus keeps direct access to the buttons and puts only the pair into its
  // rack.
  field = new TFilterDeviceSwitchButtonField(&parameter, {ExpandProductPlaceholders(texts[0]), ExpandProductPlaceholders(texts[1])});
  // Bounded by both the real button count and the two tooltips, so neither the field nor the array
  // is indexed past its end if the parameter yields another number of buttons.
  for (int i = 0; i < field->ButtonCount() && i < 2; ++i) {
    field->ButtonAt(i)->SetTooltip(ExpandProductPlaceholders(tooltips[i]));
  }
  field->SetSize(kGate2FieldWidth, kGate2FieldHeight);
  return new TViewPair(field.Get(), NewEffectAutomationIndicator(&parameter).Get(), 0);
}

}  // namespace

// The base gets the threshold and the function that turns it into a meter position; the input
// meter asks for that position later through InputMarker().
TGate2DeviceView::TGate2DeviceView(TGate2Device* device)
    : TDynamicsDeviceView(device, device->Threshold(), &BusCompressorInputMarker) {
  // The range is half open: 1 to 6 gives the sliders for parameters 1, 2, 3, 4 and 5. Parameter 0
  // gets no slider, and the filters, type and mix mode get their own controls in BuildControls.
  mMainColumn = NewCompressorSliderColumn(*device, 1, 6);
  mSideChainIndicator = new TSideChainIndicatorView(device);

  mSidePanel = new TRowRack();
  mSidePanel->SetBackgroundStyle(kEffectPanelBackgroundStyle);
  mSidePanel->SetMargins(kGate2PanelMargin, kGate2PanelMargin, kGate2PanelMargin, kGate2PanelMargin);
  mSidePanel->SetSpacing(kGate2PanelGap, 0);
  AppendChildView(*mSidePanel, BuildControls(*device).Get());
  AppendChildView(*mSidePanel, BuildMeters(*device).Get());
  // Laid out before it is placed, because the panel's size depends on the two racks just added.
  mSidePanel->LayoutChildren();
  PlaceBesideColumn(*mSidePanel, kGate2TitleReserve);
}

TPtr<TColumnRack> TGate2DeviceView::BuildControls(TGate2Device& device) {
  TPtr<TColumnRack> controls = new TColumnRack();
  controls->SetMargins(0, 0, 0, 0);
  controls->SetSpacing(0, kGate2ControlsGap);

  // Bound directly to a value of the device instead of a TFilterDeviceParameter, so it is paired
  // with a text label and has no automation indicator like the fields below.
  mPrehear = new TSwitchButton<bool>(&device.mListenToSideChain, kEffectToggleStyle);
  TBitmap* prehear = Gate2Picture(u"Icons/Prehear.bmp");
  // Both states get the same picture, so the image alone does not tell on from off.
  mPrehear->SetButtonBitmaps(prehear, prehear, true);
  mPrehear->SetSize(kEffectToggleSize, kEffectToggleSize);
  mPrehear->SetTooltip(ExpandProductPlaceholders(u"Enable this option to only listen to the filtered input."));
  const TPtr<TSwitchButtonViewPair<bool>> prehearPair(
      new TSwitchButtonViewPair<bool>(ExpandProductPlaceholders(u"Env. Input"), mPrehear.Get(), kGate2PrehearLabelWidth));
  prehearPair->Label()->SetAlignment(kGate2LabelRightAligned);
  // This extra rack exists only to indent the switch row by two pixels; the margins of the
  // surrounding rack are zero and apply to all its rows. It needs its own layout before the outer
  // one measures it.
  const TPtr<TColumnRack> prehearRack(new TColumnRack());
  prehearRack->SetMargins(2, 0, 0, 0);
  prehearRack->SetSpacing(0, 0);
  AppendChildView(*prehearRack, prehearPair.Get());
  prehearRack->LayoutChildren();
  AppendChildView(*controls, prehearRack.Get());

  AppendChildView(*controls, CreateParameterMiniSliderColumn(&device.SideChainHpFreq()).Get());
  AppendChildView(*controls, CreateParameterMiniSliderColumn(&device.SideChainLpFreq()).Get());
  AppendChildView(*controls, NewEffectGap(kGate2SpacerSize, kGate2SpacerSize).Get());
  // Texts and tooltips are matched to buttons by index, so "Gate" must stay first in both lists
  // and agree with the order of the parameter's values. The call also fills mTypeField, which
  // TypeField() returns.
  AppendChildView(
      *controls,
      NewGate2Field(
          device.Type(), {u"Gate", u"Duck"},
          {u"Act like a gate:\nlower or drop volume for signals that fall below the threshold.",
           u"Act like a compressor:\nlower or drop volume for signals that go above the threshold."},
          mTypeField)
          .Get());
  AppendChildView(*controls, NewEffectGap(kGate2SpacerSize, kGate2SpacerSize).Get());
  // Same scheme as the type field: index 0 is "Mono" with the shared envelope, index 1 is "Stereo"
  // with separate ones.
  AppendChildView(*controls, NewGate2Field(device.MixMode(), {u"Mono", u"Stereo"},
                                           {u"Gate channels equally (mix L+R for the envelope).",
                                            u"Gate channels individually (separate envelopes)."},
                                           mMixModeField)
                                 .Get());
  controls->LayoutChildren();
  return controls;
}

TPtr<TRowRack> TGate2DeviceView::BuildMeters(TGate2Device& device) {
  TPtr<TRowRack> meters = new TRowRack();
  // The margins run left, right, top, bottom, so this adds two pixels above and below the meters
  // and nothing at the sides.
  meters->SetMargins(0, 0, kGate2PanelMargin, kGate2PanelMargin);
  meters->SetSpacing(0, 0);

  // The mark is fetched by a callback instead of being stored, so it follows the threshold without
  // any notification. The callback captures this view and must not run after the view is gone.
  mInputMeter = NewCompressorLevelMeter(
      this, device.mInputLevels, [this](TView*, float& value) { value = InputMarker(); }, kMeterHeight);
  mInputMeter->SetTooltip(ExpandProductPlaceholders(u"Shows the gate's input levels."));

  TGate2Device* gate = &device;
  // Reads the device through a captured plain pointer, which does not keep the device alive; the
  // device has to outlast every call of this source.
  mEnvelopeMeter = new TAudioMeterView(
      TAudioMeterLevelSource::Levels([gate](TView*, float& levelL, float& levelR, bool& clip) {
        levelL = gate->EnvelopeLevel(0);
        levelR = gate->EnvelopeLevel(1);
        // The source has to fill all three outputs. An envelope reports no clipping, which is why
        // the clip indicator is hidden further down.
        clip = false;
      }),
      {}, {}, this);
  mEnvelopeMeter->SetColorScheme(kGate2EnvelopeColorScheme);
  mEnvelopeMeter->SetTooltip(ExpandProductPlaceholders(u"Shows the gate's envelope levels."));
  mEnvelopeMeter->SetSize(kCompressorMeterWidth, kMeterHeight);
  mEnvelopeMeter->SetChannels(kGate2TwoBars);
  mEnvelopeMeter->HideClipIndicator();

  mLegend = new TAudioMeterDbLegendView();
  mLegend->SetSize(kCompressorLegendWidth, kMeterHeight);
  // The legend copies its scale from the input meter, so that meter must exist and have its size
  // by now. If the meter's range or height changes later, these two values have to be set again or
  // the dB marks no longer line up with the bars.
  mLegend->SetRange(mInputMeter->Range());
  mLegend->SetMeterLength(mInputMeter->BarLength());
  // Added in display order, which differs from the order of creation: the legend stands leftmost
  // although it was built last.
  AppendChildView(*meters, mLegend.Get());
  AppendChildView(*meters, mInputMeter.Get());
  AppendChildView(*meters, mEnvelopeMeter.Get());
  meters->LayoutChildren();
  return meters;
}
