// The multi-band filter engine of the EQ devices: the amplitude approximation, the three band
// kinds against the cookbook designs (SciPy's freqz of the same coefficients), their limits,
// and the engine's skipping, gliding and settling.

#include "devices/eq/MultiBandFilter.h"
#include "dsp/audio/RampRateFactor.h"
#include "tests/base/GoldenFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stands for one of three biquad classes in the tables of cases: NewBand turns a kind into an
// object, and BandKindsFollowTheirPositions turns an engine's band back into a kind.
enum TBandKind : int { kLowShelf, kPeak, kHighShelf };

TPtr<TMultiBandFilter::TBiquad> NewBand(TBandKind kind) {
  switch (kind) {
    case kLowShelf:
      return TPtr<TMultiBandFilter::TBiquad>(new TMultiBandFilter::TLowShelfBiquad());
    case kHighShelf:
      return TPtr<TMultiBandFilter::TBiquad>(new TMultiBandFilter::THighShelfBiquad());
    // Leaves the switch for the shared return, so the function also returns a band for a value
    // that matches no case.
    case kPeak:
      break;
  }
  return TPtr<TMultiBandFilter::TBiquad>(new TMultiBandFilter::TBandBiquad());
}

TPtr<TMultiBandFilter::TBiquad> BandWith(TBandKind kind, float frequency, float gain, float bandwidth, float rate) {
  // The band is fresh and gets a single SetParameters call, so its coefficients owe nothing to
  // earlier settings. That makes it usable as the reference for a band that was limited or
  // retuned.
  TPtr<TMultiBandFilter::TBiquad> band = NewBand(kind);
  band->SetParameters(frequency, gain, bandwidth, rate);
  return band;
}

// Compares with == and no tolerance: both bands run the same design code, so inputs that are
// limited to the same values must give identical numbers. A NaN coefficient makes the result
// false, even for a band compared with itself.
bool SameCoefficients(const TMultiBandFilter::TBiquad& a, const TMultiBandFilter::TBiquad& b) {
  return a.mFeedback1 == b.mFeedback1 && a.mFeedback2 == b.mFeedback2 && a.mFeedforward0 == b.mFeedforward0 &&
         a.mFeedforward1 == b.mFeedforward1 && a.mFeedforward2 == b.mFeedforward2;
}

// Pairs by index with kFiveBandwidths: band 2 is 4000 Hz with a width of 4.
constexpr float kFiveFrequencies[] = {100.0f, 1000.0f, 4000.0f, 8000.0f, 12000.0f};
constexpr float kFiveBandwidths[] = {1.0f, 4.0f, 4.0f, 4.0f, 1.0f};

std::vector<float> MultiBandNoise(int count) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  uint32_t seed = 12345;
  for (float& sample : samples) {
    // Unsigned arithmetic wraps without undefined behaviour, and the fixed seed makes each call
    // return the same sequence; a longer call only continues a shorter one.
    seed = seed * 1103515245u + 12345u;
    // The shift leaves 24 bits, so the cast to int cannot turn negative and the remainder is 0 to
    // 19999. Samples are whole numbers from -10000 to 9999.
    sample = static_cast<float>(static_cast<int>(seed >> 8) % 20000 - 10000);
  }
  return samples;
}

class MultiBandFilterTest : public ::testing::Test {
protected:
  // The factor is set through a free function and not per engine, so it outlives a test. Setting
  // it on both sides keeps a test independent of what ran before it.
  void SetUp() override { SetRampRateFactor(1.0f); }
  void TearDown() override { SetRampRateFactor(1.0f); }
};

