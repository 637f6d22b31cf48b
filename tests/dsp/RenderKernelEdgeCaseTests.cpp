/*
 * Runs a table of single render calls whose output can be worked out by hand, and repeats the
 * table on each vector path. KernelEdgeCases lists the cases; the test copies one into a fresh
 * buffer and state, calls RenderWithVariant once, then compares the frames, the untouched tail and
 * the final state. Most cases read counting data, so a written value names the frame it came from:
 * 600 is frame 5. Cases about gains mostly read a constant instead, so the output shows the gain
 * alone.
 */
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// One whole frame in 32.32, which is also the step of a voice playing at its original speed.
constexpr uint64_t kEdgeFrame = kResamplerUnitStep;

// The 32.32 position of a frame and a fraction of 2^32.
constexpr uint64_t EdgePosition(int64_t frame, uint32_t fraction = 0) {
  // The frame is signed so that a case can name a position below zero. Positions are unsigned, so
  // frame -1 becomes 2^64 - 2^32, just what stepping back one frame from 0 leaves.
  return static_cast<uint64_t>(frame * static_cast<int64_t>(kEdgeFrame)) + fraction;
}
constexpr uint32_t kEdgeHalf = 0x80000000u;

// Frame i holds 100 (i + 1): what a render wrote shows where it read.
std::vector<float> EdgeCountingData(int frames) {
  std::vector<float> data(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    // Frame 0 holds 100 and not 0, which keeps it apart from a zero guard frame.
    data[static_cast<std::size_t>(i)] = 100.0f * static_cast<float>(i + 1);
  }
  return data;
}

// The one-pole value after steps steps from 0 towards 1 at coefficient 1/64 and the factor.
float EdgeFadeAfter(int steps, float factor) {
  float current = 0.0f;
  for (int i = 0; i < steps; ++i) {
    // The final fade is compared bit for bit, so the order of these float operations matters. With
    // factor 1 the first step gives 0.015625, the second about 0.031006.
    current = (1.0f - current) * (1.0f / 64.0f) * factor + current;
  }
  return current;
}

void StartEdgeFadeIn(TResamplerState& s) {
  // The gain moves before a frame is written: the first frame already carries 1/64, not 0.
  s.mFadeGain.SetImmediately(0.0f);
  s.mFadeGain.SetTarget(1.0f);
}

// A linear glide from 0.1 to 0.7 in three steps.
void StartEdgeLinearGlide(TResamplerState& s) {
  s.mLinearGain.SetImmediately(0.1f);
  s.mLinearGain.SetTarget(0.7f, 3);
}

// One call of one kernel on a mono sample (its right channel, for the stereo kernels, holds
// twice the left) with unity gains unless mPrepare moves some, and what it gives: the frames
// written (their count is the result), the end, and whichever of the final state's values the
// case names.
struct TKernelEdgeCase {
  // The table sets fields by designated initializers, which must follow the order of declaration,
  // so moving a field here means reordering the cases.
  const char* mName;
  std::vector<float> mData = EdgeCountingData(8);
  // Value of guard frame -1, doubled on the right channel. Cubic at position 0.5 shows its weight:
  // with 0 there the result is 150, with 16 it is 150 - 16 / 16 = 149.
  float mFrameBefore = 0.0f;
  // The nearest kernels drop the fraction: position 3.5 reads frame 3 and gives 400.
  ERenderVariant mVariant = ERenderVariant::kNearestMonoStatic;
  // Table mode ignores a fraction below the first phase step, so 5 + 1048575 / 2^32 gives 600 with
  // Linear. Exact mode weighs it and gives about 600.024.
  bool mPrecise = false;
  // Oversampled, a gain holds for four written frames: 8 frames carry the first ramp value four
  // times, then the second four times.
  bool mOversample = false;
  float mRampRateFactor = 1.0f;
  uint64_t mPosition = 0;
  // Without a loop, stepping from frame 5 writes frames 5, 6 and 7; the position then reaches 8,
  // the frame count, and the voice ends.
  uint64_t mStep = kEdgeFrame;
  // Going backwards in a Forward loop from above, the voice turns at the loop's start: with a loop
  // of 2 .. 5 it plays frames 7 down to 2, then stands at 3 moving up.
  bool mBackwards = false;
  EResamplerLoopMode mLoopMode = kResamplerLoopOff;
  int32_t mLoopStart = 0;
  // Forward loops exclude this frame: in 2 .. 6, 5.5 plus 1 is 6.5, less the length 4 is 2.5. The
  // length comes off once: 3 plus 9 is 12, then 8, still outside, so the voice lands on 5.
  // Ping-pong goes further: with 2 .. 5 it plays 4, 5 and 6 before it turns.
  uint32_t mLoopEnd = 0;
  // Set by the call itself when the position stands in the loop, even for a count of 0: frame 4 in
  // 2 .. 6 marks it, frame 7 doesn't.
  bool mLoopEntered = false;
  // With a ping-pong loop of 2 .. 4, a voice going down from frame 3 plays 3 and 2, then moves up
  // past 4 to the sample's end, and its loop mode becomes Off.
  bool mExitLoopAtStart = false;
  void (*mPrepare)(TResamplerState&) = nullptr;
  int mCount = 1;

