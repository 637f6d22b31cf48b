// The sample edits of the sample generator: inserting, deleting, replacing, copying, swapping
// and sorting samples, slices rendered to samples, and the legacy keyzone conversion. Each
// keeps the sample numbers of the phrases and of the effect chains' devices right.

#include "model/instrument/InstrumentSampleGenerator.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kSampleEditErrorSeverity = 2;

void NameSampleEdit(TDocumentNode& node, const char16_t* name) {
  node.SetManeuverName(ExpandProductPlaceholders(TString(name)), 0.0f);
}

// Copies are named with a "#" in front, once.
TString CopyNameOf(const TString& name) {
  if (name.IsEmpty() || name.StartsWith(TString(u"#"))) {
    return name;
  }
  return TString(u"#") + name;
}

// Tests for the file first, so that error paths can call it whether or not anything was written
// yet.
void DeleteSampleEditFile(const TString& path) {
  TFile file(path);
  if (file.Exists()) {
    file.Delete();
  }
}

}  // namespace

// Returned by value: each edit works on its own copy, and whatever happens to that copy does not
// reach the preferences.
TInstrumentSampleGenerator::TDrumkitSettings TInstrumentSampleGenerator::DrumkitSettings() {
  TDrumkitSettings settings;
  if (const TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    settings.mStartNote = prefs->mGenerateDrumKitStartNote.Value();
    settings.mWhiteKeysOnly = prefs->mGenerateDrumKitWhiteKeysOnly.Value();
    settings.mFirstOctave = prefs->mGenerateDrumKitFirstOctaveTranspose.Value();
  }
  return settings;
}

// Call it after the list has its final content. Samples without frames do not count, so an
// instrument left with blank samples and no plug-in loses its name, while a plug-in instrument
// keeps it.
void TInstrumentSampleGenerator::ClearNameWhenEmpty() {
  TKorvaneInstrument* instrument = GetInstrument();
  if (instrument && !HasSampleData() && !instrument->PluginGenerator().GetEffectivePluginDevice()) {
    instrument->mName = TString();
  }
}

