/*
 * Keeps an instrument's samples, modulation sets and device chains in three lists, each with a
 * selected index and a cached pointer to the selected element. A change of a list enters through
 * its handler, which starts or stops watching the element concerned, moves the index back into
 * range and refreshes the cache, and listeners hear of it when the cached element differs. During
 * loading, undo and redo the handlers skip that refresh, and RefreshAll makes up for it at the
 * end. Changes inside watched elements are passed on through the generator's own observables.
 */
#include "model/instrument/InstrumentSampleGenerator.h"

#include "base/core/AssignIfChanged.h"
#include "base/text/NumberFormatting.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/instrument/OwningInstrument.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/modulation/SampleMixerModulationDevice.h"

#include <algorithm>
#include <atomic>

namespace {

// Shared by all generators and read in the constructor, so a new value affects generators built
// afterwards and leaves existing ones as they are.
std::atomic<int> gSampleGeneratorDefaultDeviceChains{0};
std::atomic<int> gSampleGeneratorDefaultModulationSets{0};

TString SampleGeneratorElement(const char16_t* memberName) {
  return MemberNameToElementName(TString(memberName));
}

// Lets through the two phases of a change; a notification with another code is dropped by the
// forwarders.
bool IsSampleGeneratorChangeCode(int code) {
  return code == TObservable::kWillChange || code == TObservable::kDidChange;
}

// The node the list event is about, when it is an addition or a removal; null for a swap.
TDocumentNode* SampleGeneratorEventNode(TObservable* sender, bool& added, int* index = nullptr) {
  // The sender may be the combined observable, which carries the real event as its cause, or the
  // event itself. A missing cause passes through the casts as null and ends as a null node.
  const auto* combined = dynamic_cast<TDocumentListAddedRemovedOrSwappedObservable*>(sender);
  TObservable* cause = combined ? combined->Cause() : sender;
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(cause);
  // Also false for a swap or an unknown event, so callers check the returned node before they take
  // false to mean a removal.
  added = dynamic_cast<TDocumentWasAddedObservable*>(cause) != nullptr;
  if (index) {
    *index = event && event->Node() ? event->Index() : -1;
  }
  return event ? event->Node() : nullptr;
}

// -1 for an empty list, else the index moved into it, never -1 while it holds elements.
int ClampedSelection(int selected, int count) {
  // With index 4 selected, a list that shrinks to 4 elements gives 3, and one that shrinks to none
  // gives -1.
  if (selected >= count) {
    return count - 1;
  }
  // An index of -1 becomes 0 as soon as the list holds an element, so the first sample added to an
  // empty list gets selected.
  if (selected < 0 && count > 0) {
    return 0;
  }
  return selected;
}

}  // namespace

int TInstrumentSampleGenerator::DefaultModulationSetCount() {
  return gSampleGeneratorDefaultModulationSets.load(std::memory_order_relaxed);
}

int TInstrumentSampleGenerator::DefaultDeviceChainCount() {
  return gSampleGeneratorDefaultDeviceChains.load(std::memory_order_relaxed);
}

// The two stores are separate and relaxed: a generator constructed on another thread at the same
// moment can see one new count and one old one.
void TInstrumentSampleGenerator::SetDefaultCounts(int deviceChains, int modulationSets) {
  gSampleGeneratorDefaultDeviceChains.store(deviceChains, std::memory_order_relaxed);
  gSampleGeneratorDefaultModulationSets.store(modulationSets, std::memory_order_relaxed);
}

