// The Butterworth cascades: magnitudes against scipy's designs (butterworth-magnitudes.py),
// the filtering against the design's own response, the limits of frequency and Q, the shelves'
// gain and the cache and state rules.

#include "dsp/filters/ButterworthFilter.h"
#include "tests/base/GoldenFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares the coefficients of all N / 2 sections and the shelf gain with exact equality. Type and
// channel state are left out, so a filter that has already run can still equal a fresh one.
template <int N>
bool SameDesign(const TButterworthFilter<N>& a, const TButterworthFilter<N>& b) {
  for (int k = 0; k < N / 2; ++k) {
    if (a.mB0[k] != b.mB0[k] || a.mB1[k] != b.mB1[k] || a.mB2[k] != b.mB2[k] || a.mA1[k] != b.mA1[k] ||
        a.mA2[k] != b.mA2[k]) {
      return false;
    }
  }
  return a.mShelfGain == b.mShelfGain;
}

// Starts from a new filter whose type is still -1, so no earlier design or state can influence the
// result.
template <int N>
TButterworthFilter<N> Designed(int type, double frequency, double rate, double q, double gainDb = 0.0) {
  TButterworthFilter<N> filter;
  filter.SetParameters(type, frequency, rate, q, gainDb);
  return filter;
}

// The magnitude at `frequency` of the filter's left impulse response over `frames` frames.
template <int N>
double ImpulseMagnitude(TButterworthFilter<N> filter, double frequency, int frames = 16384) {
  // The filter came in by value, so clearing and running it leaves the caller's filter as it was.
  // Leftover state would add its own decay to the impulse response.
  filter.ResetState();
  std::vector<float> left(static_cast<std::size_t>(frames), 0.0f);
  std::vector<float> right(left);
  left[0] = 1.0f;
  filter.Process(left.data(), right.data(), frames);
  // Evaluates one term of a Fourier transform, the sum of h[i]·e^(-jωi) with ω = 2π·frequency /
  // rate. The sum stops after `frames` frames, so the response must have died away by then; 16384
  // frames are about 0.37 s at 44.1 kHz.
  std::complex<double> sum;
  for (int i = 0; i < frames; ++i) {
    sum += static_cast<double>(left[static_cast<std::size_t>(i)]) *
           std::polar(1.0, -2.0 * std::numbers::pi * frequency * i / filter.mSampleRate);
  }
  return std::abs(sum);
}

// The text file holds "case" lines, each followed by its probe lines of frequency and magnitude. A
// case line redesigns the filter of its order, and the probes after it are measured on that filter
// until the next case.
TEST(ButterworthFilterTest, MagnitudesEqualSciPysButterworthDesigns) {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  // When updating, the script rewrites the file first and the test then reads the new one, so the
  // comparison runs in both modes.
  if (IsUpdatingGoldenFiles()) {
    const std::string command =
        "/usr/bin/python3 " + directory + "butterworth-magnitudes.py > " + directory + "butterworth-magnitudes.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(directory + "butterworth-magnitudes.txt");
  ASSERT_TRUE(in) << "missing butterworth-magnitudes.txt (LUMBO_UPDATE_GOLDEN_FILES=1 writes it)";
  TButterworthFilter<4> order4;
  TButterworthFilter<8> order8;
  // Kept outside the loop because probe lines do not name an order; they use the one from the last
  // case line.
  int order = 0;
  int cases = 0;
  int probes = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (line.rfind("case ", 0) == 0) {
      std::string word;
      int type = 0;
      double frequency = 0.0, q = 0.0, rate = 0.0, lower = 0.0, upper = 0.0;
      fields >> word >> type >> order >> frequency >> q >> rate >> lower >> upper;
      order == 4 ? order4.SetParameters(type, frequency, rate, q, 0.0)
                 : order8.SetParameters(type, frequency, rate, q, 0.0);
      // Checks the reference file rather than the filter: for Q 2 the edges lie 1000 / 2 = 500 Hz
      // apart.
      if (type == 2 && order == 4 && frequency == 1000.0 && q == 2.0 && rate == 44100.0) {
        EXPECT_NEAR(lower, 780.571, 5e-4);
        EXPECT_NEAR(upper, 1280.571, 5e-4);
      }
      ++cases;
      continue;
    }
    double frequency = 0.0, magnitude = 0.0;
    fields >> frequency >> magnitude;
    const double ours = order == 4 ? order4.MagnitudeAt(frequency) : order8.MagnitudeAt(frequency);
    // Absolute tolerance of 1e-6 up to magnitude 1, relative above it, so stopband values near
    // zero do not demand impossible precision.
    EXPECT_NEAR(ours, magnitude, 1e-6 * std::max(1.0, magnitude)) << line << " (case " << cases << ")";
    ++probes;
  }
  // Without these counts an empty or truncated file would pass, since the loop would simply
  // compare less.
  EXPECT_EQ(cases, 72);
  EXPECT_EQ(probes, 72 * 200);
}

