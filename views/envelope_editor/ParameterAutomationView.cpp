/*
 * Reaches the creator of parameter automation views through a global storage slot, so callers here
 * depend only on a function pointer, not on a concrete view class.
 */
#include "views/envelope_editor/ParameterAutomationView.h"

#include "base/globals/GlobalStorage.h"
#include "gui/core/View.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

void InstallParameterAutomationViewCreator(TParameterAutomationViewCreator creator) {
  // The slot holds a void*, so the getter must cast back to exactly this function type before
  // calling.
  SetGlobalStorageSlot(kGlobalStorageSlotParameterAutomationViewCreator, reinterpret_cast<void*>(creator));
}

TParameterAutomationViewCreator InstalledParameterAutomationViewCreator() {
  return reinterpret_cast<TParameterAutomationViewCreator>(
      GetGlobalStorageSlot(kGlobalStorageSlotParameterAutomationViewCreator));
}

TPtr<TView> CreateParameterAutomationView(TFilterDeviceParameter* parameter) {
  if (TParameterAutomationViewCreator creator = InstalledParameterAutomationViewCreator()) {
    // A null result falls through like a missing creator, so callers get an empty plain view
    // instead of null.
    if (TPtr<TView> view = creator(parameter)) {
      return view;
    }
  }
  return TPtr<TView>(new TView());
}