TInstrumentSampleGenerator::TInstrumentSampleGenerator()
    : mpSamples(new TDocumentList<TSample>()),
      mpModulationSets(new TDocumentList<TSampleModulationSet>()),
      mpDeviceChains(new TDocumentList<TSampleFilterDeviceChain>()) {
  // Before the split map's: the samples know their new indices when the map (and every view
  // that follows it) hears of a change of the list.
  mpSamples->GetAddedRemovedOrSwappedObservable().AddNotifier(this, &TInstrumentSampleGenerator::OnSampleListChanged);
  mpSplitMap = new TSampleSplitMap(this);
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddNodeMember(mpSamples.Get(), SampleGeneratorElement(u"mpSamples"), kSavedAndUndone);
  // The three selection indices are saved but, unlike the lists, carry no kUndoable flag.
  AddObservableMember(mSelectedSampleIndex, SampleGeneratorElement(u"mSelectedSampleIndex"), kXmlReadWrite);
  AddNodeMember(mpModulationSets.Get(), SampleGeneratorElement(u"mpModulationSets"), kSavedAndUndone);
  AddObservableMember(mSelectedModulationSetIndex, SampleGeneratorElement(u"mSelectedModulationSetIndex"),
                      kXmlReadWrite);
  AddNodeMember(mpDeviceChains.Get(), SampleGeneratorElement(u"mpDeviceChains"), kSavedAndUndone);
  AddObservableMember(mSelectedDeviceChainIndex, SampleGeneratorElement(u"mSelectedDeviceChainIndex"),
                      kXmlReadWrite);
  AddObservableMember(mKeyzoneOverlappingMode, SampleGeneratorElement(u"mKeyzoneOverlappingMode"), kSavedAndUndone);
  AddNodeMember(mpSplitMap.Get(), SampleGeneratorElement(u"mpSplitMap"), kSavedAndUndone);
  InitTypeName();

  // Attached before the defaults below are appended, so that these reach the handlers and get
  // watched like elements added later.
  mpModulationSets->GetAddedRemovedOrSwappedObservable().AddNotifier(
      this, &TInstrumentSampleGenerator::OnModulationSetListChanged);
  mpDeviceChains->GetAddedRemovedOrSwappedObservable().AddNotifier(
      this, &TInstrumentSampleGenerator::OnDeviceChainListChanged);

  // Numbering starts at 1 with two digits: a count of 2 gives "Set 01" and "Set 02", a count of 0
  // leaves the list empty.
  for (int i = 1; i <= DefaultModulationSetCount(); ++i) {
    const TPtr<TSampleModulationSet> set(new TSampleModulationSet());
    set->mName = TString(u"Set ") + IntToString(i, TString(u"%.2d"));
    set->InsertDevice(new TSampleMixerModulationDevice(), 0, true);
    mpModulationSets->AppendNode(set.Get());
  }
  for (int i = 1; i <= DefaultDeviceChainCount(); ++i) {
    const TPtr<TSampleFilterDeviceChain> chain(new TSampleFilterDeviceChain());
    chain->mName = TString(u"FX Chain ") + IntToString(i, TString(u"%.2d"));
    // The mixer goes in before the chain joins the list, while its devices are not yet watched, so
    // this insertion is not reported through mChainDevicesChanged.
    chain->InsertDevice(new TSampleMixerDevice(), 0, true);
    mpDeviceChains->AppendNode(chain.Get());
  }
  // Selects the last default: 1 for two sets, and -1 when there are none.
  mSelectedModulationSetIndex = mpModulationSets->Count() - 1;
  mSelectedDeviceChainIndex = mpDeviceChains->Count() - 1;
  mSelectedSampleIndex = -1;
  // Assigning an index does not touch the cached pointer, so the caches are brought into step once
  // all three indices are set.
  RefreshAll();
}

TInstrumentSampleGenerator::~TInstrumentSampleGenerator() {
  // The split map watches the sample list; it goes before the list does.
  mpSplitMap = nullptr;
}

// ---- list observation

TInstrumentSampleGenerator::TSampleListChange TInstrumentSampleGenerator::SampleListChangeOf(TObservable* sender) {
  const auto* combined = dynamic_cast<TDocumentListAddedRemovedOrSwappedObservable*>(sender);
  TObservable* cause = combined ? combined->Cause() : sender;
  // Swaps are recognised first because SampleGeneratorEventNode returns null for them, which below
  // would read as an event without details.
  if (dynamic_cast<TDocumentListElementsSwappedObservable*>(cause)) {
    return {TSampleListChange::kSwapped, nullptr, -1};
  }
  bool added = false;
  int index = -1;
  auto* sample = dynamic_cast<TSample*>(SampleGeneratorEventNode(sender, added, &index));
  if (!sample) {
    return {};
  }
  return {added ? TSampleListChange::kInserted : TSampleListChange::kRemoved, sample, index};
}

