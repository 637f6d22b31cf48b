/*
 * Checks the buffer functions for peak, mean, RMS and accumulation against hand-worked values, a
 * double-precision reference and one another. Result variables start at values the right answer
 * cannot have, so a function that writes nothing is noticed. The last two tests also work on the
 * processor's floating-point control word (MXCSR), which is thread-wide state: they save the
 * caller's word first and put it back before the expectations run.
 */
#include "dsp/audio/BufferStatistics.h"
#include "dsp/audio/ScopedFlushToZero.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Needs at least one sample, since an empty vector would divide 0 by 0 and give NaN.
double ReferenceRms(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float x : samples) {
    // One cast is enough to make the product double, and the square of a 24-bit float mantissa
    // fits a double exactly.
    sum += static_cast<double>(x) * x;
  }
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(BufferStatisticsTest, PeakMeanAndRmsOfKnownBuffers) {
  struct TStatisticsCase {
    std::vector<float> mSamples;
    float mPeak;
    float mMean;
    float mRms;
  };
  // Peak is the largest absolute value, so {-3, 2} gives 3; its mean is -1 / 2 and its RMS sqrt((9
  // + 4) / 2) = sqrt(6.5).
  const TStatisticsCase cases[] = {
      {{-3.0f, 2.0f}, 3.0f, -0.5f, static_cast<float>(std::sqrt(6.5))},
      {{0.5f}, 0.5f, 0.5f, 0.5f},
      {std::vector<float>(20, 1.0f), 1.0f, 1.0f, 1.0f},
      {{1.0f, 2.0f, 3.0f, 4.0f}, 4.0f, 2.5f, static_cast<float>(std::sqrt(7.5))},
      {{-1.0f, -8.0f, -2.0f}, 8.0f, -11.0f / 3.0f, static_cast<float>(std::sqrt(23.0))},
  };
  for (const TStatisticsCase& c : cases) {
    SCOPED_TRACE(c.mSamples.size());
    const int n = static_cast<int>(c.mSamples.size());
    float peak = -1.0f, mean = -1.0f, rms = -1.0f;
    PeakValue(c.mSamples.data(), n, &peak);
    MeanValue(c.mSamples.data(), n, &mean);
    RmsValue(c.mSamples.data(), n, &rms);
    EXPECT_EQ(peak, c.mPeak);
    // The mean of -11/3 has no exact float, so a few units in the last place are allowed here,
    // while peak and RMS must match exactly.
    EXPECT_FLOAT_EQ(mean, c.mMean);
    EXPECT_EQ(rms, c.mRms);
  }
}

TEST(BufferStatisticsTest, RmsMatchesADoubleReferenceAcrossTheLaneThreshold) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(-32768.0f, 32768.0f);
  for (const int n : {1, 3, 15, 16, 17, 18, 19, 1000}) {
    SCOPED_TRACE(n);
    std::vector<float> samples(static_cast<std::size_t>(n));
    for (float& x : samples) {
      x = sample(random);
    }
    float rms = -1.0f;
    RmsValue(samples.data(), n, &rms);
    const double reference = ReferenceRms(samples);
    // The tolerance is relative: a reference of 20000 allows an error of 0.02.
    EXPECT_NEAR(rms, reference, reference * 1e-6);
  }
}

TEST(BufferStatisticsTest, CountsOfZeroOrLessLeaveEveryResultUntouched) {
  const float samples[2] = {5.0f, -7.0f};
  float destination[2] = {1.0f, 2.0f};
  for (const int n : {0, -1}) {
    SCOPED_TRACE(n);
    // 123 cannot be computed from the samples 5 and -7, so it survives only if nothing is written.
    float mean = 123.0f, left = 123.0f, right = 123.0f, rms = 123.0f, peak = 123.0f;
    MeanValue(samples, n, &mean);
    MeanValueStereo(samples, samples, n, &left, &right);
    RmsValue(samples, n, &rms);
    PeakValue(samples, n, &peak);
    AccumulateBuffer(samples, destination, n);
    AccumulateStereo(samples, samples, destination, destination, n);
    EXPECT_EQ(mean, 123.0f);
    EXPECT_EQ(left, 123.0f);
    EXPECT_EQ(right, 123.0f);
    EXPECT_EQ(rms, 123.0f);
    EXPECT_EQ(peak, 123.0f);
    EXPECT_EQ(destination[0], 1.0f);
    EXPECT_EQ(destination[1], 2.0f);
  }
}

