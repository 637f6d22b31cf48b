/*
 * Assembles a compressor panel whose last parameter is edited in the header instead of the slider
 * column. The constructor first creates all parts, then lays out the column with the meter rack in
 * it, and only then reads the widths from which the frame and header positions follow. The knee
 * text and the input marker are fetched through callbacks into this view, so no copy of either
 * value is kept here.
 */
#include "views/devices/dynamics/BusCompressorDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/SideChainIndicatorView.h"
#include "views/devices/dynamics/CompressorMeters.h"
#include "views/devices/graphs/CompressorShapeView.h"
#include "views/envelope_editor/ParameterAutomationView.h"

namespace {

constexpr int kBusCompressorKneeSliderTopMargin = 3;
constexpr int kBusCompressorMeterSpacer = 10;
// The header title ends before the indicator and the knee corner.
constexpr int kBusCompressorTitleReserve = 86;
constexpr int kBusCompressorKneeRightMargin = 4;
constexpr int kBusCompressorIndicatorGap = 2;

TPtr<TRowRack> NewBusCompressorRow(int left, int right, int top, int bottom) {
  TPtr<TRowRack> row = new TRowRack();
  row->SetMargins(left, right, top, bottom);
  row->SetSpacing(0, 0);
  return row;
}

void AppendToBusCompressorRow(TRowRack& row, TView* child) { row.InsertChild(child, row.ChildCount()); }

}  // namespace

// The threshold parameter is in dB, so it is paired with the marker function that converts from
// dB.
TBusCompressorDeviceView::TBusCompressorDeviceView(TBusCompressorDevice* device)
    : TDynamicsDeviceView(device, device->Threshold(), &BusCompressorInputMarker) {
  // Index 0 and the last index are left out. With 8 parameters the column shows 1 to 6, and 7 goes
  // to the knee corner.
  mMainColumn = NewCompressorSliderColumn(*device, 1, device->ParameterCount() - 1);
  BuildKneeCorner();
  mSideChainIndicator = new TSideChainIndicatorView(device);
  BuildMeterRack(*device);
  mMainColumn->InsertChild(mMeterRack.Get(), mMainColumn->ChildCount());
  // The rack was added after the sliders, so the column is laid out again before its width is read
  // below.
  mMainColumn->LayoutChildren();

  const int width = mMainColumn->Width();
  const int indicator = mSideChainIndicator->Width();
  const int knee = mKneeCorner->Width();
  // With a column 400 wide, an indicator of 20 and a knee corner of 170, the frame is 404 wide and
  // the title gets 400 - 20 - 170 - 86 = 124.
  BuildFrame(width + 4, width - indicator - knee - kBusCompressorTitleReserve);
  mKneeCorner->SetPosition(width - knee - kBusCompressorKneeRightMargin, kHeaderY);
  mSideChainIndicator->SetPosition(width - indicator - knee - kBusCompressorIndicatorGap, kHeaderY);
  PlaceEffectSliderColumn(*this, *mMainColumn);
  AddToContent(mSideChainIndicator.Get());
  AddToContent(mKneeCorner.Get());
}

TBusCompressorDevice* TBusCompressorDeviceView::BusCompressor() const {
  return static_cast<TBusCompressorDevice*>(Device());
}

TFilterDeviceParameter& TBusCompressorDeviceView::KneeParameter() const {
  TBusCompressorDevice* device = BusCompressor();
  // The knee is found by position, not by name: a parameter added behind it in the device would
  // take its place here and push the knee into the slider column.
  return *device->ParameterAt(device->ParameterCount() - 1);
}

TString TBusCompressorDeviceView::KneeText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return KneeParameter().AudioValueString();
}

void TBusCompressorDeviceView::BuildKneeCorner() {
  TFilterDeviceParameter& knee = KneeParameter();
  mKneeCorner = NewBusCompressorRow(0, 0, 0, 0);
  const TPtr<TTextView> name(new TTextView(ExpandProductPlaceholders(knee.DisplayName().Value()), 1, 1, 0));
  name->SetSize(kKneeLabelWidth, kEffectRowHeight);
  AppendToBusCompressorRow(*mKneeCorner, name.Get());

  // A row of its own, so that the top margin lowers the slider and its indicator while the name
  // and the value text stay at the top of the corner.
  const TPtr<TRowRack> sliderRow = NewBusCompressorRow(0, 0, kBusCompressorKneeSliderTopMargin, 0);
  const TPtr<TFilterDeviceMiniSlider> slider(new TFilterDeviceMiniSlider(&knee));
  slider->SetSize(kKneeSliderWidth, kKneeSliderHeight);
  AppendToBusCompressorRow(*sliderRow, slider.Get());
  const TPtr<TView> indicator = CreateParameterAutomationView(&knee);
  indicator->SetSize(kEffectMiniSliderIndicatorSize, kEffectMiniSliderIndicatorSize);
  AppendToBusCompressorRow(*sliderRow, indicator.Get());
  // Laid out before it joins the corner, so that the corner's own layout works with its final
  // size.
  sliderRow->LayoutChildren();
  AppendToBusCompressorRow(*mKneeCorner, sliderRow.Get());

  // The text view asks KneeText for its string through this link, so the text comes from the
  // parameter itself.
  auto* text = new TConstLinkedViewValue<TString>(this, {this, &TBusCompressorDeviceView::KneeText});
  mKneeText = new TTextView(text, 1, 1);
  mKneeText->SetSize(kKneeTextWidth, kEffectRowHeight);
  // Edits the same value that KneeText shows, with the parameter's own range and converter.
  mKneeDragger = new TValueDragger<float>(&knee.mValue, knee.ValueRange(), knee.ValueConverter().Get(),
                                          TValueDragger<float>::kDragAndType);
  mKneeDragger->SetSize(kKneeTextWidth, kEffectRowHeight);
  // As a child of the text view with the same size, the dragger covers the whole text.
  mKneeText->InsertChild(mKneeDragger.Get(), mKneeText->ChildCount());
  AppendToBusCompressorRow(*mKneeCorner, mKneeText.Get());
  mKneeCorner->LayoutChildren();
}

void TBusCompressorDeviceView::BuildMeterRack(TBusCompressorDevice& device) {
  // The margins and children add up to 4 + 82 + 10 + 22 + 3 * 16 + 4 = 170 in width, and to 4 + 82
  // + 4 = 90 in height.
  mMeterRack = NewBusCompressorRow(kCompressorMeterRackMargin, kCompressorMeterRackMargin,
                                   kCompressorMeterRackMargin, kCompressorMeterRackMargin);
  mMeterRack->SetBackgroundStyle(kRackBackgroundStyle);
  mShape = new TCompressorShapeView(&device);
  mShape->SetSize(kShapeSize, kShapeSize);
  AppendToBusCompressorRow(*mMeterRack, mShape.Get());
  const TPtr<TView> spacer(new TView());
  spacer->SetSize(kBusCompressorMeterSpacer, kBusCompressorMeterSpacer);
  AppendToBusCompressorRow(*mMeterRack, spacer.Get());
  // The marker callback reads the threshold each time it is called, so the view needs no notifier
  // for it. The level fields are passed by reference and stay in the device.
  mMeters = AppendCompressorMeters(*mMeterRack, this, device.mInputLevels, device.mGainLevel, device.mOutputLevels,
                                   [this] { return InputMarker(); }, kMeterHeight);
  mMeterRack->LayoutChildren();
}
