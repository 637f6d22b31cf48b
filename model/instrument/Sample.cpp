// The sample document: its members, preset slots, queries, copies and file references. Its
// data and overview are in SampleData.cpp, its alias upkeep in SampleAliases.cpp and its view
// state in SampleViewState.cpp.

#include "model/instrument/Sample.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/OverviewBufferChangedObservable.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/SongContext.h"

namespace {

constexpr int kSampleErrorSeverity = 2;

const char16_t kTemporaryReferencePrefix[] = u"//Temp:";
const char16_t kFileReferencePrefix[] = u"//File:";

TString SamplePresetsFolderName() { return TString(u"Samples"); }

// Puts the song's selected instrument and the generator's selected sample back when a sample
// preset load or save ends, also by an exception.
class TSampleSelectionRestorer {
public:
  TSampleSelectionRestorer(TSongContext& song, TInstrumentSampleGenerator& generator)
      : mSong(song),
        mGenerator(generator),
        mInstrumentIndex(song.SelectedInstrumentIndex()),
        mSampleIndex(generator.mSelectedSampleIndex.Value()) {}
  ~TSampleSelectionRestorer() {
    mGenerator.SelectSample(mSampleIndex);
    mSong.SetSelectedInstrumentIndex(mInstrumentIndex);
  }
  TSampleSelectionRestorer(const TSampleSelectionRestorer&) = delete;
  TSampleSelectionRestorer& operator=(const TSampleSelectionRestorer&) = delete;

private:
  TSongContext& mSong;
  TInstrumentSampleGenerator& mGenerator;
  int mInstrumentIndex;
  int mSampleIndex;
};

}  // namespace

