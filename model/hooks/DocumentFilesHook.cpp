#include "model/hooks/DocumentFilesHook.h"
#include "model/ModelGlobalStorageSlots.h"

#include "model/hooks/HookSlots.h"

namespace {
using TDocumentFilesSlot = THookSlot<TDocumentFilesHook, kGlobalStorageSlotDocumentFilesHook>;
}

TDocumentFilesHook* TDocumentFilesHook::Instance() { return TDocumentFilesSlot::Get(); }

void TDocumentFilesHook::Register(TDocumentFilesHook* files) { TDocumentFilesSlot::Fill(files); }

void TDocumentFilesHook::Unregister(TDocumentFilesHook* files) { TDocumentFilesSlot::Empty(files); }

bool WriteInstrumentFileThroughHook(const TDirectory& folder, const TString& fileName) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  return files && files->WriteInstrumentFile(folder, fileName);
}

bool WriteSelectedSampleFileThroughHook(const TDirectory& folder, const TString& fileName) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  return files && files->WriteSelectedSampleFile(folder, fileName);
}

bool WriteModulationSetFileThroughHook(const TDirectory& folder, const TString& fileName) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  return files && files->WriteModulationSetFile(folder, fileName);
}

bool WriteMultiSampleFileThroughHook(const TDirectory& folder, const TString& fileName) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  return files && files->WriteMultiSampleFile(folder, fileName);
}

bool WritePhraseFileThroughHook(const TDirectory& folder, const TString& fileName) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  return files && files->WritePhraseFile(folder, fileName);
}

bool SaveDeviceChainFileThroughHook(TFilterDeviceContainer& chain, const TString& path) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  return files && files->SaveDeviceChainFile(chain, path);
}
