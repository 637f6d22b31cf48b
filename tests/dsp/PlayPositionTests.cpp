/*
 * Checks how a play position moves through a sample: at its ends, around the loop modes, over long
 * skips, and when asked for no frames or started outside the sample. The table tests pair a start
 * state with the frames, position and flags it must lead to. Each row builds a fresh sample and
 * state, PreparePlayPosition overwrites the fields that decide the movement, and then a render, a
 * skip or the reach queries run on that state. Expected values are exact, so a change to a turning
 * rule by a single frame shows up as a failure.
 */
#include "dsp/resampler/PlayPositionRules.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Positions and steps are fixed-point numbers in which this value is one whole frame, so 199 *
// kPlayFrame + kPlayFrame / 4 stands for frame 199.25.
constexpr uint64_t kPlayFrame = kResamplerUnitStep;

// A sample whose every frame holds its own index, so that a nearest-frame render at unity
// gain writes the frame it read: the frames a render visits can be read off its output.
struct TIndexedSample {
  // Indices stay below 300 in these tests, and a float holds such whole numbers exactly, so the
  // output can be compared with plain equality.
  explicit TIndexedSample(int frames) : mBuffer(frames, 1) {
    for (int i = 0; i < frames; ++i) {
      mBuffer.Data(0)[i] = static_cast<float>(i);
    }
  }
  TTestSampleBuffer mBuffer;
};

// One start state for a row. The initialisers are positional, so the order of the fields must
// match every table below.
struct TPlayPositionSetUp {
  // PreparePlayPosition does not read this. The caller sizes the sample with it, and the two must
  // agree for the expected ends to hold.
  int mFrames;
  EResamplerLoopMode mLoopMode;
  // The loop bounds count whole frames, while the position and the step are scaled by kPlayFrame.
  int32_t mLoopStart;
  uint32_t mLoopEnd;
  uint64_t mPosition;
  // The step stays positive in every row; the direction is carried by mBackwards alone.
  uint64_t mStep;
  bool mBackwards;
  bool mLoopEntered;
  bool mExitLoopAtStart;
};

// Starts the state on the sample first and overwrites the fields afterwards, so that the row's
// values are the ones that stand when the test begins. The state refers to the sample's data while
// rendering, so the sample should outlive the calls made on the state.
void PreparePlayPosition(TResamplerState& state, TIndexedSample& sample, const TPlayPositionSetUp& setUp) {
  StartResamplerStateLikeAVoice(state, sample.mBuffer, 0.5f, setUp.mStep);
  // Without interpolation the fraction of the position is dropped on reading: 0.5 reads frame 0
  // and 199.25 reads frame 199. Any blending of neighbours would give outputs that are no longer
  // frame indices.
  state.mInterpolationMode = kResamplerInterpolationNone;
  state.mLoopMode = setUp.mLoopMode;
  state.mLoopStart = setUp.mLoopStart;
  state.mLoopEnd = setUp.mLoopEnd;
  state.mPosition = setUp.mPosition;
  state.mBackwards = setUp.mBackwards;
  state.mLoopEntered = setUp.mLoopEntered;
  state.mExitLoopAtStart = setUp.mExitLoopAtStart;
}

