// The notes the editors play through the engine: the browser's prehear of a sample file or an
// instrument, and the sample editor's preview of a sample or a part of it. Their commands run
// in the Audio role and reach the playing song's note columns from here.

#include "player/engine/PlayerEngine.h"

#include "base/core/CriticalSection.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/SampleBuffers.h"
#include "player/common/TickTimeCounter.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>
#include <climits>

namespace {

// The sample of the playing song, or null for an instrument or sample it does not hold.
const TPlayerSample* PlayerEngineNoteHookSample(const TPlayerSong& song, int instrumentIndex, int sampleIndex) {
  if (sampleIndex < 0) {
    return nullptr;
  }
  const TPlayerVoiceInstrument* instrument = song.ResolveVoiceInstrument(instrumentIndex);
  return instrument ? instrument->Sample(sampleIndex) : nullptr;
}

// The playing song's track count: on the audio thread, which alone changes the list, as it
// stands; elsewhere (the browser and the file thread ask whether a prehear still sounds) under
// the track lock.
int PlayerEngineNoteHookTrackCount(TPlayerSong& song) {
  const TCriticalSection::TScopedLock lock(CurrentThreadRole() == kThreadRoleAudio ? nullptr : &song.TracksLock());
  return song.TrackCount();
}

// The track index when it names a track of the playing song, else -1.
int PlayerEngineNoteHookTrack(const TPlayerSong& song, int trackIndex) {
  return trackIndex >= 0 && trackIndex < song.TrackCount() ? trackIndex : -1;
}

}  // namespace

int64_t TPlayerEngine::QuantisedStartOffset(int quantisation) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  return SamplesUntilNext(quantisation);
}

void TPlayerEngine::SubmitCommandAtOffset(TCommand* command, int64_t sampleOffset) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  SubmitCommand(command, static_cast<int>(std::clamp<int64_t>(sampleOffset, 0, INT_MAX)));
}

int TPlayerEngine::PlayingSequencerTrackCount() const {
  if (!HasPlayerSong()) {
    return 0;
  }
  // The sequencer tracks stand before the master; a song without one has only those.
  const int master = PlayerSong().MasterTrackIndex();
  return master >= 0 ? master : PlayerEngineNoteHookTrackCount(PlayerSong());
}

int TPlayerEngine::PlayingTrackCount() const {
  return HasPlayerSong() ? PlayerEngineNoteHookTrackCount(PlayerSong()) : 0;
}

int TPlayerEngine::PlayingSelectedTrackIndex() const { return HasPlayerSong() ? PlayerSong().SelectedTrackIndex() : 0; }

int TPlayerEngine::LiveInputNoteColumn(int trackIndex) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance();
  return input && HasPlayerSong() ? input->StartColumn(trackIndex) : 0;
}

int TPlayerEngine::PatternEditCursorColumn(int trackIndex) const {
  // Live input starts its notes at the edit cursor's column, so both ask the same.
  return LiveInputNoteColumn(trackIndex);
}

void TPlayerEngine::TriggerSampleNote(int instrumentIndex, int sampleIndex, int trackIndex, int noteColumn, int note,
                                      float volume, float panning) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (!HasPlayerSong()) {
    return;
  }
  TPlayerSong& song = PlayerSong();
  const int track = PlayerEngineNoteHookTrack(song, trackIndex);
  if (track < 0 || (sampleIndex >= 0 && !PlayerEngineNoteHookSample(song, instrumentIndex, sampleIndex))) {
    return;
  }
  // A prehear is heard as it will play: through the keyzones (sample -1) or the one sample,
  // with its modulation and effects, without the instrument's delay compensation.
  song.TriggerNoteOn(track, noteColumn, note, instrumentIndex, sampleIndex < 0 ? -1 : sampleIndex, volume, panning, 0,
                     false, false);
}

void TPlayerEngine::StopNote(int trackIndex, int noteColumn) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (HasPlayerSong() && PlayerEngineNoteHookTrack(PlayerSong(), trackIndex) >= 0) {
    PlayerSong().StopColumn(trackIndex, noteColumn);
  }
}

bool TPlayerEngine::IsNotePlaying(int trackIndex, int noteColumn) const {
  // The song's query takes the track lock off the audio thread and answers false outside it.
  return HasPlayerSong() && PlayerSong().IsColumnSounding(trackIndex, noteColumn);
}

bool TPlayerEngine::PlayingSampleInfo(int instrumentIndex, int sampleIndex, TPlayingSampleInfo& info) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // The editors name real instruments only: the two internal ones (-2, -1) are not theirs.
  if (!HasPlayerSong() || instrumentIndex < 0) {
    return false;
  }
  const TPlayerSample* sample = PlayerEngineNoteHookSample(PlayerSong(), instrumentIndex, sampleIndex);
  if (!sample) {
    return false;
  }
  const TSample::TBuffer& buffer = *sample->Buffer();
  info.mFrames = buffer.NumberOfFrames();
  info.mLooped = sample->mLoopMode != TAudioTypes::kLoopModeOff;
  info.mBeatSynced = sample->mBeatSyncIsActive;
  info.mBeatSyncLines = sample->mBeatSyncLines;
  info.mFinetune = sample->mFinetune;
  info.mTranspose = sample->mTranspose;
  info.mSampleRate = buffer.SampleRate() > 0 ? buffer.SampleRate() : 44100.0;
  return true;
}

double TPlayerEngine::PlayingSamplesPerLine() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  return TickTimeCounter().mSamplesPerLine;
}

void TPlayerEngine::TriggerSamplePreview(int instrumentIndex, int sampleIndex, int trackIndex, int noteColumn,
                                         int note, float volume, float panning, int startFrame, bool noLoop,
                                         bool raw) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (!HasPlayerSong() || instrumentIndex < 0 || PlayerEngineNoteHookTrack(PlayerSong(), trackIndex) < 0) {
    return;
  }
  PlayerSong().TriggerRawSample(instrumentIndex, sampleIndex, trackIndex, note, noteColumn, volume, panning,
                                std::max(startFrame, 0), noLoop, raw, false);
}

void TPlayerEngine::CutNotes(int trackIndex, int noteColumn) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (HasPlayerSong() && PlayerEngineNoteHookTrack(PlayerSong(), trackIndex) >= 0) {
    PlayerSong().CutRawSample(trackIndex, noteColumn);
  }
}

void TPlayerEngine::KillNotes(int trackIndex, int noteColumn) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (HasPlayerSong() && PlayerEngineNoteHookTrack(PlayerSong(), trackIndex) >= 0) {
    PlayerSong().KillRawSample(trackIndex, noteColumn);
  }
}
