#include "model/instrument/SampleSplitMap.h"

#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/SongContext.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsSplitMapChangeCode(int code) { return code == TObservable::kWillChange || code == TObservable::kDidChange; }

// Keys past a black key move up by one, while they stay below the top.
int SkipDrumkitBlackKey(int key, bool whiteKeysOnly) {
  if (whiteKeysOnly && key < TSampleSplitMap::kKeyCount && IsBlackKey(key)) {
    return key + 1;
  }
  return key;
}

// The last key of the zone that starts at the key.
int DrumkitZoneEnd(int key, bool isFirst, bool firstOctave) {
  const int end = (isFirst && firstOctave) ? key + 11 : key;
  return std::max(std::min(end, TSampleSplitMap::kKeyCount - 1), key);
}

void SetSplitMapKeyzone(TSampleSplitMapping& mapping, int layer, int baseNote, int noteStart, int noteEnd) {
  mapping.mLayer.SetEnumValue(static_cast<TInstrumentTypes::TSampleSplitNoteLayer>(layer));
  mapping.mBaseNote = baseNote;
  mapping.SetNoteRange(TRange<int>(noteStart, noteEnd));
  mapping.SetVelocityRange(TRange<int>(0, 127));
}

void DisableSplitMapKeyzone(TSampleSplitMapping& mapping) {
  SetSplitMapKeyzone(mapping, TInstrumentTypes::kSampleSplitDisabledLayer, 48, 0, 119);
}

// Made at each call: a string kept in a static would outlive the instance's allocator.
TString MultiSamplesFolderName() { return TString(u"Multi-Samples"); }

}  // namespace

TSampleSplitMap::TSampleSplitMap(TInstrumentSampleGenerator* generator)
    : mGenerator(generator),
      mpLegacyNoteOnMappings(new TDocumentList<TSampleSplitMapping>()),
      mpLegacyNoteOffMappings(new TDocumentList<TSampleSplitMapping>()) {
  AddNodeMember(mpLegacyNoteOnMappings.Get(), TString(u"NoteOnMappings"), kXmlRead);
  AddNodeMember(mpLegacyNoteOffMappings.Get(), TString(u"NoteOffMappings"), kXmlRead);
  InitTypeName();
  if (generator) {
    TDocumentList<TSample>& samples = generator->Samples();
    samples.AddedObservable().AddNotifier(this, &TSampleSplitMap::OnSampleListChanged);
    samples.RemovedObservable().AddNotifier(this, &TSampleSplitMap::OnSampleListChanged);
    samples.SwappedObservable().AddNotifier(this, &TSampleSplitMap::OnSampleListChanged);
    for (int i = 0; i < samples.Count(); ++i) {
      WatchKeyzone(samples.At(i)->Mapping(), true);
    }
    RebuildKeyzones();
  }
}

TSampleSplitMap::~TSampleSplitMap() {
  if (TInstrumentSampleGenerator* generator = mGenerator.Get()) {
    TDocumentList<TSample>& samples = generator->Samples();
    samples.AddedObservable().RemoveNotifier(this, &TSampleSplitMap::OnSampleListChanged);
    samples.RemovedObservable().RemoveNotifier(this, &TSampleSplitMap::OnSampleListChanged);
    samples.SwappedObservable().RemoveNotifier(this, &TSampleSplitMap::OnSampleListChanged);
    for (int i = 0; i < samples.Count(); ++i) {
      WatchKeyzone(samples.At(i)->Mapping(), false);
    }
  }
}

void TSampleSplitMap::OnBeforeLoading() {
  TPresetDocumentNode::OnBeforeLoading();
  mpLegacyNoteOnMappings->Clear();
  mpLegacyNoteOffMappings->Clear();
}

void TSampleSplitMap::WatchKeyzone(TSampleSplitMapping& mapping, bool watch) {
  if (watch) {
    mapping.mLayer.AddNotifier(this, &TSampleSplitMap::OnKeyzoneChanged);
    mapping.NoteRangeChanged().AddNotifier(this, &TSampleSplitMap::OnKeyzoneChanged);
    mapping.VelocityRangeChanged().AddNotifier(this, &TSampleSplitMap::OnKeyzoneChanged);
  } else {
    mapping.mLayer.RemoveNotifier(this, &TSampleSplitMap::OnKeyzoneChanged);
    mapping.NoteRangeChanged().RemoveNotifier(this, &TSampleSplitMap::OnKeyzoneChanged);
    mapping.VelocityRangeChanged().RemoveNotifier(this, &TSampleSplitMap::OnKeyzoneChanged);
  }
}

