#include "model/instrument/KorvaneInstrument.h"

#include "base/core/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "formats/zip/ZipArchive.h"
#include "model/devices/KorvaneInstrumentMetaData.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"

namespace {

constexpr int kInstrumentErrorSeverity = 2;

TString InstrumentElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

TString InstrumentPresetsFolderName() { return TString(u"Instruments"); }

TString InstrumentDocumentEntryName() { return TString(u"Instrument.xml"); }

// The folder an instrument file's document is extracted into: a fresh one inside the
// instance's temporary folder, so that two readers never share (or delete) one file.
class TInstrumentCommentsExtraction {
public:
  TInstrumentCommentsExtraction() : mFolder(UniqueTempFilePath(TemporaryDirectory(), TString(u"-comments"))) {}
  ~TInstrumentCommentsExtraction() {
    if (mFolder.Exists()) {
      mFolder.Remove();
    }
  }
  TInstrumentCommentsExtraction(const TInstrumentCommentsExtraction&) = delete;
  TInstrumentCommentsExtraction& operator=(const TInstrumentCommentsExtraction&) = delete;

  const TDirectory& Folder() const { return mFolder; }

private:
  TDirectory mFolder;
};

// Puts the song's selected instrument back when a preset load or save ends, also by an
// exception.
class TInstrumentSelectionRestorer {
public:
  explicit TInstrumentSelectionRestorer(TKorvaneSong& song)
      : mSong(song), mSelectedIndex(song.mSelectedInstrumentIndex.Value()) {}
  ~TInstrumentSelectionRestorer() { mSong.SetSelectedInstrumentIndex(mSelectedIndex); }
  TInstrumentSelectionRestorer(const TInstrumentSelectionRestorer&) = delete;
  TInstrumentSelectionRestorer& operator=(const TInstrumentSelectionRestorer&) = delete;

private:
  TKorvaneSong& mSong;
  int mSelectedIndex;
};

// Switches sample prehearing off while an instrument file loads, and back to what it was.
class TPrehearSampleFilesSuspension {
public:
  TPrehearSampleFilesSuspension() : mPrefs(TPlayerPrefs::Instance()) {
    if (mPrefs) {
      mWasOn = mPrefs->mPrehearSampleFiles.Value();
      mPrefs->mPrehearSampleFiles = false;
    }
  }
  ~TPrehearSampleFilesSuspension() {
    if (mPrefs) {
      mPrefs->mPrehearSampleFiles = mWasOn;
    }
  }
  TPrehearSampleFilesSuspension(const TPrehearSampleFilesSuspension&) = delete;
  TPrehearSampleFilesSuspension& operator=(const TPrehearSampleFilesSuspension&) = delete;

private:
  TPlayerPrefs* mPrefs;
  bool mWasOn = false;
};

// The node and every preset node below it, list elements included.
void ClearPresetModifiedOf(TDocumentNode* node) {
  if (auto* preset = dynamic_cast<TPresetDocumentNode*>(node)) {
    preset->ClearPresetModified();
  }
  if (node->IsDocumentList()) {
    for (const TPtr<TDocumentNode>& element : static_cast<TDocumentListBase*>(node)->Elements()) {
      ClearPresetModifiedOf(element.Get());
    }
  }
  for (const TDocumentNode::TNodeMember& member : node->NodeMembers()) {
    ClearPresetModifiedOf(member.mNode);
  }
}

void FillSoundingKeys(TKorvaneInstrument::TSoundingKeys& keys, uint8_t value) { keys.fill(value); }

}  // namespace

TKorvaneInstrument* FindOwningInstrument(const TDocumentNode* node) {
  for (TDocumentNode* parent = node ? node->Parent() : nullptr; parent; parent = parent->Parent()) {
    if (auto* instrument = dynamic_cast<TKorvaneInstrument*>(parent)) {
      return instrument;
    }
  }
  return nullptr;
}

