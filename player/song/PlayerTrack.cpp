/*
 * Plays one sequencer track: it feeds pattern lines to the line processor, renders the voices that
 * result and answers where the track's output goes. Changes in the document arrive through
 * notifiers attached in the constructor, whose handlers stop voices or ask the engine to
 * recompute. Effect lookups start at a line's own source and go on through the enclosing groups to
 * the master. For each block, RenderVoices takes pieces from the command scheduler and passes them
 * to the direct sample player and the column players, then runs the plug-in player once. Send
 * tracks have no players, so code that uses one allows for its absence.
 */
#include "player/song/PlayerTrack.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/CommandScheduler.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "model/song/KorvaneSong.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "player/song/PlayerTrackSongContext.h"

#include <algorithm>

namespace {

// The engine of a song that has one: tracks are made while the engine builds its song, and
// tests make songs without an engine instance of their own.
TPlayerSongEngine* PlayerTrackEngine(const TPlayerTrackSongContext* song) { return song ? &song->SongEngine() : nullptr; }

}  // namespace

// The mirrored values, from mTrackRouting to mGroupNestingLevel, are bound to the document track's
// own observables, so the track must outlive them. EffectiveState() hands out a const reference,
// hence the cast here and again where the notifier is added.
TPlayerTrack::TPlayerTrack(TPlayerTrackSongContext* song, TSequencerTrack* track, int index)
    : TPlayerPatternLineProcessor(song ? song->PlayingSong() : nullptr),
      mpSongContext(song),
      mKind(track->TrackKind()),
      mIndex(index),
      mTrackRouting(this, &track->mTrackRouting),
      mTrackDelay(this, &track->mTrackDelay),
      mState(this, const_cast<TObservableEnum<TSequencerTrackTypes::TTrackState>*>(&track->EffectiveState())),
      mVolumeColumnIsVisible(this, &track->mVolumeColumnIsVisible),
      mPanningColumnIsVisible(this, &track->mPanningColumnIsVisible),
      mDelayColumnIsVisible(this, &track->mDelayColumnIsVisible),
      mSampleEffectColumnIsVisible(this, &track->mSampleEffectColumnIsVisible),
      mNumberOfVisibleNoteColumns(this, &track->mNumberOfVisibleNoteColumns),
      mNumberOfVisibleEffectColumns(this, &track->mNumberOfVisibleEffectColumns),
      mGroupNestingLevel(this, &track->mGroupNestingLevel),
      mpScheduler(new TCommandScheduler()),
      mpDocument(track) {
  // The engine's delay compensation sets these on the audio thread: larger rings come by
  // command from the GUI role.
  for (TStereoSampleDelayLine* line : {&mInputDelayLine, &mPostChainDelayLine, &mSeparateOutputDelayLine, &mOutputDelayLine}) {
    line->SetGrowthOwner(this);
  }
  // The smaller of the document's count and kNoteColumns sets how many states are mirrored.
  // NoteColumnState covers the columns left over by answering that they are active.
  for (int column = 0; column < track->mNoteColumnStates.Count() && column < kNoteColumns; ++column) {
    mNoteColumnStates.push_back(std::make_unique<TAudioValue<int>>(this, track->mNoteColumnStates.At(column)));
  }
  // A send track keeps its player pointers null and mColumnPlayers empty. ColumnPlayer then
  // returns null for every column, and the loops over the players do nothing.
  if (!IsSendTrack()) {
    mpDirectSamplePlayer = new TPlayerTrackDirectSamplePlayer(song, this);
    mColumnPlayers.reserve(kNoteColumns);
    for (int column = 0; column < kNoteColumns; ++column) {
      mColumnPlayers.emplace_back(new TPlayerTrackNoteColumnPlayer(song, this, column));
    }
    // The document's count: the players are made on the editing thread, where the song's own
    // list belongs to the audio thread.
    const int instruments = song ? song->DocumentInstrumentCount() : 0;
    mpPluginDevicePlayer = new TPlayerTrackPluginDevicePlayer(song, this, instruments);
    mpMidiDevicePlayer = new TPlayerTrackMidiDevicePlayer(song, this, instruments);
  }
  // Both setters come after the players are made because SetSampleRate passes the rate on to them.
  // The engine's values win once they are above 0; a track without an engine, or with one not yet
  // set up, takes the current audio settings.
  const TPlayerSongEngine* engine = PlayerTrackEngine(song);
  SetSampleRate(engine && engine->PlayerSampleRate() > 0 ? engine->PlayerSampleRate() : CurrentSampleRate());
  SetMaxBlockSize(engine && engine->PlayerBlockSize() > 0 ? engine->PlayerBlockSize() : CurrentBlockSize());
  // The notifiers are added last, so that a handler finds the players, mirrors and scheduler
  // already made. FollowState, for instance, walks the column players through StopVoices.
  track->mName.AddAttachAndDidChangeNotifier<&TPlayerTrack::FollowName>(this);
  const_cast<TObservableEnum<TSequencerTrackTypes::TTrackState>&>(track->EffectiveState())
      .AddDidChangeNotifier<&TPlayerTrack::FollowState>(this);
  track->mTrackRouting.AddDidChangeNotifier<&TPlayerTrack::FollowRouting>(this);
  track->mTrackDelay.AddDidChangeNotifier<&TPlayerTrack::FollowTrackDelay>(this);
  for (int column = 0; column < track->mNoteColumnStates.Count() && column < kNoteColumns; ++column) {
    track->mNoteColumnStates.At(column)->AddNotifier(this, &TPlayerTrack::OnNoteColumnStateChanged);
  }
}