TSample::TSample()
    : mpSliceMarkers(new TSampleSliceMarkerList()),
      mpMapping(new TSampleSplitMapping()),
      mpBuffer(new TMasterBuffer()),
      mpBufferChangedObservable(new TSampleBufferChangedObservable()),
      mpOverviewChangedObservable(new TOverviewBufferChangedObservable()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  ReserveMembers(33, 2);
  AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), kSavedAndUndone);
  AddObservableMember(mFileName, LUMBO_MEMBER_ELEMENT_NAME(mFileName), kSavedAndUndone);
  AddObservableMember(mFileModificationDate, LUMBO_MEMBER_ELEMENT_NAME(mFileModificationDate), kSavedAndUndone);
  AddObservableMember(mFileModificationDayTime, LUMBO_MEMBER_ELEMENT_NAME(mFileModificationDayTime), kSavedAndUndone);
  AddObservableMember(mVolume, LUMBO_MEMBER_ELEMENT_NAME(mVolume), kSavedAndUndone);
  AddObservableMember(mPanning, LUMBO_MEMBER_ELEMENT_NAME(mPanning), kSavedAndUndone);
  AddObservableMember(mTranspose, LUMBO_MEMBER_ELEMENT_NAME(mTranspose), kSavedAndUndone);
  AddObservableMember(mFinetune, LUMBO_MEMBER_ELEMENT_NAME(mFinetune), kSavedAndUndone);
  AddObservableMember(mBeatSyncIsActive, LUMBO_MEMBER_ELEMENT_NAME(mBeatSyncIsActive), kSavedAndUndone);
  AddObservableMember(mBeatSyncMode, LUMBO_MEMBER_ELEMENT_NAME(mBeatSyncMode), kSavedAndUndone);
  AddObservableMember(mBeatSyncLines, LUMBO_MEMBER_ELEMENT_NAME(mBeatSyncLines), kSavedAndUndone);
  AddObservableMember(mOneShotTrigger, LUMBO_MEMBER_ELEMENT_NAME(mOneShotTrigger), kSavedAndUndone);
  AddObservableMember(mNewNoteAction, LUMBO_MEMBER_ELEMENT_NAME(mNewNoteAction), kSavedAndUndone);
  AddObservableMember(mOversample, LUMBO_MEMBER_ELEMENT_NAME(mOversample), kSavedAndUndone);
  AddObservableMember(mInterpolationMode, LUMBO_MEMBER_ELEMENT_NAME(mInterpolationMode), kSavedAndUndone);
  AddObservableMember(mAutoSeek, LUMBO_MEMBER_ELEMENT_NAME(mAutoSeek), kSavedAndUndone);
  AddObservableMember(mAutoFade, LUMBO_MEMBER_ELEMENT_NAME(mAutoFade), kSavedAndUndone);
  AddObservableMember(mLoopMode, LUMBO_MEMBER_ELEMENT_NAME(mLoopMode), kSavedAndUndone);
  AddObservableMember(mLoopRelease, LUMBO_MEMBER_ELEMENT_NAME(mLoopRelease), kSavedAndUndone);
  AddObservableMember(mLoopStart, LUMBO_MEMBER_ELEMENT_NAME(mLoopStart), kSavedAndUndone);
  AddObservableMember(mLoopEnd, LUMBO_MEMBER_ELEMENT_NAME(mLoopEnd), kSavedAndUndone);
  AddNodeMember(mpSliceMarkers.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpSliceMarkers), kSavedAndUndone);
  AddObservableMember(mSingleSliceTriggerEnabled, LUMBO_MEMBER_ELEMENT_NAME(mSingleSliceTriggerEnabled),
                      kSavedAndUndone);
  AddObservableMember(mIsAlias, LUMBO_MEMBER_ELEMENT_NAME(mIsAlias), kSavedAndUndone);
  AddObservableMember(mMuteGroupIndex, LUMBO_MEMBER_ELEMENT_NAME(mMuteGroupIndex), kSavedAndUndone);
  AddObservableMember(mModulationSetIndex, LUMBO_MEMBER_ELEMENT_NAME(mModulationSetIndex), kSavedAndUndone);
  AddObservableMember(mDeviceChainIndex, LUMBO_MEMBER_ELEMENT_NAME(mDeviceChainIndex), kSavedAndUndone);
  AddNodeMember(mpMapping.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMapping), kSavedAndUndone);
  AddObservableMember(mDisplayStart, LUMBO_MEMBER_ELEMENT_NAME(mDisplayStart), kXmlReadWrite);
  AddObservableMember(mDisplayLength, LUMBO_MEMBER_ELEMENT_NAME(mDisplayLength), kXmlReadWrite);
  AddObservableMember(mSelectionRangeStart, LUMBO_MEMBER_ELEMENT_NAME(mSelectionRangeStart), kXmlReadWrite);
  AddObservableMember(mSelectionRangeEnd, LUMBO_MEMBER_ELEMENT_NAME(mSelectionRangeEnd), kXmlReadWrite);
  AddObservableMember(mSelectedChannel, LUMBO_MEMBER_ELEMENT_NAME(mSelectedChannel), kXmlReadWrite);
  AddObservableMember(mVZoomFactor, LUMBO_MEMBER_ELEMENT_NAME(mVZoomFactor), kXmlReadWrite);
  AddObservableMember(mLegacyBaseNote, TString(u"BaseNote"), kXmlRead);
  InitTypeName();
  mIsAlias.AddNotifier(this, &TSample::OnIsAliasChanged);
  mFileName.AddNotifier(this, &TSample::OnFileNameChanged);
}

TSample::~TSample() {
  mFileName.RemoveNotifier(this, &TSample::OnFileNameChanged);
  DetachAliasNotifiers();
  mIsAlias.RemoveNotifier(this, &TSample::OnIsAliasChanged);
}

// ---- preset slots ----------------------------------------------------------------------------

TString TSample::PresetTypeName() const { return TString(u"Sample"); }

std::vector<TPresetFolder> TSample::PresetFolderNames() const {
  return GetFactoryLibraryFolders(SamplePresetsFolderName());
}

TDirectory TSample::PresetFolderName() const {
  return GetUserLibraryFolder(SamplePresetsFolderName());
}

// Which of the two formats the sample files take comes with them; until then samples are
// offered as WAV.
TString TSample::PresetFileFilter() const { return TString(u"*.wav"); }

TStringDeque TSample::PresetFileExtensions() const { return FileHandlerExtensions(TFileHandlerHook::kFileKindSample); }

