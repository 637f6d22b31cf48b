// The playing song as the context of the parts below it: the instruments and their generators,
// the phrases, the device chains and their mixers, the voices and the modulation, which read
// the engine's timing, the song's settings, lists and shared resources through it and ask the
// song for what concerns its tracks.

#include "player/song/PlayerSong.h"

#include "base/threads/CommandScheduler.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleChainOwner.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerTimeStretcherPool.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "player/voices/PlayerSample.h"

#include <algorithm>

namespace {

// Calls visit(player) for every note column player of the tracks that plays a phrase of the
// instrument.
template <class TVisit>
void ForEachPhrasePlayerOf(const TPlayerSong& song, int instrument, TVisit&& visit) {
  for (int track = 0; track < song.TrackCount(); ++track) {
    const TPlayerTrack* playerTrack = song.Track(track);
    // The column count is the player's own limit, so the walk also reaches columns that have no
    // player. The null test below skips those.
    for (int column = 0; column < TPlayerTrackNoteColumnPlayer::kColumns; ++column) {
      TPlayerTrackNoteColumnPlayer* player = playerTrack->ColumnPlayer(column);
      // An instrument is matched by index, and the phrase test comes first, so a player that plays
      // no phrase is passed over whatever instrument it last had.
      if (player && player->PlaysPhrase() && player->PhraseInstrument() == instrument) {
        visit(*player);
      }
    }
  }
}

// Calls visit(player) for every track's plug-in device player, under the tracks lock.
template <class TVisit>
void ForEachPluginDevicePlayer(TPlayerSong& song, TVisit&& visit) {
  // The lock is taken once around the whole walk, not per track, so a thread that takes the same
  // lock sees the entries of all tracks changed or of none.
  const TCriticalSection::TScopedLock lock(song.TracksLock());
  for (int track = 0; track < song.TrackCount(); ++track) {
    if (TPlayerTrackPluginDevicePlayer* player = song.Track(track)->PluginDevicePlayer()) {
      visit(*player);
    }
  }
}

}  // namespace

// ---- the instruments' context

TPlayerDspDeviceChain* TPlayerSong::TrackDeviceChain(int track) const {
  return track >= 0 && track < TrackCount() ? Track(track)->DeviceChain() : nullptr;
}

// Negative routings and those beyond the accepted range fall back to the master track. With 8
// sequencer tracks, a master and 2 sends, the count is 11 and 3 are subtracted, so routing 9 gives
// the master.
TPlayerTrack* TPlayerSong::InstrumentOutputTrack(int routing) const {
  if (routing >= 0) {
    int masterAndSendTracks = 0;
    for (int index = 0; index < TrackCount(); ++index) {
      const TPlayerTrack* track = Track(index);
      masterAndSendTracks += (track->IsMasterTrack() || track->IsSendTrack()) ? 1 : 0;
    }
    // The second test matters when the list holds no master or send track yet: with 8 tracks and
    // nothing subtracted, routing 8 passes the first test but has no track.
    if (routing <= TrackCount() - masterAndSendTracks && routing < TrackCount()) {
      return Track(routing);
    }
  }
  return MasterTrack();
}

// The command goes to the scheduler of this one track, while PostToAudio hands its command to the
// engine.
void TPlayerSong::ScheduleOnTrack(TPlayerTrack& track, TCommand* command, int frames) {
  track.Scheduler().Schedule(command, frames);
}

// Taking the lock is the whole work: the call waits until another thread that holds the tracks
// lock has let go, then releases it on return. Nothing is held off afterwards, so a caller that
// needs exclusion must take the lock itself.
void TPlayerSong::AwaitTrackProcessing() { const TCriticalSection::TScopedLock lock(TracksLock()); }

void TPlayerSong::AddPluginDeviceEntries(int instrument, TAudioPluginInstrumentDspDevice* device) {
  ForEachPluginDevicePlayer(*this, [instrument, device](TPlayerTrackPluginDevicePlayer& player) {
    player.AddEntry(instrument, device);
  });
}

void TPlayerSong::AddPluginAliasEntries(int instrument) {
  ForEachPluginDevicePlayer(*this,
                            [instrument](TPlayerTrackPluginDevicePlayer& player) { player.AddAliasEntry(instrument); });
}

