// What both legacy filter banks promise alike: a block equals its samples filtered one by one,
// a ramped block equals stepping the ramps by hand, types outside 1 .. 20 touch nothing,
// parameters outside 0 .. 127 act as their limits, the table biquads have the gain of the
// grid entry they use, and nothing allocates.

#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/FilterBank2Tables.h"
#include "dsp/filters/legacy/FilterBank1.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "dsp/filters/legacy/LegacyFilterRampCoefficient.h"
#include "dsp/startup/DspLookupTables.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Gives the typed tests one way to handle both banks: selecting a type, reading the state, and
// finding the grid entry behind a table biquad. The general template has no definition, so a bank
// without a specialisation fails to compile.
template <class TBank>
struct TLegacyBankTraits;

// Here the type is a plain field, so selecting one leaves the state as it was. The table low-pass
// is type 1.
template <>
struct TLegacyBankTraits<TFilterBank1> {
  static void SelectType(TFilterBank1& bank, int type) { bank.mType = type; }
  static std::array<float, TFilterBank1::kStateSize> State(const TFilterBank1& bank) { return bank.mState; }

  // The table-biquad types with their coefficient sets.
  static constexpr std::array<std::array<int, 2>, 4> kBiquadTypes = {
      {{1, kLegacyLowPassSet}, {9, kLegacyBandRejectSet}, {10, kLegacyBandPassSet}, {15, kLegacyPeakingSet}}};

  // The grid entry a cutoff and resonance select, and what the output is scaled by.
  static TLegacyBiquadEntry Entry(int set, float cutoff, float resonance) {
    const TFilterBank1Tables::TRateTables* tables = TFilterBank1Tables::Current();
    // The grid has one step per parameter unit, so rounding gives the index directly: cutoff 40 is
    // step 40.
    const int ic = static_cast<int>(std::lround(cutoff));
    const int ir = static_cast<int>(std::lround(resonance));
    TLegacyBiquadEntry entry{};
    for (int plane = 0; plane < 5; ++plane) {
      // The five coefficients of one entry lie in five separate planes, indexed by cutoff, then
      // resonance, then set.
      entry.mE[plane] = tables->mCoefficients[plane][ic][ir][set];
    }
    return entry;
  }
  static double OutputScale(int set, float resonance) {
    // The peaking output is scaled by 10^(−resonance / 40), with the resonance rounded as for the
    // grid: at 30 that is 10^−0.75, about 0.178.
    return set == kLegacyPeakingSet ? std::pow(10.0, -std::lround(resonance) / 40.0) : 1.0;
  }
};

// Here the type goes through a setter, which also clears state, and the table low-pass is type 3.
template <>
struct TLegacyBankTraits<TFilterBank2> {
  static void SelectType(TFilterBank2& bank, int type) { bank.SetFilterType(type); }
  static std::array<float, TFilterBank2::kStateSize> State(const TFilterBank2& bank) { return bank.State(); }

  static constexpr std::array<std::array<int, 2>, 4> kBiquadTypes = {
      {{3, kLegacyLowPassSet}, {9, kLegacyBandRejectSet}, {10, kLegacyBandPassSet}, {15, kLegacyPeakingSet}}};

  static TLegacyBiquadEntry Entry(int set, float cutoff, float resonance) {
    // Spreads 0 .. 127 over 256 steps: cutoff 40 gives 80.3 and so step 80, cutoff 96 gives 192.8
    // and so step 193.
    const auto step = [](float value) { return static_cast<int>(std::lround(value * 255.0 / 127.0)); };
    // Resonance comes before cutoff here, the reverse of the first bank; swapping them would still
    // compile and stay within range.
    return TFilterBank2Tables::Current()->mCoefficients[set][step(resonance)][step(cutoff)];
  }
  static double OutputScale(int set, float resonance) {
    // The resonance is not rounded here, unlike in the first bank. For whole values such as 30 and
    // 100 both give the same scale.
    return set == kLegacyPeakingSet ? 1.0 / std::pow(10.0, resonance / 40.0) : 1.0;
  }
};

