/*
 * Builds the digital filter panel and shows or hides two of its sliders to suit the current model
 * and type. The decision sits in two static functions that depend on nothing but their arguments,
 * and UpdateSliders applies their answers and lays the column out again. It runs once during
 * construction and then on each change notice from the model or from the Type's value. The type
 * buttons work on the Type parameter directly, with no linked value in between.
 */
#include "views/devices/filters/DigitalFilterDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/filters/FilterModelPanelParts.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace {

constexpr const char16_t* kDigitalFilterModelTooltip =
    u"'Biquad': a standard, precise and fast 2-pole filter\n"
    u"'Butterworth 4n': 4th order Butterworth filter\n"
    u"'Butterworth 8n': 8th order Butterworth filter\n"
    u"'Chebyshev 4n': 4th order Chebyshev type 1 filter with customizable ripple\n"
    u"'Chebyshev 8n': 8th order Chebyshev type 1 filter with customizable ripple";
constexpr const char16_t* kDigitalFilterTypeTooltip =
    u"Select filter model's type (LowPass, BandPass, BandReject or HighPass).";
// Pictures are assigned by position, so their order has to follow the order of the type values:
// LowPass, BandPass, BandReject, HighPass.
constexpr const char16_t* kDigitalFilterTypePictures[] = {u"Icons/Filter_LP.bmp", u"Icons/Filter_BP.bmp",
                                                          u"Icons/Filter_BR.bmp", u"Icons/Filter_HP.bmp"};

}  // namespace

TDigitalFilterDeviceView::TDigitalFilterDeviceView(TDigitalFilterDevice* device) : TFilterDeviceView(device) {
  mModelChooser = NewFilterModelChooser(device->mModel, kModelChooserWidth, kDigitalFilterModelTooltip);
  mTypeField = new TFilterDeviceSwitchButtonField(&device->Type());
  SetFilterTypeButtonPictures(*mTypeField, kDigitalFilterTypePictures, int(std::size(kDigitalFilterTypePictures)));
  mTypeField->SetSize(kTypeFieldWidth, kEffectRowHeight);
  mTypeField->SetTooltip(ExpandProductPlaceholders(kDigitalFilterTypeTooltip));

  mLeftColumn = NewFilterModelColumn(u"Model", *mModelChooser, *mTypeField, device->Type());
  // The returned sliders are picked by position below, in the order of this parameter list.
  // Inserting or moving a parameter here means changing the indices too, or UpdateSliders would
  // hide the wrong slider.
  const std::vector<TPtr<TFilterDeviceSlider>> sliders =
      AppendEffectSliders(*mLeftColumn, {&device->Cutoff(), &device->Q(), &device->Ripple(), &device->Inertia()});
  mCutoffSlider = sliders[0];
  mQSlider = sliders[1];
  mRippleSlider = sliders[2];
  mInertiaSlider = sliders[3];
  mGraph = new TDigitalFilterResponseView(device);
  mRightColumn = NewFilterOversamplingColumn(*device, *mGraph, mOversamplingChooser);
  // Needs the left column and the Q and Ripple sliders, so it cannot move further up. Running it
  // before the frame is built means the column is already laid out for the current model and type.
  UpdateSliders();
  BuildFilterModelFrame(*this, *mLeftColumn, *mRightColumn);

  // Both inputs of the visibility rule are watched, as a change of either one can show or hide
  // "Q".
  device->mModel.AddDidChangeNotifier<&TDigitalFilterDeviceView::UpdateSliders>(this);
  device->Type().mValue.AddDidChangeNotifier<&TDigitalFilterDeviceView::UpdateSliders>(this);
}

TDigitalFilterDeviceView::~TDigitalFilterDeviceView() {
  // Without a device there is nothing to unregister from. Otherwise each registration made in the
  // constructor needs its matching removal here, because both refer to this view.
  if (TDigitalFilterDevice* device = DigitalFilter()) {
    device->Type().mValue.RemoveDidChangeNotifier<&TDigitalFilterDeviceView::UpdateSliders>(this);
    device->mModel.RemoveDidChangeNotifier<&TDigitalFilterDeviceView::UpdateSliders>(this);
  }
}

TDigitalFilterDevice* TDigitalFilterDeviceView::DigitalFilter() const {
  // Valid because the constructor's parameter type guarantees which device the base was given.
  return static_cast<TDigitalFilterDevice*>(Device());
}

// The biquad uses Q for each type, the other models just for the two band types. A Chebyshev model
// set to BandPass therefore shows both "Q" and "Ripple", and set to LowPass shows "Ripple" alone.
bool TDigitalFilterDeviceView::UsesQ(int model, int type) {
  return model == TDigitalFilterDevice::kBiquad || type == TDigitalFilterDevice::kBandPass ||
         type == TDigitalFilterDevice::kBandStop;
}

bool TDigitalFilterDeviceView::UsesRipple(int model) {
  return model == TDigitalFilterDevice::kChebyshev4 || model == TDigitalFilterDevice::kChebyshev8;
}

void TDigitalFilterDeviceView::UpdateSliders() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDigitalFilterDevice* device = DigitalFilter();
  const int model = device->mModel.Value();
  // The audio value is a float, so it is rounded to the nearest type before the comparison: 1.8
  // counts as type 2.
  const int type = int(std::round(device->Type().AudioValue().Value()));
  mQSlider->SetVisible(UsesQ(model, type));
  mRippleSlider->SetVisible(UsesRipple(model));
  // Changing visibility alone does not move the other sliders; this closes the gap of a hidden one
  // or makes room for one that is shown again.
  mLeftColumn->LayoutChildren();
}
