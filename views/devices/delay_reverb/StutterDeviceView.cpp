/*
 * Builds a column of four sliders with the mode row below them, then keeps the value converters of
 * two sliders in step with the device. The device reports a buffer mode change through an
 * observable, and FollowConverters answers by fetching both converters from the parameters again.
 */
#include "views/devices/delay_reverb/StutterDeviceView.h"

#include "base/text/Placeholders.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/delay_reverb/StutterDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

TStutterDeviceView::TStutterDeviceView(TStutterDevice* device) : TFilterDeviceView(device) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  const std::vector<TPtr<TFilterDeviceSlider>> sliders =
      AppendEffectSliders(*mSliderColumn, {&device->Divisor(), &device->Buffer(), &device->Wet(), &device->Dry()});
  // The sliders come back in the order of the parameters above: 0 is Divisor, 1 is Buffer.
  // Reordering that list would give the converters to the wrong sliders.
  mRepeatSlider = sliders[0];
  mSkewSlider = sliders[1];
  mModeField = new TFilterDeviceSwitchButtonField(
      &device->Mode(), {ExpandProductPlaceholders(TString(u"Free")), ExpandProductPlaceholders(TString(u"Sync"))});
  mModeField->SetSize(kEffectSwitchFieldWidth, kEffectRowHeight);
  const TPtr<TView> modeRow = NewEffectParameterRow(&device->Mode(), mModeField.Get());
  mSliderColumn->InsertChild(modeRow.Get(), mSliderColumn->ChildCount());
  // The mode row went in after the sliders, so the column is laid out again before its width sets
  // the frame.
  mSliderColumn->LayoutChildren();
  BuildFrame(mSliderColumn->Width());
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  // Attaching runs FollowConverters at once, and it uses both slider pointers unchecked, so they
  // must be set by now.
  device->BufferModeChangedObservable().AddAttachAndDidChangeNotifier<&TStutterDeviceView::FollowConverters>(this);
}

TStutterDeviceView::~TStutterDeviceView() {
  if (TStutterDevice* device = Stutter()) {
    device->BufferModeChangedObservable().RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TStutterDeviceView::FollowConverters>(this));
  }
}

// The cast is unchecked; it holds because the constructor accepts only a TStutterDevice.
TStutterDevice* TStutterDeviceView::Stutter() const { return static_cast<TStutterDevice*>(Device()); }

void TStutterDeviceView::FollowConverters() {
  TStutterDevice* device = Stutter();
  mRepeatSlider->SetValueConverter(device->Divisor().ValueConverter().Get());
  mSkewSlider->SetValueConverter(device->Buffer().ValueConverter().Get());
}
