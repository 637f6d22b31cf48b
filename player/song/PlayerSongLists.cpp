// The playing song's instrument and track lists, kept in step with the document's.

#include "player/song/PlayerSong.h"

#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/PlayerListSwap.h"
#include "player/common/PlayerSongHandOff.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

using TInstrumentHandOff = TPlayerSongHandOff<TPlayerInstrument>;
using TTrackHandOff = TPlayerSongHandOff<TPlayerTrack>;

// The storage a hand-off carries: none while the list has room for `count` players, else one
// with room to spare.
template <class TPlayer>
typename TPlayerSongHandOff<TPlayer>::TStorage* GrownListStorage(std::size_t count, std::size_t capacity) {
  // The capacity is the one last published by the list's owner, so it may be out of date by the
  // time the hand-off arrives; AdoptListStorage therefore compares again.
  if (count <= capacity) {
    return nullptr;
  }
  // Doubling keeps growth rare: a count of 9 against a capacity of 8 gives room for 18 players
  // plus the reserve.
  return new typename TPlayerSongHandOff<TPlayer>::TStorage(2 * count + TPlayerSong::kListReserve);
}

// Grown entry vectors for the tracks' MIDI and plug-in device players (PlayerEntryStorage.h).
class TPlayerEntryStorage : public TReferenceCountable {
public:
  // Makes one MIDI and one plug-in vector per track. They are empty but reserved here, so the
  // adopting side needs no allocation to fill them up to the capacity.
  TPlayerEntryStorage(int players, std::size_t capacity) : mCapacity(capacity), mMidi(players), mPlugin(players) {
    for (auto& entries : mMidi) {
      entries.reserve(capacity);
    }
    for (auto& entries : mPlugin) {
      entries.reserve(capacity);
    }
  }
  // The same number goes into mPromisedEntryRoom, which lets AdoptEntryStorage tell its own
  // promise from a later one.
  std::size_t mCapacity;
  std::vector<std::vector<TPlayerTrackMidiDevicePlayer::TEntry>> mMidi;
  std::vector<std::vector<TPlayerTrackPluginDevicePlayer::TEntry>> mPlugin;
};

