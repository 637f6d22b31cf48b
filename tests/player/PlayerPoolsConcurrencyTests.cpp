// The note column and time stretcher pools while an Audio-role thread takes and returns and
// runs the refills' Audio halves, and the GUI thread runs their GUI halves.

#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerNoteColumnPool.h"
#include "player/engine/PlayerTimeStretcherPool.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using PlayerPoolsConcurrencyTest = PlayerEngineTest;

TEST_F(PlayerPoolsConcurrencyTest, GuiRefillsRunWhileTheAudioThreadTakesAndReturns) {
  TPlayerEngine& engine = MakeEngine();
  TPlayerNoteColumnPool& columns = engine.PlayerSong().NoteColumnPool();
  TPlayerTimeStretcherPool& stretchers = engine.PlayerSong().TimeStretcherPool();
  const int rate = engine.PlayerSampleRate();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    std::vector<TPlayerNoteColumn*> taken;
    taken.reserve(64);
    while (!stop.load()) {
      Communicator().ProcessCommands();
      for (int block = 0; block < 20; ++block) {
        taken.push_back(columns.TakeColumns());
      }
      auto* stretcher = stretchers.TakeStretcher(rate);
      for (TPlayerNoteColumn* each : taken) {
        columns.ReturnColumns(each);
      }
      taken.clear();
      stretchers.ReturnStretcher(stretcher);
      rounds.fetch_add(1);
    }
    Communicator().ProcessCommands();
  });
  while (rounds.load() < 200) {
    Communicator().ProcessCommands();
    // The GUI side reads the counts while the audio thread changes them.
    EXPECT_GE(columns.BlockCount(), columns.BlocksInUse() - 20);
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  PumpUntilIdle();
  EXPECT_EQ(columns.BlocksInUse(), 0);
  EXPECT_EQ(columns.PendingRefills(), 0);
  EXPECT_GE(columns.BlockCount(), 20);
  EXPECT_EQ(stretchers.PendingRefills(), 0);
}