TEST(PlayPositionTest, RendersVisitTheFramesTheLoopRulesGive) {
  // mCount is the number of frames asked for and mVisited the frames written, which is shorter
  // when the sample ends first. mFinalPosition is the position after the last step, so it is the
  // next one to read and not the last one read.
  struct TPlayRuleCase {
    const char* mName;
    TPlayPositionSetUp mSetUp;
    int mCount;
    std::vector<float> mVisited;
    bool mEnd;
    uint64_t mFinalPosition;
    bool mFinalBackwards;
    EResamplerLoopMode mFinalLoopMode;
  };
  // A fraction with an exact fixed-point value, used to show that a wrap shifts the position by
  // whole frames and leaves the part below one frame alone.
  const uint64_t quarter = kPlayFrame / 4;
  // Forward wrap: 199.25 + 3 = 202.25 lies beyond 200, less the length 100 gives 102.25, and one
  // more step leaves 105.25. Backward wrap: 100 - 1 = 99 lies below the start, plus the length 10
  // gives 109. Ping-pong still reads 201 before it comes back through 200, whereas backward
  // already turns on its end frame 110. An end below frame 0 leaves the negative position as its
  // wrapped unsigned value, except in ping-pong, which ends at 0. The entry jump goes from 95 to
  // 96 + 10 = 106, because 95 + 16 frames reaches the loop end 110.
  const TPlayRuleCase cases[] = {
      {"off: the end of 10 frames from frame 8", {10, kResamplerLoopOff, 0, 0, 8 * kPlayFrame, kPlayFrame, false, false, false},
       5, {8, 9}, true, 10 * kPlayFrame, false, kResamplerLoopOff},
      {"off: backwards from 0.5 reads one frame", {10, kResamplerLoopOff, 0, 0, kPlayFrame / 2, kPlayFrame, true, false, false},
       5, {0}, true, static_cast<uint64_t>(-static_cast<int64_t>(kPlayFrame / 2)), true, kResamplerLoopOff},
      {"forward: the loop end wraps by one loop length, the fraction kept",
       {300, kResamplerLoopForward, 100, 200, 199 * kPlayFrame + quarter, 3 * kPlayFrame, false, true, false}, 2,
       {199, 102}, false, 105 * kPlayFrame + quarter, false, kResamplerLoopForward},
      {"forward: wrapping whether or not the loop was entered",
       {300, kResamplerLoopForward, 100, 200, 250 * kPlayFrame, kPlayFrame, false, false, false}, 2, {250, 151}, false,
       152 * kPlayFrame, false, kResamplerLoopForward},
      {"forward: a start equal to the end holds the frame before it",
       {100, kResamplerLoopForward, 50, 50, 49 * kPlayFrame, kPlayFrame, false, false, false}, 3, {49, 49, 49}, false,
       49 * kPlayFrame, false, kResamplerLoopForward},
      {"forward: backwards into an entered loop's start turns forwards",
       {300, kResamplerLoopForward, 100, 200, 101 * kPlayFrame, kPlayFrame, true, true, false}, 4, {101, 100, 101, 102},
       false, 103 * kPlayFrame, false, kResamplerLoopForward},
      {"forward: backwards below frame 0 turns on the frame before the step",
       {20, kResamplerLoopForward, 0, 10, kPlayFrame / 2, kPlayFrame, true, true, false}, 4, {0, 0, 1, 2}, false,
       3 * kPlayFrame + kPlayFrame / 2, false, kResamplerLoopForward},
      {"forward: backwards without the loop entered ends below frame 0",
       {300, kResamplerLoopForward, 100, 200, 2 * kPlayFrame, kPlayFrame, true, false, false}, 5, {2, 1, 0}, true,
       static_cast<uint64_t>(-static_cast<int64_t>(kPlayFrame)), true, kResamplerLoopForward},
      {"ping-pong: the turn beyond the loop end keeps the overshoot",
       {300, kResamplerLoopPingPong, 100, 200, 199 * kPlayFrame, kPlayFrame, false, true, false}, 5,
       {199, 200, 201, 200, 199}, false, 198 * kPlayFrame, true, kResamplerLoopPingPong},
      {"ping-pong: leaving at the start plays on to the sample's end",
       {106, kResamplerLoopPingPong, 100, 105, 101 * kPlayFrame, kPlayFrame, true, true, true}, 20,
       {101, 100, 101, 102, 103, 104, 105}, true, 106 * kPlayFrame, false, kResamplerLoopOff},
      {"ping-pong: the turn at the start happens on the start frame",
       {300, kResamplerLoopPingPong, 100, 200, 102 * kPlayFrame, kPlayFrame, true, true, false}, 5,
       {102, 101, 100, 101, 102}, false, 103 * kPlayFrame, false, kResamplerLoopPingPong},
      {"ping-pong: a loop end at the sample's end turns on its last frame",
       {150, kResamplerLoopPingPong, 100, 150, 148 * kPlayFrame, kPlayFrame, false, true, false}, 4, {148, 149, 149, 148},
       false, 147 * kPlayFrame, true, kResamplerLoopPingPong},
      {"ping-pong: a loop of no length at the sample's end stays on its last frame",
       {5, kResamplerLoopPingPong, 5, 5, 3 * kPlayFrame, kPlayFrame, false, true, false}, 4, {3, 4, 4, 4}, false,
       4 * kPlayFrame, false, kResamplerLoopPingPong},
      {"ping-pong: without the loop entered, below frame 0 is the end at frame 0",
       {300, kResamplerLoopPingPong, 100, 200, kPlayFrame, kPlayFrame, true, false, false}, 5, {1, 0}, true,
       0, true, kResamplerLoopPingPong},
      {"backward: the turn at the loop end keeps the overshoot",
       {300, kResamplerLoopBackward, 100, 110, 108 * kPlayFrame, kPlayFrame, false, true, false}, 5,
       {108, 109, 110, 109, 108}, false, 107 * kPlayFrame, true, kResamplerLoopBackward},
      {"backward: below the loop start it wraps up by one loop length",
       {300, kResamplerLoopBackward, 100, 110, 101 * kPlayFrame, kPlayFrame, true, true, false}, 4, {101, 100, 109, 108},
       false, 107 * kPlayFrame, true, kResamplerLoopBackward},
      // A voice started below the loop: in the block that marks the loop entered and may reach
      // its end, the lower test already applies while it still moves forwards.
      // A loop of no length at the sample's very end: the wrap stays on the last frame, so that
      // a four-point read never passes the guard frames.
      {"backward: a start equal to the end at the sample's end stays on the last frame",
       {100, kResamplerLoopBackward, 100, 100, 98 * kPlayFrame, kPlayFrame, true, true, false}, 3, {98, 99, 99}, false,
       99 * kPlayFrame, true, kResamplerLoopBackward},
      {"backward: the jump of a voice entering from below",
       {200, kResamplerLoopBackward, 100, 110, 95 * kPlayFrame, kPlayFrame, false, false, false}, 16,
       {95, 106, 105, 104, 103, 102, 101, 100, 109, 108, 107, 106, 105, 104, 103, 102}, false, 101 * kPlayFrame, true,
       kResamplerLoopBackward},
      {"backward: no jump in a block that cannot reach the loop end",
       {300, kResamplerLoopBackward, 100, 200, 95 * kPlayFrame, kPlayFrame, false, false, false}, 10,
       {95, 96, 97, 98, 99, 100, 101, 102, 103, 104}, false, 105 * kPlayFrame, false, kResamplerLoopBackward},
  };
  // One resampler serves all rows; what differs between them lives in the state, which is built
  // anew for each row.
  const TPtr<TResampler> resampler = MakeTestResampler();
  for (const TPlayRuleCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TIndexedSample sample(c.mSetUp.mFrames);
    TResamplerState state;
    PreparePlayPosition(state, sample, c.mSetUp);
    // No frame holds -1, so a slot that was never written can be told from one that was.
    std::vector<float> left(static_cast<std::size_t>(c.mCount), -1.0f);
    std::vector<float> right(static_cast<std::size_t>(c.mCount), -1.0f);
    // The return value counts the frames written before the end, for example 2 of 5 when a sample
    // of 10 frames is played from frame 8.
    const int written = resampler->Render(state, left.data(), right.data(), c.mCount);
    // Comparing only the written part also checks the count, since vectors of different sizes are
    // unequal. Both channels must match, which needs a gain of one on each side.
    EXPECT_EQ(std::vector<float>(left.begin(), left.begin() + written), c.mVisited);
    EXPECT_EQ(std::vector<float>(right.begin(), right.begin() + written), c.mVisited);
    for (std::size_t i = static_cast<std::size_t>(written); i < left.size(); ++i) {
      EXPECT_EQ(left[i], -1.0f) << "frames after the end keep what the buffer held";
    }
    EXPECT_EQ(state.mEndReached, c.mEnd);
    // The position is checked apart from the output because the next block continues from it; a
    // wrong fraction or a missed wrap after the last frame would not be visible in the frames
    // already written.
    EXPECT_EQ(state.mPosition, c.mFinalPosition);
    EXPECT_EQ(state.mBackwards, c.mFinalBackwards);
    // The mode can change during a render: when a ping-pong loop is left at its start, it becomes
    // off, so the voice then runs past the old loop end 105 to the sample's end at 106.
    EXPECT_EQ(state.mLoopMode, c.mFinalLoopMode);
  }
}

