/*
 * Builds the device's panel as one column, with the offset slider first and the captioned switch
 * with its indicator below it. The two are tied by an enable condition on the slider that asks the
 * view, which reads the switch's parameter back from the device, so the view keeps no on/off state
 * of its own.
 */
#include "views/devices/utility/DcOffsetDeviceView.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/DcOffsetDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"

#include <vector>

namespace {

// Half the switch's range: at or above it the blocker is on.
constexpr float kDcOffsetAutoThreshold = 0.5f;

}  // namespace

TDcOffsetDeviceView::TDcOffsetDeviceView(TDcOffsetDevice* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  const std::vector<TPtr<TFilterDeviceSlider>> sliders = AppendEffectSliders(*mMainColumn, {&device->Offset()});
  // One parameter goes in, so the first slider returned is the one for the offset.
  mOffsetSlider = sliders.front();
  mOffsetSlider->SetEnableCondition([this] { return IsOffsetSliderEnabled(); });

  mAutoDcSwitch = new TFilterDeviceSwitchButton(&device->AutoDc(), kEffectToggleStyle);
  mAutoDcSwitch->SetSize(kEffectToggleSize, kEffectToggleSize);
  mAutoDcPair = new TSwitchButtonViewPair<float>(device->AutoDc().DisplayName().Value(), mAutoDcSwitch.Get());
  // The indicator stands 2 below the switch's top, in line with the slider indicators.
  const TPtr<TView> autoDc(
      new TViewPair(mAutoDcPair.Get(), NewEffectSyncIndicatorRack(&device->AutoDc()).Get(), 0));
  FinishSliderColumnView(*this, *mMainColumn, {autoDc.Get()});
}

bool TDcOffsetDeviceView::IsOffsetSliderEnabled() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TDcOffsetDevice*>(Device())->AutoDc().AudioValue().Value() < kDcOffsetAutoThreshold;
}
