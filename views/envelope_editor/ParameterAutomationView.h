#pragma once

// The automation indicator of a device parameter, as the device widgets place it beside
// themselves: the envelope editor installs a creator at start-up; until one is installed each
// indicator is an empty view, so the widgets keep the indicator's place and layouts do not
// move when the real indicator arrives.
//
//   TPtr<TView> indicator = CreateParameterAutomationView(parameter);
//   indicator->SetSize(12, 18);
//
// The creator is per plug-in instance and not owned: its installer uninstalls it (null)
// before it dies. GUI thread only.

#include "base/core/Ptr.h"

class TFilterDeviceParameter;
class TView;

using TParameterAutomationViewCreator = TPtr<TView> (*)(TFilterDeviceParameter* parameter);

void InstallParameterAutomationViewCreator(TParameterAutomationViewCreator creator);
TParameterAutomationViewCreator InstalledParameterAutomationViewCreator();

// Never null.
TPtr<TView> CreateParameterAutomationView(TFilterDeviceParameter* parameter);
