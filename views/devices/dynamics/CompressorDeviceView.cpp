/*
 * Puts a slider column and a meter rack side by side, leaving the frame and all positions to
 * PlaceBesideColumn in the base class.
 */
#include "views/devices/dynamics/CompressorDeviceView.h"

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

}  // namespace

// This threshold is a base 2 logarithm, hence the marker function that raises 2 to it.
TCompressorDeviceView::TCompressorDeviceView(TCompressorDevice* device)
    : TDynamicsDeviceView(device, device->LogThreshold(), &CompressorInputMarker) {
  mMainColumn = NewCompressorSliderColumn(*device, 1, device->ParameterCount());
  mSideChainIndicator = new TSideChainIndicatorView(device);

  mMeterRack = NewCompressorMeterRack(kRackBackgroundStyle);
  mMeters = AppendCompressorMeters(*mMeterRack, this, device->mInputLevels, device->mGainLevel,
                                   device->mOutputLevels, [this] { return InputMarker(); }, kMeterHeight);
  // The rack needs its final width first, because PlaceBesideColumn adds it to the frame: 4 + 22 +
  // 3 * 16 + 4 = 78.
  mMeterRack->LayoutChildren();
  PlaceBesideColumn(*mMeterRack, kCompressorTitleReserve);
}
