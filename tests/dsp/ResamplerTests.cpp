/*
 * Checks three things around a sample voice: the coefficient table a resampler builds, the choice
 * of render variant from a voice's state, and that state's reset and identical-output test. The
 * table tests build a resampler and read its table through the row, column and offset accessors;
 * no audio is rendered here. The state tests mostly run lists of cases, where each case changes a
 * prepared state through a function and the answer of one query is compared. The last test holds
 * both queries to zero heap allocations.
 */
#include "dsp/resampler/Resampler.h"

#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace {

// A sinc row holds the 64 tap weights for one of 4096 positions between two frames, row i standing
// at i / 4096. The expected weights are computed in double from sinc(d) cos^2(pi d / 64), where d
// is the tap's distance from the centre tap, so the table is checked against the formula and not
// against stored numbers.
TEST(ResamplerTableTest, TheSincSectionIsTheWindowedSincAtEachPhase) {
  const TPtr<TResampler> resamplerHolder = MakeTestResampler();
  const TResampler& resampler = *resamplerHolder;
  // 4096 rows of 64 sinc taps (262144), four cubic columns of 4096 (16384) and one linear column
  // of 4096 add up to 282624 floats.
  EXPECT_EQ(kResamplerTableSize, 282624);
  EXPECT_EQ(resampler.SincRow(0)[31], 1.0f);
  for (int k = 0; k < kSincTaps; ++k) {
    // At d = 0 the formula below is 0 / 0, which gives NaN, so the centre tap is left out here and
    // checked above as exactly 1.
    if (k == kSincCentreTap) {
      continue;
    }
    const double d = k - kSincCentreTap;
    const double window = std::cos(std::numbers::pi * d / 64.0);
    const double expected = std::sin(std::numbers::pi * d) / (std::numbers::pi * d) * window * window;
    // In double, sin(pi d) at a whole d is a rounding residue and not zero: for d = 1 the weight
    // is about 3.9e-17. The tolerance of 1e-20 is far below that, so the table must hold these
    // residues; a table with clean zeros would fail.
    EXPECT_NEAR(resampler.SincRow(0)[k], expected, 1e-20) << k;
    EXPECT_NE(resampler.SincRow(0)[k], 1.0f);
  }
  // Between frames: row 2048 stands half way, where tap 31 weighs sinc(0.5) cos^2(pi / 128).
  const double half = std::cos(std::numbers::pi * 0.5 / 64.0);
  // sinc(0.5) is 2 / pi, about 0.6366, and the window takes it to about 0.6362.
  EXPECT_FLOAT_EQ(resampler.SincRow(2048)[31], static_cast<float>(2.0 / std::numbers::pi * half * half));
  // Half way between two frames, taps 31 and 32 are equally far from the position, so their
  // weights must agree to the bit.
  EXPECT_EQ(resampler.SincRow(2048)[31], resampler.SincRow(2048)[32]);
  // The window vanishes towards |t| = 32.
  EXPECT_LT(std::fabs(resampler.SincRow(4095)[0]), 1e-7f);
  // Mirror symmetry: row i tap k is row 4096 - i tap 63 - k.
  double worst = 0.0;
  // Row 0 is left out because its mirror would be row 4096, one past the last. Row 2048 is its own
  // mirror, with the taps reversed.
  for (int row = 1; row < kResamplerPhases; ++row) {
    for (int k = 0; k < kSincTaps; ++k) {
      worst = std::max(worst, static_cast<double>(std::fabs(resampler.SincRow(row)[k] -
                                                            resampler.SincRow(kResamplerPhases - row)[63 - k])));
    }
  }
  // Mirrored weights come from different phases, so they may differ by float rounding. Only the
  // worst difference is kept, which gives one check instead of one for each pair.
  EXPECT_LE(worst, 1e-7);
}

