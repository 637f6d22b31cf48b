/*
 * Keeps the holder in one untyped slot of the instance's storage; the cast back holds because a
 * TMainWindowHolder pointer, not one to a derived class, is what goes in.
 */
#include "app/windows/MainWindowHolder.h"

#include "app/events/AppGlobalStorageSlots.h"
#include "base/globals/GlobalStorage.h"

TMainWindowHolder* TMainWindowHolder::Current() {
  return static_cast<TMainWindowHolder*>(GetGlobalStorageSlot(kGlobalStorageSlotMainWindowHolder));
}

void TMainWindowHolder::BecomeCurrentMainWindowHolder() {
  SetGlobalStorageSlot(kGlobalStorageSlotMainWindowHolder, this);
}

void TMainWindowHolder::StopBeingCurrentMainWindowHolder() {
  if (GetGlobalStorageSlot(kGlobalStorageSlotMainWindowHolder) == this) {
    SetGlobalStorageSlot(kGlobalStorageSlotMainWindowHolder, nullptr);
  }
}
