#pragma once

// TOnsetDetector: the second half of onset detection. Each whitened frame (OnsetAnalyzer.h)
// becomes one detection value by one of seven functions; the detector keeps the last L values
// and reports an onset when the newest value's excess over their median rises from at most the
// threshold to above it, and then stays quiet for the minimum distance. Functions:
//
//   0 energy, 1 magnitude sum, 2 complex domain, 3 rectified complex domain (rising bins only),
//   4 phase deviation, 5 magnitude-weighted phase deviation, 6 modified Kullback-Leibler.
//
// Any other function gives detection values of 0. The median length L and the minimum distance
// come from seconds at the frame rate (rate / hop); L is at least 3 and at most
// kLargestOnsetMedianLength, and times that are no number or negative count as 0.
//
// Everything is allocated at construction; ComputeDetectionValue and DetectOnset allocate
// nothing. One thread at a time.

#include "dsp/analysis/OnsetFrame.h"

#include <cstdint>
#include <vector>

inline constexpr uint64_t kLargestOnsetMedianLength = uint64_t{1} << 22;

// The frames of `seconds` at the frame rate, rounded: rate x seconds / hop + 0.5 in single
// precision and cut toward zero, 0 for NaN and negative products, at most `largest`.
uint64_t OnsetFramesOfSeconds(float sampleRate, float seconds, uint64_t hopSize, uint64_t largest);

class TOnsetDetector {
public:
  TOnsetDetector(int32_t function, float sampleRate, uint64_t frameSize, uint64_t hopSize, float threshold,
                 float medianSeconds, float minimumSeconds);
  TOnsetDetector(const TOnsetDetector&) = delete;
  TOnsetDetector& operator=(const TOnsetDetector&) = delete;

  // Appends the frame's detection value to the history (dropping the oldest).
  void ComputeDetectionValue(const TSpectrumFrame& frame);
  // Whether the value appended last starts an onset.
  bool DetectOnset();

  uint64_t MedianLength() const { return mMedianLength; }
  int64_t MinimumDistance() const { return mMinimumDistance; }
  float MagnitudeFloor() const { return mMagnitudeFloor; }
  float Scale() const { return mScale; }
  float LastExcess() const { return mLastExcess; }
  // Newest first.
  const std::vector<float>& History() const { return mHistory; }

private:
  double ComplexDomainSum(const TSpectrumFrame& frame, bool risingOnly);
  double PhaseDeviationSum(const TSpectrumFrame& frame, bool weighted);
  double KullbackLeiblerSum(const TSpectrumFrame& frame);

  int32_t mFunction;
  float mSampleRate;
  uint64_t mFrameSize;
  uint64_t mHopSize;
  uint64_t mBinCount;
  float mThreshold;
  uint64_t mMedianLength;
  uint8_t mMedianLengthIsOdd;
  int64_t mMinimumDistance;
  uint64_t mHoldoff = 0;
  float mMagnitudeFloor = 0.0f;
  float mScale = 0.0f;
  float mLastExcess = 0.0f;
  float mPreviousExcess = 0.0f;
  std::vector<float> mHistory;
  // The previous frame's per-bin values, one run of mBinCount per kind the function keeps.
  std::vector<float> mState;
  // The sorted copy of the history that the median is taken from.
  std::vector<float> mSortedHistory;
};

// The names it also goes by, so that a search under either finds it.
using TOnsetPeakPicker = TOnsetDetector;
