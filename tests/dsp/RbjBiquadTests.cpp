/*
 * Checks TRbjBiquad from three sides: magnitudes against a golden text file, coefficients against
 * a second section designed from already limited values, and processed audio against what
 * MagnitudeAt predicts. ReadBiquadGolden loads the file; the other tests bring their own cases.
 * Kinds are bare numbers, 0 to 8 designed and 9 and 1000 unknown. The later tests also pin down
 * what SetParameters may skip and what it must leave untouched.
 */
#include "dsp/filters/RbjBiquad.h"

#include "tests/base/GoldenFiles.h"
#include "tests/dsp/DspTestSignals.h"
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

const char* const kBiquadGoldenMagnitudes = "dsp/cookbook-biquad-magnitudes.txt";

// One line of the golden file: four design values, then one magnitude for each probe frequency of
// the file's first line, in the same order.
struct TBiquadGoldenDesign {
  uint32_t mKind = 0;
  double mFrequency = 0.0;
  double mQ = 0.0;
  double mGain = 0.0;
  std::vector<double> mMagnitudes;
};

struct TBiquadGolden {
  double mRate = 0.0;
  std::vector<double> mProbes;
  std::vector<TBiquadGoldenDesign> mDesigns;
};

// When golden files are being updated, the Python script rewrites the text file first, so the read
// below sees the new numbers. A file that can't be opened gives an empty result, which the caller
// catches by counting designs.
TBiquadGolden ReadBiquadGolden() {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  if (IsUpdatingGoldenFiles()) {
    const std::string command = "/usr/bin/python3 " + directory + "cookbook-biquad-magnitudes.py > " + directory +
                                "cookbook-biquad-magnitudes.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(std::string(LUMBO_TEST_DATA_DIR) + "/" + kBiquadGoldenMagnitudes);
  TBiquadGolden golden;
  std::string line;
  if (std::getline(in, line)) {
    std::istringstream header(line);
    header >> golden.mRate;
    for (double f; header >> f;) {
      golden.mProbes.push_back(f);
    }
  }
  while (std::getline(in, line)) {
    std::istringstream row(line);
    TBiquadGoldenDesign design;
    row >> design.mKind >> design.mFrequency >> design.mQ >> design.mGain;
    for (double m; row >> m;) {
      design.mMagnitudes.push_back(m);
    }
    golden.mDesigns.push_back(design);
  }
  return golden;
}

// The amplitude of a sine after the section has settled, from its correlation over whole periods.
double MeasuredBiquadGain(TRbjBiquad& biquad, double frequency, double rate) {
  constexpr int kSettle = 48000;
  // The sine repeats after a whole number of frames, so the frequency must divide the rate, or the
  // tone lies beside the one asked for. At 48000 Hz, 480 Hz gives 100 frames and a measured
  // stretch of 20000.
  const int period = static_cast<int>(std::lround(rate / frequency));
  const int measured = period * 200;
  std::vector<float> left(static_cast<std::size_t>(kSettle + measured)), right(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i % period) / period));
  }
  right = left;
  biquad.ProcessStereo(left.data(), right.data(), static_cast<int>(left.size()));
  EXPECT_EQ(left, right);
  double re = 0.0, im = 0.0;
  for (int i = 0; i < measured; ++i) {
    const double phase = 2.0 * std::numbers::pi * (i % period) / period;
    re += left[kSettle + i] * std::sin(phase);
    im += left[kSettle + i] * std::cos(phase);
  }
  // Each correlation over N frames gives an amplitude times N / 2, hence the factor 2 / N; 0.5 is
  // the amplitude that went in. Taking both sums together cancels the section's phase shift.
  return 2.0 * std::hypot(re, im) / measured / 0.5;
}

