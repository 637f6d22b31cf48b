/*
 * Low-pass filters oversampled audio and keeps one output for every four inputs, in place. Each
 * input is stored twice in its channel's ring, and the sum then reads 64 values backwards without
 * wrapping. Mono and stereo calls share one loop and one write position, so both rings stay in
 * step. The coefficient table is shared by all instances and must be complete before the first one
 * filters.
 */
#include "dsp/resampler/ResamplerDecimator.h"

#include "base/vector/VectorArithmetic.h"
#include "dsp/fir/KaiserFirDesign.h"

#include <atomic>
#include <cstddef>
#include <mutex>

namespace {

float gDecimatorCoefficients[kDecimatorTaps];
std::once_flag gDecimatorCoefficientsOnce;
std::atomic<int> gDecimatorCoefficientBuilds{0};

void BuildDecimatorCoefficients() {
  DesignKaiserBandPass(gDecimatorCoefficients, kDecimatorTaps - 1, 1.0, 0.0, 0.115, 96.0);
  // The design is asked for one tap fewer, so the last is set here before the sum below includes
  // it.
  gDecimatorCoefficients[kDecimatorTaps - 1] = 0.0f;
  float sum = 0.0f;
  for (float c : gDecimatorCoefficients) {
    sum += c;
  }
  const float reciprocal = 1.0f / sum;
  for (float& c : gDecimatorCoefficients) {
    c *= reciprocal;
  }
  // Relaxed order is enough for a mere counter; call_once is what publishes the table to other
  // threads.
  gDecimatorCoefficientBuilds.fetch_add(1, std::memory_order_relaxed);
}

float* FirstVectorBoundary(float* area) {
  const auto address = reinterpret_cast<uintptr_t>(area);
  // Rounds up to a multiple of 32: an address ending in 0x14 moves to 0x20. A float-aligned area
  // loses at most 28 bytes, seven floats, which the eight spare ones cover.
  return reinterpret_cast<float*>((address + 31) & ~uintptr_t{31});
}

}  // namespace

const float* ResamplerDecimatorCoefficients() {
  // Concurrent first callers wait here until the build is done, so none sees a half-filled table.
  std::call_once(gDecimatorCoefficientsOnce, BuildDecimatorCoefficients);
  return gDecimatorCoefficients;
}

int ResamplerDecimatorCoefficientBuilds() { return gDecimatorCoefficientBuilds.load(std::memory_order_relaxed); }

TResamplerDecimator::TResamplerDecimator() : mpCoefficients(ResamplerDecimatorCoefficients()) {
  PointAtOwnAreas();
  Clear();
}

TResamplerDecimator::TResamplerDecimator(const TResamplerDecimator& other) : mpCoefficients(other.mpCoefficients) {
  // The assignment copies through the ring pointers, so they must be set first.
  PointAtOwnAreas();
  *this = other;
}

// Leaves the ring pointers alone: copying them would tie this object to the other's memory.
TResamplerDecimator& TResamplerDecimator::operator=(const TResamplerDecimator& other) {
  if (this != &other) {
    VectorCopy(other.mpLeftHistory, mpLeftHistory, kRingSize);
    VectorCopy(other.mpRightHistory, mpRightHistory, kRingSize);
    mWritePos = other.mWritePos;
  }
  return *this;
}

void TResamplerDecimator::PointAtOwnAreas() {
  mpLeftHistory = FirstVectorBoundary(mLeftArea);
  mpRightHistory = FirstVectorBoundary(mRightArea);
}

void TResamplerDecimator::Clear() {
  mWritePos = 0;
  VectorZero(mpLeftHistory, kRingSize);
  VectorZero(mpRightHistory, kRingSize);
}

float TResamplerDecimator::Sum(const float* ring, int p) const {
  // With p = 0 this is entry 64 and the sum reads down to entry 1; with p = 63 it reads 127 down
  // to 64.
  const float* newest = ring + p + kDecimatorTaps;
  float sum = 0.0f;
  for (int k = 0; k < kDecimatorTaps; ++k) {
    sum += mpCoefficients[k] * newest[-k];
  }
  return sum;
}

void TResamplerDecimator::ProcessMono(float* buffer, int n) { ProcessGroups(buffer, nullptr, n); }

void TResamplerDecimator::ProcessStereo(float* left, float* right, int n) { ProcessGroups(left, right, n); }

void TResamplerDecimator::ProcessGroups(float* left, float* right, int n) {
  // For n = 10 this gives 2 groups, and the last two values never reach the histories.
  const int groups = n / kDecimatorFactor;
  for (int g = 0; g < groups; ++g) {
    const float* leftGroup = left + kDecimatorFactor * g;
    // Mono writes its one channel into both histories.
    const float* rightGroup = right ? right + kDecimatorFactor * g : leftGroup;
    const int first = mWritePos;
    Write(mpLeftHistory, leftGroup[0]);
    Write(mpRightHistory, rightGroup[0]);
    // The sums over the 64 values up to the group's first value, before the other three are
    // written over the oldest entries of that run.
    const float leftOutput = Sum(mpLeftHistory, first);
    const float rightOutput = right ? Sum(mpRightHistory, first) : 0.0f;
    AdvanceWritePosition();
    for (int i = 1; i < kDecimatorFactor; ++i) {
      Write(mpLeftHistory, leftGroup[i]);
      Write(mpRightHistory, rightGroup[i]);
      AdvanceWritePosition();
    }
    // g <= 4g: the inputs not read yet lie behind it.
    left[g] = leftOutput;
    if (right) {
      right[g] = rightOutput;
    }
  }
}