  // Its length is the number of frames the call must report, below mCount where the voice ends
  // early.
  std::vector<float> mLeft;
  // Empty: the same as mLeft.
  std::vector<float> mRight = {};
  // Zero demands the exact float. Only the Sinc reads of a single frame allow for rounding.
  float mTolerance = 0.0f;
  bool mEnded = false;
  // An empty optional leaves that value unchecked, except for mFinalLoopMode, where empty means
  // the mode must still be the one the case began with.
  std::optional<uint64_t> mFinalPosition = std::nullopt;
  std::optional<bool> mFinalBackwards = std::nullopt;
  std::optional<bool> mFinalLoopEntered = std::nullopt;
  std::optional<EResamplerLoopMode> mFinalLoopMode = std::nullopt;
  std::optional<float> mFinalFade = std::nullopt;
  std::optional<float> mFinalLinearGain = std::nullopt;
};

// The guard frame -1 is zero on a sample's own buffer: the weighted sum of the sinc taps
// k = 0 .. last that read it when it holds value, in the kernel's order.
float EdgeSincTapsOfFrameBefore(const TResampler& resampler, uint32_t fraction, int last, float value) {
  const float* row = resampler.SincRow(static_cast<int>(fraction >> kResamplerPhaseShift));
  float sum = 0.0f;
  for (int k = 0; k <= last; ++k) {
    // For a read at frame 10, tap k falls on frame k - 21, so k = 0 .. 20 covers -21 .. -1. The
    // case allows no tolerance, so the products are added one by one in float.
    sum += value * row[k];
  }
  return sum;
}