// ---- document following

void TPlayerTrack::FollowName() {
  mName = mpDocument->mName.Value();
}

void TPlayerTrack::FollowState() {
  // Switched off, its notes stop; muted, they keep playing silently in the mixer.
  if (mState == TSequencerTrackTypes::kTrackStateOff) {
    StopVoices();
  }
}

// Routing decides which tracks feed which, so the state derived from it, the mixer's plan and the
// latencies along the paths all have to be renewed. Without an engine there is nothing to tell.
void TPlayerTrack::FollowRouting() {
  if (TPlayerSongEngine* engine = PlayerTrackEngine(mpSongContext)) {
    engine->RefreshTrackDependentState();
    engine->RequestMixerReplan();
    engine->RequestLatencyUpdate();
  }
}

void TPlayerTrack::FollowTrackDelay() {
  if (TPlayerSongEngine* engine = PlayerTrackEngine(mpSongContext)) {
    engine->RequestDelayUpdate();
  }
}

// One handler serves all the columns, so the sender's address tells which one changed. Both sides
// are compared as TObservable pointers, because a derived object's address may differ from that of
// its base. Codes other than 3 are ignored. A column switched off stops its player, one made
// active asks the engine for a seek of silent columns, and any other state leaves the player as it
// is.
void TPlayerTrack::OnNoteColumnStateChanged(TObservable* sender, int code) {
  if (code != 3) {
    return;
  }
  for (int column = 0; column < mpDocument->mNoteColumnStates.Count() && column < kNoteColumns; ++column) {
    if (static_cast<TObservable*>(mpDocument->mNoteColumnStates.At(column)) != sender) {
      continue;
    }
    const int state = mpDocument->mNoteColumnStates.At(column)->Value();
    if (state == TSequencerTrackTypes::kTrackStateOff) {
      if (TPlayerTrackNoteColumnPlayer* player = ColumnPlayer(column)) {
        player->Stop();
      }
    } else if (state == TSequencerTrackTypes::kTrackStateActive) {
      if (TPlayerSongEngine* engine = PlayerTrackEngine(mpSongContext)) {
        engine->RequestSeekOfSilentColumns();
      }
    }
  }
}

// ---- players and index

void TPlayerTrack::SetIndex(int index) {
  // An unchanged index returns early, so the plug-in player hears only of real moves. mIndex also
  // selects the pattern track and starts the walks to groups and members, so it has to match the
  // track's place in the song.
  if (!AssignIfChanged(mIndex, index)) {
    return;
  }
  if (mpPluginDevicePlayer) {
    mpPluginDevicePlayer->OnTrackIndexChanged();
  }
}

