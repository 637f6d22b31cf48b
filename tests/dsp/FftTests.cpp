#include "dsp/fft/ComplexFft.h"
#include "dsp/fft/LogFrequencyResponse.h"
#include "dsp/fft/RealFft.h"

#include "tests/dsp/DspTestSignals.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

std::vector<float> FftTestSignal(int count, uint32_t seed) { return DspTestNoise(count, seed); }

// The transform by its definition, in double precision.
std::vector<std::complex<double>> FftNaiveDft(const std::vector<float>& re, const std::vector<float>& im, int sign) {
  const std::size_t n = re.size();
  std::vector<std::complex<double>> twiddles(n);
  for (std::size_t m = 0; m < n; ++m) {
    const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n);
    twiddles[m] = std::complex<double>(std::cos(angle), std::sin(angle));
  }
  std::vector<std::complex<double>> result(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      sum += std::complex<double>(re[j], im[j]) * twiddles[(k * j) % n];
    }
    result[k] = sum;
  }
  return result;
}

// The largest deviation relative to the largest magnitude of the expected transform.
double FftRelativeError(const std::vector<std::complex<double>>& expected, const float* re, const float* im,
                        std::size_t count, double scale = 1.0) {
  double largest = 0.0;
  double deviation = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::complex<double> want = expected[k] * scale;
    largest = std::max(largest, std::abs(want));
    deviation = std::max(deviation, std::abs(want - std::complex<double>(re[k], im ? im[k] : 0.0)));
  }
  return deviation / largest;
}

const int kFftTestSizes[] = {8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};

TEST(FftTest, ComplexTransformsMatchTheDefinitionInBothDirections) {
  for (const int size : kFftTestSizes) {
    SCOPED_TRACE(size);
    const std::vector<float> re = FftTestSignal(size, 7u);
    const std::vector<float> im = FftTestSignal(size, 11u);
    TComplexFft fft;
    fft.SetUp(size);
    ASSERT_EQ(fft.Size(), size);
    EXPECT_EQ(fft.Flags(), TComplexFft::kNoNormalisation);

    std::copy(re.begin(), re.end(), fft.mReal);
    std::copy(im.begin(), im.end(), fft.mImag);
    fft.Forward();
    EXPECT_LT(FftRelativeError(FftNaiveDft(re, im, -1), fft.mReal, fft.mImag, re.size()), 1e-5);

    std::copy(re.begin(), re.end(), fft.mReal);
    std::copy(im.begin(), im.end(), fft.mImag);
    fft.Inverse();
    EXPECT_LT(FftRelativeError(FftNaiveDft(re, im, +1), fft.mReal, fft.mImag, re.size()), 1e-5);
  }
}

TEST(FftTest, RealTransformsHoldHalfPlusOneBinsAndNormaliseAsAsked) {
  struct TRealFftCase {
    EFftNormalisation mNormalisation;
    double mForwardScale;
  };
  const TRealFftCase cases[] = {{EFftNormalisation::kNone, 1.0}, {EFftNormalisation::kDivideForwardByN, -1.0}};
  for (const TRealFftCase& c : cases) {
    for (const int size : kFftTestSizes) {
      SCOPED_TRACE(size);
      const double forwardScale = c.mForwardScale > 0.0 ? 1.0 : 1.0 / size;
      const std::vector<float> signal = FftTestSignal(size, 3u);
      const std::vector<std::complex<double>> expected =
          FftNaiveDft(signal, std::vector<float>(signal.size(), 0.0f), -1);
      TRealFft fft;
      fft.SetUp(size, c.mNormalisation);
      ASSERT_EQ(fft.Size(), size);
      EXPECT_EQ(fft.Normalisation(), c.mNormalisation);

      // A spectrum of N + 2 floats: bins 0 .. N/2 as pairs, the last pair being Nyquist.
      std::vector<float> data(static_cast<std::size_t>(size) + 2, 99.0f);
      std::copy(signal.begin(), signal.end(), data.begin());
      fft.Forward(data.data());
      std::vector<float> re;
      std::vector<float> im;
      for (int k = 0; k <= size / 2; ++k) {
        re.push_back(data[2 * static_cast<std::size_t>(k)]);
        im.push_back(data[2 * static_cast<std::size_t>(k) + 1]);
      }
      EXPECT_LT(FftRelativeError(expected, re.data(), im.data(), re.size(), forwardScale), 1e-5);
      EXPECT_EQ(im.front(), 0.0f);
      EXPECT_EQ(im.back(), 0.0f);

      // The unnormalised inverse gives the input back times N / (N times the forward scale).
      fft.Inverse(data.data());
      const double inverseScale = size * forwardScale;
      double deviation = 0.0;
      for (int i = 0; i < size; ++i) {
        deviation = std::max(deviation, std::fabs(data[static_cast<std::size_t>(i)] / inverseScale - signal[static_cast<std::size_t>(i)]));
      }
      EXPECT_LT(deviation, 1e-5);
    }
  }
}

