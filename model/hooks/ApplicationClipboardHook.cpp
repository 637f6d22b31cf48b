#include "model/hooks/ApplicationClipboardHook.h"

#include "base/core/GlobalStorage.h"
#include "base/core/GlobalStorageSlots.h"

TApplicationClipboardHook* TApplicationClipboardHook::Instance() {
  return static_cast<TApplicationClipboardHook*>(
      GetGlobalStorageSlot(kGlobalStorageSlotApplicationClipboardHook));
}

void TApplicationClipboardHook::Register(TApplicationClipboardHook* hook) {
  SetGlobalStorageSlot(kGlobalStorageSlotApplicationClipboardHook, hook);
}

void TApplicationClipboardHook::Unregister(TApplicationClipboardHook* hook) {
  if (Instance() == hook) {
    SetGlobalStorageSlot(kGlobalStorageSlotApplicationClipboardHook, nullptr);
  }
}

void RegisterClipboardType(const TString& documentTypeName) {
  if (TApplicationClipboardHook* hook = TApplicationClipboardHook::Instance()) {
    hook->RegisterClipboardType(documentTypeName);
  }
}

TApplicationClipboard* FindClipboardOfType(const TString& documentTypeName) {
  TApplicationClipboardHook* hook = TApplicationClipboardHook::Instance();
  return hook ? hook->FindClipboardOfType(documentTypeName) : nullptr;
}