// Moves the list into the storage when the storage has more room, the old storage going with
// the storage object (released through the GUI role).
template <class TPlayer>
void AdoptListStorage(std::vector<TPtr<TPlayer>>& list, typename TPlayerSongHandOff<TPlayer>::TStorage* storage,
                      std::atomic<std::size_t>& capacity) {
  // An earlier hand-off may have grown the list already; then this storage is left unused.
  if (!storage || storage->mPlayers.capacity() <= list.capacity()) {
    return;
  }
  // The storage has more room than the list's capacity, and so more than its size, which means
  // these appends never reallocate.
  for (TPtr<TPlayer>& player : list) {
    storage->mPlayers.push_back(std::move(player));
  }
  // After the swap the storage holds the old buffer with its moved-from pointers, so that memory
  // is freed with the storage object and not here.
  list.swap(storage->mPlayers);
  capacity.store(list.capacity(), std::memory_order_relaxed);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instruments

// Holds the song and a removed instrument until the GUI role has detached the song's observers
// of it; from the Audio role's command pool, so posting it allocates nothing.
class TPlayerSong::TInstrumentDetachCommand : public TCommand {
public:
  TInstrumentDetachCommand(TPlayerSong* song, TPlayerInstrument* instrument)
      : mpSong(song), mpInstrument(instrument) {}
  // Runs while both references are held, so neither the song nor the instrument can go before the
  // observers are off.
  void Execute() override { mpSong->DetachInstrumentNotifiers(*mpInstrument); }

private:
  // Members are destroyed in reverse order, so the instrument's reference is dropped while the
  // song is still held.
  TPtr<TPlayerSong> mpSong;
  TPtr<TPlayerInstrument> mpInstrument;
};

// Builds a player that is not in the list yet. The song observes its plug-in generator from here
// on, so a player that leaves the list must pass through DetachInstrumentNotifiers.
TPtr<TPlayerInstrument> TPlayerSong::PrepareInstrument(TKorvaneInstrument* instrument, int index) {
  TPtr<TPlayerInstrument> player(new TPlayerInstrument(this, instrument, index));
  player->SetSampleRate(mpEngine->PlayerSampleRate());
  player->SetMaxBlockSize(mpEngine->PlayerBlockSize());
  TPlayerInstrumentPluginGenerator& plugin = player->PluginGenerator();
  plugin.PluginChangedObservable().AddDidChangeNotifier<&TPlayerSong::ReplanMixer>(this);
  plugin.RoutingChangedObservable().AddDidChangeNotifier<&TPlayerSong::ReplanMixer>(this);
  plugin.CurrentTrackChangedObservable().AddDidChangeNotifier<&TPlayerSong::ReplanMixer>(this);
  return player;
}

// Mirrors the three registrations in PrepareInstrument; an observer added there has to be removed
// here too.
void TPlayerSong::DetachInstrumentNotifiers(TPlayerInstrument& instrument) {
  TPlayerInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
  plugin.PluginChangedObservable().RemoveDidChangeNotifier<&TPlayerSong::ReplanMixer>(this);
  plugin.RoutingChangedObservable().RemoveDidChangeNotifier<&TPlayerSong::ReplanMixer>(this);
  plugin.CurrentTrackChangedObservable().RemoveDidChangeNotifier<&TPlayerSong::ReplanMixer>(this);
}

// First half of an insertion: makes the player and any larger storage ahead of time and queues
// them for OnInstrumentInserted, which finds them by the document instrument. The list itself is
// not touched here.
void TPlayerSong::OnInstrumentInsertedPrepare(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* instrument = event ? dynamic_cast<TKorvaneInstrument*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !instrument) {
    return;
  }
  TPtr<TPlayerInstrument> player = PrepareInstrument(instrument, event->Index());
  const std::size_t instruments = static_cast<std::size_t>(mpSong->Instruments().Count());
  auto* storage = GrownListStorage<TPlayerInstrument>(instruments, mInstrumentCapacity.load(std::memory_order_relaxed));
  // Device players short of an entry per instrument get grown vectors, one per track; the
  // room promised by storage still on its way counts as there.
  TPlayerEntryStorage* entries = nullptr;
  // Taking the larger of the two numbers avoids a second set of vectors while one is under way:
  // with room for 8 and 20 promised, a 9th instrument asks for nothing.
  if (instruments > std::max(mEntryRoom.load(std::memory_order_relaxed),
                             mPromisedEntryRoom.load(std::memory_order_relaxed))) {
    const std::size_t capacity = 2 * instruments + TPlayerTrackMidiDevicePlayer::kSpareEntries;
    entries = new TPlayerEntryStorage(mpSong->Tracks().Count(), capacity);
    // Stored before the hand-off is queued, so that the promise is in place when the receiver
    // comes to clear it.
    mPromisedEntryRoom.store(capacity, std::memory_order_relaxed);
  }
  mPreparedInstruments.Push(new TInstrumentHandOff(instrument, player.Get(), storage, entries));
}

// Second half of an insertion. The tracks' indices are shifted first, while the list still has its
// old length; then the storage is adopted, and only then is the player linked, so that the insert
// finds the room.
void TPlayerSong::OnInstrumentInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* instrument = event ? dynamic_cast<TKorvaneInstrument*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !instrument) {
    return;
  }
  const int index = event->Index();
  // Goes from the end down so that each target position is already vacated. Inserting at 1 among
  // four instruments moves 3 to 4, 2 to 3 and 1 to 2; upwards, the entry moved from 1 to 2 would
  // be moved again.
  for (int position = InstrumentCount() - 1; position >= index; --position) {
    for (const TPtr<TPlayerTrack>& track : mTracks) {
      track->OnInstrumentMoved(position, position + 1);
    }
  }
  TTakenHandOff<TPlayerInstrument> taken = TakeHandOffOf<TPlayerInstrument>(mPreparedInstruments, instrument);
  TPtr<TPlayerInstrument>& player = taken.mPlayer;
  if (!player) {
    // Inserted on the Audio role itself: made here.
    player = PrepareInstrument(instrument, index);
  }
  AdoptListStorage(mInstruments, taken.mStorage.Get(), mInstrumentCapacity);
  // The new instrument is not linked yet, hence the added one.
  AdoptEntryStorage(taken.mEntryStorage.Get(), static_cast<std::size_t>(InstrumentCount() + 1));
  // Linking moves the reference into the list, so a plain pointer is kept for the step after it.
  TPlayerInstrument* inserted = player.Get();
  LinkInstrument(std::move(player), index);
  inserted->PluginGenerator().AttachInitialDevice();
  // Without a master track the count of all tracks takes the place of its index.
  RebuildMidiDevicePlayers(MasterTrackIndex() < 0 ? TrackCount() : MasterTrackIndex());
  mpEngine->RefreshTrackDependentState();
  mpEngine->RequestLatencyUpdate();
}

