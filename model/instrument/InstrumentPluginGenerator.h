#pragma once

// TInstrumentPluginGenerator: the plug-in an instrument plays and the settings its notes reach
// it with. The instrument plays the plug-in device of its own slot, or instead the plug-in of
// another instrument (the instrument alias, which wins over everything) or a plug-in device
// in a track's chain (the FX alias, which wins over the own slot). One output routing per
// output bus of the plug-in says whether the bus is active and which track it plays into.
// The generator keeps the instrument's name in step with the plug-in while the name still
// looks generated, and its alias indices in step with the song's instruments, tracks and
// track chains.
//
// Threads: a GUI document. The audio-side generator writes only the suspended flag and the
// two query hooks; it replaces the hooks under the generator's spin lock.
//
// The members that read instruments (the alias walks, the instrument's name and owner info, the
// watch of that name) are defined in InstrumentPluginGeneratorInstruments.cpp, so that the
// generator's own source does not include the instrument that holds it.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/threads/SpinLock.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/DocumentSlot.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/instrument/InstrumentPluginFxAlias.h"
#include "model/instrument/InstrumentPluginRouting.h"

#include <atomic>
#include <cstdint>
#include <utility>

class TAudioPluginDevice;
class TKorvaneInstrument;
class TSongContext;

// Carries the plug-in device that entered or leaves the generator's slot.
class TInstrumentPluginAssignedObservable : public TObservableOneShotBang {
public:
  TInstrumentPluginAssignedObservable() = default;
  explicit TInstrumentPluginAssignedObservable(TAudioPluginDevice* device);
  ~TInstrumentPluginAssignedObservable() override;
  TAudioPluginDevice* Device() const;

private:
  TPtr<TAudioPluginDevice> mDevice;
};

class TInstrumentPluginRemovedObservable : public TInstrumentPluginAssignedObservable {
public:
  using TInstrumentPluginAssignedObservable::TInstrumentPluginAssignedObservable;
};

// A query the audio side answers for the document side: a function and three words it is
// called with. The empty form answers -1 (no track, no level).
template <class TResult>
struct TInstrumentPluginQuery {
  using TFunction = TResult (*)(uintptr_t first, uintptr_t second, uintptr_t third);
  TFunction mFunction = nullptr;
  uintptr_t mWords[3] = {};

  TResult operator()() const { return mFunction ? mFunction(mWords[0], mWords[1], mWords[2]) : TResult(-1); }
};

class TInstrumentPluginGenerator : public TDocumentNode {
public:
  // An inclusive range of indices (first, last).
  using TIndexRange = std::pair<int, int>;

  TInstrumentPluginGenerator();
  ~TInstrumentPluginGenerator() override;

  // ---- what the instrument plays
  // The device the instrument plays, following instrument aliases (a walk that returns to a
  // generator it visited ends with none) and the FX alias; none when an index points nowhere.
  TAudioPluginDevice* GetEffectivePluginDevice() const;
  // That device holds an opened plug-in: the instrument plays through it. A device kept without
  // an instance (from an instrument saved where plug-in hosting was on) renders nothing: the
  // instrument sounds and takes its MIDI as without it.
  bool PlaysHostedPlugin() const;
  // The suspended flag of the generator the instrument-alias walk ends at.
  TObservableBaseType<bool>& GetEffectiveSuspendedFlag();
  TDocumentSlot<TAudioPluginDevice>& PluginDevice() const { return *mpPluginDevice; }
  TDocumentList<TInstrumentPluginRouting>& OutputRoutings() const { return *mpOutputRoutings; }
  bool HasInstrumentAlias() const { return mAliasInstrumentIndex.Value() != -1; }
  bool HasFxAlias() const { return mAliasFxIndices.Value().IsSet(); }

  // The owning instrument's index in the song; -3 until the song sets it, negative for
  // instruments the song keeps outside its list.
  int InstrumentIndex() const { return mInstrumentIndex; }
  void SetInstrumentIndex(int index) { mInstrumentIndex = index; }

  // ---- undoable operations
  // "Assign Plugin": the device goes into the own slot, the instrument alias is dropped.
  void AssignPlugin(TAudioPluginDevice* device);
  // "Release Plugin": the instruments that play this one's plug-in release their alias, the
  // slot is emptied, one default routing remains; nothing when the slot is empty.
  void ReleasePlugin();
  // "Release Plugin Instrument Alias" / "Release Plugin FX Alias".
  void ReleaseInstrumentAlias();
  void ReleaseFxAlias();

  // ---- what the audio side tells (any thread)
  // Set while notes from more than one track drive the plug-in; not saved.
  bool HasTrackConflict() const { return mTrackConflict.load(std::memory_order_relaxed); }
  void SetTrackConflict(bool conflict) { mTrackConflict.store(conflict, std::memory_order_relaxed); }

  // ---- index upkeep, called by the song and the track chains; removals are reported
  // before the indices behind them are shifted.
  void OnInstrumentsShifted(TIndexRange range, int delta);
  void OnTracksShifted(TIndexRange range, int delta);
  void OnTrackDevicesShifted(int track, TIndexRange range, int delta);