TEST(BufferStatisticsTest, AccumulationAddsEachChannelIntoItsDestination) {
  const float sourceLeft[3] = {1.0f, 2.0f, 3.0f};
  const float sourceRight[3] = {-1.0f, -2.0f, -3.0f};
  float left[3] = {10.0f, 20.0f, 30.0f};
  float right[3] = {0.5f, 0.5f, 0.5f};
  AccumulateStereo(sourceLeft, sourceRight, left, right, 3);
  EXPECT_EQ(std::vector<float>(left, left + 3), (std::vector<float>{11.0f, 22.0f, 33.0f}));
  EXPECT_EQ(std::vector<float>(right, right + 3), (std::vector<float>{-0.5f, -1.5f, -2.5f}));
  float leftMean = 0.0f, rightMean = 0.0f;
  // Reads the buffers just accumulated: (11 + 22 + 33) / 3 = 22 and (-0.5 - 1.5 - 2.5) / 3 = -1.5.
  MeanValueStereo(left, right, 3, &leftMean, &rightMean);
  EXPECT_EQ(leftMean, 22.0f);
  EXPECT_FLOAT_EQ(rightMean, -1.5f);
}

// The stereo mean runs both channels in one pass and gives each the bits of its own mean, for
// every length around the lanes' groups, with denormals (flushed) and signed zeros among them.
TEST(BufferStatisticsTest, TheStereoMeanGivesEachChannelTheBitsOfItsOwnMean) {
  std::vector<float> left(300);
  std::vector<float> right(300);
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Mixing values up to 30000 with values up to 0.3 makes the rounding depend on the order of
    // addition, so a different grouping of the lanes can show in the bits.
    left[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) * (i % 7 == 0 ? 30000.0 : 0.3));
    right[i] = i % 5 == 0 ? 1e-40f : -0.7f * left[(i * 3) % left.size()];
  }
  right[3] = -0.0f;
  // Steps through every length up to 40, then by 29: 69, 98 and so on up to 272.
  for (int n = 1; n <= 300; n += n < 40 ? 1 : 29) {
    SCOPED_TRACE(n);
    float expectedLeft = 0.0f, expectedRight = 0.0f, leftMean = 1.0f, rightMean = 1.0f;
    MeanValue(left.data(), n, &expectedLeft);
    MeanValue(right.data(), n, &expectedRight);
    MeanValueStereo(left.data(), right.data(), n, &leftMean, &rightMean);
    // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&leftMean, &expectedLeft, sizeof(float)), 0) << leftMean << " " << expectedLeft;
    EXPECT_EQ(std::memcmp(&rightMean, &expectedRight, sizeof(float)), 0) << rightMean << " " << expectedRight;
  }
}

TEST(BufferStatisticsTest, DenormalsAreFlushedInsideAndTheCallersModeStays) {
  const uint32_t callerWord = _mm_getcsr();
  // 0x1F80 is the power-on default: exceptions masked, no flags raised, denormals neither flushed
  // nor read as zero.
  _mm_setcsr(0x1F80);
  const float denormal = 1e-40f;
  // Outside the guard the processor keeps denormals.
  volatile float plain = denormal;
  // Reading a volatile forces the addition to happen at run time, under the word set above.
  const float plainSum = plain + plain;
  // That sum raised the denormal flag; start the guarded calls from the plain default word.
  _mm_setcsr(0x1F80);
  const float source[4] = {denormal, denormal, -denormal, denormal};
  float destination[4] = {denormal, denormal, denormal, 1.0f};
  AccumulateBuffer(source, destination, 4);
  float mean = -1.0f;
  MeanValue(source, 4, &mean);
  // Read before anything else can raise a flag; equality with 0x1F80 shows that neither the flush
  // modes nor any exception flag leaked out of the calls.
  const uint32_t after = _mm_getcsr();
  _mm_setcsr(callerWord);
  EXPECT_EQ(after, 0x1F80u);
  EXPECT_NE(plainSum, 0.0f);
  EXPECT_EQ(destination[0], 0.0f);
  EXPECT_EQ(destination[1], 0.0f);
  EXPECT_EQ(destination[2], 0.0f);
  EXPECT_EQ(destination[3], 1.0f);
  EXPECT_EQ(mean, 0.0f);
}

TEST(BufferStatisticsTest, RestoringTheModeLoadsTheSavedWord) {
  const uint32_t callerWord = _mm_getcsr();
  // The default word, the same with both denormal modes on (bits 15 and 6), and the same with
  // rounding set downwards (bit 13).
  for (const uint32_t word : {0x1F80u, 0x9FC0u, 0x3F80u}) {
    RestoreFloatingPointMode(&word);
    const uint32_t loaded = _mm_getcsr();
    _mm_setcsr(callerWord);
    EXPECT_EQ(loaded, word);
  }
}

}  // namespace