// The storage arrives as its base type and is cast unchecked, so callers may pass nothing but a
// TPlayerEntryStorage or null. Null hands out no vectors but still renews the published room.
void TPlayerSong::AdoptEntryStorage(TReferenceCountable* storage, std::size_t instruments) {
  auto* entries = static_cast<TPlayerEntryStorage*>(storage);
  std::size_t midi = 0;
  std::size_t plugin = 0;
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    TPlayerTrackMidiDevicePlayer* midiPlayer = track->MidiDevicePlayer();
    // The position advances only when a player takes a vector. Players that already have enough
    // room use none up, and any left over go with the storage.
    if (entries && midiPlayer && midiPlayer->EntryCapacity() < instruments && midi < entries->mMidi.size()) {
      midiPlayer->AdoptEntryStorage(entries->mMidi[midi++]);
    }
    TPlayerTrackPluginDevicePlayer* pluginPlayer = track->PluginDevicePlayer();
    if (entries && pluginPlayer && pluginPlayer->EntryCapacity() < instruments && plugin < entries->mPlugin.size()) {
      pluginPlayer->AdoptEntryStorage(entries->mPlugin[plugin++]);
    }
  }
  UpdateEntryRoom();
  if (entries) {
    // Kept, unless a later hand-off promised more.
    std::size_t promised = entries->mCapacity;
    // Clears the promise only if it is still this storage's own: a promise of 22 is reset by the
    // storage of 22, but one since raised to 40 stays.
    mPromisedEntryRoom.compare_exchange_strong(promised, 0, std::memory_order_relaxed);
  }
}

// Publishes the smallest capacity among the device players, since the tightest one decides whether
// an insertion needs new vectors: 12, 20 and 16 give 12. Without any device player the value stays
// at SIZE_MAX, and no storage is asked for.
void TPlayerSong::UpdateEntryRoom() {
  std::size_t room = SIZE_MAX;
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    if (const TPlayerTrackMidiDevicePlayer* midi = track->MidiDevicePlayer()) {
      room = std::min(room, midi->EntryCapacity());
    }
    if (const TPlayerTrackPluginDevicePlayer* plugins = track->PluginDevicePlayer()) {
      room = std::min(room, plugins->EntryCapacity());
    }
  }
  mEntryRoom.store(room, std::memory_order_relaxed);
}

void TPlayerSong::LinkInstrument(TPtr<TPlayerInstrument> instrument, int index) {
  TPlayerInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  samples.UpdateChainBookkeeping();
  // Set again although PrepareInstrument did it, because the engine's rate or block size may have
  // changed between preparation and insertion.
  instrument->SetSampleRate(mpEngine->PlayerSampleRate());
  instrument->SetMaxBlockSize(mpEngine->PlayerBlockSize());
  // An index past the end appends: 7 in a list of three becomes 3.
  const int at = std::clamp(index, 0, InstrumentCount());
  mInstruments.insert(mInstruments.begin() + at, std::move(instrument));
  RenumberInstrumentsFrom(at);
  // Read after the insert, which may itself have grown the list.
  mInstrumentCapacity.store(mInstruments.capacity(), std::memory_order_relaxed);
}

// Positions before the index keep their numbers, so callers pass the lowest position that changed.
void TPlayerSong::RenumberInstrumentsFrom(int index) {
  for (int position = index; position < InstrumentCount(); ++position) {
    Instrument(position)->SetIndex(position);
  }
  PublishQueryInstrumentsFrom(index);
}

// Mirrors the front of the list into a fixed table of atomics, at most kQueryInstruments long. The
// count is stored last with release order, so a reader that acquires it sees the pointers stored
// before it. Slots beyond the count keep old pointers, which readers must not use.
void TPlayerSong::PublishQueryInstrumentsFrom(int index) {
  const int count = std::min(InstrumentCount(), kQueryInstruments);
  for (int position = std::max(index, 0); position < count; ++position) {
    mQueryInstruments[position].store(Instrument(position), std::memory_order_release);
  }
  mQueryInstrumentCount.store(count, std::memory_order_release);
}

