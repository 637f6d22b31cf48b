#include "formats/documents/DocumentArchiveReader.h"

#include "base/core/ReadableException.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "formats/documents/DocumentValidation.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/instrument/Sample.h"

namespace {

// The sample data of a member in a fresh unique file of the temporary folder, ending in the
// member's extension so that the audio readers recognise it; deleted when the scope ends.
class TExtractedSampleMember {
public:
  TExtractedSampleMember(TZipArchive& archive, int index, const TString& fileName) {
    TString suffix;
    const TString extension = ReplaceInvalidFileNameChars(ExtractFileExtension(fileName), false);
    if (!extension.IsEmpty()) {
      suffix = TString(u".");
      suffix += extension;
    }
    mPath = UniqueTempFilePath(TemporaryDirectory(), suffix);
    if (!Extract(archive, index)) {
      throw TReadableException(TString(u"Failed to extract a sample!\n"
                                       u"Please make sure there is enough disk space available on your system "
                                       u"drive."));
    }
  }
  ~TExtractedSampleMember() { TFile(mPath).Delete(); }
  TExtractedSampleMember(const TExtractedSampleMember&) = delete;
  TExtractedSampleMember& operator=(const TExtractedSampleMember&) = delete;
  const TString& Path() const { return mPath; }

private:
  bool Extract(TZipArchive& archive, int index) {
    TFile target(mPath);
    if (!archive.OpenEntry(index) || !target.Open(TFile::kModeWrite)) {
      archive.AbortEntryRead();
      return false;
    }
    std::vector<uint8_t> buffer(TZipArchive::kBufferSize);
    try {
      for (;;) {
        const std::size_t count = archive.ReadEntry(buffer.data(), buffer.size());
        if (count == 0) {
          break;
        }
        target.WriteExactly(buffer.data(), count);
      }
      target.Flush();
    } catch (const TReadableException&) {
      archive.AbortEntryRead();
      target.Close();
      return false;
    }
    const bool closed = target.Close() == 0;
    // A complete read checks the CRC ("CRC error!" throws and passes on).
    return archive.CloseEntry(TString()) == TZipArchive::kCloseEntryComplete && closed;
  }

  TString mPath;
};

}  // namespace

bool ConfirmDocumentFileForLoading(const TDirectory& folder, const TString& fileName) {
  if (!ValidateDocumentsOnLoad()) {
    return true;
  }
  TString path = folder.Path();
  path += fileName;
  if (ValidateDocumentFile(path)) {
    return true;
  }
  return AskYesNo(FormatWithString(TString(u"Failed to validate the document '%s'.\n"
                                           u"Do you want to try to import the file anyway?"),
                                   path),
                  TString(u"Document validation failed.")) == 1;
}

TString ExtractDocumentMember(TZipArchive& archive, const TDirectory& folder, const TString& fileName,
                              const TString& memberName, const TDocumentMemberTexts& texts) {
  ShowStatusMessage(TString(u"Opening the zip archive..."), 0);
  TString archivePath = folder.Path();
  archivePath += fileName;
  if (!archive.Open(TZipArchive::kModeRead)) {
    throw TReadableException(FormatWithString(TString(texts.mOpenFailure), archivePath));
  }
  const int member = archive.FindEntryNoCase(memberName);
  // A folder of the document's name is no document: extracted, it would stand in the way of
  // every later copy of the member in the temporary folder.
  if (member < 0 || archive.IsDirectoryEntry(member)) {
    throw TReadableException(ExpandProductPlaceholders(TString(texts.mMissingMember)));
  }
  const TDirectory temporary = TemporaryDirectory();
  TString copyPath = temporary.Path();
  copyPath += memberName;
  TFile(copyPath).Delete();
  if (texts.mLoadingProgress) {
    ShowStatusMessage(FormatWithString(TString(texts.mLoadingProgress), fileName), 0);
  }
  // The stored name may differ in letter case: the copy is renamed to the name asked for.
  bool extracted = archive.ExtractEntry(member, temporary.Path(), false);
  TString storedCopy = temporary.Path();
  storedCopy += ExtractFileName(archive.EntryInfo(member).mName);
  if (extracted && storedCopy != copyPath) {
    extracted = MoveFileOrFolder(storedCopy, copyPath);
  }
  if (!extracted) {
    TFile(storedCopy).Delete();
    throw TReadableException(TString(u"There was an error while extracting the document!\n"
                                     u"Please make sure there is enough disk space available on your system "
                                     u"drive."));
  }
  return copyPath;
}

bool ReadSampleMemberIndex(const TString& part, const char16_t* word, int& index) {
  TString rest = part;
  rest.RemoveFirstNoCase(TString(word));
  int32_t value = 0;
  if (!StringToInt(value, rest, TString(u"%d"))) {
    return false;
  }
  index = value;
  return true;
}

void ReadSampleMembers(TZipArchive& archive, const std::vector<TSampleMemberLevel>& levels,
                       const TSampleMemberResolver& resolve, const TSampleMemberLoaded& loaded) {
  const std::size_t partCount = levels.size() + 1;
  for (int entry = 0; entry < archive.EntryCount(); ++entry) {
    const TString name = archive.EntryInfo(entry).mName;
    const TStringDeque parts = name.SplitAtChar(u'/');
    if (parts.size() != partCount || parts.front() != TString(u"SampleData") || parts.back().IsEmpty()) {
      continue;
    }
    try {
      std::vector<int> indices(levels.size(), -1);
      int failedLevel = -1;
      for (std::size_t level = 0; level < levels.size() && failedLevel < 0; ++level) {
        if (!ReadSampleMemberIndex(parts[level + 1], levels[level].mWord, indices[level])) {
          failedLevel = static_cast<int>(level);
        }
      }
      TSample* sample = failedLevel < 0 ? resolve(indices, failedLevel) : nullptr;
      if (!sample) {
        const int level = failedLevel < 0 ? static_cast<int>(levels.size()) - 1 : failedLevel;
        throw TReadableException(ExpandProductPlaceholders(TString(levels[static_cast<std::size_t>(level)].mOutOfBoundsText)));
      }
      const TExtractedSampleMember extracted(archive, entry, parts.back());
      sample->LoadFromFile(extracted.Path(), false);
      loaded(*sample, name);
    } catch (const TOutOfMemoryException&) {
      throw;
    } catch (const TReadableException& exception) {
      ShowStatusMessage(FormatWithStrings2(TString(u"Loading of sample '%s' failed with the error:\n\n%s."), name,
                                           exception.Message()),
                        2);
    }
  }
}