void TPlayerSong::RemovePluginDeviceEntries(int instrument) {
  ForEachPluginDevicePlayer(*this,
                            [instrument](TPlayerTrackPluginDevicePlayer& player) { player.RemoveEntry(instrument); });
}

// Players of the same instrument on other phrases keep running, and their phrase indices are not
// changed here. Closing a gap in the numbering is the work of ShiftPhrasePlayers.
void TPlayerSong::StopPhrasePlayers(int instrument, int phrase) {
  ForEachPhrasePlayerOf(*this, instrument, [phrase](TPlayerTrackNoteColumnPlayer& player) {
    if (player.PhraseIndex() == phrase) {
      player.StopPhrase();
    }
  });
}

// Keeps playing phrases on the right index when the numbering moves. With from 2 and delta 1,
// players on 2 and 3 go to 3 and 4 and a player on 1 stays. The result is not clamped, so from
// plus a negative delta must not drop below 0.
void TPlayerSong::ShiftPhrasePlayers(int instrument, int from, int delta) {
  ForEachPhrasePlayerOf(*this, instrument, [from, delta](TPlayerTrackNoteColumnPlayer& player) {
    if (player.PhraseIndex() >= from) {
      player.SetPhraseIndex(player.PhraseIndex() + delta);
    }
  });
}

void TPlayerSong::SwapPhrasePlayers(int instrument, int first, int second) {
  ForEachPhrasePlayerOf(*this, instrument, [first, second](TPlayerTrackNoteColumnPlayer& player) {
    if (player.PhraseIndex() == first) {
      player.SetPhraseIndex(second);
    } else if (player.PhraseIndex() == second) {
      // This must stay an else branch: with first 1 and second 4, a player just moved from 1 to 4
      // would otherwise match again and be set back to 1.
      player.SetPhraseIndex(first);
    }
  });
}

// ---- the chains' context

float TPlayerSong::TrackHeadroom() const { return GlobalSongData().mGlobalTrackHeadroom.Value(); }

// Counts the instruments of the document, whereas InstrumentCount is the bound used for the
// player's own list.
int TPlayerSong::DocumentInstrumentCount() const { return SongDocument().Instruments().Count(); }

TPlayerTrackPluginDevicePlayer* TPlayerSong::MasterPluginDevicePlayer() const {
  return mpMasterTrack ? mpMasterTrack->PluginDevicePlayer() : nullptr;
}

// The index is not checked here, unlike in TrackDeviceChain, so callers must pass an existing
// track.
TPlayerTrackPluginDevicePlayer* TPlayerSong::TrackPluginDevicePlayer(int track) const {
  return Track(track)->PluginDevicePlayer();
}

// Counts the tracks that are neither master nor send. Their state is not looked at, so muted
// tracks and tracks that are silent at the moment count too.
int TPlayerSong::NotePlayingTrackCount() const {
  int playing = 0;
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    playing += track->IsMasterTrack() || track->IsSendTrack() ? 0 : 1;
  }
  return playing;
}

// Null tells the caller that the track takes no routed output now: the index is out of range, the
// track is not in state 0, its slot at the current sequence position is muted, or its chain is
// absent or empty.
TPlayerTrackMixerDspDevice* TPlayerSong::RoutedOutputMixer(int index) const {
  if (index < 0 || index >= TrackCount()) {
    return nullptr;
  }
  const TPlayerTrack& track = *Track(index);
  const int position = Engine().CurrentSequencePosition();
  const TPlayerPatternSequence& sequence = PatternSequence();
  // The range test must come before the lookup. A position outside the sequence counts as not
  // muted.
  const bool muted = position >= 0 && position < sequence.PositionCount() && sequence.IsTrackMutedAt(index, position);
  if (track.State() != 0 || muted || !track.DeviceChain() || track.DeviceChain()->DeviceCount() == 0) {
    return nullptr;
  }
  // The mixer is expected as the first device of the chain, and a different type in that place
  // gives null rather than a wrong cast.
  return dynamic_cast<TPlayerTrackMixerDspDevice*>(track.DeviceChain()->Device(0));
}

// Without a master track the result is 0, which a caller can't tell from a master whose routing is
// 0.
int TPlayerSong::MasterTrackOutput() const { return mpMasterTrack ? mpMasterTrack->TrackRouting() : 0; }

