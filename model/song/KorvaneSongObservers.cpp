// What the song follows: its track and instrument lists, the tracks, chains and instruments
// in them, the player preferences and the device layer; and the selection trackers that turn
// all of it into the song's bangs.

#include "model/song/KorvaneSong.h"

#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>

namespace {

// Attaches the song to tracks and instruments as they enter the lists, detaches it as they leave,
// renumbers both lists and keeps the selection in range. Some handlers pass both change codes
// straight to a bang, while the update methods compare the selected object with the remembered one
// and act when it differs. The remembered objects are needed because a different object can move
// to an unchanged index. The list handlers therefore settle the indices first and update the
// trackers afterwards.
bool IsSongChangeCode(int code) {
  return code == TObservable::kWillChange || code == TObservable::kDidChange;
}

// The node that a list event added or removed, as a T; null for any other event.
template <class T, class TEvent>
T* NodeOfListEvent(TObservable* sender) {
  // A null sender, another kind of event and a node of another type all end in null, so a handler
  // can try the added and then the removed event and do neither for a swap.
  const auto* event = dynamic_cast<TEvent*>(sender);
  return event ? dynamic_cast<T*>(event->Node()) : nullptr;
}

}  // namespace

// ---- the notifiers on tracks and instruments

template <TObservableBang TKorvaneSong::*kBang>
void TKorvaneSong::ForwardTo(TObservable* sender, int code) {
  // The template argument picks the bang, so one body serves several. Followers hear both the
  // coming and the completed change; other codes stop here.
  if (IsSongChangeCode(code)) {
    (this->*kBang).Notify(code);
  }
}

// Built afresh for attaching and again for detaching, so both calls must give equal entries for
// the same track. An entry that depended on state that changes in between would not be found for
// removal. A new entry here takes effect in both directions.
std::vector<TKorvaneSong::TSongNotifier> TKorvaneSong::TrackNotifiers(TSequencerTrack& track) {
  TTrackFilterDeviceChain& chain = track.FilterDevices();
  return {
      {&chain.Devices().GetAddedRemovedOrSwappedObservable(),
       TObservable::Bind(this, &TKorvaneSong::OnTrackChainDevicesChanged)},
      {&chain.SelectionObservable(),
       TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedTrackDevice>(this)},
      {&track.mNumberOfVisibleNoteColumns,
       TObservable::BindDidChange<&TKorvaneSong::ClampSelectedColumnIndex>(this)},
      {&track.mNumberOfVisibleEffectColumns,
       TObservable::BindDidChange<&TKorvaneSong::ClampSelectedColumnIndex>(this)},
      {&track.mName, TObservable::Bind(this, &TKorvaneSong::ForwardTo<&TKorvaneSong::mTrackNameChanged>)},
      {&track.mVisible,
       TObservable::Bind(this, &TKorvaneSong::ForwardTo<&TKorvaneSong::mTrackVisibilityChanged>)},
      {&track.mGroupNestingLevel,
       TObservable::Bind(this, &TKorvaneSong::ForwardTo<&TKorvaneSong::mTrackGroupNestingChanged>)},
  };
}

