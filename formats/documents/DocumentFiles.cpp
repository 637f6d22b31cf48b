/*
 * Connects the model's file-writing hook to the savers of instruments, modulation sets, phrases,
 * samples and device chains. The object registers itself on construction and unregisters on
 * destruction, and each call goes straight to one saver.
 */
#include "formats/documents/DocumentFiles.h"

#include "base/files/Path.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/MultiSampleFiles.h"
#include "formats/documents/PartFiles.h"
#include "model/song/KorvaneSong.h"

TDocumentFiles::TDocumentFiles() { Register(this); }

TDocumentFiles::~TDocumentFiles() { Unregister(this); }

bool TDocumentFiles::WriteInstrumentFile(const TDirectory& folder, const TString& fileName) {
  TKorvaneSong* song = TKorvaneSong::Instance();
  // The null test comes first because the song is dereferenced for the saver.
  return song && SaveInstrumentFile(*song, folder, fileName);
}

bool TDocumentFiles::WriteModulationSetFile(const TDirectory& folder, const TString& fileName) {
  return SaveModulationSetFile(folder, fileName);
}

bool TDocumentFiles::WritePhraseFile(const TDirectory& folder, const TString& fileName) {
  return SavePhraseFile(folder, fileName);
}

bool TDocumentFiles::WriteMultiSampleFile(const TDirectory& folder, const TString& fileName) {
  return ExportSfzMultiSample(folder, fileName);
}

bool TDocumentFiles::SaveDeviceChainFile(TFilterDeviceContainer& chain, const TString& path) {
  // The leading "::" picks the free function; the bare name would find this method.
  return ::SaveDeviceChainFile(chain, ExtractDirectory(path), ExtractFileName(path));
}