void TSampleSplitMap::OnSampleListChanged(TObservable* sender, int code) {
  if (!IsSplitMapChangeCode(code)) {
    return;
  }
  const bool isSwap = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender) != nullptr;
  if (!isSwap && !IsInBatch()) {
    mMappingsChanged.Notify(code);
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  if (const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender)) {
    if (auto* sample = dynamic_cast<TSample*>(event->Node())) {
      WatchKeyzone(sample->Mapping(), dynamic_cast<const TDocumentWasAddedObservable*>(sender) != nullptr);
    }
  }
  if (IsInBatch()) {
    mBatchChanged = true;
    return;
  }
  RebuildKeyzones();
}

void TSampleSplitMap::OnKeyzoneChanged(TObservable* sender, int code) {
  if (!IsSplitMapChangeCode(code)) {
    return;
  }
  if (IsInBatch()) {
    mBatchChanged = true;
    return;
  }
  mMappingsChanged.Notify(code);
  if (code == TObservable::kDidChange) {
    RebuildKeyzones();
  }
}

TSampleSplitMap::TBatch::TBatch(TSampleSplitMap& map) : mMap(&map) { ++mMap->mBatchDepth; }

TSampleSplitMap::TBatch::~TBatch() {
  if (--mMap->mBatchDepth > 0 || !mMap->mBatchChanged) {
    return;
  }
  mMap->mBatchChanged = false;
  mMap->mMappingsChanged.Notify(TObservable::kWillChange);
  mMap->RebuildKeyzones();
  mMap->mMappingsChanged.Notify(TObservable::kDidChange);
  mMap->mBatchEnded.Notify(TObservable::kDidChange);
}

void TSampleSplitMap::RebuildKeyzones() {
  std::vector<TPtr<TSampleSplitMapping>> noteOn;
  std::vector<TPtr<TSampleSplitMapping>> noteOff;
  if (TInstrumentSampleGenerator* generator = mGenerator.Get()) {
    const TDocumentList<TSample>& samples = generator->Samples();
    for (int i = 0; i < samples.Count(); ++i) {
      TSampleSplitMapping& mapping = samples.At(i)->Mapping();
      if (mapping.mLayer.Value() == TInstrumentTypes::kSampleSplitNoteOnLayer) {
        noteOn.emplace_back(&mapping);
      } else if (mapping.mLayer.Value() == TInstrumentTypes::kSampleSplitNoteOffLayer) {
        noteOff.emplace_back(&mapping);
      }
    }
  }
  const auto replace = [](std::vector<TPtr<TSampleSplitMapping>>& current,
                          std::vector<TPtr<TSampleSplitMapping>>& fresh, TObservableBang& changed) {
    if (current == fresh) {
      return;
    }
    changed.Notify(TObservable::kWillChange);
    current.swap(fresh);
    changed.Notify(TObservable::kDidChange);
  };
  replace(mNoteOnKeyzones, noteOn, mNoteOnKeyzonesChanged);
  replace(mNoteOffKeyzones, noteOff, mNoteOffKeyzonesChanged);
}

// ---- queries

std::vector<int> TSampleSplitMap::GetNoteOnSampleIndices(int note, int velocity) const {
  std::vector<int> indices;
  for (const TPtr<TSampleSplitMapping>& mapping : mNoteOnKeyzones) {
    if (mapping->ContainsNote(note) && mapping->ContainsVelocity(velocity)) {
      const TSample* sample = mapping->GetSample();
      indices.push_back(sample ? sample->SampleIndex() : -1);
    }
  }
  return indices;
}

