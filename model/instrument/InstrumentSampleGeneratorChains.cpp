// The modulation-set and effect-chain edits of the sample generator. The samples' set and
// chain indices, the instrument macros' mappings into sets and chains and (for effect chains)
// the devices that name sibling chains follow every insertion, removal and swap.

#include "model/instrument/InstrumentSampleGenerator.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleMixerModulationDevice.h"

namespace {

// The two target chain types keep macro mappings apart: sets and effect chains are both numbered
// from 0, so an edit of set 1 has to leave the mappings into effect chain 1 alone.
constexpr int kSetMappingType = TInstrumentParameterMapping::kTargetChainModulationSet;
constexpr int kChainMappingType = TInstrumentParameterMapping::kTargetChainSampleDsp;

void NameChainEdit(TDocumentNode& node, const char16_t* name) {
  node.SetManeuverName(ExpandProductPlaceholders(TString(name)), 0.0f);
}

// The index counts from 0 and the name from 1, with at least two digits: index 0 gives "Set 01",
// index 11 "Set 12" and index 99 "Set 100".
TString DefaultChainName(const char16_t* prefix, int index) {
  return TString(prefix) + IntToString(index + 1, TString(u"%.2d"));
}

// One mark is enough: "Bass" gives "#Bass", and copying that gives "#Bass" again. A copy of "Set
// 01" becomes "#Set 01", which no longer begins with the default prefix, so renumbering leaves it
// alone.
TString ChainCopyName(const TString& name) {
  if (name.IsEmpty() || name.StartsWith(TString(u"#"))) {
    return name;
  }
  return TString(u"#") + name;
}

// The copy that "Duplicate" inserts: named "#<name>" (an empty name, or one that starts with '#',
// stays), without MIDI mappings; null when the chain cannot be cloned.
template <class TChain>
TPtr<TChain> DuplicateOf(TChain& original) {
  // The base-class pointer keeps the clone alive until the typed one shares it. The cast gives
  // null both for a missing clone and for one of another class, so the callers need just one test.
  const TPtr<TDocumentNode> clone = original.Clone();
  TPtr<TChain> copy(dynamic_cast<TChain*>(clone.Get()));
  if (copy) {
    copy->mName = ChainCopyName(original.mName.Value());
    copy->RemoveParameterMidiMappings();
  }
  return copy;
}

// One of the generator's chain lists as the samples (by an index member) and the instrument's
// macro mappings (by their target chain type) refer to it: both follow the list's edits.
struct TChainReferences {
  // Held by reference: build one of these for a single edit and do not keep it longer than the
  // generator lives.
  const TInstrumentSampleGenerator& generator;
  // Picks which of a sample's two indices the helper works on, so that sets and effect chains
  // share the same three operations.
  TObservableBaseType<int> TSample::*sampleIndex;
  int mappingType;

  // The samples that used the chain at the index use none, and the mappings into it go.
  void Forget(int index) const {
    // Has to run before Shift closes the gap. When set 1 is deleted, set 2 moves to index 1, and a
    // sample still holding 1 would silently take over that neighbour instead of having no set.
    TDocumentList<TSample>& samples = generator.Samples();
    for (int i = 0; i < samples.Count(); ++i) {
      TObservableBaseType<int>& used = samples.At(i)->*sampleIndex;
      if (used.Value() == index) {
        used = -1;
      }
    }
    if (TKorvaneInstrument* instrument = generator.GetInstrument()) {
      instrument->GlobalProperties().RemoveChainMappings(mappingType, index);
    }
  }
  // Call it along with the exchange in the list, so that samples and mappings stay with the chain
  // they used. The second test must remain an "else": swapping 1 and 3 turns a 1 into 3, and a
  // separate test would turn it straight back.
  void Swap(int first, int second) const {
    TDocumentList<TSample>& samples = generator.Samples();
    for (int i = 0; i < samples.Count(); ++i) {
      TObservableBaseType<int>& used = samples.At(i)->*sampleIndex;
      if (used.Value() == first) {
        used = second;
      } else if (used.Value() == second) {
        used = first;
      }
    }
    if (TKorvaneInstrument* instrument = generator.GetInstrument()) {
      instrument->GlobalProperties().SwapChainMappings(mappingType, first, second);
    }
  }
  // Both ends of the range count. Each sample is looked at once, so an index moved from 2 to 3 is
  // not moved again, and with a range that starts at 0 or above a sample without a chain keeps its
  // -1.
  void Shift(const TRange<int>& range, int delta) const {
    TDocumentList<TSample>& samples = generator.Samples();
    for (int i = 0; i < samples.Count(); ++i) {
      TObservableBaseType<int>& used = samples.At(i)->*sampleIndex;
      if (used.Value() >= range.Min() && used.Value() <= range.Max()) {
        used = used.Value() + delta;
      }
    }
    if (TKorvaneInstrument* instrument = generator.GetInstrument()) {
      instrument->GlobalProperties().ShiftChainMappings(mappingType, range, delta);
    }
  }
};

TChainReferences ModulationSetReferences(const TInstrumentSampleGenerator& generator) {
  return {generator, &TSample::mModulationSetIndex, kSetMappingType};
}

TChainReferences DeviceChainReferences(const TInstrumentSampleGenerator& generator) {
  return {generator, &TSample::mDeviceChainIndex, kChainMappingType};
}

// Works on the names as they stand after the edit. When the first of "Set 01", "Set 02" and "Set
// 03" is deleted, the two left become "Set 01" and "Set 02", while a name the user chose stays.
template <class TList>
void RenumberChainNames(TList& list, const char16_t* prefix) {
  const TString prefixText(prefix);
  for (int i = 0; i < list.Count(); ++i) {
    auto* element = list.At(i);
    if (IsPrefixFollowedByDigits(element->mName.Value(), prefixText)) {
      element->mName = DefaultChainName(prefix, i);
    }
  }
}

}  // namespace