TEST(FftTest, ARealTransformOnAnArrayAlignedOtherwiseGivesTheSameSpectrum) {
  constexpr int kSize = 64;
  const std::vector<float> signal = FftTestSignal(kSize, 5u);
  TRealFft fft;
  fft.SetUp(kSize, EFftNormalisation::kDivideForwardByN);
  std::vector<float> aligned(kSize + 2, 0.0f);
  std::copy(signal.begin(), signal.end(), fft.mWork);
  fft.Forward(fft.mWork);
  std::copy(fft.mWork, fft.mWork + kSize + 2, aligned.begin());

  // One float past an aligned start is aligned to 4 bytes only.
  std::vector<float> storage(kSize + 8, 0.0f);
  float* odd = fft.mWork;
  for (std::size_t offset = 0; offset < 4; ++offset) {
    if ((reinterpret_cast<uintptr_t>(storage.data() + offset) & 15u) != 0) {
      odd = storage.data() + offset;
      break;
    }
  }
  ASSERT_NE(odd, fft.mWork);
  std::copy(signal.begin(), signal.end(), odd);
  fft.Forward(odd);
  EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), odd));
  fft.Inverse(odd);
  for (int i = 0; i < kSize; ++i) {
    EXPECT_NEAR(odd[i], signal[static_cast<std::size_t>(i)], 1e-5);
  }
}

// Every size that the convolution and the onset analysis take, up to 2^18: FFTW's in-place
// plans of most of them buffer their data, which allocates while the plan runs, so that the
// set-ups plan those out of place. A forward and an inverse give the input back (times the size
// where neither divides), on arrays of both alignments.
TEST(FftTest, TransformsOfEverySizeAllocateNothingAndGiveTheInputBack) {
  for (int order = 1; order <= 18; ++order) {
    const int size = 1 << order;
    SCOPED_TRACE(size);
    const std::vector<float> re = FftTestSignal(size, 17u);
    const std::vector<float> im = FftTestSignal(size, 19u);
    TComplexFft complex;
    complex.SetUp(size);
    TRealFft real;
    real.SetUp(size, EFftNormalisation::kDivideForwardByN);
    ASSERT_EQ(complex.Size(), size);
    ASSERT_EQ(real.Size(), size);
    std::copy(re.begin(), re.end(), complex.mReal);
    std::copy(im.begin(), im.end(), complex.mImag);
    // One float past the start of a vector's aligned storage is aligned to 4 bytes only.
    std::vector<float> storage(static_cast<std::size_t>(size) + 8, 0.0f);
    float* odd = storage.data();
    while ((reinterpret_cast<uintptr_t>(odd) & 15u) == 0) {
      ++odd;
    }
    std::copy(im.begin(), im.end(), odd);
    {
      AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      complex.Forward();
      complex.Inverse();
      // An array aligned otherwise is transformed through mWork: before mWork's own.
      real.Forward(odd);
      real.Inverse(odd);
      std::copy(re.begin(), re.end(), real.mWork);
      real.Forward(real.mWork);
      real.Inverse(real.mWork);
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
    }
    double complexDeviation = 0.0;
    double realDeviation = 0.0;
    for (std::size_t i = 0; i < re.size(); ++i) {
      complexDeviation = std::max(complexDeviation, std::abs(complex.mReal[i] / size - static_cast<double>(re[i])));
      complexDeviation = std::max(complexDeviation, std::abs(complex.mImag[i] / size - static_cast<double>(im[i])));
      realDeviation = std::max(realDeviation, std::abs(static_cast<double>(real.mWork[i]) - re[i]));
      realDeviation = std::max(realDeviation, std::abs(static_cast<double>(odd[i]) - im[i]));
    }
    EXPECT_LT(complexDeviation, 1e-5);
    EXPECT_LT(realDeviation, 1e-5);
  }
}

TEST(FftTest, SetUpRoundsDownToAPowerOfTwoAndReleaseEmpties) {
  struct TFftSizeCase {
    int mRequested;
    int32_t mSize;
  };
  const TFftSizeCase cases[] = {{0, 0}, {1, 0}, {2, 2}, {100, 64}, {4096, 4096}};
  for (const TFftSizeCase& c : cases) {
    SCOPED_TRACE(c.mRequested);
    TComplexFft complex;
    complex.SetUp(c.mRequested);
    EXPECT_EQ(complex.Size(), c.mSize);
    EXPECT_EQ(complex.mReal != nullptr, c.mSize > 0);
    TRealFft real;
    real.SetUp(c.mRequested, EFftNormalisation::kNone);
    EXPECT_EQ(real.Size(), c.mSize);
    EXPECT_EQ(real.mWork != nullptr, c.mSize > 0);
    complex.Release();
    real.Release();
    EXPECT_EQ(complex.mReal, nullptr);
    EXPECT_EQ(complex.mImag, nullptr);
    EXPECT_EQ(real.mWork, nullptr);
    // A transform of nothing does nothing.
    complex.Forward();
    real.Forward(nullptr);
  }
}

