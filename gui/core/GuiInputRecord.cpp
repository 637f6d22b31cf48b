/*
 * Keeps the input record in a slot of the instance's global storage. Only GuiInputRecord creates
 * it; the queries go through ExistingGuiInputRecord and read a missing record as no capture and no
 * drag.
 */
#include "gui/core/GuiInputRecord.h"

#include "base/globals/GlobalStorage.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

namespace {
void DestroyGuiInputRecord(void* object) { delete static_cast<TGuiInputRecord*>(object); }
}  // namespace

TGuiInputRecord& GuiInputRecord() {
  void* slot = GetGlobalStorageSlot(kGlobalStorageSlotGuiInputState);
  if (!slot) {
    // The static initialiser registers the destroyer a single time, even when records are made
    // again after ForgetGuiInputState.
    static const bool sGuiInputStateDestroyerRegistered = [] {
      RegisterGlobalStorageDestroyer(kGlobalStorageSlotGuiInputState, &DestroyGuiInputRecord);
      return true;
    }();
    (void)sGuiInputStateDestroyerRegistered;
    slot = new TGuiInputRecord();
    SetGlobalStorageSlot(kGlobalStorageSlotGuiInputState, slot);
  }
  return *static_cast<TGuiInputRecord*>(slot);
}

TGuiInputRecord* ExistingGuiInputRecord() {
  return static_cast<TGuiInputRecord*>(GetGlobalStorageSlot(kGlobalStorageSlotGuiInputState));
}

TGuiEventTarget* MouseCaptureView() {
  const TGuiInputRecord* record = ExistingGuiInputRecord();
  return record ? record->mCaptureView.Get() : nullptr;
}

TDragContent* CurrentDragContent() {
  const TGuiInputRecord* record = ExistingGuiInputRecord();
  return record ? record->mDragContent.Get() : nullptr;
}

bool IsDragAndDropRunning() { return CurrentDragContent() != nullptr; }

void ForgetGuiInputState() {
  if (void* slot = GetGlobalStorageSlot(kGlobalStorageSlotGuiInputState)) {
    // The slot is emptied first, so code that runs while the record and its drag content are
    // destroyed finds no record instead of a dying one.
    SetGlobalStorageSlot(kGlobalStorageSlotGuiInputState, nullptr);
    DestroyGuiInputRecord(slot);
  }
}
