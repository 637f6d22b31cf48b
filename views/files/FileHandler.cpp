#include "views/files/FileHandler.h"

#include "base/core/ReadableException.h"
#include "base/log/Log.h"
#include "base/threads/ThreadManager.h"
#include "formats/zip/ZipArchive.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <vector>

namespace {

const char16_t kInstrumentDocumentEntryName[] = u"Instrument.xml";

// Every byte of the entry, or an exception when the archive does not hold it whole.
std::vector<uint8_t> ReadInstrumentDocumentEntry(TZipArchive& archive, int index) {
  if (!archive.OpenEntry(index)) {
    throw TReadableException(TString(u"Failed to read the instrument document."));
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[16384];
  while (const std::size_t count = archive.ReadEntry(buffer, sizeof(buffer))) {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  if (archive.CloseEntry(TString()) != TZipArchive::kCloseEntryComplete) {
    throw TReadableException(TString(u"Failed to read the instrument document."));
  }
  return bytes;
}

}  // namespace

TFileHandler::TFileHandler() = default;

TFileHandler::~TFileHandler() = default;

bool TFileHandler::SaveInstrument(const TDirectory& folder, const TString& fileName) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneSong* song = TKorvaneSong::Instance();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (!instrument) {
    return false;
  }
  const TString path = folder.Path() + fileName;
  try {
    std::vector<uint8_t> document;
    instrument->SaveToXmlMemory(document, 0);
    TZipArchive archive(path);
    if (!archive.Open(TZipArchive::kModeCreate)) {
      throw TReadableException(TString(u"Failed to create the file '") + path + TString(u"'."));
    }
    TZipEntryRecord record;
    record.SetName(TString(kInstrumentDocumentEntryName));
    if (!archive.BeginEntry(record, 9, TString()) || !archive.WriteEntryData(document.data(), document.size()) ||
        !archive.EndEntry()) {
      throw TReadableException(TString(u"Failed to write the file '") + path + TString(u"'."));
    }
    archive.Close();
    return true;
  } catch (const TReadableException& exception) {
    TLog::Instance()->PrintString("Lumbo", TString(u"Saving failed with the error:\n") + exception.Message());
    return false;
  }
}

bool TFileHandler::LoadFile(const TDirectory& folder, const TString& fileName, int kind, int options) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  (void)options;
  TKorvaneSong* song = TKorvaneSong::Instance();
  if (kind != kFileKindInstrument || !song) {
    return false;
  }
  const TString path = folder.Path() + fileName;
  TZipArchive archive(path);
  if (!archive.Open(TZipArchive::kModeRead)) {
    throw TReadableException(TString(u"Failed to open the file '") + path + TString(u"'."));
  }
  const int entry = archive.FindEntry(TString(kInstrumentDocumentEntryName));
  if (entry < 0) {
    throw TReadableException(TString(u"The specified file does not contain a Korvane document!"));
  }
  const std::vector<uint8_t> document = ReadInstrumentDocumentEntry(archive, entry);
  archive.Close(true);

  const TPtr<TKorvaneInstrument> loaded(new TKorvaneInstrument());
  loaded->LoadFromXmlMemory(document.data(), document.size());
  // The new instrument goes in before the old one leaves, so that the selection moves once.
  const int index = std::max(song->mSelectedInstrumentIndex.Value(), 0);
  TDocumentList<TKorvaneInstrument>& instruments = song->Instruments();
  instruments.InsertNode(loaded.Get(), index);
  if (instruments.Count() > index + 1) {
    instruments.RemoveAt(index + 1);
  }
  return true;
}