// Only stores the chain. The sample rate and block size are not passed on here: they reach a chain
// through SetSampleRate and SetMaxBlockSize, and there only when the value changes.
void TPlayerTrack::SetDeviceChain(TPlayerDspDeviceChain* chain) { mpDeviceChain = chain; }

TPlayerTrackNoteColumnPlayer* TPlayerTrack::ColumnPlayer(int column) const {
  if (column < 0 || column >= static_cast<int>(mColumnPlayers.size())) {
    return nullptr;
  }
  return mColumnPlayers[static_cast<std::size_t>(column)].Get();
}

TPlayerNoteColumnPool& TPlayerTrack::ColumnPool() const { return mpSongContext->PlayerColumnPool(); }

// Stores the answer that IsPlayingNotes reads, so it has to run again after voices start or end.
// The search stops at the first sounding column. The plug-in and MIDI players are not counted.
void TPlayerTrack::RecountActiveVoices() {
  bool active = mpDirectSamplePlayer && mpDirectSamplePlayer->IsActive();
  for (int index = 0; index < NumberOfColumnPlayers() && !active; ++index) {
    const TPlayerTrackNoteColumnPlayer* player = ColumnPlayer(index);
    active = player && player->IsSounding();
  }
  mHasActiveVoices = active;
}

// On false both outputs are left untouched, so the caller must not read them. A negative pending
// delay is reported as 0.
bool TPlayerTrack::ColumnPhraseDelay(int column, int* pendingSamples, double* samplesPerLine) const {
  const TPlayerTrackNoteColumnPlayer* player = ColumnPlayer(column);
  if (!player) {
    return false;
  }
  *pendingSamples = std::max(player->PendingDelaySamples(), 0);
  *samplesPerLine = player->PhraseSamplesPerLine();
  return true;
}

void TPlayerTrack::TellDevicesOfNoteOn(int instrument, int note, int velocity, int delay) {
  if (const TPlayerDspDeviceChain* chain = DeviceChain()) {
    for (int device = 0; device < chain->DeviceCount(); ++device) {
      chain->Device(device)->OnNoteOn(instrument, note, velocity, delay);
    }
  }
}

void TPlayerTrack::TellDevicesOfNoteOff(int instrument, int releaseVelocity, int delay) {
  if (const TPlayerDspDeviceChain* chain = DeviceChain()) {
    for (int device = 0; device < chain->DeviceCount(); ++device) {
      chain->Device(device)->OnNoteOff(instrument, releaseVelocity, delay);
    }
  }
}

void TPlayerTrack::TellDevicesOfAftertouch(int instrument, int pressure, int delay) {
  if (const TPlayerDspDeviceChain* chain = DeviceChain()) {
    for (int device = 0; device < chain->DeviceCount(); ++device) {
      chain->Device(device)->OnAftertouch(instrument, pressure, delay);
    }
  }
}

// Cuts the group in every column of the track and returns whether the starting column is one of
// them, which tells the caller if this is the track where the new note begins. The loops do not
// stop once it is found, since the columns after it need the cut as well.
bool TPlayerTrack::MuteGroupCut(int instrument, int group, const TPlayerNoteColumn* starting) {
  bool cutHere = false;
  if (TPlayerTrackDirectSamplePlayer* direct = DirectSamplePlayer()) {
    for (int column = 0; direct->HasColumns() && column < TPlayerTrackDirectSamplePlayer::kColumns; ++column) {
      direct->Column(column)->MuteGroupCut(instrument, group);
      cutHere = cutHere || direct->Column(column) == starting;
    }
  }
  for (int column = 0; column < NumberOfColumnPlayers(); ++column) {
    if (TPlayerTrackNoteColumnPlayer* player = ColumnPlayer(column)) {
      player->ForEachNoteColumn([&](TPlayerNoteColumn& other) {
        other.MuteGroupCut(instrument, group);
        cutHere = cutHere || &other == starting;
      });
    }
  }
  return cutHere;
}

