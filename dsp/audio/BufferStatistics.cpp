#include "dsp/audio/BufferStatistics.h"

#include "base/vector/VectorArithmetic.h"
#include "dsp/audio/ScopedFlushToZero.h"

#include <xmmintrin.h>

#include <cmath>

namespace {

// From this count on the squares are summed in four single-precision lanes first.
constexpr int kRmsLaneThreshold = 16;
// The lanes of VectorSum, which the stereo mean sums in the same order.
constexpr int kMeanStereoLanes = 8;

}  // namespace

void MeanValue(const float* samples, int count, float* result) {
  if (count < 1) {
    return;
  }
  const TScopedFlushToZero flushToZero;
  float sum = 0.0f;
  VectorSum(samples, count, &sum);
  *result = sum * (1.0f / static_cast<float>(count));
}

void MeanValueStereo(const float* left, const float* right, int count, float* leftResult, float* rightResult) {
  if (count < 1) {
    return;
  }
  const TScopedFlushToZero flushToZero;
  // VectorSum's eight lanes and order for both channels in one pass: two registers of four
  // lanes each per channel, the rest into lanes 0, 1, ..., then the lanes in order from 0.
  // Named registers rather than arrays, so that the four sums stay in registers.
  __m128 leftLow = _mm_setzero_ps();
  __m128 leftHigh = _mm_setzero_ps();
  __m128 rightLow = _mm_setzero_ps();
  __m128 rightHigh = _mm_setzero_ps();
  int grouped = 0;
  for (; grouped + kMeanStereoLanes <= count; grouped += kMeanStereoLanes) {
    leftLow = _mm_add_ps(leftLow, _mm_loadu_ps(left + grouped));
    leftHigh = _mm_add_ps(leftHigh, _mm_loadu_ps(left + grouped + 4));
    rightLow = _mm_add_ps(rightLow, _mm_loadu_ps(right + grouped));
    rightHigh = _mm_add_ps(rightHigh, _mm_loadu_ps(right + grouped + 4));
  }
  const float* channels[2] = {left, right};
  float* results[2] = {leftResult, rightResult};
  const __m128 lanes[2][2] = {{leftLow, leftHigh}, {rightLow, rightHigh}};
  for (int c = 0; c < 2; ++c) {
    float sums[kMeanStereoLanes];
    _mm_storeu_ps(sums, lanes[c][0]);
    _mm_storeu_ps(sums + 4, lanes[c][1]);
    for (int i = grouped, lane = 0; i < count; ++i, ++lane) {
      sums[lane] += channels[c][i];
    }
    float total = 0.0f;
    for (const float sum : sums) {
      total += sum;
    }
    *results[c] = total * (1.0f / static_cast<float>(count));
  }
}

void RmsValue(const float* samples, int count, float* result) {
  if (count <= 0) {
    return;
  }
  double sum = 0.0;
  int i = 0;
  if (count >= kRmsLaneThreshold) {
    const int laneEnd = count & ~3;
    float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (; i < laneEnd; i += 4) {
      for (int lane = 0; lane < 4; ++lane) {
        const float x = samples[i + lane];
        lanes[lane] += x * x;
      }
    }
    sum = static_cast<double>(lanes[0]) + static_cast<double>(lanes[1]) + static_cast<double>(lanes[2]) +
          static_cast<double>(lanes[3]);
  }
  for (; i < count; ++i) {
    const double x = samples[i];
    sum += x * x;
  }
  *result = static_cast<float>(std::sqrt(sum / count));
}

void PeakValue(const float* samples, int count, float* result) {
  if (count <= 0) {
    return;
  }
  float minimum = 0.0f;
  float maximum = 0.0f;
  VectorMinMax(samples, count, &minimum, &maximum);
  const float low = std::fabs(minimum);
  const float high = std::fabs(maximum);
  *result = low > high ? low : high;
}

void AccumulateBuffer(const float* source, float* destination, int count) {
  if (count <= 0) {
    return;
  }
  const TScopedFlushToZero flushToZero;
  VectorAdd(source, destination, destination, count);
}

void AccumulateStereo(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                      float* destinationRight, int count) {
  AccumulateBuffer(sourceLeft, destinationLeft, count);
  AccumulateBuffer(sourceRight, destinationRight, count);
}
