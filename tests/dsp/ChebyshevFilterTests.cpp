// The Chebyshev filters against scipy's designs (chebyshev-magnitudes.py), the placing of their
// poles and zeros into stages, their limits and cache rules, and the Butterworth cascades'
// direct form against their transposed form.

#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/ChebyshevFilter.h"
#include "tests/base/GoldenFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The order differs from SetParameters: Q and ripple come before the rate, which is last so that
// it can default to 44100.
template <int N>
TChebyshevFilter<N> ChebyshevDesigned(int type, double frequency, double q, double ripple, double rate = 44100.0) {
  TChebyshevFilter<N> filter;
  filter.SetParameters(type, frequency, rate, q, ripple);
  return filter;
}

// Response takes an angle in radians per sample, so Hz are converted first: 22050 Hz at 44100
// becomes π.
double ChebyshevMagnitude(const auto& filter, double frequency, double rate = 44100.0) {
  return std::abs(filter.Response(2.0 * std::numbers::pi * frequency / rate));
}

// Reads the same layout as the Butterworth test, a case line and then its probes, but these case
// lines carry the ripple and no frequency or rate; both are fixed at 1000 Hz and 44100 Hz.
TEST(ChebyshevFilterTest, MagnitudesEqualSciPysChebyshevDesigns) {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  if (IsUpdatingGoldenFiles()) {
    const std::string command =
        "/usr/bin/python3 " + directory + "chebyshev-magnitudes.py > " + directory + "chebyshev-magnitudes.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(directory + "chebyshev-magnitudes.txt");
  ASSERT_TRUE(in) << "missing chebyshev-magnitudes.txt (LUMBO_UPDATE_GOLDEN_FILES=1 writes it)";
  TChebyshevFilter<4> order4;
  TChebyshevFilter<8> order8;
  int order = 0;
  int cases = 0;
  int probes = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (line.rfind("case ", 0) == 0) {
      std::string word;
      int type = 0;
      double ripple = 0.0, q = 0.0, lower = 0.0, upper = 0.0;
      fields >> word >> type >> order >> ripple >> q >> lower >> upper;
      order == 4 ? order4.SetParameters(type, 1000.0, 44100.0, q, ripple)
                 : order8.SetParameters(type, 1000.0, 44100.0, q, ripple);
      // In the reference file the edges for Q 2 lie evenly around 1000 Hz, 333.333 Hz to each
      // side.
      if (type == 2 && q == 2.0) {
        EXPECT_NEAR(lower, 666.667, 5e-4);
        EXPECT_NEAR(upper, 1333.333, 5e-4);
      }
      ++cases;
      continue;
    }
    double frequency = 0.0, magnitude = 0.0;
    fields >> frequency >> magnitude;
    const double ours = order == 4 ? ChebyshevMagnitude(order4, frequency) : ChebyshevMagnitude(order8, frequency);
    EXPECT_NEAR(ours, magnitude, 1e-6 * std::max(1.0, magnitude)) << line << " (case " << cases << ")";
    ++probes;
  }
  // Guards against a short file, which would otherwise pass with fewer comparisons.
  EXPECT_EQ(cases, 64);
  EXPECT_EQ(probes, 64 * 200);
}

