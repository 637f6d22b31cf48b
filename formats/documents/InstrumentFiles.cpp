/*
 * Moves an instrument between the song and its archive, which may be a file or a block of memory.
 * Saving describes the selected instrument as a list of members and leaves the writing to the
 * shared archive writer. Both ways of loading meet in one function that fills a new instrument
 * from the document and then its samples, and only then hands it to the installing function, which
 * is the first to touch the song. A failure before that point therefore leaves the song as it was.
 * Writing a single sample as an audio file is separate from all this.
 */
#include "formats/documents/InstrumentFiles.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/XmlDocument.h"
#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/DocumentArchiveWriter.h"
#include "formats/documents/DocumentFileErrors.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/FileKind.h"
#include "formats/documents/LoadedPresets.h"
#include "formats/zip/ZipArchive.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"

namespace {

const TDocumentArchiveTexts kInstrumentArchiveTexts = {
    u"Saving Instrument '%s' (Document)...",
    u"Saving Instrument '%s' (Samples)...",
    u"Saving Instrument '%s' (flushing the zip archive)...",
    u"Failed to add a file into the zip archive.\nPlease make sure there is enough disk space available...",
    u"The instrument was successfully saved, but could not be moved to its final destination:\n'%s' -> '%s'.\n\n"
    u"Please make sure there is enough free space on the disk.",
    u"Instrument was successfully saved.",
};

const TDocumentMemberTexts kInstrumentMemberTexts = {
    u"Failed to open the zip archive '%s' for reading.",
    u"The specified archive does not contain a document!",
    u"Loading Instrument '%s' (Document)...",
};

constexpr const char16_t* kInstrumentDocumentMember = u"Instrument.xml";
// How many modulation sets and sample effect chains an instrument has at least; the product
// sets both at its start-up.
constexpr int kDefaultModulationSetCount = 1;
constexpr int kDefaultDeviceChainCount = 1;

// Keeps the instrument's loading flag raised while the file handler fills it.
class TInstrumentFileLoading {
public:
  explicit TInstrumentFileLoading(TKorvaneInstrument& instrument) : mInstrument(instrument) {
    mInstrument.SetLoadingFromFile(true);
  }
  // Also runs when reading throws, so the flag cannot stay raised. The instrument has to outlive
  // this object, which holds only a reference.
  ~TInstrumentFileLoading() { mInstrument.SetLoadingFromFile(false); }
  TInstrumentFileLoading(const TInstrumentFileLoading&) = delete;
  TInstrumentFileLoading& operator=(const TInstrumentFileLoading&) = delete;

private:
  TKorvaneInstrument& mInstrument;
};

// Subfolders count as well. InstallLoadedInstrument uses this to tell a file the user picked from
// bytes that merely carry a temporary name.
bool IsTemporaryFolder(const TDirectory& folder) { return folder.IsSameOrSubDirectoryOf(TemporaryDirectory()); }

// Samples whose own reference no longer holds their data point into the file when it is part
// of the factory library (which never changes), else at nothing.
void SettleLoadedSampleReference(TSample& sample, const TString& archivePath, const TDirectory& folder,
                                 const TString& memberName) {
  if (sample.IsFileReferenceUnchanged()) {
    return;
  }
  const TDirectory factory = GetFactoryLibraryPath();
  if (!factory.IsEmpty() && folder.IsSameOrSubDirectoryOf(factory)) {
    // The reference is the archive's path with the member behind it, as if the archive were a
    // folder: "/lib/Kit.xkvi", a slash and the member's name.
    TString reference = archivePath;
    reference += u"/";
    reference += memberName;
    sample.SetFileReference(reference, false);
  } else {
    sample.ClearFileReference();
  }
}

void BringUpToDefaultSetsAndChains(TKorvaneInstrument& instrument) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  TDocumentList<TSample>& samples = generator.Samples();
  // The samples' indices are reset only together with the insertion, because without a set no
  // index can point at one. An instrument that brings a set of its own keeps its assignments
  // untouched.
  if (kDefaultModulationSetCount == 1 && generator.ModulationSets().Count() == 0) {
    generator.InsertModulationSet(0);
    for (int i = 0; i < samples.Count(); ++i) {
      samples.At(i)->mModulationSetIndex = 0;
    }
  }
  // Decided apart from the modulation sets: an instrument may have the one and lack the other.
  if (kDefaultDeviceChainCount == 1 && generator.DeviceChains().Count() == 0) {
    generator.InsertDeviceChain(0);
    for (int i = 0; i < samples.Count(); ++i) {
      samples.At(i)->mDeviceChainIndex = 0;
    }
  }
}

}  // namespace