TEST(ButterworthFilterTest, FilteringFollowsTheDesignsResponse) {
  struct TCase {
    int mType;
    double mQ;
    double mGainDb;
  };
  // One case for each type from 0 to 5. Q matters for types 2 and 3 and the gain for the shelves,
  // 4 and 5.
  const TCase cases[] = {{0, 1.0, 0.0}, {1, 1.0, 0.0}, {2, 2.0, 0.0}, {3, 0.7, 0.0}, {4, 1.0, -12.0}, {5, 1.0, -6.0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mType);
    const TButterworthFilter<4> four = Designed<4>(c.mType, 1000.0, 44100.0, c.mQ, c.mGainDb);
    const TButterworthFilter<8> eight = Designed<8>(c.mType, 1000.0, 44100.0, c.mQ, c.mGainDb);
    for (const double probe : {100.0, 700.0, 1000.0, 1500.0, 8000.0}) {
      // Ties the two paths together: MagnitudeAt computes from the design, while ImpulseMagnitude
      // measures what Process really puts out.
      EXPECT_NEAR(ImpulseMagnitude(four, probe), four.MagnitudeAt(probe), 1e-5) << probe;
      EXPECT_NEAR(ImpulseMagnitude(eight, probe), eight.MagnitudeAt(probe), 1e-5) << probe;
    }
  }
  // Both channels run the same design.
  TButterworthFilter<8> filter = Designed<8>(0, 500.0, 44100.0, 1.0);
  std::vector<float> left(64), right(64);
  for (int i = 0; i < 64; ++i) {
    left[static_cast<std::size_t>(i)] = right[static_cast<std::size_t>(i)] = std::sin(0.3 * i);
  }
  filter.Process(left.data(), right.data(), 64);
  EXPECT_EQ(left, right);
}

TEST(ButterworthFilterTest, KnownPointsOfTheResponses) {
  const TButterworthFilter<4> low = Designed<4>(0, 1000.0, 44100.0, 1.0);
  EXPECT_NEAR(low.MagnitudeAt(0.0), 1.0, 1e-12);
  // A Butterworth low-pass is 3 dB down at its cutoff, a magnitude of sqrt(1/2), whatever its
  // order.
  EXPECT_NEAR(low.MagnitudeAt(1000.0), std::sqrt(0.5), 1e-9);
  // The sections' own Q values, 1 / (2 sin(π/8)) and 1 / (2 sin(3π/8)), from a2 = (1 − α) / (1 + α).
  for (int k = 0; k < 2; ++k) {
    // Solves a2 for α, then uses α = sin(w) / (2Q) to recover Q. The section with the higher Q
    // comes first.
    const double alpha = (1.0 - low.mA2[k]) / (1.0 + low.mA2[k]);
    const double q = std::sin(2.0 * std::numbers::pi * 1000.0 / 44100.0) / (2.0 * alpha);
    EXPECT_NEAR(q, k == 0 ? 1.3066 : 0.5412, 1e-4);
  }
  for (const double q : {0.5, 2.0, 14.0}) {
    // Q changes the width of a band but not its centre: the band-pass stays at 1 there and the
    // band-stop at 0.
    EXPECT_NEAR(Designed<4>(2, 1000.0, 44100.0, q).MagnitudeAt(1000.0), 1.0, 1e-9) << q;
    EXPECT_NEAR(Designed<8>(2, 1000.0, 44100.0, q).MagnitudeAt(1000.0), 1.0, 1e-9) << q;
    EXPECT_NEAR(Designed<8>(3, 1000.0, 44100.0, q).MagnitudeAt(1000.0), 0.0, 1e-9) << q;
    EXPECT_NEAR(Designed<4>(3, 1000.0, 44100.0, q).MagnitudeAt(0.0), 1.0, 1e-12) << q;
  }
  const TButterworthFilter<4> band = Designed<4>(2, 1000.0, 44100.0, 2.0);
  // An octave away on either side, Q·(f/f0 - f0/f) is ±2 · 1.5 = ±3, and a second-order prototype
  // gives 1 / sqrt(1 + 3^4) ≈ 0.110. The wide tolerance leaves room for the frequency warping of
  // the digital design.
  EXPECT_NEAR(band.MagnitudeAt(500.0), 0.11, 0.01);
  EXPECT_NEAR(band.MagnitudeAt(2000.0), 0.11, 0.01);
}

