#include "dsp/analysis/OnsetDetector.h"
#include "dsp/analysis/OnsetAnalyzer.h"

#include "tests/base/GoldenFiles.h"
#include "tests/dsp/DspTestSignals.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kOnsetTestRate = 44100.0f;
constexpr int32_t kOnsetFunctionCount = 7;

// A frame of `bins` bins, all of one magnitude and phase.
TSpectrumFrame UniformFrame(uint64_t bins, float magnitude, float phase) {
  TSpectrumFrame frame;
  frame.mBins.assign(bins, TSpectrumBin{magnitude, phase});
  return frame;
}

// The transform of the Hann-windowed frame, directly and in double precision.
std::vector<std::complex<double>> WindowedDft(const std::vector<float>& samples) {
  const std::size_t n = samples.size();
  const double pi = 3.14159265358979323846;
  std::vector<std::complex<double>> bins(n / 2);
  for (std::size_t k = 0; k < bins.size(); ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      const double window = (1.0 - std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n - 1))) / 2.0;
      const double angle = -2.0 * pi * static_cast<double>(k * i % n) / static_cast<double>(n);
      bins[k] += static_cast<double>(samples[i]) * window * std::polar(1.0, angle);
    }
  }
  return bins;
}

// Magnitudes stay below the whitening floor of 0.1 on a first frame, so each comes out divided
// by exactly 0.1 and the transform can be checked through the whitening.
TEST(OnsetSpectrumAnalyzerTest, MagnitudesAndPhasesAreThoseOfTheWindowedTransform) {
  constexpr uint64_t kFrame = 64;
  std::vector<float> samples = DspTestNoise(static_cast<int>(kFrame), 7u, 0.002f);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] += 0.001f * static_cast<float>(std::sin(0.7 * static_cast<double>(i)));
  }
  TOnsetSpectrumAnalyzer analyzer(kOnsetTestRate, kFrame, kFrame, 0.5f);
  ASSERT_EQ(analyzer.Window().size(), kFrame);
  EXPECT_EQ(analyzer.Window().front(), 0.0f);
  EXPECT_EQ(analyzer.Window().back(), 0.0f);
  EXPECT_FLOAT_EQ(analyzer.Window()[kFrame / 2], 0.5f * (1.0f - std::cos(6.2831853f * 32.0f / 63.0f)));

  const TSpectrumFrame& frame = analyzer.AnalyzeFrame(samples.data());
  const std::vector<std::complex<double>> reference = WindowedDft(samples);
  ASSERT_EQ(frame.mBins.size(), kFrame / 2 - 1);
  double largest = 0.0;
  for (const std::complex<double>& bin : reference) {
    ASSERT_LT(std::abs(bin), 0.099);
    largest = std::max(largest, std::abs(bin));
  }
  EXPECT_NEAR(frame.mFirstReal * 0.1, reference[0].real(), 1e-5 * std::abs(reference[0]));
  EXPECT_NEAR(frame.mFirstImag * 0.1, 0.0, 1e-6 * largest);
  for (std::size_t k = 0; k < frame.mBins.size(); ++k) {
    SCOPED_TRACE(k);
    const double magnitude = std::abs(reference[k]);
    // Bins far below the frame's largest carry the transform's rounding of the largest.
    const double tolerance = 1e-5 * std::max(magnitude, 0.05 * largest);
    EXPECT_NEAR(frame.mBins[k].mMagnitude * 0.1, magnitude, tolerance);
    EXPECT_NEAR(frame.mBins[k].mPhase, std::arg(reference[k]), tolerance / magnitude);
  }
}

