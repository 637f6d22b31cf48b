/*
 * Builds the audio-side copy of a song from its document and runs the engine's repeated work over
 * it. The constructor fills the track and instrument lists, then makes the pools and bindings that
 * depend on them. After that the engine drives the song from outside: device players and phrase
 * players for a piece of frames, OnTick and OnLine for devices, and the ProcessTrack methods for
 * pattern data. These methods walk the same two lists, mTracks and mInstruments, in list order.
 * Changes that affect mixing, latency or automation are not worked out here but passed to the
 * engine as requests.
 */
#include "player/song/PlayerSong.h"

#include "base/memory/AllocaMemoryResource.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/threads/CommandScheduler.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternPool.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "player/MotivixLibrary.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerNoteColumnPool.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/song/PlayerTimeStretcherPool.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerGroupTrack.h"
#include "player/song/PlayerMasterTrack.h"
#include "player/song/PlayerMidiMapper.h"
#include "player/song/PlayerOscMapper.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerPatternTrackAutomation.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSendTrack.h"
#include "player/song/PlayerSongTime.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

#include <alloca.h>
#include <algorithm>
#include <climits>

TPlayerSong::TPlayerSong(TPlayerSongEngine* engine, TKorvaneSong* song, TTrackMaker trackMaker)
    : mSelectedInstrumentIndex(this, &song->mSelectedInstrumentIndex),
      mSelectedTrackIndex(this, &song->mSelectedTrackIndex),
      mSpectrumTrackDisplayA(this, &song->mSpectrumTrackDisplayA),
      mSpectrumTrackDisplayB(this, &song->mSpectrumTrackDisplayB),
      mSelectedSubColumn(this, &song->SelectedColumnIndex()),
      mTrackMaker(trackMaker),
      mpEngine(engine),
      mpSong(song) {
  // From here on `this` is handed to parts while later members are still null, so the order of
  // these steps matters. A constructor called here can rely only on what was made above it; the
  // pattern pool, for one, does not exist yet while the tracks and instruments are linked.
  mpAutomationCacheMemory = new TPlayerPatternTrackAutomationCache::TMemory();
  mpGlobalSongData = new TPlayerGlobalSongData(mpEngine, &song->GlobalSongData());
  mpSongTime = new TPlayerSongTime(this, song);
  mpMidiMapper = new TPlayerMidiMapper(this, &song->MidiMapper());
  mpOscMapper = new TPlayerOscMapper(this, &song->OscMapper());
  mpRecordManager = new TPlayerRecordManager(this, &song->RecordManager());
  // Reserving before the first link lets the loops below fill the lists without moving their
  // storage.
  ReserveLists();
  RegisterListNotifiers();

  // The notifiers registered above report later changes only, so what the document already holds
  // is linked by hand, here and in the instrument loop.
  for (int index = 0; index < song->Tracks().Count(); ++index) {
    LinkTrack(PrepareTrack(song->Tracks().At(index), index), index);
  }
  // The two internal instruments stay outside mInstruments. InstrumentCount() leaves them out, and
  // so do the loops over the list, such as those in OnTick and ScriptPhraseInstrumentCount.
  mpInternalInstrumentMinus2 = new TPlayerInstrument(this, song->GetInstrument(-2), -2);
  mpInternalInstrumentMinus1 = new TPlayerInstrument(this, song->GetInstrument(-1), -1);
  for (int index = 0; index < song->Instruments().Count(); ++index) {
    LinkInstrument(PrepareInstrument(song->Instruments().At(index), index), index);
  }

  mpPatternSequence = new TPlayerPatternSequence(this, &song->PatternSequence());
  mpPatternPool = new TPlayerPatternPool(this, &song->PatternPool());
  mpNoteColumnPool = new TPlayerNoteColumnPool(this);
  // The count reads the linked instruments, so it has to follow the instrument loop. With 2 script
  // instruments the pool gets max(12, 4 * 2) = 12 processors, with 5 it gets 20.
  const int scriptInstruments = ScriptPhraseInstrumentCount();
  mpPhraseScriptProcessorPool = new TPlayerPhraseScriptProcessorPool(
      this, std::max(kMinPhraseScriptProcessors, kPhraseScriptProcessorsPerInstrument * scriptInstruments));
  mpTimeStretcherPool = new TPlayerTimeStretcherPool(this);
  GrowPhraseScriptMemory(scriptInstruments);
  // Plug-in devices are attached first because ApplyTriggerTracks passes a trigger track only to
  // plug-in generators that hold a device.
  BindPluginGenerators();
  ApplyTriggerTracks();
  // The end is one past the master, so the send tracks behind it are left out. Without a master
  // the index is -1, the end is 0 and nothing is rebuilt.
  RebuildMidiDevicePlayers(MasterTrackIndex() + 1);
}