TKorvaneInstrument::TKorvaneInstrument()
    : mpGlobalProperties(new TInstrumentGlobalProperties()),
      mpMidiInputProperties(new TInstrumentMidiInputProperties()),
      mpPhraseGenerator(new TInstrumentPhraseGenerator()),
      mpSampleGenerator(new TInstrumentSampleGenerator()),
      mpPluginGenerator(new TInstrumentPluginGenerator()),
      mpMidiGenerator(new TInstrumentMidiGenerator()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, InstrumentElement(u"mName"), kSavedAndUndone);
  AddObservableMember(mCopyIntoNewSampleNameCounter, InstrumentElement(u"mCopyIntoNewSampleNameCounter"),
                      kSavedAndUndone);
  AddObservableMember(mCopyIntoNewInstrumentNameCounter, InstrumentElement(u"mCopyIntoNewInstrumentNameCounter"),
                      kSavedAndUndone);
  AddNodeMember(mpGlobalProperties.Get(), InstrumentElement(u"mpGlobalProperties"), kSavedAndUndone);
  AddNodeMember(mpMidiInputProperties.Get(), InstrumentElement(u"mpMidiInputProperties"), kSavedAndUndone);
  AddNodeMember(mpPhraseGenerator.Get(), InstrumentElement(u"mpPhraseGenerator"), kSavedAndUndone);
  AddNodeMember(mpSampleGenerator.Get(), InstrumentElement(u"mpSampleGenerator"), kSavedAndUndone);
  AddNodeMember(mpPluginGenerator.Get(), InstrumentElement(u"mpPluginGenerator"), kSavedAndUndone);
  AddNodeMember(mpMidiGenerator.Get(), InstrumentElement(u"mpMidiGenerator"), kSavedAndUndone);
  AddObservableMember(mPhraseEditorVisible, InstrumentElement(u"mPhraseEditorVisible"), 0);
  AddObservableMember(mActiveGeneratorTab, InstrumentElement(u"mActiveGeneratorTab"), kXmlReadWrite);
  AddObservableMember(mTriggerTrack, InstrumentElement(u"mTriggerTrack"), 0);
  AddObservableListMember(mLegacySplitMap, TString(u"SplitMap"), kXmlRead);
  InitTypeName();
  mName.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mDeviceName.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mChannel.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mProgram.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mBank.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
}

TKorvaneInstrument::~TKorvaneInstrument() {
  mpMidiGenerator->mBank.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mProgram.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mChannel.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mDeviceName.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mName.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
}

void TKorvaneInstrument::OnDisplayNameSourceChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mDisplayNameChanged.Notify(code);
  }
}

TKorvaneSong* TKorvaneInstrument::OwningSong() const { return dynamic_cast<TKorvaneSong*>(GetDocumentRoot()); }

// ---- preset slots ----------------------------------------------------------------------------

TString TKorvaneInstrument::PresetTypeName() const { return TString(u"Instrument"); }

std::vector<TPresetFolder> TKorvaneInstrument::PresetFolderNames() const {
  TDirectory folder = GetFactoryLibraryPath();
  folder.Append(InstrumentPresetsFolderName());
  return {{folder, GetFactoryContentLibraryName()}};
}

TDirectory TKorvaneInstrument::PresetFolderName() const {
  TDirectory folder = GetUserLibraryPath();
  folder.Append(InstrumentPresetsFolderName());
  return folder;
}

TString TKorvaneInstrument::PresetFileFilter() const { return TString(u"*.xkvi"); }

TStringDeque TKorvaneInstrument::PresetFileExtensions() const {
  return FileHandlerExtensions(TFileHandlerHook::kFileKindInstrument);
}

void TKorvaneInstrument::ResetToDefaults() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Clear Instrument")), 0.0f);
  const TPtr<TKorvaneInstrument> fresh(new TKorvaneInstrument());
  CopyFrom(*fresh);
  ClearPresetModifiedOf(mpSampleGenerator.Get());
  ClearPresetModified();
}

bool TKorvaneInstrument::LoadPreset(const TString& path) {
  TKorvaneSong* song = OwningSong();
  if (!song) {
    return false;
  }
  const TInstrumentSelectionRestorer selection(*song);
  song->SetSelectedInstrumentIndex(mInstrumentIndex);
  const TPrehearSampleFilesSuspension noPrehearing;
  return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), TFileHandlerHook::kFileKindInstrument,
                                0, true, false);
}

bool TKorvaneInstrument::SavePreset(const TString& path) {
  TKorvaneSong* song = OwningSong();
  if (!song) {
    return false;
  }
  const TInstrumentSelectionRestorer selection(*song);
  song->SetSelectedInstrumentIndex(mInstrumentIndex);
  return WriteInstrumentFileThroughHook(ExtractDirectory(path), ExtractFileName(path));
}

TStringDeque TKorvaneInstrument::PresetComments() const { return mpGlobalProperties->CommentLines(); }

TStringDeque TKorvaneInstrument::PresetFileComments(const TString& path) const {
  try {
    TZipArchive archive(path);
    if (!archive.Open(TZipArchive::kModeRead)) {
      throw TReadableException(ExpandProductPlaceholders(TString(u"Failed to open the zip archive for reading")));
    }
    const int entry = archive.FindEntryNoCase(InstrumentDocumentEntryName());
    if (entry < 0) {
      throw TReadableException(
          ExpandProductPlaceholders(TString(u"Archive does not contain an instrument document.")));
    }
    const TString entryFileName = ExtractFileName(archive.EntryInfo(entry).mName);
    const TInstrumentCommentsExtraction extraction;
    if (!archive.ExtractEntry(entry, extraction.Folder().Path(), false)) {
      throw TReadableException(
          ExpandProductPlaceholders(TString(u"There was an error while extracting a zip archive.")));
    }
    archive.Close(true);
    const TString extracted = extraction.Folder().Path() + entryFileName;
    const TPtr<TKorvaneInstrumentMetaData> metaData(new TKorvaneInstrumentMetaData(path));
    metaData->LoadFromXmlFile(extracted);
    return metaData->GetComments();
  } catch (const TReadableException&) {
    return {TString(u"Failed to load comments")};
  }
}

