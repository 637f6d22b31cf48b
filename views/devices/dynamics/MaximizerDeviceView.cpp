/*
 * Shows the maximizer as a slider column with a meter rack beside it and a small light laid over
 * the reduction meter. The constructor builds sliders, meters and light in that order, because the
 * light takes its place from the finished reduction meter. After that the light polls the device
 * in OnUpdate, and the meters read the level objects they were given.
 */
#include "views/devices/dynamics/MaximizerDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/MaximizerDevice.h"
#include "views/devices/AudioMeterDbLegendView.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/dynamics/CompressorMeters.h"

namespace {

constexpr int kMaximizerTitleReserve = 90;

}  // namespace

// ---- TMaximizerLedView

TMaximizerLedView::TMaximizerLedView(TMaximizerDevice* device) : TDeviceLedView(kOff, kOn), mDevice(device) {}

TMaximizerLedView::~TMaximizerLedView() { mDevice = nullptr; }

void TMaximizerLedView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The destructor clears the pointer; without a device the light just keeps its last colour.
  if (mDevice) {
    Follow(mDevice->PeakReleaseLit());
  }
}

// ---- TMaximizerDeviceView

TMaximizerDeviceView::TMaximizerDeviceView(TMaximizerDevice* device)
    : TDynamicsDeviceView(device, device->Threshold(), &BusCompressorInputMarker) {
  // The end index is exclusive, so the sliders run from parameter 1 to the last one.
  mMainColumn = NewCompressorSliderColumn(*device, 1, device->ParameterCount());

  mMeterRack = NewCompressorMeterRack(kEffectPanelBackgroundStyle);
  mMeters = AppendCompressorMeters(*mMeterRack, this, device->mInputLevels, device->mGainLevel,
                                   device->mOutputLevels, [this] { return InputMarker(); }, kMeterHeight);
  mMeters.mInput->SetTooltip(ExpandProductPlaceholders(u"Shows the maximizer's input level."));
  mMeters.mGain->SetTooltip(ExpandProductPlaceholders(u"Shows the reduction level."));
  mMeters.mOutput->SetTooltip(ExpandProductPlaceholders(u"Shows the maximizer's output level."));

  mLed = new TMaximizerLedView(device);
  mLed->SetSize(kLedSize, kLedSize);
  // Centred across the meter and two pixels above its lower edge: with a meter 30 wide and 108
  // high the light sits at x = (30 - 10) / 2 = 10 and y = 108 - 10 - 2 = 96. The position is
  // relative to the meter, since the light becomes its child.
  mLed->SetPosition((mMeters.mGain->Width() - kLedSize) / 2, mMeters.mGain->Height() - kLedSize - kLedBottomGap);
  mLed->SetTooltip(ExpandProductPlaceholders(u"Lights up when the peak release (for transients) is used."));
  mMeters.mGain->InsertChild(mLed.Get(), mMeters.mGain->ChildCount());
  mMeterRack->LayoutChildren();
  PlaceBesideColumn(*mMeterRack, kMaximizerTitleReserve);
}
