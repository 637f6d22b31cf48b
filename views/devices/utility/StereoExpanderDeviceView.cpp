/*
 * Builds one column of two width sliders, a gap and a labelled field of mono mix buttons, all
 * bound to the device's own values, and completes the view from the constructor.
 */
#include "views/devices/utility/StereoExpanderDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/values/Point.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/utility/StereoExpanderDevice.h"
#include "views/devices/DeviceViewBuild.h"

namespace {

constexpr TPointT<int> kStereoExpanderMonoMixSize{80, 18};

}  // namespace

TStereoExpanderDeviceView::TStereoExpanderDeviceView(TStereoExpanderDevice* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  AppendEffectSliders(*mMainColumn, {&device->StereoWidth(), &device->SurroundWidth()});
  AppendSliderColumnGap(*mMainColumn);
  // Works on the device's mix mode itself. The field is kept as a member for its getter, while the
  // pair that adds the label is a local.
  mMonoMixField = new TSwitchButtonField<int>(&device->mMonoMixMode);
  mMonoMixField->SetSize(kStereoExpanderMonoMixSize.mX, kStereoExpanderMonoMixSize.mY);
  const TPtr<TView> monoMix(new TViewPair(ExpandProductPlaceholders(u"Mono Mix"), mMonoMixField.Get(), kEffectRowLabelWidth));
  FinishSliderColumnView(*this, *mMainColumn, {monoMix.Get()});
}
