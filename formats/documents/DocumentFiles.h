#pragma once

// TDocumentFiles: the document files' side of the model's hook: while it lives it is the
// current instance's writer of instrument files, so that the model's preset slots reach it.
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
  // Saves the selected phrase of the current song's selected instrument.
  bool WritePhraseFile(const TDirectory& folder, const TString& fileName) override;
};
