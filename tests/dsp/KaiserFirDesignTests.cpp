/*
 * Checks a Kaiser-windowed FIR design from its parts to the finished taps. KaiserBeta turns a
 * stopband attenuation into the window's shape parameter, BesselI0 supplies the window values, and
 * DesignKaiserBandPass multiplies the ideal band-pass response by that window. The taps are
 * compared with a golden file, with closed formulas and with their own mirror image.
 */
#include "dsp/fir/KaiserFirDesign.h"

#include "tests/base/GoldenFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kKaiserGoldenDesign = "dsp/kaiser-lowpass-63.txt";

// In update mode the golden file is first rewritten by the script beside it. A file that cannot be
// opened yields an empty vector, which the caller's size check reports.
std::vector<double> ReadKaiserGoldenTaps() {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  if (IsUpdatingGoldenFiles()) {
    const std::string command =
        "/usr/bin/python3 " + directory + "kaiser-lowpass-63.py > " + directory + "kaiser-lowpass-63.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(std::string(LUMBO_TEST_DATA_DIR) + "/" + kKaiserGoldenDesign);
  std::vector<double> taps;
  for (double tap; in >> tap;) {
    taps.push_back(tap);
  }
  return taps;
}

TEST(KaiserFirDesignTest, TheDecimatorsLowPassMatchesTheReferenceDesign) {
  float taps[63];
  DesignKaiserBandPass(taps, 63, 1.0, 0.0, 0.115, 96.0);
  // The centre tap is twice the bandwidth over the rate, 2 * 0.115 / 1 = 0.23, and the window is 1
  // there.
  EXPECT_EQ(taps[31], 0.23f);
  for (int i = 0; i < 31; ++i) {
    // Exact symmetry is required, not just closeness; it gives the filter linear phase.
    EXPECT_EQ(taps[i], taps[62 - i]) << i;
  }
  const std::vector<double> golden = ReadKaiserGoldenTaps();
  ASSERT_EQ(golden.size(), 63u) << "the golden design " << kKaiserGoldenDesign;
  for (int i = 0; i < 63; ++i) {
    EXPECT_NEAR(taps[i], golden[static_cast<std::size_t>(i)], 1e-6) << i;
  }
}

TEST(KaiserFirDesignTest, BetaFollowsKaisersFormulaInItsThreeRanges) {
  struct TKaiserBetaCase {
    double mAttenuation;
    double mBeta;
  };
  // The rows sit on and beside the limits. 50.5 uses 0.1102 * (A - 8.7), while 50 itself still
  // belongs to the middle formula in A - 21; from 21 down the result is 0. For 96 the first
  // formula gives 0.1102 * 87.3 = 9.62046.
  const TKaiserBetaCase cases[] = {
      {96.0, 9.62046},
      {50.5, 0.1102 * 41.8},
      {50.0, 0.5842 * std::pow(29.0, 0.4) + 0.07886 * 29.0},
      {30.0, 0.5842 * std::pow(9.0, 0.4) + 0.07886 * 9.0},
      {21.0, 0.0},
      {20.0, 0.0},
      {-5.0, 0.0},
  };
  for (const TKaiserBetaCase& c : cases) {
    SCOPED_TRACE(c.mAttenuation);
    EXPECT_NEAR(KaiserBeta(c.mAttenuation), c.mBeta, 1e-12);
  }
}

TEST(KaiserFirDesignTest, TheBesselSeriesStopsWithinItsTolerance) {
  // Against reference values of I0 (SciPy's): within a millionth of the value.
  struct TBesselCase {
    double mZ;
    double mI0;
  };
  const TBesselCase cases[] = {{0.0, 1.0}, {1.0, 1.2660658777520082}, {5.0, 27.239871823604442}, {9.62046, 1965.166816172776}};
  for (const TBesselCase& c : cases) {
    SCOPED_TRACE(c.mZ);
    EXPECT_NEAR(BesselI0(c.mZ), c.mI0, c.mI0 * 1e-6);
    // The terms of the series are all positive, so stopping early can only fall short of the true
    // value.
    EXPECT_LE(BesselI0(c.mZ), c.mI0);
  }
}

TEST(KaiserFirDesignTest, BandEdgesRateAndTapCountsShapeTheDesign) {
  // With A = 21 the window is rectangular: the taps are the ideal band-pass itself.
  float rectangular[9];
  DesignKaiserBandPass(rectangular, 9, 48000.0, 6000.0, 12000.0, 21.0);
  for (int n = 0; n <= 4; ++n) {
    // The general formula divides by n, so the centre uses its limit, 2 * 6000 / 48000 = 0.25. The
    // factors 0.25 and 0.125 are the band edges divided by the rate.
    const double ideal = n == 0 ? 2.0 * 6000.0 / 48000.0
                                : (std::sin(2.0 * M_PI * n * 0.25) - std::sin(2.0 * M_PI * n * 0.125)) / (M_PI * n);
    EXPECT_FLOAT_EQ(rectangular[4 + n], static_cast<float>(ideal)) << n;
    EXPECT_EQ(rectangular[4 - n], rectangular[4 + n]) << n;
  }
  // A single tap is the centre value; no tap count writes nothing.
  float single[2] = {-1.0f, -1.0f};
  DesignKaiserBandPass(single, 1, 1.0, 0.0, 0.25, 96.0);
  EXPECT_EQ(single[0], 0.5f);
  // The second element lies beyond the requested count and must keep its marker.
  EXPECT_EQ(single[1], -1.0f);
  DesignKaiserBandPass(single, 0, 1.0, 0.0, 0.25, 96.0);
  EXPECT_EQ(single[0], 0.5f);
  // The window falls to its edge value I0(0) / I0(beta) at the outermost taps.
  float windowed[63];
  DesignKaiserBandPass(windowed, 63, 1.0, 0.0, 0.115, 96.0);
  // The outermost tap is 31 places from the centre. I0(0) is 1, so dividing by I0(beta) alone
  // gives the edge of the window.
  const double ideal = std::sin(2.0 * M_PI * 0.115 * 31) / (M_PI * 31);
  EXPECT_NEAR(windowed[0], static_cast<float>(ideal) / BesselI0(9.62046), 1e-9);
}

}  // namespace
