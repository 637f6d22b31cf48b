#pragma once

// The parameter-edit hook of the device views: a context and a callback that the device chain
// views install to learn which device parameters the user is editing (to select them, show
// their automation, record them). Widgets that edit parameters report each edit through
// NotifyParameterEditHook; without an installed hook nothing happens.
//
//   TParameterEditHook hook{this, [](void* context, const std::vector<TFilterDeviceParameter*>& edited,
//                                    bool rightButton) { static_cast<TChainView*>(context)->OnEdited(edited); }};
//   InstallParameterEditHook(&hook);      // per plug-in instance; null uninstalls
//
// The hook is not owned: its installer uninstalls it before it dies. GUI thread only.

#include <vector>

class TFilterDeviceParameter;

struct TParameterEditHook {
  using TCallback = void (*)(void* context, const std::vector<TFilterDeviceParameter*>& parameters, bool flag);
  void* mContext = nullptr;
  TCallback mCallback = nullptr;
};

void InstallParameterEditHook(const TParameterEditHook* hook);
const TParameterEditHook* InstalledParameterEditHook();
// Hands the parameters and the flag to the installed hook; nothing without one.
void NotifyParameterEditHook(const std::vector<TFilterDeviceParameter*>& parameters, bool flag);
