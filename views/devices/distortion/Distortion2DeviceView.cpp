/*
 * Builds the distortion panel in one pass: a mode row put together from nested pairs, then four
 * sliders below it, then the frame around the column. Two kinds of binding meet in the mode row,
 * as the switch writes a plain member of the device and the button field works on a parameter. The
 * view adds no notifier of its own, so it has nothing to detach when destroyed.
 */
#include "views/devices/distortion/Distortion2DeviceView.h"

#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Distortion2Device.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

namespace {

// Switch and field stand side by side in one row, so their heights must match; together they take
// 27 + 190 = 217 of its width.
constexpr TPointT<int> kDistortion2OversampleSize{27, 18};
constexpr TPointT<int> kDistortion2ModeFieldSize{190, 18};

}  // namespace

TDistortion2DeviceView::TDistortion2DeviceView(TDistortion2Device* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthShort);

  mOversampleSwitch = new TSwitchButton<bool>(&device->mOversample, kEffectToggleStyle);
  // The same caption on both faces: only the pressed look tells the states apart.
  const TString oversampleText = ExpandProductPlaceholders(u"8x");
  mOversampleSwitch->SetOnText(oversampleText);
  mOversampleSwitch->SetOffText(oversampleText);
  mOversampleSwitch->SetSize(kDistortion2OversampleSize.mX, kDistortion2OversampleSize.mY);
  mOversampleSwitch->SetTooltip(ExpandProductPlaceholders(
      u"Enable 8x oversampling.\nOversampling helps to reduce aliasing but also uses a lot more CPU time."));

  mModeField = new TFilterDeviceSwitchButtonField(
      &device->Type(), {ExpandProductPlaceholders(u"Razor"), ExpandProductPlaceholders(u"Shape"), ExpandProductPlaceholders(u"Fold"), ExpandProductPlaceholders(u"Shift")});
  mModeField->SetSize(kDistortion2ModeFieldSize.mX, kDistortion2ModeFieldSize.mY);

  // The row is nested from the inside out: field with indicator, then the switch in front, then
  // the label. This keeps the indicator beside the field whose parameter it shows.
  const TPtr<TView> fieldAndIndicator(
      new TViewPair(mModeField.Get(), NewEffectAutomationIndicator(&device->Type()).Get(), 0));
  const TPtr<TView> controls(new TViewPair(mOversampleSwitch.Get(), fieldAndIndicator.Get(), 0));
  mModeRow = new TViewPair(ExpandProductPlaceholders(u"Mode"), controls.Get(), kEffectRowLabelWidth);
  // Goes in before the sliders are appended, which makes it the top row.
  mMainColumn->InsertChild(mModeRow.Get(), mMainColumn->ChildCount());
  AppendEffectSliders(*mMainColumn, {&device->Drive(), &device->Tone(), &device->WetOut(), &device->DryOut()});

  // The frame takes the column's width, so this must follow the last row.
  BuildFrame(mMainColumn->Width());
  PlaceEffectSliderColumn(*this, *mMainColumn);
}