// A skip moves the position by many steps without output, so it may pass the loop several times
// and has to fold the whole distance. The result is not always the one a render would reach: with
// an empty forward loop at 50 a render holds frame 49, while a skip lands on 50.
TEST(PlayPositionTest, SkipFoldsTheWholeOvershootIntoTheLoop) {
  struct TSkipCase {
    const char* mName;
    TPlayPositionSetUp mSetUp;
    int mFrames;
    bool mEnded;
    uint64_t mFinalPosition;
    bool mFinalBackwards;
  };
  const uint64_t quarter = kPlayFrame / 4;
  // By remainder: 199.25 + 40 * 3 = 319.25 is 119.25 past the end 200, which leaves 19.25 after
  // one length of 100 and so lands on 119.25. Ping-pong counts whole lengths: 190 + 130 = 320 is
  // 120 past the end, one length and 20, so it comes back forwards at 100 + 20 = 120; 190 + 30 =
  // 220 passes no whole length and reflects to 180 backwards. Below the start, 110 - 130 = -20 is
  // 120 short of 100, again one length and 20, giving 200 - 20 = 180 backwards. An unentered
  // ping-pong loop ends on 0.25, since 5.25 - 10 = -4.75 keeps its fraction.
  const TSkipCase cases[] = {
      {"off: from frame 8 of 10 by 2 ends", {10, kResamplerLoopOff, 0, 0, 8 * kPlayFrame, kPlayFrame, false, false, false}, 2,
       true, 10 * kPlayFrame, false},
      {"off: by 1 stays inside", {10, kResamplerLoopOff, 0, 0, 8 * kPlayFrame, kPlayFrame, false, false, false}, 1, false,
       9 * kPlayFrame, false},
      {"off: backwards below frame 0 ends",
       {10, kResamplerLoopOff, 0, 0, 5 * kPlayFrame + kPlayFrame / 2, kPlayFrame, true, false, false}, 6, true,
       static_cast<uint64_t>(-static_cast<int64_t>(kPlayFrame / 2)), true},
      {"forward: one frame from 199", {300, kResamplerLoopForward, 100, 200, 199 * kPlayFrame, 3 * kPlayFrame, false, true, false},
       1, false, 102 * kPlayFrame, false},
      {"forward: 40 frames from 199.25 by remainder",
       {300, kResamplerLoopForward, 100, 200, 199 * kPlayFrame + quarter, 3 * kPlayFrame, false, true, false}, 40, false,
       119 * kPlayFrame + quarter, false},
      {"forward: a start equal to the end lands on it",
       {100, kResamplerLoopForward, 50, 50, 45 * kPlayFrame, kPlayFrame, false, false, false}, 10, false, 50 * kPlayFrame,
       false},
      {"forward: a start equal to the end at the sample's end stays inside",
       {100, kResamplerLoopForward, 100, 100, 95 * kPlayFrame, kPlayFrame, false, false, false}, 10, false, 99 * kPlayFrame,
       false},
      {"forward: backwards into an entered loop's start folds forwards",
       {300, kResamplerLoopForward, 100, 200, 110 * kPlayFrame, kPlayFrame, true, true, false}, 30, false, 120 * kPlayFrame,
       false},
      {"forward: backwards without the loop entered ends below frame 0",
       {300, kResamplerLoopForward, 100, 200, 5 * kPlayFrame, kPlayFrame, true, false, false}, 10, true,
       static_cast<uint64_t>(-static_cast<int64_t>(5 * kPlayFrame)), true},
      {"backward: below the start by remainder from the end",
       {300, kResamplerLoopBackward, 100, 200, 110 * kPlayFrame, kPlayFrame, true, true, false}, 30, false, 180 * kPlayFrame,
       true},
      {"backward: beyond the end by reflection", {300, kResamplerLoopBackward, 100, 200, 190 * kPlayFrame, kPlayFrame, false, true, false},
       30, false, 180 * kPlayFrame, true},
      {"backward: a start equal to the end lands on it",
       {100, kResamplerLoopBackward, 50, 50, 60 * kPlayFrame, kPlayFrame, true, false, false}, 20, false, 50 * kPlayFrame,
       true},
      {"ping-pong: beyond the end, an even number of lengths comes back backwards",
       {300, kResamplerLoopPingPong, 100, 200, 190 * kPlayFrame, kPlayFrame, false, true, false}, 30, false, 180 * kPlayFrame,
       true},
      {"ping-pong: beyond the end, an odd number comes back forwards",
       {300, kResamplerLoopPingPong, 100, 200, 190 * kPlayFrame, kPlayFrame, false, true, false}, 130, false,
       120 * kPlayFrame, false},
      {"ping-pong: below the start, an even number comes back forwards",
       {300, kResamplerLoopPingPong, 100, 200, 110 * kPlayFrame, kPlayFrame, true, true, false}, 30, false, 120 * kPlayFrame,
       false},
      {"ping-pong: below frame 0, an odd number comes back backwards",
       {300, kResamplerLoopPingPong, 100, 200, 110 * kPlayFrame, kPlayFrame, true, true, true}, 130, false,
       180 * kPlayFrame, true},
      {"ping-pong: a start equal to the end lands on it forwards",
       {300, kResamplerLoopPingPong, 150, 150, 140 * kPlayFrame, kPlayFrame, false, true, false}, 20, false,
       150 * kPlayFrame, false},
      {"ping-pong: without the loop entered, below frame 0 ends at frame 0",
       {300, kResamplerLoopPingPong, 100, 200, 5 * kPlayFrame + quarter, kPlayFrame, true, false, false}, 10, true, quarter,
       true},
      {"no boundary in reach: the position just moves",
       {300, kResamplerLoopPingPong, 100, 200, 120 * kPlayFrame, kPlayFrame / 2, false, true, false}, 50, false,
       145 * kPlayFrame, false},
  };
  for (const TSkipCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TIndexedSample sample(c.mSetUp.mFrames);
    TResamplerState state;
    PreparePlayPosition(state, sample, c.mSetUp);
    // The return value and mEndReached must tell the same story, so a caller may use either one.
    EXPECT_EQ(TResampler::Skip(state, c.mFrames), c.mEnded);
    EXPECT_EQ(state.mEndReached, c.mEnded);
    EXPECT_EQ(state.mPosition, c.mFinalPosition);
    EXPECT_EQ(state.mBackwards, c.mFinalBackwards);
  }
}

