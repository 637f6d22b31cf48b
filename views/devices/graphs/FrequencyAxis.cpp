#include "views/devices/graphs/FrequencyAxis.h"

#include <cmath>

namespace {

struct TFrequencyAxisLogs {
  float mMin;
  float mSpan;
};

const TFrequencyAxisLogs& FrequencyAxisLogs() {
  static const TFrequencyAxisLogs sLogs = [] {
    const float low = std::log10(FrequencyAxis::kMinHz);
    return TFrequencyAxisLogs{low, std::log10(FrequencyAxis::kMaxHz) - low};
  }();
  return sLogs;
}

}  // namespace

namespace FrequencyAxis {

float NormalizedToHz(float value) {
  const double g = value <= 0.0f ? 0.0 : (std::pow(10.0, double(value) * std::log10(100.0)) - 1.0) / 99.0;
  return float(g) * kMaxHz + kMinHz;
}

int OffsetOfHz(float hz, int length) {
  const TFrequencyAxisLogs& logs = FrequencyAxisLogs();
  return int(std::round((std::log10(hz) - logs.mMin) / logs.mSpan * float(length)));
}

int OffsetOfNormalized(float value, int length) { return OffsetOfHz(NormalizedToHz(value), length); }

}  // namespace FrequencyAxis