// All the players hear of the removal before any phrase flag is recomputed, because the flag is
// derived from what the column players hold afterwards. OnInstrumentMoved and OnInstrumentsSwapped
// keep the same order.
void TPlayerTrack::OnInstrumentRemoved(int index) {
  if (mpDirectSamplePlayer) {
    mpDirectSamplePlayer->OnInstrumentRemoved(index);
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    player->OnInstrumentRemoved(index);
  }
  if (mpPluginDevicePlayer) {
    mpPluginDevicePlayer->OnInstrumentRemoved(index);
  }
  if (mpMidiDevicePlayer) {
    mpMidiDevicePlayer->OnInstrumentRemoved(index);
  }
  // Each column is offered in turn, as any one of them may have lost its phrase. If only column 2
  // was active and has stopped, column 0 already differs from the true flag and sets off the full
  // recount, which clears it; the remaining calls then return early.
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    UpdateActivePhrases(player.Get());
  }
}

void TPlayerTrack::OnInstrumentMoved(int from, int to) {
  if (mpDirectSamplePlayer) {
    mpDirectSamplePlayer->OnInstrumentMoved(from, to);
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    player->OnInstrumentMoved(from, to);
  }
  if (mpPluginDevicePlayer) {
    mpPluginDevicePlayer->OnInstrumentMoved(from, to);
  }
  if (mpMidiDevicePlayer) {
    mpMidiDevicePlayer->OnInstrumentMoved(from, to);
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    UpdateActivePhrases(player.Get());
  }
}

void TPlayerTrack::OnInstrumentsSwapped(int first, int second) {
  if (mpDirectSamplePlayer) {
    mpDirectSamplePlayer->OnInstrumentsSwapped(first, second);
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    player->OnInstrumentsSwapped(first, second);
  }
  if (mpPluginDevicePlayer) {
    mpPluginDevicePlayer->OnInstrumentsSwapped(first, second);
  }
  if (mpMidiDevicePlayer) {
    mpMidiDevicePlayer->OnInstrumentsSwapped(first, second);
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    UpdateActivePhrases(player.Get());
  }
}

// Keeps mHasActivePhrases equal to "at least one column is active" while avoiding most scans. If
// the given player agrees with the flag, its own change cannot have altered the result. An active
// player with the flag false, or an idle one with it true, leads to a scan of all columns, since
// another column may still be active. A null player forces the scan.
void TPlayerTrack::UpdateActivePhrases(TPlayerTrackNoteColumnPlayer* player) {
  const auto isActive = [](const TPlayerTrackNoteColumnPlayer& column) {
    return column.HasPhraseColumns() && (column.PlaysPhrase() || column.HasPendingPhraseCommands());
  };
  if (player && isActive(*player) == mHasActivePhrases) {
    return;
  }
  mHasActivePhrases = std::any_of(mColumnPlayers.begin(), mColumnPlayers.end(),
                                  [&](const TPtr<TPlayerTrackNoteColumnPlayer>& column) { return isActive(*column); });
}

// Asks the players directly instead of reading mHasActivePhrases, and does not require
// HasPhraseColumns as that flag does, so the two answers can differ.
bool TPlayerTrack::HasBusyColumnPlayers() const {
  return std::any_of(mColumnPlayers.begin(), mColumnPlayers.end(), [](const TPtr<TPlayerTrackNoteColumnPlayer>& column) {
    return column->PlaysPhrase() || column->HasPendingPhraseCommands();
  });
}

void TPlayerTrack::CollectModulationValues(std::vector<float>& out, const TSampleModulationDevice* device,
                                           int instrument, int sample) const {
  // Values are appended to out, which is not cleared first, so one vector can gather from several
  // tracks.
  if (const TPlayerTrackDirectSamplePlayer* direct = mpDirectSamplePlayer.Get(); direct && direct->HasColumns()) {
    for (int column = 0; column < TPlayerTrackDirectSamplePlayer::kColumns; ++column) {
      direct->Column(column)->CollectModulationValues(out, device, instrument, sample);
    }
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    player->CollectModulationValues(out, device, instrument, sample);
  }
}

// ---- routing

TPlayerTrack* TPlayerTrack::ParentGroup() const {
  const int level = mGroupNestingLevel;
  if (level <= 0) {
    return nullptr;
  }
  // A group track stands after its members, so the search runs forward to the first group exactly
  // one level up. With levels 2, 1, 0 at indices 0, 1, 2, the last two being groups, track 0 finds
  // index 1, and that group finds index 2. Level 0 has no parent.
  for (int index = mIndex + 1; index < mpSongContext->PlayerTrackCount(); ++index) {
    TPlayerTrack* track = mpSongContext->SongTrack(index);
    if (track->IsGroupTrack() && track->GroupNestingLevel() == level - 1) {
      return track;
    }
  }
  return nullptr;
}

