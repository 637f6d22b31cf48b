/*
 * Checks the oversampler against filtering worked out longhand in double precision. The tests set
 * the factor and the largest block in TOversampler's fields, then call Prepare to size the buffer,
 * and Selected gives the FIR stage for that factor. A block goes through UpsampleStereo into
 * mBuffer and back to the base rate through Downsample, with mPendingFrames handing the block
 * length from one to the other. Both channels get the same input, so the right output checks the
 * left. The filters keep history between calls, which the tests with split blocks and with Reset
 * depend on.
 */
#include "dsp/fir/FirOversampler.h"
#include "dsp/fir/Oversampler.h"

#include "tests/dsp/DspTestSignals.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// mFactor is the setting stored in the oversampler and mMultiple the rate ratio it selects. Each
// tap count is 16 * mMultiple - 1, for example 16 * 4 - 1 = 63, so the filters span nearly the
// same time at the base rate.
struct TOversamplerFactorCase {
  int32_t mFactor;
  int mMultiple;
  int mTaps;
};

const TOversamplerFactorCase kOversamplerFactors[] = {{1, 2, 31}, {2, 4, 63}, {3, 8, 127}};

// The up and down taps of the oversampler of a factor.
std::pair<const float*, const float*> OversamplerTaps(TFirOversamplerBase& fir, int multiple) {
  // These casts are unchecked: `multiple` must belong to the object passed in, or the taps are
  // read through the wrong type. A value other than 2 or 4 is taken as 8.
  if (multiple == 2) {
    auto& two = static_cast<TFirOversampler<2, 31>&>(fir);
    return {two.UpCoefficients(), two.DownCoefficients()};
  }
  if (multiple == 4) {
    auto& four = static_cast<TFirOversampler<4, 63>&>(fir);
    return {four.UpCoefficients(), four.DownCoefficients()};
  }
  auto& eight = static_cast<TFirOversampler<8, 127>&>(fir);
  return {eight.UpCoefficients(), eight.DownCoefficients()};
}

// Does not call Prepare, so mBuffer is not sized here and the caller brings its own output. The
// factor must be one that selects a filter, since Selected can be null.
TFirOversamplerBase& SelectedOversampler(TOversampler& oversampler, int32_t factor) {
  oversampler.mFactor = factor;
  return *oversampler.Selected();
}

// Up then down through the selected oversampler, in blocks of `block` base-rate frames.
std::vector<float> OversamplerRoundTrip(TOversampler& oversampler, const std::vector<float>& in, int block) {
  // `block` must be positive, or the loop never advances, and no larger than the mMaxBlockSize
  // given to Prepare, because mBuffer holds the upsampled block.
  std::vector<float> out(in.size());
  for (std::size_t start = 0; start < in.size(); start += static_cast<std::size_t>(block)) {
    const int frames = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - start));
    // Downsample takes no frame count, so the length has to be stored here before it runs.
    oversampler.mPendingFrames = frames;
    oversampler.Selected()->UpsampleStereo(in.data() + start, in.data() + start, oversampler.mBuffer.Left(),
                                           oversampler.mBuffer.Right(), frames);
    std::vector<float> right(static_cast<std::size_t>(frames));
    oversampler.Downsample(out.data() + start, right.data());
    EXPECT_EQ(oversampler.mPendingFrames, 0);
    for (int i = 0; i < frames; ++i) {
      EXPECT_EQ(right[static_cast<std::size_t>(i)], out[start + static_cast<std::size_t>(i)]);
    }
  }
  return out;
}

TEST(OversamplerTest, TheFactorsHaveTheirTapsLatencyAndBuffer) {
  TOversampler oversampler;
  EXPECT_EQ(oversampler.Latency(), 0);
  EXPECT_EQ(oversampler.Selected(), nullptr);
  // Prepare reads the block size and the factor, so both are set before it. 100 frames need 200,
  // 400 and 800 buffer frames for the three factors.
  oversampler.mMaxBlockSize = 100;
  for (const TOversamplerFactorCase& c : kOversamplerFactors) {
    oversampler.mFactor = c.mFactor;
    oversampler.Prepare();
    EXPECT_EQ(oversampler.Selected()->TapCount(), c.mTaps);
    // Each filter delays by (Taps - 1) / 2 oversampled frames, the pair by Taps - 1. At the base
    // rate that is 30 / 2 = 15, 62 / 4 = 15.5 and 126 / 8 = 15.75, reported as the whole number
    // 15.
    EXPECT_EQ(oversampler.Latency(), 15);
    EXPECT_EQ(oversampler.mBuffer.NumFrames(), c.mMultiple * 100);
    EXPECT_EQ(oversampler.mBuffer.Left()[0], 0.0f);
  }
}