template <class TBank>
class LegacyFilterBankTest : public ::testing::Test {
protected:
  using TTraits = TLegacyBankTraits<TBank>;

  // The table biquads read the published coefficient sets, so these must exist before a bank
  // filters. Building again for the same rate does nothing.
  void SetUp() override { BuildDspLookupTables(); }
  // The factor is shared beyond a single test, so a test that changes it must not leave it to the
  // next one.
  void TearDown() override { SetRampRateFactor(1.0f); }

  // Two banks made this way start out alike, which the bit-for-bit comparisons between them rely
  // on.
  static TBank BankOfType(int type) {
    TBank bank;
    TTraits::SelectType(bank, type);
    return bank;
  }

  // A signal on the 16-bit scale the filters were made for.
  static std::vector<float> Noise(std::mt19937& random, int count) {
    std::uniform_real_distribution<float> amplitude(-30000.0f, 30000.0f);
    std::vector<float> samples(count);
    for (float& sample : samples) {
      sample = amplitude(random);
    }
    return samples;
  }

  // Compares bits, not values: a NaN equals itself and 0 differs from −0, the opposite of what ==
  // would say.
  static bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  }
  template <std::size_t N>
  static bool SameBits(const std::array<float, N>& a, const std::array<float, N>& b) {
    return std::memcmp(a.data(), b.data(), N * sizeof(float)) == 0;
  }
  static bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

  // Every processing call once over the samples; the ramps it used come back.
  static std::array<TRampable<float>, 2> RunEveryCall(TBank& bank, std::vector<float>& samples) {
    // The ramps start at 0 with targets far away, so even one step would show in mCurrent.
    std::array<TRampable<float>, 2> ramps;
    ramps[0].SetTarget(110.0f);
    ramps[1].SetTarget(90.0f);
    const int count = static_cast<int>(samples.size());
    // The calls work in place, one on the result of the other. That suits callers which ask
    // whether anything changed or allocated, not what the output is.
    bank.ProcessSample(30.0f, 40.0f, &samples[0]);
    bank.ProcessBlock(30.0f, 40.0f, samples.data(), count);
    bank.ProcessBlockRamped(ramps[0], ramps[1], samples.data(), count);
    return ramps;
  }
};

using TLegacyBanks = ::testing::Types<TFilterBank1, TFilterBank2>;

// GoogleTest takes the suffix of each typed suite from here, so results read Bank1 and Bank2
// instead of 0 and 1.
class TLegacyBankNames {
public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, TFilterBank1> ? "Bank1" : "Bank2";
  }
};

TYPED_TEST_SUITE(LegacyFilterBankTest, TLegacyBanks, TLegacyBankNames);

// The twenty working types, their neighbours on both sides and values further out, where a block
// must still equal its samples.
constexpr int kLegacyTypesToVisit[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 1000};

TYPED_TEST(LegacyFilterBankTest, ABlockEqualsItsSamplesFilteredOneByOne) {
  std::mt19937 random(71);
  std::uniform_real_distribution<float> parameter(0.0f, 127.0f);
  // Lengths from 1 up include blocks too short for any grouping of samples, and odd remainders
  // after one.
  std::uniform_int_distribution<int> length(1, 300);
  for (int type : kLegacyTypesToVisit) {
    // Both banks live through all twelve blocks, so the state left by one block feeds the next
    // while cutoff and resonance jump.
    TypeParam byBlock = this->BankOfType(type);
    TypeParam bySample = this->BankOfType(type);
    for (int block = 0; block < 12; ++block) {
      const float cutoff = parameter(random);
      const float resonance = parameter(random);
      std::vector<float> blockSamples = this->Noise(random, length(random));
      // Filtering is in place, so the copy has to be taken before the block call.
      std::vector<float> singleSamples = blockSamples;
      byBlock.ProcessBlock(cutoff, resonance, blockSamples.data(), static_cast<int>(blockSamples.size()));
      for (float& sample : singleSamples) {
        bySample.ProcessSample(cutoff, resonance, &sample);
      }
      ASSERT_TRUE(this->SameBits(blockSamples, singleSamples)) << "type " << type << ", block " << block;
      // Equal output is not enough: a difference in the state might become audible only in a later
      // block.
      ASSERT_TRUE(this->SameBits(TestFixture::TTraits::State(byBlock), TestFixture::TTraits::State(bySample)))
          << "type " << type << ", block " << block;
    }
  }
}