// A positive routing, and the master itself, have no target inside the song and give null. Routing
// 0 means the master, and -n the nth enclosing group. A track at level 2 reaches its own group
// with -1 and the outer one with -2; with -3 the walk runs out of groups and gives null.
TPlayerTrack* TPlayerTrack::OutputTarget() const {
  const int routing = mTrackRouting;
  if (IsMasterTrack() || routing > 0) {
    return nullptr;
  }
  if (routing == 0) {
    return mpSongContext->SongMasterTrack();
  }
  // A routing deeper than the nesting finds no group and routes nowhere.
  const TPlayerTrack* track = this;
  for (int step = 0; step < -routing && track; ++step) {
    track = track->ParentGroup();
  }
  return const_cast<TPlayerTrack*>(track);
}

// Follows group routings only. A track with routing 0 ends the walk before its target is looked
// at, so the answer is false even when the target is the master. The track does not count as
// routed into itself either.
bool TPlayerTrack::IsRoutedInto(const TPlayerTrack* target) const {
  const TPlayerTrack* track = this;
  // Each step moves to a later track, so the walk ends within the track count.
  while (track && track->TrackRouting() < 0 && !track->IsMasterTrack()) {
    track = track->OutputTarget();
    if (track == target) {
      return true;
    }
  }
  return false;
}

// Members come out in descending index order, nested groups and their members included. For a
// group of level 0 at index 4 with levels 0, 1, 2, 1 before it, the list is 3, 2, 1: index 0 is at
// the group's own level and ends the walk.
void TPlayerTrack::CollectGroupMembers(std::pmr::vector<int32_t>& members) const {
  const int level = mGroupNestingLevel;
  for (int index = mIndex - 1; index >= 0; --index) {
    if (mpSongContext->SongTrack(index)->GroupNestingLevel() <= level) {
      break;
    }
    members.push_back(index);
  }
}

// ---- line processing

bool TPlayerTrack::IsPatternDelayActive() const {
  const TPlayerSongEngine* engine = PlayerTrackEngine(mpSongContext);
  return engine && engine->IsPatternDelayActive();
}

// Only the off state counts here. A track that is merely muted still has its lines processed, in
// line with FollowState, which lets its notes run on.
bool TPlayerTrack::IsMutedAt(int sequencePosition) const {
  return mState == TSequencerTrackTypes::kTrackStateOff ||
         mpSongContext->SongPatternSequence().IsTrackMutedAt(mIndex, sequencePosition);
}

bool TPlayerTrack::IsColumnMuted(int column) const {
  return NoteColumnState(column) == TSequencerTrackTypes::kTrackStateOff;
}

int TPlayerTrack::NoteColumnState(int column) const {
  // The document holds 12 after loading; a missing one plays.
  if (column < 0 || column >= static_cast<int>(mNoteColumnStates.size())) {
    return TSequencerTrackTypes::kTrackStateActive;
  }
  return *mNoteColumnStates[static_cast<std::size_t>(column)];
}

TPlayerPatternLineFxProcessor* TPlayerTrack::ColumnFx(int column) const { return ColumnPlayer(column); }

TPlayerPatternLineFxProcessor* TPlayerTrack::ColumnState(int column) const { return ColumnPlayer(column); }

// Null covers a position outside the sequence, a pattern the pool does not have and a pattern with
// fewer tracks than this index, so callers need a single test.
TPlayerPatternTrack* TPlayerTrack::PatternTrackAt(int sequencePosition) const {
  const TPlayerPatternSequence& sequence = mpSongContext->SongPatternSequence();
  if (sequencePosition < 0 || sequencePosition >= sequence.PositionCount()) {
    return nullptr;
  }
  const int patternIndex = sequence.PatternIndices()[static_cast<std::size_t>(sequencePosition)];
  const TPlayerPattern* pattern = mpSongContext->SongPatternPool().Pattern(patternIndex);
  if (!pattern || mIndex < 0 || mIndex >= pattern->TrackCount()) {
    return nullptr;
  }
  return pattern->Track(mIndex);
}

