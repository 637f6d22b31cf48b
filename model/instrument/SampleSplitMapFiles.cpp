// The multi-sample preset files of the split map: loading and saving them with the instrument
// holding the map selected (defined here, above the instrument, so that the map's own source
// does not include it), and renaming and deleting an ".sfz" file together with its samples
// folder ("<name> Samples" beside it).
//
// Both refuse to touch anything unless every sample entry of the file names a file directly in
// that folder (compared as canonical paths, so that no "..", link or absolute path leads out of
// it): a file made by another program may name samples elsewhere, which must not be moved or
// lost.

#include "model/instrument/SampleSplitMap.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/sfz/MultiSampleFileFormats.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/SongContext.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kSplitMapFileErrorSeverity = 2;

void ShowSplitMapFileError(const char16_t* text) {
  ShowStatusMessage(ExpandProductPlaceholders(TString(text)), kSplitMapFileErrorSeverity);
}

std::filesystem::path SplitMapFsPath(const TString& path) {
  return std::filesystem::path(path.ToStdString(TString::kEncodingUtf8));
}

// "<folder of the file><name without extension> Samples", without a trailing separator.
TString SamplesFolderOf(const TString& sfzPath) {
  return ExtractDirectory(sfzPath).Path() + ExtractFileBaseName(sfzPath) + TString(u" Samples");
}

bool SplitMapFolderExists(const TString& folder) {
  std::error_code error;
  return std::filesystem::is_directory(SplitMapFsPath(folder), error);
}

// Reads the file's entries; null when it cannot be opened or read.
TPtr<TMultiSampleFile> ReadMultiSampleFile(const TString& path) {
  TString errorText;
  TPtr<TMultiSampleFile> file = OpenMultiSampleFile(path, errorText);
  if (!file) {
    return nullptr;
  }
  try {
    file->Read();
  } catch (const TReadableException&) {
    return nullptr;
  }
  return file;
}

// The entry's file as an absolute path: relative entries are taken from the file's folder.
std::filesystem::path EntryFsPath(const TString& sfzPath, const TString& entryPath) {
  std::filesystem::path entry = SplitMapFsPath(entryPath);
  if (entry.is_relative()) {
    entry = SplitMapFsPath(ExtractDirectory(sfzPath).Path()) / entry;
  }
  return entry;
}

// Every entry resolves to an existing file whose folder is the samples folder itself.
bool AllEntriesLieInFolder(const TMultiSampleFile& file, const TString& sfzPath, const TString& folder) {
  std::error_code error;
  const std::filesystem::path canonicalFolder = std::filesystem::canonical(SplitMapFsPath(folder), error);
  if (error) {
    return false;
  }
  for (const TPtr<TMultiSampleFile::TSampleFile>& entry : file.SampleFiles()) {
    const std::filesystem::path resolved = std::filesystem::canonical(EntryFsPath(sfzPath, entry->mPath), error);
    if (error || !std::filesystem::is_regular_file(resolved, error) || resolved.parent_path() != canonicalFolder) {
      return false;
    }
  }
  return true;
}

bool ReadFileBytes(const TString& path, std::string& bytes) {
  std::ifstream stream(SplitMapFsPath(path), std::ios::binary);
  if (!stream) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return !stream.bad();
}

bool WriteFileBytes(const TString& path, const std::string& bytes) {
  std::ofstream stream(SplitMapFsPath(path), std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(stream);
}

}  // namespace

template <class TAct>
bool TSampleSplitMap::WithOwningInstrumentSelected(TAct act) {
  TSongContext* song = OwningSongContext(*this);
  const TKorvaneInstrument* instrument = FindOwningInstrument(this);
  if (!song || !instrument) {
    return false;
  }
  const TSongInstrumentSelectionScope selection(*song, instrument->InstrumentIndex());
  return act();
}

bool TSampleSplitMap::LoadPreset(const TString& path) {
  return WithOwningInstrumentSelected([&path] {
    return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path),
                                  TFileHandlerHook::kFileKindMultiSample, 0, false, false);
  });
}

bool TSampleSplitMap::SavePreset(const TString& path) {
  return WithOwningInstrumentSelected(
      [&path] { return WriteMultiSampleFileThroughHook(ExtractDirectory(path), ExtractFileName(path)); });
}

bool TSampleSplitMap::MovePresetFile(const TString& oldPath, const TString& newPath) {
  const TString oldFolder = SamplesFolderOf(oldPath);
  const TString newFolder = SamplesFolderOf(newPath);
  if (!SplitMapFolderExists(oldFolder) || std::filesystem::exists(SplitMapFsPath(newFolder))) {
    ShowSplitMapFileError(u"Multi-sample file's sample folder does not exist. Aborting rename operation.");
    return false;
  }
  std::string oldBytes;
  const TPtr<TMultiSampleFile> file = ReadMultiSampleFile(oldPath);
  if (!file || !ReadFileBytes(oldPath, oldBytes)) {
    ShowSplitMapFileError(u"Failed to parse or rewrite multi-sample file. Aborting rename operation.");
    return false;
  }
  if (!AllEntriesLieInFolder(*file, oldPath, oldFolder)) {
    ShowSplitMapFileError(
        u"Multi-sample contains unknown samples - probably was saved with another application. Aborting rename "
        u"operation.");
    return false;
  }
  const TString newFolderName = ExtractFileName(newFolder);
  for (const TPtr<TMultiSampleFile::TSampleFile>& entry : file->SampleFiles()) {
    entry->mPath = newFolderName + PathSeparator() + ExtractFileName(entry->mPath);
  }
  try {
    file->Write();
  } catch (const TReadableException&) {
    WriteFileBytes(oldPath, oldBytes);
    ShowSplitMapFileError(u"Failed to parse or rewrite multi-sample file. Aborting rename operation.");
    return false;
  }
  if (!MoveFileOrFolder(oldFolder, newFolder)) {
    // The file must keep naming the folder that still holds its samples.
    WriteFileBytes(oldPath, oldBytes);
    ShowSplitMapFileError(u"Failed to rename samples directory. Aborting rename operation.");
    return false;
  }
  return MoveFileOrFolder(oldPath, newPath);
}

bool TSampleSplitMap::RemovePresetFile(const TString& path) {
  const TString folder = SamplesFolderOf(path);
  if (!SplitMapFolderExists(folder)) {
    ShowSplitMapFileError(u"Failed to delete samples directory. Sample folder does not exist.");
    return false;
  }
  const TPtr<TMultiSampleFile> file = ReadMultiSampleFile(path);
  if (!file) {
    ShowSplitMapFileError(u"Failed to parse or rewrite multi-sample file. Delete operation failed.");
    return false;
  }
  if (!AllEntriesLieInFolder(*file, path, folder)) {
    ShowSplitMapFileError(
        u"Multi-sample contains unknown samples - probably was saved with another application. Delete operation "
        u"failed.");
    return false;
  }
  // To the Trash like the file itself: the folder may hold files the preset does not name.
  if (!MoveToRecycleBin(folder)) {
    ShowSplitMapFileError(u"Failed to delete the multi-sample sample folder. Delete operation failed.");
    return false;
  }
  return MoveToRecycleBin(path);
}
