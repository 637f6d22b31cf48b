#include "dsp/audio/BufferStatistics.h"

#include "base/vector/VectorArithmetic.h"
#include "dsp/audio/ScopedFlushToZero.h"

#include <xmmintrin.h>

#include <cmath>

namespace {

// From this count on the squares are summed in four single-precision lanes first.
constexpr int kRmsLaneThreshold = 16;

}  // namespace

void RestoreFloatingPointMode(const uint32_t* savedWord) { _mm_setcsr(*savedWord); }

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
  MeanValue(left, count, leftResult);
  MeanValue(right, count, rightResult);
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
