#pragma once

// TFilterDeviceSwitchButtonField: the choose-one-of-several control of the effect device
// views, a row of buttons bound to one device parameter's document value, button i standing
// for the value i. It holds the parameter, always carries the parameter's MIDI and macro
// mapping frame (whatever its mapping flags) and reports every click to the parameter-edit
// hook, a right click as such.
//
//   TPtr<TFilterDeviceSwitchButtonField> mode =
//       new TFilterDeviceSwitchButtonField(device->mpMode.Get(), {TString(u"Free"), TString(u"Sync")});
//
// A parameter ranging over 0 .. n - 1 gives n buttons, labelled "1" to "n" unless texts are
// given (at most one per button). GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/widgets/values/SwitchButtonField.h"

#include <vector>

class TFilterDeviceParameter;

class TFilterDeviceSwitchButtonField : public TSwitchButtonField<float> {
public:
  TFilterDeviceSwitchButtonField(TFilterDeviceParameter* parameter, const std::vector<TString>& texts = {});

  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }

  // The range length plus one, halves away from zero.
  static int ButtonCountFor(const TFilterDeviceParameter& parameter);

private:
  void ConnectToParameter();
  void OnSelected(int flag);

  TPtr<TFilterDeviceParameter> mParameter;
};
