/*
 * Exercises a three-band mixer equalizer, with low, mid and high bands for the left and right
 * channels, through its setters, its block and single-sample processing, and its internal state.
 * The plain setters start ramps that advance as samples are processed, while the "Immediately"
 * forms jump, so tests of steady behaviour start from a settled kernel. A kernel with flat gains
 * and no ramp under way must leave samples bit-identical. Other tests measure steady gains, follow
 * a gain through zero and compare the ways of processing with each other.
 */
#include "base/core/Ptr.h"
#include "dsp/audio/MixerEQ.h"
#include "dsp/converters/MixerEQMidBandFreqValueConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// The sine test sets no sample rate, so this has to match the rate a new kernel is designed for.
constexpr double kMixerEQTestRate = 44100.0;

// A kernel whose mid frequency and width ramps have arrived: nothing moves.
TMixerEQ SettledMixerEQ() {
  TMixerEQ eq;
  eq.SetMidFrequencyImmediately(0.25f);
  eq.SetMidWidthImmediately(0.5f);
  return eq;
}

// Samples that no arithmetic leaves as they are: a signalling NaN, infinities, a negative zero.
std::vector<float> MixerEQUntouchableSamples() {
  std::vector<float> samples = {std::bit_cast<float>(uint32_t{0x7F800001}), -0.0f,
                                std::numeric_limits<float>::infinity(), 0.3f, -1e-30f, 12345.678f};
  samples.resize(64, 0.7f);
  return samples;
}

// Compares bits, because == would call a NaN different from itself and take -0 for 0.
bool SameMixerEQBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The steady gain of a sine through ProcessMono, by projection over whole periods.
double MixerEQSineGain(TMixerEQ& eq, double frequency) {
  // The warm-up of 0.2 s lets the filters settle. The window is 0.1 s, so the frequency must be a
  // multiple of 10 Hz to fill it with whole periods: 300 Hz gives 30.
  constexpr int kWarmUp = 8820;
  constexpr int kWindow = 4410;
  std::vector<float> samples(kWarmUp + kWindow);
  const double omega = 2.0 * M_PI * frequency / kMixerEQTestRate;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(std::sin(omega * double(i)));
  }
  eq.ProcessMono(samples.data(), static_cast<int>(samples.size()));
  double inPhase = 0.0, quadrature = 0.0;
  for (int i = kWarmUp; i < kWarmUp + kWindow; ++i) {
    inPhase += samples[i] * std::sin(omega * i);
    quadrature += samples[i] * std::cos(omega * i);
  }
  // A sine of amplitude A in phase sums to A * 4410 / 2, hence the factor 2 / kWindow. Taking both
  // projections together makes the result independent of the filter's phase shift.
  return 2.0 * std::hypot(inPhase, quadrature) / kWindow;
}

TEST(MixerEQTest, FlatGainsWithNothingMovingLeaveTheSamplesUntouched) {
  TMixerEQ eq = SettledMixerEQ();
  std::vector<float> left = MixerEQUntouchableSamples(), right = MixerEQUntouchableSamples();
  eq.ProcessStereo(left.data(), right.data(), 64);
  // The left channel now goes through the mono path as well, so its check below covers both paths.
  eq.ProcessMono(left.data(), 64);
  EXPECT_TRUE(SameMixerEQBits(left, MixerEQUntouchableSamples()));
  EXPECT_TRUE(SameMixerEQBits(right, MixerEQUntouchableSamples()));
  // A new kernel's mid ramps still glide to their defaults, so it processes.
  TMixerEQ fresh;
  EXPECT_TRUE(fresh.mMidLeft.IsActive());
}

TEST(MixerEQTest, AFullLowBoostSettlesAConstantAtTheShelfGain) {
  TMixerEQ eq = SettledMixerEQ();
  eq.SetLowGainImmediately(18.0f);
  EXPECT_EQ(eq.mLowLeft.mMix, 1.0);
  // 18 dB is a factor of 10^(18/20) = 7.943. The band adds mA times its low-passed signal to the
  // input, so mA is 6.943, and a constant, which the low-pass lets through whole, settles at 1 +
  // mA.
  EXPECT_NEAR(eq.mLowLeft.mA, 6.943, 1e-3);
  std::vector<float> samples(20000, 1.0f);
  eq.ProcessMono(samples.data(), 20000);
  EXPECT_NEAR(samples.back(), 7.943, 1e-3);
  EXPECT_NEAR(samples.back(), 1.0 + eq.mLowLeft.mA, 1e-6);
}

