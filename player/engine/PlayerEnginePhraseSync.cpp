// The engine's phrase playback sync: the selected instrument's phrase plays as a phrase preview
// on the selected track, restarted when phrase settings change and moved to the host's beat
// position, so that a phrase runs in step with the host's bars. And the stop of one phrase
// column in every player of a phrase, when that column is switched off or muted.

#include "player/engine/PlayerEngine.h"

#include "base/threads/ThreadManager.h"
#include "model/InstrumentTypes.h"
#include "player/engine/PlayerEngineCommands.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/phrases/PlayerInstrumentPhraseMap.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

#include <algorithm>

namespace {

// The phrase the sync plays for a generator and the key it starts at; null when there is none.
const TPlayerInstrumentPhrase* PhraseSyncPhrase(const TPlayerInstrumentPhraseGenerator& generator, int& key) {
  if (generator.PlaybackMode() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    const TPlayerInstrumentPhraseMap& map = generator.PhraseMap();
    const int selected = map.SelectedMappingIndex();
    if (selected < 0 || selected >= map.MappingCount()) {
      return nullptr;
    }
    const TPlayerInstrumentPhraseMapping& mapping = *map.Mapping(selected);
    key = mapping.TriggerOptions().BaseNote();
    return mapping.Phrase();
  }
  const TPlayerInstrumentPhrase* phrase = generator.SelectedPhrase();
  if (phrase) {
    key = phrase->TriggerOptions().BaseNote();
  }
  return phrase;
}

}  // namespace

void TPlayerEngine::SyncPhrasePlayback() {
  if (mPluginMode) {
    SubmitCommand(new TPlayerEngineCommands::TApplyPhrasePlaybackSync(this, true, true), 0);
  }
}

void TPlayerEngine::ApplyPhrasePlaybackSync(bool restart, bool relocate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (!restart) {
    return;
  }
  ++mPhrasePlaybackSyncs;
  if (!mpPlayerSong || mpPlayerSong->TrackCount() == 0) {
    return;
  }
  TPlayerSong& song = *mpPlayerSong;
  const int track = song.PhrasePreviewTrackIndex();
  if (song.IsPhrasePreviewPlaying(track)) {
    song.StopPhrasePreview(track);
  }
  if (!mPlaying) {
    return;
  }
  if (song.InstrumentCount() > 0) {
    const TPlayerInstrument& instrument = *song.SelectedInstrument();
    const TPlayerInstrumentPhraseGenerator& generator = instrument.PhraseGenerator();
    if (generator.PlaybackSync() && generator.PlaybackMode() != TInstrumentTypes::kPhrasePlaybackOff) {
      int key = -1;
      const TPlayerInstrumentPhrase* phrase = PhraseSyncPhrase(generator, key);
      const int phraseIndex = phrase ? phrase->IndexInGenerator() : -1;
      if (phraseIndex >= 0 && key >= 0) {
        song.StartPhrasePreview(instrument.Index(), track, key, phraseIndex, 0);
        relocate = true;
      }
    }
  }
  TPlayerTrackNoteColumnPlayer* preview = song.Track(track)->ColumnPlayer(TPlayerSong::kPhrasePreviewColumn);
  if (relocate && preview && preview->PlaysPhrase() && mLastHostTimeInfo.Has(THostTimeInfo::kBeatPositionValid) &&
      mLastHostTimeInfo.mBeatPosition >= 0.0) {
    preview->RelocateToBeatPosition(mLastHostTimeInfo.mBeatPosition, 0);
  }
}

void TPlayerEngine::StopPhraseColumn(int instrument, int phrase, int phraseColumn, bool stop) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (!stop || !mpPlayerSong) {
    return;
  }
  TPlayerSong& song = *mpPlayerSong;
  for (int index = 0; index < song.TrackCount(); ++index) {
    TPlayerTrack& track = *song.Track(index);
    for (int column = 0; column < track.NumberOfColumnPlayers(); ++column) {
      TPlayerTrackNoteColumnPlayer* player = track.ColumnPlayer(column);
      if (!player || !player->PlaysPhrase() || player->PhraseInstrument() != instrument ||
          player->PhraseIndex() != phrase) {
        continue;
      }
      player->StopPhraseColumn(phraseColumn);
      if (TPlayerTrackMidiDevicePlayer* midi = track.MidiDevicePlayer()) {
        midi->StopColumn(player->ColumnIndex(), phraseColumn, 0, false);
      }
      if (TPlayerTrackPluginDevicePlayer* plugin = track.PluginDevicePlayer()) {
        plugin->StopColumn(player->ColumnIndex(), phraseColumn, 0, false);
      }
    }
  }
}