// Zero stuffing leaves one sample in Factor nonzero and so divides the mean by Factor; up taps
// that sum to Factor restore the level. The down filter sees a full signal and needs a sum of one.
TEST(OversamplerTest, TheDownTapsSumToOneAndTheUpTapsToTheFactor) {
  const TFirOversampler<2, 31> two;
  const TFirOversampler<4, 63> four;
  const TFirOversampler<8, 127> eight;
  const struct {
    const float* mUp;
    const float* mDown;
    int mTaps;
    int mFactor;
  } cases[] = {{two.UpCoefficients(), two.DownCoefficients(), 31, 2},
               {four.UpCoefficients(), four.DownCoefficients(), 63, 4},
               {eight.UpCoefficients(), eight.DownCoefficients(), 127, 8}};
  for (const auto& c : cases) {
    double up = 0.0, down = 0.0;
    for (int k = 0; k < c.mTaps; ++k) {
      up += c.mUp[k];
      down += c.mDown[k];
      EXPECT_EQ(c.mDown[k], c.mDown[c.mTaps - 1 - k]);
    }
    EXPECT_NEAR(down, 1.0, 1e-6) << c.mFactor;
    EXPECT_NEAR(up, c.mFactor, 1e-5) << c.mFactor;
  }
}

TEST(OversamplerTest, UpsamplingIsZeroStuffingAndFiltering) {
  const std::vector<float> noise = DspTestNoise(300, 41u);
  for (const TOversamplerFactorCase& c : kOversamplerFactors) {
    SCOPED_TRACE(c.mMultiple);
    TOversampler oversampler;
    TFirOversamplerBase& fir = SelectedOversampler(oversampler, c.mFactor);
    const float* up = OversamplerTaps(fir, c.mMultiple).first;
    std::vector<float> out(noise.size() * static_cast<std::size_t>(c.mMultiple));
    fir.UpsampleMono(noise.data(), out.data(), 100);
    // The second call continues where the first stopped, so the comparison fails around the seam
    // if the filter loses its history between calls.
    fir.UpsampleMono(noise.data() + 100, out.data() + 100 * c.mMultiple, 200);
    std::vector<double> stuffed(out.size(), 0.0);
    for (std::size_t i = 0; i < noise.size(); ++i) {
      stuffed[i * static_cast<std::size_t>(c.mMultiple)] = noise[i];
    }
    for (std::size_t n = 0; n < out.size(); ++n) {
      double expected = 0.0;
      // Input before the start counts as zero. With a multiple of 2 and n = 5, only k = 1, 3 and 5
      // meet stuffed input: up[1] * noise[2] + up[3] * noise[1] + up[5] * noise[0].
      for (int k = 0; k < c.mTaps && static_cast<std::size_t>(k) <= n; ++k) {
        expected += up[k] * stuffed[n - static_cast<std::size_t>(k)];
      }
      ASSERT_NEAR(out[n], expected, 2e-6) << n;
    }
  }
}

