/*
 * Reduces each spectrum frame to one detection value and reports an onset when that value rises
 * far enough above the median of recent ones. ComputeDetectionValue puts the new value at the
 * front of mHistory, and DetectOnset then judges it, so the two are to be called in this order,
 * once per frame. The spectral functions that compare frames keep the previous frame's data in
 * mState, whose layout depends on the chosen function. Nothing here resizes the buffers after
 * construction.
 */
#include "dsp/analysis/OnsetDetector.h"

#include "dsp/analysis/OnsetAnalyzer.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {

// The detector receives the plain number, so reordering the entries changes which function a
// caller's number selects.
enum EOnsetFunction : int32_t {
  kOnsetEnergy,
  kOnsetMagnitudeSum,
  kOnsetComplexDomain,
  kOnsetRectifiedComplexDomain,
  kOnsetPhaseDeviation,
  kOnsetWeightedPhaseDeviation,
  kOnsetKullbackLeibler,
  kOnsetFunctionCount
};

// With a single value the median would be the newest value itself and the excess would stay 0.
constexpr uint64_t kSmallestOnsetMedianLength = 3;

// The single-precision constants of the phase wrap; the onset frames depend on their bits.
constexpr float kWrapPi = 3.1415927f;
constexpr float kWrapTwoPi = 6.2831855f;
constexpr float kWrapInverseTwoPi = 0.15915494f;

// x into (-pi, pi].
float WrapPhase(float x) {
  // For x = 4 the floor gives -2, so one turn is taken off: 4 - 6.283 = -2.283. At -pi a turn is
  // added, which gives pi, while pi itself stays.
  if (!(x > -kWrapPi && x < kWrapPi)) {
    x = x + kWrapTwoPi * (1.0f + std::floor((-kWrapPi - x) * kWrapInverseTwoPi));
  }
  return x;
}

// The sum, in bin order, of what `term` makes of each bin that the frame and the state both
// hold, from the bin's index, magnitude (made positive) and phase; a skipped bin adds 0.
template <class TTerm>
double OnsetBinSum(const TSpectrumFrame& frame, uint64_t binCount, TTerm term) {
  // A frame may hold fewer bins than the state; the smaller count keeps both accesses in range.
  const uint64_t bins = std::min<uint64_t>(binCount, frame.mBins.size());
  double sum = 0.0;
  for (uint64_t k = 0; k < bins; ++k) {
    sum += term(k, std::fabs(frame.mBins[k].mMagnitude), frame.mBins[k].mPhase);
  }
  return sum;
}

// mStatePerBin is the number of floats kept for each bin. It must match the runs that the sum
// functions carve out of mState.
struct TOnsetFunctionTraits {
  float mFloor = 0.0f;
  float mScale = 0.0f;
  uint64_t mStatePerBin = 0;
};

// Each scale shrinks as the frame grows. At 512 samples they are 5/257 for energy and magnitude
// sum, 0.02 for both complex-domain functions, 0.01 for both phase functions and 0.00375 for the
// last.
TOnsetFunctionTraits OnsetFunctionTraits(int32_t function, uint64_t frameSize) {
  const float n = static_cast<float>(frameSize);
  const double nDouble = static_cast<double>(frameSize);
  const double nRootN = nDouble * std::sqrt(nDouble);
  switch (function) {
    case kOnsetEnergy:
      return {0.01f, 2560.0f / (n * (n / 2.0f + 1.0f)), 0};
    case kOnsetMagnitudeSum:
      return {0.01f, 113.137085f / (std::sqrt(n) * (n / 2.0f + 1.0f)), 0};
    case kOnsetComplexDomain:
    case kOnsetRectifiedComplexDomain:
      return {0.01f, static_cast<float>(231.70475 / nRootN), 3};
    case kOnsetPhaseDeviation:
      return {0.01f, 5.12f / n, 2};
    case kOnsetWeightedPhaseDeviation:
      return {0.0001f, static_cast<float>(115.852375 / nRootN), 2};
    case kOnsetKullbackLeibler:
      return {0.01f, 1.92f / n, 1};
    default:
      // An unknown function gets no state and a scale of 0, so its detection values are 0.
      return {};
  }
}