// ---- modulation sets

TSampleModulationSet* TInstrumentSampleGenerator::InsertModulationSet(int index) {
  // The set gets its name and its mixer device before it enters the list, so whoever hears of the
  // insertion finds it complete. The local pointer holds it until then; the caller gets a plain
  // pointer without ownership.
  const TPtr<TSampleModulationSet> set(new TSampleModulationSet());
  set->mName = DefaultChainName(u"Set ", index);
  set->InsertDevice(new TSampleMixerModulationDevice(), 0, true);
  InsertModulationSetNode(set.Get(), index);
  return set.Get();
}

void TInstrumentSampleGenerator::InsertModulationSetNode(TSampleModulationSet* set, int index) {
  NameChainEdit(*this, u"Insert Modulation Set");
  const TQueueFlushHold hold(kThreadRoleGui);
  const TPtr<TSampleModulationSet> inserted(set);
  // Count and selection are read before the insertion, because the tests below compare the index
  // with the state the edit started from.
  const int oldCount = mpModulationSets->Count();
  const int oldSelected = mSelectedModulationSetIndex.Value();
  mpModulationSets->InsertNode(inserted.Get(), index);
  // A set appended at the end, or put into an empty list, has nothing behind it. Otherwise, with 3
  // sets and an insertion at 1, the range is 1 to 3 and the references 1 and 2 become 2 and 3.
  if (index != oldCount && oldCount != 0) {
    ShiftModulationSetReferences(TRange<int>(index, mpModulationSets->Count() - 1), +1);
  }
  // A set inserted right behind the selected one becomes the selection. Without a selection (-1)
  // this holds for an insertion at 0.
  if (index == oldSelected + 1) {
    SelectModulationSet(index);
  }
  RenumberModulationSetNames();
}

void TInstrumentSampleGenerator::DuplicateModulationSet(int source, int target) {
  NameChainEdit(*this, u"Duplicate Modulation Set");
  // When the clone fails nothing is inserted. The source index has to be valid, as it is used
  // unchecked.
  if (const TPtr<TSampleModulationSet> set = DuplicateOf(*mpModulationSets->At(source))) {
    InsertModulationSetNode(set.Get(), target);
  }
}

void TInstrumentSampleGenerator::DeleteModulationSet(int index) {
  NameChainEdit(*this, u"Delete Modulation Set");
  const TQueueFlushHold hold(kThreadRoleGui);
  ModulationSetReferences(*this).Forget(index);
  mpModulationSets->RemoveAt(index);
  const int newCount = mpModulationSets->Count();
  // Deleting the last set leaves nothing to shift. Deleting set 1 of 4 leaves a count of 3, so the
  // range is 2 to 3 in the old numbering and those references become 1 and 2.
  if (index != newCount) {
    ShiftModulationSetReferences(TRange<int>(index + 1, newCount), -1);
  }
  RenumberModulationSetNames();
}

void TInstrumentSampleGenerator::SwapModulationSets(int first, int second) {
  NameChainEdit(*this, u"Swap Modulation Sets");
  const TQueueFlushHold hold(kThreadRoleGui);
  mpModulationSets->SwapElements(first, second);
  ModulationSetReferences(*this).Swap(first, second);
  RenumberModulationSetNames();
}

void TInstrumentSampleGenerator::ShiftModulationSetReferences(const TRange<int>& range, int delta) {
  ModulationSetReferences(*this).Shift(range, delta);
}

