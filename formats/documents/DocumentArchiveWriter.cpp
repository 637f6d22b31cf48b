/*
 * Writes a document and its samples into one zip archive, either on disk or in a byte vector, with
 * the same routine filling both. The document goes in first, then the samples in list order. A
 * save over an existing file writes a sibling file and moves it into place once the archive is
 * closed, so a failure while writing does not touch the old document. Failures travel as
 * exceptions: the disk save turns readable ones into a message and false, the memory save closes
 * the archive and passes them on.
 */
#include "formats/documents/DocumentArchiveWriter.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "document/DocumentNode.h"
#include "document/XmlDocument.h"
#include "formats/documents/DocumentFileErrors.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/DocumentValidation.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/instrument/Sample.h"

namespace {

constexpr int kDocumentMemberLevel = 9;
constexpr int kGzippedWaveMemberLevel = 1;
// Serves FLAC members, whose data is compressed already, and waves outside the gzipped mode.
constexpr int kStoredMemberLevel = 0;

void AddArchiveMember(TZipArchive& zip, const std::vector<uint8_t>& bytes, const TString& member, int level,
                      const TDocumentArchiveTexts& texts) {
  if (!zip.AddBytes(bytes.data(), bytes.size(), member, level)) {
    throw TReadableException(ExpandProductPlaceholders(TString(texts.mAddFailure)));
  }
}

void WriteArchiveSamples(TZipArchive& zip, const std::vector<TDocumentArchiveSample>& samples,
                         const TDocumentArchiveTexts& texts) {
  // Read once, so that one archive follows a single export mode throughout.
  const TEditorFrameHook::TSampleExportMode mode = SampleExportMode();
  std::vector<uint8_t> encoded;
  for (const TDocumentArchiveSample& entry : samples) {
    TSample& sample = *entry.mSample;
    // Samples without data and aliases get no member, so the archive can hold fewer samples than
    // the list.
    if (!sample.HasSampleData() || sample.mIsAlias.Value()) {
      continue;
    }
    // The mode is only a wish: in FLAC mode a 16-bit sample at 700000 Hz is not eligible and
    // becomes a ".wav", stored at level 0 because the gzipped mode is not set.
    const bool asFlac = mode == TEditorFrameHook::kSampleExportFlac && IsFlacEligibleSample(sample);
    sample.SaveToMemory(encoded, asFlac, true);
    TString member = entry.mMemberBaseName;
    member += asFlac ? u".flac" : u".wav";
    const bool gzipped = !asFlac && mode == TEditorFrameHook::kSampleExportWavGzipped;
    AddArchiveMember(zip, encoded, member, gzipped ? kGzippedWaveMemberLevel : kStoredMemberLevel, texts);
  }
}

// The members of an open archive. Each is made in memory first (the document's XML, each
// sample's file in turn), so that the save needs no temporary folder or disk space beside
// the archive's own.
void WriteArchiveMembers(TZipArchive& zip, TDocumentNode& document, const TString& finalPath,
                         const TDocumentArchive& archive, const TDocumentArchiveTexts& texts) {
  ShowStatusMessage(FormatWithString(TString(texts.mDocumentProgress), finalPath), 0);
  {
    // The XML is complete before the archive is opened, so a failure to build it comes before any
    // writing. The block frees this buffer before the samples are encoded, keeping the two from
    // adding up in memory.
    std::vector<uint8_t> documentXml;
    document.SaveToXmlMemory(documentXml, 0);
    if (!zip.Open(TZipArchive::kModeCreate)) {
      throw TReadableException(FormatWithString(TString(u"Failed to open the file '%s' for writing."), finalPath));
    }
    zip.SetEntryTimes(archive.mEntryTimes);
    AddArchiveMember(zip, documentXml, archive.mDocumentMemberName, kDocumentMemberLevel, texts);
  }
  ShowStatusMessage(FormatWithString(TString(texts.mSamplesProgress), finalPath), 0);
  WriteArchiveSamples(zip, archive.mSamples, texts);
  ShowStatusMessage(FormatWithString(TString(texts.mFlushProgress), finalPath), 0);
  // Closing belongs to the writing: the caller moves the file or returns the bytes right
  // afterwards, and both need the finished archive.
  zip.Close();
}

}  // namespace

