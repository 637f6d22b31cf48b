#include "dsp/DspSineTable.h"
#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/FilterBank2Tables.h"
#include "dsp/startup/DspLookupTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using TReferenceCoefficients = std::array<double, 5>;

constexpr double kGridTwoPi = 6.283185307179586;

// An independent design in double precision: the textbook biquads on the frequencies and
// bandwidths the grids are defined by.
double GridRoundHalfAway(double value) {
  return value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
}

double GridClamp(double frequency, double sampleRate) {
  const double limit = sampleRate / 2.0 - 10.0;
  return std::min(limit, std::max(0.0, frequency));
}

// The bandwidth's exponent is bounded where sin ω vanishes, near 0 and near half the rate.
double GridBandwidthAlpha(double omega, double beta) {
  const double s = std::sin(omega);
  if (!(std::fabs(s) > 0.0001)) {
    return 0.0;
  }
  const double u = std::clamp(omega * beta / s, -80.41590118408203, 80.41590118408203);
  return std::sinh(u) * s;
}

TReferenceCoefficients GridDesign(int set, double omega, double alpha, double gain, bool zeroFeedback) {
  const double c = std::cos(omega);
  double b0 = 0, b1 = 0, b2 = 0, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
  switch (set) {
    case kLegacyLowPassSet:
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
      break;
    case kLegacyBandPassSet:
      b0 = alpha, b1 = 0, b2 = -alpha;
      break;
    case kLegacyBandRejectSet:
      b0 = 1, b1 = -2 * c, b2 = 1;
      break;
    default:
      b0 = 1 + alpha * gain, b1 = -2 * c, b2 = 1 - alpha * gain;
      a0 = 1 + alpha / gain, a2 = 1 - alpha / gain;
      break;
  }
  if (zeroFeedback) {
    a1 = 0, a2 = 0;
  }
  return {b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0};
}

double GridCurveHz(int entry) {
  return std::pow(entry * 127.0 / 1023.0 * 0.00787401574802, 1.7) * 18000.0 + 20.0;
}

TReferenceCoefficients ReferenceBank2Entry(int set, int c, int g, double sr) {
  const double v = c * 127.0 / 255.0;
  const double s = g * 127.0 / 255.0;
  const int entry = static_cast<int>(GridRoundHalfAway(c * 1023.0 / 255.0));
  const double beta = 4 * std::pow(s / 127.0, 4) + 0.1;
  if (set == kLegacyPeakingSet) {
    const double omega = kGridTwoPi * GridClamp(GridCurveHz(entry), sr) / sr;
    return GridDesign(set, omega, GridBandwidthAlpha(omega, beta), std::pow(10.0, s / 80.0), false);
  }
  double frequency = GridClamp(GridCurveHz(v > 126.5 ? 1019 : entry), sr);
  if (set == kLegacyBandRejectSet && c == 0) {
    frequency = GridCurveHz(1);
  }
  const double omega = kGridTwoPi * frequency / sr;
  double alpha = 0;
  if (set == kLegacyLowPassSet) {
    const double d = (v + 70) * s / 197 / 127;
    alpha = std::sin(omega) / (150 * std::pow(d, 4) + 0.1);
  } else {
    alpha = GridBandwidthAlpha(omega, beta * 44100.0 / sr);
  }
  return GridDesign(set, omega, alpha, 1, c == 0 && set != kLegacyBandRejectSet);
}

double GridStepHz(int step) { return std::pow((step + 5) / 132.0, 1.7) * 13000.0 + 30.0; }

TReferenceCoefficients ReferenceBank1Entry(int set, int i, int j, double sr) {
  const double beta = 4 * std::pow(j / 127.0, 4) + 0.1;
  if (set == kLegacyPeakingSet) {
    const double omega = kGridTwoPi * GridClamp(GridStepHz(i), sr) / sr;
    return GridDesign(set, omega, GridBandwidthAlpha(omega, beta), std::pow(10.0, j / 80.0), false);
  }
  double frequency = GridClamp(GridStepHz(i == 127 ? 126 : i), sr);
  if (set == kLegacyBandRejectSet && i == 0) {
    frequency = GridStepHz(1);
  }
  const double omega = kGridTwoPi * frequency / sr;
  double alpha = 0;
  if (set == kLegacyLowPassSet) {
    const double x = (i + 70.0) * j / 197.0;
    alpha = std::sin(omega) / (150 * std::pow(x / 127.0, 4) + 0.1);
  } else {
    alpha = GridBandwidthAlpha(omega, beta);
  }
  return GridDesign(set, omega, alpha, 1, false);
}