TPlayerSong::~TPlayerSong() {
  // Line commands still queued for the pool find it without its song.
  if (mpPatternPool) {
    // The destructor's body runs before the members are released, so the pool lets go of a song
    // that is still whole.
    mpPatternPool->ForgetSong();
  }
}

// Any kind without a case of its own, ordinary sequencer tracks included, becomes a plain
// TPlayerTrack.
TPtr<TPlayerTrack> TPlayerSong::MakePlayerTrack(TPlayerSong* song, TSequencerTrack* track, int index) {
  switch (track->TrackKind()) {
    case TSequencerTrack::kTrackKindMaster:
      return TPtr<TPlayerTrack>(new TPlayerMasterTrack(song, track, index));
    case TSequencerTrack::kTrackKindSend:
      return TPtr<TPlayerTrack>(new TPlayerSendTrack(song, track, index));
    case TSequencerTrack::kTrackKindGroup:
      return TPtr<TPlayerTrack>(new TPlayerGroupTrack(song, track, index));
    default:
      return TPtr<TPlayerTrack>(new TPlayerTrack(song, track, index));
  }
}

// Room for twice the present size plus kListReserve: 10 tracks reserve 2 * 10 + 64 = 84 places.
void TPlayerSong::ReserveLists() {
  const std::size_t instruments = static_cast<std::size_t>(mpSong->Instruments().Count());
  const std::size_t tracks = static_cast<std::size_t>(mpSong->Tracks().Count());
  mInstruments.reserve(2 * instruments + kListReserve);
  mTracks.reserve(2 * tracks + kListReserve);
  // The real capacity is stored, not the requested one, since reserve() may grant more. The
  // editing thread compares against these atomics instead of touching the vectors.
  mInstrumentCapacity = mInstruments.capacity();
  mTrackCapacity = mTracks.capacity();
}

// An insertion has two notifiers: the direct one prepares the player where the document is
// changed, the other links it in the song's own role. Removing and swapping make no player, so
// they need no preparing step.
void TPlayerSong::RegisterListNotifiers() {
  const TObservable::TNotifierMode anyThread = TObservable::kDeliverDirect;
  const TObservable::TNotifierMode sameRole = TObservable::kDeliverInObserverRole;
  TDocumentListBase& instruments = mpSong->Instruments();
  instruments.AddedObservable().AddNotifier(this, &TPlayerSong::OnInstrumentInsertedPrepare, anyThread);
  instruments.AddedObservable().AddNotifier(this, &TPlayerSong::OnInstrumentInserted, sameRole);
  instruments.RemovedObservable().AddNotifier(this, &TPlayerSong::OnInstrumentRemoved, sameRole);
  instruments.SwappedObservable().AddNotifier(this, &TPlayerSong::OnInstrumentsSwapped, sameRole);
  TDocumentListBase& tracks = mpSong->Tracks();
  tracks.AddedObservable().AddNotifier(this, &TPlayerSong::OnTrackInsertedPrepare, anyThread);
  tracks.AddedObservable().AddNotifier(this, &TPlayerSong::OnTrackInserted, sameRole);
  tracks.RemovedObservable().AddNotifier(this, &TPlayerSong::OnTrackRemoved, sameRole);
  tracks.SwappedObservable().AddNotifier(this, &TPlayerSong::OnTracksSwapped, sameRole);
  TPatternPool& pool = mpSong->PatternPool();
  pool.AliasChangedObservable().AddDidChangeNotifier<&TPlayerSong::RefreshAutomationState>(this, sameRole);
  pool.AutomationAddedObservable().AddDidChangeNotifier<&TPlayerSong::RefreshAutomationState>(this, sameRole);
  pool.AutomationRemovedObservable().AddDidChangeNotifier<&TPlayerSong::RefreshAutomationState>(this,
                                                                                                sameRole);
  pool.AutomationChangedObservable().AddDidChangeNotifier<&TPlayerSong::RefreshAutomationState>(this,
                                                                                                sameRole);
}

