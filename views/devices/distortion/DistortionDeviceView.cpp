/*
 * Builds the panel of a two-mode effect and keeps its wording in step with the mode. The
 * constructor stacks sliders and a mode row in one column, places that column in the frame and
 * last attaches FollowType to the Type value; the destructor detaches it. FollowType supplies the
 * texts that depend on the mode, going through Relabel for the two sliders.
 */
#include "views/devices/distortion/DistortionDeviceView.h"

#include "base/text/Placeholders.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/DistortionDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"

namespace {

constexpr TPointT<int> kModeLabelSize{56, 18};
constexpr TPointT<int> kModeSwitchSize{72, 18};
constexpr TPointT<int> kToggleCaptionSize{40, 18};
// On and off side by side.
constexpr int kSideBySideStyle = 0;
constexpr int kToggleCaptionStyle = 27;

// An unchanged label is not redrawn; the tool tip follows the label's width all the same.
void Relabel(TFilterDeviceSlider& slider, const TString& text) {
  // A Type moving from 0.6 to 0.9 stays in the same mode, so both texts match and the else branch
  // runs; moving from 0.4 to 0.6 turns "Threshold" into "Drive" and sets the label.
  if (slider.Label()->Text() != text) {
    slider.SetLabelText(text);
  } else {
    slider.UpdateLabelTooltip();
  }
}

}  // namespace

TDistortionDeviceView::TDistortionDeviceView(TDistortionDevice* device) : TFilterDeviceView(device) {
  BuildFrame(kWidth);
  mSliderColumn = NewEffectSliderColumn();
  // The order of this list matters: entries 0 and 1 become the sliders that FollowType renames, so
  // moving a parameter would put the mode's names on the wrong one.
  const std::vector<TPtr<TFilterDeviceSlider>> sliders = AppendEffectSliders(
      *mSliderColumn, {&device->Threshold(), &device->LpOrClamp(), &device->WetOut(), &device->DryOut()});
  mFirstSlider = sliders[0];
  mSecondSlider = sliders[1];
  // The labels name the mode's meaning, not the parameters.
  mFirstSlider->SetFixedLabel(true);
  mSecondSlider->SetFixedLabel(true);

  const TPtr<TRowRack> modeRow(new TRowRack());
  modeRow->SetMargins(0, 0, 0, 0);
  modeRow->SetSpacing(0, 0);
  const TPtr<TTextView> modeLabel(new TTextView(ExpandProductPlaceholders(u"Mode"), 1, 0, 0));
  modeLabel->SetSize(kModeLabelSize.mX, kModeLabelSize.mY);
  // Inserting at ChildCount() appends, so the order of these calls is the order of the children in
  // the row.
  modeRow->InsertChild(modeLabel.Get(), modeRow->ChildCount());
  mModeSwitch = new TFilterDeviceSwitchButton(&device->Type(), kSideBySideStyle);
  mModeSwitch->SetOnText(ExpandProductPlaceholders(u"Amp"));
  mModeSwitch->SetOffText(ExpandProductPlaceholders(u"Fuzz"));
  mModeSwitch->SetSize(kModeSwitchSize.mX, kModeSwitchSize.mY);
  modeRow->InsertChild(mModeSwitch.Get(), modeRow->ChildCount());
  mToggleCaption = new TBackgroundView(kToggleCaptionStyle);
  mToggleCaption->SetSize(kToggleCaptionSize.mX, kToggleCaptionSize.mY);
  modeRow->InsertChild(mToggleCaption.Get(), modeRow->ChildCount());
  mGateOrFilterToggle = new TFilterDeviceSwitchButton(&device->GateOrFilter(), kEffectToggleStyle);
  mGateOrFilterToggle->SetSize(kEffectToggleSize, kEffectToggleSize);
  modeRow->InsertChild(mGateOrFilterToggle.Get(), modeRow->ChildCount());
  mSliderColumn->InsertChild(modeRow.Get(), mSliderColumn->ChildCount());
  // Laid out once every row is in and sized, and before the column is placed in the view.
  mSliderColumn->LayoutChildren();
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  // Registered last because FollowType dereferences both sliders and the caption, which must exist
  // by then. The constructor gives the caption no text of its own.
  device->Type().mValue.AddAttachAndDidChangeNotifier<&TDistortionDeviceView::FollowType>(this);
}

TDistortionDeviceView::~TDistortionDeviceView() {
  // Without a device there is no value left to detach from.
  if (TDistortionDevice* device = Distortion()) {
    // Must name the same method and object as the registration in the constructor, or the notifier
    // would not be matched.
    device->Type().mValue.RemoveNotifier(TObservable::BindAttachAndDidChange<&TDistortionDeviceView::FollowType>(this));
  }
}

// The unchecked cast holds because the constructor accepts nothing but a TDistortionDevice; a null
// stays null.
TDistortionDevice* TDistortionDeviceView::Distortion() const { return static_cast<TDistortionDevice*>(Device()); }

void TDistortionDeviceView::FollowType() {
  // One read of Type decides all three texts, so they agree with each other within a call.
  const bool amp = Distortion()->Type().AudioValue().Value() > 0.5f;
  Relabel(*mFirstSlider, amp ? ExpandProductPlaceholders(u"Drive") : ExpandProductPlaceholders(u"Threshold"));
  Relabel(*mSecondSlider, amp ? ExpandProductPlaceholders(u"Filter Freq.") : ExpandProductPlaceholders(u"Clamp"));
  // Redrawn only when it changes.
  mToggleCaption->SetText(amp ? ExpandProductPlaceholders(u"Filter") : ExpandProductPlaceholders(u"Gate"));
}