// A total order for the median: values that are no number sort after every number, so that a
// broken frame cannot break the sort.
bool OnsetValueLess(float a, float b) {
  if (std::isnan(a)) {
    return false;
  }
  return std::isnan(b) || a < b;
}

}  // namespace

uint64_t OnsetFramesOfSeconds(float sampleRate, float seconds, uint64_t hopSize, uint64_t largest) {
  // Rounds to the nearest frame: 0.1 s at 44100 Hz with a hop of 512 is 8.61 frames, which gives
  // 9.
  const float frames = sampleRate * seconds / static_cast<float>(hopSize) + 0.5f;
  // The negated test also sends NaN to 0. Both limits are checked before the cast because
  // converting a float outside the integer's range is undefined.
  if (!(frames >= 1.0f)) {
    return 0;
  }
  if (frames >= static_cast<float>(largest)) {
    return largest;
  }
  return static_cast<uint64_t>(frames);
}

// The initialisers read mFrameSize, mHopSize and mMedianLength, so these members must be declared
// before the ones computed from them. The validated hop is at least 1, which keeps the frame
// counts from dividing by zero.
TOnsetDetector::TOnsetDetector(int32_t function, float sampleRate, uint64_t frameSize, uint64_t hopSize,
                               float threshold, float medianSeconds, float minimumSeconds)
    : mFunction(function),
      mSampleRate(sampleRate),
      mFrameSize(ValidOnsetFrameSize(frameSize)),
      mHopSize(ValidOnsetHopSize(hopSize)),
      mBinCount(mFrameSize / 2 - 1),
      mThreshold(threshold),
      mMedianLength(std::max(kSmallestOnsetMedianLength,
                             OnsetFramesOfSeconds(sampleRate, medianSeconds, mHopSize, kLargestOnsetMedianLength))),
      mMedianLengthIsOdd(static_cast<uint8_t>(mMedianLength & 1)),
      mMinimumDistance(
          static_cast<int64_t>(OnsetFramesOfSeconds(sampleRate, minimumSeconds, mHopSize, uint64_t{INT32_MAX}))),
      mHistory(mMedianLength, 0.0f),
      mSortedHistory(mMedianLength, 0.0f) {
  const TOnsetFunctionTraits traits = OnsetFunctionTraits(function, mFrameSize);
  mMagnitudeFloor = traits.mFloor;
  mScale = traits.mScale;
  mState.assign(traits.mStatePerBin * mBinCount, 0.0f);
}

void TOnsetDetector::ComputeDetectionValue(const TSpectrumFrame& frame) {
  // The newest value sits at index 0. The shift drops the oldest one, and since the ranges overlap
  // it has to be memmove.
  std::memmove(mHistory.data() + 1, mHistory.data(), (mMedianLength - 1) * sizeof(float));
  const uint64_t bins = std::min<uint64_t>(mBinCount, frame.mBins.size());
  float value = 0.0f;
  switch (mFunction) {
    case kOnsetEnergy: {
      // Of the functions here, only the energy includes the frame's two separate first values; the
      // others read just the bins.
      float sum = frame.mFirstReal * frame.mFirstReal + frame.mFirstImag * frame.mFirstImag;
      for (uint64_t k = 0; k < bins; ++k) {
        const float m = frame.mBins[k].mMagnitude;
        sum += m * m;
      }
      value = sum;
      break;
    }
    case kOnsetMagnitudeSum: {
      float sum = 0.0f;
      for (uint64_t k = 0; k < bins; ++k) {
        sum += std::fabs(frame.mBins[k].mMagnitude);
      }
      value = sum;
      break;
    }
    case kOnsetComplexDomain:
    case kOnsetRectifiedComplexDomain:
      value = static_cast<float>(ComplexDomainSum(frame, mFunction == kOnsetRectifiedComplexDomain));
      break;
    case kOnsetPhaseDeviation:
    case kOnsetWeightedPhaseDeviation:
      value = static_cast<float>(PhaseDeviationSum(frame, mFunction == kOnsetWeightedPhaseDeviation));
      break;
    case kOnsetKullbackLeibler:
      value = static_cast<float>(KullbackLeiblerSum(frame));
      break;
    default:
      break;
  }
  mHistory[0] = value * mScale;
}