// Counts instruments, not phrases: one with five script phrases adds 1, the same as one with a
// single script phrase.
int TPlayerSong::ScriptPhraseInstrumentCount() const {
  int count = 0;
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    if (instrument->PhraseGenerator().ScriptPhraseCount() > 0) {
      ++count;
    }
  }
  return count;
}

// Only ever adds memory, so a smaller count than before changes nothing. For 2 script instruments
// the target is (2 + 16) * 131072 = 2359296 bytes, that is 18 regions.
void TPlayerSong::GrowPhraseScriptMemory(int scriptInstruments) {
  TPreallocatedMemoryPool* pool = MotivixMemoryPool();
  if (!pool) {
    // Without the pattern library no script runs.
    return;
  }
  const std::size_t wanted =
      static_cast<std::size_t>(scriptInstruments + kPhraseScriptMemorySpareRegions) * kPhraseScriptMemoryRegion;
  // One lock covers both reading the total and adding regions, so the missing amount cannot go
  // stale in between.
  const TCriticalSection::TScopedLock lock(pool->Lock());
  if (pool->Total() >= wanted) {
    return;
  }
  const std::size_t missing = wanted - pool->Total();
  // Rounds up to whole regions: if half a region is missing, one full region is added and the
  // total ends above the target.
  const std::size_t regions = (missing + kPhraseScriptMemoryRegion - 1) / kPhraseScriptMemoryRegion;
  for (std::size_t region = 0; region < regions; ++region) {
    pool->AddPool(kPhraseScriptMemoryRegion);
  }
}

void TPlayerSong::BindPluginGenerators() {
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    instrument->PluginGenerator().AttachInitialDevice();
  }
}

void TPlayerSong::ApplyTriggerTracks() {
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    const int trigger = instrument->Document().mTriggerTrack.Value();
    // -1 means that the document sets no trigger track, so the generators keep the index they
    // have.
    if (trigger == -1) {
      continue;
    }
    TPlayerInstrumentPluginGenerator& plugin = instrument->PluginGenerator();
    if (!plugin.IsAliased() && plugin.HoldsPluginDevice()) {
      // The index is stored before observers are notified, so that they read the new track and not
      // the previous one.
      plugin.SetTrackIndexDirectly(trigger);
      plugin.CurrentTrackChangedObservable().Notify(TObservable::kDidChange);
    }
    TPlayerInstrumentSampleGenerator& samples = instrument->SampleGenerator();
    if (samples.SampleEffectChainCount() > 0) {
      samples.SetTrackIndexDirectly(trigger);
    }
  }
}

void TPlayerSong::RebuildMidiDevicePlayers(int end) {
  // The end is limited to the list, so a caller may pass more than the track count; zero or less
  // does nothing.
  for (int index = 0; index < std::min(end, TrackCount()); ++index) {
    if (TPlayerTrackMidiDevicePlayer* player = Track(index)->MidiDevicePlayer()) {
      player->RebuildEntries();
    }
  }
}

