/*
 * Binds four kinds of control (switch button, pop-up menu, value box, rotary) to a device
 * parameter and reports the user's edits to the parameter edit hook, with a flag telling whether
 * the right button made them. The switch, value box and rotary work directly on the parameter's
 * mValue, while the menu goes through an int value linked to the parameter's AudioValue, because
 * its entries are whole indices. Mapping frames depend on the parameter's flags, except for the
 * rotary and for menus that ask for one unconditionally. The menu and value box also register
 * notifiers on the parameter, which their destructors take off again.
 */
#include "views/devices/FilterDeviceParameterControls.h"

#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "model/devices/FilterDeviceParameter.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <climits>
#include <cmath>

// Rounds to the nearest index, halves away from zero: 2.5 gives 3 and -0.4 gives 0. NaN and both
// infinities give 0 and are not clamped to the int limits.
int ParameterValueToMenuIndex(float value) {
  if (!std::isfinite(value)) {
    return 0;
  }
  const double rounded = std::round(static_cast<double>(value));
  // The limits are compared as double, which holds INT_MAX exactly where float would round it up.
  // Converting a value outside the int range is undefined, so both checks must come before the
  // cast.
  if (rounded >= static_cast<double>(INT_MAX)) {
    return INT_MAX;
  }
  if (rounded <= static_cast<double>(INT_MIN)) {
    return INT_MIN;
  }
  return static_cast<int>(rounded);
}

namespace {

std::vector<TString> NumberedItems(const TFilterDeviceParameter& parameter) {
  const TRange<float> range = parameter.ValueRange();
  // A range too wide for a menu still gives a usable one.
  constexpr int kMaxItems = 4096;
  // Both ends of the range count: 0 to 3 gives 3 - 0 + 1 = 4 items, "0" to "3". The lower bound of
  // 1 keeps the list from being empty, even when the width is infinite and converts to 0.
  const int count = std::max(1, std::min(kMaxItems, ParameterValueToMenuIndex(range.Max() - range.Min() + 1.0f)));
  std::vector<TString> items;
  items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    items.push_back(IntToString(i));
  }
  return items;
}

}  // namespace

// Either flag alone is enough.
bool ParameterAllowsMappingFrame(const TFilterDeviceParameter& parameter) {
  return (parameter.Flags() & (TFilterDeviceParameter::kFlagMidiMappable | TFilterDeviceParameter::kFlagMacroMappable)) !=
         0;
}

void AttachParameterMappingFrame(TControl& control, TFilterDeviceParameter* parameter) {
  if (ParameterAllowsMappingFrame(*parameter)) {
    control.SetMappingFrame(new TMidiMappingFrame(parameter));
  }
}

// ---- TFilterDeviceSwitchButton

TFilterDeviceSwitchButton::TFilterDeviceSwitchButton(TFilterDeviceParameter* parameter, int style)
    : TSwitchButton<float>(&parameter->mValue, style), mParameter(parameter) {
  mClickNotification = TDelegate<void(int)>(this, &TFilterDeviceSwitchButton::OnClicked);
  AttachParameterMappingFrame(*this, parameter);
}

void TFilterDeviceSwitchButton::OnClicked(int code) {
  NotifyParameterEditHook({mParameter.Get()}, code == kRightClick);
}

// ---- TFilterDevicePopUpMenu

TFilterDevicePopUpMenu::TFilterDevicePopUpMenu(TFilterDeviceParameter* parameter)
    : TFilterDevicePopUpMenu(parameter, NumberedItems(*parameter)) {}

// The address of the list is passed on only for the duration of construction; the target
// constructor reads it in its body and does not store the pointer.
TFilterDevicePopUpMenu::TFilterDevicePopUpMenu(TFilterDeviceParameter* parameter,
                                               const std::vector<TString>& items)
    : TFilterDevicePopUpMenu(parameter, &items, kMappingFrameByFlags) {}

TFilterDevicePopUpMenu::TFilterDevicePopUpMenu(TFilterDeviceParameter* parameter,
                                               const std::vector<TString>* items, TMappingFrame mappingFrame)
    : mParameter(parameter) {
  // Owned by this view from here on.
  mIndex = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TFilterDevicePopUpMenu::ReadIndex),
                                     TDelegate<void(int)>(this, &TFilterDevicePopUpMenu::WriteIndex));
  SetValue(mIndex);
  // With null the menu gets no items here, so the creator has to set them.
  if (items) {
    SetItems(*items);
  }
  // Any button code other than 0 is reported as a right button edit.
  mSelectionAction = [this](int button) { NotifyParameterEditHook({mParameter.Get()}, button != 0); };
  if (mappingFrame == kMappingFrameAlways) {
    SetMappingFrame(new TMidiMappingFrame(parameter));
  } else {
    AttachParameterMappingFrame(*this, parameter);
  }
  // Lets the menu follow changes of the parameter that did not come from the menu itself.
  parameter->AudioValue().AddNotifier(this, &TFilterDevicePopUpMenu::OnAudioValueChanged);
}