namespace {

TDocumentArchive InstrumentArchive(TKorvaneInstrument& instrument, EZipEntryTimes entryTimes) {
  TDocumentArchive archive{TFileHandlerHook::kFileKindInstrument, TString(kInstrumentDocumentMember), {}, ValidateDocumentsOnSave()};
  archive.mEntryTimes = entryTimes;
  TDocumentList<TSample>& samples = instrument.SampleGenerator().Samples();
  // Each sample is listed under its position, without asking here whether it holds data. The
  // position in the name is what leads a loaded member back to its sample, so the loop must not
  // renumber.
  for (int i = 0; i < samples.Count(); ++i) {
    TString member(u"SampleData/");
    member += DocumentMemberName(u"Sample", i, samples.At(i)->mName.Value());
    archive.mSamples.push_back({samples.At(i), member});
  }
  return archive;
}

}  // namespace

bool SaveInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName,
                        EZipEntryTimes entryTimes) {
  TKorvaneInstrument* instrument = song.SelectedInstrument();
  if (!instrument) {
    return false;
  }
  return SaveDocumentArchive(*instrument, folder, fileName, InstrumentArchive(*instrument, entryTimes),
                             kInstrumentArchiveTexts);
}

std::vector<uint8_t> SaveInstrumentToMemory(TKorvaneSong& song, EZipEntryTimes entryTimes) {
  TKorvaneInstrument* instrument = song.SelectedInstrument();
  if (!instrument) {
    return {};
  }
  const TBusyCursorScope busy;
  return SaveDocumentArchiveToMemory(*instrument, InstrumentArchive(*instrument, entryTimes), kInstrumentArchiveTexts);
}

namespace {

// Reads the instrument of the opened-for-reading archive and installs it in place of the
// song's selected instrument; `folder` and `fileName` tell where the archive lies (for the
// samples' references and the work after loading). Failures throw.
void LoadInstrumentArchive(TKorvaneSong& song, TZipArchive& archive, const TString& archivePath,
                           const TDirectory& folder, const TString& fileName) {
  // Read before anything is created, so an archive without a readable document fails at once.
  const std::vector<uint8_t> document = ReadDocumentMember(archive, archivePath, fileName,
                                                           TString(kInstrumentDocumentMember), kInstrumentMemberTexts);
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  {
    // The inner block ends the loading state before the conversion and the installation below,
    // which therefore run on an instrument no longer marked as loading.
    const TInstrumentFileLoading loading(*instrument);
    instrument->LoadFromXmlMemory(document.data(), document.size(),
                                  DocumentMemberNameInMessages(archivePath, TString(kInstrumentDocumentMember)));
    // The instrument is bound to the archive's path, not to the name of the document member inside
    // it.
    instrument->XmlBinding().FilePath() = archivePath;
    ShowStatusMessage(FormatWithString(TString(u"Loading Instrument '%s' (Samples)..."), fileName), 0);
    TDocumentList<TSample>& samples = instrument->SampleGenerator().Samples();
    // The document has to be loaded first, since it creates the samples that the members fill. One
    // level is described, so `indices` holds one number and the level to blame for a failed lookup
    // is 0.
    ReadSampleMembers(
        archive, {{u"Sample", u"Invalid sample reference. Sample index is out of bounds!"}},
        [&samples](const std::vector<int>& indices, int& failedLevel) -> TSample* {
          failedLevel = 0;
          return samples.At(indices[0]);
        },
        [&archivePath, &folder](TSample& sample, const TString& memberName) {
          SettleLoadedSampleReference(sample, archivePath, folder, memberName);
        });
  }
  // The sample data has been read by now, so the archive is let go before the song changes.
  archive.Close(true);
  // Converted while the instrument is still outside the song and before missing sets and chains
  // are filled in, so that those are judged on the converted state.
  instrument->SampleGenerator().ConvertLegacyLayers();
  InstallLoadedInstrument(song, instrument, song.mSelectedInstrumentIndex.Value(), folder, fileName);
}

}  // namespace

bool LoadInstrumentFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) {
  const TBusyCursorScope busy;
  // The name is appended without a separator, so the folder's path has to end with one:
  // "/home/me/Instruments/" and "Kit.xkvi".
  TString archivePath = folder.Path();
  archivePath += fileName;
  try {
    // Inside the try block, so a TReadableException thrown by the check is shown like one from
    // loading. A plain refusal ends the load with no further message from here.
    if (!ConfirmDocumentFileForLoading(folder, fileName)) {
      return false;
    }
    TZipArchive archive(archivePath);
    LoadInstrumentArchive(song, archive, archivePath, folder, fileName);
  } catch (const TReadableException& exception) {
    ShowDocumentFileFailure(u"Loading failed with the error:\n%s.", exception.Message(), archivePath);
    return false;
  }
  ShowStatusMessage(TString(u"Instrument was successfully loaded."), 0);
  return true;
}

