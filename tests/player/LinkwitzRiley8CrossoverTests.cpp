#include "player/routing/LinkwitzRiley8Crossover.h"

#include "dsp/CurveTables.h"

#include "tests/base/GoldenFiles.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One design of the golden file: at each probe the low, high and sum magnitudes.
struct TCrossoverGoldenDesign {
  int mOrder = 0;
  double mCutoff = 0.0;
  double mRate = 0.0;
  std::vector<double> mLow;
  std::vector<double> mHigh;
  std::vector<double> mSum;
};

struct TCrossoverGolden {
  std::vector<double> mProbes;
  std::vector<TCrossoverGoldenDesign> mDesigns;
};

TCrossoverGolden ReadCrossoverGolden() {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/player/";
  if (IsUpdatingGoldenFiles()) {
    const std::string command = "/usr/bin/python3 " + directory + "linkwitz-riley-crossover-magnitudes.py > " +
                                directory + "linkwitz-riley-crossover-magnitudes.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(directory + "linkwitz-riley-crossover-magnitudes.txt");
  TCrossoverGolden golden;
  std::string line;
  if (std::getline(in, line)) {
    std::istringstream header(line);
    for (double f; header >> f;) {
      golden.mProbes.push_back(f);
    }
  }
  while (std::getline(in, line)) {
    std::istringstream row(line);
    TCrossoverGoldenDesign design;
    row >> design.mOrder >> design.mCutoff >> design.mRate;
    for (double l, h, s; row >> l >> h >> s;) {
      design.mLow.push_back(l);
      design.mHigh.push_back(h);
      design.mSum.push_back(s);
    }
    golden.mDesigns.push_back(design);
  }
  return golden;
}

// The amplitude of a sine in a settled signal, from its correlation over whole periods.
double SineAmplitude(const std::vector<float>& signal, int start, int period, int periods) {
  double re = 0.0;
  double im = 0.0;
  const int count = period * periods;
  for (int i = 0; i < count; ++i) {
    const double phase = 2.0 * std::numbers::pi * (i % period) / period;
    re += signal[static_cast<std::size_t>(start + i)] * std::sin(phase);
    im += signal[static_cast<std::size_t>(start + i)] * std::cos(phase);
  }
  return 2.0 * std::sqrt(re * re + im * im) / count;
}

// The crossover's band gains and the gain of their sum for a sine at the frequency.
struct TCrossoverGains {
  double mLow;
  double mHigh;
  double mSum;
};

TCrossoverGains MeasureCrossover(double cutoffPosition, double frequency, double rate) {
  TLinkwitzRiley8Crossover crossover;
  crossover.SetSampleRate(rate);
  crossover.SetCutoff(cutoffPosition);
  // A whole number of samples per period: the probes divide the rate.
  const int period = static_cast<int>(std::lround(rate / frequency));
  const int settle = 48000;
  const int periods = std::max(20, 9600 / period);
  const std::size_t length = static_cast<std::size_t>(settle + period * periods);
  std::vector<float> input(length);
  for (std::size_t i = 0; i < length; ++i) {
    input[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i % period) / period));
  }
  std::vector<float> lowLeft(length), lowRight(length), highLeft(length), highRight(length), sum(length);
  crossover.Process(input.data(), input.data(), lowLeft.data(), lowRight.data(), highLeft.data(), highRight.data(),
                    static_cast<int>(length));
  EXPECT_EQ(lowLeft, lowRight);
  for (std::size_t i = 0; i < length; ++i) {
    sum[i] = lowLeft[i] + highLeft[i];
  }
  return {SineAmplitude(lowLeft, settle, period, periods), SineAmplitude(highLeft, settle, period, periods),
          SineAmplitude(sum, settle, period, periods)};
}

// The normalised position of a cutoff in Hz (the inverse of the exponential curve).
// The curve tables are filled by the audio engine's start-up.
class LinkwitzRiley8CrossoverTest : public testing::Test {
protected:
  void SetUp() override { FillCurveTables(); }
};

double CrossoverPosition(double cutoff) {
  return std::log10((cutoff - TLinkwitzRiley8Crossover::kLowestCutoff) / TLinkwitzRiley8Crossover::kCutoffSpan *
                        99.0 +
                    1.0) /
         2.0;
}

TEST_F(LinkwitzRiley8CrossoverTest, BandsFollowSquaredFourthOrderButterworthAndAddUpFlat) {
  const TCrossoverGolden golden = ReadCrossoverGolden();
  ASSERT_FALSE(golden.mDesigns.empty());
  const TCrossoverGoldenDesign& design = golden.mDesigns[0];
  ASSERT_EQ(design.mOrder, 4);
  const double position = CrossoverPosition(design.mCutoff);
  {
    TLinkwitzRiley8Crossover crossover;
    crossover.SetSampleRate(design.mRate);
    crossover.SetCutoff(position);
    // The table lookup of the curve moves the cutoff by a fraction of a hertz.
    ASSERT_NEAR(crossover.Cutoff(), design.mCutoff, 0.5);
  }
  for (std::size_t probe = 0; probe < golden.mProbes.size(); ++probe) {
    const double frequency = golden.mProbes[probe];
    SCOPED_TRACE(frequency);
    const TCrossoverGains gains = MeasureCrossover(position, frequency, design.mRate);
    EXPECT_NEAR(gains.mLow, design.mLow[probe], 2e-3);
    EXPECT_NEAR(gains.mHigh, design.mHigh[probe], 2e-3);
    EXPECT_NEAR(gains.mSum, design.mSum[probe], 2e-3);
  }
  // At the cutoff each band is 6.02 dB down.
  const TCrossoverGains atCutoff = MeasureCrossover(position, 1000.0, design.mRate);
  EXPECT_NEAR(20.0 * std::log10(atCutoff.mLow), -6.02, 0.05);
  EXPECT_NEAR(20.0 * std::log10(atCutoff.mHigh), -6.02, 0.05);
}

TEST_F(LinkwitzRiley8CrossoverTest, PositionsZeroAndOneGiveTheEndsOfTheRange) {
  TLinkwitzRiley8Crossover crossover;
  EXPECT_DOUBLE_EQ(crossover.Cutoff(), 12.0);
  crossover.SetCutoff(1.0);
  EXPECT_NEAR(crossover.Cutoff(), 22000.0, 1e-6);
  crossover.SetCutoff(0.0);
  EXPECT_NEAR(crossover.Cutoff(), 12.0, 1e-9);
}

TEST_F(LinkwitzRiley8CrossoverTest, AfterAResetSilenceGivesSilenceAndNothingAllocates) {
  TLinkwitzRiley8Crossover crossover;
  crossover.SetSampleRate(48000.0);
  crossover.SetCutoff(0.5);
  std::vector<float> noise(512);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    noise[i] = static_cast<float>((static_cast<int>(i * 7919 % 200) - 100) * 100);
  }
  std::vector<float> a(512), b(512), c(512), d(512);
  const std::vector<float> silence(512, 0.0f);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  crossover.Process(noise.data(), noise.data(), a.data(), b.data(), c.data(), d.data(), 512);
  crossover.Reset();
  crossover.Process(silence.data(), silence.data(), a.data(), b.data(), c.data(), d.data(), 512);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  for (const std::vector<float>* band : {&a, &b, &c, &d}) {
    EXPECT_EQ(*band, silence);
  }
}

}  // namespace
