/*
 * Builds a macro parameter, empties its custom name before a load so an earlier name cannot
 * survive, and falls back to the key name for display.
 */
#include "model/devices/MacroParameter.h"

TMacroParameter::TMacroParameter(const TString& name)
    : TFilterDeviceParameter(name, TRange<float>(0.0f, 100.0f), 50.0f, kRamped, kUnipolar, kDeviceOnly) {
  SetAppliedImmediately(1);
  RegisterNameMember();
  InitTypeName();
}

void TMacroParameter::OnBeforeLoading() {
  TFilterDeviceParameter::OnBeforeLoading();
  DisplayName().SetValue(TString());
}

TString TMacroParameter::GetShownName() const {
  const TString& custom = const_cast<TMacroParameter*>(this)->DisplayName().Value();
  return custom.IsEmpty() ? KeyName() : custom;
}