TEST(OnsetSpectrumAnalyzerTest, PeaksWhitenTheSpectrum) {
  constexpr uint64_t kFrame = 256;
  // With no relax time every peak is the current magnitude: each magnitude of at least the
  // floor becomes 1, smaller ones are divided by the floor.
  std::vector<float> samples(kFrame);
  for (std::size_t i = 0; i < kFrame; ++i) {
    samples[i] = 0.02f * static_cast<float>(std::sin(0.3 * static_cast<double>(i))) + (i == 100 ? 0.05f : 0.0f);
  }
  const std::vector<std::complex<double>> reference = WindowedDft(samples);
  TOnsetSpectrumAnalyzer relaxed(kOnsetTestRate, kFrame, kFrame, 0.0f);
  EXPECT_EQ(relaxed.PeakDecay(), 0.0f);
  for (int pass = 0; pass < 2; ++pass) {
    const TSpectrumFrame& frame = relaxed.AnalyzeFrame(samples.data());
    int above = 0;
    int below = 0;
    for (std::size_t k = 0; k < frame.mBins.size(); ++k) {
      const double magnitude = std::abs(reference[k]);
      if (magnitude > 0.1001) {
        EXPECT_EQ(frame.mBins[k].mMagnitude, 1.0f) << k;
        ++above;
      } else if (magnitude < 0.0999) {
        EXPECT_NEAR(frame.mBins[k].mMagnitude, magnitude / 0.1, 1e-4) << k;
        ++below;
      }
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
  }

  // A peak relaxes by a factor of ten over the relax time: after a loud frame, four frames of
  // one relax time bring the distance between peak and magnitude down to a tenth.
  const float relaxTime = 4.0f * static_cast<float>(kFrame) / kOnsetTestRate;
  TOnsetSpectrumAnalyzer analyzer(kOnsetTestRate, kFrame, kFrame, relaxTime);
  EXPECT_NEAR(analyzer.PeakDecay(), std::pow(0.1, 0.25), 1e-6);
  std::vector<float> loud(samples);
  for (float& x : loud) {
    x *= 1000.0f;
  }
  constexpr std::size_t kBin = 12;
  const double quiet = std::abs(reference[kBin]);
  ASSERT_GT(quiet, 0.5);
  EXPECT_EQ(analyzer.AnalyzeFrame(loud.data()).mBins[kBin].mMagnitude, 1.0f);
  float whitened = 0.0f;
  for (int frame = 0; frame < 4; ++frame) {
    whitened = analyzer.AnalyzeFrame(samples.data()).mBins[kBin].mMagnitude;
  }
  EXPECT_NEAR(whitened, quiet / (quiet + 0.1 * (1000.0 * quiet - quiet)), 1e-4);
}

// Silence (and denormals, which the analysis flushes) gives zeros everywhere; the detectors
// add nothing for bins at the floor but still move their per-bin state on.
TEST(OnsetDetectorTest, SilentFramesAddNothingButMoveTheStateOn) {
  constexpr uint64_t kFrame = 64;
  const std::vector<float> silence(kFrame, 0.0f);
  const std::vector<float> denormals(kFrame, 1e-40f);
  for (const std::vector<float>* input : {&silence, &denormals}) {
    TOnsetSpectrumAnalyzer analyzer(kOnsetTestRate, kFrame, kFrame, 0.1f);
    TOnsetDetector energy(0, kOnsetTestRate, kFrame, kFrame, 0.0f, 0.0f, 0.0f);
    const TSpectrumFrame& frame = analyzer.AnalyzeFrame(input->data());
    EXPECT_EQ(frame.mFirstReal, 0.0f);
    EXPECT_EQ(frame.mFirstImag, 0.0f);
    for (const TSpectrumBin& bin : frame.mBins) {
      EXPECT_EQ(bin.mMagnitude, 0.0f);
    }
    energy.ComputeDetectionValue(frame);
    EXPECT_EQ(energy.History()[0], 0.0f);
  }

  const uint64_t bins = kFrame / 2 - 1;
  const TSpectrumFrame quiet = UniformFrame(bins, 0.0f, 0.0f);
  struct TStateCase {
    int32_t mFunction;
    TSpectrumFrame mLast;
    // Per bin, the value of the frame after the silent one when the state moved on.
    double mPerBin;
  };
  const TStateCase cases[] = {
      // P = 0 after silence, so the distance is the new magnitude.
      {2, UniformFrame(bins, 2.0f, 0.5f), 2.0},
      {3, UniformFrame(bins, 2.0f, 0.5f), 2.0},
      // Phase 0 and step -0.5 after silence: 0.5 - 0 + 0.5.
      {4, UniformFrame(bins, 1.0f, 0.5f), 1.0},
      {5, UniformFrame(bins, 1.0f, 0.5f), 1.0},
      // P = 0 after silence: ln(1 + 1 / 0.01).
      {6, UniformFrame(bins, 1.0f, 0.5f), std::log(1.0 + static_cast<double>(1.0f / 0.01f))},
  };
  for (const TStateCase& c : cases) {
    SCOPED_TRACE(c.mFunction);
    TOnsetDetector detector(c.mFunction, kOnsetTestRate, kFrame, kFrame, 0.0f, 0.0f, 0.0f);
    detector.ComputeDetectionValue(UniformFrame(bins, 1.0f, 0.5f));
    detector.ComputeDetectionValue(quiet);
    EXPECT_EQ(detector.History()[0], 0.0f);
    detector.ComputeDetectionValue(c.mLast);
    EXPECT_FLOAT_EQ(detector.History()[0], static_cast<float>(c.mPerBin * static_cast<double>(bins)) * detector.Scale());
  }
}

TEST(OnsetDetectorTest, AnOnsetIsTheRiseOfTheExcessAboveTheThreshold) {
  constexpr uint64_t kFrame = 64;
  const uint64_t bins = kFrame / 2 - 1;
  // The energy of a uniform frame of magnitude m, as its detector stores it.
  const auto energyOf = [&](float magnitude) {
    TOnsetDetector probe(0, kOnsetTestRate, kFrame, kFrame, 0.0f, 0.0f, 0.0f);
    probe.ComputeDetectionValue(UniformFrame(bins, magnitude, 0.0f));
    return probe.History()[0];
  };
  const float first = energyOf(1.0f);
  // Median of three: the first frame's excess is its value, which is the threshold.
  TOnsetDetector detector(0, kOnsetTestRate, kFrame, kFrame, first, 0.0f, 0.0f);
  ASSERT_EQ(detector.MedianLength(), 3u);
  detector.ComputeDetectionValue(UniformFrame(bins, 1.0f, 0.0f));
  EXPECT_FALSE(detector.DetectOnset());
  EXPECT_EQ(detector.LastExcess(), first);
  // The previous excess is exactly at the threshold, which still allows an onset.
  detector.ComputeDetectionValue(UniformFrame(bins, 2.0f, 0.0f));
  EXPECT_TRUE(detector.DetectOnset());

  // Rising values without any minimum distance: never two onsets in a row.
  TOnsetDetector rising(0, kOnsetTestRate, kFrame, kFrame, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(rising.MinimumDistance(), 0);
  bool previous = false;
  int onsets = 0;
  for (int frame = 0; frame < 12; ++frame) {
    rising.ComputeDetectionValue(UniformFrame(bins, std::pow(3.0f, static_cast<float>(frame)), 0.0f));
    const bool onset = rising.DetectOnset();
    EXPECT_FALSE(onset && previous) << frame;
    onsets += onset ? 1 : 0;
    previous = onset;
  }
  EXPECT_GT(onsets, 0);

  // A minimum distance keeps that many frames after an onset quiet, onsets included.
  const float pulses[] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  struct TDistanceCase {
    float mFrames;
    const char* mDecisions;
  };
  for (const TDistanceCase& c : {TDistanceCase{0.0f, "x..x..x"}, {2.0f, "x..x..x"}, {3.0f, "x.....x"}}) {
    TOnsetDetector distant(0, kOnsetTestRate, kFrame, kFrame, 0.0f, 0.0f, c.mFrames * kFrame / kOnsetTestRate);
    EXPECT_EQ(distant.MinimumDistance(), static_cast<int64_t>(c.mFrames));
    std::string decisions;
    for (const float magnitude : pulses) {
      distant.ComputeDetectionValue(UniformFrame(bins, magnitude, 0.0f));
      decisions += distant.DetectOnset() ? 'x' : '.';
    }
    EXPECT_EQ(decisions, c.mDecisions) << c.mFrames;
  }
}

TEST(OnsetDetectorTest, MedianLengthAndDistanceComeFromSecondsAtTheFrameRate) {
  struct TLengthCase {
    const char* mName;
    float mSampleRate;
    uint64_t mHop;
    float mSeconds;
    uint64_t mLength;
  };
  const TLengthCase cases[] = {
      {"one frame becomes three", 44100.0f, 44100, 1.0f, 3},
      {"an even length", 4.0f, 1, 1.0f, 4},
      {"rounded", 100.0f, 10, 0.56f, 6},
      {"no number", 44100.0f, 1024, std::numeric_limits<float>::quiet_NaN(), 3},
      {"negative", 44100.0f, 1024, -5.0f, 3},
      {"capped", 44100.0f, 1, 1e9f, kLargestOnsetMedianLength},
      {"infinite", 44100.0f, 1, std::numeric_limits<float>::infinity(), kLargestOnsetMedianLength},
  };
  for (const TLengthCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TOnsetDetector detector(1, c.mSampleRate, 16, c.mHop, 0.0f, c.mSeconds, c.mSeconds);
    EXPECT_EQ(detector.MedianLength(), c.mLength);
    EXPECT_EQ(detector.History().size(), c.mLength);
    EXPECT_EQ(detector.MinimumDistance(), std::min<int64_t>(
                                              static_cast<int64_t>(OnsetFramesOfSeconds(c.mSampleRate, c.mSeconds, c.mHop, INT32_MAX)), INT32_MAX));
  }
  EXPECT_EQ(OnsetFramesOfSeconds(44100.0f, 1e9f, 1, INT32_MAX), static_cast<uint64_t>(INT32_MAX));
  EXPECT_EQ(OnsetFramesOfSeconds(44100.0f, std::numeric_limits<float>::quiet_NaN(), 1, INT32_MAX), 0u);

  // An even length takes the mean of the middle two: 1, 2, 4, 8 has the median 3.
  TOnsetDetector detector(0, 4.0f, 64, 1, 0.0f, 1.0f, 0.0f);
  float values[4] = {};
  for (int i = 0; i < 4; ++i) {
    TSpectrumFrame frame = UniformFrame(31, 0.0f, 0.0f);
    frame.mFirstReal = std::sqrt(static_cast<float>(1 << i) / detector.Scale());
    detector.ComputeDetectionValue(frame);
    values[i] = detector.History()[0];
    detector.DetectOnset();
  }
  EXPECT_FLOAT_EQ(values[3], 8.0f);
  EXPECT_FLOAT_EQ(detector.LastExcess(), values[3] - (values[1] + values[2]) * 0.5f);

  EXPECT_TRUE(IsValidOnsetFrameSize(4));
  EXPECT_TRUE(IsValidOnsetFrameSize(16384));
  EXPECT_FALSE(IsValidOnsetFrameSize(2));
  EXPECT_FALSE(IsValidOnsetFrameSize(1000));
  EXPECT_FALSE(IsValidOnsetFrameSize(uint64_t{1} << 40));
#ifdef NDEBUG
  EXPECT_EQ(ValidOnsetFrameSize(1000), 4u);
  EXPECT_EQ(ValidOnsetHopSize(0), 1u);
  const TOnsetSpectrumAnalyzer clamped(kOnsetTestRate, 1000, 0, 0.1f);
  EXPECT_EQ(clamped.FrameSize(), 4u);
#endif
}

// A click every quarter second over low noise, in frames of 1024.
std::vector<float> ClickTrain() {
  constexpr int kLength = 44100 * 2;
  std::vector<float> samples = DspTestNoise(kLength, 11u, 0.00001f);
  for (int click = 11025; click < kLength; click += 11025) {
    samples[static_cast<std::size_t>(click)] += 0.8f;
    samples[static_cast<std::size_t>(click) + 1] -= 0.4f;
  }
  return samples;
}

struct TOnsetPass {
  std::vector<int> mOnsets;
  std::vector<float> mValues;
};

TOnsetPass RunOnsetPass(int32_t function, const std::vector<float>& samples, uint64_t frameSize) {
  TOnsetSpectrumAnalyzer analyzer(kOnsetTestRate, frameSize, frameSize, 0.5f);
  TOnsetDetector detector(function, kOnsetTestRate, frameSize, frameSize, 0.05f, 0.25f, 0.05f);
  TOnsetPass pass;
  for (std::size_t start = 0, frame = 0; start + frameSize <= samples.size(); start += frameSize, ++frame) {
    detector.ComputeDetectionValue(analyzer.AnalyzeFrame(samples.data() + start));
    if (detector.DetectOnset()) {
      pass.mOnsets.push_back(static_cast<int>(frame));
    }
    if (pass.mValues.size() < 32) {
      pass.mValues.push_back(detector.History()[0]);
    }
  }
  return pass;
}

TEST(OnsetDetectorTest, AClickTrainGivesTheSameOnsetsOnEveryRun) {
  constexpr uint64_t kFrame = 1024;
  const std::vector<float> samples = ClickTrain();
  std::string table;
  for (int32_t function = 0; function <= kOnsetFunctionCount; ++function) {
    SCOPED_TRACE(function);
    const TOnsetPass pass = RunOnsetPass(function, samples, kFrame);
    const TOnsetPass again = RunOnsetPass(function, samples, kFrame);
    EXPECT_EQ(pass.mOnsets, again.mOnsets);
    EXPECT_EQ(pass.mValues, again.mValues);
    if (function < kOnsetFunctionCount) {
      std::vector<int> clickFrames;
      for (int click = 11025; click < static_cast<int>(samples.size()); click += 11025) {
        clickFrames.push_back(click / static_cast<int>(kFrame));
      }
      // The first frame meets a history of zeros, so its noise alone may count as an onset.
      std::vector<int> onsets = pass.mOnsets;
      if (!onsets.empty() && onsets.front() == 0) {
        onsets.erase(onsets.begin());
      }
      EXPECT_EQ(onsets, clickFrames);
    } else {
      EXPECT_TRUE(pass.mOnsets.empty());
      for (const float value : pass.mValues) {
        EXPECT_EQ(value, 0.0f);
      }
    }
    table += "function " + std::to_string(function) + "\nonsets";
    for (const int frame : pass.mOnsets) {
      table += " " + std::to_string(frame);
    }
    table += "\nvalues";
    for (const float value : pass.mValues) {
      char text[32];
      std::snprintf(text, sizeof text, " %.9g", static_cast<double>(value));
      table += text;
    }
    table += "\n";
  }
  ExpectMatchesGoldenFile("dsp/onset-click-train.txt", table);
}

// Sample data comes from files: frames that are no number or far beyond full scale give
// defined results in every function, and the following frames are analysed as usual.
TEST(OnsetDetectorTest, BrokenFramesNeitherCrashNorStopThePass) {
  constexpr uint64_t kFrame = 256;
  std::vector<float> withNaN = DspTestNoise(static_cast<int>(kFrame), 3u, 0.5f);
  for (std::size_t i = 0; i < withNaN.size(); i += 3) {
    withNaN[i] = std::numeric_limits<float>::quiet_NaN();
  }
  withNaN[1] = std::numeric_limits<float>::infinity();
  const std::vector<float> huge(kFrame, 1e30f);
  const std::vector<float> normal = DspTestNoise(static_cast<int>(kFrame), 5u, 0.5f);
  for (int32_t function = 0; function <= kOnsetFunctionCount; ++function) {
    SCOPED_TRACE(function);
    for (const std::vector<float>* broken : {static_cast<const std::vector<float>*>(&withNaN), &huge}) {
      TOnsetSpectrumAnalyzer analyzer(kOnsetTestRate, kFrame, kFrame, 0.5f);
      TOnsetDetector detector(function, kOnsetTestRate, kFrame, kFrame, 0.05f, 0.1f, 0.0f);
      for (int frame = 0; frame < 4; ++frame) {
        detector.ComputeDetectionValue(analyzer.AnalyzeFrame(normal.data()));
        detector.DetectOnset();
      }
      for (int frame = 0; frame < 3; ++frame) {
        detector.ComputeDetectionValue(analyzer.AnalyzeFrame(broken->data()));
        detector.DetectOnset();
      }
      for (int frame = 0; frame < 4; ++frame) {
        const TSpectrumFrame& spectrum = analyzer.AnalyzeFrame(normal.data());
        for (const TSpectrumBin& bin : spectrum.mBins) {
          ASSERT_TRUE(bin.mMagnitude >= 0.0f && std::isfinite(bin.mMagnitude));
        }
        detector.ComputeDetectionValue(spectrum);
        detector.DetectOnset();
      }
      // Two frames flush the per-bin state of the broken ones.
      EXPECT_TRUE(std::isfinite(detector.History()[0]));
      EXPECT_TRUE(std::isfinite(detector.History()[1]));
    }
  }
}

TEST(OnsetDetectorTest, FramesAreAnalysedWithoutAllocating) {
  constexpr uint64_t kFrame = 16384;
  const float medianSeconds = 2000.0f * static_cast<float>(kFrame) / kOnsetTestRate;
  const std::vector<float> samples = DspTestNoise(static_cast<int>(kFrame) * 2, 9u, 0.5f);
  for (int32_t function = 0; function <= kOnsetFunctionCount; ++function) {
    TOnsetSpectrumAnalyzer analyzer(kOnsetTestRate, kFrame, kFrame, 0.5f);
    TOnsetDetector detector(function, kOnsetTestRate, kFrame, kFrame, 0.05f, medianSeconds, 0.1f);
    ASSERT_EQ(detector.MedianLength(), 2000u);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int frame = 0; frame < 2; ++frame) {
      detector.ComputeDetectionValue(analyzer.AnalyzeFrame(samples.data() + frame * kFrame));
      detector.DetectOnset();
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before) << function;
  }
}

}  // namespace
