/*
 * Builds the panels of two reverb devices, each completely in its constructor. They come to their
 * frame in opposite order: the first has a fixed width and frames itself before it has content,
 * while the second must fill its column before it can ask for the width. The widgets are bound to
 * the device as they are created, so neither view adds a notifier of its own.
 */
#include "views/devices/delay_reverb/ReverbDeviceViews.h"

#include "base/text/Placeholders.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/delay_reverb/Reverb2Device.h"
#include "model/devices/delay_reverb/ReverbDevice.h"
#include "views/devices/DeviceViewBuild.h"

namespace {

// The label covers y 25 to 43 and the field starts at 43, directly below it. Both end at x 373,
// five short of the view's width of 378.
constexpr TPointT<int> kQualityLabelPosition{308, 25};
constexpr TPointT<int> kQualityLabelSize{65, 18};
constexpr TPointT<int> kQualityFieldPosition{308, 43};
// Three rows of 18.
constexpr TPointT<int> kQualityFieldSize{65, 54};
// The list's length sets the number of buttons and a name's index picks its button, so a fourth
// name would also need a taller field.
constexpr const char16_t* kQualityNames[] = {u"Good", u"Excellent", u"Premium"};

}  // namespace

// ---- TReverb2DeviceView

TReverb2DeviceView::TReverb2DeviceView(TReverb2Device* device) : TFilterDeviceView(device) {
  // A fixed width: the frame comes first.
  BuildFrame(kWidth);
  mSliderColumn = NewEffectSliderColumn();
  AppendEffectSliders(*mSliderColumn, {&device->Duration(), &device->LPFilter(), &device->PreDelay(),
                                       &device->DryMix(), &device->Send()});
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  ContentView()->AddTextView(kQualityLabelPosition, kQualityLabelSize,
                             ExpandProductPlaceholders(TString(u"Quality:")));
  mQualityField = new TSwitchButtonField<int>(&device->mQualitySetup, int(std::size(kQualityNames)), true);
  for (int i = 0; i < mQualityField->ButtonCount(); ++i) {
    mQualityField->ButtonAt(i)->SetText(ExpandProductPlaceholders(TString(kQualityNames[i])));
  }
  mQualityField->SetPosition(kQualityFieldPosition.mX, kQualityFieldPosition.mY);
  mQualityField->SetSize(kQualityFieldSize.mX, kQualityFieldSize.mY);
  AddToContent(mQualityField.Get());
}

// ---- TReverbDeviceView

TReverbDeviceView::TReverbDeviceView(TReverbDevice* device) : TFilterDeviceView(device) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  AppendEffectSliders(*mSliderColumn,
                      {&device->Send(), &device->RoomSize(), &device->Width(), &device->Damp(), &device->DryMix()});
  // The width is read with no layout call in between, so this relies on AppendEffectSliders
  // leaving the column laid out.
  BuildFrame(mSliderColumn->Width());
  PlaceEffectSliderColumn(*this, *mSliderColumn);
}
