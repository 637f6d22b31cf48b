// The note column's queries of other threads (sounding samples and instruments, play
// positions, activity) while the audio thread starts, steals, releases and renders voices: they
// read the published voice snapshot, so there is no data race.

#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/voices/PlayerNoteColumn.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using PlayerNoteColumnConcurrencyTest = PlayerEngineTest;

// Two threads share one column: the spawned thread plays and renders in the Audio role, while the
// test thread queries until that thread reports it is done.
TEST_F(PlayerNoteColumnConcurrencyTest, DisplayQueriesWhileTheAudioThreadPlaysAndRenders) {
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Ramp");
  TSample& sample = *instrument->SampleGenerator().Samples().At(0);
  ASSERT_TRUE(sample.CreateSampleBuffer(20000, 1, 16, 44100));
  for (unsigned frame = 0; frame < 20000; ++frame) {
    sample.ChannelData(0)[frame] = static_cast<float>(frame % 200) / 200.0f;
  }
  // Earlier notes keep sounding when a new one starts, so the strikes below pile up on the
  // column's voices.
  sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
  InsertTrack(Song(), 0, u"T");
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  const std::unique_ptr<TPlayerNoteColumn> column(new TPlayerNoteColumn());
  column->Bind(&engine.PlayerSong(), engine.PlayerSong().Track(0), nullptr, 0, -1);
  const TPtr<TResampler> resampler(new TResampler());
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<bool> sawSound{false};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    // The last buffer is cut in two when rendering: the first 4 * 256 floats and the 4 * 256 after
    // them.
    std::vector<float> left(256), right(256), voices(2 * 4 * 256);
    const TCharacterPair empty = MakeCharacterPair('F', 'F');
    // The condition handed over asks for 50 query passes and one sounding note seen, so the two
    // loops really overlap.
    for (int round = 0; KeepsRacing(round, 300, reads.load() >= 50 && sawSound.load()); ++round) {
      column->TriggerNoteOn(40 + round % 30, 0, 0.8f, empty, 0.5f, empty, -1, -1, false, false, -1, false);
      // Rounds 6, 13, 20 and so on release the note they have just struck.
      if (round % 7 == 6) {
        column->TriggerNoteOff(-1, 127);
      }
      column->Render(*resampler, left.data(), right.data(), 256, 0, voices.data(), voices.data() + 4 * 256);
    }
    column->StopAll();
    // Set after StopAll, so the queries overlap the stopping of the voices too.
    done = true;
  });
  std::vector<TPlayerNoteColumn::TPlayPosition> positions;
  while (!done.load()) {
    positions.clear();
    column->CollectPlayPositions(positions, 0, 0, true);
    int note = -1;
    float volume = 0.0f;
    if (column->SoundingNote(0, &note, &volume)) {
      sawSound = true;
    }
    for (const TPlayerNoteColumn::TPlayPosition& position : positions) {
      // These checks must not return early: leaving the test with the thread unjoined would
      // terminate the program.
      EXPECT_GE(position.mPosition, 0.0);
      EXPECT_LT(position.mPosition, 20000.0);
      EXPECT_GE(position.mBalance, 0.0f);
      EXPECT_LE(position.mBalance, 1.0f);
    }
    // The answers depend on timing, so both calls are made only for their reads.
    column->IsSampleSounding(0, 0);
    column->IsActive();
    reads.fetch_add(1);
  }
  audio.join();
  // Without this the test could pass on queries of a silent column.
  EXPECT_TRUE(sawSound);
}