// Follows the same rule as TrackNotifiers. Samples, modulation sets and device chains are watched
// through both their list and their selected index, since either can change the selected object:
// removing sample 1 while index 2 is selected can leave the index at 2 with a different sample
// there.
std::vector<TKorvaneSong::TSongNotifier> TKorvaneSong::InstrumentNotifiers(TKorvaneInstrument& instrument) {
  TInstrumentSampleGenerator& samples = instrument.SampleGenerator();
  return {
      {&instrument.MidiInputProperties().ChangedObservable(),
       TObservable::BindDidChange<&TKorvaneSong::RebuildMidiInputRouting>(this)},
      {&instrument.PhraseGenerator().SelectedPhraseObservable(),
       TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedPhrase>(this)},
      {&samples.Samples().GetAddedRemovedOrSwappedObservable(),
       TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedSample>(this)},
      {&samples.mSelectedSampleIndex, TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedSample>(this)},
      {&samples.ModulationSets().GetAddedRemovedOrSwappedObservable(),
       TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedModulationSet>(this)},
      {&samples.mSelectedModulationSetIndex,
       TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedModulationSet>(this)},
      {&samples.DeviceChains().GetAddedRemovedOrSwappedObservable(),
       TObservable::Bind(this, &TKorvaneSong::OnSampleDeviceChainsChanged)},
      {&samples.mSelectedDeviceChainIndex,
       TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedSampleChainAndDevice>(this)},
      {&samples.ChainDevicesChangedObservable(),
       TObservable::Bind(this, &TKorvaneSong::OnSampleChainDevicesChanged)},
      {&samples.ChainSelectedDeviceChangedObservable(),
       TObservable::BindDidChange<&TKorvaneSong::UpdateSelectedSampleDevice>(this)},
      {&instrument.mName,
       TObservable::Bind(this, &TKorvaneSong::ForwardTo<&TKorvaneSong::mInstrumentNameChanged>)},
      {&instrument.MidiGenerator().mDeviceName,
       TObservable::Bind(this, &TKorvaneSong::ForwardTo<&TKorvaneSong::mInstrumentMidiGeneratorChanged>)},
  };
}

void TKorvaneSong::AttachTrackObservers(TSequencerTrack& track) {
  for (const TSongNotifier& notifier : TrackNotifiers(track)) {
    notifier.mObservable->AddNotifier(notifier.mNotifier);
  }
  const bool isMaster = track.TrackKind() == TSequencerTrack::kTrackKindMaster;
  // The song's master track reference is taken from whichever master track enters the list, and is
  // left alone when it already points there.
  if (isMaster && mMasterTrack.Get() != &track) {
    mMasterTrack = &track;
  }
  // A track that joins while another is soloed has to be silenced like the rest, so it takes the
  // last soloed-out mode. The master track is exempt.
  if (!isMaster && HasSoloedTrack()) {
    track.SetSoloedOutState(mLastSoloedOutMode.Value());
  }
}

void TKorvaneSong::DetachTrackObservers(TSequencerTrack& track) {
  for (const TSongNotifier& notifier : TrackNotifiers(track)) {
    notifier.mObservable->RemoveNotifier(notifier.mNotifier);
  }
}

void TKorvaneSong::AttachInstrumentObservers(TKorvaneInstrument& instrument) {
  for (const TSongNotifier& notifier : InstrumentNotifiers(instrument)) {
    notifier.mObservable->AddNotifier(notifier.mNotifier);
  }
}

void TKorvaneSong::DetachInstrumentObservers(TKorvaneInstrument& instrument) {
  for (const TSongNotifier& notifier : InstrumentNotifiers(instrument)) {
    notifier.mObservable->RemoveNotifier(notifier.mNotifier);
  }
}

// ---- the two lists

void TKorvaneSong::OnTrackListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Observers are attached or detached before the renumbering and the selection work below.
  if (TSequencerTrack* added = NodeOfListEvent<TSequencerTrack, TDocumentWasAddedObservable>(sender)) {
    AttachTrackObservers(*added);
  } else if (TSequencerTrack* removed =
                 NodeOfListEvent<TSequencerTrack, TDocumentWasRemovedObservable>(sender)) {
    DetachTrackObservers(*removed);
  }
  // The tracks before the changed place keep their indices: appending many tracks renumbers
  // each new one alone, not the whole list per track.
  int changed = 0;
  // An event without a known position leaves changed at 0 and renumbers the whole list. A track
  // added at 5 renumbers from 5, and a swap of 2 and 6 renumbers from 2.
  if (const auto* element = dynamic_cast<const TDocumentListElementEvent*>(sender)) {
    changed = element->Index();
  } else if (const auto* swap = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender)) {
    changed = std::min(swap->FirstIndex(), swap->SecondIndex());
  }
  const int count = mpTracks->Count();
  for (int i = std::max(changed, 0); i < count; ++i) {
    mpTracks->At(i)->SetTrackIndex(i);
  }
  // Without tracks there is nothing to select, so the selection, the trackers and the MIDI routing
  // are left as they are.
  if (count == 0) {
    return;
  }
  // The range comes before the visibility test, which needs a selected track: with 4 tracks left,
  // a selection of 6 becomes 3, and if track 3 is hidden the selection moves on to a visible one.
  if (mSelectedTrackIndex.Value() >= count) {
    mSelectedTrackIndex = count - 1;
  }
  if (const TSequencerTrack* selected = SelectedTrack(); selected && !selected->mVisible.Value()) {
    mSelectedTrackIndex = NextVisibleTrackIndex(mSelectedTrackIndex.Value());
  }
  // Runs even when the index did not change: a track inserted at 0 puts another track at selected
  // index 3. UpdateSelectedTrack clamps the column itself only when the track differs, so the
  // clamp below also covers an unchanged track.
  UpdateSelectedTrack();
  UpdateSelectedTrackDevice();
  ClampSelectedColumnIndex();
  RebuildMidiInputRouting();
}

