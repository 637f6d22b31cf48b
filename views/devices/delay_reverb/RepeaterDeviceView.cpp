/*
 * Builds the whole panel once, in the constructor, and afterwards keeps one link of its own to the
 * device: a notifier on the mode value that has the divisor slider write its text again. The left
 * column is filled and laid out first, because its width then places the pad panel and the Hold
 * switch and sets the frame. The controls are bound to the device's parameters or members as they
 * are created, so nothing here copies values back and forth. The destructor takes the notifier off
 * again.
 */
#include "views/devices/delay_reverb/RepeaterDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/delay_reverb/RepeaterDevicePadView.h"

#include <vector>

namespace {

constexpr int kRepeaterViewFieldWidth = 218;
// Taken off the left column's width for the second argument of BuildFrame, which keeps that
// measure clear of the pad beside it.
constexpr int kRepeaterViewTitleReserve = 90;
constexpr int kRepeaterViewPadTop = 4;
constexpr int kRepeaterViewHoldRightGap = 5;
constexpr int kRepeaterViewHoldBelowPad = 4;

constexpr const char16_t* kRepeaterSyncHelp =
    u"Sync determines how the repeat size changes are updated.\n\nWhen set to Repeats, the size will update at the "
    u"end of each repeat. This mode is better for short bursts and making sweeping divisor changes.\n\nWhen set to "
    u"Lines, the size will update in sync with pattern lines. This mode is better when you need more precise control "
    u"over the size changes.";
constexpr const char16_t* kRepeaterHoldHelp =
    u"Hold changes the mouse button behavior when clicking on grid cells.\n\nWhen enabled, you can click to toggle "
    u"grid cells on and off.\n\nWhen disabled, releasing the mouse button will immediately stop the effect.";

TPtr<TFilterDeviceSwitchButtonField> NewRepeaterField(TFilterDeviceParameter& parameter,
                                                      const std::vector<TString>& texts) {
  // The field is given the parameter's address, so the reference must name a parameter that lives
  // in the device, not a temporary.
  TPtr<TFilterDeviceSwitchButtonField> field = new TFilterDeviceSwitchButtonField(&parameter, texts);
  field->SetSize(kRepeaterViewFieldWidth, kEffectRowHeight);
  return field;
}

}  // namespace

TRepeaterDeviceView::TRepeaterDeviceView(TRepeaterDevice* device) : TFilterDeviceView(device), mDevice(device) {
  mLeftColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  mModeField = NewRepeaterField(device->Mode(), {ExpandProductPlaceholders(u"Off"), ExpandProductPlaceholders(u"Free"), ExpandProductPlaceholders(u"Even"),
                                                 ExpandProductPlaceholders(u"Triplet"), ExpandProductPlaceholders(u"Dotted")});
  // Inserting at ChildCount() appends, so the order of these calls is the order of the rows.
  mLeftColumn->InsertChild(NewEffectParameterRow(&device->Mode(), mModeField.Get()).Get(), mLeftColumn->ChildCount());
  // One parameter goes in, so front() is its slider; it is kept because OnModeChanged needs it.
  mDivisorSlider = AppendEffectSliders(*mLeftColumn, {&device->Divisor()}).front();
  mSyncField = NewRepeaterField(device->SyncMode(), {ExpandProductPlaceholders(u"Repeats"), ExpandProductPlaceholders(u"Lines")});
  mSyncField->SetTooltip(ExpandProductPlaceholders(kRepeaterSyncHelp));
  // The help is set on each button as well as on the field, so it does not depend on a button
  // handing on its parent's tooltip.
  for (int i = 0; i < mSyncField->ButtonCount(); ++i) {
    mSyncField->ButtonAt(i)->SetTooltip(ExpandProductPlaceholders(kRepeaterSyncHelp));
  }
  mLeftColumn->InsertChild(NewEffectParameterRow(&device->SyncMode(), mSyncField.Get()).Get(),
                           mLeftColumn->ChildCount());
  // Has to come before Width() is read below, when all three rows are in.
  mLeftColumn->LayoutChildren();

  mHoldSwitch = new TSwitchButton<bool>(&device->mHold, kEffectToggleStyle);
  mHoldSwitch->SetOnText(ExpandProductPlaceholders(u"Hold"));
  mHoldSwitch->SetOffText(ExpandProductPlaceholders(u"Hold"));
  mHoldSwitch->SetSize(kHoldWidth, kHoldHeight);
  mHoldSwitch->SetTooltip(ExpandProductPlaceholders(kRepeaterHoldHelp));

  mPadRack = new TRowRack();
  // With no margins and no spacing the rack adds nothing around its single child, so its size is
  // the pad's, 289 x 113.
  mPadRack->SetMargins(0, 0, 0, 0);
  mPadRack->SetSpacing(0, 0);
  mPadRack->SetBackgroundStyle(kEffectPanelBackgroundStyle);
  mPad = new TRepeaterDevicePadView(device);
  mPad->SetSize(kPadWidth, kPadHeight);
  mPadRack->InsertChild(mPad.Get(), mPadRack->ChildCount());
  mPadRack->LayoutChildren();

  const int left = mLeftColumn->Width();
  BuildFrame(left + mPadRack->Width() + 4, left - kRepeaterViewTitleReserve);
  mLeftColumn->SetPosition(kEffectSliderColumnX, kEffectSliderColumnY);
  mPadRack->SetPosition(left, kRepeaterViewPadTop);
  // With a rack 113 high the switch's top is at 113 - 18 + 4 = 99 and its bottom at 117, level
  // with the pad's bottom edge (4 + 113).
  mHoldSwitch->SetPosition(left - kHoldWidth - kRepeaterViewHoldRightGap,
                           mPadRack->Height() - kHoldHeight + kRepeaterViewHoldBelowPad);
  AddToContent(mLeftColumn.Get());
  AddToContent(mPadRack.Get());
  AddToContent(mHoldSwitch.Get());
  // The device's value now refers to this view, so the destructor must remove exactly this pair of
  // object and method.
  device->Mode().mValue.AddNotifier(this, &TRepeaterDeviceView::OnModeChanged);
}

TRepeaterDeviceView::~TRepeaterDeviceView() {
  // mDevice is a member and is released only after this body has run, so the device can still be
  // reached here. Without the removal a later mode change would call into a destroyed view.
  mDevice->Mode().mValue.RemoveNotifier(this, &TRepeaterDeviceView::OnModeChanged);
}

void TRepeaterDeviceView::OnModeChanged(TObservable*, int code) {
  // The divisor reads differently in Free and in the stepped modes.
  if (code == TObservable::kDidChange && mDivisorSlider) {
    // The divisor itself has not changed, only the way it is written, so the slider has to be told
    // to renew its text. Acting on kDidChange alone means the new mode is already in place.
    mDivisorSlider->RefreshValueText();
  }
}