// Takes the resampler because the Sinc case on the guard frame derives its expected value from
// that resampler's own table.
std::vector<TKernelEdgeCase> KernelEdgeCases(const TResampler& resampler) {
  const float g1 = EdgeFadeAfter(1, 1.0f);
  const float g2 = EdgeFadeAfter(2, 1.0f);
  const float g3 = EdgeFadeAfter(3, 1.0f);
  // About 0.2, so the glide passes 0.3 and 0.5. The third frame is expected at 0.7 itself and not
  // at a third sum, which could differ in the last bit.
  const float increment = (0.7f - 0.1f) / 3.0f;
  const std::vector<float> constant(16, 1000.0f);
  // Unrelated neighbours at full scale: a read at a zero fraction that let them leak in would miss
  // the frame's value clearly.
  const std::vector<float> noise = MakeNoiseSignal(47, 100, 32768.0f);
  return {
      // The loop-entered update runs for calls of no frames too.
      {.mName = "count 0 writes nothing and marks a loop the position stands in", .mPosition = EdgePosition(4),
       .mLoopMode = kResamplerLoopForward, .mLoopStart = 2, .mLoopEnd = 6, .mCount = 0, .mLeft = {},
       .mFinalPosition = EdgePosition(4), .mFinalLoopEntered = true},
      {.mName = "count 0 beyond the loop leaves it unmarked", .mPosition = EdgePosition(7), .mLoopMode = kResamplerLoopForward,
       .mLoopStart = 2, .mLoopEnd = 6, .mCount = 0, .mLeft = {}, .mFinalLoopEntered = false},

      // Ends.
      {.mName = "off: the step onto the frame count writes that frame, counts it and ends", .mPosition = EdgePosition(5),
       .mCount = 6, .mLeft = {600, 700, 800}, .mEnded = true, .mFinalPosition = EdgePosition(8)},
      {.mName = "off: backwards from frame 0 writes it and ends on the step below zero", .mPosition = EdgePosition(0),
       .mBackwards = true, .mCount = 3, .mLeft = {100}, .mEnded = true, .mFinalPosition = EdgePosition(-1)},

      // Forward loops.
      {.mName = "forward: the wrap keeps a fraction of one half", .mVariant = ERenderVariant::kLinearMonoStatic,
       .mPosition = EdgePosition(5, kEdgeHalf), .mLoopMode = kResamplerLoopForward, .mLoopStart = 2, .mLoopEnd = 6,
       .mLoopEntered = true, .mCount = 2, .mLeft = {650, 350}, .mFinalPosition = EdgePosition(3, kEdgeHalf)},
      {.mName = "forward: a step longer than the loop lands on the frame before its end", .mPosition = EdgePosition(3),
       .mStep = 9 * kEdgeFrame, .mLoopMode = kResamplerLoopForward, .mLoopStart = 2, .mLoopEnd = 6, .mLoopEntered = true,
       .mCount = 2, .mLeft = {400, 600}, .mFinalPosition = EdgePosition(5)},
      {.mName = "forward: a voice beyond the loop end wraps into the loop on its first frame", .mPosition = EdgePosition(6),
       .mLoopMode = kResamplerLoopForward, .mLoopStart = 2, .mLoopEnd = 4, .mCount = 3, .mLeft = {700, 400, 300},
       .mFinalPosition = EdgePosition(3)},
      {.mName = "forward: backwards from below the loop never enters it and ends below zero", .mPosition = EdgePosition(2),
       .mBackwards = true, .mLoopMode = kResamplerLoopForward, .mLoopStart = 4, .mLoopEnd = 6, .mCount = 5,
       .mLeft = {300, 200, 100}, .mEnded = true, .mFinalLoopEntered = false},
      {.mName = "forward: backwards from above, the call that reaches the loop enters it and turns at its start",
       .mPosition = EdgePosition(7), .mBackwards = true, .mLoopMode = kResamplerLoopForward, .mLoopStart = 2, .mLoopEnd = 5,
       .mCount = 6, .mLeft = {800, 700, 600, 500, 400, 300}, .mFinalPosition = EdgePosition(3), .mFinalBackwards = false,
       .mFinalLoopEntered = true},
      {.mName = "forward: coming down from above, a step below zero at a loop start of 0 is undone",
       .mPosition = EdgePosition(3, kEdgeHalf), .mStep = 2 * kEdgeFrame, .mBackwards = true, .mLoopMode = kResamplerLoopForward,
       .mLoopStart = 0, .mLoopEnd = 5, .mCount = 4, .mLeft = {400, 200, 200, 400}, .mFinalPosition = EdgePosition(0, kEdgeHalf),
       .mFinalBackwards = false, .mFinalLoopEntered = true},

      // Ping-pong loops.
      {.mName = "ping-pong: the frame at the loop end is played, the turn comes on the index above it",
       .mPosition = EdgePosition(4), .mLoopMode = kResamplerLoopPingPong, .mLoopStart = 2, .mLoopEnd = 5, .mLoopEntered = true,
       .mCount = 4, .mLeft = {500, 600, 700, 600}, .mFinalPosition = EdgePosition(4), .mFinalBackwards = true},
      {.mName = "ping-pong: leaving at the start plays on through the loop end to the sample's end",
       .mPosition = EdgePosition(3), .mBackwards = true, .mLoopMode = kResamplerLoopPingPong, .mLoopStart = 2, .mLoopEnd = 4,
       .mLoopEntered = true, .mExitLoopAtStart = true, .mCount = 10, .mLeft = {400, 300, 400, 500, 600, 700, 800},
       .mEnded = true, .mFinalPosition = EdgePosition(8), .mFinalLoopMode = kResamplerLoopOff},

      // Gains.
      {.mName = "a linear ramp of 3 steps ends exactly on its target on the third frame", .mData = constant,
       .mVariant = ERenderVariant::kNearestMonoRamped, .mPrepare = StartEdgeLinearGlide, .mCount = 5,
       .mLeft = {1000.0f * (0.1f + increment), 1000.0f * (0.1f + increment + increment), 1000.0f * 0.7f, 1000.0f * 0.7f,
                 1000.0f * 0.7f},
       .mFinalLinearGain = 0.7f},
      {.mName = "a one-pole ramp at 44.1 kHz", .mData = constant, .mVariant = ERenderVariant::kNearestMonoRamped,
       .mPrepare = StartEdgeFadeIn, .mCount = 2, .mLeft = {1000.0f * g1, 1000.0f * g2}, .mFinalFade = g2},
      {.mName = "the same ramp at 88.2 kHz moves half as far", .mData = constant,
       .mVariant = ERenderVariant::kNearestMonoRamped, .mRampRateFactor = 0.5f, .mPrepare = StartEdgeFadeIn, .mCount = 2,
       .mLeft = {1000.0f * EdgeFadeAfter(1, 0.5f), 1000.0f * EdgeFadeAfter(2, 0.5f)}, .mFinalFade = EdgeFadeAfter(2, 0.5f)},
      {.mName = "oversampled, a call of 8 frames steps the ramps twice", .mData = constant,
       .mVariant = ERenderVariant::kNearestMonoRamped, .mOversample = true, .mStep = kEdgeFrame / 4,
       .mPrepare = StartEdgeFadeIn, .mCount = 8,
       .mLeft = {1000.0f * g1, 1000.0f * g1, 1000.0f * g1, 1000.0f * g1, 1000.0f * g2, 1000.0f * g2, 1000.0f * g2,
                 1000.0f * g2},
       .mFinalFade = g2},
      {.mName = "mono with equal gains writes equal buffers", .mVariant = ERenderVariant::kLinearMonoRamped,
       .mPosition = EdgePosition(1), .mPrepare = StartEdgeFadeIn, .mCount = 3, .mLeft = {200 * g1, 300 * g2, 400 * g3}},
      {.mName = "stereo reads both channels at the one position", .mVariant = ERenderVariant::kLinearStereoStatic,
       .mPosition = EdgePosition(1, kEdgeHalf), .mCount = 2, .mLeft = {250, 350}, .mRight = {500, 700}},

      // Reads.
      {.mName = "table mode: Linear at 5 + 1048575 / 2^32 reads frame 5 as at 5.0",
       .mVariant = ERenderVariant::kLinearMonoStatic, .mPosition = EdgePosition(5, 1048575), .mLeft = {600}},
      {.mName = "table mode: Cubic at 5 + 1048575 / 2^32 reads frame 5 as at 5.0",
       .mVariant = ERenderVariant::kCubicMonoStatic, .mPosition = EdgePosition(5, 1048575), .mLeft = {600}},
      {.mName = "table mode: Sinc at 5 + 1048575 / 2^32 reads frame 5 as at 5.0",
       .mVariant = ERenderVariant::kSincMonoStatic, .mPosition = EdgePosition(5, 1048575), .mLeft = {600},
       .mTolerance = 1e-3f},
      {.mName = "exact mode: Linear weighs the low 20 bits as well", .mVariant = ERenderVariant::kLinearMonoStatic,
       .mPrecise = true, .mPosition = EdgePosition(5, 1048575),
       .mLeft = {static_cast<float>(1048575.0 / 4294967296.0 * 100.0 + 600.0)}},
      {.mName = "Cubic at a zero fraction returns the frame", .mData = noise, .mVariant = ERenderVariant::kCubicMonoStatic,
       .mPosition = EdgePosition(37), .mLeft = {noise[37]}},
      {.mName = "table mode: Linear on the last frame at one half gives half of it: the guard frame after is zero",
       .mVariant = ERenderVariant::kLinearMonoStatic, .mPosition = EdgePosition(7, kEdgeHalf), .mStep = kEdgeFrame / 4,
       .mLeft = {400}},
      {.mName = "exact mode: Linear on the last frame at one half gives half of it",
       .mVariant = ERenderVariant::kLinearMonoStatic, .mPrecise = true, .mPosition = EdgePosition(7, kEdgeHalf),
       .mStep = kEdgeFrame / 4, .mLeft = {400}},
      {.mName = "Cubic on frame 0 weighs the guard frame before it by -1/16 at one half", .mFrameBefore = 16.0f,
       .mVariant = ERenderVariant::kCubicMonoStatic, .mPosition = EdgePosition(0, kEdgeHalf), .mLeft = {149}},
      {.mName = "Cubic on frame 0 of a sample's own buffer: the guard frame is zero",
       .mVariant = ERenderVariant::kCubicMonoStatic, .mPosition = EdgePosition(0, kEdgeHalf), .mLeft = {150}},
      {.mName = "Sinc on frame 10: the taps at -21 .. -1 all read frame -1", .mData = std::vector<float>(100, 0.0f),
       .mFrameBefore = 1000.0f, .mVariant = ERenderVariant::kSincMonoStatic, .mPosition = EdgePosition(10, kEdgeHalf),
       .mLeft = {EdgeSincTapsOfFrameBefore(resampler, kEdgeHalf, 20, 1000.0f)}},
      {.mName = "Sinc at a zero fraction returns the frame up to rounding", .mData = noise,
       .mVariant = ERenderVariant::kSincMonoStatic, .mPosition = EdgePosition(50), .mLeft = {noise[50]}, .mTolerance = 1e-3f},
  };
}