TEST(MixerEQTest, AFullHighCutSitsNear3000HzAndPassesExactlyOnceBackAtZero) {
  TMixerEQ eq = SettledMixerEQ();
  eq.SetHighGainImmediately(-18.0f);
  struct TCutCase {
    double mFrequency;
    double mLow;
    double mHigh;
  };
  // Two bilinear poles at the cutoff: half the amplitude there.
  const TCutCase cases[] = {{300.0, 0.97, 1.0}, {3000.0, 0.48, 0.52}, {12000.0, 0.0, 0.05}};
  for (const TCutCase& c : cases) {
    const double gain = MixerEQSineGain(eq, c.mFrequency);
    EXPECT_GE(gain, c.mLow) << c.mFrequency << " Hz";
    EXPECT_LE(gain, c.mHigh) << c.mFrequency << " Hz";
  }
  eq.SetHighGain(0.0f);
  // The right band glides only in stereo blocks; both must arrive.
  std::vector<float> blockLeft(256, 0.25f), blockRight(256, 0.25f);
  int blocks = 0;
  // The limit of 1000 blocks ends the loop if a ramp never arrives, and the assertion after it
  // then reports the failure.
  while ((eq.mHighLeft.IsRamping() || eq.mHighRight.IsRamping()) && blocks < 1000) {
    eq.ProcessStereo(blockLeft.data(), blockRight.data(), 256);
    ++blocks;
  }
  ASSERT_FALSE(eq.mHighLeft.IsRamping() || eq.mHighRight.IsRamping());
  // The ramp must last beyond 10 blocks, 2560 samples or about 58 ms, which shows that the gain
  // glided and did not jump.
  EXPECT_GT(blocks, 10);
  std::vector<float> left = MixerEQUntouchableSamples(), right = MixerEQUntouchableSamples();
  eq.ProcessStereo(left.data(), right.data(), 64);
  EXPECT_TRUE(SameMixerEQBits(left, MixerEQUntouchableSamples()));
  EXPECT_TRUE(SameMixerEQBits(right, MixerEQUntouchableSamples()));
}

TEST(MixerEQTest, CrossingZeroClearsABandsMemoryOnce) {
  TMixerEQ eq = SettledMixerEQ();
  eq.SetLowGainImmediately(6.0f);
  std::vector<float> warmUp(2000, 1.0f);
  eq.ProcessMono(warmUp.data(), 2000);
  // The memory has to be well away from zero first, or clearing it at the crossing would not show.
  ASSERT_GT(eq.mLowLeft.mMemory[0], 0.5);
  eq.SetLowGain(-6.0f);
  int crossings = 0;
  // -1 until the gain crosses zero, 0 on the crossing sample, 1 once the sample after it has been
  // checked.
  int afterCrossing = -1;
  // One sample per call exposes the gain on both sides of every step, so the crossing is caught on
  // the very sample where the sign changes.
  for (int i = 0; i < 5000; ++i) {
    const float before = eq.mLowLeft.mGain.mCurrent;
    float sample = 1.0f;
    eq.ProcessMono(&sample, 1);
    const float after = eq.mLowLeft.mGain.mCurrent;
    const double w = eq.mLowLeft.mW;
    if (before > 0.0f && after < 0.0f) {
      ++crossings;
      // The high-pass started from rest on this sample: b1 = w·x, b2 = w·b1.
      EXPECT_EQ(eq.mLowLeft.mMemory[0], w);
      // The input is 1, so starting from zero leaves w and w * w. Anything left over from the
      // boost would change both values.
      EXPECT_EQ(eq.mLowLeft.mMemory[1], w * w);
      afterCrossing = 0;
    } else if (afterCrossing == 0) {
      // The next sample goes on from there.
      EXPECT_NE(eq.mLowLeft.mMemory[0], w);
      afterCrossing = 1;
    }
  }
  EXPECT_EQ(crossings, 1);
  EXPECT_EQ(afterCrossing, 1);
  EXPECT_LT(eq.mLowLeft.mGain.mCurrent, -5.9f);
}

