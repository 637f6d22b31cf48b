#pragma once

// What the crossover tests share: the golden magnitudes of squared Butterworth designs that
// SciPy wrote (tests/data/player), and the measured band gains of a crossover for a sine.

#include "player/routing/LinkwitzRiley8Crossover.h"
#include "tests/base/GoldenFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>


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

inline TCrossoverGolden ReadCrossoverGolden() {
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
inline double SineAmplitude(const std::vector<float>& signal, int start, int period, int periods) {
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

template <class TCrossover>
TCrossoverGains MeasureCrossover(double cutoffPosition, double frequency, double rate) {
  TCrossover crossover;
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
inline double CrossoverPosition(double cutoff) {
  return std::log10((cutoff - TLinkwitzRiley8Crossover::kLowestCutoff) / TLinkwitzRiley8Crossover::kCutoffSpan *
                        99.0 +
                    1.0) /
         2.0;
}