// These two queries look at the span a block will cover, from the position to the position plus or
// minus the frames times the step. Being entered and crossing are separate answers: a block can
// touch the loop without reaching a point where it must turn, wrap or end.
TEST(PlayPositionTest, ABlockMarksTheLoopEnteredAndTellsWhetherItMayCrossABoundary) {
  struct TReachCase {
    const char* mName;
    TPlayPositionSetUp mSetUp;
    int mFrames;
    bool mEntered;
    bool mCrossing;
  };
  // Both ends of the span count. From 50, 49 frames reach 99 and miss the loop, while 50 frames
  // reach 100 and enter it. Without a loop, 290 + 9 = 299 is still the last frame of 300, and one
  // frame more is a crossing; downwards, frame 0 itself is inside and -1 is not. In the last row
  // 200 frames down from 150 exceed the position, so an unsigned difference would wrap to a huge
  // value and the boundary has to be noticed all the same.
  const TReachCase cases[] = {
      {"below the loop, short of it", {300, kResamplerLoopForward, 100, 200, 50 * kPlayFrame, kPlayFrame, false, false, false},
       49, false, false},
      {"below the loop, the span touches its start",
       {300, kResamplerLoopForward, 100, 200, 50 * kPlayFrame, kPlayFrame, false, false, false}, 50, true, false},
      {"inside, reaching the end", {300, kResamplerLoopForward, 100, 200, 150 * kPlayFrame, kPlayFrame, false, false, false}, 50,
       true, true},
      {"above the loop moving up", {300, kResamplerLoopForward, 100, 200, 250 * kPlayFrame, kPlayFrame, false, false, false}, 10,
       false, true},
      {"above the loop moving down into its end",
       {300, kResamplerLoopBackward, 100, 200, 250 * kPlayFrame, kPlayFrame, true, false, false}, 50, true, false},
      {"moving down onto the loop start", {300, kResamplerLoopBackward, 100, 200, 150 * kPlayFrame, kPlayFrame, true, false, false},
       50, true, true},
      {"moving down past frame 0 without a loop", {300, kResamplerLoopOff, 0, 0, 5 * kPlayFrame, kPlayFrame, true, false, false}, 6,
       false, true},
      {"moving down to frame 0 without a loop", {300, kResamplerLoopOff, 0, 0, 5 * kPlayFrame, kPlayFrame, true, false, false}, 5,
       false, false},
      {"moving up to the last frame without a loop", {300, kResamplerLoopOff, 100, 200, 290 * kPlayFrame, kPlayFrame, false, false, false},
       9, false, false},
      {"moving up to the frame count without a loop",
       {300, kResamplerLoopOff, 100, 200, 290 * kPlayFrame, kPlayFrame, false, false, false}, 10, false, true},
      {"a span larger than the position moving down",
       {300, kResamplerLoopPingPong, 100, 200, 150 * kPlayFrame, kPlayFrame, true, false, false}, 200, true, true},
  };
  for (const TReachCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TIndexedSample sample(c.mSetUp.mFrames);
    TResamplerState state;
    PreparePlayPosition(state, sample, c.mSetUp);
    // Asked before UpdateLoopEntered, while the flag is still false in every row, so the answer
    // comes from the span and not from a loop already marked as entered.
    EXPECT_EQ(state.WillCrossBoundary(c.mFrames), c.mCrossing);
    state.UpdateLoopEntered(c.mFrames);
    EXPECT_EQ(state.mLoopEntered, c.mEntered);
    // Both calls only look ahead; the position must stand where it was, or the block that follows
    // would start in the wrong place.
    EXPECT_EQ(state.mPosition, c.mSetUp.mPosition);
  }
}

