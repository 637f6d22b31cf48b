#include "formats/documents/DocumentFiles.h"

#include "formats/documents/InstrumentFiles.h"

TDocumentFiles::TDocumentFiles() { Register(this); }

TDocumentFiles::~TDocumentFiles() { Unregister(this); }

bool TDocumentFiles::SaveInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) {
  return ::SaveInstrumentFile(song, folder, fileName);
}

bool TDocumentFiles::LoadInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) {
  return ::LoadInstrumentFile(song, folder, fileName);
}
