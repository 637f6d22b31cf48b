// The first legacy filter generation's own behaviour: its menu names, the types it runs alike,
// its two-pole law, the bells' raised input, the amplitude modulator's phase
// and a type written directly over a kept state.

#include "dsp/DspSineTable.h"
#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/legacy/FilterBank1.h"
#include "dsp/filters/legacy/FilterBank1TypeNames.h"
#include "dsp/startup/DspLookupTables.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

class FilterBank1Test : public ::testing::Test {
protected:
  void SetUp() override { BuildDspLookupTables(); }

  // Writes the type field directly on a new bank, so its state is still the one it was constructed
  // with.
  static TFilterBank1 Bank1OfType(int type) {
    TFilterBank1 bank;
    bank.mType = type;
    return bank;
  }
  // A fixed seed makes the noise repeatable: the same seed and count give the same samples,
  // between −20000 and 20000.
  static std::vector<float> Bank1Noise(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> amplitude(-20000.0f, 20000.0f);
    std::vector<float> samples(count);
    for (float& s : samples) {
      s = amplitude(random);
    }
    return samples;
  }
};

TEST_F(FilterBank1Test, TheMenusShowTheGenerationsOwnNames) {
  const TStringDeque names = FilterBank1TypeNames();
  ASSERT_EQ(names.size(), 21u);
  const struct {
    int mType;
    const char* mName;
  } cases[] = {{0, "None"},        {1, "LP -12 dB"},  {3, "LP -48 dB"}, {4, "Moog LP"},  {5, "Single Pole"},
               {8, "Moog HP"},     {12, "EQ -6 dB"},  {13, "EQ +6 dB"}, {15, "Peaking EQ"}, {19, "Dist."},
               {20, "AMod"}};
  for (const auto& entry : cases) {
    EXPECT_EQ(FilterBank1TypeName(entry.mType), TString(entry.mName));
    EXPECT_EQ(names[entry.mType], TString(entry.mName));
  }
  // Types index the name list from 0, so −1 and 21 are the nearest numbers outside its 21 entries.
  for (int type : {-1, 21}) {
    // EXPECT_THROW checks only the exception's type. The inner handler checks the message as well
    // and then rethrows, since a swallowed exception would count as none thrown.
    EXPECT_THROW(
        {
          try {
            FilterBank1TypeName(type);
          } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid enum value");
            throw;
          }
        },
        std::runtime_error);
  }
}

TEST_F(FilterBank1Test, ANewBankIsAMoogLowPassAtRest) {
  TFilterBank1 bank;
  EXPECT_EQ(bank.mType, 4);
  EXPECT_EQ(bank.mState, (std::array<float, 15>{}));
}

TEST_F(FilterBank1Test, PairsOfTypesRunTheSameFilter) {
  for (const auto& [first, second] : {std::array<int, 2>{2, 3}, std::array<int, 2>{6, 7}}) {
    TFilterBank1 a = Bank1OfType(first);
    TFilterBank1 b = Bank1OfType(second);
    // Both banks live through the four blocks, so carried-over state is compared too. The cutoff
    // goes 20, 50, 80, 110 while the resonance falls 107, 77, 47, 17.
    for (unsigned block = 0; block < 4; ++block) {
      std::vector<float> left = Bank1Noise(block, 128);
      std::vector<float> right = left;
      const float cutoff = 20.0f + 30.0f * block;
      a.ProcessBlock(cutoff, 127.0f - cutoff, left.data(), 128);
      b.ProcessBlock(cutoff, 127.0f - cutoff, right.data(), 128);
      ASSERT_EQ(left, right) << first << " and " << second;
    }
    EXPECT_EQ(a.mState, b.mState);
  }
}

TEST_F(FilterBank1Test, TheTwoPoleAtTopCutoffUsesItsLinearSteps) {
  // A = 127/128, so 1 / (1 − A) + 1 = 129 and F = 129·ir/128, both exact in floats.
  constexpr float kA = 127.0f / 128.0f;
  for (int ir : {0, 1, 64, 127}) {
    TFilterBank1 bank = Bank1OfType(2);
    const float feedback = 129.0f * static_cast<float>(ir) / 128.0f;
    const float inputs[] = {1000.0f, -300.0f, 50.0f, 0.0f, 0.0f};
    float s0 = 0.0f;
    float s1 = 0.0f;
    for (float x : inputs) {
      // The order matters: s0 steps with the old s1, then s1 with the new s0. From rest, 1000
      // gives s0 = 992.1875 and s1 ≈ 984.436 whatever the resonance, because s0 − s1 is still 0.
      // The comparison below is exact, so these expressions must keep their grouping.
      s0 = ((s0 - s1) * feedback + x) * kA + s0 * (1.0f - kA);
      s1 = s1 * (1.0f - kA) + s0 * kA;
      float sample = x;
      bank.ProcessSample(127.0f, static_cast<float>(ir), &sample);
      ASSERT_EQ(sample, s1) << "resonance step " << ir;
    }
  }
}