// ---- queries ---------------------------------------------------------------------------------

TString TKorvaneInstrument::GetDisplayName() const {
  const TInstrumentMidiGenerator& midi = *mpMidiGenerator;
  if (!mName.Value().IsEmpty() || !midi.HasOutputDevice()) {
    return mName.Value();
  }
  TString name(u"MIDI: ");
  name += midi.mDeviceName.Value();
  name += TString(u" (Cha ");
  name += IntToString(midi.mChannel.Value() + 1);
  if (midi.mProgram.Value() != -1) {
    name += TString(u", Prg ");
    name += IntToString(midi.mProgram.Value() + 1);
  }
  if (midi.mBank.Value() != -1) {
    name += TString(u", Bank ");
    name += IntToString(midi.mBank.Value() + 1);
  }
  name += TString(u")");
  return name;
}

bool TKorvaneInstrument::IsEmpty() const {
  const TInstrumentSampleGenerator& samples = *mpSampleGenerator;
  if (!mName.Value().IsEmpty() || mpPhraseGenerator->Phrases().Count() != 0 || samples.HasSampleData() ||
      samples.DeviceChains().Count() != TInstrumentSampleGenerator::kDefaultDeviceChainCount ||
      samples.ModulationSets().Count() != TInstrumentSampleGenerator::kDefaultModulationSetCount ||
      mpMidiGenerator->HasOutputDevice() || mpPluginGenerator->GetEffectivePluginDevice()) {
    return false;
  }
  for (int i = 0; i < samples.DeviceChains().Count(); ++i) {
    if (!samples.DeviceChains().At(i)->IsDefault()) {
      return false;
    }
  }
  return true;
}

bool TKorvaneInstrument::PreviewEndsByItself() const {
  if (mpMidiGenerator->HasOutputDevice() &&
      mpMidiGenerator->mLength.Value() == TInstrumentMidiGenerator::kInfiniteNoteLength) {
    return false;
  }
  if (mpPluginGenerator->GetEffectivePluginDevice()) {
    return false;
  }
  // C-4 at full velocity plays the keyzones' samples; none holds data before keyzones exist.
  return true;
}

void TKorvaneInstrument::GetSoundingKeys(TSoundingKeys& keys) const {
  if (mpPluginGenerator->GetEffectivePluginDevice() || mpMidiGenerator->HasOutputDevice()) {
    FillSoundingKeys(keys, 1);
    return;
  }
  // Keys sound through the keyzones, which come with the split map.
  FillSoundingKeys(keys, 0);
}

// ---- operations ------------------------------------------------------------------------------

void TKorvaneInstrument::CopyFrom(TKorvaneInstrument& source) {
  if (&source == this) {
    return;
  }
  const TQueueFlushHold hold(kThreadRoleGui);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Copy Instrument")), 0.0f);
  try {
    source.SaveSampleDataToTemporaryFiles();
    std::vector<uint8_t> bytes;
    source.SaveToXmlMemory(bytes, kSaveAllMembers);
    LoadFromXmlMemory(bytes.data(), bytes.size());
    TakeTemporarySampleFiles();
    RemoveMidiMappings();
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to copy an instrument (%s)."), exception.Message()),
                      kInstrumentErrorSeverity);
  }
}

void TKorvaneInstrument::RemoveMidiMappings() {
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    mpGlobalProperties->GetMacro(index)->RemoveMidiMapping();
  }
  TInstrumentSampleGenerator& samples = *mpSampleGenerator;
  for (int i = 0; i < samples.DeviceChains().Count(); ++i) {
    samples.DeviceChains().At(i)->RemoveParameterMidiMappings();
  }
}

void TKorvaneInstrument::SaveSampleDataToTemporaryFiles() {
  TDocumentList<TSample>& samples = mpSampleGenerator->Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    TSample* sample = samples.At(i);
    if (!sample->IsAlias()) {
      sample->EnsureBackedByFile(false);
    }
  }
}

std::vector<TString> TKorvaneInstrument::TakeTemporarySampleFiles() {
  std::vector<TString> paths;
  TDocumentList<TSample>& samples = mpSampleGenerator->Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    TString path = samples.At(i)->TakeTempFileReference();
    if (!path.IsEmpty()) {
      paths.push_back(path);
    }
  }
  return paths;
}

void TKorvaneInstrument::SetLegacySplitMap(const int (&table)[kLegacySplitMapSize]) {
  while (mLegacySplitMap.Count() < kLegacySplitMapSize) {
    mLegacySplitMap.Append(0);
  }
  for (int i = 0; i < kLegacySplitMapSize; ++i) {
    mLegacySplitMap.At(i)->SetValue(table[i]);
  }
}

void TKorvaneInstrument::UpdateActiveGeneratorTab() {
  if (mpPluginGenerator->GetEffectivePluginDevice()) {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorPlugin);
  } else if (mpMidiGenerator->HasOutputDevice()) {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorExtMidi);
  } else {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorSamples);
  }
}
