// The playing song's re-reading of phrase timing after a phrase's timing changed. Audio thread.

#include "player/song/PlayerSong.h"

#include "base/threads/ThreadManager.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"

void TPlayerSong::OnPhraseChanged(int instrument) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    for (int column = 0; column < track->NumberOfColumnPlayers(); ++column) {
      TPlayerTrackNoteColumnPlayer* player = track->ColumnPlayer(column);
      if (player && player->PlaysPhrase() && player->PhraseInstrument() == instrument) {
        player->ApplyPhraseTiming();
      }
    }
  }
  RefreshInstrumentVoices(instrument, true);
}
