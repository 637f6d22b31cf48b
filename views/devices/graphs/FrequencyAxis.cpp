/*
 * Maps a frequency to its share of the axis's logarithmic span, scaled by the width, using
 * logarithms computed on first use.
 */
#include "views/devices/graphs/FrequencyAxis.h"

#include <cmath>

namespace {

struct TFrequencyAxisLogs {
  float mLow = std::log10(kFrequencyAxisLowHz);
  float mSpan = std::log10(kFrequencyAxisHighHz) - std::log10(kFrequencyAxisLowHz);
};

const TFrequencyAxisLogs& FrequencyAxisLogs() {
  static const TFrequencyAxisLogs sLogs;
  return sLogs;
}

}  // namespace

// Nothing is clamped: 5 Hz gives a negative offset, and hz must be above zero.
float FrequencyAxisPosition(float hz, int width) {
  const TFrequencyAxisLogs& logs = FrequencyAxisLogs();
  return (std::log10(hz) - logs.mLow) / logs.mSpan * float(width);
}

int FrequencyAxisRound(float value) { return int(std::lround(value)); }

int FrequencyAxisOffset(float hz, int width) { return FrequencyAxisRound(FrequencyAxisPosition(hz, width)); }