TEST(RbjBiquadTest, EveryKindMatchesTheReferenceMagnitudes) {
  const TBiquadGolden golden = ReadBiquadGolden();
  ASSERT_EQ(golden.mDesigns.size(), 12u) << "the golden magnitudes " << kBiquadGoldenMagnitudes;
  bool kinds[9] = {};
  for (const TBiquadGoldenDesign& design : golden.mDesigns) {
    SCOPED_TRACE(design.mKind);
    ASSERT_EQ(design.mMagnitudes.size(), golden.mProbes.size());
    // The flags cover indices 0 to 8, so a golden row must not name a higher kind.
    kinds[design.mKind] = true;
    TRbjBiquad biquad;
    biquad.SetParameters(design.mKind, design.mFrequency, golden.mRate, design.mQ, design.mGain);
    for (std::size_t i = 0; i < golden.mProbes.size(); ++i) {
      // The closed-form magnitude cancels in a deep stop band: absolute 1e-7 there.
      EXPECT_NEAR(biquad.MagnitudeAt(golden.mProbes[i]), design.mMagnitudes[i], 1e-7 + 1e-9 * design.mMagnitudes[i])
          << golden.mProbes[i] << " Hz";
    }
  }
  for (bool kind : kinds) {
    EXPECT_TRUE(kind);
  }
}

TEST(RbjBiquadTest, PeaksAndShelvesHaveTheirGain) {
  struct TBiquadGainCase {
    uint32_t mKind;
    double mFrequency;
    double mGain;
    double mProbe;
    double mTolerance;
  };
  // Kind 6 has its full gain at its own frequency and is probed there to 1e-12. Kinds 7 and 8 only
  // approach theirs, far below and far above the corner, and get looser bounds.
  const TBiquadGainCase cases[] = {
      {6, 1000.0, 9.0, 1000.0, 1e-12}, {6, 3000.0, -15.0, 3000.0, 1e-12}, {7, 200.0, 6.0, 10.0, 1e-3},
      {7, 200.0, -12.0, 10.0, 1e-3},   {8, 5000.0, 6.0, 20000.0, 2e-2},   {8, 5000.0, -12.0, 20000.0, 2e-3},
  };
  for (const TBiquadGainCase& c : cases) {
    TRbjBiquad biquad;
    biquad.SetParameters(c.mKind, c.mFrequency, 48000.0, 0.707, c.mGain);
    // Decibels to amplitude: 6 dB is 10^(6/20), about 1.995. Dividing by it makes the tolerance
    // relative.
    const double expected = std::pow(10.0, c.mGain / 20.0);
    EXPECT_NEAR(biquad.MagnitudeAt(c.mProbe) / expected, 1.0, c.mTolerance) << c.mKind << " " << c.mGain;
  }
}

TEST(RbjBiquadTest, FrequencyAndQAreLimited) {
  struct TBiquadLimitCase {
    uint32_t mKind;
    double mFrequency;
    double mQ;
    double mDesignFrequency;
    double mDesignQ;
  };
  // At 48000 Hz the frequency is held to 4.8 .. 21600 Hz. The lower limit of Q depends on the
  // kind: 0.0001 in the rows of kinds 2 and 5, 0.04 in those of kinds 6 and 8.
  const TBiquadLimitCase cases[] = {
      {0, 30000.0, 0.707, 0.45 * 48000.0, 0.707}, {1, 0.0, 0.707, 0.0001 * 48000.0, 0.707},
      {2, 1000.0, 0.0, 1000.0, 0.0001},           {5, -10.0, -1.0, 0.0001 * 48000.0, 0.0001},
      {6, 1000.0, 0.0, 1000.0, 0.04},             {8, 25000.0, 0.01, 0.45 * 48000.0, 0.04},
  };
  for (const TBiquadLimitCase& c : cases) {
    SCOPED_TRACE(c.mKind);
    TRbjBiquad limited;
    TRbjBiquad reference;
    limited.SetParameters(c.mKind, c.mFrequency, 48000.0, c.mQ, 6.0);
    reference.SetParameters(c.mKind, c.mDesignFrequency, 48000.0, c.mDesignQ, 6.0);
    EXPECT_EQ(limited.mB0, reference.mB0);
    EXPECT_EQ(limited.mB1, reference.mB1);
    EXPECT_EQ(limited.mB2, reference.mB2);
    EXPECT_EQ(limited.mA1, reference.mA1);
    EXPECT_EQ(limited.mA2, reference.mA2);
    EXPECT_EQ(limited.mA0, reference.mA0);
    EXPECT_EQ(limited.mFrequency, c.mFrequency);
    // The two probes differ, 30000 Hz against 21600 Hz in the first row, yet must give one answer.
    EXPECT_EQ(limited.MagnitudeAt(c.mFrequency), reference.MagnitudeAt(c.mDesignFrequency));
  }
}