void TPlayerSong::OnInstrumentRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  const int index = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || index < 0 || index >= InstrumentCount()) {
    return;
  }
  // The tracks let go of the instrument while the list and its numbering are still the old ones.
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    track->OnInstrumentRemoved(index);
  }
  // The song's observers of the instrument let go on the GUI role, which the command also hands
  // the instrument's last reference, if it is this one; off the Audio role, or without a way
  // there, at once.
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // The command takes its own reference before the erase below, which could otherwise drop the
  // last one here. If posting reports failure, the observers are removed on the spot.
  if (CurrentThreadRole() != kThreadRoleAudio || !communicator ||
      !communicator->PostCommand(kThreadRoleGui, new TInstrumentDetachCommand(this, Instrument(index)))) {
    DetachInstrumentNotifiers(*Instrument(index));
  }
  mInstruments.erase(mInstruments.begin() + index);
  RenumberInstrumentsFrom(index);
  // The list is already one shorter, so the last old position equals the count. Upward order keeps
  // each target free: after removing 1 of five, 2 moves to 1, 3 to 2 and 4 to 3.
  for (int position = index + 1; position <= InstrumentCount(); ++position) {
    for (const TPtr<TPlayerTrack>& track : mTracks) {
      track->OnInstrumentMoved(position, position - 1);
    }
  }
  mpEngine->RefreshTrackDependentState();
  mpEngine->RequestLatencyUpdate();
}

void TPlayerSong::OnInstrumentsSwapped(TObservable* sender, int code) {
  const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code);
  if (!swap || !SwapIndexedPlayerListElements(mInstruments, *swap, &TPlayerInstrument::SetIndex)) {
    return;
  }
  const auto [first, second] = *swap;
  // Starting at the lower position covers both: a swap of 2 and 5 stores everything from 2 on
  // again.
  PublishQueryInstrumentsFrom(std::min(first, second));
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    track->OnInstrumentsSwapped(first, second);
  }
  mpEngine->RefreshTrackDependentState();
  mpEngine->RequestLatencyUpdate();
}

// ---------------------------------------------------------------------------------------------
// Tracks

TPtr<TPlayerTrack> TPlayerSong::PrepareTrack(TSequencerTrack* track, int index) {
  TPtr<TPlayerTrack> player = mTrackMaker(this, track, index);
  player->SetSampleRate(mpEngine->PlayerSampleRate());
  player->SetMaxBlockSize(mpEngine->PlayerBlockSize());
  // OnTrackRemoved undoes this with the same walk over the track's devices.
  ForEachDeviceOf(*player, &TPlayerSong::AttachDeviceNotifiers);
  return player;
}

// A track without a device chain is allowed; the loop then does not run.
void TPlayerSong::ForEachDeviceOf(const TPlayerTrack& track, void (TPlayerSong::*action)(TDspDevice*)) {
  const TPlayerDspDeviceChain* chain = track.DeviceChain();
  for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
    (this->*action)(chain->Device(device));
  }
}

// Works like the instruments' preparation, but carries no entry vectors: LinkTrack fills the new
// track's device players itself.
void TPlayerSong::OnTrackInsertedPrepare(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* track = event ? dynamic_cast<TSequencerTrack*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !track) {
    return;
  }
  TPtr<TPlayerTrack> player = PrepareTrack(track, event->Index());
  auto* storage = GrownListStorage<TPlayerTrack>(static_cast<std::size_t>(mpSong->Tracks().Count()),
                                                 mTrackCapacity.load(std::memory_order_relaxed));
  mPreparedTracks.Push(new TTrackHandOff(track, player.Get(), storage));
}

void TPlayerSong::OnTrackInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* track = event ? dynamic_cast<TSequencerTrack*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !track) {
    return;
  }
  TTakenHandOff<TPlayerTrack> taken = TakeHandOffOf<TPlayerTrack>(mPreparedTracks, track);
  // No prepared player was waiting for this track, so it is made here.
  if (!taken.mPlayer) {
    taken.mPlayer = PrepareTrack(track, event->Index());
  }
  {
    // The lock covers the exchange of the list's buffer and ends with this block, because
    // LinkTrack takes the same lock again.
    const TCriticalSection::TScopedLock lock(mTracksLock);
    AdoptListStorage(mTracks, taken.mStorage.Get(), mTrackCapacity);
  }
  LinkTrack(std::move(taken.mPlayer), event->Index());
}

