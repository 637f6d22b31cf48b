// The second legacy filter generation's own behaviour: its construction, the type setter,
// which grid entries the parameters select, and the edge cases of its kernels.

#include "dsp/DspRounding.h"
#include "dsp/DspSineTable.h"
#include "dsp/filters/FilterBank2Tables.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "dsp/startup/DspLookupTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

class FilterBank2Test : public ::testing::Test {
protected:
  void SetUp() override { BuildDspLookupTables(); }
  // One test builds the tables for 22050 Hz. Rebuilding them here keeps that rate from reaching
  // the next test.
  void TearDown() override { BuildDspLookupTables(); }

  static TFilterBank2 Bank2OfType(int type) {
    TFilterBank2 bank;
    // A new bank already has type 4, so only another type makes the setter do anything here.
    bank.SetFilterType(type);
    return bank;
  }
  // Leaves a state that is nonzero in all five values (the ladder uses them all).
  static TFilterBank2 Bank2WithFullState() {
    TFilterBank2 bank;
    std::vector<float> samples(64);
    for (int i = 0; i < 64; ++i) {
      samples[i] = 20000.0f * std::sin(0.3f * i) + 1000.0f;
    }
    bank.ProcessBlock(70.0f, 90.0f, samples.data(), 64);
    return bank;
  }
};

TEST_F(FilterBank2Test, ANewBankIsALimitedMoogLowPass) {
  TFilterBank2 bank;
  EXPECT_EQ(bank.FilterType(), 4);
  EXPECT_TRUE(bank.LimitsLadder());
  EXPECT_EQ(bank.State(), (std::array<float, 5>{}));

  float sample = 32768.0f;
  bank.ProcessSample(64.0f, 0.0f, &sample);
  EXPECT_NEAR(bank.State()[0], 0.0049, 0.0001);
  // From rest the first state value is the input times this factor, 32768 · 1.500254427e-7 ≈
  // 0.004916, and it is compared exactly.
  EXPECT_EQ(bank.State()[0], 32768.0f * 1.500254427e-7f);

  // Full-scale noise at full resonance over the whole cutoff range stays within the limit.
  constexpr float kBank2LadderCeiling = 0.02f * 6665536.0f;
  std::mt19937 random(2);
  std::uniform_real_distribution<float> fullScale(-32768.0f, 32768.0f);
  float largest = 0.0f;
  // Sixteen cutoffs from 0 to 120 run on the same bank, so each block starts from the state the
  // last one left.
  for (float cutoff = 0.0f; cutoff <= 127.0f; cutoff += 8.0f) {
    std::vector<float> samples(2048);
    for (float& s : samples) {
      s = fullScale(random);
    }
    bank.ProcessBlock(cutoff, 127.0f, samples.data(), 2048);
    for (float s : samples) {
      largest = std::max(largest, std::fabs(s));
    }
  }
  // The ceiling is 0.02 · 6665536 ≈ 133311. Since 6665536 is the reciprocal of the input factor
  // above, this is 0.02 on the state's scale turned back into samples.
  EXPECT_LE(largest, kBank2LadderCeiling);
  // Complete silence would also stay under the ceiling, so some output is required.
  EXPECT_GT(largest, 0.0f);
}

TEST_F(FilterBank2Test, TheTypeSetterClearsTheStateOnlyWhenTheTypeChanges) {
  struct TTypeChangeCase {
    int mFrom;
    int mTo;
    bool mKeeps;
  };
  // Each case starts from 4 because that is the type of the helper's bank. Type 21 is stored as
  // given and clears the state like the other changes.
  const TTypeChangeCase cases[] = {{4, 4, true}, {4, 2, false}, {4, 8, false}, {4, 0, false}, {4, 21, false}};
  for (const TTypeChangeCase& change : cases) {
    TFilterBank2 bank = Bank2WithFullState();
    ASSERT_EQ(bank.FilterType(), change.mFrom);
    const std::array<float, 5> before = bank.State();
    // If a value were zero beforehand, a setter that cleared only part of the state could pass
    // unnoticed.
    ASSERT_TRUE(std::all_of(before.begin(), before.end(), [](float v) { return v != 0.0f; }));
    bank.SetFilterType(change.mTo);
    EXPECT_EQ(bank.FilterType(), change.mTo);
    const std::array<float, 5> expected = change.mKeeps ? before : std::array<float, 5>{};
    EXPECT_EQ(bank.State(), expected) << change.mFrom << " -> " << change.mTo;
    EXPECT_TRUE(bank.LimitsLadder());
  }
  // Reset clears too but keeps type and flag.
  TFilterBank2 bank = Bank2WithFullState();
  // The flag is moved off its default first, so a Reset that restored the default would show.
  bank.SetLimitLadder(false);
  bank.Reset();
  EXPECT_EQ(bank.State(), (std::array<float, 5>{}));
  EXPECT_EQ(bank.FilterType(), 4);
  EXPECT_FALSE(bank.LimitsLadder());
}