TYPED_TEST(LegacyFilterBankTest, ARampedBlockEqualsSteppingTheRampsByHand) {
  // The ramp-rate factor of 48 kHz, so that a call that ignored it would differ.
  SetRampRateFactor(0.91875f);
  std::mt19937 random(72);
  std::uniform_real_distribution<float> parameter(0.0f, 127.0f);
  for (int type : kLegacyTypesToVisit) {
    TypeParam ramped = this->BankOfType(type);
    TypeParam byHand = this->BankOfType(type);
    TRampable<float> cutoff;
    TRampable<float> resonance;
    // The two ramps get different coefficients, 1/256 and 0.01, so exchanging them would change
    // the result.
    cutoff.mCoefficient = LegacyFilterRampCoefficient();
    resonance.mCoefficient = 0.01f;
    cutoff.SetImmediately(parameter(random));
    resonance.SetImmediately(parameter(random));
    // Copied once value and coefficient are set, so both pairs of ramps start from the same point.
    TRampable<float> cutoffByHand = cutoff;
    TRampable<float> resonanceByHand = resonance;
    // For types outside 1 .. 20 the ramps stand still as well, so the hand-stepped ones must not
    // advance either.
    const bool steps = type >= 1 && type <= 20;
    for (int block = 0; block < 4; ++block) {
      // The targets change while the ramps may still be under way; the current values carry on
      // from the block before.
      cutoff.mTarget = cutoffByHand.mTarget = parameter(random);
      resonance.mTarget = resonanceByHand.mTarget = parameter(random);
      const float resonanceBefore = resonance.mCurrent;
      const float cutoffBefore = cutoff.mCurrent;
      std::vector<float> rampedSamples = this->Noise(random, 200);
      const std::vector<float> input = rampedSamples;
      std::vector<float> handSamples = rampedSamples;
      ramped.ProcessBlockRamped(cutoff, resonance, rampedSamples.data(), 200);
      for (float& sample : handSamples) {
        if (steps) {
          // The step comes before the filtering, so the first sample of a block already uses a
          // moved value. Stepping afterwards would shift the parameters by one sample.
          cutoffByHand.Advance();
          // Type 5 is the single pole, which uses the cutoff alone and leaves the resonance ramp
          // where it is.
          if (type != 5) {
            resonanceByHand.Advance();
          }
        }
        byHand.ProcessSample(cutoffByHand.mCurrent, resonanceByHand.mCurrent, &sample);
      }
      ASSERT_TRUE(this->SameBits(rampedSamples, handSamples)) << "type " << type << ", block " << block;
      ASSERT_TRUE(this->SameBits(TestFixture::TTraits::State(ramped), TestFixture::TTraits::State(byHand)));
      // The block must hand the ramps back at the value reached after its last sample, or the next
      // block would start from the wrong place.
      ASSERT_TRUE(this->SameBits(cutoff.mCurrent, cutoffByHand.mCurrent)) << "type " << type;
      ASSERT_TRUE(this->SameBits(resonance.mCurrent, resonanceByHand.mCurrent)) << "type " << type;
      // What each kind of type does to the ramps and the audio, stated directly.
      if (!steps) {
        EXPECT_TRUE(this->SameBits(cutoff.mCurrent, cutoffBefore)) << "type " << type;
        EXPECT_TRUE(this->SameBits(rampedSamples, input)) << "type " << type;
      } else {
        EXPECT_NE(cutoff.mCurrent, cutoffBefore) << "type " << type;
      }
      if (!steps || type == 5) {
        EXPECT_TRUE(this->SameBits(resonance.mCurrent, resonanceBefore)) << "type " << type;
      } else {
        EXPECT_NE(resonance.mCurrent, resonanceBefore) << "type " << type;
      }
    }
  }
}