// List, master track and numbering change together under the lock, so a thread that holds it never
// sees a track with a stale index. The stored indices and the device entries follow after it is
// released.
void TPlayerSong::LinkTrack(TPtr<TPlayerTrack> track, int index) {
  TPlayerTrack* inserted = track.Get();
  const int at = std::clamp(index, 0, TrackCount());
  {
    const TCriticalSection::TScopedLock lock(mTracksLock);
    inserted->SetSampleRate(mpEngine->PlayerSampleRate());
    inserted->SetMaxBlockSize(mpEngine->PlayerBlockSize());
    mTracks.insert(mTracks.begin() + at, std::move(track));
    if (inserted->IsMasterTrack() && mpMasterTrack.Get() != inserted) {
      mpMasterTrack = inserted;
    }
    RenumberTracksFrom(at);
  }
  mTrackCapacity.store(mTracks.capacity(), std::memory_order_relaxed);
  const int last = TrackCount() - 1;
  // Indices at or behind the new track move up: with an insertion at 2, a stored 2 becomes 3,
  // while 1 and -1 stay.
  MapStoredTrackIndices([at, last](int stored) { return stored >= at && stored <= last ? stored + 1 : stored; });
  if (TPlayerTrackMidiDevicePlayer* midi = inserted->MidiDevicePlayer()) {
    midi->RebuildEntries();
  }
  if (TPlayerTrackPluginDevicePlayer* plugins = inserted->PluginDevicePlayer()) {
    plugins->CopyEntriesFromMasterTrack();
  }
  // The new track's device players may have less room than the others, which lowers the minimum.
  UpdateEntryRoom();
  mpEngine->OnTracksChanged();
}

void TPlayerSong::RenumberTracksFrom(int index) {
  for (int position = index; position < TrackCount(); ++position) {
    Track(position)->SetIndex(position);
  }
}

// Passes each instrument's three stored track indices through the map: trigger track, sample
// output and plug-in track. The map must return values it does not move, such as -1, unchanged.
template <class TMap>
void TPlayerSong::MapStoredTrackIndices(TMap&& map) {
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    TObservableBaseType<int>& trigger = instrument->Document().mTriggerTrack;
    // Assigned only on a real change, so observers are not told of moves that leave the value as
    // it was.
    if (const int moved = map(trigger.Value()); moved != trigger.Value()) {
      // Through the document value, so that its observers hear of it.
      trigger = moved;
    }
    TPlayerInstrumentSampleGenerator& samples = instrument->SampleGenerator();
    samples.SetOutputRouting(map(samples.TrackIndex()), false);
    TPlayerInstrumentPluginGenerator& plugin = instrument->PluginGenerator();
    plugin.SetCurrentTrack(map(plugin.CurrentTrack()), false);
  }
}

void TPlayerSong::OnTrackRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  const int index = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || index < 0 || index >= TrackCount()) {
    return;
  }
  {
    const TCriticalSection::TScopedLock lock(mTracksLock);
    // Has to come before the erase, which may drop the last reference to the track and its
    // devices.
    ForEachDeviceOf(*Track(index), &TPlayerSong::DetachDeviceNotifiers);
    mTracks.erase(mTracks.begin() + index);
    RenumberTracksFrom(index);
  }
  // After removing 2, a stored 2 becomes -1, 5 becomes 4 and 1 stays. The published entry room
  // needs no update for correctness, as taking a track away can't lower the minimum.
  MapStoredTrackIndices([index](int stored) { return stored == index ? -1 : stored > index ? stored - 1 : stored; });
  mpEngine->OnTracksChanged();
}

void TPlayerSong::OnTracksSwapped(TObservable* sender, int code) {
  const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code);
  // Both positions are checked here, before the lock is taken.
  if (!swap || !swap->Within(TrackCount())) {
    return;
  }
  // Plain names, not a structured binding: the remapping lambda below captures them.
  const int first = swap->first;
  const int second = swap->second;
  {
    const TCriticalSection::TScopedLock lock(mTracksLock);
    SwapIndexedPlayerListElements(mTracks, *swap, &TPlayerTrack::SetIndex);
  }
  // The playable tracks: all but the master and the send tracks.
  const int playable = static_cast<int>(std::count_if(mTracks.begin(), mTracks.end(), [](const TPtr<TPlayerTrack>& track) {
    return !track->IsMasterTrack() && !track->IsSendTrack();
  }));
  // Stored indices follow a swap only when both positions lie below the playable count. With four
  // playable tracks, swapping 1 and 3 exchanges those stored values, while swapping 5 and 6 leaves
  // all of them alone.
  if (first < playable && second < playable) {
    MapStoredTrackIndices(
        [first, second](int stored) { return stored == first ? second : stored == second ? first : stored; });
  }
  mpEngine->OnTracksChanged();
}