void TKorvaneSong::OnInstrumentListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TKorvaneInstrument* added = NodeOfListEvent<TKorvaneInstrument, TDocumentWasAddedObservable>(sender)) {
    AttachInstrumentObservers(*added);
  } else if (TKorvaneInstrument* removed =
                 NodeOfListEvent<TKorvaneInstrument, TDocumentWasRemovedObservable>(sender)) {
    DetachInstrumentObservers(*removed);
  }
  const int count = mpInstruments->Count();
  // The whole list is renumbered on any change, unlike the tracks. The plug-in generator keeps an
  // index of its own, which is set only when it differs.
  for (int i = 0; i < count; ++i) {
    TKorvaneInstrument* instrument = mpInstruments->At(i);
    instrument->SetInstrumentIndex(i);
    if (instrument->PluginGenerator().InstrumentIndex() != i) {
      instrument->PluginGenerator().SetInstrumentIndex(i);
    }
  }
  // The index has to be valid before the trackers look up the selected instrument. With an empty
  // list it is not touched.
  if (count > 0 && mSelectedInstrumentIndex.Value() >= count) {
    mSelectedInstrumentIndex = count - 1;
  }
  UpdateInstrumentSelectionTrackers();
  // Routing entries store the instrument's position, so they are rebuilt after the renumbering;
  // otherwise input could reach the instrument that now has the old number.
  RebuildMidiInputRouting();
}

// ---- what tracks, chains and instruments tell

void TKorvaneSong::OnTrackChainDevicesChanged(TObservable* sender, int code) {
  if (!IsSongChangeCode(code)) {
    return;
  }
  // Followers of the device list are told before the selected device is looked up again. The
  // lookup waits for the completed change, as the announcement comes while the old devices still
  // stand.
  mTrackDevicesChanged.Notify(code);
  if (code == TObservable::kDidChange) {
    UpdateSelectedTrackDevice();
  }
}

void TKorvaneSong::OnSampleDeviceChainsChanged(TObservable* sender, int code) {
  if (!IsSongChangeCode(code)) {
    return;
  }
  mSampleDeviceChainsChanged.Notify(code);
  if (code == TObservable::kDidChange) {
    UpdateSelectedSampleChainAndDevice();
  }
}

void TKorvaneSong::UpdateSelectedSampleChainAndDevice() {
  // The chain goes first because the selected device is read from the selected chain, so followers
  // learn of a new chain before its device.
  UpdateSelectedSampleDeviceChain();
  UpdateSelectedSampleDevice();
}

void TKorvaneSong::OnSampleChainDevicesChanged(TObservable* sender, int code) {
  if (!IsSongChangeCode(code)) {
    return;
  }
  mSampleDevicesChanged.Notify(code);
  if (code == TObservable::kDidChange) {
    UpdateSelectedSampleDevice();
  }
}

// ---- preferences and devices

void TKorvaneSong::OnPrehearSampleVolumeChanged(TObservable* sender, int code) {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (code != TObservable::kDidChange || !prefs) {
    return;
  }
  // Must be a named variable declared before the setter: the scope then lasts to the end of the
  // method and covers the change, whereas an unnamed temporary would end at once.
  const TInternalChangeScope unrecorded(this);
  SetPrehearSampleVolume(prefs->mPrehearSampleVolume.Value());
}