TEST_F(FilterBank2Test, ParametersSelectCurveEntriesAndGridSteps) {
  const TFilterBank2Tables::TRateTables& tables = *TFilterBank2Tables::Current();
  // The two-pole step from rest gives x·A·A for the first sample.
  struct TCurveCase {
    float mCutoff;
    int mEntry;
  };
  // The entry is cutoff / 127 · 1023, rounded: 100 gives about 805.51 and so 806.
  for (const TCurveCase& curve : {TCurveCase{127.0f, 1023}, TCurveCase{0.0f, 0}, TCurveCase{100.0f, 806}}) {
    TFilterBank2 bank = Bank2OfType(2);
    float sample = 1000.0f;
    bank.ProcessSample(curve.mCutoff, 50.0f, &sample);
    const float a = tables.mScaledCutoffCurve[curve.mEntry];
    // The resonance of 50 has no part in this first sample: it acts on the difference of the two
    // states, which is still 0. The input is multiplied by a once per pole, in that order, as the
    // comparison is exact.
    const float expected = 1000.0f * a * a;
    EXPECT_EQ(sample, expected) << "cutoff " << curve.mCutoff;
  }
  // The low-pass biquad from rest gives e0·x, then e1·x + e3·y for a following 0.
  struct TGridCase {
    float mCutoff;
    float mResonance;
    int mCutoffStep;
    int mResonanceStep;
  };
  // A grid step is value / 127 · 255, rounded: 64 gives about 128.504 and so 129, 32 gives about
  // 64.25 and so 64. The two mixed corners would expose swapped indices.
  const TGridCase grid[] = {
      {127.0f, 127.0f, 255, 255}, {0.0f, 0.0f, 0, 0}, {127.0f, 0.0f, 255, 0}, {0.0f, 127.0f, 0, 255}, {64.0f, 32.0f, 129, 64},
  };
  for (const TGridCase& step : grid) {
    TFilterBank2 bank = Bank2OfType(3);
    float samples[2] = {1000.0f, 0.0f};
    bank.ProcessBlock(step.mCutoff, step.mResonance, samples, 2);
    // The coefficient table is indexed by resonance first and cutoff second, the reverse of the
    // order in which the process calls take them.
    const float* e = tables.mCoefficients[kLegacyLowPassSet][step.mResonanceStep][step.mCutoffStep].mE;
    const float first = e[0] * 1000.0f;
    EXPECT_EQ(samples[0], first) << step.mCutoff << ", " << step.mResonance;
    EXPECT_EQ(samples[1], e[1] * 1000.0f + e[3] * first) << step.mCutoff << ", " << step.mResonance;
  }
}

TEST_F(FilterBank2Test, APoleFactorNearOneMakesTheFeedbackOne) {
  // At 22050 Hz the scaled curve reaches 1 from 11025 Hz up; its entries within 0.01 of 1 must
  // all run with feedback 1, whatever the resonance.
  BuildDspLookupTablesForSampleRate(22050.0);
  const TFilterBank2Tables::TRateTables& tables = *TFilterBank2Tables::Current();
  ASSERT_EQ(tables.mSampleRate, 22050.0f);
  std::vector<int> nearOne;
  int belowGuard = -1;
  for (int entry = 0; entry < 1024; ++entry) {
    const float cutoff = entry * 127.0f / 1023.0f;
    // The bank is given a float cutoff, not an index. An entry whose cutoff does not round back to
    // it is skipped, because the bank would read a neighbour instead.
    if (RoundToInt(cutoff * 0.007874015718698502f * 1023.0f) != entry) {
      continue;
    }
    const float a = tables.mScaledCutoffCurve[entry];
    if (1.0f - a < 0.01f) {
      nearOne.push_back(entry);
    } else if (1.0f - a < 0.2f) {
      // Ends as the last entry seen whose factor lies above 0.8 but outside the guard, where
      // resonance still has a strong effect to compare.
      belowGuard = entry;
    }
  }
  // Both finds are preconditions: an empty list would let the loop below pass without checking
  // anything, and −1 is not an entry.
  ASSERT_FALSE(nearOne.empty());
  ASSERT_GE(belowGuard, 0);
  const float inputs[] = {1000.0f, -400.0f, 250.0f, 0.0f};
  const auto run = [&](int entry, float resonance) {
    // Each run gets a new bank, so it starts from rest and two runs differ only in their
    // arguments.
    TFilterBank2 bank = Bank2OfType(2);
    std::vector<float> samples(std::begin(inputs), std::end(inputs));
    bank.ProcessBlock(entry * 127.0f / 1023.0f, resonance, samples.data(), 4);
    return samples;
  };
  for (int entry : nearOne) {
    const float a = tables.mScaledCutoffCurve[entry];
    float s1 = 0.0f;
    float s2 = 0.0f;
    std::vector<float> expected;
    for (float x : inputs) {
      // With a = 1 this passes the input straight through: s1 becomes s1 − s2 + x and s2 then
      // equals s1, so 1000, −400, 250 and 0 come out unchanged.
      s1 = ((s1 - s2) * 1.0f + x) * a + s1 * (1.0f - a);
      s2 = s2 * (1.0f - a) + s1 * a;
      expected.push_back(s2);
    }
    EXPECT_EQ(run(entry, 0.0f), expected) << "entry " << entry;
    EXPECT_EQ(run(entry, 127.0f), expected) << "entry " << entry;
  }
  // Below the guard the resonance does count.
  EXPECT_NE(run(belowGuard, 0.0f), run(belowGuard, 127.0f));
}

