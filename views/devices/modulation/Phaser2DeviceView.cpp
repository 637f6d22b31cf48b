/*
 * Builds the Phaser 2 view entirely in its constructor: five sliders on the left, and on the right
 * a side column with phase, reset button, LFO bar and stages box. Reset clicks and LFO readings
 * are handled by the base class, which is given the reset parameter and a function that reads the
 * device. That function keeps the raw device pointer, so the device must outlive the bar's
 * readings.
 */
#include "views/devices/modulation/Phaser2DeviceView.h"

#include "base/threads/ThreadManager.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Phaser2Device.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/modulation/LfoResetControls.h"
#include "views/devices/modulation/ModulationDeviceViews.h"

namespace {

constexpr int kPhaser2SideMargin = 2;
constexpr int kPhaser2SideMarginVertical = 4;
constexpr int kPhaser2SpacerSize = 4;
constexpr int kPhaser2BarInset = 4;

}  // namespace

TPhaser2DeviceView::TPhaser2DeviceView(TPhaser2Device* device)
    : TLfoResetDeviceView(device, device->Reset(), [device] { return device->LfoDisplayValue(); }) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthShort);
  AppendEffectSliders(*mSliderColumn,
                      {&device->Floor(), &device->Ceiling(), &device->Rate(), &device->Feedback(), &device->Depth()});

  mSideColumn = NewEffectControlPanel(kPhaser2SideMargin, kPhaser2SideMargin, kPhaser2SideMarginVertical,
                                      kPhaser2SideMarginVertical);
  AppendChildView(*mSideColumn, CreateParameterMiniSliderColumn(&device->Dephase(), kPhaseSliderWidth).Get());
  AppendChildView(*mSideColumn, &BuildResetButton(kResetButtonWidth));
  // Narrower than the button by 4, which the bar's row gives back as margins of 2 left and right.
  AppendChildView(*mSideColumn, BuildLfoBar(kResetButtonWidth - kPhaser2BarInset).Get());
  AppendChildView(*mSideColumn, NewEffectGap(kPhaser2SpacerSize, kPhaser2SpacerSize).Get());
  AppendChildView(*mSideColumn, NewPhaserStagesBlock(device->Stages(), mStagesBox).Get());
  // Needed before the frame is built, because the frame's width includes this column's.
  mSideColumn->LayoutChildren();

  const int width = mSliderColumn->Width();
  BuildFrame(width + mSideColumn->Width() + 4);
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  mSideColumn->SetPosition(width, kSideColumnY);
  AddToContent(mSideColumn.Get());
}