TSample* TInstrumentSampleGenerator::InsertSample(int index, bool adjustReferences, bool applyDrumkitLayout,
                                                  int layer) {
  NameSampleEdit(*this, u"Insert Sample");
  TDrumkitSettings kit = DrumkitSettings();
  const int oldCount = mpSamples->Count();
  bool relayout = false;
  // The layout has to be detected before the insertion, since the new sample's keyzone is not part
  // of the kit yet. One more sample needs a free key: a capacity of 16 allows a new layout with 15
  // samples but not with 16. For a sliced instrument the capacity is not asked.
  if (applyDrumkitLayout && layer == TInstrumentTypes::kSampleSplitNoteOnLayer &&
      mpSplitMap->DetectDrumkitLayout(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave)) {
    relayout = IsSliced() || TSampleSplitMap::DrumkitCapacity(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave) >
                                 oldCount;
  }
  const TPtr<TSample> sample(new TSample());
  // Index 0 is valid only if the list has an element; otherwise the sample starts with -1, for
  // none.
  sample->mModulationSetIndex = mpModulationSets->Count() > 0 ? 0 : -1;
  sample->mDeviceChainIndex = mpDeviceChains->Count() > 0 ? 0 : -1;
  // An index outside the list goes to the nearest end: 99 with 4 samples appends at 4. The clamped
  // value is also what the reference shift below uses.
  index = std::clamp(index, 0, oldCount);
  mpSamples->InsertNode(sample.Get(), index);
  if (relayout) {
    mpSplitMap->GenerateDrumkitSampleMap(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
  } else {
    TSampleSplitMapping& mapping = sample->Mapping();
    mapping.mLayer.SetValue(layer);
    mapping.mBaseNote = 48;
    mapping.SetNoteRange(TRange<int>(0, 119));
    mapping.SetVelocityRange(TRange<int>(0, 127));
  }
  mpSplitMap->MarkPresetModified();
  // An appended sample has nothing behind it. With 3 samples and an insertion at 1, last is 3 and
  // the references 1 and 2 become 2 and 3.
  if (adjustReferences && index != oldCount) {
    const int last = mpSamples->Count() - 1;
    if (TKorvaneInstrument* instrument = GetInstrument()) {
      instrument->PhraseGenerator().ShiftSampleIndicesInPhrases(index, last, +1);
    }
    const TRange<int> range(index, last);
    ForEveryChainDevice([&range](TFilterDevice& device) { device.OnSampleInserted(range, +1); });
  }
  return sample.Get();
}

void TInstrumentSampleGenerator::DeleteSample(int index, bool notifyRemoval, bool applyDrumkitLayout) {
  NameSampleEdit(*this, u"Delete Sample");
  const TQueueFlushHold hold(kThreadRoleGui);
  TDrumkitSettings kit = DrumkitSettings();
  const int oldCount = mpSamples->Count();
  // Detected while the sample is still in place. All present samples have to fit, hence ">=" where
  // the insertion, which needs a spare key, uses ">": a full kit of 16 is laid out again after a
  // deletion.
  const bool relayout =
      applyDrumkitLayout && mpSplitMap->DetectDrumkitLayout(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave) &&
      (IsSliced() ||
       TSampleSplitMap::DrumkitCapacity(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave) >= oldCount);
  const int lastIndex = oldCount - 1;
  TKorvaneInstrument* instrument = GetInstrument();
  // References to the sample are cleared while the index still means this sample. The flag governs
  // just this step; the shift of what lies behind runs either way.
  if (notifyRemoval) {
    if (instrument) {
      instrument->PhraseGenerator().RemoveSampleFromPhrases(index);
    }
    ForEveryChainDevice([index](TFilterDevice& device) { device.OnSampleRemoved(index); });
  }
  mpSamples->RemoveAt(index);
  if (relayout) {
    mpSplitMap->GenerateDrumkitSampleMap(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
  }
  mpSplitMap->MarkPresetModified();
  // With 5 samples and index 1 deleted, the new count is 4 and the range 2 to 4 in the old
  // numbering, which becomes 1 to 3. For the last sample there is nothing to shift.
  if (index != lastIndex) {
    const int newCount = mpSamples->Count();
    if (instrument) {
      instrument->PhraseGenerator().ShiftSampleIndicesInPhrases(index + 1, newCount, -1);
    }
    const TRange<int> range(index + 1, newCount);
    ForEveryChainDevice([&range](TFilterDevice& device) { device.OnSampleInserted(range, -1); });
  }
  ClearNameWhenEmpty();
}

void TInstrumentSampleGenerator::ReplaceSample(TSample* sample, int index) {
  NameSampleEdit(*this, u"Replace Sample");
  const TQueueFlushHold hold(kThreadRoleGui);
  const TPtr<TSample> replacement(sample);
  // The slices go before the list is touched, so the index has to be one that is still valid
  // without them.
  ClearSlices(false);
  // A sample that comes from another instrument may name set 5 where only 2 exist. Such an index
  // becomes -1, which is itself a legal value and is therefore let through.
  if (replacement->mModulationSetIndex.Value() != -1 &&
      replacement->mModulationSetIndex.Value() >= mpModulationSets->Count()) {
    replacement->mModulationSetIndex = -1;
  }
  if (replacement->mDeviceChainIndex.Value() != -1 &&
      replacement->mDeviceChainIndex.Value() >= mpDeviceChains->Count()) {
    replacement->mDeviceChainIndex = -1;
  }
  // Inserting first keeps the list from running empty when it holds one sample. For index 2 the
  // new sample lands at 2 and the old one moves to 3, where it is removed; other samples end up at
  // their old indices, so no references need a shift.
  mpSamples->InsertNode(replacement.Get(), index);
  mpSamples->RemoveAt(index + 1);
  if (!replacement->IsAlias()) {
    replacement->EnsureBackedByFile(false);
  }
  mpSplitMap->MarkPresetModified();
  ClearNameWhenEmpty();
  if (TKorvaneInstrument* instrument = GetInstrument()) {
    instrument->UpdateActiveGeneratorTab();
  }
}

void TInstrumentSampleGenerator::CopySample(int source, int target) {
  if (source == target) {
    return;
  }
  // The target is replaced last, so a failure while the copy is being built leaves it as it was.
  // Readable exceptions end here in a status message; others pass on to the caller.
  try {
    TSample* original = mpSamples->At(source);
    if (!original->IsAlias()) {
      original->EnsureBackedByFile(true);
    }
    std::vector<uint8_t> bytes;
    original->SaveToXmlMemory(bytes, 0);
    const TPtr<TSample> copy(new TSample());
    copy->LoadFromXmlMemory(bytes.data(), bytes.size());
    // The copy must not share the source's temporary file: deleting one would lose the other.
    copy->TakeTempFileReference();
    // When the XML did not bring the frames along, they travel through a temporary wave file. The
    // inner handler deletes that file and rethrows, so it does not stay behind, and the outer one
    // still reports the error.
    if (original->HasSampleData() && !copy->HasSampleData()) {
      const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".wav"));
      try {
        original->SaveToFile(path, false, false);
        copy->LoadFromFile(path, false);
      } catch (...) {
        DeleteSampleEditFile(path);
        throw;
      }
      DeleteSampleEditFile(path);
    }
    // Named after the loading steps, because the XML carries the source's own name.
    copy->mName = CopyNameOf(original->mName.Value());
    ReplaceSample(copy.Get(), target);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to copy the sample (%s)."), exception.Message()),
                      kSampleEditErrorSeverity);
  }
}

