/*
 * Keeps the address of one hook in a global storage slot and passes reported parameter edits to
 * its callback.
 */
#include "views/common/ParameterEditHook.h"

#include "base/globals/GlobalStorage.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

void InstallParameterEditHook(const TParameterEditHook* hook) {
  // The slot takes a non-const pointer; InstalledParameterEditHook gives the const back on
  // reading.
  SetGlobalStorageSlot(kGlobalStorageSlotParameterEditHook, const_cast<TParameterEditHook*>(hook));
}

const TParameterEditHook* InstalledParameterEditHook() {
  return static_cast<const TParameterEditHook*>(GetGlobalStorageSlot(kGlobalStorageSlotParameterEditHook));
}

void NotifyParameterEditHook(const std::vector<TFilterDeviceParameter*>& parameters, bool flag) {
  const TParameterEditHook* hook = InstalledParameterEditHook();
  if (hook && hook->mCallback) {
    hook->mCallback(hook->mContext, parameters, flag);
  }
}