TEST(RbjBiquadTest, FlatGainPassesAndUnknownKindsAreSilent) {
  const std::vector<float> noise = DspTestNoise(512, 7u);
  for (uint32_t kind : {6u, 7u, 8u, 9u, 1000u}) {
    SCOPED_TRACE(kind);
    TRbjBiquad biquad;
    biquad.SetParameters(kind, 1500.0, 44100.0, 0.9, 0.0);
    std::vector<float> left = noise, right = noise;
    {
      AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      biquad.ProcessStereo(left.data(), right.data(), static_cast<int>(left.size()));
      // 1600 Hz differs from the 1500 Hz set before, so this call has to design anew and the
      // allocation check covers that work too.
      biquad.SetParameters(kind, 1600.0, 44100.0, 0.9, 0.0);
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
    }
    if (kind <= 8) {
      for (std::size_t i = 0; i < noise.size(); ++i) {
        ASSERT_NEAR(left[i], noise[i], 1e-6f) << i;
        ASSERT_NEAR(right[i], noise[i], 1e-6f) << i;
      }
      EXPECT_NEAR(biquad.MagnitudeAt(700.0), 1.0, 1e-12);
    } else {
      EXPECT_EQ(left, std::vector<float>(noise.size(), 0.0f));
      EXPECT_EQ(right, std::vector<float>(noise.size(), 0.0f));
      EXPECT_EQ(biquad.MagnitudeAt(700.0), 0.0);
      EXPECT_EQ(biquad.mA0, 0.0);
    }
  }
}

TEST(RbjBiquadTest, IdenticalSetUpsComputeOnceAndEveryInputCounts) {
  TRbjBiquad biquad;
  biquad.SetParameters(0, 1000.0, 44100.0, 0.707, 0.0);
  const double designed = biquad.mB0;
  // A marker in a coefficient survives an identical set-up and goes with any change.
  biquad.mB0 = 123.0;
  biquad.SetParameters(0, 1000.0, 44100.0, 0.707, 0.0);
  EXPECT_EQ(biquad.mB0, 123.0);
  // Only the gain changes. Kind 0 doesn't depend on it, so the new design gives the first mB0
  // again and wipes the marker.
  biquad.SetParameters(0, 1000.0, 44100.0, 0.707, 3.0);
  EXPECT_EQ(biquad.mB0, designed);
  EXPECT_EQ(biquad.mGain, 3.0);
  biquad.mB0 = 123.0;
  biquad.SetParameters(0, 1000.0, 48000.0, 0.707, 3.0);
  EXPECT_NE(biquad.mB0, 123.0);
}

TEST(RbjBiquadTest, TheMagnitudeAgreesWithTheMeasuredGainAndSetUpKeepsTheState) {
  struct TBiquadMeasureCase {
    uint32_t mKind;
    double mProbe;
  };
  // Each probe has a whole number of frames per period, as MeasuredBiquadGain needs: 9600 Hz gives
  // 5 frames, 240 Hz gives 200.
  const TBiquadMeasureCase cases[] = {{0, 480.0}, {0, 4800.0}, {1, 480.0}, {2, 1200.0}, {4, 2400.0}, {6, 1600.0},
                                      {7, 240.0}, {8, 9600.0}};
  for (const TBiquadMeasureCase& c : cases) {
    TRbjBiquad biquad;
    biquad.SetParameters(c.mKind, 2000.0, 48000.0, 1.3, 7.5);
    EXPECT_NEAR(MeasuredBiquadGain(biquad, c.mProbe, 48000.0), biquad.MagnitudeAt(c.mProbe), 1e-4)
        << c.mKind << " " << c.mProbe;
    // The measurement has just run audio through the section, so this is the memory of a sounding
    // filter. A new frequency must carry it over unchanged.
    const TRbjBiquad::TChannel state = biquad.mState[1];
    biquad.SetParameters(c.mKind, 3000.0, 48000.0, 1.3, 7.5);
    EXPECT_EQ(biquad.mState[1].mZ1, state.mZ1);
    EXPECT_EQ(biquad.mState[1].mZ2, state.mZ2);
    biquad.Reset();
    EXPECT_EQ(biquad.mState[0].mZ1, 0.0);
    EXPECT_EQ(biquad.mState[1].mZ2, 0.0);
  }
}

}  // namespace
