#include "model/hooks/FileHandlerHook.h"

#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

namespace {
using TFileHandlerSlot = THookSlot<TFileHandlerHook, kGlobalStorageSlotFileHandlerHook>;
}

TFileHandlerHook* TFileHandlerHook::Instance() { return TFileHandlerSlot::Get(); }

void TFileHandlerHook::Register(TFileHandlerHook* hook) { TFileHandlerSlot::Fill(hook); }

void TFileHandlerHook::Unregister(TFileHandlerHook* hook) { TFileHandlerSlot::Empty(hook); }

bool TFileHandlerHook::LoadFile(const TDirectory& folder, const TString& fileName, int kind) {
  TFileHandlerHook* hook = Instance();
  return hook && hook->LoadSelectionFile(folder, fileName, kind);
}

bool TFileHandlerHook::SaveModulationSetFile(const TDirectory& folder, const TString& fileName) {
  TFileHandlerHook* hook = Instance();
  return hook && hook->SaveSelectedModulationSet(folder, fileName);
}

TStringDeque TFileHandlerHook::FileExtensions(int kind) {
  TFileHandlerHook* hook = Instance();
  return hook ? hook->SelectionFileExtensions(kind) : TStringDeque();
}
