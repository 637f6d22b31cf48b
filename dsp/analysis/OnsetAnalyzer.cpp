/*
 * Turns successive frames of samples into whitened spectra for onset detection. The constructor
 * prepares the window, the decay factor and the transform; each analysis then windows and
 * transforms the samples into mFrame and whitens that frame in place. The peaks persist between
 * calls, so the frames of one signal must arrive in time order, one hop apart.
 */
#include "dsp/analysis/OnsetAnalyzer.h"

#include "dsp/audio/ScopedFlushToZero.h"

#include <cassert>
#include <cmath>

namespace {

// The smallest size that leaves a bin: 4 / 2 - 1 = 1.
constexpr uint64_t kSmallestOnsetFrameSize = 4;
// The transform takes its size as an int.
constexpr uint64_t kLargestOnsetFrameSize = uint64_t{1} << 30;
// -ln 10: the peak-to-magnitude distance shrinks tenfold per relax time.
constexpr double kMinusLn10 = -2.30258509;

double PiTimesTwo() { return 2.0 * 3.14159265358979323846; }

}  // namespace

bool IsValidOnsetFrameSize(uint64_t frameSize) {
  // A power of two shares no bit with its predecessor: 1024 & 1023 is 0, while 1536 & 1535 is
  // 1024.
  return frameSize >= kSmallestOnsetFrameSize && frameSize <= kLargestOnsetFrameSize &&
         (frameSize & (frameSize - 1)) == 0;
}

uint64_t ValidOnsetFrameSize(uint64_t frameSize) {
  assert(IsValidOnsetFrameSize(frameSize) && "an onset frame is a power of two of at least 4 samples");
  return IsValidOnsetFrameSize(frameSize) ? frameSize : kSmallestOnsetFrameSize;
}

uint64_t ValidOnsetHopSize(uint64_t hopSize) {
  assert(hopSize > 0 && "onset frames advance by at least one sample");
  return hopSize > 0 ? hopSize : 1;
}

TOnsetSpectrumAnalyzer::TOnsetSpectrumAnalyzer(float sampleRate, uint64_t frameSize, uint64_t hopSize, float relaxTime)
    : mSampleRate(sampleRate),
      mFrameSize(ValidOnsetFrameSize(frameSize)),
      mHopSize(ValidOnsetHopSize(hopSize)),
      mBinCount(mFrameSize / 2 - 1),
      mRelaxTime(relaxTime),
      mPeakDecay(0.0f),
      mPeaks(mBinCount + 2, 0.0f),
      mWindow(mFrameSize),
      mMagnitudes(mBinCount),
      mPhases(mBinCount) {
  // A relax time of 0 would divide by zero below. It keeps the decay at 0 instead, so each peak
  // drops at once to the current magnitude.
  if (mRelaxTime != 0.0f) {
    const float relaxSamples = mRelaxTime * mSampleRate;
    // The decay per hop: at 44100 Hz with a relax time of 1 s and a hop of 441 it is exp(-0.0230),
    // about 0.977, and a hundred hops multiply to about 0.1.
    mPeakDecay = static_cast<float>(
        std::exp(kMinusLn10 * static_cast<double>(static_cast<float>(mHopSize)) / static_cast<double>(relaxSamples)));
  }
  mFrame.mBins.resize(mBinCount);
  const double last = static_cast<double>(mFrameSize - 1);
  for (uint64_t i = 0; i < mFrameSize; ++i) {
    // Dividing by N - 1 makes both end samples of the window 0.
    mWindow[i] = static_cast<float>((1.0 - std::cos(PiTimesTwo() * static_cast<double>(i) / last)) / 2.0);
  }
  mFft.SetUp(static_cast<int>(mFrameSize));
}

const TSpectrumFrame& TOnsetSpectrumAnalyzer::AnalyzeFrame(const float* samples) {
  TransformFrame(samples);
  Whiten();
  return mFrame;
}

void TOnsetSpectrumAnalyzer::TransformFrame(const float* samples) {
  // Silent tails and faded sample ends would otherwise run the transform on denormals.
  const TScopedFlushToZero flushToZero;
  float* re = mFft.mReal;
  float* im = mFft.mImag;
  for (uint64_t i = 0; i < mFrameSize; ++i) {
    // The samples are copied into the transform's own arrays, so the caller's buffer stays
    // unchanged.
    re[i] = samples[i] * mWindow[i];
    im[i] = 0.0f;
  }
  mFft.Forward();
  for (uint64_t k = 0; k < mBinCount; ++k) {
    mMagnitudes[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    mPhases[k] = std::atan2(im[k], re[k]);
  }
  for (uint64_t k = 0; k < mBinCount; ++k) {
    mFrame.mBins[k] = {mMagnitudes[k], mPhases[k]};
  }
  mFrame.mFirstReal = re[0];
  mFrame.mFirstImag = im[0];
}

void TOnsetSpectrumAnalyzer::Whiten() {
  const auto follow = [this](float& peak, float value) {
    const float magnitude = std::fabs(value);
    // With a decay of 0.9, a peak of 1 and a magnitude of 0.2 give 0.2 + 0.8 * 0.9 = 0.92.
    peak = magnitude >= peak ? magnitude : magnitude + (peak - magnitude) * mPeakDecay;
  };
  // The floor wins ties, and a peak that is no number leaves the floor too.
  const auto whiten = [this](float value, float peak) { return value / (peak > mFloor ? peak : mFloor); };

  // The peaks are updated before the division. With a decay from 0 to 1 a peak is then at least
  // the current magnitude, so whitened values stay within -1 .. 1. A steady magnitude of 0.05
  // meets the floor and becomes 0.5.
  follow(mPeaks[0], mFrame.mFirstReal);
  for (uint64_t k = 0; k < mBinCount; ++k) {
    follow(mPeaks[k + 1], mFrame.mBins[k].mMagnitude);
  }
  follow(mPeaks[mBinCount + 1], mFrame.mFirstImag);

  mFrame.mFirstReal = whiten(mFrame.mFirstReal, mPeaks[0]);
  for (uint64_t k = 0; k < mBinCount; ++k) {
    mFrame.mBins[k].mMagnitude = whiten(mFrame.mBins[k].mMagnitude, mPeaks[k + 1]);
  }
  mFrame.mFirstImag = whiten(mFrame.mFirstImag, mPeaks[mBinCount + 1]);
}
