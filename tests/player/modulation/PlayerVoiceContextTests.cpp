// The modulation state reads its time base from the voice context it is given, and its own
// values without one: a fake context stands in for the song and the engine.

#include "player/modulation/PlayerSampleModulationState.h"
#include "tests/player/modulation/FakeVoiceContext.h"

#include <gtest/gtest.h>

namespace {

struct TTimeBaseCase {
  const char* mName;
  int mPlaybackEngineVersion;
  int mLinesPerBeat;
  int mTicksPerLine;
  double mModulationTicksPerLine;
};

// Engine version 3 and later count 256 modulation ticks per beat, earlier ones 256/24 per tick.
const TTimeBaseCase kVoiceContextTimeBaseCases[] = {
    {"CurrentTimingCountsPerBeat", 5, 8, 12, 32.0},
    {"FirstBeatTiming", 3, 4, 6, 64.0},
    {"LegacyTimingCountsPerTick", 2, 8, 12, 128.0},
    {"LegacyTimingIgnoresLinesPerBeat", 1, 1, 3, 32.0},
};

class PlayerVoiceContextTest : public testing::TestWithParam<TTimeBaseCase> {};

TEST_P(PlayerVoiceContextTest, TheModulationTimeBaseFollowsTheContext) {
  const TTimeBaseCase& test = GetParam();
  TFakeVoiceContext context;
  context.mPlaybackEngineVersion = test.mPlaybackEngineVersion;
  context.mLinesPerBeat = test.mLinesPerBeat;
  context.mTicksPerLine = test.mTicksPerLine;
  context.mSampleRate = 96000;
  context.mSamplesPerLine = 12345.5;

  TPlayerSampleModulationState state;
  state.SetTimeBase(7.0, 100.0, 22050);
  state.SetTimingMode(test.mPlaybackEngineVersion >= 3 ? 0 : 5);
  state.SetContext(&context);
  EXPECT_EQ(state.ModulationTicksPerLine(), test.mModulationTicksPerLine);
  EXPECT_EQ(state.SamplesPerLine(), 12345.5);
  EXPECT_EQ(state.SampleRate(), 96000);

  // Without the context the state's own time base holds again.
  state.SetContext(nullptr);
  EXPECT_EQ(state.ModulationTicksPerLine(), 7.0);
  EXPECT_EQ(state.SamplesPerLine(), 100.0);
  EXPECT_EQ(state.SampleRate(), 22050);
}

INSTANTIATE_TEST_SUITE_P(TimeBases, PlayerVoiceContextTest, testing::ValuesIn(kVoiceContextTimeBaseCases),
                         [](const testing::TestParamInfo<TTimeBaseCase>& info) { return info.param.mName; });

}  // namespace
