#pragma once

// TMacroParameter: a device parameter of its own, 0 to 100 around 50, that drives other
// parameters: the base of the instrument's macros and of the sub-chain devices' macros. The
// audio side applies its changes at once. It has a fixed name (the one it was built with) and
// a custom name saved as "Name"; it shows the custom name when that is not empty.
//
// GUI thread, like every parameter document.

#include "model/devices/FilterDeviceParameter.h"

class TMacroParameter : public TFilterDeviceParameter {
public:
  explicit TMacroParameter(const TString& name);

  // A document without the custom name leaves it empty.
  void OnBeforeLoading() override;

  // 0 to 7 the instrument's macros, -1 pitch bend, -2 modulation wheel, -3 channel pressure.
  int GetMacroIndex() const { return mMacroIndex; }
  void SetMacroIndex(int index) { mMacroIndex = index; }
  // The custom name when it is set, else the fixed one.
  TString GetShownName() const;

private:
  int mMacroIndex = -1;
};