TEST_F(FilterBank2Test, TheRingModulatorAtResonanceZeroScalesByOneTableValue) {
  TFilterBank2 bank = Bank2OfType(20);
  std::vector<float> moving(37, 1.0f);
  // Moves the phase off its starting point first, so that the frozen phase below is not simply the
  // initial one.
  bank.ProcessBlock(100.0f, 90.0f, moving.data(), 37);
  const float phase = bank.State()[1];
  ASSERT_GT(phase, 1.0f);
  const float gain = DspSineTable()[std::lround(phase) % 360];

  std::mt19937 random(20);
  std::uniform_real_distribution<float> amplitude(-1000.0f, 1000.0f);
  std::vector<float> input(256);
  for (float& s : input) {
    s = amplitude(random);
  }
  std::vector<float> samples = input;
  bank.ProcessBlock(100.0f, 0.0f, samples.data(), 256);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(samples[i], input[i] * gain) << i;
  }
  EXPECT_EQ(bank.State()[1], phase);
}

TEST_F(FilterBank2Test, ADistortionRectifiesANegativeConstantAndItsOutputDecays) {
  for (int type = 16; type <= 19; ++type) {
    TFilterBank2 bank = Bank2OfType(type);
    std::vector<float> samples(6000, -10000.0f);
    bank.ProcessBlock(100.0f, 60.0f, samples.data(), 6000);
    EXPECT_GT(bank.State()[4], 0.0f) << "type " << type;
    const auto firstSound = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    // Guards the dereference below and rules out a block that is silent throughout.
    ASSERT_NE(firstSound, samples.end());
    EXPECT_GT(*firstSound, 0.0f) << "type " << type;
    // Once the shaped value holds still, only the DC blocker's memory is left.
    for (int i = 5000; i < 6000; ++i) {
      ASSERT_EQ(samples[i], 0.99f * samples[i - 1]) << "type " << type << ", sample " << i;
    }
    // The tail shrinks to about 0.00004 of this sample over the last 999 steps (0.99 to the power
    // 999), so it must still be above zero here for the decay to mean anything.
    EXPECT_GT(samples[5000], 0.0f);
    EXPECT_LT(samples[5999], samples[5000]);
  }
}

TEST_F(FilterBank2Test, TheBellsMiddleTapTakesTheNewInternalValue) {
  // From rest an impulse gives w = 1: y = b0' + a1' (not b0'), then w = −a1' for the next 0
  // with y = (b0' + a1')·w + b2'.
  constexpr float kCutoff = 64.0f;
  constexpr float kResonance = 64.0f;
  // Each row holds the bell's denominator weight and then its numerator weight. In the first two
  // rows the numerator is smaller, so b0 is below 1; the last two swap the weights and b0 is above
  // 1.
  const double weights[4][2] = {{5.272727, 0.72727275}, {3.909091, 2.090909}, {2.090909, 3.909091}, {0.72727275, 5.272727}};
  for (int type = 11; type <= 14; ++type) {
    // Cutoff 64 gives 64 · 127.65625 + 320 = 8490 Hz, below the cap of 22050.
    const double fc = std::min(22050.0, 1.0 * kCutoff * 127.65625 + 320.0);
    const double tau = 1.0 / (fc * 2.0 * M_PI);
    // The tangent of so small an argument nearly equals the argument, so k ≈ 88200. That makes k ·
    // tau ≈ 1.653 and u ≈ 2.734.
    const double k = tau / std::tan(tau / 88200.0);
    const double u = tau * tau * k * k;
    // The floor of 0.01 would keep p above zero at resonance 0. Here p ≈ 0.504 · 1.653 ≈ 0.833.
    const double p = std::max(0.01, kResonance / 127.0) * (k * tau);
    const double d = weights[type - 11][0];
    const double n = weights[type - 11][1];
    const double a0 = p * d + u + 1.0;
    const double a1 = 2.0 * (1.0 - u) / a0;
    const double b0 = (p * n + u + 1.0) / a0;
    const double b2 = (1.0 - p * n + u) / a0;
    TFilterBank2 bank = Bank2OfType(type);
    float samples[2] = {1.0f, 0.0f};
    bank.ProcessBlock(kCutoff, kResonance, samples, 2);
    EXPECT_NEAR(samples[0], b0 + a1, 1e-4 * std::fabs(b0 + a1)) << "type " << type;
    // For type 11, a1 ≈ −0.427, b0 ≈ 0.534 and b2 ≈ 0.385. The impulse therefore gives about
    // 0.107, and the zero after it 0.107 · 0.427 + 0.385 ≈ 0.431.
    const double second = (b0 + a1) * -a1 + b2;
    EXPECT_NEAR(samples[1], second, 1e-3 * std::fabs(second) + 1e-6) << "type " << type;
  }
}

}  // namespace