TEST(ChebyshevFilterTest, PolesAndZerosFillTheStages) {
  // Low-pass: (1 + z^-1)^2 in both stages, up to each stage's gain; unity at 0 Hz.
  const TChebyshevFilter<4> low = ChebyshevDesigned<4>(0, 1000.0, 0.0, 1.0);
  for (const auto& stage : low.mStages) {
    // Dividing by b0 removes the stage's gain, leaving the 1, 2, 1 of (1 + z^-1)^2.
    EXPECT_NEAR(stage.mB1 / stage.mB0, 2.0, 1e-12);
    EXPECT_NEAR(stage.mB2 / stage.mB0, 1.0, 1e-12);
  }
  EXPECT_NEAR(ChebyshevMagnitude(low, 0.0), 1.0, 1e-12);
  for (const double probe : {100.0, 400.0, 800.0, 1000.0}) {
    const double db = 20.0 * std::log10(ChebyshevMagnitude(low, probe));
    // An even-order Chebyshev response has a ripple minimum at 0 Hz. With that point set to 1, the
    // passband rises above it by up to the ripple, so it stays between 0 and 1 dB.
    EXPECT_GE(db, -1e-9) << probe;
    EXPECT_LE(db, 1.0 + 1e-9) << probe;
  }
  // For 1 dB of ripple ε ≈ 0.509, and at three times the cutoff T4(3) = 577, so the analogue
  // estimate is about 1 / (0.509 · 577) ≈ 0.0034, well under the bound.
  EXPECT_LT(ChebyshevMagnitude(low, 3000.0), 0.01);
  // High-pass: (1 − z^-1)^2, unity at Nyquist.
  const TChebyshevFilter<8> high = ChebyshevDesigned<8>(1, 1000.0, 0.0, 3.0);
  for (const auto& stage : high.mStages) {
    EXPECT_NEAR(stage.mB1 / stage.mB0, -2.0, 1e-12);
    EXPECT_NEAR(stage.mB2 / stage.mB0, 1.0, 1e-12);
  }
  EXPECT_NEAR(ChebyshevMagnitude(high, 22050.0), 1.0, 1e-12);
  // Band-pass: zeros at -1 in the first stage, at +1 in the second; unity at the geometric
  // centre of the edges.
  const TChebyshevFilter<4> band = ChebyshevDesigned<4>(2, 1000.0, 2.0, 1.0);
  // A double zero at -1 gives b1 / b0 = 2, one at +1 gives -2, so the signs show which stage
  // received which pair.
  EXPECT_NEAR(band.mStages[0].mB1 / band.mStages[0].mB0, 2.0, 1e-12);
  EXPECT_NEAR(band.mStages[1].mB1 / band.mStages[1].mB0, -2.0, 1e-12);
  // The geometric mean is taken of tan(edge / 2), the analogue frequencies of the bilinear
  // transform, and then turned back into an angle. A plain mean of the edges would miss the point
  // of unity gain.
  const double centre = 2.0 * std::atan(std::sqrt(std::tan(band.mLowerEdge / 2.0) * std::tan(band.mUpperEdge / 2.0)));
  EXPECT_NEAR(std::abs(band.Response(centre)), 1.0, 1e-12);
  // Band-stop: normalised at Nyquist below π/2, else at 0 Hz.
  const TChebyshevFilter<8> stopLow = ChebyshevDesigned<8>(3, 1000.0, 2.0, 1.0);
  EXPECT_NEAR(std::abs(stopLow.Response(std::numbers::pi)), 1.0, 1e-12);
  const TChebyshevFilter<8> stopHigh = ChebyshevDesigned<8>(3, 15000.0, 2.0, 1.0);
  // Makes sure this design really falls in the other case; otherwise the check at 0 Hz would test
  // the wrong branch.
  ASSERT_GT(stopHigh.mUpperEdge, std::numbers::pi / 2.0);
  EXPECT_NEAR(std::abs(stopHigh.Response(0.0)), 1.0, 1e-12);
}

TEST(ChebyshevFilterTest, LimitsAndCacheRules) {
  const TChebyshevFilter<4> high = ChebyshevDesigned<4>(0, 30000.0, 0.0, 1.0);
  const TChebyshevFilter<4> limited = ChebyshevDesigned<4>(0, 21609.0, 0.0, 1.0);
  // 21609 Hz is 0.49 of the rate, the same upper limit as for the Butterworth filters.
  EXPECT_EQ(high.mUpperEdge, limited.mUpperEdge);
  EXPECT_EQ(high.mStages[0].mA1, limited.mStages[0].mA1);
  const TChebyshevFilter<4> wide = ChebyshevDesigned<4>(2, 100.0, 0.0, 1.0);
  // The edges are angles in radians per sample, so this lower limit is about 12.7 Hz at 44.1 kHz.
  EXPECT_EQ(wide.mLowerEdge, 80.0 / 44100.0);
  const TChebyshevFilter<8> tooWide = ChebyshevDesigned<8>(2, 20000.0, 0.0, 1.0);
  // The upper edge stops at π - 0.1, short of Nyquist, where tan(edge / 2) would grow without
  // bound.
  EXPECT_EQ(tooWide.mUpperEdge, 3.041592653589793);
  // A ripple below 0.01 dB designs as 0.01 dB.
  const TChebyshevFilter<4> flat = ChebyshevDesigned<4>(0, 1000.0, 0.0, 0.0);
  const TChebyshevFilter<4> least = ChebyshevDesigned<4>(0, 1000.0, 0.0, 0.01);
  // In the usual design 0 dB would make ε zero and asinh(1 / ε) infinite, so the least ripple also
  // keeps the poles finite.
  EXPECT_EQ(flat.mStages[1].mA2, least.mStages[1].mA2);

  TChebyshevFilter<8> filter = ChebyshevDesigned<8>(0, 1000.0, 0.0, 1.0);
  std::vector<float> left(64, 100.0f), right(64, -100.0f);
  filter.Process(left.data(), right.data(), 64);
  const double before = filter.mHistories[0][3].mY1;
  // The history must hold something, or the checks that it is kept would prove nothing.
  ASSERT_NE(before, 0.0);
  const auto stages = filter.mStages[2];
  // The same arguments again: neither the stages nor the histories may change.
  filter.SetParameters(0, 1000.0, 44100.0, 0.0, 1.0);
  EXPECT_EQ(filter.mStages[2].mA1, stages.mA1);
  EXPECT_EQ(filter.mHistories[0][3].mY1, before);
  // A ripple change redesigns and keeps the histories; a type change clears them.
  filter.SetParameters(0, 1000.0, 44100.0, 0.0, 6.0);
  EXPECT_NE(filter.mStages[2].mA1, stages.mA1);
  EXPECT_EQ(filter.mHistories[0][3].mY1, before);
  // Only the type differs from the last call; both channels are checked, one at each end of its
  // histories.
  filter.SetParameters(1, 1000.0, 44100.0, 0.0, 6.0);
  EXPECT_EQ(filter.mHistories[0][3].mY1, 0.0);
  EXPECT_EQ(filter.mHistories[1][0].mX1, 0.0);
}

