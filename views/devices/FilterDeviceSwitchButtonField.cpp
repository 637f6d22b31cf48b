/*
 * Builds a row of choice buttons over one parameter's document value, taking the number of buttons
 * from the parameter's range, and reports each selection to the edit hook.
 */
#include "views/devices/FilterDeviceSwitchButtonField.h"

#include "gui/widgets/buttons/Button.h"
#include "model/devices/FilterDeviceParameter.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/MidiMappingFrame.h"

#include <algorithm>
#include <cmath>

TFilterDeviceSwitchButtonField::TFilterDeviceSwitchButtonField(TFilterDeviceParameter* parameter,
                                                               const std::vector<TString>& texts)
    : TSwitchButtonField<float>(&parameter->mValue, ButtonCountFor(*parameter), false), mParameter(parameter) {
  const int count = ButtonCount();
  // Surplus texts are ignored, and buttons without a text keep their label.
  for (size_t i = 0; i < texts.size() && int(i) < count; ++i) {
    SetButtonText(int(i), texts[i]);
  }
  ConnectToParameter();
}

int TFilterDeviceSwitchButtonField::ButtonCountFor(const TFilterDeviceParameter& parameter) {
  const TRange<float> range = parameter.ValueRange();
  // A range given upside down makes no buttons rather than a negative count.
  return std::max(0, int(std::round(range.Max() - range.Min() + 1.0f)));
}

void TFilterDeviceSwitchButtonField::ConnectToParameter() {
  mChangeNotification = TDelegate<void(int)>(this, &TFilterDeviceSwitchButtonField::OnSelected);
  // Unlike the single switch, the field is mappable whatever the parameter's flags say.
  SetMappingFrame(new TMidiMappingFrame(mParameter.Get()));
}

void TFilterDeviceSwitchButtonField::OnSelected(int flag) {
  // The button row changes the value itself; this just passes on which mouse button did it.
  NotifyParameterEditHook({mParameter.Get()}, flag == kRightClick);
}