TEST(LogFrequencyResponseTest, AUnitImpulseGivesAFlatCurveOfOne) {
  std::vector<float> impulse(4096, 0.0f);
  impulse[0] = 1.0f;
  std::vector<float> response(300, -1.0f);
  ComputeLogFrequencyResponse(impulse, response, 44100.0);
  for (const float value : response) {
    EXPECT_NEAR(value, 1.0f, 1e-6f);
  }
}

// A zero-phase response whose magnitude at bin k is k: the cubic B-spline reproduces a straight
// line, so away from bin 0 every point reads its own fractional bin position.
TEST(LogFrequencyResponseTest, PointsRunFromTwentyHertzToTwentyKilohertzAndClampAtTheTop) {
  constexpr int kSize = 16384;
  std::vector<float> spectrum(kSize + 2, 0.0f);
  for (int k = 0; k <= kSize / 2; ++k) {
    spectrum[2 * static_cast<std::size_t>(k)] = static_cast<float>(k) / kSize;
  }
  TRealFft fft;
  fft.SetUp(kSize, EFftNormalisation::kNone);
  fft.Inverse(spectrum.data());
  const std::vector<float> impulse(spectrum.begin(), spectrum.begin() + kSize);

  struct TResponseRangeCase {
    double mSampleRate;
    double mFirstPosition;
    double mLastPosition;
  };
  const TResponseRangeCase cases[] = {
      // 20 kHz lies below Nyquist minus three bins.
      {96000.0, 20.0 / (48000.0 / 8192.0), 20000.0 / (48000.0 / 8192.0)},
      // 20 kHz lies above it: the top of the curve is the value at N/2 - 3.
      {8000.0, 20.0 / (4000.0 / 8192.0), 8192.0 - 3.0},
  };
  for (const TResponseRangeCase& c : cases) {
    SCOPED_TRACE(c.mSampleRate);
    std::vector<float> response(64, 0.0f);
    ComputeLogFrequencyResponse(impulse, response, c.mSampleRate);
    EXPECT_NEAR(response.front(), c.mFirstPosition, c.mFirstPosition * 1e-3);
    EXPECT_NEAR(response.back(), c.mLastPosition, c.mLastPosition * 1e-3);
    for (std::size_t i = 1; i < response.size(); ++i) {
      EXPECT_GE(response[i], response[i - 1] - 1e-3f * response[i]);
    }
  }
}

// With two points and a bin width that puts both on whole bin positions, the curve holds the
// spline's bin values (y[k-1] + 4 y[k] + y[k+1]) / 6 of the impulse's magnitudes.
TEST(LogFrequencyResponseTest, AtABinPositionTheSplineWeighsTheNeighbours) {
  constexpr int kSize = 64;
  const std::vector<float> impulse = FftTestSignal(kSize, 13u);
  const std::vector<std::complex<double>> spectrum = FftNaiveDft(impulse, std::vector<float>(kSize, 0.0f), -1);
  std::vector<double> magnitude(kSize / 2);
  for (int k = 0; k < kSize / 2; ++k) {
    magnitude[static_cast<std::size_t>(k)] = std::abs(spectrum[static_cast<std::size_t>(k)]);
  }
  magnitude[0] = magnitude[1];
  const auto atBin = [&magnitude](int k) {
    return (magnitude[static_cast<std::size_t>(k - 1)] + 4.0 * magnitude[static_cast<std::size_t>(k)] +
            magnitude[static_cast<std::size_t>(k + 1)]) / 6.0;
  };
  struct TBinPositionCase {
    double mSampleRate;
    int mFirstBin;
    int mLastBin;
  };
  const TBinPositionCase cases[] = {
      // A bin width of 5 Hz: 20 Hz at bin 4, 20 kHz clamped to N/2 - 3.
      {320.0, 4, kSize / 2 - 3},
      // A bin width far above 20 kHz: both points clamped to bin 1, whose lower neighbour is
      // bin 0 replaced by bin 1.
      {1.0e7, 1, 1},
  };
  for (const TBinPositionCase& c : cases) {
    SCOPED_TRACE(c.mSampleRate);
    std::vector<float> response(2, 0.0f);
    ComputeLogFrequencyResponse(impulse, response, c.mSampleRate);
    EXPECT_NEAR(response[0], atBin(c.mFirstBin), atBin(c.mFirstBin) * 1e-5);
    EXPECT_NEAR(response[1], atBin(c.mLastBin), atBin(c.mLastBin) * 1e-5);
  }
}

TEST(LogFrequencyResponseTest, UnusableImpulsesGiveZeros) {
  struct TUnusableImpulseCase {
    std::size_t mLength;
    double mSampleRate;
  };
  const TUnusableImpulseCase cases[] = {{4, 44100.0}, {100, 44100.0}, {64, 0.0}, {64, -1.0}};
  for (const TUnusableImpulseCase& c : cases) {
    SCOPED_TRACE(c.mLength);
    std::vector<float> impulse(c.mLength, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> response(8, -1.0f);
    ComputeLogFrequencyResponse(impulse, response, c.mSampleRate);
    EXPECT_EQ(response, std::vector<float>(8, 0.0f));
  }
}

}  // namespace
