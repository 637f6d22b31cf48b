#pragma once

// TDocumentFiles: the document files' side of the model's hook: while it lives it is the
// current instance's writer and reader of instrument files, so that the model's preset slots
// (and the plug-in shell's state chunk) reach them. The instance's start-up makes one and
// keeps it until the instance goes.
//
//   TDocumentFiles documentFiles;   // registered in the instance's slot until destroyed

#include "model/hooks/DocumentFilesHook.h"

class TDocumentFiles : public TDocumentFilesHook {
public:
  TDocumentFiles();
  ~TDocumentFiles() override;
  TDocumentFiles(const TDocumentFiles&) = delete;
  TDocumentFiles& operator=(const TDocumentFiles&) = delete;

  bool SaveInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) override;
  bool LoadInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) override;
};
