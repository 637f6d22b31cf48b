/*
 * Builds a single column holding two sliders, a gap and a labelled pair of polarity switches, then
 * hands it to FinishSliderColumnView to complete the view. All the work happens in the
 * constructor.
 */
#include "views/devices/utility/GainerDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "document/ObservableValue.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/utility/GainerDevice.h"
#include "views/devices/DeviceViewBuild.h"

namespace {

constexpr TPointT<int> kGainerInvertSwitchSize{84, 18};

// A polarity switch whose caption stays the same in both states.
TPtr<TSwitchButton<bool>> NewGainerInvertSwitch(TObservableBaseType<bool>& value, const char16_t* caption) {
  // The switch works directly on the device's value, so no handler is needed here to carry a click
  // over.
  TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(&value, kEffectToggleStyle);
  const TString text = ExpandProductPlaceholders(caption);
  button->SetOnText(text);
  button->SetOffText(text);
  button->SetSize(kGainerInvertSwitchSize.mX, kGainerInvertSwitchSize.mY);
  return button;
}

}  // namespace

TGainerDeviceView::TGainerDeviceView(TGainerDevice* device) : TFilterDeviceView(device) {
  // Children appear in the order they are appended, so the gap has to come between the sliders and
  // the final row. The column and switches are members because the getters return them; the pairs
  // that merely arrange them are locals.
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  AppendEffectSliders(*mMainColumn, {&device->Volume(), &device->Panning()});
  AppendSliderColumnGap(*mMainColumn);
  mLeftInvertSwitch = NewGainerInvertSwitch(device->mLPhaseInvert, u"Left");
  mRightInvertSwitch = NewGainerInvertSwitch(device->mRPhaseInvert, u"Right");
  const TPtr<TView> switches(new TViewPair(mLeftInvertSwitch.Get(), mRightInvertSwitch.Get(), 0));
  const TPtr<TView> inverse(new TViewPair(ExpandProductPlaceholders(u"Inverse"), switches.Get(), kEffectRowLabelWidth));
  FinishSliderColumnView(*this, *mMainColumn, {inverse.Get()});
}