// Acts after the change, when the list already has its new content. The order matters: the sample
// is watched or released, then indices are renumbered, then the selection is clamped, and
// listeners of the selection are told last, when the indices are right.
void TInstrumentSampleGenerator::OnSampleListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  bool added = false;
  int changedIndex = -1;
  if (auto* sample = dynamic_cast<TSample*>(SampleGeneratorEventNode(sender, added, &changedIndex))) {
    WatchSample(*sample, added);
    // A removed sample is outside the range the loop below renumbers, and would otherwise keep an
    // index that now belongs to another sample.
    if (!added) {
      sample->SetSampleIndex(-1);
    }
  }
  // Only the samples from an added or removed one on moved (an import appends thousands, one
  // at a time); a swap or a change without details renumbers them all.
  for (int i = std::max(changedIndex, 0); i < mpSamples->Count(); ++i) {
    // Removing the last of 5 samples gives index 4 with a count of 4, so nothing is renumbered;
    // without details the index is -1, which max turns into 0 for a full pass.
    mpSamples->At(i)->SetSampleIndex(i);
  }
  mSelectedSampleIndex = ClampedSelection(mSelectedSampleIndex.Value(), mpSamples->Count());
  // The index is clamped even while loading or undoing, but the cache and the flag wait for
  // OnAfterLoading or OnEndUndoRedo and may lag behind the list until then.
  if (!IsLoadingOrUndoing()) {
    RefreshSelectedSample();
    mHasSampleData = HasSampleData();
  }
}

void TInstrumentSampleGenerator::OnModulationSetListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  bool added = false;
  if (auto* set = dynamic_cast<TSampleModulationSet*>(SampleGeneratorEventNode(sender, added))) {
    WatchModulationSet(*set, added);
  }
  // Sets hold no index of their own to renumber here, unlike samples; only the selection has to
  // follow the new count.
  mSelectedModulationSetIndex = ClampedSelection(mSelectedModulationSetIndex.Value(), mpModulationSets->Count());
  if (!IsLoadingOrUndoing()) {
    RefreshSelectedModulationSet();
  }
}

void TInstrumentSampleGenerator::OnDeviceChainListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  bool added = false;
  if (auto* chain = dynamic_cast<TSampleFilterDeviceChain*>(SampleGeneratorEventNode(sender, added))) {
    WatchDeviceChain(*chain, added);
  }
  mSelectedDeviceChainIndex = ClampedSelection(mSelectedDeviceChainIndex.Value(), mpDeviceChains->Count());
  if (!IsLoadingOrUndoing()) {
    RefreshSelectedDeviceChain();
  }
}

// Both branches must name the same observables. One added above but not removed below would let a
// sample that has left the list keep reporting to this generator.
void TInstrumentSampleGenerator::WatchSample(TSample& sample, bool watch) {
  using TSelf = TInstrumentSampleGenerator;
  if (watch) {
    sample.mName.AddNotifier(this, &TSelf::OnSampleNameChanged);
    sample.BufferChangedObservable().AddNotifier(this, &TSelf::OnSampleBufferChanged);
    sample.mMuteGroupIndex.AddNotifier(this, &TSelf::OnSampleMuteGroupChanged);
    sample.mModulationSetIndex.AddNotifier(this, &TSelf::OnSampleModulationSetChanged);
    sample.mDeviceChainIndex.AddNotifier(this, &TSelf::OnSampleDeviceChainChanged);
  } else {
    sample.mName.RemoveNotifier(this, &TSelf::OnSampleNameChanged);
    sample.BufferChangedObservable().RemoveNotifier(this, &TSelf::OnSampleBufferChanged);
    sample.mMuteGroupIndex.RemoveNotifier(this, &TSelf::OnSampleMuteGroupChanged);
    sample.mModulationSetIndex.RemoveNotifier(this, &TSelf::OnSampleModulationSetChanged);
    sample.mDeviceChainIndex.RemoveNotifier(this, &TSelf::OnSampleDeviceChainChanged);
  }
}

void TInstrumentSampleGenerator::WatchModulationSet(TSampleModulationSet& set, bool watch) {
  if (watch) {
    set.mName.AddNotifier(this, &TInstrumentSampleGenerator::OnModulationSetNameChanged);
  } else {
    set.mName.RemoveNotifier(this, &TInstrumentSampleGenerator::OnModulationSetNameChanged);
  }
}

