#pragma once

// TDocumentFiles: the document files' side of the model's hook: while it lives it is the
// current instance's writer of instrument, device chain, modulation set, phrase and
// multi-sample files, so that the model's preset slots reach them.
// The instance's start-up makes one and keeps it until the instance goes.
//
//   TDocumentFiles documentFiles;   // registered in the instance's slot until destroyed

#include "model/hooks/DocumentFilesHook.h"

class TDocumentFiles : public TDocumentFilesHook {
public:
  TDocumentFiles();
  ~TDocumentFiles() override;
  TDocumentFiles(const TDocumentFiles&) = delete;
  TDocumentFiles& operator=(const TDocumentFiles&) = delete;

  // Saves the current song's selected instrument; false without a current song.
  bool WriteInstrumentFile(const TDirectory& folder, const TString& fileName) override;
  // The current song's selected modulation set or phrase of its selected instrument.
  bool WriteModulationSetFile(const TDirectory& folder, const TString& fileName) override;
  bool WritePhraseFile(const TDirectory& folder, const TString& fileName) override;
  // The selected instrument's samples as an SFZ file with its samples folder.
  bool WriteMultiSampleFile(const TDirectory& folder, const TString& fileName) override;
  // A copy of the chain's devices, at the path's folder under its file name.
  bool SaveDeviceChainFile(TFilterDeviceContainer& chain, const TString& path) override;
};