TEST(MixerEQTest, RatesBelow44100AreDesignedAs44100) {
  TMixerEQ slow = SettledMixerEQ();
  TMixerEQ standard = SettledMixerEQ();
  TMixerEQ fast = SettledMixerEQ();
  slow.SetSampleRate(22050);
  standard.SetSampleRate(44100);
  fast.SetSampleRate(96000);
  EXPECT_EQ(slow.mSampleRate, 44100.0f);
  EXPECT_EQ(slow.mLowRight.mSampleRate, 44100.0f);
  EXPECT_EQ(slow.mMidRight.mSampleRate, 44100.0);
  std::vector<std::vector<float>> outputs;
  // The gains are set after the rate and without ramps, so the outputs can differ only through the
  // rate the bands are designed for.
  for (TMixerEQ* eq : {&slow, &standard, &fast}) {
    eq->SetLowGainImmediately(9.0f);
    eq->SetHighGainImmediately(-12.0f);
    eq->SetMidGainImmediately(-5.0f);
    std::vector<float> samples(512);
    for (int i = 0; i < 512; ++i) {
      samples[i] = static_cast<float>(std::sin(0.05 * i) + 0.3 * std::sin(1.3 * i));
    }
    eq->ProcessMono(samples.data(), 512);
    outputs.push_back(samples);
  }
  EXPECT_TRUE(SameMixerEQBits(outputs[0], outputs[1]));
  // The output at 96000 must differ, otherwise the equality above would also hold for a kernel
  // that ignores its rate.
  EXPECT_FALSE(SameMixerEQBits(outputs[1], outputs[2]));
}

TEST(MixerEQTest, MidPositionsMapToTheirFrequencies) {
  struct TMidCase {
    float mPosition;
    double mHertz;
  };
  // The three points fit 400 + 3000 * p * p: position 0.5 gives 400 + 3000 * 0.25 = 1150 Hz.
  const TMidCase cases[] = {{0.0f, 400.0}, {1.0f, 3400.0}, {0.5f, 1150.0}};
  static_assert(std::is_same_v<TMixerEQ::TMidBandFreqValueConverter, TMixerEQMidBandFreqValueConverter>);
  TPtr<TMixerEQ::TMidBandFreqValueConverter> converter(new TMixerEQ::TMidBandFreqValueConverter());
  for (const TMidCase& c : cases) {
    TMixerEQ eq;
    eq.SetMidFrequencyImmediately(c.mPosition);
    EXPECT_EQ(eq.mMidLeft.mF, c.mHertz);
    EXPECT_EQ(eq.mMidRight.mF, c.mHertz);
    // The value shown to the user has to agree with the frequency the band really uses, so the
    // converter is checked against the same table.
    EXPECT_FLOAT_EQ(converter->ToDisplayValue(c.mPosition, TRange<float>(0.0f, 1.0f)), static_cast<float>(c.mHertz));
  }
}

TEST(MixerEQTest, OneSampleAtATimeMatchesTheLeftChannelOfAStereoBlock) {
  // These setters start ramps, so the comparison covers moving gains, frequency and width, not
  // just the settled state.
  const auto configure = [](TMixerEQ& eq) {
    eq.SetSampleRate(48000);
    eq.SetLowGain(12.0f);
    eq.SetHighGain(-9.0f);
    eq.SetMidGain(7.0f);
    eq.SetMidFrequency(0.8f);
    eq.SetMidWidth(0.2f);
  };
  // A boost and a cut of the mid band. Each replaces the 7 dB from configure before a sample has
  // been processed.
  for (float midGain : {7.0f, -14.0f}) {
    TMixerEQ block;
    TMixerEQ single;
    configure(block);
    configure(single);
    block.SetMidGain(midGain);
    single.SetMidGain(midGain);
    std::vector<float> left(3000), right(3000);
    for (int i = 0; i < 3000; ++i) {
      left[i] = static_cast<float>(0.8 * std::sin(0.013 * i) + 0.2 * std::sin(0.9 * i));
      right[i] = -left[i];
    }
    // ProcessStereo overwrites its buffers, so the input is kept for the second kernel.
    const std::vector<float> input = left;
    block.ProcessStereo(left.data(), right.data(), 3000);
    for (int i = 0; i < 3000; ++i) {
      const double expected = single.ProcessSample(input[i]);
      // The tolerance is absolute up to an amplitude of 1 and relative above it: an output of 4
      // may be off by 4e-6.
      ASSERT_NEAR(left[i], expected, 1e-6 * std::max(1.0, std::fabs(expected))) << i;
    }
    // The right input is the negated left one and the bands are linear, so the outputs must stay
    // mirrored if both channels ramp alike.
    EXPECT_NEAR(right[2999], -left[2999], 1e-6);
  }
}

}  // namespace
