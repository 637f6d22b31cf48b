#pragma once

// The mean of the old devices' and the load meter's float histories: summed in single
// precision in order, divided by the count in double precision, returned as a float. Callers
// pass at least one value. The atomic form reads each value relaxed (a history that another
// thread writes as it is read). Allocates nothing; any thread.

#include <atomic>

namespace MeanOfFloatsDetail {
inline float Read(const float& value) { return value; }
inline float Read(const std::atomic<float>& value) { return value.load(std::memory_order_relaxed); }

template <class TValue>
float Mean(const TValue* values, int count) {
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    sum += Read(values[i]);
  }
  return static_cast<float>(static_cast<double>(sum) / count);
}
}  // namespace MeanOfFloatsDetail

inline float MeanOfFloats(const float* values, int count) { return MeanOfFloatsDetail::Mean(values, count); }
inline float MeanOfFloats(const std::atomic<float>* values, int count) {
  return MeanOfFloatsDetail::Mean(values, count);
}
