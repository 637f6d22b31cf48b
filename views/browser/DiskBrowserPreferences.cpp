/*
 * Keeps the preferences pointer in a global storage slot as a void pointer, so install and lookup
 * must use the same type.
 */
#include "views/browser/DiskBrowserPreferences.h"

#include "base/globals/GlobalStorage.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

void InstallDiskBrowserPreferences(TDiskBrowserPreferences* preferences) {
  SetGlobalStorageSlot(kGlobalStorageSlotDiskBrowserPreferences, preferences);
}

TDiskBrowserPreferences* InstalledDiskBrowserPreferences() {
  return static_cast<TDiskBrowserPreferences*>(GetGlobalStorageSlot(kGlobalStorageSlotDiskBrowserPreferences));
}