// True when every coefficient lies within 1e-5 of the larger of 1 and the largest coefficient.
::testing::AssertionResult EntryMatchesReference(const float (&entry)[5],
                                                 const TReferenceCoefficients& reference) {
  double largest = 1.0;
  for (const double coefficient : reference) {
    largest = std::max(largest, std::fabs(coefficient));
  }
  for (int k = 0; k < 5; ++k) {
    if (!(std::fabs(entry[k] - reference[k]) <= 1e-5 * largest)) {
      return ::testing::AssertionFailure()
             << "e" << k << " is " << entry[k] << ", the design gives " << reference[k];
    }
  }
  return ::testing::AssertionSuccess();
}

// The frequency an entry is designed for, from its poles: a0 = 2 / (1 − e4), cos ω = e3 × a0 / 2.
double EntryFrequency(const float (&entry)[5], double sampleRate) {
  return std::acos(entry[3] / (1.0 - entry[4])) * sampleRate / kGridTwoPi;
}

bool SameEntry(const float (&a)[5], const float (&b)[5]) { return std::memcmp(a, b, sizeof(a)) == 0; }

// Bank 1 stores an entry plane by plane.
void Bank1Entry(const TFilterBank1Tables::TRateTables& tables, int i, int j, int set, float (&entry)[5]) {
  for (int plane = 0; plane < 5; ++plane) {
    entry[plane] = tables.mCoefficients[plane][i][j][set];
  }
}

std::unique_ptr<TFilterBank2Tables::TRateTables> BuildBank2(int sampleRate) {
  auto tables = std::make_unique<TFilterBank2Tables::TRateTables>();
  TFilterBank2Tables::Build(*tables, sampleRate);
  return tables;
}

std::unique_ptr<TFilterBank1Tables::TRateTables> BuildBank1(int sampleRate) {
  auto tables = std::make_unique<TFilterBank1Tables::TRateTables>();
  TFilterBank1Tables::Build(*tables, sampleRate);
  return tables;
}

constexpr int kGridTestRates[] = {44100, 48000, 22050, 32000, 96000};

// The steps a sampled comparison visits: both ends with their neighbours and every stride-th.
std::vector<int> GridSampleSteps(int count, int stride) {
  std::vector<int> steps = {0, 1, count - 2, count - 1};
  for (int step = stride; step < count - 2; step += stride) {
    steps.push_back(step);
  }
  return steps;
}

}  // namespace

TEST(FilterBank2TablesTest, SampledEntriesAgreeWithATextbookDesign) {
  for (const int rate : kGridTestRates) {
    SCOPED_TRACE(rate);
    const auto tables = BuildBank2(rate);
    EXPECT_EQ(tables->mSampleRate, static_cast<float>(rate));
    EXPECT_EQ(tables->mRateFactor, 44100.0f / static_cast<float>(rate));
    for (int set = 0; set < kNumberOfLegacyCoefficientSets; ++set) {
      for (const int c : GridSampleSteps(256, 17)) {
        for (const int g : GridSampleSteps(256, 23)) {
          ASSERT_TRUE(EntryMatchesReference(tables->mCoefficients[set][g][c].mE,
                                            ReferenceBank2Entry(set, c, g, rate)))
              << "set " << set << " cutoff step " << c << " second step " << g;
        }
      }
    }
  }
}