void TInstrumentSampleGenerator::SwapSamples(int first, int second, bool adjustReferences) {
  NameSampleEdit(*this, u"Swap Samples");
  const TQueueFlushHold hold(kThreadRoleGui);
  TDrumkitSettings kit = DrumkitSettings();
  // Asked before the exchange, as swapped keyzones would no longer form the kit's pattern. The new
  // layout then gives each sample the key of its new position.
  const bool detected = mpSplitMap->DetectDrumkitLayout(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
  mpSamples->SwapElements(first, second);
  if (detected) {
    mpSplitMap->GenerateDrumkitSampleMap(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
  }
  mpSplitMap->MarkPresetModified();
  // Without this, phrases and devices keep their numbers and so refer to whichever sample now
  // stands at that place.
  if (adjustReferences) {
    if (TKorvaneInstrument* instrument = GetInstrument()) {
      instrument->PhraseGenerator().SwapSamplesInPhrases(first, second);
    }
    ForEveryChainDevice([first, second](TFilterDevice& device) { device.OnSamplesSwapped(first, second); });
  }
}

// Sorts through neighbour swaps so that SwapSamples can correct phrases and devices at each step.
// After a pass the largest key stands at the end, and a pass without a swap finishes the sort. The
// strict comparison leaves equal keys in order: 48, 36, 36 becomes 36, 48, 36 and then 36, 36, 48.
template <class TKey>
void TInstrumentSampleGenerator::BubbleSortSamples(TKey key) {
  for (int end = mpSamples->Count() - 1; end > 0; --end) {
    bool swapped = false;
    for (int i = 0; i < end; ++i) {
      if (key(*mpSamples->At(i + 1)) < key(*mpSamples->At(i))) {
        SwapSamples(i, i + 1, true);
        swapped = true;
      }
    }
    if (!swapped) {
      return;
    }
  }
}

void TInstrumentSampleGenerator::SortSamplesByNoteStart() {
  BubbleSortSamples([](const TSample& sample) { return sample.Mapping().mNoteStart.Value(); });
}

void TInstrumentSampleGenerator::SortSamplesByVelocityStart() {
  BubbleSortSamples([](const TSample& sample) { return sample.Mapping().mVelocityStart.Value(); });
}

// Samples without a set hold -1 and so come before those of set 0; the sort by effect chain
// behaves the same way.
void TInstrumentSampleGenerator::SortSamplesByModulationSet() {
  BubbleSortSamples([](const TSample& sample) { return sample.mModulationSetIndex.Value(); });
}

void TInstrumentSampleGenerator::SortSamplesByDeviceChain() {
  BubbleSortSamples([](const TSample& sample) { return sample.mDeviceChainIndex.Value(); });
}

void TInstrumentSampleGenerator::RemoveAllSamples() {
  NameSampleEdit(*this, u"Remove all samples");
  const TQueueFlushHold hold(kThreadRoleGui);
  // One batch: the keyzones and what shows them follow once, at its end, not once a sample
  // (thousands of them with the editor open). No drum kit is laid out again on the way: every
  // sample goes.
  const TSampleSplitMap::TBatch batch(*mpSplitMap);
  ClearSlices(false);
  // Taking the last sample each time means nothing lies behind it, so DeleteSample has no
  // references to shift.
  while (mpSamples->Count() > 0) {
    DeleteSample(mpSamples->Count() - 1, false, false);
  }
}

// The markers belong to the first sample, and deleting them is what removes the slices. On an
// instrument that is not sliced this does nothing, so edits can call it unconditionally.
void TInstrumentSampleGenerator::ClearSlices(bool notifyRemoval) {
  if (IsSliced()) {
    mpSamples->At(0)->SliceMarkers().DeleteAllMarkers(notifyRemoval);
  }
}

void TInstrumentSampleGenerator::RenderSlicesToSamples() {
  NameSampleEdit(*this, u"Destructively Render Sliced Instrument");
  const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".wav"));
  try {
    TDrumkitSettings kit = DrumkitSettings();
    mpSplitMap->DetectDrumkitLayout(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
    const int capacity = TSampleSplitMap::DrumkitCapacity(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
    std::vector<TPtr<TSample>> rendered;
    // Starts at 1 because sample 0, the sliced one, stays. It takes a key of the kit as well: with
    // 17 samples and a capacity of 10, slices 1 to 9 are rendered and the rest are dropped.
    for (int i = 1; i < std::min(mpSamples->Count(), capacity); ++i) {
      TSample* slice = mpSamples->At(i);
      const TPtr<TSample> sample(new TSample());
      // The settings come first and the rendered audio second, so that the file's frames replace
      // what the copy brought along. The path is used again for the next slice, hence the deletion
      // in each round.
      sample->CopyFrom(*slice);
      slice->SaveToFile(path, false, true);
      sample->LoadFromFile(path, true);
      DeleteSampleEditFile(path);
      rendered.push_back(sample);
    }
    // Only now may the slices go, as all of them have been rendered. Blank samples then fill the
    // list up to the rendered count plus the first sample, so that each replacement below finds a
    // place at j + 1.
    ClearSlices(false);
    while (mpSamples->Count() < static_cast<int>(rendered.size()) + 1) {
      InsertSample(mpSamples->Count(), false, false, 0);
    }
    for (size_t j = 0; j < rendered.size(); ++j) {
      ReplaceSample(rendered[j].Get(), static_cast<int>(j) + 1);
    }
    // The kit is laid out once at the end, since the insertions and replacements above do not do
    // it.
    mpSplitMap->GenerateDrumkitSampleMap(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
  } catch (const TReadableException& exception) {
    DeleteSampleEditFile(path);
    ShowStatusMessage(FormatWithString(TString(u"Failed to render a sample. Error: %s"), exception.Message()),
                      kSampleEditErrorSeverity);
  }
}

void TInstrumentSampleGenerator::ConvertLegacySplitMappings() {
  TDocumentList<TSampleSplitMapping>* legacy[2] = {&mpSplitMap->LegacyNoteOnMappings(),
                                                   &mpSplitMap->LegacyNoteOffMappings()};
  // This early return matters: without legacy entries the steps below would mark every sample as
  // disabled and then delete those that are not aliases.
  if (legacy[0]->Count() == 0 && legacy[1]->Count() == 0) {
    return;
  }
  // The disabled layer serves as the mark for "not claimed by an entry yet"; both the copying and
  // the final sweep rely on it.
  for (int i = 0; i < mpSamples->Count(); ++i) {
    mpSamples->At(i)->Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitDisabledLayer);
  }
  for (int layer = 0; layer < 2; ++layer) {
    for (int e = 0; e < legacy[layer]->Count(); ++e) {
      TSampleSplitMapping* entry = legacy[layer]->At(e);
      const int sampleIndex = entry->mLegacySampleIndex.Value();
      if (sampleIndex < 0 || sampleIndex >= mpSamples->Count()) {
        continue;
      }
      int targetIndex = sampleIndex;
      // The sample was claimed by an earlier entry, so this one gets a copy at the end. If two
      // entries name sample 2 of 4, the first takes sample 2 itself and the second a copy at index
      // 4.
      if (mpSamples->At(targetIndex)->Mapping().mLayer.Value() != TInstrumentTypes::kSampleSplitDisabledLayer) {
        InsertSample(mpSamples->Count(), false, false, 0);
        CopySample(targetIndex, mpSamples->Count() - 1);
        targetIndex = mpSamples->Count() - 1;
      }
      TSample* target = mpSamples->At(targetIndex);
      std::vector<uint8_t> bytes;
      entry->SaveToXmlMemory(bytes, 0);
      target->Mapping().LoadFromXmlMemory(bytes.data(), bytes.size());
      // Set after the loading, which could otherwise overwrite it. The layer comes from the list
      // the entry was found in: 0 for note-on, 1 for note-off.
      target->Mapping().mLayer.SetValue(layer);
      target->mModulationSetIndex =
          (entry->mLegacyUseEnvelopes.Value() && mpModulationSets->Count() > 0) ? 0 : -1;
    }
  }
  // After a deletion the next sample moves into place i, so the index advances only when a sample
  // stays.
  for (int i = 0; i < mpSamples->Count();) {
    TSample* sample = mpSamples->At(i);
    if (!sample->IsAlias() && sample->Mapping().mLayer.Value() == TInstrumentTypes::kSampleSplitDisabledLayer) {
      DeleteSample(i, false, true);
    } else {
      ++i;
    }
  }
  // With both lists empty, a second call returns at the top and changes nothing.
  legacy[0]->Clear();
  legacy[1]->Clear();
}