void TPlayerTrack::ProcessLineAt(int sequencePosition, int line, int flags) {
  // With neither notes nor MIDI messages asked for, the line is not even looked up, whatever other
  // flags are set.
  if ((flags & (kProcessNotes | kProcessMidiMessages)) == 0) {
    return;
  }
  if (const TPlayerPatternTrack* patternTrack = PatternTrackAt(sequencePosition)) {
    ProcessLine(*patternTrack, sequencePosition, line, flags);
  }
}

template <class TVisit>
void TPlayerTrack::VisitEffectLookupSources(const TPlayerPatternLineContainer& source, TVisit&& visit) const {
  // Visits the source itself first, then the same pattern's tracks of the enclosing groups from
  // the inside out, and the master last. A visitor that returns true ends the walk.
  if (visit(source)) {
    return;
  }
  // Only a pattern track belongs to a pattern in which groups and master can be found. Any other
  // line container is searched alone.
  const auto* patternTrack = dynamic_cast<const TPlayerPatternTrack*>(&source);
  const TPlayerPattern* pattern = patternTrack ? mpSongContext->SongPatternPool().Pattern(patternTrack->PatternIndex()) : nullptr;
  if (!pattern) {
    return;
  }
  const auto sourceOf = [&](const TPlayerTrack* track) -> const TPlayerPatternTrack* {
    const int index = track->Index();
    return index >= 0 && index < pattern->TrackCount() ? pattern->Track(index) : nullptr;
  };
  const TPlayerTrack* last = this;
  for (const TPlayerTrack* group = ParentGroup(); group; group = group->ParentGroup()) {
    last = group;
    if (const TPlayerPatternTrack* groupSource = sourceOf(group); groupSource && visit(*groupSource)) {
      return;
    }
  }
  const TPlayerTrack* master = mpSongContext->SongMasterTrack();
  // When this track is the master, its own source has already been visited, so it must not be
  // visited a second time.
  if (master && last != master) {
    if (const TPlayerPatternTrack* masterSource = sourceOf(master)) {
      visit(*masterSource);
    }
  }
}

bool TPlayerTrack::HasEffectColumnContent(const TPlayerPatternLineContainer& source, int line) const {
  bool found = false;
  VisitEffectLookupSources(source, [&](const TPlayerPatternLineContainer& each) {
    found = TPlayerPatternLineProcessor::HasEffectColumnContent(each, line);
    return found;
  });
  return found;
}

bool TPlayerTrack::FindEffectInEffectColumns(const TPlayerPatternLineContainer& source, int line,
                                             TCharacterPair number, int* value) const {
  bool found = false;
  // Returning false keeps the walk going, so unlike HasEffectColumnContent this searches every
  // source even after a hit. All of them get the same value pointer, which makes the order of the
  // visits matter: inner groups before outer ones, the master last. The call stands before "||
  // found" so that it is never skipped.
  VisitEffectLookupSources(source, [&](const TPlayerPatternLineContainer& each) {
    found = TPlayerPatternLineProcessor::FindEffectInEffectColumns(each, line, number, value) || found;
    return false;
  });
  return found;
}

// Effects on a group line act on its members, and those on the master line on all the tracks
// before it; any other track is its own only target. For a group or the master, a source that is
// no pattern track adds nothing, and tracks the pattern does not hold are left out.
void TPlayerTrack::CollectEffectTargets(const TPlayerPatternLineContainer& source, TEffectTargets& targets) {
  const auto* patternTrack = dynamic_cast<const TPlayerPatternTrack*>(&source);
  const TPlayerPattern* pattern = patternTrack ? mpSongContext->SongPatternPool().Pattern(patternTrack->PatternIndex()) : nullptr;
  const auto addTrack = [&](int index) {
    if (pattern && index >= 0 && index < pattern->TrackCount()) {
      targets.emplace_back(mpSongContext->SongTrack(index), pattern->Track(index));
    }
  };
  if (IsGroupTrack()) {
    for (int index = mIndex - 1; index >= 0 && mpSongContext->SongTrack(index)->GroupNestingLevel() > GroupNestingLevel();
         --index) {
      addTrack(index);
    }
  } else if (IsMasterTrack()) {
    for (int index = 0; index < mIndex; ++index) {
      addTrack(index);
    }
  } else {
    targets.emplace_back(this, &source);
  }
}