TEST(FilterBank1TablesTest, SampledEntriesAgreeWithATextbookDesign) {
  for (const int rate : kGridTestRates) {
    SCOPED_TRACE(rate);
    const auto tables = BuildBank1(rate);
    EXPECT_EQ(tables->mSampleRate, rate);
    for (int set = 0; set < kNumberOfLegacyCoefficientSets; ++set) {
      for (const int i : GridSampleSteps(128, 9)) {
        for (const int j : GridSampleSteps(128, 11)) {
          float entry[5];
          Bank1Entry(*tables, i, j, set, entry);
          ASSERT_TRUE(EntryMatchesReference(entry, ReferenceBank1Entry(set, i, j, rate)))
              << "set " << set << " cutoff step " << i << " second step " << j;
        }
      }
    }
  }
}

TEST(FilterBank2TablesTest, TheCutoffCurvesFollowTheLawAndTheRate) {
  const auto at44100 = BuildBank2(44100);
  EXPECT_EQ(at44100->mCutoffCurve[0], 20.0f / 22050.0f);
  EXPECT_NEAR(at44100->mCutoffCurve[1023], 18020.0f / 22050.0f, 1e-6f);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(at44100->mScaledCutoffCurve[i], at44100->mCutoffCurve[i]) << i;
    ASSERT_GT(at44100->mCutoffCurve[i], i > 0 ? at44100->mCutoffCurve[i - 1] : 0.0f) << i;
  }
  const auto at22050 = BuildBank2(22050);
  int saturated = 0;
  for (int i = 0; i < 1024; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(at22050->mCutoffCurve[i], at44100->mCutoffCurve[i]);
    if (at22050->mCutoffCurve[i] * 22050.0f >= 11025.0f) {
      ASSERT_EQ(at22050->mScaledCutoffCurve[i], 1.0f);
      ++saturated;
    } else {
      ASSERT_EQ(at22050->mScaledCutoffCurve[i], at22050->mCutoffCurve[i] * 2.0f);
    }
  }
  EXPECT_GT(saturated, 100);
}

TEST(FilterBank2TablesTest, FrequenciesStopBelowHalfTheRate) {
  // At 32000 Hz the limit is 15990 Hz: the top cutoff steps, up to 18020 Hz, all design there,
  // so their entries are one entry (the low-pass set's also depends on the cutoff itself).
  const auto tables = BuildBank2(32000);
  const double omegaAtLimit = kGridTwoPi * 15990.0 / 32000.0;
  int clamped = 0;
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const double unclamped = GridCurveHz(static_cast<int>(GridRoundHalfAway(c * 1023.0 / 255.0)));
    const bool atLimit = unclamped > 15990.0;
    clamped += atLimit ? 1 : 0;
    for (const int set : {kLegacyBandPassSet, kLegacyBandRejectSet, kLegacyPeakingSet}) {
      EXPECT_EQ(SameEntry(tables->mCoefficients[set][100][c].mE, tables->mCoefficients[set][100][255].mE),
                atLimit)
          << "set " << set;
    }
    if (atLimit) {
      const double s = 100 * 127.0 / 255.0;
      EXPECT_TRUE(
          EntryMatchesReference(tables->mCoefficients[kLegacyPeakingSet][100][c].mE,
                                GridDesign(kLegacyPeakingSet, omegaAtLimit,
                                           GridBandwidthAlpha(omegaAtLimit, 4 * std::pow(s / 127.0, 4) + 0.1),
                                           std::pow(10.0, s / 80.0), false)));
    }
  }
  EXPECT_GT(clamped, 10);
  // At 44100 Hz nothing is clamped: the top peaking step designs for 18020 Hz.
  const auto at44100 = BuildBank2(44100);
  EXPECT_NEAR(EntryFrequency(at44100->mCoefficients[kLegacyPeakingSet][100][255].mE, 44100), 18020.0, 1.0);
  EXPECT_FALSE(SameEntry(at44100->mCoefficients[kLegacyPeakingSet][100][250].mE,
                         at44100->mCoefficients[kLegacyPeakingSet][100][255].mE));
}