// The cubic section is stored by column: CubicColumn(n)[row] is the weight of the n-th of four
// neighbouring frames at phase row / 4096. The linear section holds just the phase itself.
TEST(ResamplerTableTest, TheCubicAndLinearSectionsWeighTheirPhase) {
  const TPtr<TResampler> resamplerHolder = MakeTestResampler();
  const TResampler& resampler = *resamplerHolder;
  for (int row = 0; row < kResamplerPhases; ++row) {
    const double sum = static_cast<double>(resampler.CubicColumn(0)[row]) + resampler.CubicColumn(1)[row] +
                       resampler.CubicColumn(2)[row] + resampler.CubicColumn(3)[row];
    // The four weights must add up to 1 at each phase, or a constant signal would change level
    // with the fractional position.
    ASSERT_NEAR(sum, 1.0, 1e-6) << row;
    // Dividing by 4096, a power of two, is exact in float, so equality can be asked for.
    ASSERT_EQ(resampler.LinearTable()[row], static_cast<float>(row) / 4096.0f) << row;
  }
  // At phase 0.5 the weights are -1/16, 9/16, 9/16 and -1/16. They sum to 1 and are exact in
  // binary.
  EXPECT_EQ(resampler.CubicColumn(0)[2048], -0.0625f);
  EXPECT_EQ(resampler.CubicColumn(1)[2048], 0.5625f);
  EXPECT_EQ(resampler.CubicColumn(2)[2048], 0.5625f);
  EXPECT_EQ(resampler.CubicColumn(3)[2048], -0.0625f);
  EXPECT_EQ(resampler.CubicColumn(1)[0], 1.0f);
  EXPECT_EQ(resampler.CubicColumn(0)[0], 0.0f);
  // The offsets and the accessors must describe the same layout: the cubic columns start after
  // 4096 * 64 floats, and the linear one 4 * 4096 floats later, at 278528.
  EXPECT_EQ(resampler.Table() + kResamplerCubicTableOffset, resampler.CubicColumn(0));
  EXPECT_EQ(kResamplerCubicTableOffset, 262144);
  EXPECT_EQ(kResamplerLinearTableOffset, 278528);
  EXPECT_FALSE(resampler.mPrecise);
}