TEST(ChebyshevFilterTest, ProcessingFollowsTheResponse) {
  TChebyshevFilter<8> filter = ChebyshevDesigned<8>(2, 1000.0, 1.0, 3.0);
  std::vector<float> response(64);
  // The response is filled from a copy, so `filter` goes into the later steps exactly as designed.
  TChebyshevFilter<8> copy = filter;
  copy.FillMagnitudeResponse(response, 44100.0f);
  for (std::size_t i = 0; i < response.size(); i += 9) {
    // The points are spaced logarithmically from 20 Hz to 20 kHz. In steps of 9 the loop meets
    // both ends, 0 and 63; index 9 is 20 · 1000^(1/7) ≈ 53.7 Hz.
    const double probe = 20.0 * std::pow(1000.0, static_cast<double>(i) / (response.size() - 1));
    EXPECT_NEAR(response[i], ChebyshevMagnitude(filter, probe), 1e-3 * std::max(1.0, static_cast<double>(response[i])))
        << probe;
  }
  // Process runs both channels alike; ProcessSample is its left channel.
  std::vector<float> left(256), right(256);
  for (int i = 0; i < 256; ++i) {
    left[static_cast<std::size_t>(i)] = right[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.2 * i));
  }
  // Copied before Process runs, because both filters must start from the same histories to agree
  // sample by sample.
  TChebyshevFilter<8> single = filter;
  filter.Process(left.data(), right.data(), 256);
  EXPECT_EQ(left, right);
  for (int i = 0; i < 256; ++i) {
    // The input is computed again since Process has overwritten `left` with its output.
    EXPECT_EQ(static_cast<float>(single.ProcessSample(static_cast<float>(std::sin(0.2 * i)))),
              left[static_cast<std::size_t>(i)]);
  }
}

TEST(ButterworthDirectFormTest, DirectFormMatchesTheTransposedForm) {
  uint32_t state = 11u;
  std::vector<float> input(2048);
  for (float& sample : input) {
    // A linear congruential generator that relies on unsigned wrap-around, so the noise is the
    // same on every run.
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly; divided by 2^23 and less 1 they cover -1 up to just
    // below 1, then are scaled to ±10000.
    sample = (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * 10000.0f;
  }
  for (const int type : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(type);
    TButterworthFilter<8> transposed;
    transposed.SetParameters(type, 1500.0, 44100.0, 2.0, -12.0);
    // Both copies are made before any processing, so all three filters begin with the same design
    // and clear state.
    TButterworthFilter<8> direct = transposed;
    TButterworthFilter<8> single = transposed;
    std::vector<float> a = input, b = input, c = input, d = input;
    transposed.Process(a.data(), b.data(), 2048);
    direct.ProcessDirectForm(c.data(), d.data(), 2048);
    for (std::size_t i = 0; i < input.size(); ++i) {
      // The two forms round differently inside, so they agree only to about one part in a million,
      // or 1e-6 for samples below 1.
      EXPECT_NEAR(c[i], a[i], 1e-6 * std::max(1.0f, std::fabs(a[i]))) << i;
      EXPECT_EQ(c[i], d[i]);
      // ProcessSample has to equal the direct form exactly, not merely come close as the
      // transposed form does.
      EXPECT_EQ(static_cast<float>(single.ProcessSample(input[i])), c[i]);
    }
  }
  TButterworthFilter<4> filter;
  filter.SetParameters(0, 1000.0, 48000.0, 1.0, 0.0);
  std::vector<float> response(32);
  filter.FillMagnitudeResponse(response);
  TButterworthFilter<4> reference;
  reference.SetParameters(0, 1000.0, 48000.0, 1.0, 0.0);
  // The first and last of the 32 points must fall on 20 Hz and 20 kHz; the call passes no rate,
  // and the filter here was designed for 48000 Hz.
  EXPECT_NEAR(response[0], reference.MagnitudeAt(20.0), 1e-4);
  EXPECT_NEAR(response[31], reference.MagnitudeAt(20000.0), 1e-4);
}

}  // namespace
