#pragma once

// TInstrumentSampleGenerator: the instrument's samples, modulation sets and effect chains,
// each list with its selection. This form holds the lists, the three selection indices and
// the events the song follows; the selected objects are read from the indices (an index
// outside its list selects nothing).
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/instrument/InstrumentTypes.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/phrase/SampleModulationSet.h"

#include <memory>

class TSampleSplitMap;

class TInstrumentSampleGenerator : public TDocumentNode {
public:
  // How many modulation sets and effect chains an instrument has by default: process-wide
  // values (0 and 0 until the plug-in's API start-up sets 1 and 1); an instrument whose numbers
  // differ from them is not empty. Set during start-up, read on any thread.
  static int DefaultModulationSetCount();
  static int DefaultDeviceChainCount();
  static void SetDefaultCounts(int deviceChains, int modulationSets);

  TInstrumentSampleGenerator();
  ~TInstrumentSampleGenerator() override;

  // Inserts a new empty sample at the index (clamped into the list); the first sample of an
  // empty list becomes the selected one.
  TSample* InsertSample(int index);
  // Insert a new modulation set or sample effect chain at the index (clamped into the list).
  TSampleModulationSet* InsertModulationSet(int index);
  TSampleFilterDeviceChain* InsertDeviceChain(int index);
  void SelectSample(int index);

  TSample* GetSelectedSample() const { return mpSamples->At(mSelectedSampleIndex.Value()); }
  TSampleModulationSet* GetSelectedModulationSet() const {
    return mpModulationSets->At(mSelectedModulationSetIndex.Value());
  }
  TSampleFilterDeviceChain* GetSelectedDeviceChain() const {
    return mpDeviceChains->At(mSelectedDeviceChainIndex.Value());
  }
  // Whether any sample holds data.
  bool HasSampleData() const;

  TDocumentList<TSample>& Samples() const { return *mpSamples; }
  TDocumentList<TSampleModulationSet>& ModulationSets() const { return *mpModulationSets; }
  TDocumentList<TSampleFilterDeviceChain>& DeviceChains() const { return *mpDeviceChains; }
  // The keyzones of all samples as a whole.
  TSampleSplitMap& SplitMap() const { return *mpSplitMap; }

  // Codes 2 and 3 when devices of one of the chains were added, removed or swapped, and when
  // the selected device of one of the chains changes.
  TObservableBang& ChainDevicesChangedObservable() { return mChainDevicesChanged; }
  TObservableBang& ChainSelectedDeviceChangedObservable() { return mChainSelectedDeviceChanged; }
  // Codes 2 and 3 forwarded from any chain's mName.
  TObservableBang& DeviceChainNameChangedObservable() { return mDeviceChainNameChanged; }

  // -1 for none.
  TObservableBaseType<int> mSelectedSampleIndex{-1};
  TObservableBaseType<int> mSelectedModulationSetIndex{-1};
  TObservableBaseType<int> mSelectedDeviceChainIndex{-1};
  // How overlapping keyzones play. Not saved yet.
  TObservableEnum<TInstrumentTypes::TSampleKeyZoneOverlappingMode> mKeyzoneOverlappingMode{
      TInstrumentTypes::kSampleKeyZoneOverlappingPlayAll};

private:
  void OnSampleListChanged(TObservable* sender, int code);
  void OnDeviceChainListChanged(TObservable* sender, int code);
  void OnChainDevicesChanged(TObservable* sender, int code);
  void OnChainSelectedDeviceChanged(TObservable* sender, int code);
  void OnChainNameChanged(TObservable* sender, int code);

  TPtr<TDocumentList<TSample>> mpSamples;
  TPtr<TDocumentList<TSampleModulationSet>> mpModulationSets;
  TPtr<TDocumentList<TSampleFilterDeviceChain>> mpDeviceChains;
  std::unique_ptr<TSampleSplitMap> mpSplitMap;
  TObservableBang mChainDevicesChanged;
  TObservableBang mChainSelectedDeviceChanged;
  TObservableBang mDeviceChainNameChanged;
};

// The sample generator above the node (its nearest ancestor of that class), or null.
TInstrumentSampleGenerator* GetOwningSampleGenerator(const TDocumentNode* node);
// The chain's index in its generator's effect chains; -1 outside one.
int GetSampleFxChainIndex(const TSampleFilterDeviceChain* chain);