int TPlayerSong::MasterTrackIndex() const { return mpMasterTrack ? mpMasterTrack->Index() : -1; }

// With 8 sequencer tracks, the master at 8 and sends at 9 and 10, a selection of 10 gives track 7.
// An empty list still gives 0, so the result alone does not prove that a track exists.
int TPlayerSong::PhrasePreviewTrackIndex() const {
  int track = std::clamp(SelectedTrackIndex(), 0, std::max(0, TrackCount() - 1));
  // The master track follows the sequencer tracks: its index is their count. A master or send
  // selection would otherwise land on the master and the preview would be silently lost.
  if (const int sequencerTracks = MasterTrackIndex(); sequencerTracks > 0) {
    track = std::min(track, sequencerTracks - 1);
  }
  return track;
}

// The stored selection may lie outside the list: with 3 instruments, 5 gives the last one and -1
// gives the first. A negative selection therefore never picks an internal instrument while the
// list has entries.
TPlayerInstrument* TPlayerSong::SelectedInstrument() const {
  const int last = InstrumentCount() - 1;
  if (last < 0) {
    return mpInternalInstrumentMinus1.Get();
  }
  return Instrument(std::clamp(static_cast<int>(mSelectedInstrumentIndex), 0, last));
}

// ---------------------------------------------------------------------------------------------
// The engine's per-piece, per-tick and per-line work

void TPlayerSong::RunTrackDevicePlayers(int frames) {
  // A negative sample count is treated as the start of the block.
  const int blockOffset = std::max(mpEngine->mSamplesDoneInBlock, 0);
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    if (TPlayerTrackPluginDevicePlayer* plugins = track->PluginDevicePlayer();
        plugins && plugins->mHasSongProcessedEntries) {
      plugins->ProcessSongEntries(frames, blockOffset);
    }
    TPlayerTrackMidiDevicePlayer* midi = track->MidiDevicePlayer();
    if (!midi || midi->Scheduler().Distance() < 0) {
      continue;
    }
    // Each command runs while the offset says where in the piece it fell due, so that the MIDI
    // it sends carries that offset; one due exactly at the piece's end waits for the next.
    midi->mSchedulerOffset = 0;
    // If Advance(256) returns 100, the next call asks for the remaining 156 with the offset at
    // 100. The sum is stored only after Advance returns, so a command run inside the call reads
    // the offset at which that call began. The loop ends once the steps add up to `frames`.
    while (midi->mSchedulerOffset < frames) {
      midi->mSchedulerOffset += midi->Scheduler().Advance(frames - midi->mSchedulerOffset);
    }
    // Cleared again so that MIDI sent outside this loop does not carry the last piece's offset.
    midi->mSchedulerOffset = 0;
  }
}

void TPlayerSong::ProcessPhrasePlayers(int frames) {
  if (frames <= 0) {
    return;
  }
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    if (!track->HasActivePhrases()) {
      continue;
    }
    for (int column = 0; column < track->NumberOfColumnPlayers(); ++column) {
      // A column may have no player. One without an active phrase is still processed while it
      // holds phrase commands, as otherwise these would not come due.
      TPlayerTrackNoteColumnPlayer* player = track->ColumnPlayer(column);
      if (player && (player->IsPhraseActive() || player->HasPendingPhraseCommands())) {
        player->Process(frames);
      }
    }
  }
}

void TPlayerSong::OnTick() {
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    const TPlayerDspDeviceChain* chain = track->DeviceChain();
    for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
      chain->Device(device)->OnTick();
    }
  }
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    // Mapping changes go in before the instrument's own plug-in gets its tick, so the device ticks
    // with the current macro values.
    if (instrument->GlobalProperties().MacrosMapped()) {
      instrument->GlobalProperties().ApplyChangedMappings();
    }
    TPlayerInstrumentPluginGenerator& plugin = instrument->PluginGenerator();
    // An aliased generator is passed over because its device belongs to another instrument and
    // would otherwise tick twice.
    if (!plugin.IsAliased() && plugin.HoldsPluginDevice()) {
      plugin.EffectiveDevice()->OnTick();
    }
  }
}