TEST(FilterBank2TablesTest, TheLowestAndTopCutoffStepsHaveTheirOwnRules) {
  const auto tables = BuildBank2(44100);
  for (int g = 0; g < 256; ++g) {
    SCOPED_TRACE(g);
    // Cutoff step 0: no feedback in the low- and band-pass sets.
    for (const int set : {kLegacyLowPassSet, kLegacyBandPassSet}) {
      EXPECT_EQ(tables->mCoefficients[set][g][0].mE[3], 0.0f);
      EXPECT_EQ(tables->mCoefficients[set][g][0].mE[4], 0.0f);
      EXPECT_NE(tables->mCoefficients[set][g][1].mE[3], 0.0f);
    }
    // Steps 254 and 255 share curve entry 1019 in the band sets (which depend on nothing else)
    // and in the low-pass set's frequency; the peaking set's step 255 reaches entry 1023.
    EXPECT_TRUE(SameEntry(tables->mCoefficients[kLegacyBandPassSet][g][254].mE,
                          tables->mCoefficients[kLegacyBandPassSet][g][255].mE));
    EXPECT_TRUE(SameEntry(tables->mCoefficients[kLegacyBandRejectSet][g][254].mE,
                          tables->mCoefficients[kLegacyBandRejectSet][g][255].mE));
  }
  // Where the bandwidth is moderate the design frequency can be read back from the poles.
  for (const int g : {0, 32, 64, 128}) {
    SCOPED_TRACE(g);
    for (const int c : {254, 255}) {
      EXPECT_NEAR(EntryFrequency(tables->mCoefficients[kLegacyLowPassSet][g][c].mE, 44100), GridCurveHz(1019),
                  1.0);
    }
    EXPECT_NEAR(EntryFrequency(tables->mCoefficients[kLegacyPeakingSet][g][254].mE, 44100), GridCurveHz(1019),
                1.0);
    EXPECT_NEAR(EntryFrequency(tables->mCoefficients[kLegacyPeakingSet][g][255].mE, 44100), GridCurveHz(1023),
                1.0);
  }
  // The band-reject notch of step 0 sits on curve entry 1 (20.14 Hz), not on entry 0 (20 Hz):
  // with the widest bandwidth the two designs differ well beyond the tolerance.
  const float(&notch)[5] = tables->mCoefficients[kLegacyBandRejectSet][255][0].mE;
  EXPECT_TRUE(EntryMatchesReference(notch, ReferenceBank2Entry(kLegacyBandRejectSet, 0, 255, 44100)));
  const double omegaOfEntry0 = kGridTwoPi * 20.0 / 44100.0;
  const double beta = 4.1;  // the widest bandwidth, 4 × 1^4 + 0.1
  EXPECT_FALSE(EntryMatchesReference(notch, GridDesign(kLegacyBandRejectSet, omegaOfEntry0,
                                                       GridBandwidthAlpha(omegaOfEntry0, beta), 1, false)));
}

TEST(FilterBank1TablesTest, TheTopStepAndTheRateLimitHaveTheirOwnRules) {
  const struct {
    int mStep;
    float mHz;
  } steps[] = {{0, 79.8f}, {64, 4345.3f}, {126, 12863.0f}, {127, 13030.0f}};
  for (const auto& c : steps) {
    EXPECT_NEAR(TFilterBank1Tables::StepToHz(c.mStep), c.mHz, 0.05f) << c.mStep;
  }
  EXPECT_NEAR(TFilterBank1Tables::ResonanceDivisor(127.0f), 150.1f, 1e-3f);
  EXPECT_NEAR(TFilterBank1Tables::ResonanceDivisor(0.0f), 0.1f, 1e-7f);
  EXPECT_NEAR(TFilterBank1Tables::BandwidthFactor(127), 4.1f, 1e-5f);
  EXPECT_NEAR(TFilterBank1Tables::BandwidthFactor(64), 4.0 * std::pow(64 / 127.0, 4) + 0.1, 1e-6);

  const auto tables = BuildBank1(44100);
  for (int j = 0; j < 128; ++j) {
    SCOPED_TRACE(j);
    float top[5], below[5];
    for (const int set : {kLegacyBandPassSet, kLegacyBandRejectSet}) {
      Bank1Entry(*tables, 127, j, set, top);
      Bank1Entry(*tables, 126, j, set, below);
      EXPECT_TRUE(SameEntry(top, below));
    }
    // No step is zeroed in this generation.
    Bank1Entry(*tables, 0, j, kLegacyLowPassSet, top);
    EXPECT_NE(top[3], 0.0f);
  }
  // Where the bandwidth is moderate the design frequency can be read back from the poles: the
  // peaking set's top step has its own frequency, the low-pass set's repeats step 126.
  for (const int j : {0, 32, 64}) {
    SCOPED_TRACE(j);
    float top[5];
    Bank1Entry(*tables, 127, j, kLegacyPeakingSet, top);
    EXPECT_NEAR(EntryFrequency(top, 44100), GridStepHz(127), 1.0);
    Bank1Entry(*tables, 127, j, kLegacyLowPassSet, top);
    EXPECT_NEAR(EntryFrequency(top, 44100), GridStepHz(126), 1.0);
  }

  // At 22050 Hz (limit 11015 Hz) every step above it designs at the limit: one entry per set
  // (the low-pass set's also depends on the cutoff step itself).
  const auto at22050 = BuildBank1(22050);
  int clamped = 0;
  for (int i = 0; i < 127; ++i) {
    SCOPED_TRACE(i);
    const bool atLimit = GridStepHz(i) > 11015.0;
    clamped += atLimit ? 1 : 0;
    for (const int set : {kLegacyBandPassSet, kLegacyBandRejectSet, kLegacyPeakingSet}) {
      float entry[5], top[5];
      Bank1Entry(*at22050, i, 64, set, entry);
      Bank1Entry(*at22050, 127, 64, set, top);
      EXPECT_EQ(SameEntry(entry, top), atLimit) << "set " << set;
    }
  }
  EXPECT_GT(clamped, 5);
}