// ---- mixing

bool TPlayerTrack::RenderVoices(TResampler& resampler, float* left, float* right, int frames) {
  bool sound = false;
  int offset = 0;
  // Each channel holds four times the block (oversampled reads write that much); null until
  // a block size is set, and then nothing renders.
  float* voiceLeft = mVoiceBuffer.Left();
  float* voiceRight = mVoiceBuffer.Right();
  while (offset < frames) {
    // Advance gets the frames still to fill and its answer sets the length of the next piece. In a
    // block of 512, answers of 200 and 312 give pieces at offsets 0 and 200. An answer of 0 or
    // less ends the loop, which would otherwise never finish.
    const int piece = mpScheduler->Advance(frames - offset);
    if (piece <= 0) {
      break;
    }
    // The call stands left of the "||" so that each piece is rendered even after an earlier one
    // gave sound; the other way round, the short circuit would leave later pieces out. The voice
    // buffer moves on by the offset too. At offset 384 of 512, an oversampled piece of 128 fills
    // 384 to 895, well inside the 2048 frames.
    sound = RenderVoicePiece(resampler, left + offset, right + offset, piece, offset,
                             voiceLeft ? voiceLeft + offset : nullptr, voiceRight ? voiceRight + offset : nullptr) ||
            sound;
    offset += piece;
  }
  // The plug-ins triggered on this track run once over the whole block.
  if (mpPluginDevicePlayer && mpPluginDevicePlayer->IsActive()) {
    sound = mpPluginDevicePlayer->Process(left, right, frames) || sound;
  }
  return sound;
}

bool TPlayerTrack::RenderVoicePiece(TResampler& resampler, float* left, float* right, int frames, int frameOffset,
                                    float* voiceLeft, float* voiceRight) {
  bool sound = false;
  // The time stretchers' scratch, shared by the voices one after the other.
  float* stretchLeft = mVoiceScratchBuffer.Left();
  float* stretchRight = mVoiceScratchBuffer.Right();
  if (mpDirectSamplePlayer && mpDirectSamplePlayer->IsActive()) {
    sound = mpDirectSamplePlayer->Render(resampler, left, right, frames, frameOffset, voiceLeft, voiceRight,
                                         stretchLeft, stretchRight) ||
            sound;
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    // Idle columns are passed over here, so a column must report activity for as long as it has
    // anything left to render.
    if (player->HasOwnActivity()) {
      sound = player->Render(resampler, left, right, frames, frameOffset, voiceLeft, voiceRight, stretchLeft,
                             stretchRight) ||
              sound;
    }
  }
  return sound;
}

// Commands still waiting in the scheduler count as playing, since they may start notes in a block
// where no voice sounds yet.
bool TPlayerTrack::IsPlayingNotes() const { return mHasActiveVoices || !mpScheduler->IsEmpty(); }

// Looks only at the first device of the chain, where the track mixer is expected. An empty chain
// or another type of device in that place gives false.
bool TPlayerTrack::HasPendingMemberInputs() const {
  const TPlayerDspDeviceChain* chain = mpDeviceChain.Get();
  if (!chain || chain->DeviceCount() == 0) {
    return false;
  }
  const auto* mixer = dynamic_cast<const TPlayerTrackMixerDspDevice*>(chain->Device(0));
  return mixer && mixer->HasInput();
}

float TPlayerTrack::MeterSampleRate() const { return static_cast<float>(mSampleRate > 0 ? mSampleRate : 44100); }

// Call this once per block from either meter path, as it stores the watched state for the next
// call. Clearing happens only on the change from unwatched to watched; doing it on every watched
// block would wipe the levels being followed.
bool TPlayerTrack::WatchMeters(const TMeterBlock& block) {
  const bool watched = AreMeterLevelsWatched(block);
  if (watched && !mMetersWatched) {
    // Levels left from an earlier watch are stale: a meter view that comes sees the sound from
    // its coming on.
    ClearMeterLevels(mMeters);
  }
  mMetersWatched = watched;
  return watched;
}

