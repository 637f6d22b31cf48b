#include "model/instrument/InstrumentSampleGenerator.h"

#include "document/NamingRules.h"
#include "model/instrument/SampleSplitMap.h"

#include <atomic>

namespace {

TString SampleGeneratorElement(const char16_t* memberName) {
  return MemberNameToElementName(TString(memberName));
}

bool IsChangeCode(int code) { return code == TObservable::kWillChange || code == TObservable::kDidChange; }

std::atomic<int> gSampleGeneratorDefaultDeviceChains{0};
std::atomic<int> gSampleGeneratorDefaultModulationSets{0};

}  // namespace

int TInstrumentSampleGenerator::DefaultModulationSetCount() {
  return gSampleGeneratorDefaultModulationSets.load(std::memory_order_relaxed);
}

int TInstrumentSampleGenerator::DefaultDeviceChainCount() {
  return gSampleGeneratorDefaultDeviceChains.load(std::memory_order_relaxed);
}

void TInstrumentSampleGenerator::SetDefaultCounts(int deviceChains, int modulationSets) {
  gSampleGeneratorDefaultDeviceChains.store(deviceChains, std::memory_order_relaxed);
  gSampleGeneratorDefaultModulationSets.store(modulationSets, std::memory_order_relaxed);
}

TInstrumentSampleGenerator::TInstrumentSampleGenerator()
    : mpSamples(new TDocumentList<TSample>()),
      mpModulationSets(new TDocumentList<TSampleModulationSet>()),
      mpDeviceChains(new TDocumentList<TSampleFilterDeviceChain>()),
      mpSplitMap(std::make_unique<TSampleSplitMap>(this)) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddNodeMember(mpSamples.Get(), SampleGeneratorElement(u"mpSamples"), kSavedAndUndone);
  AddObservableMember(mSelectedSampleIndex, SampleGeneratorElement(u"mSelectedSampleIndex"), kXmlReadWrite);
  AddNodeMember(mpModulationSets.Get(), SampleGeneratorElement(u"mpModulationSets"), kSavedAndUndone);
  AddObservableMember(mSelectedModulationSetIndex, SampleGeneratorElement(u"mSelectedModulationSetIndex"),
                      kXmlReadWrite);
  AddNodeMember(mpDeviceChains.Get(), SampleGeneratorElement(u"mpDeviceChains"), kSavedAndUndone);
  AddObservableMember(mSelectedDeviceChainIndex, SampleGeneratorElement(u"mSelectedDeviceChainIndex"),
                      kXmlReadWrite);
  InitTypeName();
  mpSamples->GetAddedRemovedOrSwappedObservable().AddNotifier(this, &TInstrumentSampleGenerator::OnSampleListChanged);
  mpDeviceChains->AddedObservable().AddNotifier(this, &TInstrumentSampleGenerator::OnDeviceChainListChanged);
  mpDeviceChains->RemovedObservable().AddNotifier(this,
                                                  &TInstrumentSampleGenerator::OnDeviceChainListChanged);
}

TInstrumentSampleGenerator::~TInstrumentSampleGenerator() = default;

// Every sample knows its position in the list, also while the list changes under undo.
void TInstrumentSampleGenerator::OnSampleListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const auto* combined = dynamic_cast<TDocumentListAddedRemovedOrSwappedObservable*>(sender);
  const auto* removed = combined ? dynamic_cast<TDocumentWasRemovedObservable*>(combined->Cause()) : nullptr;
  if (auto* sample = removed ? dynamic_cast<TSample*>(removed->Node()) : nullptr) {
    sample->SetSampleIndex(-1);
  }
  for (int i = 0; i < mpSamples->Count(); ++i) {
    mpSamples->At(i)->SetSampleIndex(i);
  }
}

TSample* TInstrumentSampleGenerator::InsertSample(int index) {
  const TPtr<TSample> sample(new TSample());
  mpSamples->InsertNode(sample.Get(), index);
  if (mSelectedSampleIndex.Value() < 0) {
    mSelectedSampleIndex = 0;
  }
  return sample.Get();
}

void TInstrumentSampleGenerator::SelectSample(int index) { mSelectedSampleIndex = index; }

bool TInstrumentSampleGenerator::HasSampleData() const {
  for (int i = 0; i < mpSamples->Count(); ++i) {
    if (mpSamples->At(i)->HasSampleData()) {
      return true;
    }
  }
  return false;
}

TSampleModulationSet* TInstrumentSampleGenerator::InsertModulationSet(int index) {
  const TPtr<TSampleModulationSet> set(new TSampleModulationSet());
  mpModulationSets->InsertNode(set.Get(), index);
  return set.Get();
}

TSampleFilterDeviceChain* TInstrumentSampleGenerator::InsertDeviceChain(int index) {
  const TPtr<TSampleFilterDeviceChain> chain(new TSampleFilterDeviceChain());
  mpDeviceChains->InsertNode(chain.Get(), index);
  return chain.Get();
}

// Added and removed chains: this generator follows the devices and the selection of each.
void TInstrumentSampleGenerator::OnDeviceChainListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  auto* chain = event ? dynamic_cast<TSampleFilterDeviceChain*>(event->Node()) : nullptr;
  if (!chain) {
    return;
  }
  TObservable& devices = chain->Devices().GetAddedRemovedOrSwappedObservable();
  TObservable& selection = chain->SelectionObservable();
  if (dynamic_cast<TDocumentWasAddedObservable*>(sender)) {
    devices.AddNotifier(this, &TInstrumentSampleGenerator::OnChainDevicesChanged);
    selection.AddNotifier(this, &TInstrumentSampleGenerator::OnChainSelectedDeviceChanged);
    chain->mName.AddNotifier(this, &TInstrumentSampleGenerator::OnChainNameChanged);
  } else {
    devices.RemoveNotifier(this, &TInstrumentSampleGenerator::OnChainDevicesChanged);
    selection.RemoveNotifier(this, &TInstrumentSampleGenerator::OnChainSelectedDeviceChanged);
    chain->mName.RemoveNotifier(this, &TInstrumentSampleGenerator::OnChainNameChanged);
  }
}

void TInstrumentSampleGenerator::OnChainNameChanged(TObservable* sender, int code) {
  if (IsChangeCode(code)) {
    mDeviceChainNameChanged.Notify(code);
  }
}

void TInstrumentSampleGenerator::OnChainDevicesChanged(TObservable* sender, int code) {
  if (IsChangeCode(code)) {
    mChainDevicesChanged.Notify(code);
  }
}

void TInstrumentSampleGenerator::OnChainSelectedDeviceChanged(TObservable* sender, int code) {
  if (IsChangeCode(code)) {
    mChainSelectedDeviceChanged.Notify(code);
  }
}

