/*
 * Keeps the derived keyzone lists in step with the samples and answers note lookups from them.
 * Changes of the sample list or of a watched keyzone arrive as a pair of codes, before and after;
 * both are passed on as mapping changes, and the second also triggers the rebuild. Inside a batch
 * the handlers only record that something changed, and the end of the outermost batch does the
 * rebuild and the announcements once. The queries read the lists as last rebuilt, so during a
 * batch they still answer with the earlier state.
 */
#include "model/instrument/SampleSplitMap.h"

#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/Sample.h"
#include "model/SongContext.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsSplitMapChangeCode(int code) { return code == TObservable::kWillChange || code == TObservable::kDidChange; }

// Made at each call: a string kept in a static would outlive the instance's allocator.
TString MultiSamplesFolderName() { return TString(u"Multi-Samples"); }

}  // namespace

void TSampleSplitMap::OnBeforeLoading() {
  TPresetDocumentNode::OnBeforeLoading();
  mpLegacyNoteOnMappings->Clear();
  mpLegacyNoteOffMappings->Clear();
}

// Both branches must name the same three observables, or a removed sample's keyzone would go on
// notifying the map.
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
  // A swap alters the sample order and so needs the rebuild below, but it is not announced as a
  // mapping change.
  const bool isSwap = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender) != nullptr;
  if (!isSwap && !IsInBatch()) {
    mMappingsChanged.Notify(code);
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  // Stands before the batch check on purpose: a sample added during a batch must be watched from
  // then on, as the rebuild at the batch's end does not go through here.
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
  // The depth drops first, so listeners called below already see IsInBatch() as false. With two
  // nested batches the inner end goes from 2 to 1 and returns, leaving mBatchChanged set for the
  // outer one.
  if (--mMap->mBatchDepth > 0 || !mMap->mBatchChanged) {
    return;
  }
  // Cleared before notifying: a listener that opens and closes a batch of its own would otherwise
  // find the flag still set and announce everything again.
  mMap->mBatchChanged = false;
  mMap->mMappingsChanged.Notify(TObservable::kWillChange);
  mMap->RebuildKeyzones();
  mMap->mMappingsChanged.Notify(TObservable::kDidChange);
  mMap->mBatchEnded.Notify(TObservable::kDidChange);
}

// ---- queries

std::vector<int> TSampleSplitMap::GetNoteOnSampleIndices(int note, int velocity) const {
  std::vector<int> indices;
  for (const TPtr<TSampleSplitMapping>& mapping : mNoteOnKeyzones) {
    if (mapping->ContainsNote(note) && mapping->ContainsVelocity(velocity)) {
      const TSample* sample = mapping->GetSample();
      // A keyzone without a sample still yields an entry, -1, so callers must check before using
      // it as an index.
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
    // The ends may be stored in either order: 130 and 100 fill keys 100 to 119. A zone wholly
    // outside, such as 125 to 130, gives low 125 and high 119, and the loop writes nothing.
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

// ---- presets

TPresetKind TSampleSplitMap::PresetKind() const {
  return {.typeName = TString(u"Multi-Sample"), .folder = MultiSamplesFolderName(),
          .factoryFolders = TPresetKind::kFactoryAndInstalledLibraries, .fileFilter = TString(u"*.sfz"),
          .fileHandlerKind = TFileHandlerHook::kFileKindMultiSample};
}

bool TSampleSplitMap::ImportPresetFiles(const TString& path) {
  // A failed load stops here, before any user preset is written. If only the save fails, the
  // result is false too, but the loaded samples stay in the map.
  if (!LoadPreset(path)) {
    return false;
  }
  return SaveUserPresetAs(ExtractFileBaseNameForPatterns(path, PresetFileExtensions()), true);
}