TPlayerTrackColumnLayout TPlayerSong::TrackColumnLayout(int index) const {
  const TPlayerTrack& track = *Track(index);
  // The values are matched by position. The four visibility flags follow each other, so swapping
  // two of them would still compile and show the wrong columns.
  return {track.NumberOfVisibleNoteColumns(), track.NumberOfVisibleEffectColumns(), track.VolumeColumnIsVisible(),
          track.PanningColumnIsVisible(),     track.DelayColumnIsVisible(),         track.SampleEffectColumnIsVisible()};
}

int TPlayerSong::ParentGroupTrackIndex(int track) const {
  const TPlayerTrack* group = Track(track)->ParentGroup();
  // A track outside any group reports -1, so the result must be tested before it is used as an
  // index.
  return group ? group->Index() : -1;
}

TFilterDevice* TPlayerSong::MasterParameterDevice() const {
  const TPlayerTrack* master = MasterTrack();
  if (!master) {
    return nullptr;
  }
  const TPlayerDspDeviceChain* chain = master->DeviceChain();
  if (chain) {
    // A chain that exists but is empty gives null and does not fall through to the document's
    // mixer below.
    return chain->DeviceCount() > 0 ? chain->Device(0)->Document() : nullptr;
  }
  // Before the master has its chain: the mixer the document holds, which is never removed.
  return master->Document().FilterDevices().GetDevice(0);
}

int TPlayerSong::DocumentPlaybackEngineVersion() const {
  // Reads the document's value, while PlaybackEngineVersion reads the player's own song data.
  return SongDocument().GlobalSongData().mPlaybackEngineVersion.Value();
}

bool TPlayerSong::RoutesInstrumentOutputToTracks() const {
  return (SongDocument().SongFlags() & TKorvaneSong::kSongFlagNoSampleChainOutputCheck) != 0;
}

// All tracks are asked, because any of them may have been the source that MixIntoInstrumentTarget
// passed to a mixer, and what was noted there for this receiver is collected here.
void TPlayerSong::TakeRoutedContributions(const void* receiver, float* left, float* right, int frames) {
  for (int index = 0; index < TrackCount(); ++index) {
    Track(index)->RoutedContributions().TakeInto(receiver, left, right, frames);
  }
}

void TPlayerSong::MixIntoInstrumentTarget(int routing, const TPlayerSampleChainOwner* owner, const float* left,
                                          const float* right, int frames) {
  // Sequencer and group tracks come first in the list, master and send tracks after.
  int lastTarget = -1;
  // Keeps the index of the last track that is neither master nor send, which is the upper bound
  // for the routing.
  for (int index = 0; index < TrackCount(); ++index) {
    const int kind = Track(index)->TrackKind();
    if (kind != TSequencerTrack::kTrackKindMaster && kind != TSequencerTrack::kTrackKindSend) {
      lastTarget = index;
    }
  }
  // Besides having no target, this case must leave early because std::clamp needs a lower bound
  // that is not above the upper one.
  if (lastTarget < 0) {
    return;
  }
  // Routings out of range go to the nearest target, not to the master as in InstrumentOutputTrack.
  // With lastTarget 7, routing 12 becomes 7 and -1 becomes 0.
  TPlayerTrack* track = Track(std::clamp(routing, 0, lastTarget));
  // Audio for a track that is off is dropped, not sent elsewhere. The same happens below when the
  // chain has no mixer in first place.
  if (track->State() == TSequencerTrackTypes::kTrackStateOff) {
    return;
  }
  TPlayerDspDeviceChain* chain = track->DeviceChain();
  auto* mixer = chain && chain->DeviceCount() > 0 ? dynamic_cast<TPlayerTrackMixerDspDevice*>(chain->Device(0))
                                                  : nullptr;
  if (mixer) {
    // The track the instrument outputs on is the source.
    TPlayerTrack* source = owner ? owner->ChainOutputTrack() : nullptr;
    // The signal goes in at unity gain. Without an owner or an output track it is still mixed, but
    // no contributions object is passed along.
    mixer->MixIntoInput(left, right, frames, 1.0f, source ? &source->RoutedContributions() : nullptr);
  }
}

// ---- the voices' context