void TSample::ResetToDefaults() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Clear Sample")), 0.0f);
  try {
    if (!IsAlias()) {
      EnsureBackedByFile(false);
    }
    const TPtr<TSample> fresh(new TSample());
    std::vector<uint8_t> bytes;
    fresh->SaveToXmlMemory(bytes, kSaveAllMembers);
    LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to clear a sample (%s)."), exception.Message()),
                      kSampleErrorSeverity);
  }
}

template <class TAct>
bool TSample::WithThisSampleSelected(TAct act) {
  TSongContext* song = OwningSongContext(*this);
  TInstrumentSampleGenerator* generator = GetSampleGenerator();
  TKorvaneInstrument* instrument = GetInstrument();
  if (!song || !generator || !instrument) {
    return false;
  }
  const TSampleSelectionRestorer selection(*song, *generator);
  generator->SelectSample(mSampleIndex);
  song->SetSelectedInstrumentIndex(instrument->InstrumentIndex());
  return act();
}

bool TSample::LoadPreset(const TString& path) {
  return WithThisSampleSelected([&path] {
    return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), TFileHandlerHook::kFileKindSample,
                                  0, true, false);
  });
}

bool TSample::SavePreset(const TString& path) {
  return WithThisSampleSelected(
      [&path] { return WriteSelectedSampleFileThroughHook(ExtractDirectory(path), ExtractFileName(path)); });
}

// The keyzone map's own modified flag follows its samples once the generator has one.
void TSample::OnModified() { TPresetDocumentNode::OnModified(); }

void TSample::OnAfterLoading(bool succeeded) {
  TPresetDocumentNode::OnAfterLoading(succeeded);
  PutOwnReferenceBack();
  if (HasSampleData()) {
    ClampLoopRange();
    ClampDisplayAndSelection();
  }
}

// ---- queries ---------------------------------------------------------------------------------

TInstrumentSampleGenerator* TSample::GetSampleGenerator() const { return GetOwningSampleGenerator(this); }

TKorvaneInstrument* TSample::GetInstrument() const { return FindOwningInstrument(this); }

bool TSample::IsInPrehearInstrument() const {
  const TKorvaneInstrument* instrument = GetInstrument();
  return instrument && instrument->InstrumentIndex() == -1;
}

bool TSample::IsInMetronomeInstrument() const {
  const TKorvaneInstrument* instrument = GetInstrument();
  return instrument && instrument->InstrumentIndex() == -2;
}

TSampleModulationSet* TSample::GetModulationSet() const {
  const TInstrumentSampleGenerator* generator = GetSampleGenerator();
  return generator ? generator->ModulationSets().At(mModulationSetIndex.Value()) : nullptr;
}

TSampleFilterDeviceChain* TSample::GetDeviceChain() const {
  const TInstrumentSampleGenerator* generator = GetSampleGenerator();
  return generator ? generator->DeviceChains().At(mDeviceChainIndex.Value()) : nullptr;
}

bool TSample::IsSliced() const { return mpSliceMarkers->Count() > 0; }

bool TSample::HasSampleData() const { return mpBuffer->NumberOfFrames() != 0; }

TApplicationClipboard* TSample::GetSampleClipboard() const { return FindClipboardOfType(DocumentTypeName()); }

// ---- copies ----------------------------------------------------------------------------------

void TSample::CopyFrom(TSample& other) {
  if (&other == this) {
    return;
  }
  const TQueueFlushHold hold(kThreadRoleGui);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Copy Sample")), 0.0f);
  if (!IsAlias()) {
    EnsureBackedByFile(false);
  }
  if (!other.IsAlias()) {
    other.EnsureBackedByFile(false);
  }
  // Unregistered for the copy, the source's alias flag never turns this sample into an alias.
  const bool sourceIsAlias = other.IsAlias();
  TMemberRegistration aliasRegistration;
  if (sourceIsAlias) {
    aliasRegistration = other.RemoveObservableMember(other.mIsAlias);
  }
  TString failure;
  bool failed = false;
  try {
    std::vector<uint8_t> bytes;
    other.SaveToXmlMemory(bytes, kSaveAllMembers);
    LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    failed = true;
    failure = exception.Message();
  }
  if (sourceIsAlias) {
    other.AddObservableMember(other.mIsAlias, aliasRegistration.mElementName, aliasRegistration.mFlags);
  }
  if (const TInstrumentSampleGenerator* generator = GetSampleGenerator()) {
    if (mModulationSetIndex.Value() != -1 && mModulationSetIndex.Value() >= generator->ModulationSets().Count()) {
      mModulationSetIndex = -1;
    }
    if (mDeviceChainIndex.Value() != -1 && mDeviceChainIndex.Value() >= generator->DeviceChains().Count()) {
      mDeviceChainIndex = -1;
    }
  }
  if (!IsAlias()) {
    EnsureBackedByFile(true);
  }
  if (failed) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to copy a sample (%s)."), failure), kSampleErrorSeverity);
  }
}