TEST(FilterBank1TablesTest, TheFixedTablesHoldTheirFormulas) {
  BuildDspLookupTables();
  EXPECT_EQ(TFilterBank1Tables::Sine(), DspSineTable());
  EXPECT_EQ(TFilterBank2Tables::Sine(), DspSineTable());
  for (int i = 0; i < TFilterBank1Tables::kFixedTableSize; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TFilterBank1Tables::LinearSteps()[i], i / 128.0f);
    EXPECT_NEAR(TFilterBank1Tables::HalfDecibelSteps()[i], std::pow(10.0, -i / 40.0),
                1e-6 * std::pow(10.0, -i / 40.0) + 1e-9);
    const double k = 0.0090625 * i;
    EXPECT_NEAR(TFilterBank1Tables::MoogFeedbackCurve()[i], (1 - k * 0.15 * k) * 0.03124, 1e-8);
  }
  EXPECT_EQ(TFilterBank1Tables::HalfDecibelSteps()[0], 1.0f);
}

TEST(LegacyFilterTablesTest, UpdatesPublishOneSetPerRateAndBuildOnlyNewRates) {
  BuildDspLookupTables();
  const int64_t builds = DspLookupTableBuildCount();
  const int64_t bank1Sets = TFilterBank1Tables::BuiltSetCount();
  const int64_t bank2Sets = TFilterBank2Tables::BuiltSetCount();
  const TFilterBank2Tables::TRateTables* at44100 = TFilterBank2Tables::Current();
  EXPECT_EQ(at44100->mSampleRate, 44100.0f);
  EXPECT_EQ(TFilterBank1Tables::Current()->mSampleRate, 44100);

  // The same rate builds nothing, through either way in.
  BuildDspLookupTables();
  TFilterBank1Tables::Update(44100);
  TFilterBank2Tables::Update(44100);
  EXPECT_EQ(DspLookupTableBuildCount(), builds);
  EXPECT_EQ(TFilterBank1Tables::BuiltSetCount(), bank1Sets);
  EXPECT_EQ(TFilterBank2Tables::BuiltSetCount(), bank2Sets);
  EXPECT_EQ(TFilterBank2Tables::Current(), at44100);

  // Rates of 0 and below are ignored: they would fill the grids with NaN.
  TFilterBank2Tables::Update(0);
  TFilterBank1Tables::Update(-48000);
  EXPECT_EQ(TFilterBank2Tables::Current(), at44100);
  EXPECT_EQ(TFilterBank1Tables::Current()->mSampleRate, 44100);

  {
    // A block reads the tables meanwhile.
    const TDspTableReadScope reading;
    BuildDspLookupTablesForSampleRate(37000.0);
    const TFilterBank2Tables::TRateTables* at37000 = TFilterBank2Tables::Current();
    EXPECT_EQ(at37000->mSampleRate, 37000.0f);
    EXPECT_EQ(TFilterBank1Tables::Current()->mSampleRate, 37000);
    // The published set is the one Build makes.
    const auto expected = BuildBank2(37000);
    EXPECT_EQ(std::memcmp(at37000, expected.get(), sizeof(*expected)), 0);
    // The set of 44100 Hz was kept unchanged, so the block holding it still reads it whole.
    EXPECT_EQ(at44100->mSampleRate, 44100.0f);
    EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 2);

    // Back to a rate still held: its set is published again, nothing is built.
    const int64_t setsWith37000 = TFilterBank2Tables::BuiltSetCount();
    EXPECT_EQ(setsWith37000, bank2Sets + 1);
    BuildDspLookupTables();
    EXPECT_EQ(TFilterBank2Tables::Current(), at44100);
    EXPECT_EQ(TFilterBank2Tables::BuiltSetCount(), setsWith37000);
    EXPECT_EQ(TFilterBank1Tables::BuiltSetCount(), bank1Sets + 1);
    // The block may still hold the set of 37000 Hz.
    EXPECT_FALSE(ReleaseUnusedDspLookupTables());
    EXPECT_EQ(TFilterBank1Tables::HeldSetCount(), 2);
  }
  // Once no block reads, only the current rate keeps its tables.
  EXPECT_TRUE(ReleaseUnusedDspLookupTables());
  EXPECT_EQ(TFilterBank1Tables::HeldSetCount(), 1);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 1);
  EXPECT_EQ(TFilterBank2Tables::Current(), at44100);
}