  // ---- name and owner upkeep
  void UpdateInstrumentName();
  void RenumberInstrumentAliasName();
  void RenumberFxAliasName();
  // One routing per output bus of the own plug-in, with generated names and bus activation.
  void UpdateOutputRoutings();
  // Tells the own plug-in which instrument owns it.
  void UpdateOwnerInfo();

  // ---- events
  TInstrumentPluginAssignedObservable& AssignedObservable() { return mAssigned; }
  TInstrumentPluginRemovedObservable& RemovedObservable() { return mRemoved; }
  // Codes 2 and 3 around a change of a routing's mEnabled or mAutoAssign.
  TObservableBang& RoutingChangedObservable() { return mRoutingChanged; }
  // Codes 2 and 3 around a change of either alias or of the slot.
  TObservableBang& EffectivePluginChangedObservable() { return mEffectivePluginChanged; }

  // Set and cleared by the audio side while the plug-in is auto-suspended.
  TObservableBaseType<bool>& SuspendedFlag() { return mSuspended; }

  // ---- the audio side's query hooks, replaced under the spin lock; the hooks only read values
  // The owner is the audio-side object answering; clearing takes away only its own hooks, so an
  // audio side that goes after a newer one was made leaves the newer one's in place.
  void SetQueryHooks(const void* owner, const TInstrumentPluginQuery<float>& levelQuery,
                     const TInstrumentPluginQuery<int>& trackQuery);
  void ClearQueryHooks(const void* owner);
  // Answered under the spin lock, so a hook being replaced is never called half-way. The level
  // of the playing plug-in's output (engine scale), -1 while it does not play; the track the
  // instrument sends its plug-in's output to, -1 for none. Both -1 without an audio side.
  float QueryLevel() const;
  int QueryTrack() const;

  // ---- document hooks
  void OnAfterLoading(bool succeeded) override;
  void OnAttached() override;
  void OnWillDetach() override;

  TObservableBaseType<char> mChannel{0};
  TObservableBaseType<int> mTranspose{0};
  // Linear output gain.
  TObservableBaseType<float> mVolume{1.0f};
  // The instrument that receives the plug-in's MIDI output; -1 for none.
  TObservableBaseType<int> mMidiOutputRoutingIndex{-1};
  TObservableBaseType<bool> mAutoSuspend{true};
  // The instrument whose plug-in this one plays; -1 for none.
  TObservableBaseType<int> mAliasInstrumentIndex{-1};
  TObservableBaseType<TInstrumentPluginFxAlias> mAliasFxIndices;

private:
  TSongContext* Song() const;
  TKorvaneInstrument* Instrument() const;
  // The generator the instrument-alias walk ends at; null when it leads nowhere.
  const TInstrumentPluginGenerator* AliasWalkEnd() const;
  // The own device, when the generator plays neither alias and the device holds an instance.
  TAudioPluginDevice* OwnDeviceWithInstance() const;
  void ApplyReleaseNameRule();
  void SetInstrumentName(const TString& name);
  // Ends the watch of the observed instrument's name.
  void StopWatchingInstrumentName();
  // Releases the instrument aliases of the song's other instruments that play this one.
  void ReleaseAliasesOfThis();
  void ResetToOneRouting();

  void OnSlotElementAdded(TObservable* sender, int code);
  void OnSlotElementRemoved(TObservable* sender, int code);
  void OnRoutingAdded(TObservable* sender, int code);
  void OnRoutingRemoved(TObservable* sender, int code);
  void OnRoutingEnabledChanged(TObservable* sender, int code);
  void OnRoutingAutoAssignChanged(TObservable* sender, int code);
  void OnEffectiveSourceChanged(TObservable* sender, int code);
  void OnDeviceActiveProgramChanged();
  void FollowDevicePluginInstance();
  void OnDevicePluginEvent();
  void ObserveDevice(TAudioPluginDevice& device, bool observe);
  void ObserveRouting(TInstrumentPluginRouting& routing, bool observe);

  TInstrumentPluginAssignedObservable mAssigned;
  TInstrumentPluginRemovedObservable mRemoved;
  TPtr<TDocumentList<TInstrumentPluginRouting>> mpOutputRoutings;
  TPtr<TDocumentSlot<TAudioPluginDevice>> mpPluginDevice;
  TObservableBang mRoutingChanged;
  TObservableBang mEffectivePluginChanged;
  TObservableBaseType<bool> mSuspended{false};
  int mInstrumentIndex = -3;
  std::atomic<bool> mTrackConflict{false};
  // The instrument whose name is observed; none while detached.
  TWeakPtr<TKorvaneInstrument> mObservedInstrument;
  mutable TSpinLock mQueryLock;
  const void* mpQueryOwner = nullptr;
  TInstrumentPluginQuery<float> mLevelQuery;
  TInstrumentPluginQuery<int> mTrackQuery;
};
