#pragma once

// TDocumentFilesHook: the writers and readers of document files, which live in the layer
// above the model (formats/documents/). The document files register their implementation in
// the instance's slot; until then the model's preset slots that save or load whole files
// answer false.
//
// Registration and every call happen on the thread that loads and saves documents.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TKorvaneSong;

class TDocumentFilesHook : public TRegisteredHook<TDocumentFilesHook, kGlobalStorageSlotDocumentFilesHook> {
public:
  virtual ~TDocumentFilesHook() = default;

  // Saves the song's selected instrument as an instrument file; true on success.
  virtual bool SaveInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) = 0;
  // Loads an instrument file into the slot of the song's selected instrument; true on success.
  virtual bool LoadInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) = 0;
};
