#include "views/devices/dynamics/CompressorDeviceView.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/SideChainIndicatorView.h"
#include "views/devices/dynamics/CompressorMeters.h"

namespace {

constexpr int kCompressorTitleReserve = 90;
constexpr int kCompressorIndicatorGap = 2;

}  // namespace

TCompressorDeviceView::TCompressorDeviceView(TCompressorDevice* device) : TFilterDeviceView(device) {
  mMainColumn = NewCompressorSliderColumn(*device, 1, device->ParameterCount());
  mSideChainIndicator = new TSideChainIndicatorView(device);

  mMeterRack = new TRowRack();
  mMeterRack->SetMargins(kCompressorMeterRackMargin, kCompressorMeterRackMargin, kCompressorMeterRackMargin,
                         kCompressorMeterRackMargin);
  mMeterRack->SetSpacing(0, 0);
  mMeterRack->SetBackgroundStyle(kRackBackgroundStyle);
  mMeters = AppendCompressorMeters(*mMeterRack, this, device->mInputLevels, device->mGainLevel,
                                   device->mOutputLevels, [this] { return InputMarker(); }, kMeterHeight);
  mMeterRack->LayoutChildren();

  const int width = mMainColumn->Width();
  const int meters = mMeterRack->Width();
  const int indicator = mSideChainIndicator->Width();
  BuildFrame(width + meters + 4, width - indicator - kCompressorTitleReserve);
  mSideChainIndicator->SetPosition(width - indicator - kCompressorIndicatorGap, kHeaderY);
  mMeterRack->SetPosition(width, kHeaderY);
  PlaceEffectSliderColumn(*this, *mMainColumn);
  AddToContent(mSideChainIndicator.Get());
  AddToContent(mMeterRack.Get());
}

TCompressorDeviceView::~TCompressorDeviceView() = default;

TCompressorDevice* TCompressorDeviceView::Compressor() const { return static_cast<TCompressorDevice*>(Device()); }

float TCompressorDeviceView::InputMarker() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CompressorInputMarker(Compressor()->LogThreshold().AudioValue().Value());
}