TEST(ButterworthFilterTest, FrequencyAndQAreLimited) {
  // Frequencies are held between 0.0001 and 0.49 of the rate, which at 44100 Hz is 4.41 to 21609
  // Hz. SameDesign is exact, so the limit has to be applied before any coefficient is computed.
  EXPECT_TRUE(SameDesign(Designed<4>(0, 30000.0, 44100.0, 1.0), Designed<4>(0, 21609.0, 44100.0, 1.0)));
  EXPECT_TRUE(SameDesign(Designed<8>(1, 1.0, 44100.0, 1.0), Designed<8>(1, 4.41, 44100.0, 1.0)));
  // 5 Hz lies just above the lower limit and must keep a design of its own.
  EXPECT_FALSE(SameDesign(Designed<8>(1, 5.0, 44100.0, 1.0), Designed<8>(1, 4.41, 44100.0, 1.0)));
  // Q is held between 0.08 and 20.
  EXPECT_TRUE(SameDesign(Designed<4>(2, 1000.0, 44100.0, 50.0), Designed<4>(2, 1000.0, 44100.0, 20.0)));
  EXPECT_TRUE(SameDesign(Designed<8>(3, 1000.0, 44100.0, 0.01), Designed<8>(3, 1000.0, 44100.0, 0.08)));
  // At 10 kHz, w / Q exceeds π/2 for Q 0.5 and 0.3: both are narrowed to w / (π/2).
  const double w = 2.0 * std::numbers::pi * 10000.0 / 44100.0;
  const TButterworthFilter<8> narrowed = Designed<8>(2, 10000.0, 44100.0, w / (std::numbers::pi / 2.0));
  EXPECT_TRUE(SameDesign(Designed<8>(2, 10000.0, 44100.0, 0.5), narrowed));
  EXPECT_TRUE(SameDesign(Designed<8>(2, 10000.0, 44100.0, 0.3), narrowed));
  // Q matters for the bands only.
  EXPECT_TRUE(SameDesign(Designed<4>(0, 1000.0, 44100.0, 0.3), Designed<4>(0, 1000.0, 44100.0, 9.0)));
}