void TInstrumentSampleGenerator::WatchDeviceChain(TSampleFilterDeviceChain& chain, bool watch) {
  using TSelf = TInstrumentSampleGenerator;
  // Besides its name, a chain is watched for changes of its device list and of its selected
  // device, so listeners need not follow each chain themselves.
  TObservable& devices = chain.Devices().GetAddedRemovedOrSwappedObservable();
  if (watch) {
    chain.mName.AddNotifier(this, &TSelf::OnChainNameChanged);
    devices.AddNotifier(this, &TSelf::OnChainDevicesChanged);
    chain.SelectionObservable().AddNotifier(this, &TSelf::OnChainSelectedDeviceChanged);
  } else {
    chain.mName.RemoveNotifier(this, &TSelf::OnChainNameChanged);
    devices.RemoveNotifier(this, &TSelf::OnChainDevicesChanged);
    chain.SelectionObservable().RemoveNotifier(this, &TSelf::OnChainSelectedDeviceChanged);
  }
}

// Forwarders keep the phase: 2 before a child changes, 3 after it.
#define LUMBO_SAMPLE_GENERATOR_FORWARD(handler, bang)                           \
  void TInstrumentSampleGenerator::handler(TObservable* sender, int code) {   \
    if (IsSampleGeneratorChangeCode(code)) {                                  \
      bang.Notify(code);                                                      \
    }                                                                         \
  }

// Each line defines a complete handler that passes the code on and does nothing else.
// OnSampleBufferChanged is written out below because it also has a flag to update.
LUMBO_SAMPLE_GENERATOR_FORWARD(OnSampleNameChanged, mSampleNameChanged)
LUMBO_SAMPLE_GENERATOR_FORWARD(OnSampleMuteGroupChanged, mSampleMuteGroupChanged)
LUMBO_SAMPLE_GENERATOR_FORWARD(OnSampleModulationSetChanged, mSampleModulationSetChanged)
LUMBO_SAMPLE_GENERATOR_FORWARD(OnSampleDeviceChainChanged, mSampleDeviceChainChanged)
LUMBO_SAMPLE_GENERATOR_FORWARD(OnModulationSetNameChanged, mModulationSetNameChanged)
LUMBO_SAMPLE_GENERATOR_FORWARD(OnChainNameChanged, mDeviceChainNameChanged)
LUMBO_SAMPLE_GENERATOR_FORWARD(OnChainDevicesChanged, mChainDevicesChanged)
LUMBO_SAMPLE_GENERATOR_FORWARD(OnChainSelectedDeviceChanged, mChainSelectedDeviceChanged)

#undef LUMBO_SAMPLE_GENERATOR_FORWARD

void TInstrumentSampleGenerator::OnSampleBufferChanged(TObservable* sender, int code) {
  if (!IsSampleGeneratorChangeCode(code)) {
    return;
  }
  // Passed on before the flag is recomputed: a listener that reads mHasSampleData during this call
  // gets the earlier value, while HasSampleData() looks at the samples afresh.
  mSampleBufferChanged.Notify(code);
  if (code == TObservable::kDidChange && !IsLoadingOrUndoing()) {
    mHasSampleData = HasSampleData();
  }
}

// ---- loading and undo

void TInstrumentSampleGenerator::OnBeforeLoading() {
  RecordSelectionsAsTheyAre();
  // Empties the lists so that the defaults made by the constructor do not remain beside the loaded
  // elements.
  mpSamples->Clear();
  mpModulationSets->Clear();
  mpDeviceChains->Clear();
}

void TInstrumentSampleGenerator::OnAfterLoading(bool succeeded) {
  // Runs whether or not loading succeeded, since OnBeforeLoading has emptied the lists in either
  // case.
  RefreshAll();
  RecordSelectionsAsTheyAre();
}

void TInstrumentSampleGenerator::RecordSelectionsAsTheyAre() {
  RecordValueAsItIs(mSelectedSampleIndex);
  RecordValueAsItIs(mSelectedModulationSetIndex);
  RecordValueAsItIs(mSelectedDeviceChainIndex);
}

// However many list changes one undo step made, listeners hear at most one change for each of the
// three selections.
void TInstrumentSampleGenerator::OnEndUndoRedo() { RefreshAll(); }