void LoadInstrumentFromMemory(TKorvaneSong& song, std::span<const uint8_t> bytes, const TString& name) {
  const TBusyCursorScope busy;
  TZipArchive archive(name);
  // Read in place: the caller's bytes are not copied.
  archive.SetReadOnlyMemory(bytes);
  // Named as a file of the temporary folder: the instrument keeps no name, preset or file
  // reference of it.
  LoadInstrumentArchive(song, archive, name, TemporaryDirectory(), ExtractFileName(name));
  ShowStatusMessage(TString(u"Instrument was successfully loaded."), 0);
}

void InstallLoadedInstrument(TKorvaneSong& song, const TPtr<TKorvaneInstrument>& instrument, int index,
                             const TDirectory& folder, const TString& fileName) {
  BringUpToDefaultSetsAndChains(*instrument);
  // A loaded instrument never brings MIDI mappings into the song.
  instrument->RemoveMidiMappings();
  // Cleared after the changes above, which would otherwise make a freshly loaded instrument look
  // edited.
  instrument->ClearModified();
  instrument->ClearBackupModified();
  song.ReplaceInstrument(index, instrument.Get());
  // Everything below concerns a file the user knows by name. Bytes loaded from memory come with
  // the temporary folder and stop here, with the instrument already in the song.
  if (IsTemporaryFolder(folder)) {
    return;
  }
  // "Kit.xkvi" gives the name "Kit".
  instrument->mName = RemoveMatchingFileExtension(fileName, FileKindPatterns(TFileHandlerHook::kFileKindInstrument));
  RememberLoadedPreset(*instrument, folder, fileName);
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  TFileHandlerHook* fileHandler = TFileHandlerHook::Instance();
  // Preferences and file handler may both be absent, and then there is no preview. It needs the
  // instrument's index, so it has to follow the installation in the song.
  if (prefs && prefs->mPrehearSampleFiles.Value() && fileHandler) {
    // The phrase generator's playback modes come with its phrase map: until then the preview
    // plays the samples.
    fileHandler->TriggerInstrumentPreview(instrument->InstrumentIndex(), !instrument->PreviewEndsByItself(), 0);
  }
  TEditorFrameHook* frame = TEditorFrameHook::Instance();
  if (frame && instrument->GlobalProperties().mShowCommentsAfterLoading.Value()) {
    frame->ShowInstrumentComments(song);
  }
}

bool SaveSelectedSampleToFile(TKorvaneSong& song, const TDirectory& folder, const TString& fileName) {
  const TBusyCursorScope busy;
  if (!CanSaveIntoDirectory(folder)) {
    return false;
  }
  TSample* sample = song.GetSelectedSample();
  if (!sample) {
    return false;
  }
  // The name alone does not decide: a sample that is not eligible is written as ".wav" even when
  // ".flac" was asked for.
  const bool asFlac = fileName.EndsWithNoCase(TString(u".flac")) && IsFlacEligibleSample(*sample);
  TString path = folder.Path();
  // A known extension is taken off before the chosen one is added, so "Kick.wav" stays "Kick.wav"
  // and does not become "Kick.wav.wav".
  path += RemoveMatchingFileExtension(fileName, FileKindPatterns(TFileHandlerHook::kFileKindSample));
  path += asFlac ? u".flac" : u".wav";
  ShowStatusMessage(FormatWithString(TString(u"Writing the sample file '%s'..."), path), 0);
  // Written beside the target and renamed over it when complete, so that a failed write
  // leaves neither a partial file nor a damaged older one.
  const TString replacement = ReplacementFilePath(path);
  // An empty replacement path means there is no file beside the target to write to. The target is
  // then written directly, and both the clean-up and the renaming below are skipped.
  const TString written = replacement.IsEmpty() ? path : replacement;
  try {
    sample->SaveToFile(written, asFlac, true);
  } catch (const TReadableException& exception) {
    TString message = exception.Message();
    if (!replacement.IsEmpty()) {
      TFile(replacement).Delete();
      // The writer's text names the file it was given, so the replacement's path is exchanged for
      // the one the user asked for.
      message.ReplaceAll(replacement, path);
    }
    ShowStatusMessage(message, 2);
    return false;
  }
  if (!replacement.IsEmpty() && !CommitReplacementFile(replacement, path)) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to write file '%s'!"), path), 2);
    return false;
  }
  ShowStatusMessage(FormatWithString(TString(u"Successfully saved '%s'."), path), 0);
  return true;
}