TEST_F(MultiBandFilterTest, TheAmplitudeApproximationHitsItsKnownValues) {
  struct TAmplitudeCase {
    float mGain;
    double mAmplitude;
  };
  // The amplitudes lie near 10^(gain/40), the square root of the linear gain: 20 dB gives 3.16217
  // where the square root of 10 is 3.16228.
  const TAmplitudeCase cases[] = {
      {6.0f, 1.4125442504882812}, {-6.0f, 0.7079544067382812}, {20.0f, 3.16217041015625}, {0.0f, 1.0}};
  for (const TAmplitudeCase& c : cases) {
    // Widening a float to double is exact, so this pins the approximation to the bit; a more
    // accurate formula would fail here too.
    EXPECT_EQ(static_cast<double>(MultiBandFilterAmplitude(c.mGain)), c.mAmplitude) << c.mGain;
  }
  EXPECT_EQ(MultiBandFilterAmplitude(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST_F(MultiBandFilterTest, BandsHaveTheCookbookResponses) {
  const auto peak = BandWith(kPeak, 1000.0f, 6.0f, 1.0f, 44100.0f);
  // The feedback coefficients carry the opposite sign of the cookbook's a1 and a2, because the
  // filter adds them. A peak has a1 equal to b1, hence mFeedback1 is the negated mFeedforward1.
  EXPECT_NEAR(peak->mFeedback1, 1.9115576, 1e-7);
  EXPECT_NEAR(peak->mFeedback2, -0.9311248, 1e-7);
  EXPECT_NEAR(peak->mFeedforward0, 1.0342751, 1e-7);
  EXPECT_NEAR(peak->mFeedforward1, -1.9115576, 1e-7);
  EXPECT_NEAR(peak->mFeedforward2, 0.8968496, 1e-7);

  struct TResponseCase {
    const char* mName;
    TBandKind mKind;
    float mFrequency;
    float mGain;
    float mProbe;
    float mMagnitude;
  };
  // A full boost reads as the square of the amplitude, 1.4125443 * 1.4125443 = 1.9952813, while a
  // shelf at its corner frequency has the amplitude itself, half the gain in dB.
  const TResponseCase cases[] = {
      {"peak at its centre", kPeak, 1000.0f, 6.0f, 1000.0f, 1.9952813f},
      {"low shelf below", kLowShelf, 100.0f, 6.0f, 0.0f, 1.9952813f},
      {"low shelf at its corner", kLowShelf, 100.0f, 6.0f, 100.0f, 1.4125443f},
      {"low shelf far above", kLowShelf, 100.0f, 6.0f, 20000.0f, 1.0f},
      {"high shelf below", kHighShelf, 10000.0f, -6.0f, 0.0f, 1.0f},
      {"high shelf at its corner", kHighShelf, 10000.0f, -6.0f, 10000.0f, 0.7079544f},
  };
  for (const TResponseCase& c : cases) {
    const auto band = BandWith(c.mKind, c.mFrequency, c.mGain, 1.0f, 44100.0f);
    EXPECT_NEAR(band->Magnitude(c.mProbe), c.mMagnitude, 2e-4f) << c.mName;
  }
}

TEST_F(MultiBandFilterTest, MagnitudesEqualSciPysFreqzOfTheSameDesigns) {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  if (IsUpdatingGoldenFiles()) {
    const std::string command = "/usr/bin/python3 " + directory + "multiband-filter-magnitudes.py > " + directory +
                                "multiband-filter-magnitudes.txt";
    // The shell empties the target before the script starts, so a failed script leaves no usable
    // table. The assertion stops the test before it reads one.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(directory + "multiband-filter-magnitudes.txt");
  ASSERT_TRUE(in) << "missing multiband-filter-magnitudes.txt (LUMBO_UPDATE_GOLDEN_FILES=1 writes it)";
  TPtr<TMultiBandFilter::TBiquad> band;
  int bands = 0;
  int probes = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // With a start position of 0, rfind matches only at the beginning of the line. A "band" line
    // builds the filter that the probe lines after it are measured against, up to the next "band"
    // line.
    if (line.rfind("band ", 0) == 0) {
      std::string word;
      std::string kind;
      float frequency = 0.0f;
      float gain = 0.0f;
      float bandwidth = 0.0f;
      float rate = 0.0f;
      fields >> word >> kind >> frequency >> gain >> bandwidth >> rate;
      band = BandWith(kind == "low" ? kLowShelf : kind == "high" ? kHighShelf : kPeak, frequency, gain, bandwidth,
                      rate);
      ++bands;
      continue;
    }
    double frequency = 0.0;
    double magnitude = 0.0;
    fields >> frequency >> magnitude;
    // A probe line ahead of the first "band" line would dereference a null band below.
    ASSERT_TRUE(band);
    // The tolerance is absolute up to a magnitude of 1 and relative above it: a magnitude of 4 may
    // miss by 4e-6.
    EXPECT_NEAR(band->Magnitude(static_cast<float>(frequency)), magnitude, 1e-6 * std::max(1.0, magnitude))
        << line << " (band " << bands << ")";
    ++probes;
  }
  // An empty or shortened table would pass the loop without comparing much, so the counts are
  // checked as well.
  EXPECT_EQ(bands, 7);
  EXPECT_EQ(probes, 7 * 200);
}

TEST_F(MultiBandFilterTest, FrequenciesAndBandwidthsKeepToTheirLimits) {
  struct TLimitCase {
    const char* mName;
    TBandKind mKind;
    float mValue;
    float mActsAs;
    bool mFrequency;
    float mRate;
  };
  // A band set to mValue must get the coefficients of one set to mActsAs; mFrequency tells whether
  // the two are frequencies or bandwidths. The least bandwidth shrinks as the rate grows: 0.01 *
  // 44100 / 96000 = 0.00459375.
  const TLimitCase cases[] = {
      {"above fs/2 - 1", kPeak, 30000.0f, 22049.0f, true, 44100.0f},
      {"below 1 Hz", kLowShelf, 0.25f, 1.0f, true, 44100.0f},
      {"narrow peak at 44.1 kHz", kPeak, 0.0001f, 0.01f, false, 44100.0f},
      {"narrow peak at 96 kHz", kPeak, 0.0001f, 0.00459375f, false, 96000.0f},
  };
  for (const TLimitCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const float bandwidth = c.mKind == kPeak ? 1.0f : 0.7f;
    const auto limited = c.mFrequency ? BandWith(c.mKind, c.mValue, 6.0f, bandwidth, c.mRate)
                                      : BandWith(c.mKind, 1000.0f, 6.0f, c.mValue, c.mRate);
    const auto reference = c.mFrequency ? BandWith(c.mKind, c.mActsAs, 6.0f, bandwidth, c.mRate)
                                        : BandWith(c.mKind, 1000.0f, 6.0f, c.mActsAs, c.mRate);
    EXPECT_TRUE(SameCoefficients(*limited, *reference));
  }
  // The magnitude reads frequencies down to 0 Hz, not 1.
  const auto shelf = BandWith(kHighShelf, 10.0f, 12.0f, 1.0f, 44100.0f);
  EXPECT_EQ(shelf->Magnitude(-5.0f), shelf->Magnitude(0.0f));
  // The corner at 10 Hz keeps the response moving between 0 and 1 Hz. With a corner far higher the
  // two values would nearly coincide and the check would say little.
  EXPECT_NE(shelf->Magnitude(0.0f), shelf->Magnitude(1.0f));
  // Steep shelves stay finite.
  for (const float gain : {20.0f, -20.0f}) {
    for (const TBandKind kind : {kLowShelf, kHighShelf}) {
      const auto steep = BandWith(kind, 1000.0f, gain, 1.0f, 44100.0f);
      EXPECT_TRUE(std::isfinite(steep->mFeedback1) && std::isfinite(steep->mFeedback2) &&
                  std::isfinite(steep->mFeedforward0) && std::isfinite(steep->mFeedforward2))
          << gain;
    }
  }
}

TEST_F(MultiBandFilterTest, NaNValuesNeverRecomputeABand) {
  const auto band = BandWith(kPeak, 1000.0f, 6.0f, 1.0f, 44100.0f);
  const auto before = BandWith(kPeak, 1000.0f, 6.0f, 1.0f, 44100.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  band->SetParameters(nan, 6.0f, 1.0f, 44100.0f);
  // The valid new frequency beside the NaN must not be stored either: a NaN in one argument drops
  // the whole call.
  band->SetParameters(2000.0f, nan, 1.0f, 44100.0f);
  band->SetParameters(1000.0f, 6.0f, nan, 44100.0f);
  EXPECT_TRUE(SameCoefficients(*band, *before));
  EXPECT_EQ(band->mFrequency, 1000.0f);
}

// A low shelf that counts its coefficient updates.
class TCountingShelfBiquad : public TMultiBandFilter::TLowShelfBiquad {
public:
  int mUpdates = 0;

protected:
  void CalculateCoefficients(float frequency, float gain, float bandwidth, float sampleRate) override {
    // Counts, then forwards to the base class, so the coefficients stay those of a plain low shelf
    // and the magnitude checks can use the same object.
    ++mUpdates;
    TLowShelfBiquad::CalculateCoefficients(frequency, gain, bandwidth, sampleRate);
  }
};

// |N(e^jw)| / |D(e^jw)| of the section's own coefficients, written out with sines and cosines.
double IndependentBandMagnitude(const TMultiBandFilter::TBiquad& band, double frequency) {
  const double w = 2.0 * M_PI * frequency / band.mSampleRate;
  const double nRe = band.mFeedforward0 + band.mFeedforward1 * std::cos(w) + band.mFeedforward2 * std::cos(2.0 * w);
  const double nIm = -band.mFeedforward1 * std::sin(w) - band.mFeedforward2 * std::sin(2.0 * w);
  // The feedback terms are subtracted because the denominator is 1 - f1*z^-1 - f2*z^-2. With z^-1
  // = cos(w) - j*sin(w) the two minus signs cancel in the imaginary part below.
  const double dRe = 1.0 - band.mFeedback1 * std::cos(w) - band.mFeedback2 * std::cos(2.0 * w);
  const double dIm = band.mFeedback1 * std::sin(w) + band.mFeedback2 * std::sin(2.0 * w);
  return std::sqrt((nRe * nRe + nIm * nIm) / (dRe * dRe + dIm * dIm));
}

TEST_F(MultiBandFilterTest, RetuningRecomputesOnlyOnAChangeAndMagnitudesFollowTheCoefficients) {
  TCountingShelfBiquad shelf;
  shelf.SetParameters(200.0f, 6.0f, 0.7f, 44100.0f);
  ASSERT_EQ(shelf.mUpdates, 1);
  struct TRetuneCase {
    const char* mName;
    float mFrequency, mGain, mWidth, mRate;
    int mUpdates;
  };
  // Each row is measured against the values the row before it left behind, so the order matters:
  // "the same again" expects no update only because 48000 was just set.
  const TRetuneCase retunes[] = {
      {"the stored values", 200.0f, 6.0f, 0.7f, 44100.0f, 0},
      {"the rate alone", 200.0f, 6.0f, 0.7f, 48000.0f, 1},
      {"the same again", 200.0f, 6.0f, 0.7f, 48000.0f, 0},
      {"the gain alone", 200.0f, 3.0f, 0.7f, 48000.0f, 1},
      {"the width alone", 200.0f, 3.0f, 0.5f, 48000.0f, 1},
      {"the frequency alone", 250.0f, 3.0f, 0.5f, 48000.0f, 1},
  };
  for (const TRetuneCase& c : retunes) {
    SCOPED_TRACE(c.mName);
    const int before = shelf.mUpdates;
    shelf.SetParameters(c.mFrequency, c.mGain, c.mWidth, c.mRate);
    EXPECT_EQ(shelf.mUpdates - before, c.mUpdates);
    EXPECT_EQ(shelf.mSampleRate, c.mRate);
  }

  // Probes outside 0 .. fs/2 - 1 read its ends.
  EXPECT_EQ(shelf.Magnitude(30000.0f), shelf.Magnitude(23999.0f));
  EXPECT_EQ(shelf.Magnitude(24000.0f), shelf.Magnitude(23999.0f));
  EXPECT_EQ(shelf.Magnitude(-5.0f), shelf.Magnitude(0.0f));

  // b0 = 1 and nothing else: 1 at every frequency, the ends included.
  TCountingShelfBiquad identity;
  // SetParameters is not called on this band, so the exact 1 below also needs the other four
  // coefficients to start at 0.
  identity.mFeedforward0 = 1.0;
  for (const float probe : {-5.0f, 0.0f, 20.0f, 1000.0f, 22049.0f, 40000.0f}) {
    EXPECT_EQ(identity.Magnitude(probe), 1.0f) << probe;
  }

  struct TSectionCase {
    const char* mName;
    TBandKind mKind;
    float mFrequency, mGain, mWidth, mRate;
  };
  const TSectionCase sections[] = {
      {"low shelf", kLowShelf, 120.0f, 9.0f, 0.8f, 44100.0f},
      {"band", kPeak, 2500.0f, -7.5f, 1.5f, 48000.0f},
      {"high shelf", kHighShelf, 9000.0f, 4.0f, 1.0f, 96000.0f},
  };
  for (const TSectionCase& c : sections) {
    SCOPED_TRACE(c.mName);
    const auto band = BandWith(c.mKind, c.mFrequency, c.mGain, c.mWidth, c.mRate);
    // The last probe is the upper end for the section's own rate, for example 47999 Hz at 96000.
    for (const double probe : {0.0, 31.5, 440.0, 1000.0, 5555.0, 12000.0, c.mRate / 2.0 - 1.0}) {
      const double expected = IndependentBandMagnitude(*band, probe);
      EXPECT_NEAR(band->Magnitude(static_cast<float>(probe)), expected, 1e-6 * std::max(1.0, expected)) << probe;
    }
  }
}

TEST_F(MultiBandFilterTest, BandKindsFollowTheirPositions) {
  struct TCountCase {
    int mCount;
    std::vector<TBandKind> mKinds;
  };
  // The last band is a high shelf, the first a low shelf and those between are peaks. A single
  // band is both first and last, and there the high shelf wins.
  const TCountCase cases[] = {
      {1, {kHighShelf}}, {2, {kLowShelf, kHighShelf}}, {5, {kLowShelf, kPeak, kPeak, kPeak, kHighShelf}}};
  const float frequencies[] = {100.0f, 1000.0f, 4000.0f, 8000.0f, 12000.0f};
  for (const TCountCase& c : cases) {
    const TPtr<TMultiBandFilter> engine(new TMultiBandFilter(frequencies, kFiveBandwidths, c.mCount, 44100));
    ASSERT_EQ(engine->BandCount(), c.mCount);
    for (int i = 0; i < c.mCount; ++i) {
      TMultiBandFilter::TBiquad* band = &engine->Band(i);
      const TBandKind kind = dynamic_cast<TMultiBandFilter::TLowShelfBiquad*>(band)    ? kLowShelf
                             : dynamic_cast<TMultiBandFilter::THighShelfBiquad*>(band) ? kHighShelf
                                                                                       : kPeak;
      EXPECT_EQ(kind, c.mKinds[static_cast<std::size_t>(i)]) << c.mCount << " bands, band " << i;
    }
  }
}

TEST_F(MultiBandFilterTest, AFlatEngineLeavesSamplesUntouched) {
  const TPtr<TMultiBandFilter> engine(new TMultiBandFilter(kFiveFrequencies, kFiveBandwidths, 5, 44100));
  const float zeros[5] = {};
  engine->SetGains(zeros);
  const std::vector<float> input = MultiBandNoise(512);
  std::vector<float> samples = input;
  engine->Process(samples.data(), 512);
  // The samples are compared exactly, and the active count of 0 shows that the flat bands were
  // skipped and not run at unity gain.
  EXPECT_EQ(samples, input);
  EXPECT_EQ(engine->ActiveBandCount(), 0);
}

TEST_F(MultiBandFilterTest, ANewEngineGlidesUpAndAFlattenedBandDropsOutKeepingItsState) {
  const TPtr<TMultiBandFilter> engine(new TMultiBandFilter(kFiveFrequencies, kFiveBandwidths, 5, 44100));
  const float gains[5] = {0.0f, 0.0f, 6.0f, 0.0f, 0.0f};
  engine->SetGains(gains);
  // SetGains moves only the target; the current gain waits for Process.
  EXPECT_EQ(engine->GainRamp(2).mCurrent, 0.0f);
  std::vector<float> samples = MultiBandNoise(2048);
  engine->Process(samples.data(), 1);
  // One sample takes one step of the glide, a 32nd of the way: 6 / 32 = 0.1875 dB.
  EXPECT_FLOAT_EQ(engine->GainRamp(2).mCurrent, 6.0f / 32.0f);
  EXPECT_EQ(engine->ActiveBandCount(), 1);
  // Continues the same stream at sample 1, long enough for the glide to end.
  engine->Process(samples.data() + 1, 2047);
  EXPECT_FALSE(engine->GainRamp(2).IsRamping());
  EXPECT_NEAR(engine->GainRamp(2).mCurrent, 6.0f, 1e-4f);

  // Back to 0 dB: the band filters while it glides down, then drops out with its state.
  const float flat[5] = {};
  engine->SetGains(flat);
  std::vector<float> more = MultiBandNoise(4096);
  const std::vector<float> input = more;
  engine->Process(more.data(), 4096);
  EXPECT_NE(more, input);
  ASSERT_FALSE(engine->GainRamp(2).IsRamping());
  const double state1 = engine->Band(2).mState1;
  const double state2 = engine->Band(2).mState2;
  // The band still filtered in the block in which its glide ended, so it takes another call to see
  // it skipped. Unchanged states afterwards prove that it was neither run nor cleared.
  std::vector<float> after = MultiBandNoise(64);
  const std::vector<float> afterInput = after;
  engine->Process(after.data(), 64);
  EXPECT_EQ(engine->ActiveBandCount(), 0);
  EXPECT_EQ(after, afterInput);
  EXPECT_EQ(engine->Band(2).mState1, state1);
  EXPECT_EQ(engine->Band(2).mState2, state2);
}

TEST_F(MultiBandFilterTest, ClearedAndSnappedEnginesRunSettledAtOnce) {
  const TPtr<TMultiBandFilter> engine(new TMultiBandFilter(kFiveFrequencies, kFiveBandwidths, 5, 48000));
  const float gains[5] = {-3.0f, 0.0f, 6.0f, 0.0f, 2.0f};
  engine->SetGains(gains);
  engine->ClearState();
  // Must follow SetGains, since it takes over the targets set there. Without it the first samples
  // would be filtered with gains still on their way.
  engine->SnapToTargets();
  std::vector<float> samples = MultiBandNoise(256);
  const std::vector<float> input = samples;
  engine->Process(samples.data(), 256);
  EXPECT_EQ(engine->GainRamp(0).mCurrent, -3.0f);
  EXPECT_EQ(engine->ActiveBandCount(), 3);
  // The same bands by hand, sample by sample, with the targets' coefficients.
  TPtr<TMultiBandFilter::TBiquad> bands[] = {BandWith(kLowShelf, 100.0f, -3.0f, 1.0f, 48000.0f),
                                             BandWith(kPeak, 4000.0f, 6.0f, 4.0f, 48000.0f),
                                             BandWith(kHighShelf, 12000.0f, 2.0f, 1.0f, 48000.0f)};
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Scaling by a power of two rounds nothing here, so the results can be compared exactly.
    double x = input[i] / 65536.0;
    for (const auto& band : bands) {
      // The bands run in series from low to high. Another order would round differently and could
      // break the exact match.
      x = band->Filter(x);
    }
    ASSERT_EQ(samples[i], static_cast<float>(x * 65536.0)) << i;
  }
}

}  // namespace