// The engine builds 44100 Hz when it is made and the host's rate before the first block: the
// tables of the rate before go at once when no block reads them, and only the rate in use
// keeps its sets.
TEST(LegacyFilterTablesTest, ARateChangeWhileNoBlockReadsFreesTheTablesOfTheRateBefore) {
  BuildDspLookupTables();
  ASSERT_EQ(DspTableReadScopeCount(), 0);
  const int64_t bank2Sets = TFilterBank2Tables::BuiltSetCount();
  BuildDspLookupTablesForSampleRate(48000.0);
  EXPECT_EQ(TFilterBank2Tables::Current()->mSampleRate, 48000.0f);
  EXPECT_EQ(TFilterBank1Tables::Current()->mSampleRate, 48000);
  EXPECT_EQ(TFilterBank1Tables::HeldSetCount(), 1);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 1);
  // The rate freed is built again when it comes back, as Build makes it.
  BuildDspLookupTables();
  EXPECT_EQ(TFilterBank2Tables::BuiltSetCount(), bank2Sets + 2);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 1);
  const auto expected = BuildBank2(44100);
  EXPECT_EQ(std::memcmp(TFilterBank2Tables::Current(), expected.get(), sizeof(*expected)), 0);
}

TEST(LegacyFilterTablesTest, ReleasingAtUnloadFreesTheSetsAndStartsOver) {
  BuildDspLookupTables();
  ReleaseDspLookupTables();
  EXPECT_EQ(DspLookupTablesSampleRate(), 0.0);
  const TFilterBank2Tables::TRateTables* unbuilt = TFilterBank2Tables::Current();
  EXPECT_EQ(unbuilt->mSampleRate, 0.0f);
  EXPECT_EQ(unbuilt->mCutoffCurve[1023], 0.0f);
  EXPECT_EQ(unbuilt->mCoefficients[kLegacyPeakingSet][255][255].mE[0], 0.0f);
  EXPECT_EQ(TFilterBank1Tables::Current()->mSampleRate, 0);
  const int64_t sets = TFilterBank2Tables::BuiltSetCount();
  BuildDspLookupTables();
  EXPECT_EQ(TFilterBank2Tables::Current()->mSampleRate, 44100.0f);
  EXPECT_EQ(TFilterBank2Tables::BuiltSetCount(), sets + 1);
}