double TOnsetDetector::ComplexDomainSum(const TSpectrumFrame& frame, bool risingOnly) {
  // mState holds three runs of mBinCount floats: magnitudes, phases and phase steps.
  float* previousMagnitude = mState.data();
  float* previousPhase = previousMagnitude + mBinCount;
  float* previousStep = previousPhase + mBinCount;
  return OnsetBinSum(frame, mBinCount, [&](uint64_t k, float m, float phase) {
    const float p = previousMagnitude[k];
    double term = 0.0;
    if (m > mMagnitudeFloor && (!risingOnly || p <= m)) {
      // The expected phase is the previous phase plus the previous step: after 0.5 and 0.8 it is
      // 1.1.
      const float deviation = WrapPhase(previousStep[k] + previousPhase[k] - phase);
      const float distance = p * p + m * m - std::cos(deviation) * p * m;
      term = std::sqrt(static_cast<double>(distance));
    }
    // The step needs the old phase, so it is stored first. Bins that add nothing still update
    // their state, so the next frame compares with its direct predecessor.
    previousStep[k] = WrapPhase(phase - previousPhase[k]);
    previousPhase[k] = phase;
    previousMagnitude[k] = m;
    return term;
  });
}

double TOnsetDetector::PhaseDeviationSum(const TSpectrumFrame& frame, bool weighted) {
  float* previousPhase = mState.data();
  float* previousStep = previousPhase + mBinCount;
  return OnsetBinSum(frame, mBinCount, [&](uint64_t k, float m, float phase) {
    double term = 0.0;
    if (m > mMagnitudeFloor) {
      // Measures how much the phase step changed: phases 0.5, 0.8, 1.3 give 0.5 - 0.3 = 0.2, and
      // weighted with a magnitude of 2 they give 0.4.
      const float deviation = WrapPhase(phase - previousPhase[k] - previousStep[k]);
      term = weighted ? std::fabs(deviation * m) : std::fabs(deviation);
    }
    previousStep[k] = WrapPhase(phase - previousPhase[k]);
    previousPhase[k] = phase;
    return term;
  });
}

double TOnsetDetector::KullbackLeiblerSum(const TSpectrumFrame& frame) {
  float* previousMagnitude = mState.data();
  return OnsetBinSum(frame, mBinCount, [&](uint64_t k, float m, float) {
    // The floor of 0.01 keeps the divisor above zero. A bin going from 0 to 0.5 gives a ratio of
    // 50 and adds ln 51, about 3.93; one holding at 0.5 still adds about 0.68.
    const float ratio = m / (std::fabs(previousMagnitude[k]) + mMagnitudeFloor);
    previousMagnitude[k] = m;
    return std::log(1.0 + static_cast<double>(ratio));
  });
}

// Each call moves the excess history on and counts the hold-off down, so a second call for the
// same frame would disturb both.
bool TOnsetDetector::DetectOnset() {
  mPreviousExcess = mLastExcess;
  // Sorting works on a copy because mHistory has to stay in time order for the next shift.
  std::copy(mHistory.begin(), mHistory.end(), mSortedHistory.begin());
  std::sort(mSortedHistory.begin(), mSortedHistory.end(), OnsetValueLess);
  // Five values take index 2; four take the mean of indices 1 and 2.
  const float median = mMedianLengthIsOdd != 0
                           ? mSortedHistory[(mMedianLength - 1) / 2]
                           : (mSortedHistory[mMedianLength / 2 - 1] + mSortedHistory[mMedianLength / 2]) * 0.5f;
  mLastExcess = mHistory[0] - median;
  // The excess was already updated above, so a rise that begins during the hold-off and stays
  // above the threshold does not fire when the hold-off ends.
  if (mHoldoff > 0) {
    --mHoldoff;
    return false;
  }
  // Fires only on an upward crossing: with a threshold of 0.2, excesses of 0.1, 0.5, 0.6 report
  // the second frame alone.
  if (mLastExcess > mThreshold && mThreshold >= mPreviousExcess) {
    // A distance of 3 silences the next three calls; the fourth can report again.
    mHoldoff = static_cast<uint64_t>(mMinimumDistance);
    return true;
  }
  return false;
}