// A menu made this way has no parameter, so it registers no notifier and the destructor must check
// for null.
TFilterDevicePopUpMenu::TFilterDevicePopUpMenu(TValue<int>* value) : TPopUpMenu(value) {}

TFilterDevicePopUpMenu::~TFilterDevicePopUpMenu() {
  if (mParameter) {
    mParameter->AudioValue().RemoveNotifier(this, &TFilterDevicePopUpMenu::OnAudioValueChanged);
  }
}

// Reading rounds without writing back: a value of 2.6 shows entry 3, and the parameter stays at
// 2.6 until an entry is written.
int TFilterDevicePopUpMenu::ReadIndex() const { return ParameterValueToMenuIndex(mParameter->AudioValue().Value()); }

void TFilterDevicePopUpMenu::WriteIndex(int index) { mParameter->AudioValue().SetValue(static_cast<float>(index)); }

void TFilterDevicePopUpMenu::OnAudioValueChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && mIndex) {
    mIndex->Refresh();
  }
}

// ---- TFilterDeviceValueBox

TFilterDeviceValueBox::TFilterDeviceValueBox(TFilterDeviceParameter* parameter)
    : TValueBox<float>(&parameter->mValue, parameter->ValueRange()), mParameter(parameter) {
  SetValueConverter(parameter->ValueConverter().Get());
  AttachParameterMappingFrame(*this, parameter);
  // The converter set above is only the current one; the notifier fetches the new one whenever the
  // parameter exchanges it.
  parameter->ConverterChangedObservable().AddDidChangeNotifier<&TFilterDeviceValueBox::OnConverterChanged>(
      this);
}

TFilterDeviceValueBox::~TFilterDeviceValueBox() {
  mParameter->ConverterChangedObservable()
      .RemoveDidChangeNotifier<&TFilterDeviceValueBox::OnConverterChanged>(this);
}

void TFilterDeviceValueBox::OnValueEdited(bool rightButton) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mReportingSuppressed) {
    NotifyParameterEditHook({mParameter.Get()}, rightButton);
  }
}

void TFilterDeviceValueBox::StepUpCoarse() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StepPlainlyAsRightButton(true);
}

void TFilterDeviceValueBox::StepDownCoarse() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StepPlainlyAsRightButton(false);
}

// A coarse step moves the value by the base class's fine step but counts as a right button edit.
// The flag silences any OnValueEdited raised during the step, so the hook gets one report, made
// once the value has moved.
void TFilterDeviceValueBox::StepPlainlyAsRightButton(bool up) {
  mReportingSuppressed = true;
  if (up) {
    TValueBox<float>::StepUpFine();
  } else {
    TValueBox<float>::StepDownFine();
  }
  mReportingSuppressed = false;
  NotifyParameterEditHook({mParameter.Get()}, true);
}

void TFilterDeviceValueBox::OnConverterChanged() {
  SetValueConverter(mParameter->ValueConverter().Get());
}

// ---- TFilterDeviceRotary

TFilterDeviceRotary::TFilterDeviceRotary(TFilterDeviceParameter* parameter)
    : TRotaryEncoder<float>(&parameter->mValue, parameter->ValueRange(), parameter->DefaultValue(),
                            parameter->Polarity() == TFilterDeviceParameter::kBipolar ? 1 : 0),
      mParameter(parameter) {
  SetValueConverter(parameter->ValueConverter().Get());
  // Set without looking at the mapping flags, unlike the switch button and the value box.
  SetMappingFrame(new TMidiMappingFrame(parameter));
  if ((parameter->Flags() & (TFilterDeviceParameter::kFlagAutomatable | TFilterDeviceParameter::kFlagMetaDestination)) !=
      0) {
    mAutomationIndicator = CreateParameterAutomationView(parameter);
    mAutomationIndicator->SetSize(kIndicatorSize, kIndicatorSize);
    // Inserting at ChildCount() puts the indicator behind all existing children in the list.
    InsertChild(mAutomationIndicator.Get(), ChildCount());
  }
  // Sizing comes last so that a resize it triggers already finds the indicator and can place it.
  SetSize(kSize, kSize);
}

void TFilterDeviceRotary::OnValueEdited(bool rightButton) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyParameterEditHook({mParameter.Get()}, rightButton);
}

void TFilterDeviceRotary::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRotaryEncoder<float>::OnResized();
  if (mAutomationIndicator) {
    // Keeps the indicator in the bottom right corner: in a view 40 wide, an indicator 8 wide
    // starts at x = 32.
    mAutomationIndicator->SetPosition(Width() - mAutomationIndicator->Width(), Height() - mAutomationIndicator->Height());
  }
}
