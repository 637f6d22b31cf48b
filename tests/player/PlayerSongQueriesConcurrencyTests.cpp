// The playing-state queries on a thread of their own while the audio thread links in and
// removes tracks and plays notes on every path: no data race, no deadlock between the track
// lock and the device players' entries locks.

#include "base/threads/ThreadCommunicator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using PlayerSongQueriesConcurrencyTest = PlayerSongRoutingTest;

TEST_F(PlayerSongQueriesConcurrencyTest, QueriesWhileTheAudioThreadChangesTracksAndPlaysNotes) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  constexpr int kRounds = 40;
  std::atomic<bool> stopReading{false};
  std::atomic<int> queries{0};
  std::atomic<int> notesPlayed{0};
  {
    // Serves the audio role on its own thread for this scope, which is why the loops below pump
    // just the GUI role.
    const TServingRoleThread audio(kThreadRoleAudio);
    std::thread reader([&] {
      std::vector<TPlayerSong::TNoteAndVelocity> notes;
      std::vector<int32_t> lines;
      std::vector<uint64_t> positions;
      while (!stopReading.load()) {
        // The indices stay fixed while tracks come and go, so a query may meet a different track
        // from one pass to the next.
        for (int track = 0; track < 4; ++track) {
          song.IsTrackPlaying(track);
          song.MidiSlotHoldsNote(track, 1, -1);
          song.PluginSlotHoldsNote(track, 2, -1);
          song.IsPhrasePreviewPlaying(track);
          lines.clear();
          song.PhrasePlayPositions(lines, track, 2, 0);
        }
        notes.clear();
        song.PlayingNotesOfInstrument(notes, 0);
        notes.clear();
        song.PlayingNotesOfInstrument(notes, 1);
        song.IsSamplePlaying(0, 0);
        song.IsPhrasePlaying(2, 0);
        positions.clear();
        song.SamplePlayPositions(positions, 0, 0);
        queries.fetch_add(1);
      }
    });
    for (int round = 0; round < kRounds; ++round) {
      InsertTrack(Song(), 0, u"T");
      if (round % 3 == 2) {
        // The insert has just pushed the former first track to index 1, so this removes a track
        // that may still have notes sounding. Over 40 rounds, 13 removals against 40 inserts leave
        // 27 more tracks than at the start.
        Song().Tracks().RemoveAt(1);
      }
      // The round is captured by value because the loop moves on before the function runs. The
      // song and the counter are captured by reference and outlive it, as the wait below lasts
      // until all rounds have played.
      TThreadCommunicator::Instance()->PostFunction(kThreadRoleAudio, [&song, &notesPlayed, round] {
        for (int column = 0; column < 12; ++column) {
          // Keys run from 40 to 79 over the rounds, and the columns cycle through instruments 0, 1
          // and 2.
          song.TriggerNoteOn(0, column, 40 + round % 40, column % 3, -1, 0.8f, 0.5f, -1, false, false);
        }
        song.TriggerKeyNoteOn(1, 50, 0, -1, 1.0f, 0.5f, false, false);
        song.MidiNoteOn(0, 1, 1, -1, -1, 60, 100, -1, false);
        song.PluginNoteOn(1, 1, 2, -1, -1, 60, 100, -1, false);
        // Even rounds leave their notes on, so the next round starts with notes still held.
        if (round % 2 == 1) {
          song.StopTrack(0, -1, true);
          song.StopTrack(1, -1, true);
          song.ReleaseMidiKey(0, 1, 50, false);
        }
        notesPlayed.fetch_add(1);
      });
      PumpRole(kThreadRoleGui);
    }
    // Keeps pumping the GUI role while the posted functions finish, so the count checked at the
    // end is complete.
    while (notesPlayed.load() < kRounds) {
      PumpRole(kThreadRoleGui);
      std::this_thread::yield();
    }
    // Guarantees at least ten full passes of the reader, even if it was scheduled late.
    while (queries.load() < 10) {
      std::this_thread::yield();
    }
    stopReading = true;
    // Joined inside the scope, since destroying a thread that is still joinable ends the program.
    reader.join();
  }
  PumpUntilIdle();
  EXPECT_EQ(notesPlayed.load(), kRounds);
  EXPECT_EQ(song.TrackCount(), Song().Tracks().Count());
}
