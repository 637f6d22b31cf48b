#pragma once

// TInstrumentPluginGenerator: the plug-in an instrument plays. This form holds the
// instrument's own plug-in slot, the plug-in effect alias, the routings of the plug-in's
// outputs to tracks and the instrument index the song keeps; their track indices follow the
// song's track operations.

#include "base/core/Ptr.h"
#include "base/threads/SpinLock.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/DocumentSlot.h"
#include "document/ObservableValue.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentPluginFxAlias.h"
#include "model/instrument/InstrumentPluginRouting.h"

#include <atomic>

class TInstrumentPluginGenerator : public TDocumentNode {
public:
  TInstrumentPluginGenerator();
  ~TInstrumentPluginGenerator() override;

  // The plug-in device the instrument plays: the one in its own slot, or null.
  TAudioPluginDevice* GetEffectivePluginDevice() const { return mpPluginDevice->Node(); }
  TDocumentSlot<TAudioPluginDevice>& PluginDevice() const { return *mpPluginDevice; }
  TDocumentList<TInstrumentPluginRouting>& OutputRoutings() const { return *mpOutputRoutings; }

  // The owning instrument's index in the song; -3 until the song sets it.
  int InstrumentIndex() const { return mInstrumentIndex; }
  void SetInstrumentIndex(int index) { mInstrumentIndex = index; }

  // Adds delta to mAliasInstrumentIndex and mMidiOutputRoutingIndex where they lie in
  // [first, last].
  void ShiftInstrumentReferences(int first, int last, int delta);
  // Adds delta to the routings' assigned tracks and to the effect alias's track where they lie
  // in [first, last]; the alias is refreshed when it moved.
  void ShiftTrackReferences(int first, int last, int delta);
  // Moves the alias's device by delta when it is on the track and inside [first, last].
  void ShiftFxAliasDevice(int track, int first, int last, int delta);
  // The undoable step "Release Plugin FX Alias": the alias is unset.
  void ReleaseFxAlias();
  // The undoable step "Release Plugin Instrument Alias": no instrument alias.
  void ReleaseInstrumentAlias();
  // The undoable step "Release Plugin": the instruments that play this one's plug-in release
  // their alias, then the own plug-in slot is emptied; nothing when it is empty.
  void ReleasePlugin();
  // Resolves the aliased device again after mAliasFxIndices was written directly. Nothing to
  // resolve yet: this form plays its own plug-in only.
  void RefreshFxAlias() {}

  // ---- what the audio side tells (any thread)
  // Set while notes from more than one track drive the plug-in; not saved.
  bool HasTrackConflict() const { return mTrackConflict.load(std::memory_order_relaxed); }
  void SetTrackConflict(bool conflict) { mTrackConflict.store(conflict, std::memory_order_relaxed); }
  // The track the playing instrument sends its plug-in's output to, answered by the audio side
  // that registered the query (-1 without one). The query is replaced under the spin lock; it
  // only reads values.
  using TTrackQuery = int (*)(const void* context);
  void SetTrackQuery(TTrackQuery query, const void* context);
  int QueryTrack() const;

  TObservableBaseType<TInstrumentPluginFxAlias> mAliasFxIndices;
  // The instrument whose plug-in this one plays, and the one that receives the plug-in's MIDI
  // output; -1 for none.
  TObservableBaseType<int> mAliasInstrumentIndex{-1};
  TObservableBaseType<int> mMidiOutputRoutingIndex{-1};

private:
  TPtr<TDocumentSlot<TAudioPluginDevice>> mpPluginDevice;
  TPtr<TDocumentList<TInstrumentPluginRouting>> mpOutputRoutings;
  int mInstrumentIndex = -3;
  std::atomic<bool> mTrackConflict{false};
  mutable TSpinLock mQueryLock;
  TTrackQuery mpTrackQuery = nullptr;
  const void* mpTrackQueryContext = nullptr;
};