void TSampleSplitMap::GetNoteOnKeyTable(TKeyTable& table) const {
  table.fill(-1);
  for (const TPtr<TSampleSplitMapping>& mapping : mNoteOnKeyzones) {
    const TSample* sample = mapping->GetSample();
    const int index = sample ? sample->SampleIndex() : -1;
    // Stored zones may reach past the keys; only the table's own keys are written.
    const int low = std::max(std::min(mapping->mNoteStart.Value(), mapping->mNoteEnd.Value()), 0);
    const int high = std::min(std::max(mapping->mNoteStart.Value(), mapping->mNoteEnd.Value()), kKeyCount - 1);
    for (int key = low; key <= high; ++key) {
      table[key] = index;
    }
  }
}

void TSampleSplitMap::GetNoteOnKeyTable(int (&table)[kKeyCount]) const {
  TKeyTable keys;
  GetNoteOnKeyTable(keys);
  std::copy(keys.begin(), keys.end(), table);
}

int TSampleSplitMap::DrumkitCapacity(int startNote, bool whiteKeysOnly, bool firstOctave) {
  int key = SkipDrumkitBlackKey(startNote, whiteKeysOnly);
  int zones = 0;
  while (key <= kKeyCount - 1) {
    const int end = DrumkitZoneEnd(key, zones == 0, firstOctave);
    ++zones;
    key = SkipDrumkitBlackKey(end + 1, whiteKeysOnly);
  }
  return zones;
}

bool TSampleSplitMap::DetectDrumkitLayout(int& startNote, bool& whiteKeysOnly, bool& firstOctave) const {
  const TInstrumentSampleGenerator* generator = mGenerator.Get();
  if (!generator || generator->GetSampleCount() == 0) {
    return false;
  }
  const TDocumentList<TSample>& samples = generator->Samples();
  const bool candidates[2] = {whiteKeysOnly, !whiteKeysOnly};
  const bool defaultOrder[2] = {false, true};
  const bool* order = whiteKeysOnly ? candidates : defaultOrder;
  for (int c = 0; c < 2; ++c) {
    const bool white = order[c];
    const TSampleSplitMapping& first = samples.At(0)->Mapping();
    const int low = std::min(first.mNoteStart.Value(), first.mNoteEnd.Value());
    const int high = std::max(first.mNoteStart.Value(), first.mNoteEnd.Value());
    if (white && IsBlackKey(low)) {
      continue;
    }
    const bool octave = high == low + 11;
    int key = low;
    bool counts = true;
    for (int i = 0; i < samples.Count(); ++i) {
      const TSampleSplitMapping& mapping = samples.At(i)->Mapping();
      const int end = DrumkitZoneEnd(key, i == 0, octave);
      const int velocityLow = std::min(mapping.mVelocityStart.Value(), mapping.mVelocityEnd.Value());
      const int velocityHigh = std::max(mapping.mVelocityStart.Value(), mapping.mVelocityEnd.Value());
      if (mapping.mNoteStart.Value() != key || mapping.mNoteEnd.Value() != end || mapping.mBaseNote.Value() != key ||
          velocityLow != 0 || velocityHigh != 127) {
        counts = false;
        break;
      }
      key = SkipDrumkitBlackKey(end + 1, white);
      if (key >= kKeyCount) {
        // The keys ran out: what follows is disabled, which only a sliced instrument does.
        counts = generator->IsSliced();
        break;
      }
    }
    if (counts) {
      startNote = low;
      whiteKeysOnly = white;
      firstOctave = octave;
      return true;
    }
  }
  return false;
}

// ---- layouts

void TSampleSplitMap::GenerateDrumkitSampleMap(int startNote, bool whiteKeysOnly, bool firstOctave) {
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  if (!generator || generator->GetSampleCount() == 0) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Generate Drumkit Sample Map")), 0.0f);
  int key = SkipDrumkitBlackKey(startNote, whiteKeysOnly);
  const int count = generator->GetSampleCount();
  for (int i = 0; i < count; ++i) {
    TSample* sample = generator->GetSample(i);
    TSampleSplitMapping& mapping = sample->Mapping();
    if (key >= kKeyCount) {
      DisableSplitMapKeyzone(mapping);
      continue;
    }
    const int end = DrumkitZoneEnd(key, i == 0, firstOctave);
    SetSplitMapKeyzone(mapping, TInstrumentTypes::kSampleSplitNoteOnLayer, key, key, end);
    if (sample->IsAlias()) {
      sample->UpdateSliceName();
    }
    key = SkipDrumkitBlackKey(end + 1, whiteKeysOnly);
  }
}