TEST(OversamplerTest, AConstantReturnsAsItselfAndAnImpulseTrailsByTheTaps) {
  for (const TOversamplerFactorCase& c : kOversamplerFactors) {
    SCOPED_TRACE(c.mMultiple);
    TOversampler oversampler;
    oversampler.mFactor = c.mFactor;
    oversampler.mMaxBlockSize = 64;
    oversampler.Prepare();
    const std::vector<float> ones(400, 1.0f);
    const std::vector<float> settled = OversamplerRoundTrip(oversampler, ones, 64);
    // Both filters together reach back 2 * Taps - 2 oversampled frames, at most 252 / 8 = 31.5
    // base frames, so the start-up ramp is over well before frame 40.
    for (std::size_t i = 40; i < settled.size(); ++i) {
      ASSERT_NEAR(settled[i], 1.0f, 1e-4f) << i;
    }

    // The impulse through both filters is their combined response at every Factor-th frame,
    // symmetric about Taps - 1 oversampled frames.
    oversampler.Selected()->Reset();
    std::vector<float> impulse(64, 0.0f);
    impulse[0] = 1.0f;
    // Blocks of 37 split the 64 frames into 37 and 27, so the response also crosses a block
    // boundary.
    const std::vector<float> response = OversamplerRoundTrip(oversampler, impulse, 37);
    const auto [up, down] = OversamplerTaps(*oversampler.Selected(), c.mMultiple);
    // Convolving two filters of Taps taps gives 2 * Taps - 1 values, for example 61 for 31 taps.
    std::vector<double> combined(static_cast<std::size_t>(2 * c.mTaps - 1), 0.0);
    for (int a = 0; a < c.mTaps; ++a) {
      for (int b = 0; b < c.mTaps; ++b) {
        combined[static_cast<std::size_t>(a + b)] += static_cast<double>(up[a]) * down[b];
      }
    }
    for (std::size_t g = 0; g < response.size(); ++g) {
      const std::size_t n = g * static_cast<std::size_t>(c.mMultiple);
      ASSERT_NEAR(response[g], n < combined.size() ? combined[n] : 0.0, 1e-6) << g;
    }
    const std::size_t centre = static_cast<std::size_t>(c.mTaps - 1);
    // The centre lies at Taps - 1, and k stops one short of the two end values.
    for (std::size_t k = 1; k < centre; ++k) {
      EXPECT_NEAR(combined[centre - k], combined[centre + k], 1e-7);
      EXPECT_LT(combined[centre + k], combined[centre]);
    }
  }
}

// With no factor selected, Prepare leaves the buffer unallocated and the caller's samples must
// come through Downsample untouched.
TEST(OversamplerTest, WithTheFactorOffDownsamplingOnlyClearsThePendingFrames) {
  TOversampler oversampler;
  oversampler.mMaxBlockSize = 64;
  oversampler.Prepare();
  EXPECT_EQ(oversampler.mBuffer.Left(), nullptr);
  oversampler.mPendingFrames = 64;
  float left[64], right[64];
  for (int i = 0; i < 64; ++i) {
    left[i] = right[i] = 0.5f;
  }
  oversampler.Downsample(left, right);
  EXPECT_EQ(oversampler.mPendingFrames, 0);
  EXPECT_EQ(left[63], 0.5f);
  EXPECT_EQ(right[0], 0.5f);
}

TEST(OversamplerTest, AfterResetTheOutputDependsOnTheNewInputAlone) {
  const std::vector<float> noise = DspTestNoise(256, 43u);
  const std::vector<float> later = DspTestNoise(256, 44u);
  for (const TOversamplerFactorCase& c : kOversamplerFactors) {
    TOversampler used, fresh;
    for (TOversampler* oversampler : {&used, &fresh}) {
      oversampler->mFactor = c.mFactor;
      oversampler->mMaxBlockSize = 64;
      oversampler->Prepare();
    }
    OversamplerRoundTrip(used, noise, 64);
    used.Selected()->Reset();
    const std::vector<float> afterReset = OversamplerRoundTrip(used, later, 64);
    const std::vector<float> fromNew = OversamplerRoundTrip(fresh, later, 64);
    // Exact equality is fair here: both run the same arithmetic on the same blocks, so a
    // difference can only come from state that survived Reset.
    EXPECT_EQ(afterReset, fromNew) << c.mMultiple;
  }
}

TEST(OversamplerTest, UpAndDownsamplingAllocateNothing) {
  TOversampler oversampler;
  oversampler.mMaxBlockSize = 64;
  const std::vector<float> noise = DspTestNoise(64, 45u);
  float left[64], right[64];
  for (const TOversamplerFactorCase& c : kOversamplerFactors) {
    oversampler.mFactor = c.mFactor;
    oversampler.Prepare();
    // Prepare stays outside this scope, which ends with each pass of the loop.
    // OversamplerRoundTrip can't be used here because it allocates vectors of its own.
    AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    oversampler.mPendingFrames = 64;
    oversampler.Selected()->UpsampleStereo(noise.data(), noise.data(), oversampler.mBuffer.Left(),
                                           oversampler.mBuffer.Right(), 64);
    oversampler.Downsample(left, right);
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
    EXPECT_EQ(left[63], right[63]);
  }
}

}  // namespace
