/*
 * Builds the analog filter panel and keeps its type buttons in step with both the model and the
 * Type parameter. The buttons are bound to a linked value: its getter, ShownType, can override the
 * stored type for display, and its setter, SetType, writes the parameter's audio value. A model
 * change runs UpdateTypeButtons, which enables or disables buttons and then makes the linked value
 * read again. Edits reported by the button field also go to the parameter-edit hook.
 */
#include "views/devices/filters/AnalogFilterDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/filters/FilterModelPanelParts.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <cmath>
#include <iterator>

namespace {

constexpr const char16_t* kAnalogFilterModelTooltip =
    u"Set filter model:\n"
    u"'K-35': 2-pole 12dB LP, 6dB HP filter with an extra pole in the feedback path\n"
    u"'Moog': 4-pole 24dB (4P) or 12dB (2P) transistor ladder filter\n"
    u"'Diode': 4-pole 24dB LP diode ladder filter with HP filtered feedback path";
constexpr const char16_t* kAnalogFilterTypeTooltip = u"Select filter model's type (LowPass, BandPass or HighPass).";
// The order matters: a button's index is used as the type value, so picture i must belong to type
// i. The array length also sets the number of buttons.
constexpr const char16_t* kAnalogFilterTypePictures[] = {u"Icons/Filter_LP.bmp", u"Icons/Filter_BP_Peak.bmp",
                                                         u"Icons/Filter_HP.bmp"};

}  // namespace

TAnalogFilterDeviceView::TAnalogFilterDeviceView(TAnalogFilterDevice* device) : TFilterDeviceView(device) {
  mModelChooser = NewFilterModelChooser(device->mModel, kModelChooserWidth, kAnalogFilterModelTooltip);
  // ShownType reads and SetType writes. The field must be built on this value rather than on the
  // parameter itself, or the diode model could not show LowPass while Type holds something else.
  mShownType = new TLinkedViewValue<int>(this, {this, &TAnalogFilterDeviceView::ShownType},
                                         {this, &TAnalogFilterDeviceView::SetType});
  mTypeField = new TSwitchButtonField<int>(mShownType, int(std::size(kAnalogFilterTypePictures)), false);
  SetFilterTypeButtonPictures(*mTypeField, kAnalogFilterTypePictures, int(std::size(kAnalogFilterTypePictures)));
  mTypeField->SetSize(kTypeFieldWidth, kEffectRowHeight);
  mTypeField->SetTooltip(ExpandProductPlaceholders(kAnalogFilterTypeTooltip));
  mTypeField->mChangeNotification = {this, &TAnalogFilterDeviceView::OnTypeEdited};

  // The column takes the chooser and the type field by reference, so both must exist by now; the
  // same holds for the graph and the oversampling column below.
  mLeftColumn = NewFilterModelColumn(u"Type", *mModelChooser, *mTypeField, device->Type());
  AppendEffectSliders(*mLeftColumn, {&device->Cutoff(), &device->Resonance(), &device->Inertia(), &device->Drive()});
  mGraph = new TAnalogFilterResponseView(device);
  mRightColumn = NewFilterOversamplingColumn(*device, *mGraph, mOversamplingChooser);
  BuildFilterModelFrame(*this, *mLeftColumn, *mRightColumn);

  // The notifier covers later model changes; the direct call after it sets the buttons for the
  // model the device already holds.
  device->mModel.AddDidChangeNotifier<&TAnalogFilterDeviceView::UpdateTypeButtons>(this);
  UpdateTypeButtons();
}

// Undoes the constructor's registration, since the notifier is bound to this view and must not be
// called once the view is gone. The check covers a view that no longer has a device.
TAnalogFilterDeviceView::~TAnalogFilterDeviceView() {
  if (TAnalogFilterDevice* device = AnalogFilter()) {
    device->mModel.RemoveDidChangeNotifier<&TAnalogFilterDeviceView::UpdateTypeButtons>(this);
  }
}

TAnalogFilterDevice* TAnalogFilterDeviceView::AnalogFilter() const {
  // The unchecked cast holds because the constructor accepts nothing but a TAnalogFilterDevice and
  // hands that same pointer to the base.
  return static_cast<TAnalogFilterDevice*>(Device());
}

int TAnalogFilterDeviceView::ShownType() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAnalogFilterDevice* device = AnalogFilter();
  if (device->mModel.Value() == TAnalogFilterDevice::kDiodeFourPole) {
    return TAnalogFilterDevice::kLowPass;
  }
  // Halves round away from zero: 0.4 gives 0 and 1.5 gives 2.
  return int(std::round(device->Type().AudioValue().Value()));
}

void TAnalogFilterDeviceView::SetType(int type) { AnalogFilter()->Type().AudioValue().SetValue(float(type)); }

void TAnalogFilterDeviceView::OnTypeEdited(int code) {
  // The flag tells the hook whether the edit came from a right click; other codes are passed on as
  // false.
  NotifyParameterEditHook({&AnalogFilter()->Type()}, code == TSwitchButtonField<int>::kRightClick);
}

void TAnalogFilterDeviceView::UpdateTypeButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool passesAllowed = AnalogFilter()->mModel.Value() != TAnalogFilterDevice::kDiodeFourPole;
  // Starting at BandPass leaves the LowPass button untouched, so one choice stays available under
  // the diode model.
  for (int i = TAnalogFilterDevice::kBandPass; i < mTypeField->ButtonCount(); ++i) {
    mTypeField->ButtonAt(i)->SetEnabled(passesAllowed);
  }
  // The shown type depends on the model as well as on Type, so it must be read again here even
  // though Type itself did not change.
  mShownType->Refresh();
}