void TSample::CopyPropertiesFrom(TSample& other) {
  if (&other == this) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Copy Sample Properties")), 0.0f);
  mOneShotTrigger = other.mOneShotTrigger.Value();
  mNewNoteAction.SetValue(other.mNewNoteAction.Value());
  mOversample = other.mOversample.Value();
  mInterpolationMode.SetValue(other.mInterpolationMode.Value());
  mVolume = other.mVolume.Value();
  mPanning = other.mPanning.Value();
  mTranspose = other.mTranspose.Value();
  mFinetune = other.mFinetune.Value();
  mAutoSeek = other.mAutoSeek.Value();
  mAutoFade = other.mAutoFade.Value();
  if (mpBuffer->NumberOfFrames() == other.mpBuffer->NumberOfFrames()) {
    mBeatSyncIsActive = other.mBeatSyncIsActive.Value();
    mBeatSyncLines = other.mBeatSyncLines.Value();
    mBeatSyncMode.SetValue(other.mBeatSyncMode.Value());
    mLoopMode.SetValue(other.mLoopMode.Value());
    mLoopRelease = other.mLoopRelease.Value();
    mLoopStart = other.mLoopStart.Value();
    mLoopEnd = other.mLoopEnd.Value();
  }
  mMuteGroupIndex = other.mMuteGroupIndex.Value();
  if (Parent() && Parent() == other.Parent()) {
    mModulationSetIndex = other.mModulationSetIndex.Value();
    mDeviceChainIndex = other.mDeviceChainIndex.Value();
  }
}

// ---- file references -------------------------------------------------------------------------

TString TSample::GetFileReferencePath() const {
  TString path = mFileName.Value();
  for (const char16_t* prefix : {kTemporaryReferencePrefix, kFileReferencePrefix}) {
    if (path.StartsWith(TString(prefix))) {
      path = path.SubString(TString(prefix).Length());
      if (path.Length() > 0 && path[path.Length() - 1] == u'*') {
        path = path.SubString(0, path.Length() - 1);
      }
      return path;
    }
  }
  return path;
}

bool TSample::IsFileReferenceModified() const {
  const TString& name = mFileName.Value();
  return name.Length() > 0 && name[name.Length() - 1] == u'*';
}

void TSample::MarkFileReferenceModified() {
  if (mFileName.Value().StartsWith(TString(kFileReferencePrefix)) && !IsFileReferenceModified()) {
    mFileName = mFileName.Value() + TString(u"*");
  }
}

TString TSample::TakeFileReference() {
  if (!mFileName.Value().StartsWith(TString(kFileReferencePrefix))) {
    return TString();
  }
  const TString path = GetFileReferencePath();
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  mFileName = TString();
  mFileModificationDate = TDate::Unset();
  mFileModificationDayTime = TDayTime();
  return path;
}

void TSample::ReleaseTempFileReference() {
  TSongContext* song = OwningSongContext(*this);
  if (song && mFileName.Value().StartsWith(TString(kTemporaryReferencePrefix))) {
    song->ReleaseTempSampleRef(GetFileReferencePath());
  }
}

TString TSample::TakeTempFileReference() {
  const TString prefix(kTemporaryReferencePrefix);
  if (!mFileName.Value().StartsWith(prefix)) {
    return TString();
  }
  const TString path = mFileName.Value().SubString(prefix.Length());
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  mFileName = TString();
  mFileModificationDate = TDate::Unset();
  mFileModificationDayTime = TDayTime();
  return path;
}