TEST(ButterworthFilterTest, ShelvesMixTheCascadeWithItsInput) {
  // The gain is 10^(dB / 20), except that -200 dB and below give exactly 0 instead of a tiny
  // remainder.
  EXPECT_EQ(ButterworthShelfGain(0.0f), 1.0f);
  EXPECT_EQ(ButterworthShelfGain(-200.0f), 0.0f);
  EXPECT_EQ(ButterworthShelfGain(-500.0f), 0.0f);
  EXPECT_NEAR(ButterworthShelfGain(-6.0206f), 0.5f, 1e-4f);
  EXPECT_NEAR(ButterworthShelfGain(6.0206f), 2.0f, 2e-4f);
  EXPECT_NEAR(ButterworthShelfGain(-40.0f), 0.01f, 1e-5f);
  // A type that is no shelf ignores the gain in dB and gets 0, which leaves the cascade's output
  // unmixed.
  EXPECT_EQ(Designed<4>(0, 1000.0, 44100.0, 1.0, -12.0).mShelfGain, 0.0);

  std::vector<float> input(256);
  for (int i = 0; i < 256; ++i) {
    // At 44.1 kHz the two sines lie near 351 Hz and 9124 Hz, one on each side of the 1000 Hz
    // cutoff, so both the kept and the scaled range carry signal.
    input[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.05 * i) + 0.5 * std::sin(1.3 * i));
  }
  // Takes the filter by value and copies the input for each run, so no run sees another's state or
  // output.
  const auto run = [&input](auto filter) {
    std::vector<float> left = input, right = input;
    filter.Process(left.data(), right.data(), static_cast<int32_t>(left.size()));
    return left;
  };
  // 0 dB passes the input bit for bit; -200 dB is the plain cascade of the shelf's side.
  EXPECT_EQ(run(Designed<4>(4, 1000.0, 44100.0, 1.0, 0.0)), input);
  EXPECT_EQ(run(Designed<8>(5, 1000.0, 44100.0, 1.0, 0.0)), input);
  // Type 4 is built on the low-pass cascade (type 0) and type 5 on the high-pass (type 1); with a
  // gain of 0 only that cascade is left.
  EXPECT_EQ(run(Designed<4>(4, 1000.0, 44100.0, 1.0, -200.0)), run(Designed<4>(0, 1000.0, 44100.0, 1.0)));
  EXPECT_EQ(run(Designed<8>(5, 1000.0, 44100.0, 1.0, -250.0)), run(Designed<8>(1, 1000.0, 44100.0, 1.0)));
  // A high shelf keeps the lows and scales the highs.
  const TButterworthFilter<8> shelf = Designed<8>(4, 1000.0, 44100.0, 1.0, -6.0206);
  EXPECT_NEAR(shelf.MagnitudeAt(0.0), 1.0, 1e-12);
  EXPECT_NEAR(shelf.MagnitudeAt(20.0), 1.0, 2e-3);
  EXPECT_NEAR(shelf.MagnitudeAt(15000.0), 0.5, 1e-3);
}

TEST(ButterworthFilterTest, UnchangedInputsChangeNothingAndATypeChangeClearsTheState) {
  TButterworthFilter<4> filter;
  // -1 matches no real type, so the first SetParameters counts as a change even for type 0.
  EXPECT_EQ(filter.mType, -1);
  filter.SetParameters(0, 1000.0, 44100.0, 1.0, 0.0);
  std::vector<float> left(32, 0.5f), right(32, -0.25f);
  filter.Process(left.data(), right.data(), 32);
  // Taken after Process, so the copy holds both the design and a channel state that is in use.
  const TButterworthFilter<4> before = filter;
  filter.SetParameters(0, 1000.0, 44100.0, 1.0, 0.0);
  EXPECT_TRUE(SameDesign(filter, before));
  // Compares a whole channel's state byte by byte, so a value disturbed in any section would show.
  EXPECT_EQ(std::memcmp(&filter.mLeft, &before.mLeft, sizeof filter.mLeft), 0);
  EXPECT_EQ(std::memcmp(&filter.mRight, &before.mRight, sizeof filter.mRight), 0);
  // Another frequency keeps the state.
  filter.SetParameters(0, 1200.0, 44100.0, 1.0, 0.0);
  EXPECT_EQ(filter.mLeft.mX1[0], before.mLeft.mX1[0]);
  // Without this the comparison above could hold merely because both values are zero.
  EXPECT_NE(filter.mLeft.mX1[0], 0.0);
  EXPECT_FALSE(SameDesign(filter, before));
  // A new type clears both channels.
  filter.SetParameters(1, 1200.0, 44100.0, 1.0, 0.0);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(filter.mLeft.mX1[k], 0.0);
    EXPECT_EQ(filter.mLeft.mX2[k], 0.0);
    EXPECT_EQ(filter.mRight.mX1[k], 0.0);
    EXPECT_EQ(filter.mRight.mX2[k], 0.0);
  }
  // Fills the state again so that ResetState has something to clear.
  filter.Process(left.data(), right.data(), 32);
  EXPECT_NE(filter.mRight.mX1[0], 0.0);
  filter.ResetState();
  EXPECT_EQ(filter.mRight.mX1[0], 0.0);
  // ResetState clears the channels but keeps the type.
  EXPECT_EQ(filter.mType, 1);
}

}  // namespace