void TPlayerSong::OnLine() {
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    const TPlayerDspDeviceChain* chain = track->DeviceChain();
    for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
      chain->Device(device)->OnLineStarted();
    }
  }
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    TPlayerInstrumentPluginGenerator& plugin = instrument->PluginGenerator();
    if (!plugin.IsAliased() && plugin.HoldsPluginDevice()) {
      plugin.EffectiveDevice()->OnLineStarted();
    }
  }
  // A loop of its own, so that no instrument's history moves on before every device above has been
  // told of the line.
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    instrument->Document().mPlayedNotes.MoveOn();
  }
}

void TPlayerSong::CollectLinkedTracks(int track, std::pmr::vector<int32_t>& out) const {
  // Upper limit for the visited list: each device of each track chain counts once, plus its inner
  // devices. Three devices, one of them holding two more, give 5.
  std::size_t bound = 0;
  for (const TPtr<TPlayerTrack>& each : mTracks) {
    const TPlayerDspDeviceChain* chain = each->DeviceChain();
    for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
      bound += 1 + static_cast<std::size_t>(std::max(chain->Device(device)->InnerDeviceCount(), 0));
    }
  }
  // The extra alignment bytes leave room to align the first pointer inside the block.
  const std::size_t bytes = bound * sizeof(TDspDevice*) + alignof(std::max_align_t);
  // This memory lasts until the function returns, so neither the resource nor `visited` may be
  // kept beyond it.
  void* scratchMemory = alloca(bytes);
  TAllocaMemoryResource<8> scratchResource(scratchMemory, bytes);
  std::pmr::vector<TDspDevice*> visited(&scratchResource);
  visited.reserve(bound);
  const TPlayerDspDeviceChain* chain = Track(track)->DeviceChain();
  for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
    // Each device starts its own walk with nothing visited. clear() keeps the reserved capacity,
    // so the scratch block is not used up device by device.
    visited.clear();
    chain->Device(device)->CollectAffectedTracks(visited, out);
  }
  const int count = TrackCount();
  // The filter covers all of `out`, including entries the caller had put there before. For track 2
  // of 5, the list 4, 2, 7, -1 becomes just 4. The order is kept and repeated indices are not
  // removed.
  out.erase(std::remove_if(out.begin(), out.end(),
                           [track, count](int32_t linked) { return linked == track || linked < 0 || linked >= count; }),
            out.end());
}

// Calls `change` with the track's automation in each pattern. A null pool or track means no work,
// and a pattern that has no track at this index is skipped instead of being read out of range.
template <class TChange>
static void ForEachPatternAutomationOfTrack(TPlayerPatternPool* pool, const TPlayerTrack* track, TChange&& change) {
  // Chains may move devices before the pattern mirror exists.
  for (int pattern = 0; pool && track && pattern < pool->PatternCount(); ++pattern) {
    const TPlayerPattern& each = *pool->Pattern(pattern);
    if (track->Index() >= 0 && track->Index() < each.TrackCount()) {
      change(each.Track(track->Index())->Automation());
    }
  }
}

void TPlayerSong::MoveTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int delta) {
  ForEachPatternAutomationOfTrack(mpPatternPool.Get(), track, [first, delta](TPlayerPatternTrackAutomation& automation) {
    automation.MoveDeviceIndices(first, delta);
  });
}

void TPlayerSong::SwapTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int second) {
  ForEachPatternAutomationOfTrack(mpPatternPool.Get(), track, [first, second](TPlayerPatternTrackAutomation& automation) {
    automation.SwapDeviceIndices(first, second);
  });
}

