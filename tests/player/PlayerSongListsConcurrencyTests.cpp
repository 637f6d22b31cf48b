// The playing song's lists while the document changes on the GUI thread and the audio thread
// links the new players in: no data race, and the lists end equal to the document's.

#include "base/core/CriticalSection.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using PlayerSongListsConcurrencyTest = PlayerEngineTest;

TEST_F(PlayerSongListsConcurrencyTest, GuiEditsDuringAudioThreadInsertionsAndLockedReadersAgree) {
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  constexpr int kRounds = 60;
  std::atomic<bool> stopReading{false};
  std::atomic<int> inconsistentReads{0};
  {
    const TServingRoleThread audio(kThreadRoleAudio);
    // A reader on another thread, as the playing-state queries read the tracks.
    std::thread reader([&] {
      while (!stopReading.load()) {
        const TCriticalSection::TScopedLock lock(song.TracksLock());
        for (int index = 0; index < song.TrackCount(); ++index) {
          if (song.Track(index)->Index() != index) {
            inconsistentReads.fetch_add(1);
          }
        }
      }
    });
    for (int round = 0; round < kRounds; ++round) {
      AppendInstrument(Song(), u"I");
      InsertTrack(Song(), 0, u"T");
      if (round % 3 == 2) {
        Song().Instruments().RemoveAt(round % Song().Instruments().Count());
        Song().Tracks().RemoveAt(1);
      }
      if (round % 5 == 4) {
        Song().Instruments().SwapElements(0, Song().Instruments().Count() - 1);
        Song().Tracks().SwapElements(0, 1);
      }
      PumpRole(kThreadRoleGui);
    }
    stopReading = true;
    reader.join();
  }
  PumpUntilIdle();

  EXPECT_EQ(inconsistentReads.load(), 0);
  ASSERT_EQ(song.InstrumentCount(), Song().Instruments().Count());
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    EXPECT_EQ(&song.Instrument(index)->Document(), Song().Instruments().At(index));
    EXPECT_EQ(song.Instrument(index)->Index(), index);
  }
  ASSERT_EQ(song.TrackCount(), Song().Tracks().Count());
  for (int index = 0; index < song.TrackCount(); ++index) {
    EXPECT_EQ(&song.Track(index)->Document(), Song().Tracks().At(index));
  }
  EXPECT_EQ(song.MasterTrackIndex(), Song().GetSequencerTrackCount());
}