// Interpolation mode picks the family, channel count the layout, and a gain still moving turns
// Static into Ramped. Two things override the mode: a value outside the known ones falls back to
// nearest, and so does a step of exactly one source frame per rendered frame.
TEST(ResamplerStateTest, TheRenderVariantFollowsFamilyLayoutAndRamps) {
  struct TVariantCase {
    const char* mName;
    // Applied on top of the common starting state, so a case names only what it changes.
    std::function<void(TResamplerState&)> mPrepare;
    ERenderVariant mVariant;
  };
  const uint64_t unit = kResamplerUnitStep;
  // Pairs of cases mark the borders: a step of one frame against the same step plus 2^-32 of a
  // frame, and a distant fade target against one a single float away, which counts as already
  // reached.
  const TVariantCase cases[] = {
      {"fresh state", [](TResamplerState&) {}, ERenderVariant::kCubicMonoStatic},
      {"sinc", [](TResamplerState& s) { s.mInterpolationMode = kResamplerInterpolationSinc; }, ERenderVariant::kSincMonoStatic},
      {"linear stereo",
       [](TResamplerState& s) {
         s.mInterpolationMode = kResamplerInterpolationLinear;
         s.mNumChannels = 2;
       },
       ERenderVariant::kLinearStereoStatic},
      {"none", [](TResamplerState& s) { s.mInterpolationMode = kResamplerInterpolationNone; }, ERenderVariant::kNearestMonoStatic},
      {"mode 7", [](TResamplerState& s) { s.mInterpolationMode = static_cast<EResamplerInterpolation>(7); },
       ERenderVariant::kNearestMonoStatic},
      {"mode -1", [](TResamplerState& s) { s.mInterpolationMode = static_cast<EResamplerInterpolation>(-1); },
       ERenderVariant::kNearestMonoStatic},
      {"sinc at one frame per frame",
       [unit](TResamplerState& s) {
         s.mInterpolationMode = kResamplerInterpolationSinc;
         s.mStep = unit;
       },
       ERenderVariant::kNearestMonoStatic},
      {"cubic just off one frame per frame", [unit](TResamplerState& s) { s.mStep = unit + 1; }, ERenderVariant::kCubicMonoStatic},
      {"oversampled at four frames per frame",
       [unit](TResamplerState& s) {
         s.mOversample = true;
         // With oversampling the step that counts is a quarter of mStep, so 4 * unit means one
         // frame per oversampled frame.
         s.mStep = 4 * unit;
       },
       ERenderVariant::kNearestMonoStatic},
      {"oversampled, step truncated to one frame",
       [unit](TResamplerState& s) {
         s.mOversample = true;
         // The quarter is taken in integers: (4 * unit + 3) / 4 is unit again, so the remainder
         // does not bring interpolation back.
         s.mStep = 4 * unit + 3;
       },
       ERenderVariant::kNearestMonoStatic},
      {"oversampled at one frame per frame",
       [unit](TResamplerState& s) {
         s.mOversample = true;
         // Here the effective step is a quarter of a frame, so the shortcut must not be taken
         // although mStep itself equals one frame.
         s.mStep = unit;
       },
       ERenderVariant::kCubicMonoStatic},
      {"one frame per frame, not oversampled", [unit](TResamplerState& s) { s.mStep = 4 * unit; }, ERenderVariant::kCubicMonoStatic},
      {"stereo none", [unit](TResamplerState& s) { s.mNumChannels = 2; s.mStep = unit; }, ERenderVariant::kNearestStereoStatic},
      {"fading", [](TResamplerState& s) { s.mFadeGain.SetTarget(0.0f); }, ERenderVariant::kCubicMonoRamped},
      {"releasing", [](TResamplerState& s) { s.mReleaseGain.SetTarget(0.0f); }, ERenderVariant::kCubicMonoRamped},
      {"left pan moving", [](TResamplerState& s) { s.mPanGain.mLeftGain.SetTarget(0.5f); }, ERenderVariant::kCubicMonoRamped},
      {"right pan moving", [](TResamplerState& s) { s.mPanGain.mRightGain.SetTarget(0.5f); }, ERenderVariant::kCubicMonoRamped},
      {"linear gain gliding", [](TResamplerState& s) { s.mLinearGain.SetTarget(0.0f, 10); }, ERenderVariant::kCubicMonoRamped},
      {"linear left pan gliding", [](TResamplerState& s) { s.mLinearPanGain.mLeftGain.SetTarget(0.0f, 3); },
       ERenderVariant::kCubicMonoRamped},
      {"linear right pan gliding",
       [](TResamplerState& s) {
         // The other moving-gain cases are cubic mono; this one shows that the ramped choice
         // combines with another family and layout as well.
         s.mNumChannels = 2;
         s.mInterpolationMode = kResamplerInterpolationSinc;
         s.mLinearPanGain.mRightGain.SetTarget(0.0f, 3);
       },
       ERenderVariant::kSincStereoRamped},
      {"fade target within one step", [](TResamplerState& s) { s.mFadeGain.SetTarget(std::nextafter(1.0f, 0.0f)); },
       ERenderVariant::kCubicMonoStatic},
      {"pan moved and snapped",
       [](TResamplerState& s) {
         // Once snapped, the gains sit at their targets. Being off the centre does not count as
         // moving, so the variant stays static.
         s.mPanGain.SetPanning(0.2f);
         s.mPanGain.SnapToTarget();
       },
       ERenderVariant::kCubicMonoStatic},
  };
  for (const TVariantCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TResamplerState state;
    // Mono at half a frame per frame avoids the one-frame shortcut, so the expected variant
    // follows from the case's own change. The function runs last so that it can override both
    // values.
    state.mNumChannels = 1;
    state.mStep = unit / 2;
    c.mPrepare(state);
    EXPECT_EQ(ChooseRenderVariant(state), c.mVariant);
  }
}