void TPlayerTrack::UpdateMeters(const float* left, const float* right, int frames, bool flag) {
  TMeterBlock& block = mpDocument->MeterBlock();
  // While nobody watches, neither the levels nor mMeterFlag are updated, which saves the scan of
  // the block.
  if (!WatchMeters(block)) {
    return;
  }
  FollowMeterLevels(mMeters, left, right, frames, MeterSampleRate());
  mMeterFlag = flag;
  PublishMeterLevels(mMeters, flag, block);
}

void TPlayerTrack::DecayMeters(int frames, bool flag) {
  TMeterBlock& block = mpDocument->MeterBlock();
  const bool watched = WatchMeters(block);
  // Unlike UpdateMeters, this decays the levels and stores the flag even when unwatched; only the
  // publishing depends on a watcher.
  DecayMeterLevels(mMeters, frames, MeterSampleRate());
  mMeterFlag = flag;
  if (watched) {
    PublishMeterLevels(mMeters, flag, block);
  }
}

// ---- the song's and the engine's calls

void TPlayerTrack::StopVoices() {
  // Stops sample voices only. The plug-in and MIDI players run on, and Reset deals with them
  // separately.
  if (mpDirectSamplePlayer) {
    mpDirectSamplePlayer->StopAll();
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    player->Stop();
  }
}

// The sources are silenced before the buffers are cleared, so that what earlier blocks left in the
// routed contributions and the four delay lines is not heard once playing resumes.
void TPlayerTrack::Reset() {
  if (mpDeviceChain) {
    mpDeviceChain->StopProcessing();
  }
  StopVoices();
  if (mpPluginDevicePlayer) {
    mpPluginDevicePlayer->Reset();
  }
  if (mpMidiDevicePlayer) {
    mpMidiDevicePlayer->Reset();
  }
  mRoutedContributions.Clear();
  mInputDelayLine.Clear();
  mPostChainDelayLine.Clear();
  mSeparateOutputDelayLine.Clear();
  mOutputDelayLine.Clear();
  ClearMeterLevels(mMeters);
}

// Scales 2048 frames at 48000 Hz to the given rate, rounds up to a power of two and takes 16 times
// that. At 44100 Hz, 1881 frames round up to 2048 and give 32768; at 96000 Hz, 4096 gives 65536. A
// rate of 0 gives 16.
int TPlayerTrack::VoiceScratchFrames(int sampleRate) {
  const int frames = static_cast<int>(static_cast<double>(sampleRate) / 48000.0 * 2048.0);
  int power = 1;
  while (power < frames) {
    power *= 2;
  }
  return power * 16;
}

// Passes a changed rate to the chain and the sample-playing parts, and resizes the stretchers'
// scratch, whose length depends on the rate and not on the block size.
void TPlayerTrack::SetSampleRate(int rate) {
  if (!AssignIfChanged(mSampleRate, rate)) {
    return;
  }
  mVoiceScratchBuffer.SetNumFrames(VoiceScratchFrames(rate));
  if (mpDeviceChain) {
    mpDeviceChain->SetSampleRate(rate);
  }
  if (mpDirectSamplePlayer) {
    mpDirectSamplePlayer->SetSampleRate(rate);
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    player->SetSampleRate(rate);
  }
}

void TPlayerTrack::SetMaxBlockSize(int frames) {
  if (!AssignIfChanged(mMaxBlockSize, frames)) {
    return;
  }
  // Resizing the mix buffers invalidates the output of the last block, so it must not be taken as
  // present.
  mHasOutput = false;
  mMixBuffer.SetNumFrames(frames);
  mRouteBuffer.SetNumFrames(frames);
  mRoutedContributions.SetMaxBlockSize(frames);
  // Four times the block, the room RenderVoices counts on for oversampled reads: a block of 512
  // needs 2048 frames per channel.
  mVoiceBuffer.SetNumFrames(4 * frames);
  if (mpDeviceChain) {
    mpDeviceChain->SetMaxBlockSize(frames);
  }
}
