// What the editors' views read of the playing song and ask of the engine, through the editors'
// interfaces (model/hooks/EditorEngine.h): they never hold the player's objects. The reads take
// the playing song's own locks (PlayerSongQueries.cpp), except the envelope positions, which
// come from the song's lock-free board; the requests are posted to the Audio role.

#include "player/engine/PlayerEngine.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "player/MtsEspClient.h"
#include "player/engine/InstrumentPhraseEditorPreviewCommands.h"
#include "player/instrument/TuningClient.h"
#include "player/song/PlayerSong.h"
#include "player/song/QueryPlayerSampleModulationValuesCommand.h"

namespace {

// Hands a newly made command to the Audio role. The caller gives the command up here and must not
// touch it afterwards, since it may already have run or been released.
void PostEditorCommand(TCommand* command) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleAudio, command);
  } else {
    // Without a communicator nobody else takes the command, so this temporary reference is its
    // first and last: leaving the scope frees it unrun instead of leaking it.
    const TPtr<TCommand> dropped(command);
  }
}

}  // namespace

// The list is emptied before the song check, so a caller that reuses its vector sees no notes,
// rather than those of the last call, once there is no song. Entries are copied from the song's
// own type to the editors' type.
void TPlayerEngine::PlayingNotesOfInstrument(int instrument, std::vector<TPlayingNote>& notes) const {
  notes.clear();
  if (!HasPlayerSong()) {
    return;
  }
  std::vector<TPlayerSong::TNoteAndVelocity> playing;
  PlayerSong().PlayingNotesOfInstrument(playing, instrument);
  notes.reserve(playing.size());
  for (const TPlayerSong::TNoteAndVelocity& entry : playing) {
    notes.push_back({entry.mNote, entry.mVelocity});
  }
}

// Unlike the list reads around it, this one leaves the vector untouched when it returns false, so
// the caller must check the result before using the flags.
bool TPlayerEngine::PlayingSamplesOfInstrument(int instrument, std::vector<bool>& sounding) const {
  if (!HasPlayerSong()) {
    return false;
  }
  PlayerSong().PlayingSamplesOfInstrument(sounding, instrument);
  return true;
}

void TPlayerEngine::PhrasePlayPositions(int instrument, int phrase, std::vector<int32_t>& lines) const {
  lines.clear();
  if (HasPlayerSong()) {
    PlayerSong().AllPhrasePlayPositions(lines, instrument, phrase);
  }
}

void TPlayerEngine::PhraseScriptPlayPositions(int instrument, int phrase, std::vector<int64_t>& positions) const {
  positions.clear();
  if (HasPlayerSong()) {
    PlayerSong().PhraseScriptPlayPositions(positions, instrument, phrase);
  }
}

void TPlayerEngine::InstrumentPhrasePlayPositions(int instrument,
                                                  std::vector<std::pair<int, int32_t>>& positions) const {
  positions.clear();
  if (HasPlayerSong()) {
    PlayerSong().InstrumentPhrasePlayPositions(positions, instrument);
  }
}

void TPlayerEngine::SamplePlayPositions(int instrument, int sample,
                                        std::vector<TSamplePlayPosition>& positions) const {
  positions.clear();
  if (!HasPlayerSong()) {
    return;
  }
  std::vector<TPlayerSong::TSamplePlayPosition> playing;
  PlayerSong().GetSamplePlayPositions(playing, instrument, sample);
  positions.reserve(playing.size());
  for (const TPlayerSong::TSamplePlayPosition& position : playing) {
    positions.push_back({position.mFrame, position.mChannel});
  }
}

// Without a song both lists come back empty, which a caller can't tell from a song in which
// nothing sounds.
TPlayerEngine::TModulationGraphPositions TPlayerEngine::ModulationGraphPlayPositions(
    int track, int instrument, const std::vector<int>& samples) const {
  if (!HasPlayerSong()) {
    return {};
  }
  // Not const, so that the two lists can be moved out below instead of copied.
  TPlayerSong::TModulationGraphPositions positions =
      PlayerSong().ModulationGraphPlayPositions(track, instrument, &samples);
  return {std::move(positions.mHeld), std::move(positions.mReleased)};
}

