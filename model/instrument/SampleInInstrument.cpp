// A sample's members that read the generator and instrument holding it: its preset load and
// save (which select it in the song for their duration), whether it sits in the prehear or
// metronome instrument, its modulation set and effect chain, and its copy from another sample
// (which keeps those numbers within the generator's lists). They are defined here, above the
// generator and the instrument, so that the sample's own source does not include them.

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/SongContext.h"

namespace {

constexpr int kSampleCopyErrorSeverity = 2;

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

TInstrumentSampleGenerator* TSample::GetSampleGenerator() const { return GetOwningSampleGenerator(this); }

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
    ShowStatusMessage(FormatWithString(TString(u"Failed to copy a sample (%s)."), failure), kSampleCopyErrorSeverity);
  }
}
