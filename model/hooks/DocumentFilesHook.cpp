/*
 * Forwards the model's requests to write document files to the writer object registered in the
 * instance's slot. Registering and unregistering fill and empty that slot, and the free functions
 * look it up anew on each call, so a writer that comes or goes shows at the next call. The writers
 * that take a folder and a file name share one helper, which gets the method to run as a member
 * pointer; the chain writer has other parameters and makes the null test itself.
 */
#include "model/hooks/DocumentFilesHook.h"
#include "model/ModelGlobalStorageSlots.h"

#include "model/hooks/HookSlots.h"

namespace {
using TDocumentFilesSlot = THookSlot<TDocumentFilesHook, kGlobalStorageSlotDocumentFilesHook>;

// One of the hook's file writers, false while no hook is registered.
bool WriteFileThroughHook(bool (TDocumentFilesHook::*write)(const TDirectory&, const TString&),
                          const TDirectory& folder, const TString& fileName) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  // The call through the member pointer is still virtual, so the registered object's override
  // runs; && skips it when the pointer is null.
  return files && (files->*write)(folder, fileName);
}
}  // namespace

TDocumentFilesHook* TDocumentFilesHook::Instance() { return TDocumentFilesSlot::Get(); }

void TDocumentFilesHook::Register(TDocumentFilesHook* files) { TDocumentFilesSlot::Fill(files); }

void TDocumentFilesHook::Unregister(TDocumentFilesHook* files) { TDocumentFilesSlot::Empty(files); }

bool WriteInstrumentFileThroughHook(const TDirectory& folder, const TString& fileName) {
  return WriteFileThroughHook(&TDocumentFilesHook::WriteInstrumentFile, folder, fileName);
}

bool WriteSelectedSampleFileThroughHook(const TDirectory& folder, const TString& fileName) {
  return WriteFileThroughHook(&TDocumentFilesHook::WriteSelectedSampleFile, folder, fileName);
}

bool WriteModulationSetFileThroughHook(const TDirectory& folder, const TString& fileName) {
  return WriteFileThroughHook(&TDocumentFilesHook::WriteModulationSetFile, folder, fileName);
}

bool WriteMultiSampleFileThroughHook(const TDirectory& folder, const TString& fileName) {
  return WriteFileThroughHook(&TDocumentFilesHook::WriteMultiSampleFile, folder, fileName);
}

bool WritePhraseFileThroughHook(const TDirectory& folder, const TString& fileName) {
  return WriteFileThroughHook(&TDocumentFilesHook::WritePhraseFile, folder, fileName);
}

bool SaveDeviceChainFileThroughHook(TFilterDeviceContainer& chain, const TString& path) {
  TDocumentFilesHook* files = TDocumentFilesHook::Instance();
  return files && files->SaveDeviceChainFile(chain, path);
}