TEST(PlayPositionTest, CountsOfZeroOrLessMoveNothingAndClearTheEnd) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TIndexedSample sample(10);
  TResamplerState state;
  // Frame 3 of 10 is well inside the sample, so nothing but the count can explain what happens to
  // the end flag.
  PreparePlayPosition(state, sample, {10, kResamplerLoopOff, 0, 0, 3 * kPlayFrame, kPlayFrame, false, false, false});
  float left[1] = {-1.0f};
  float right[1] = {-1.0f};
  for (const int count : {0, -7}) {
    // Raised by hand so that the clearing can be seen; a flag that was already false would prove
    // nothing.
    state.mEndReached = true;
    EXPECT_EQ(resampler->Render(state, left, right, count), 0);
    EXPECT_FALSE(state.mEndReached);
    // Raised again because the render has just cleared it, and the skip must be seen to clear it
    // by itself.
    state.mEndReached = true;
    EXPECT_FALSE(TResampler::Skip(state, count));
    EXPECT_FALSE(state.mEndReached);
    EXPECT_EQ(state.mPosition, 3 * kPlayFrame);
    EXPECT_EQ(left[0], -1.0f);
  }
}

// A voice asked to go on after its end breaks the voice's promise: debug builds stop there,
// release builds end the render at once and read nothing outside the sample.
TEST(PlayPositionTest, ARenderFromOutsideTheSampleReadsNothing) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TIndexedSample sample(10);
  TResamplerState state;
  // With 10 frames the last valid position is frame 9, so frame 10 is the first one outside. It is
  // also where the render table leaves a voice that ran off the end with the loop off.
  PreparePlayPosition(state, sample, {10, kResamplerLoopOff, 0, 0, 10 * kPlayFrame, kPlayFrame, false, false, false});
  float left[1] = {-1.0f};
  float right[1] = {-1.0f};
#ifdef NDEBUG
  // Here the render reports no frames, raises the end flag and leaves the output slot at -1.
  EXPECT_EQ(resampler->Render(state, left, right, 1), 0);
  EXPECT_TRUE(state.mEndReached);
  EXPECT_EQ(left[0], -1.0f);
#else
  // The threadsafe style runs the test binary anew for the child process instead of only forking,
  // which matters when other threads exist. The check passes only if the child dies and its error
  // output matches the text.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(resampler->Render(state, left, right, 1), "a render starts inside the sample");
#endif
}

}  // namespace