void TKorvaneSong::OnRealSoloModeChanged(TObservable* sender, int code) {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // Solo and mute states are cleared on the announcement, while the old mode still applies. Once
  // the new mode is in place, the selected track is soloed again if the preference asks for it.
  if (code == TObservable::kWillChange) {
    UnsoloAllTracks();
    UnmuteAllTracks();
  } else if (code == TObservable::kDidChange && prefs && prefs->mAutoSoloSelectedTrack.Value()) {
    SetTrackSoloed(mSelectedTrackIndex.Value(), true);
  }
}

void TKorvaneSong::OnAudioOutputsChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    ClampTrackOutputRoutings();
  }
}

// ---- selection trackers

namespace {

// Points the tracker at the current object when it is another one, and then notifies the bang
// (not for null when only objects count). True when the tracked object changed.
template <class T>
bool TrackSelection(TWeakPtr<T>& tracked, T* current, TObservableBang& bang, bool notifyNull) {
  // The same object again, or null again, sends no bang, so callers may run this after any change
  // that might concern the selection.
  if (tracked.Get() == current) {
    return false;
  }
  // Stored before the bang, so a follower that reads the tracker sees the new object, and one that
  // causes another update with the same selection ends at the test above.
  tracked = current;
  // A null that is not to be notified is still stored and still answers true, so the caller's
  // follow-up work runs.
  if (current || notifyNull) {
    bang.Notify(TObservable::kDidChange);
  }
  return true;
}

}  // namespace

void TKorvaneSong::UpdateSelectedTrack() {
  // Another track may show fewer columns, so the selected column is brought into range when the
  // track changes.
  if (TrackSelection(mSelectedTrack, SelectedTrack(), mSelectedTrackChanged, false)) {
    ClampSelectedColumnIndex();
  }
}

void TKorvaneSong::UpdateSelectedTrackDevice() {
  // Without a selected track the device is null, and this is notified so that followers can let go
  // of the old device. Links are highlighted anew only when the device differs.
  const TSequencerTrack* track = SelectedTrack();
  TFilterDevice* device = track ? track->FilterDevices().GetSelectedDevice() : nullptr;
  if (TrackSelection(mSelectedTrackDevice, device, mSelectedTrackDeviceChanged, true)) {
    HighlightTrackChainLinks();
  }
}

void TKorvaneSong::UpdateSelectedInstrument() {
  TrackSelection(mSelectedInstrument, SelectedInstrument(), mSelectedInstrumentChanged, false);
}

void TKorvaneSong::UpdateSelectedPhrase() {
  TrackSelection(mSelectedPhrase, SelectedPhrase(), mSelectedPhraseChanged, true);
}

void TKorvaneSong::UpdateSelectedSample() {
  TrackSelection(mSelectedSample, GetSelectedSample(), mSelectedSampleChanged, true);
}

void TKorvaneSong::UpdateSelectedModulationSet() {
  TrackSelection(mSelectedModulationSet, SelectedModulationSet(), mSelectedModulationSetChanged, true);
}

void TKorvaneSong::UpdateSelectedSampleDeviceChain() {
  TrackSelection(mSelectedSampleDeviceChain, SelectedSampleDeviceChain(), mSelectedSampleDeviceChainChanged,
                 true);
}

void TKorvaneSong::UpdateSelectedSampleDevice() {
  const TSampleFilterDeviceChain* chain = SelectedSampleDeviceChain();
  TFilterDevice* device = chain ? chain->GetSelectedDevice() : nullptr;
  if (TrackSelection(mSelectedSampleDevice, device, mSelectedSampleDeviceChanged, true)) {
    HighlightSampleChainLinks();
  }
}

void TKorvaneSong::UpdateInstrumentSelectionTrackers() {
  // The instrument comes first and its parts follow, so while mSelectedInstrumentChanged is being
  // notified the other trackers can still hold the previous instrument's phrase, sample or chain.
  // Followers that need those should wait for their own bangs.
  UpdateSelectedInstrument();
  UpdateSelectedPhrase();
  UpdateSelectedSample();
  UpdateSelectedModulationSet();
  UpdateSelectedSampleDeviceChain();
  UpdateSelectedSampleDevice();
}