void TSampleSplitMap::GenerateDistributedRangeMap() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Generate Distributed Range Map")), 0.0f);
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  const int count = generator ? generator->GetSampleCount() : 0;
  if (count == 0) {
    return;
  }
  const double width = std::max(120.0 / count, 1.0);
  for (int i = 0; i < count; ++i) {
    TSampleSplitMapping& mapping = generator->GetSample(i)->Mapping();
    const int lowKey = static_cast<int>(std::trunc(i * width));
    if (lowKey >= kKeyCount) {
      DisableSplitMapKeyzone(mapping);
      continue;
    }
    const int highKey = std::min(static_cast<int>(std::trunc((i + 1) * width)) - 1, kKeyCount - 1);
    mapping.mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitNoteOnLayer);
    mapping.SetVelocityRange(TRange<int>(0, 127));
    mapping.SetNoteRange(TRange<int>(lowKey, highKey));
    mapping.SetBaseNoteFromRange();
  }
}

void TSampleSplitMap::GenerateLayeredMap() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Generate Layered Map")), 0.0f);
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  for (int i = 0; generator && i < generator->GetSampleCount(); ++i) {
    SetSplitMapKeyzone(generator->GetSample(i)->Mapping(), TInstrumentTypes::kSampleSplitNoteOnLayer, 48, 0, 119);
  }
}

void TSampleSplitMap::ResetSampleMappings() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Reset Sample Mappings")), 0.0f);
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  for (int i = 0; generator && i < generator->GetSampleCount(); ++i) {
    TSampleSplitMapping& mapping = generator->GetSample(i)->Mapping();
    SetSplitMapKeyzone(mapping, TInstrumentTypes::kSampleSplitNoteOnLayer, 48, 0, 119);
    mapping.mMapVelocityToVolume = true;
  }
}

void TSampleSplitMap::BuildNoteOnMappingsFromKeyTable(const TKeyTable& table) {
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  const int count = generator ? generator->GetSampleCount() : 0;
  int runStart = 0;
  while (runStart < kKeyCount) {
    int runEnd = runStart;
    while (runEnd + 1 < kKeyCount && table[runEnd + 1] == table[runStart]) {
      ++runEnd;
    }
    const int entry = table[runStart];
    if (entry >= 0 && entry < count) {
      const TPtr<TSampleSplitMapping> mapping(new TSampleSplitMapping());
      mapping->mLegacySampleIndex = entry;
      mapping->mLegacyUseEnvelopes = true;
      mapping->mBaseNote = generator->GetSample(entry)->mLegacyBaseNote.Value();
      mapping->mNoteStart = runStart;
      mapping->mNoteEnd = runEnd;
      mpLegacyNoteOnMappings->AppendNode(mapping.Get());
    }
    runStart = runEnd + 1;
  }
}

// ---- presets

TString TSampleSplitMap::PresetTypeName() const { return TString(u"Multi-Sample"); }

std::vector<TPresetFolder> TSampleSplitMap::PresetFolderNames() const {
  return GetLibraryPresetFolders(MultiSamplesFolderName());
}

TDirectory TSampleSplitMap::PresetFolderName() const {
  return GetUserLibraryFolder(MultiSamplesFolderName());
}

TString TSampleSplitMap::PresetFileFilter() const { return TString(u"*.sfz"); }

TStringDeque TSampleSplitMap::PresetFileExtensions() const {
  return FileHandlerExtensions(TFileHandlerHook::kFileKindMultiSample);
}

void TSampleSplitMap::ResetToDefaults() {
  if (TInstrumentSampleGenerator* generator = mGenerator.Get()) {
    generator->RemoveAllSamples();
  }
}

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

bool TSampleSplitMap::ImportPresetFiles(const TString& path) {
  if (!LoadPreset(path)) {
    return false;
  }
  return SaveUserPresetAs(ExtractFileBaseNameForPatterns(path, PresetFileExtensions()), true);
}