bool IsFlacEligibleSample(const TSample& sample) {
  const int bits = sample.BitsPerSample();
  const int rate = sample.SampleRate();
  // Both ends of the rate range count: 655350 passes, 0 and 655351 do not. Other depths, such as
  // 12 bits, are refused too.
  return rate >= 1 && rate <= 655350 && (bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

TString DocumentMemberName(const char16_t* word, int position, const TString& name) {
  TString member(word);
  // Pads to two digits without cutting longer numbers: "Sample", 3 and "Kick" give "Sample03
  // (Kick)", 123 gives "Sample123 (Kick)". ReadSampleMemberIndex gets the 3 back by removing the
  // word and reading the digits up to the blank.
  member += IntToString(position, TString(u"%02d"));
  member += u" (";
  member += MakeFileSafeName(name);
  member += u")";
  return member;
}

bool SaveDocumentArchive(TDocumentNode& document, const TDirectory& folder, const TString& fileName,
                         const TDocumentArchive& archive, const TDocumentArchiveTexts& texts) {
  if (!CanSaveIntoDirectory(folder)) {
    return false;
  }
  const TString finalPath = FinalDocumentPath(folder, fileName, archive.mKind);
  TString writePath = finalPath;
  if (FileExists(finalPath)) {
    // For an existing "Song.x" the archive is written to "Song.x.tmp"; a new file is written under
    // its final name directly, and the move below is skipped.
    writePath += u".tmp";
  }
  const TBusyCursorScope busy;
  if (archive.mOnSaveBegun) {
    archive.mOnSaveBegun();
  }
  TZipArchive zip(writePath);
  try {
    WriteArchiveMembers(zip, document, finalPath, archive, texts);
    if (writePath != finalPath && !MoveFileOrFolder(writePath, finalPath)) {
      throw TReadableException(FormatWithStrings2(TString(texts.mMoveFailure), writePath, finalPath));
    }
    // Set only once the file is in place, so a failed write or move leaves the document bound to
    // its former path.
    document.XmlBinding().FilePath() = finalPath;
    if (archive.mValidateAfterSaving && !ValidateDocumentFile(finalPath)) {
      ShowStatusMessage(FormatWithString(TString(u"Failed to validate the document '%s'.\n\n"
                                                 u"It's recommended that you try saving the document again "
                                                 u"under a new name."),
                                         finalPath),
                        2);
      // The result is false although the file was written: it stays in place and the document is
      // already bound to it.
      return false;
    }
  } catch (const TReadableException& exception) {
    // Still open only when writing broke off midway; after a failed move the archive has been
    // closed already.
    if (zip.IsOpen()) {
      zip.Close(true);
    }
    ShowDocumentFileFailure(u"Saving failed with the error:\n%s", exception.Message(), finalPath);
    return false;
  }
  ShowStatusMessage(ExpandProductPlaceholders(TString(texts.mSuccess)), 0);
  return true;
}

std::vector<uint8_t> SaveDocumentArchiveToMemory(TDocumentNode& document, const TDocumentArchive& archive,
                                                 const TDocumentArchiveTexts& texts) {
  // Declared before the archive, which holds a pointer to it, so that it outlives the archive.
  std::vector<uint8_t> bytes;
  // Only names the archive in progress and error texts; no folder is checked and nothing is moved.
  const TString name = FinalDocumentPath(TDirectory(), TString(u"Document"), archive.mKind);
  TZipArchive zip(name);
  zip.SetMemory(&bytes);
  try {
    WriteArchiveMembers(zip, document, name, archive, texts);
  } catch (...) {
    if (zip.IsOpen()) {
      zip.Close(true);
    }
    throw;
  }
  return bytes;
}