TEST_F(FilterBank1Test, BellsRaiseTheirInputSoSilenceSettlesAtOne) {
  for (int type = 11; type <= 14; ++type) {
    for (float cutoff : {0.0f, 64.0f, 127.0f}) {
      TFilterBank1 bank = Bank1OfType(type);
      // The input is pure silence, so the settled 1 can come only from what the bell itself adds.
      // The long run lets the start-up transient die away before the last sample is judged.
      std::vector<float> samples(20000, 0.0f);
      bank.ProcessBlock(cutoff, 40.0f, samples.data(), 20000);
      EXPECT_NE(samples[0], 0.0f) << "type " << type;
      EXPECT_NEAR(samples.back(), 1.0f, 1e-3) << "type " << type << ", cutoff " << cutoff;
    }
  }
}

TEST_F(FilterBank1Test, TheModulatorsPhaseFoldsBackAndStandsStillWithoutResonance) {
  TFilterBank1 bank = Bank1OfType(20);
  // One phase step at top cutoff and resonance: 15.875 · 127/128 ≈ 15.751. The 40000 samples below
  // add up to about 630000, enough to pass 360000 once.
  const float increment = 127.0f * 0.125f * (127.0f / 128.0f);
  std::vector<float> samples(1000, 1.0f);
  float highest = 0.0f;
  bool folded = false;
  for (int block = 0; block < 40; ++block) {
    for (float& s : samples) {
      const float before = bank.mState[0];
      bank.ProcessSample(127.0f, 127.0f, &s);
      highest = std::max(highest, bank.mState[0]);
      folded = folded || bank.mState[0] < before;
    }
  }
  EXPECT_TRUE(folded);
  // The phase may overshoot 360000 by at most one step before it folds back. The lower bound below
  // shows that it really climbs that far first.
  EXPECT_LE(highest, 360000.0f + increment);
  EXPECT_GT(highest, 359000.0f);

  const float phase = bank.mState[0];
  std::vector<float> input = Bank1Noise(20, 64);
  std::vector<float> frozen = input;
  bank.ProcessBlock(127.0f, 0.0f, frozen.data(), 64);
  EXPECT_EQ(bank.mState[0], phase);
  // While the phase stands still, one table entry, picked by the rounded phase in whole degrees
  // modulo 360, scales the entire block.
  const float gain = DspSineTable()[std::lround(phase) % 360];
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(frozen[i], input[i] * gain);
  }
}

TEST_F(FilterBank1Test, TheModulatorReadsTheSineOfANegativePhaseLeftByAnotherType) {
  // A two-pole type on a negative constant leaves s0 negative; the modulator then starts from
  // there, and the degree it reads stays inside the table: −23 degrees read as 337.
  TFilterBank1 bank = Bank1OfType(2);
  // At cutoff 64 and resonance 0 each sample moves s0 halfway to the input: −11.5, −17.25, −20.125
  // and so on. It has long settled when the block ends.
  std::vector<float> samples(4000, -23.0f);
  bank.ProcessBlock(64.0f, 0.0f, samples.data(), 4000);
  ASSERT_NEAR(bank.mState[0], -23.0f, 0.01f);
  bank.mType = 20;
  float sample = 1000.0f;
  bank.ProcessSample(64.0f, 0.0f, &sample);
  EXPECT_EQ(sample, 1000.0f * DspSineTable()[337]);
}

TEST_F(FilterBank1Test, WritingTheTypeKeepsAllFifteenValues) {
  // Fill every state value: the ladder owns s3 .. s10, the biquad s11 .. s14, the bell s0 .. s2.
  TFilterBank1 bank;
  std::vector<float> samples = Bank1Noise(7, 256);
  // The bell comes last, so s0 .. s2 hold its values when the two-pole type takes over.
  for (int type : {4, 1, 11}) {
    bank.mType = type;
    bank.ProcessBlock(80.0f, 70.0f, samples.data(), 256);
  }
  const std::array<float, 15> before = bank.mState;
  // A zero here would hide a value that had been cleared, so each entry must be nonzero before the
  // type is written.
  for (float value : before) {
    ASSERT_NE(value, 0.0f);
  }
  bank.mType = 2;
  EXPECT_EQ(bank.mState, before);

  // The next sample continues from s0 and s1 as the bell left them.
  const float a = 50.0f / 128.0f;
  const float feedback = (1.0f / (1.0f - a) + 1.0f) * (30.0f / 128.0f);
  float s0 = before[0];
  float s1 = before[1];
  s0 = ((s0 - s1) * feedback + 500.0f) * a + s0 * (1.0f - a);
  s1 = s1 * (1.0f - a) + s0 * a;
  float sample = 500.0f;
  bank.ProcessSample(50.0f, 30.0f, &sample);
  EXPECT_EQ(sample, s1);
  // The two-pole step changes only s0 and s1; the other thirteen values must come through it
  // untouched.
  for (int i = 2; i < 15; ++i) {
    EXPECT_EQ(bank.mState[i], before[i]) << "s" << i;
  }
}

}  // namespace
