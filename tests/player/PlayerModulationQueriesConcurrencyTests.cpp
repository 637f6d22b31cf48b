// The modulation display queries on an editor thread while the Audio role plays notes, renders
// and stops them: the song's track lock and the voices' modulation locks keep the lists whole,
// the values read are relaxed atomics.

#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "tests/player/PlayerModulationQueriesTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using PlayerModulationQueriesConcurrencyTest = PlayerModulationQueriesTest;

TEST_F(PlayerModulationQueriesConcurrencyTest, EditorQueriesWhileTheAudioRolePlays) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  std::atomic<bool> playing{true};
  std::atomic<int> queries{0};
  float shown = 0.0f;
  int steps = 0;
  std::thread editor([&] {
    std::vector<float> values;
    std::vector<int> positions;
    while (playing.load()) {
      values.clear();
      song.TrackModulationValues(values, mpOperand.Get(), 0, 0, 0);
      song.TrackModulationValues(values, mpStepper.Get(), 0, 0, 0);
      for (float value : values) {
        shown += value;
      }
      positions.clear();
      for (int column = 0; column < 4; ++column) {
        song.Track(0)->ColumnPlayer(column)->MainVoiceSet().CollectStepperPositions(positions, 0, 0);
      }
      for (int step : positions) {
        steps += step >= 0 ? 1 : 0;
      }
      queries.fetch_add(1);
    }
  });
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int round = 0; round < 60 || queries.load() < 20; ++round) {
      Note(round % 4, 48 + round % 24, round % 5 == 4 ? 1 : 0);
      Render(1);
      if (round % 7 == 6) {
        song.StopTrack(0, -1, true);
      }
    }
  }
  playing = false;
  editor.join();
  EXPECT_TRUE(std::isfinite(shown));
  EXPECT_GE(queries.load(), 20);
}

}  // namespace