void TInstrumentSampleGenerator::RefreshAll() {
  RefreshSelectedSample();
  RefreshSelectedModulationSet();
  RefreshSelectedDeviceChain();
  mHasSampleData = HasSampleData();
}

// ---- selection

TSample* TInstrumentSampleGenerator::GetSelectedSample() const { return mpSamples->At(mSelectedSampleIndex.Value()); }

// The index is -1 for an empty list and goes to At unchecked, so this getter relies on At
// accepting it.
TSampleModulationSet* TInstrumentSampleGenerator::GetSelectedModulationSet() const {
  return mpModulationSets->At(mSelectedModulationSetIndex.Value());
}

TSampleFilterDeviceChain* TInstrumentSampleGenerator::GetSelectedDeviceChain() const {
  return mpDeviceChains->At(mSelectedDeviceChainIndex.Value());
}

void TInstrumentSampleGenerator::RefreshSelectedSample() {
  // Compares elements, not indices. If sample 2 is selected and removed, the index stays 2 but now
  // names the sample that followed, and listeners are told; they get the phase after the change
  // only.
  TSample* selected = GetSelectedSample();
  if (AssignIfChanged(mSelectedSampleCache, selected)) {
    mSelectedSampleChanged.Notify(TObservable::kDidChange);
  }
}

void TInstrumentSampleGenerator::RefreshSelectedModulationSet() {
  TSampleModulationSet* selected = GetSelectedModulationSet();
  if (AssignIfChanged(mSelectedModulationSetCache, selected)) {
    mSelectedModulationSetChanged.Notify(TObservable::kDidChange);
  }
}

void TInstrumentSampleGenerator::RefreshSelectedDeviceChain() {
  TSampleFilterDeviceChain* selected = GetSelectedDeviceChain();
  if (AssignIfChanged(mSelectedDeviceChainCache, selected)) {
    mSelectedDeviceChainChanged.Notify(TObservable::kDidChange);
  }
}

void TInstrumentSampleGenerator::SelectSample(int index) {
  // Stored as given, without clamping, so the caller supplies a valid index. The refresh has to
  // follow, as the assignment alone updates neither the cache nor its listeners.
  mSelectedSampleIndex = index;
  RefreshSelectedSample();
}

void TInstrumentSampleGenerator::SelectModulationSet(int index) {
  mSelectedModulationSetIndex = index;
  RefreshSelectedModulationSet();
}

void TInstrumentSampleGenerator::SelectDeviceChain(int index) {
  mSelectedDeviceChainIndex = index;
  RefreshSelectedDeviceChain();
}

// ---- queries

bool TInstrumentSampleGenerator::HasSampleData() const {
  // Stops at the first sample with data, and an empty list gives false. mHasSampleData holds the
  // result of this walk for observers.
  for (int i = 0; i < mpSamples->Count(); ++i) {
    if (mpSamples->At(i)->HasSampleData()) {
      return true;
    }
  }
  return false;
}

bool TInstrumentSampleGenerator::IsSliced() const {
  // Data in any sample satisfies the first test, but the first sample alone decides whether the
  // instrument counts as sliced.
  return HasSampleData() && mpSamples->Count() > 0 && mpSamples->At(0)->IsSliced();
}

TKorvaneInstrument* TInstrumentSampleGenerator::GetInstrument() const { return FindOwningInstrument(this); }

// ---- the playing-sample query

void TInstrumentSampleGenerator::SetPlayingSampleCallback(TPlayingSampleFunction function, void* context) {
  // Function and context change under one lock, so a query cannot call the new function with the
  // old context.
  const TSpinLockGuard guard(&mPlayingSampleLock);
  mPlayingSampleFunction = function;
  mPlayingSampleContext = context;
}

int TInstrumentSampleGenerator::QueryPlayingSample() {
  const TSpinLockGuard guard(&mPlayingSampleLock);
  // The callback runs with the lock held, so it should be short. In return, a call to
  // SetPlayingSampleCallback from another thread waits for a running query, and the former context
  // is out of use once it returns. Without a callback the answer is -1.
  return mPlayingSampleFunction ? mPlayingSampleFunction(mPlayingSampleContext) : -1;
}