TYPED_TEST(LegacyFilterBankTest, TypesOutsideOneToTwentyLeaveSamplesAndStateInEveryCall) {
  std::mt19937 random(73);
  for (int type : {-7, 0, 21, 22, 1000}) {
    // A state left by a working type, so that a cleared state would show.
    TypeParam bank = this->BankOfType(2);
    std::vector<float> warmUp = this->Noise(random, 64);
    bank.ProcessBlock(90.0f, 60.0f, warmUp.data(), 64);
    // A second working type adds to the history, so the state is not that of a single filter when
    // the idle type is selected.
    TestFixture::TTraits::SelectType(bank, 4);
    bank.ProcessBlock(90.0f, 60.0f, warmUp.data(), 64);
    const auto stateBefore = TestFixture::TTraits::State(bank);
    if constexpr (std::is_same_v<TypeParam, TFilterBank1>) {
      bank.mType = type;
    } else {
      // The type setter clears the state of the new type; what counts is that the calls
      // afterwards keep whatever the state holds.
      bank.SetFilterType(type);
    }
    // Read after the type is selected, so that the clearing done by the second bank's setter is
    // not blamed on the processing calls.
    const auto stateOfType = TestFixture::TTraits::State(bank);
    const std::vector<float> input = this->Noise(random, 32);
    std::vector<float> samples = input;
    const std::array<TRampable<float>, 2> ramps = this->RunEveryCall(bank, samples);
    EXPECT_TRUE(this->SameBits(samples, input)) << "type " << type;
    EXPECT_TRUE(this->SameBits(TestFixture::TTraits::State(bank), stateOfType)) << "type " << type;
    // The targets were 110 and 90, so a value of 0 means that the ramps took no step.
    EXPECT_EQ(ramps[0].mCurrent, 0.0f);
    EXPECT_EQ(ramps[1].mCurrent, 0.0f);
    if constexpr (std::is_same_v<TypeParam, TFilterBank1>) {
      // Holds for the first bank alone, where selecting a type is just a write to the field.
      EXPECT_TRUE(this->SameBits(stateOfType, stateBefore));
    }
  }
}

