// The display queries of the voices' modulation: the stepper positions of a column's voices and
// the current output of one modulation device per voice, collected over a track's columns by
// the song.

#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "tests/player/PlayerModulationQueriesTestSupport.h"

#include <vector>

namespace {

TEST_F(PlayerModulationQueriesTest, StepperPositionsFollowTheSharedStepAndAreMinusOneWithoutAStepper) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  const TPlayerNoteColumn& first = song.Track(0)->ColumnPlayer(0)->MainVoiceSet();
  const TPlayerNoteColumn& second = song.Track(0)->ColumnPlayer(1)->MainVoiceSet();
  std::vector<int> steps;
  first.CollectStepperPositions(steps, 0, 0);
  EXPECT_TRUE(steps.empty());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Note(0, 60, 0);
    Render(2);
    // The first note of a new stepper keeps step 0, the next one advances the shared step.
    first.CollectStepperPositions(steps, 0, 0);
    EXPECT_EQ(steps, std::vector<int>{0});
    Note(1, 64, 0);
    Note(2, 67, 1);
    Render(2);
  }
  steps.clear();
  first.CollectStepperPositions(steps, 0, 0);
  second.CollectStepperPositions(steps, 0, 0);
  EXPECT_EQ(steps, (std::vector<int>{1, 1}));
  steps.clear();
  song.Track(0)->ColumnPlayer(2)->MainVoiceSet().CollectStepperPositions(steps, 1, 0);
  EXPECT_EQ(steps, std::vector<int>{-1});
  steps.clear();
  first.CollectStepperPositions(steps, 0, 1);
  EXPECT_TRUE(steps.empty());
}

TEST_F(PlayerModulationQueriesTest, TheTrackGivesTheDevicesOutputPerVoiceAndNothingBeyondTheMaster) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  std::vector<float> values;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Note(0, 60, 0);
    Note(3, 62, 0);
    Note(4, 62, 1);
    Render(3);
  }
  song.TrackModulationValues(values, mpOperand.Get(), 0, 0, 0);
  EXPECT_EQ(values, (std::vector<float>{0.75f, 0.75f}));
  {
    // The operand's audio value, as automation sets it, is what the next ticks give.
    const TScopedThreadRole audio(kThreadRoleAudio);
    static_cast<TSampleOperandModulationDevice&>(*mpOperand).Value().AudioValue().SetValue(0.5f);
    Render(2);
  }
  values.clear();
  song.TrackModulationValues(values, mpOperand.Get(), 0, 0, 0);
  EXPECT_EQ(values, (std::vector<float>{0.5f, 0.5f}));
  // Instrument 1's voice runs another operand; a device that no voice runs gives nothing.
  values.clear();
  song.TrackModulationValues(values, mpOperand.Get(), 1, 0, 0);
  EXPECT_TRUE(values.empty());
  values.clear();
  song.TrackModulationValues(values, mpStepper.Get(), 0, 0, 0);
  EXPECT_EQ(values.size(), 2u);
  values.clear();
  song.TrackModulationValues(values, nullptr, 0, 0, 0);
  EXPECT_TRUE(values.empty());
  // The master has no voices here; the send track beyond it and tracks outside the list answer
  // nothing.
  ASSERT_EQ(song.MasterTrackIndex(), 1);
  for (int track : {1, 2, 7, -1}) {
    values.clear();
    song.TrackModulationValues(values, mpOperand.Get(), 0, 0, track);
    EXPECT_TRUE(values.empty()) << track;
  }
}

}  // namespace
