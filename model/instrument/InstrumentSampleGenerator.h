#pragma once

// TInstrumentSampleGenerator: the sample side of an instrument: its samples, its sample
// modulation sets, its sample effect chains ("FX chains") and its keyzone split map, with the
// three selection indices the editors follow.
//
// Samples, sets and chains refer to each other by index: every sample names its set and its
// chain, the instrument's macros name devices by (chain type, chain, device), phrases name
// samples, and devices of the chains name samples and sibling chains. Every structural edit of
// the three lists is one undo step with a fixed name and keeps all these indices right: a
// removal first clears what pointed at the removed element, then shifts what lies behind it by
// -1 over an inclusive range; an insertion before existing elements shifts by +1; a swap
// exchanges two indices.
//
// Selections: each index is -1 or valid, and never -1 while its list is not empty. The
// selected-object events fire only when the object selected really changes.
//
// Everything runs on the GUI thread, except the playing-sample query, which the audio side
// installs and clears and any thread may call, each under the query's spin lock.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/threads/SpinLock.h"
#include "base/values/Range.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/modulation/SampleModulationSet.h"

#include <atomic>

class TKorvaneInstrument;

class TInstrumentSampleGenerator : public TDocumentNode {
public:
  // How many modulation sets and effect chains a new generator makes: process-wide values (0
  // and 0 until the plug-in's API start-up sets 1 and 1); an instrument with just these (each
  // at its defaults) counts as untouched. Set during start-up, read on any thread.
  static int DefaultModulationSetCount();
  static int DefaultDeviceChainCount();
  static void SetDefaultCounts(int deviceChains, int modulationSets);

  // The audio side's answer to "which sample plays": a plain function and its context.
  using TPlayingSampleFunction = int (*)(void* context);

  TInstrumentSampleGenerator();
  ~TInstrumentSampleGenerator() override;

  void OnEndUndoRedo() override;
  // The three lists are emptied before a document is read into them. A document read into the
  // generator where it stands, inside a step (an instrument copied over it, its "Init"), replaces
  // the lists within the step but not the selections, whose changes are not recorded: each
  // becomes part of the step as it was before and as it is after the reading, so that undo
  // selects what was selected and redo what the step selected.
  void OnBeforeLoading() override;
  void OnAfterLoading(bool succeeded) override;

  // ---- queries
  // Some sample holds frames.
  bool HasSampleData() const;
  // Turns the sample layer lists of old documents into samples, after loading. No document
  // format this model reads keeps such lists apart from the sample list (the old formats'
  // readers and the upgrades build samples directly), so both lists are always empty here and
  // nothing changes; loaders call it at the place the conversion belongs.
  void ConvertLegacyLayers() {}
  // HasSampleData and the first sample is sliced.
  bool IsSliced() const;
  int GetSampleCount() const { return mpSamples->Count(); }
  int GetModulationSetCount() const { return mpModulationSets->Count(); }
  int GetDeviceChainCount() const { return mpDeviceChains->Count(); }
  // The index must be valid.
  TSample* GetSample(int index) const { return mpSamples->At(index); }
  int GetSelectedSampleIndex() const { return mSelectedSampleIndex.Value(); }
  int GetSelectedModulationSetIndex() const { return mSelectedModulationSetIndex.Value(); }
  int GetSelectedDeviceChainIndex() const { return mSelectedDeviceChainIndex.Value(); }
  // Null for an index outside the list.
  TSample* GetSelectedSample() const;
  TSampleModulationSet* GetSelectedModulationSet() const;
  TSampleFilterDeviceChain* GetSelectedDeviceChain() const;
  int IndexOfModulationSet(const TDocumentNode* set) const { return mpModulationSets->IndexOf(set); }
  int IndexOfDeviceChain(const TDocumentNode* chain) const { return mpDeviceChains->IndexOf(chain); }
  TKorvaneInstrument* GetInstrument() const;

  TDocumentList<TSample>& Samples() const { return *mpSamples; }
  // What one notification of the sample list's GetAddedRemovedOrSwappedObservable tells: the
  // sample inserted or removed and its index, or that two samples swapped (which samples the
  // list holds stays the same), or nothing (a sender without details: the observer brings
  // itself up to date from the whole list). Observers that keep something per sample update
  // just that sample, so that an import of thousands of samples costs each insertion the same.
  struct TSampleListChange {
    enum EKind { kUnknown, kInserted, kRemoved, kSwapped };
    EKind mKind = kUnknown;
    TSample* mSample = nullptr;
    int mIndex = -1;
  };
  static TSampleListChange SampleListChangeOf(TObservable* sender);
  TDocumentList<TSampleModulationSet>& ModulationSets() const { return *mpModulationSets; }
  TDocumentList<TSampleFilterDeviceChain>& DeviceChains() const { return *mpDeviceChains; }
  TSampleSplitMap& SplitMap() const { return *mpSplitMap; }