TYPED_TEST(LegacyFilterBankTest, ParametersOutsideTheScaleActAsTheirLimits) {
  struct TOutsideCase {
    float mValue;
    float mLimit;
    // A ramp keeps a value only when its step does not change it (infinity minus itself is NaN).
    bool mRampKeepsIt;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // NaN acts as 0. Its ramp still counts as keeping the value, since stepping a NaN leaves a NaN;
  // an infinite ramp turns into NaN and would then act as 0 instead of its own limit.
  const TOutsideCase cases[] = {
      {-1.0f, 0.0f, true}, {128.0f, 127.0f, true},   {nan, 0.0f, true},        {1e9f, 127.0f, true},
      {-1e9f, 0.0f, true}, {infinity, 127.0f, false}, {-infinity, 0.0f, false},
  };
  std::mt19937 random(74);
  const std::vector<float> input = this->Noise(random, 96);
  for (int type = 1; type <= 20; ++type) {
    for (const TOutsideCase& outside : cases) {
      // One parameter at a time leaves the scale while the other stays at 64, so a failure points
      // to a single limit.
      for (int which = 0; which < 2; ++which) {
        const float cutoff = which == 0 ? outside.mValue : 64.0f;
        const float resonance = which == 1 ? outside.mValue : 64.0f;
        const float cutoffLimit = which == 0 ? outside.mLimit : 64.0f;
        const float resonanceLimit = which == 1 ? outside.mLimit : 64.0f;

        // Each call gets a fresh bank, because state left by an earlier call would change the
        // output.
        TypeParam expectedBank = this->BankOfType(type);
        std::vector<float> expected = input;
        expectedBank.ProcessBlock(cutoffLimit, resonanceLimit, expected.data(), 96);

        TypeParam blockBank = this->BankOfType(type);
        std::vector<float> block = input;
        blockBank.ProcessBlock(cutoff, resonance, block.data(), 96);
        EXPECT_TRUE(this->SameBits(block, expected)) << "type " << type << ", value " << outside.mValue;

        TypeParam sampleBank = this->BankOfType(type);
        std::vector<float> single = input;
        for (float& sample : single) {
          sampleBank.ProcessSample(cutoff, resonance, &sample);
        }
        EXPECT_TRUE(this->SameBits(single, expected)) << "type " << type << ", value " << outside.mValue;

        if (outside.mRampKeepsIt) {
          TypeParam rampedBank = this->BankOfType(type);
          TRampable<float> cutoffRamp;
          TRampable<float> resonanceRamp;
          // Current value and target are equal, so the step is 0 and the value stays outside the
          // scale for the whole block.
          cutoffRamp.SetImmediately(cutoff);
          resonanceRamp.SetImmediately(resonance);
          std::vector<float> ramped = input;
          rampedBank.ProcessBlockRamped(cutoffRamp, resonanceRamp, ramped.data(), 96);
          EXPECT_TRUE(this->SameBits(ramped, expected)) << "type " << type << ", value " << outside.mValue;
        }
      }
    }
  }
}

TYPED_TEST(LegacyFilterBankTest, TheSinglePoleFollowsLargeMovesAtOnceAndHoldsSmallOnes) {
  struct TSinglePoleCase {
    float mCutoff;
    std::vector<float> mInputs;
    std::vector<float> mOutputs;
  };
  // The step is 1 / (128 − c) of the distance: all of it at cutoff 127.
  const TSinglePoleCase cases[] = {
      {127.0f, {5.0f, 5.9f, 4.1f, 3.5f, 3.5f, -10.0f, -9.0f}, {5.0f, 5.0f, 5.0f, 3.5f, 3.5f, -10.0f, -10.0f}},
      {0.0f, {128.0f, 1.5f, -127.0f}, {1.0f, 1.0f, 0.0f}},
      {96.0f, {64.0f, 2.5f, 34.0f}, {2.0f, 2.0f, 3.0f}},
  };
  for (const TSinglePoleCase& single : cases) {
    TypeParam bySample = this->BankOfType(5);
    TypeParam byBlock = this->BankOfType(5);
    std::vector<float> samples = single.mInputs;
    for (float& sample : samples) {
      bySample.ProcessSample(single.mCutoff, 80.0f, &sample);
    }
    // Steps of 1, 1/32 and 1/128 are exact in binary, so the outputs can be compared without a
    // tolerance.
    EXPECT_EQ(samples, single.mOutputs) << "cutoff " << single.mCutoff;
    samples = single.mInputs;
    // A resonance of 10 here against 80 above must give the same output, as this type ignores it.
    byBlock.ProcessBlock(single.mCutoff, 10.0f, samples.data(), static_cast<int>(samples.size()));
    EXPECT_EQ(samples, single.mOutputs) << "cutoff " << single.mCutoff;
  }
}

TYPED_TEST(LegacyFilterBankTest, TableBiquadsHaveTheGainOfTheGridEntryInUse) {
  constexpr double kSampleRate = 44100.0;
  // Lets the start-up transient die away before measuring, so that the steady sine remains.
  constexpr int kWarmUp = 16384;
  // 4410 samples hold whole periods of every test frequency (multiples of 10 Hz).
  constexpr int kWindow = 4410;
  constexpr double kAmplitude = 1000.0;
  for (const auto& [type, set] : TestFixture::TTraits::kBiquadTypes) {
    for (const auto& [cutoff, resonance] : {std::array<float, 2>{40.0f, 30.0f}, std::array<float, 2>{96.0f, 100.0f}}) {
      const TLegacyBiquadEntry entry = TestFixture::TTraits::Entry(set, cutoff, resonance);
      for (double frequency : {200.0, 1000.0, 5000.0}) {
        const double omega = 2.0 * M_PI * frequency / kSampleRate;
        // One sample of delay at this frequency, as a point on the unit circle.
        const std::complex<double> z1 = std::polar(1.0, -omega);
        const std::complex<double> z2 = z1 * z1;
        // The gain is |e0 + e1·z1 + e2·z2| / |1 − e3·z1 − e4·z2|. The feedback coefficients are
        // stored with their signs already turned, hence the minus signs in the denominator.
        const double expectedGain =
            std::abs((double(entry.mE[0]) + double(entry.mE[1]) * z1 + double(entry.mE[2]) * z2) /
                     (1.0 - double(entry.mE[3]) * z1 - double(entry.mE[4]) * z2)) *
            TestFixture::TTraits::OutputScale(set, resonance);

        TypeParam bank = this->BankOfType(type);
        std::vector<float> samples(kWarmUp + kWindow);
        for (std::size_t i = 0; i < samples.size(); ++i) {
          samples[i] = static_cast<float>(kAmplitude * std::sin(omega * double(i)));
        }
        bank.ProcessBlock(cutoff, resonance, samples.data(), static_cast<int>(samples.size()));
        double inPhase = 0.0;
        double quadrature = 0.0;
        // Correlating with sine and cosine picks out the test frequency whatever phase shift the
        // filter adds.
        for (int i = kWarmUp; i < kWarmUp + kWindow; ++i) {
          inPhase += samples[i] * std::sin(omega * i);
          quadrature += samples[i] * std::cos(omega * i);
        }
        // A sine of amplitude A summed against itself over N samples gives A × N / 2, hence the
        // factor 2 / N. At unity gain the sum is 1000 × 2205, and 2 × 2205000 / 4410 / 1000 = 1.
        const double measuredGain = 2.0 * std::hypot(inPhase, quadrature) / kWindow / kAmplitude;
        // The tolerance is one part in a thousand, but not below 1e-5, so that gains near zero are
        // not held to a vanishing margin.
        EXPECT_NEAR(measuredGain, expectedGain, 1e-3 * std::max(expectedGain, 0.01))
            << "type " << type << ", cutoff " << cutoff << ", resonance " << resonance << ", " << frequency << " Hz";
      }
    }
  }
}

TYPED_TEST(LegacyFilterBankTest, NoCallAllocates) {
  std::mt19937 random(75);
  std::vector<float> samples = this->Noise(random, 256);
  // Samples and banks are created before the count is read, because the vectors themselves
  // allocate.
  std::vector<TypeParam> banks(22);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int type = 0; type < 22; ++type) {
    TypeParam& bank = banks[type];
    // Selecting the type and resetting count too, along with the three processing calls. Types 0
    // and 21 cover the idle paths.
    TestFixture::TTraits::SelectType(bank, type);
    this->RunEveryCall(bank, samples);
    bank.Reset();
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

TEST(LegacyFilterRampCoefficientTest, IsOne256thOfTheDistancePerSample) {
  // 1/256 is a power of two, which a float holds exactly, so no tolerance is needed.
  EXPECT_EQ(LegacyFilterRampCoefficient(), 0.00390625f);
}

}  // namespace