// On both paths of the vector layer.
using RenderKernelEdgeCasePathTest = TVectorPathTest;
// The expected values are the same for each path, so a path that rounds an exact case differently
// fails under its own name.
INSTANTIATE_TEST_SUITE_P(VectorPaths, RenderKernelEdgeCasePathTest, testing::Values("sse2", "avx", "avx512"), VectorPathName);

TEST_P(RenderKernelEdgeCasePathTest, KernelsMeetTheEdgesOfLoopsGainsAndReads) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  for (const TKernelEdgeCase& c : KernelEdgeCases(*resampler)) {
    SCOPED_TRACE(c.mName);
    const int frames = static_cast<int>(c.mData.size());
    TTestSampleBuffer buffer(frames, 2);
    for (int i = 0; i < frames; ++i) {
      buffer.Data(0)[i] = c.mData[static_cast<std::size_t>(i)];
      buffer.Data(1)[i] = 2.0f * c.mData[static_cast<std::size_t>(i)];
    }
    // Written after the buffer is made, since its guard frames start as zeros. Those after the
    // last frame stay so, which is why Linear at 7.5 gives half of 800.
    buffer.Data(0)[-1] = c.mFrameBefore;
    buffer.Data(1)[-1] = 2.0f * c.mFrameBefore;
    TResamplerState state;
    // Comes first, as the lines below replace part of what it sets up. The position and loop of a
    // case would be lost if it ran later.
    StartResamplerStateLikeAVoice(state, buffer, 0.5f, c.mStep);
    if (!IsStereoRenderVariant(c.mVariant)) {
      state.mNumChannels = 1;
      state.mpRight = nullptr;
    }
    state.mOversample = c.mOversample;
    state.mPosition = c.mPosition;
    state.mBackwards = c.mBackwards;
    state.mLoopMode = c.mLoopMode;
    state.mLoopStart = c.mLoopStart;
    state.mLoopEnd = c.mLoopEnd;
    state.mLoopEntered = c.mLoopEntered;
    state.mExitLoopAtStart = c.mExitLoopAtStart;
    // Runs on a state that already has its gains at rest, so only the ramp under test moves.
    if (c.mPrepare != nullptr) {
      c.mPrepare(state);
    }
    // Both objects live to the end of this loop pass, so the settings cover the render and are
    // released before the next case makes its own.
    const TScopedPreciseResampler exact(*resampler, c.mPrecise);
    const TScopedRampRateFactor rate(c.mRampRateFactor);
    // Every element after the written ones keeps the value it had.
    const std::size_t size = static_cast<std::size_t>(c.mCount) + 2;
    // Two elements beyond the count catch a kernel that writes too far, and give a count of 0
    // something to check.
    std::vector<float> left(size, -7.0f), right(size, -7.0f);

    const int written = resampler->RenderWithVariant(c.mVariant, state, left.data(), right.data(), c.mCount);

    // Stops here on a wrong count, as the comparison below takes the length of mLeft for the
    // number of frames written.
    ASSERT_EQ(written, static_cast<int>(c.mLeft.size()));
    const std::vector<float>& expectedRight = c.mRight.empty() ? c.mLeft : c.mRight;
    for (std::size_t i = 0; i < size; ++i) {
      if (i < c.mLeft.size()) {
        EXPECT_NEAR(left[i], c.mLeft[i], c.mTolerance) << i;
        EXPECT_NEAR(right[i], expectedRight[i], c.mTolerance) << i;
      } else {
        EXPECT_EQ(left[i], -7.0f) << i;
        EXPECT_EQ(right[i], -7.0f) << i;
      }
    }
    EXPECT_EQ(state.mEndReached, c.mEnded);
    if (c.mFinalPosition) {
      EXPECT_EQ(state.mPosition, *c.mFinalPosition);
    }
    if (c.mFinalBackwards) {
      EXPECT_EQ(state.mBackwards, *c.mFinalBackwards);
    }
    if (c.mFinalLoopEntered) {
      EXPECT_EQ(state.mLoopEntered, *c.mFinalLoopEntered);
    }
    // Checked in each case, so a loop mode that changes unasked shows up even where the case is
    // about something else.
    EXPECT_EQ(state.mLoopMode, c.mFinalLoopMode.value_or(c.mLoopMode));
    if (c.mFinalFade) {
      EXPECT_EQ(state.mFadeGain.mCurrent, *c.mFinalFade);
    }
    if (c.mFinalLinearGain) {
      EXPECT_EQ(state.mLinearGain.mCurrent, *c.mFinalLinearGain);
      // A case may name a final linear gain only if its count outlasts the glide: 5 frames for 3
      // steps leave none remaining.
      EXPECT_EQ(state.mLinearGain.mRemainingSteps, 0);
    }
  }
}

}  // namespace