  // ---- selection (no undo)
  void SelectSample(int index);
  void SelectModulationSet(int index);
  void SelectDeviceChain(int index);

  // ---- samples (undoable)
  // A new sample on the first set and chain; with a drum-kit layout in place (and room for
  // it) a note-on sample re-lays the kit, else its keyzone spans every key and velocity on the
  // layer. adjustReferences shifts what names the samples behind it.
  TSample* InsertSample(int index, bool adjustReferences = false, bool applyDrumkitLayout = false, int layer = 0);
  void DeleteSample(int index, bool notifyRemoval, bool applyDrumkitLayout);
  // The sample takes the place of the one at the index (which is written to a file first, so
  // that undo can bring it back); its set and chain are cleared when they do not exist.
  void ReplaceSample(TSample* sample, int index);
  // The source copied over the target, named with a "#" in front.
  void CopySample(int source, int target);
  void SwapSamples(int first, int second, bool adjustReferences);
  void RemoveAllSamples();
  // The slice markers of a sliced instrument go, with the slices.
  void ClearSlices(bool notifyRemoval);
  // The slices become samples of their own, laid out as a drum kit.
  void RenderSlicesToSamples();
  // Stable sorts by the keyzones' first key / velocity, or by set / chain index.
  void SortSamplesByNoteStart();
  void SortSamplesByVelocityStart();
  void SortSamplesByModulationSet();
  void SortSamplesByDeviceChain();

  // ---- modulation sets (undoable)
  TSampleModulationSet* InsertModulationSet(int index);
  void InsertModulationSetNode(TSampleModulationSet* set, int index);
  void DuplicateModulationSet(int source, int target);
  void DeleteModulationSet(int index);
  void SwapModulationSets(int first, int second);
  void ShiftModulationSetReferences(const TRange<int>& range, int delta);
  // Sets named "Set " and digits are renamed after their position.
  void RenumberModulationSetNames();

  // ---- effect chains (undoable)
  TSampleFilterDeviceChain* InsertDeviceChain(int index);
  void InsertDeviceChainNode(TSampleFilterDeviceChain* chain, int index);
  void DuplicateDeviceChain(int source, int target);
  void DeleteDeviceChain(int index);
  void SwapDeviceChains(int first, int second);
  void ShiftDeviceChainReferences(const TRange<int>& range, int delta);
  void RenumberDeviceChainNames();
  // Sequencer tracks inserted or deleted: chains routed to a track in the range follow it.
  void ShiftDeviceChainRoutings(const TRange<int>& range, int delta);

  // Old documents keep keyzones in the split map's legacy lists: they move into the samples
  // (copying a sample that more than one names) and samples none names go.
  void ConvertLegacySplitMappings();

  // The drum-kit settings of the player preferences (defaults without them).
  struct TDrumkitSettings {
    int mStartNote = 36;
    bool mWhiteKeysOnly = false;
    bool mFirstOctave = false;
  };
  static TDrumkitSettings DrumkitSettings();

  // ---- the playing-sample query, shared with the audio side
  // A null function answers -1.
  void SetPlayingSampleCallback(TPlayingSampleFunction function, void* context);
  int QueryPlayingSample();

  // ---- events: codes 2 and 3 forwarded from the children
  TObservableBaseType<bool>& HasSampleDataObservable() { return mHasSampleData; }
  TObservableBang& SampleNameChangedObservable() { return mSampleNameChanged; }
  TObservableBang& SampleBufferChangedObservable() { return mSampleBufferChanged; }
  TObservableBang& SampleMuteGroupChangedObservable() { return mSampleMuteGroupChanged; }
  TObservableBang& SampleModulationSetChangedObservable() { return mSampleModulationSetChanged; }
  TObservableBang& SampleDeviceChainChangedObservable() { return mSampleDeviceChainChanged; }
  TObservableBang& SelectedSampleChangedObservable() { return mSelectedSampleChanged; }
  TObservableBang& ModulationSetNameChangedObservable() { return mModulationSetNameChanged; }
  TObservableBang& SelectedModulationSetChangedObservable() { return mSelectedModulationSetChanged; }
  TObservableBang& DeviceChainNameChangedObservable() { return mDeviceChainNameChanged; }
  // Devices of one of the chains added, removed or swapped.
  TObservableBang& ChainDevicesChangedObservable() { return mChainDevicesChanged; }
  TObservableBang& ChainSelectedDeviceChangedObservable() { return mChainSelectedDeviceChanged; }
  TObservableBang& SelectedDeviceChainChangedObservable() { return mSelectedDeviceChainChanged; }