void TInstrumentSampleGenerator::RenumberModulationSetNames() { RenumberChainNames(*mpModulationSets, u"Set "); }

// ---- effect chains

TSampleFilterDeviceChain* TInstrumentSampleGenerator::InsertDeviceChain(int index) {
  const TPtr<TSampleFilterDeviceChain> chain(new TSampleFilterDeviceChain());
  chain->mName = DefaultChainName(u"FX Chain ", index);
  chain->InsertDevice(new TSampleMixerDevice(), 0, true);
  InsertDeviceChainNode(chain.Get(), index);
  return chain.Get();
}

void TInstrumentSampleGenerator::InsertDeviceChainNode(TSampleFilterDeviceChain* chain, int index) {
  NameChainEdit(*this, u"Insert sample DSP chain");
  const TQueueFlushHold hold(kThreadRoleGui);
  const TPtr<TSampleFilterDeviceChain> inserted(chain);
  const int oldCount = mpDeviceChains->Count();
  const int oldSelected = mSelectedDeviceChainIndex.Value();
  mpDeviceChains->InsertNode(inserted.Get(), index);
  if (index != oldCount && oldCount != 0) {
    // Samples, mappings and devices get the same range. The devices are visited after the
    // insertion, so those of the new chain shift as well: a duplicated device that names a sibling
    // chain stays in step with its original.
    const TRange<int> range(index, mpDeviceChains->Count() - 1);
    ShiftDeviceChainReferences(range, +1);
    ForEveryChainDevice([&range](TFilterDevice& device) { device.OnTrackInserted(range, +1); });
  }
  if (index == oldSelected + 1) {
    SelectDeviceChain(index);
  }
  RenumberDeviceChainNames();
}

void TInstrumentSampleGenerator::DuplicateDeviceChain(int source, int target) {
  NameChainEdit(*this, u"Duplicate sample DSP chain");
  if (const TPtr<TSampleFilterDeviceChain> chain = DuplicateOf(*mpDeviceChains->At(source))) {
    InsertDeviceChainNode(chain.Get(), target);
  }
}

void TInstrumentSampleGenerator::DeleteDeviceChain(int index) {
  NameChainEdit(*this, u"Delete sample DSP chain");
  const TQueueFlushHold hold(kThreadRoleGui);
  DeviceChainReferences(*this).Forget(index);
  // The chain that goes hears it too: its devices may name themselves.
  ForEveryChainDevice([index](TFilterDevice& device) { device.OnTrackRemoved(index); });
  mpDeviceChains->RemoveAt(index);
  const int newCount = mpDeviceChains->Count();
  if (index != newCount) {
    const TRange<int> range(index + 1, newCount);
    ShiftDeviceChainReferences(range, -1);
    // The insertion hook with -1 closes the gap. It has to come after OnTrackRemoved, which dealt
    // with references to the deleted chain itself, and it reaches just the devices of the chains
    // that are left.
    ForEveryChainDevice([&range](TFilterDevice& device) { device.OnTrackInserted(range, -1); });
  }
  RenumberDeviceChainNames();
}

void TInstrumentSampleGenerator::SwapDeviceChains(int first, int second) {
  NameChainEdit(*this, u"Swap sample DSP chains");
  const TQueueFlushHold hold(kThreadRoleGui);
  mpDeviceChains->SwapElements(first, second);
  DeviceChainReferences(*this).Swap(first, second);
  // Devices name sibling chains by index too, so they need the same exchange as the samples and
  // mappings, or they would point at the other chain of the pair.
  ForEveryChainDevice([first, second](TFilterDevice& device) { device.OnTracksSwapped(first, second); });
  RenumberDeviceChainNames();
}

void TInstrumentSampleGenerator::ShiftDeviceChainReferences(const TRange<int>& range, int delta) {
  DeviceChainReferences(*this).Shift(range, delta);
}

void TInstrumentSampleGenerator::RenumberDeviceChainNames() { RenumberChainNames(*mpDeviceChains, u"FX Chain "); }

// Routing indices count sequencer tracks, not chains, so these shifts are independent of the ones
// above. With a range of 2 to 7 and +1, a chain routed to track 4 goes to 5 and one routed to 1
// stays; -1 is left alone whatever the range.
void TInstrumentSampleGenerator::ShiftDeviceChainRoutings(const TRange<int>& range, int delta) {
  for (int i = 0; i < mpDeviceChains->Count(); ++i) {
    TObservableBaseType<int>& routing = mpDeviceChains->At(i)->mRoutingIndex;
    if (routing.Value() != -1 && routing.Value() >= range.Min() && routing.Value() <= range.Max()) {
      routing = routing.Value() + delta;
    }
  }
}