// Left and right are identical only if nothing tells the sides apart: one source channel, equal
// channel gains, and both kinds of panning centred and at rest. Gains shared by both sides may do
// as they like.
TEST(ResamplerStateTest, IdenticalOutputsNeedAMonoSampleAtRestInTheCentre) {
  struct TIdenticalCase {
    const char* mName;
    std::function<void(TResamplerState&)> mPrepare;
    bool mIdentical;
  };
  const TIdenticalCase cases[] = {
      {"centred mono", [](TResamplerState&) {}, true},
      {"stereo data", [](TResamplerState& s) { s.mNumChannels = 2; }, false},
      {"unequal channel gains", [](TResamplerState& s) { s.mRightGain = 0.999f; }, false},
      {"pan just off the centre",
       [](TResamplerState& s) {
         // The literal rounds to a float two steps above 0.5, so the test for the centre must be
         // exact. Snapping removes the motion, leaving the offset as the sole reason for false.
         s.mPanGain.SetPanning(0.5000001f);
         s.mPanGain.SnapToTarget();
       },
       false},
      {"pan gains moving", [](TResamplerState& s) { s.mPanGain.mLeftGain.SetTarget(0.5f); }, false},
      {"linear pan off the centre",
       [](TResamplerState& s) {
         s.mLinearPanGain.SetPanning(0.25f, 1);
         s.mLinearPanGain.SnapToTarget();
       },
       false},
      {"linear pan moving", [](TResamplerState& s) { s.mLinearPanGain.mRightGain.SetTarget(2.0f, 5); }, false},
      {"volume, fade and release move", [](TResamplerState& s) {
         // Volume, fade, release and linear gain scale both sides alike, so their motion does not
         // make the sides differ.
         s.mVolume = 0.5f;
         s.mFadeGain.SetTarget(0.0f);
         s.mReleaseGain.SetTarget(0.0f);
         s.mLinearGain.SetTarget(0.0f, 8);
       },
       true},
  };
  for (const TIdenticalCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TTestSampleBuffer buffer(16, 1);
    TResamplerState state;
    // Pan 0.5 computes both channel gains from the same square root, so they are equal to the bit
    // before a case changes them.
    StartResamplerStateLikeAVoice(state, buffer, 0.5f, kResamplerUnitStep / 3);
    c.mPrepare(state);
    EXPECT_EQ(state.HasIdenticalOutputs(), c.mIdentical);
  }
}