  // Set by the audio side when notes of the instrument came from two tracks in quick
  // succession (its direct output can follow only one); not saved. Relaxed: a display hint.
  bool RoutingChangeFlag() const { return mRoutingChangeFlag.load(std::memory_order_relaxed); }
  void SetRoutingChangeFlag(bool set) { mRoutingChangeFlag.store(set, std::memory_order_relaxed); }

  // -1 for none.
  TObservableBaseType<int> mSelectedSampleIndex{-1};
  TObservableBaseType<int> mSelectedModulationSetIndex{-1};
  TObservableBaseType<int> mSelectedDeviceChainIndex{-1};
  TObservableEnum<TInstrumentTypes::TSampleKeyZoneOverlappingMode> mKeyzoneOverlappingMode{
      TInstrumentTypes::kSampleKeyZoneOverlappingPlayAll};

private:
  std::atomic<bool> mRoutingChangeFlag{false};
  void OnSampleListChanged(TObservable* sender, int code);
  void OnModulationSetListChanged(TObservable* sender, int code);
  void OnDeviceChainListChanged(TObservable* sender, int code);
  void WatchSample(TSample& sample, bool watch);
  void WatchModulationSet(TSampleModulationSet& set, bool watch);
  void WatchDeviceChain(TSampleFilterDeviceChain& chain, bool watch);
  void OnSampleNameChanged(TObservable* sender, int code);
  void OnSampleBufferChanged(TObservable* sender, int code);
  void OnSampleMuteGroupChanged(TObservable* sender, int code);
  void OnSampleModulationSetChanged(TObservable* sender, int code);
  void OnSampleDeviceChainChanged(TObservable* sender, int code);
  void OnModulationSetNameChanged(TObservable* sender, int code);
  void OnChainDevicesChanged(TObservable* sender, int code);
  void OnChainSelectedDeviceChanged(TObservable* sender, int code);
  void OnChainNameChanged(TObservable* sender, int code);
  // The caches follow the indices; each event fires only when its object changed.
  void RefreshSelectedSample();
  void RefreshSelectedModulationSet();
  void RefreshSelectedDeviceChain();
  void RefreshAll();
  void RecordSelectionsAsTheyAre();
  bool IsLoadingOrUndoing() const { return IsLoading() || IsInUndoRedo(); }

  // The instrument's name goes when neither samples nor a plug-in are left.
  void ClearNameWhenEmpty();
  // Calls the hook on every device of every effect chain.
  template <class THook>
  void ForEveryChainDevice(THook hook);
  template <class TKey>
  void BubbleSortSamples(TKey key);

  TPtr<TDocumentList<TSample>> mpSamples;
  TPtr<TDocumentList<TSampleModulationSet>> mpModulationSets;
  TPtr<TDocumentList<TSampleFilterDeviceChain>> mpDeviceChains;
  TPtr<TSampleSplitMap> mpSplitMap;

  TObservableBaseType<bool> mHasSampleData{false};
  TObservableBang mSampleNameChanged;
  TObservableBang mSampleBufferChanged;
  TObservableBang mSampleMuteGroupChanged;
  TObservableBang mSampleModulationSetChanged;
  TObservableBang mSampleDeviceChainChanged;
  TObservableBang mSelectedSampleChanged;
  TObservableBang mModulationSetNameChanged;
  TObservableBang mSelectedModulationSetChanged;
  TObservableBang mDeviceChainNameChanged;
  TObservableBang mChainDevicesChanged;
  TObservableBang mChainSelectedDeviceChanged;
  TObservableBang mSelectedDeviceChainChanged;

  TWeakPtr<TSample> mSelectedSampleCache;
  TWeakPtr<TSampleModulationSet> mSelectedModulationSetCache;
  TWeakPtr<TSampleFilterDeviceChain> mSelectedDeviceChainCache;

  TSpinLock mPlayingSampleLock;
  TPlayingSampleFunction mPlayingSampleFunction = nullptr;
  void* mPlayingSampleContext = nullptr;
};

template <class THook>
void TInstrumentSampleGenerator::ForEveryChainDevice(THook hook) {
  for (int chain = 0; chain < mpDeviceChains->Count(); ++chain) {
    TSampleFilterDeviceChain* deviceChain = mpDeviceChains->At(chain);
    for (int device = 0; device < deviceChain->DeviceCount(); ++device) {
      hook(*deviceChain->GetDevice(device));
    }
  }
}

// The sample generator above the node (its nearest ancestor of that class), or null.
TInstrumentSampleGenerator* GetOwningSampleGenerator(const TDocumentNode* node);
// The chain's index in its generator's effect chains; -1 outside one.
int GetSampleFxChainIndex(const TSampleFilterDeviceChain* chain);
