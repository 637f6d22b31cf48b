#include "model/hooks/ApplicationClipboardHook.h"
#include "model/ModelGlobalStorageSlots.h"

#include "model/hooks/HookSlots.h"

namespace {
using TApplicationClipboardSlot =
    THookSlot<TApplicationClipboardHook, kGlobalStorageSlotApplicationClipboardHook>;
}

TApplicationClipboardHook* TApplicationClipboardHook::Instance() { return TApplicationClipboardSlot::Get(); }

void TApplicationClipboardHook::Register(TApplicationClipboardHook* hook) {
  TApplicationClipboardSlot::Fill(hook);
}

void TApplicationClipboardHook::Unregister(TApplicationClipboardHook* hook) {
  TApplicationClipboardSlot::Empty(hook);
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

int SelectedClipboardSlot() {
  const TApplicationClipboardHook* hook = TApplicationClipboardHook::Instance();
  return hook ? hook->SelectedSlot() : 0;
}