// The state is first moved away from its defaults in its sample, playback, loop, gain and
// decimator fields, then reset. A field left at its default beforehand would prove nothing about
// Reset.
TEST(ResamplerStateTest, ResetRestoresAFreshVoiceFromAnyUse) {
  TTestSampleBuffer buffer(100, 2);
  buffer.FillWithNoise(1, 1.0f);
  TResamplerState state;
  // Pan 0.1 makes the channel gains about 1.34 and 0.45, so finding 1 afterwards shows they were
  // restored.
  StartResamplerStateLikeAVoice(state, buffer, 0.1f, 3 * kResamplerUnitStep);
  state.mInterpolationMode = kResamplerInterpolationSinc;
  state.mOversample = true;
  state.mPosition = 77 * kResamplerUnitStep + 5;
  state.mBackwards = true;
  state.mEndReached = true;
  state.mLoopMode = kResamplerLoopPingPong;
  state.mLoopStart = 10;
  state.mLoopEnd = 90;
  state.mExitLoopAtStart = true;
  state.mVolume = 0.3f;
  // Ramp coefficients are changed along with the gains, because Reset must bring back the ramp
  // speeds too: 1/64 for the fade, 1/256 for release and pan.
  state.mFadeGain.mCoefficient = 0.5f;
  state.mFadeGain.SetTarget(0.0f);
  state.mReleaseGain.mCoefficient = 0.25f;
  state.mReleaseGain.SetImmediately(0.2f);
  state.mLinearGain.SetTarget(0.0f, 50);
  state.mPanGain.mLeftGain.mCoefficient = 0.125f;
  state.mPanGain.SetPanning(0.9f);
  // A target set by hand while the panning stays at the centre value.
  state.mLinearPanGain.mLeftGain.SetTarget(0.1f, 20);
  state.mLoopEntered = true;
  // Loud input leaves non-zero samples in the decimator's history, so a Reset that skipped it
  // would fail below.
  std::vector<float> oversampled(64, 100.0f);
  state.mDecimator.ProcessMono(oversampled.data(), 64);

  state.Reset();
  const TResamplerState fresh;
  EXPECT_EQ(state.mNumChannels, 0u);
  EXPECT_EQ(state.mNumFrames, 0u);
  EXPECT_EQ(state.mpLeft, nullptr);
  EXPECT_EQ(state.mpRight, nullptr);
  EXPECT_EQ(state.mInterpolationMode, kResamplerInterpolationCubic);
  EXPECT_FALSE(state.mOversample);
  EXPECT_EQ(state.mPosition, 0u);
  EXPECT_EQ(state.mStep, 0u);
  EXPECT_FALSE(state.mBackwards);
  EXPECT_FALSE(state.mEndReached);
  EXPECT_EQ(state.mLoopMode, kResamplerLoopOff);
  EXPECT_EQ(state.mLoopStart, 0);
  EXPECT_EQ(state.mLoopEnd, 0u);
  EXPECT_FALSE(state.mExitLoopAtStart);
  EXPECT_EQ(state.mVolume, 1.0f);
  EXPECT_EQ(state.mLeftGain, 1.0f);
  EXPECT_EQ(state.mRightGain, 1.0f);
  // The same checks run on the reset state and on a newly constructed one, so the two ways to a
  // fresh voice cannot drift apart. The cast gives both pointers one type, which the braced list
  // needs.
  for (const TResamplerState* s : {static_cast<const TResamplerState*>(&state), &fresh}) {
    EXPECT_EQ(s->mFadeGain.mCoefficient, 1.0f / 64.0f);
    EXPECT_EQ(s->mFadeGain.mCurrent, 1.0f);
    EXPECT_EQ(s->mFadeGain.mTarget, 1.0f);
    EXPECT_EQ(s->mReleaseGain.mCoefficient, 1.0f / 256.0f);
    EXPECT_EQ(s->mReleaseGain.mCurrent, 1.0f);
    EXPECT_EQ(s->mReleaseGain.mTarget, 1.0f);
    EXPECT_EQ(s->mLinearGain.mRemainingSteps, 0);
    EXPECT_EQ(s->mLinearGain.mCurrent, 1.0f);
    EXPECT_EQ(s->mLinearGain.mTarget, 1.0f);
    for (const TRampable<float>* side : {&s->mPanGain.mLeftGain, &s->mPanGain.mRightGain}) {
      EXPECT_EQ(side->mCoefficient, 1.0f / 256.0f);
      EXPECT_EQ(side->mCurrent, 1.0f);
      EXPECT_EQ(side->mTarget, 1.0f);
    }
    EXPECT_EQ(s->mPanGain.mPanning, 0.5f);
    // The left glide above was set without touching the panning, so a reset that judged by
    // mPanning alone would leave remaining steps here.
    for (const TLinearRampable<float>* side : {&s->mLinearPanGain.mLeftGain, &s->mLinearPanGain.mRightGain}) {
      EXPECT_EQ(side->mRemainingSteps, 0);
      EXPECT_EQ(side->mCurrent, 1.0f);
      EXPECT_EQ(side->mTarget, 1.0f);
    }
    EXPECT_EQ(s->mLinearPanGain.mPanning, 0.5f);
    EXPECT_FALSE(s->mLoopEntered);
    EXPECT_EQ(s->mDecimator.WritePosition(), 0);
    EXPECT_EQ(std::vector<float>(s->mDecimator.History(0), s->mDecimator.History(0) + 128), std::vector<float>(128, 0.0f));
    EXPECT_EQ(std::vector<float>(s->mDecimator.History(1), s->mDecimator.History(1) + 128), std::vector<float>(128, 0.0f));
    // Both states have zero channels, so false is expected: having no sample does not count as
    // mono, even with centred gains.
    EXPECT_TRUE(s->HasIdenticalOutputs() == (s->mNumChannels == 1));
  }
}

TEST(ResamplerStateTest, ChoosingAndComparingAllocateNothing) {
  TResamplerState state;
  state.mNumChannels = 1;
  state.mStep = kResamplerUnitStep / 2;
  const AllocationTrap::TScopedRealtimeThread realtime;
  // The count is taken after the state is built, so its set-up is not included.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // Results go into locals and are compared after the count has been read again, which keeps the
  // test framework's own work out of the measurement.
  const ERenderVariant variant = ChooseRenderVariant(state);
  const bool identical = state.HasIdenticalOutputs();
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_EQ(variant, ERenderVariant::kCubicMonoStatic);
  EXPECT_TRUE(identical);
}

}  // namespace
