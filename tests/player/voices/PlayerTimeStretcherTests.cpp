// A time stretcher that a note has used and that was reset renders the next note to the same
// samples as a new one, whatever the earlier note's stretch, pitch and transients, at every
// rate; the reset allocates nothing.

#include "player/voices/PlayerTimeStretcher.h"

#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Real-time processing, no threading, short window: the options of the song's pool.
constexpr int kOptions = RubberBand::RubberBandStretcher::OptionProcessRealTime |
                         RubberBand::RubberBandStretcher::OptionThreadingNever |
                         RubberBand::RubberBandStretcher::OptionWindowShort;
constexpr std::size_t kBlock = 256;

struct TStretch {
  double mTimeRatio;
  double mPitchScale;
  // Crisp transients and the compound detector (the percussive mode), or smooth transients
  // and the soft detector.
  bool mPercussive;
};

// Decaying tone bursts, one every 2756 frames.
float Burst(unsigned frame) {
  const unsigned inBurst = frame % 2756;
  return 0.3f * std::exp(-static_cast<float>(inBurst) / 600.0f) *
         std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(frame) / 44100.0f);
}

// A note of `frames` frames of the bursts through the stretcher, set as a voice sets it: its
// left output until the stretcher has nothing more.
std::vector<float> RenderNote(TPlayerTimeStretcher& player, const TStretch& stretch, unsigned frames,
                              unsigned offset) {
  using RubberBand::RubberBandStretcher;
  RubberBandStretcher& stretcher = player.Stretcher();
  stretcher.setDetectorOption(stretch.mPercussive ? RubberBandStretcher::OptionDetectorCompound
                                                  : RubberBandStretcher::OptionDetectorSoft);
  stretcher.setPhaseOption(RubberBandStretcher::OptionPhaseIndependent);
  stretcher.setTransientsOption(stretch.mPercussive ? RubberBandStretcher::OptionTransientsCrisp
                                                    : RubberBandStretcher::OptionTransientsSmooth);
  stretcher.setPitchScale(stretch.mPitchScale);
  stretcher.setTimeRatio(stretch.mTimeRatio);
  std::vector<float> left(4096), right(4096), outLeft(4096), outRight(4096);
  std::vector<float> rendered;
  unsigned position = 0;
  for (int call = 0; call < 10000; ++call) {
    const std::size_t wanted = std::clamp<std::size_t>(stretcher.getSamplesRequired(), 1, kBlock);
    std::size_t got = 0;
    for (; got < wanted && position < frames; ++got, ++position) {
      left[got] = Burst(position + offset);
      right[got] = 0.5f * left[got];
    }
    const float* input[2] = {left.data(), right.data()};
    stretcher.process(input, got, position >= frames);
    int available = stretcher.available();
    for (; available > 0; available = stretcher.available()) {
      float* output[2] = {outLeft.data(), outRight.data()};
      const std::size_t taken =
          stretcher.retrieve(output, std::min<std::size_t>(static_cast<std::size_t>(available), outLeft.size()));
      rendered.insert(rendered.end(), outLeft.begin(), outLeft.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    if (available < 0) {
      break;
    }
  }
  return rendered;
}

}  // namespace

TEST(PlayerTimeStretcherTest, AUsedAndResetStretcherRendersANoteAsANewOneDoes) {
  const std::vector<TStretch> earlier = {
      {1.0, 1.0, true}, {2.0, 1.0, false}, {0.8, 1.12, true}, {1.37, 0.9, false}, {3.5, 0.6, false}};
  const std::vector<TStretch> notes = {{1.37, 1.0, false}, {1.37, 1.0, true}, {0.8, 1.12, false}, {2.0, 0.9, true}};
  for (int rate : {22050, 44100, 96000}) {
    for (const TStretch& note : notes) {
      SCOPED_TRACE(::testing::Message() << "rate " << rate << " note " << note.mTimeRatio << "/" << note.mPitchScale
                                        << (note.mPercussive ? " percussive" : " smooth"));
      TPlayerTimeStretcher made(rate, kOptions);
      const std::vector<float> expected = RenderNote(made, note, 15000, 0);
      ASSERT_GT(expected.size(), 10000u);
      for (const TStretch& before : earlier) {
        SCOPED_TRACE(::testing::Message() << "after " << before.mTimeRatio << "/" << before.mPitchScale
                                          << (before.mPercussive ? " percussive" : " smooth"));
        TPlayerTimeStretcher used(rate, kOptions);
        RenderNote(used, before, 12000, 333);
        used.Reset();
        // A note cut short leaves its input and output behind too.
        RenderNote(used, {before.mTimeRatio * 1.1, 1.0, !before.mPercussive}, 3000, 1234);
        used.Reset();
        EXPECT_EQ(used.Stretcher().getTimeRatio(), 1.0);
        EXPECT_EQ(used.Stretcher().getPitchScale(), 1.0);
        EXPECT_TRUE(RenderNote(used, note, 15000, 0) == expected);
      }
    }
  }
}

TEST(PlayerTimeStretcherTest, AResetAllocatesNothingAndClearsTheReadState) {
  TPlayerTimeStretcher stretcher(44100, kOptions);
  RenderNote(stretcher, {1.37, 1.0, false}, 6000, 0);
  stretcher.StretchedState().mPosition = 12345;
  int64_t allocations = 0;
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    stretcher.Reset();
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(stretcher.StretchedState().mPosition, 0u);
  EXPECT_GT(stretcher.ClearingFrames(), 0);
}