// Devices without send or modulation targets return null for those observables, while the latency
// observable always exists. Every notifier added here needs its counterpart in
// DetachDeviceNotifiers, or the device would keep calling a song that has let go of it.
void TPlayerSong::AttachDeviceNotifiers(TDspDevice* device) {
  if (TObservable* targets = device->SendTargetsChangedObservable()) {
    targets->AddDidChangeNotifier<&TPlayerSong::ReplanMixerAndLatency>(this);
  }
  if (TObservable* targets = device->ModulationTargetsChangedObservable()) {
    targets->AddDidChangeNotifier<&TPlayerSong::ReplanMixerAndLatency>(this);
  }
  device->LatencyChangedObservable().AddDidChangeNotifier<&TPlayerSong::UpdateLatency>(this);
}

// Removal asks the device for its observables again, so it must still return the same ones as when
// they were attached.
void TPlayerSong::DetachDeviceNotifiers(TDspDevice* device) {
  if (TObservable* targets = device->SendTargetsChangedObservable()) {
    targets->RemoveDidChangeNotifier<&TPlayerSong::ReplanMixerAndLatency>(this);
  }
  if (TObservable* targets = device->ModulationTargetsChangedObservable()) {
    targets->RemoveDidChangeNotifier<&TPlayerSong::ReplanMixerAndLatency>(this);
  }
  device->LatencyChangedObservable().RemoveDidChangeNotifier<&TPlayerSong::UpdateLatency>(this);
}

// ---------------------------------------------------------------------------------------------
// Change notifiers

void TPlayerSong::RefreshAutomationState() { mpEngine->RequestAutomationStateRefresh(); }

void TPlayerSong::ReplanMixer() { mpEngine->RequestMixerReplan(); }

// A changed target can alter both the order of mixing and the delay between tracks, hence both
// requests; a change of latency alone leaves the mixer plan as it is.
void TPlayerSong::ReplanMixerAndLatency() {
  mpEngine->RequestMixerReplan();
  mpEngine->RequestLatencyUpdate();
}

void TPlayerSong::UpdateLatency() { mpEngine->RequestLatencyUpdate(); }

void TPlayerSong::ProcessTrackLines() {
  // Position and line are read once, so a song command that moves the engine cannot make later
  // tracks read a different line.
  const int position = mpEngine->CurrentSequencePosition();
  const int line = mpEngine->CurrentLine();
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    // A full pass of its own: a song command on the last track already applies when the first
    // track plays its notes.
    track->ProcessTrackCommands(position, line, TPlayerPatternLineProcessor::kProcessSongCommands);
  }
  // Leaves out kProcessSongCommands, which the pass above has already run for every track.
  constexpr int kLineCommands = TPlayerPatternLineProcessor::kProcessNotes |
                                TPlayerPatternLineProcessor::kProcessTrackCommands |
                                TPlayerPatternLineProcessor::kProcessMidiMessages;
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    track->ProcessLineAt(position, line, TPlayerPatternLineProcessor::kProcessAll);
    track->ProcessTrackCommands(position, line, kLineCommands);
  }
}

void TPlayerSong::ProcessTrackTicks() {
  const int position = mpEngine->CurrentSequencePosition();
  const int line = mpEngine->CurrentLine();
  const int tick = mpEngine->TickTimeCounter().mTick;
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    track->ProcessTickAt(position, line, tick, TPlayerPatternLineProcessor::kProcessAll);
    // Automation follows the same track's tick commands, and both are finished before the next
    // track starts.
    track->ApplyPatternAutomation(position, line, tick);
  }
}

// Gives null when there is no engine or it has no song. The pointer is borrowed from the playing
// song and must not be used after that song is gone.
TPlayerOscMapper* PlayingSongOscMapper() {
  TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  return engine && engine->HasPlayerSong() ? &engine->PlayerSong().OscMapper() : nullptr;
}