int TPlayerSong::PlayerSampleRate() const { return Engine().PlayerSampleRate(); }

double TPlayerSong::SamplesPerLine() const { return Engine().TickTimeCounter().mSamplesPerLine; }

int TPlayerSong::CurrentTicksPerLine() const { return Engine().CurrentTicksPerLine(); }

int TPlayerSong::CurrentLinesPerBeat() const { return Engine().CurrentLinesPerBeat(); }

int64_t TPlayerSong::CurrentStamp() const { return Engine().CurrentStamp(); }

int TPlayerSong::LinesPerBeat() const { return Engine().LinesPerBeat(); }

float TPlayerSong::NominalBpm() const { return Engine().NominalBpm(); }

float TPlayerSong::EffectiveBpm() const { return Engine().EffectiveBpm(); }

const TTickTimeCounter& TPlayerSong::SongTickCounter() const { return Engine().TickTimeCounter(); }

// Read straight from the engine's member on each call, so the value follows the engine's progress
// through the block and should not be kept.
int TPlayerSong::SamplesDoneInBlock() const { return Engine().mSamplesDoneInBlock; }

bool TPlayerSong::IsAutoseekReplaying() const { return Engine().IsAutoseekReplaying(); }

bool TPlayerSong::EngineHasSong() const { return Engine().HasPlayerSong(); }

int TPlayerSong::PlaybackEngineVersion() const { return GlobalSongData().mPlaybackEngineVersion.Value(); }

bool TPlayerSong::SampleOffsetCompatibility() const {
  return GlobalSongData().mSampleOffsetCompatibilityMode.Value();
}

bool TPlayerSong::PitchEffectsCompatibility() const {
  return GlobalSongData().mPitchEffectsCompatibilityMode.Value();
}

TPlayerVoiceInstrument* TPlayerSong::ResolveVoiceInstrument(int instrument) const {
  TPlayerInstrument* player = ResolveInstrument(instrument);
  // The null test must come before the generator is reached. The pointer refers to the generator
  // the instrument hands out, so it must not outlive that instrument.
  return player ? &player->SampleGenerator() : nullptr;
}

bool TPlayerSong::GeneratorAutoSeeks(const TPlayerInstrumentSampleGenerator& generator) const {
  return generator.AutoSeeks();
}

// Stretchers come from the song's shared pool, and ReturnTimeStretcher is the way back to it.
TPlayerTimeStretcher* TPlayerSong::TakeTimeStretcher(int sampleRate) {
  return TimeStretcherPool().TakeStretcher(sampleRate);
}

void TPlayerSong::ReturnTimeStretcher(TPlayerTimeStretcher* stretcher) {
  TimeStretcherPool().ReturnStretcher(stretcher);
}

void TPlayerSong::PrepareTimeStretchers() {
  // While the song is built its pool is not there yet: the pool counts the song's samples then.
  if (mpTimeStretcherPool) {
    mpTimeStretcherPool->PrepareStretchers(TPlayerTimeStretcherPool::kInitialStretchers);
  }
}

void TPlayerSong::RequestMixerReplan() { Engine().RequestMixerReplan(); }

void TPlayerSong::RequestLatencyUpdate() { Engine().RequestLatencyUpdate(); }

bool TPlayerSong::DeferChainUpdate() { return Engine().DeferChainUpdate(); }

// Covers the song's instruments and then the internal ones, which are not in the instrument list.
// Without the second loop an update deferred on an internal instrument would not be run here.
void TPlayerSong::RunDeferredChainUpdates() {
  for (int index = 0; index < InstrumentCount(); ++index) {
    Instrument(index)->SampleGenerator().RunDeferredChainUpdate();
  }
  for (int internal = 0; internal < kInternalInstrumentCount; ++internal) {
    // An internal slot may be empty, so it is tested, whereas the indices of the first loop are
    // taken to hold an instrument.
    if (TPlayerInstrument* instrument = InternalInstrument(internal)) {
      instrument->SampleGenerator().RunDeferredChainUpdate();
    }
  }
}

void TPlayerSong::PostToAudio(TCommand* command) { Engine().PostCommand(command, 0); }

void TPlayerSong::AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) {
  Engine().AutoseekPhrase(player, line, samples, backwards);
}