void TPlayerEngine::EnvelopePlayPositions(const TSampleModulationDevice* device, std::vector<float>& positions) const {
  positions.clear();
  if (HasPlayerSong()) {
    PlayerSong().EnvelopePlayPositionBoard().Collect(device, positions);
  }
}

// False means that there is no tuning master; true with no keys means that a master leaves the
// whole range unmapped. Both ends count: for 60 to 62 with 61 unmapped, keys becomes 60, 62. A
// first above last gives true and an empty list.
bool TPlayerEngine::TuningMasterMappedKeys(int first, int last, std::vector<int>& keys) const {
  keys.clear();
  const TMTSTuningClient client(MtsEspLibrary());
  if (!client.HasMaster()) {
    return false;
  }
  for (int key = first; key <= last; ++key) {
    if (!client.IsNoteUnmapped(key)) {
      keys.push_back(key);
    }
  }
  return true;
}

// Tempo and lines per beat are filled in either way, but the samples per line and the sample rate
// keep their defaults without a song: check mHasPlayingSong before dividing by them.
TPlayerEngine::TEditorTiming TPlayerEngine::EditorTiming() const {
  TEditorTiming timing;
  timing.mLinesPerBeat = LinesPerBeat();
  timing.mBeatsPerMinute = EffectiveBpm();
  if (HasPlayerSong()) {
    timing.mHasPlayingSong = true;
    timing.mSamplesPerLine = PlayerSong().SamplesPerLine();
    timing.mSampleRate = PlayerSampleRate();
  }
  return timing;
}

// Returns null when there is no song or communicator; the completion is then dropped uncalled.
// Otherwise the caller shares ownership of the posted query.
TPtr<TPlayerQuery> TPlayerEngine::PostModulationCurveQuery(int instrument, int set, int target, int points,
                                                           TModulationCurveCompletion completion) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!HasPlayerSong() || !communicator) {
    return nullptr;
  }
  const TPtr<TPlayerQuery> query(new TQueryPlayerSampleModulationValuesCommand(
      &PlayerSong(), instrument, set, target, points, std::move(completion)));
  // The reference in query is taken before posting, because the Audio role may run and release the
  // command before this call returns, and the pointer returned below must still be valid.
  communicator->PostCommand(kThreadRoleAudio, query.Get());
  return query;
}

void TPlayerEngine::PlayStopPhrasePreview(int instrument, int phrase, int note, int startLine,
                                          int quantisation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PostEditorCommand(
      new TInstrumentPhraseEditorPlayStopPreviewCommand(instrument, phrase, note, startLine, quantisation));
}

// The counter only travels with the command; nothing is counted here.
void TPlayerEngine::StartPhrasePreview(const TPtr<TInstrumentPhrasePreviewStartCounter>& pending,
                                       int instrument, int phrase, int note, int startLine,
                                       int quantisation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PostEditorCommand(new TInstrumentPhraseEditorStartPreviewCommand(pending, instrument, phrase, note,
                                                                   startLine, quantisation));
}

void TPlayerEngine::StopPhrasePreview() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PostEditorCommand(new TInstrumentPhraseEditorStopPreviewCommand());
}

// Reads the song directly, so a start or stop just posted may not show until the Audio role has
// run it. The track count is tested first so that no preview track index is asked of a song
// without tracks.
bool TPlayerEngine::IsPhrasePreviewPlaying() const {
  if (!HasPlayerSong() || PlayerSong().TrackCount() == 0) {
    return false;
  }
  const TPlayerSong& song = PlayerSong();
  return song.IsPhrasePreviewPlaying(song.PhrasePreviewTrackIndex());
}
