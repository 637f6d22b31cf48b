/*
 * Works in two stages: a forward transform fills a table of bin magnitudes, then each output point
 * is interpolated from four neighbouring entries. The input checks come first because the later
 * copies, casts and table indices depend on them. The transform lives in an inner block, so its
 * arrays are freed before the curve is computed.
 */
#include "dsp/fft/LogFrequencyResponse.h"

#include "base/vector/AlignedVector.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/fft/ComplexFft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void ComputeLogFrequencyResponse(std::span<const float> impulse, std::span<float> response, double sampleRate) {
  const std::size_t length = impulse.size();
  // At 8 samples half is 4 and the position limit is 1, which reads entries 0 to 3; a shorter
  // impulse would have too few. The upper limit keeps the length within int32_t, and a NaN rate
  // fails the comparison.
  const bool usable = length >= 8 && length <= (std::size_t{1} << 30) && (length & (length - 1)) == 0 &&
                      sampleRate > 0.0;
  if (!usable) {
    std::fill(response.begin(), response.end(), 0.0f);
    return;
  }
  if (response.empty()) {
    return;
  }
  const int32_t n = static_cast<int32_t>(length);
  const int32_t half = n / 2;
  TAlignedVector<float> magnitudes(static_cast<std::size_t>(half) + 1, 0.0f);
  {
    TComplexFft fft;
    fft.SetUp(n);
    std::memcpy(fft.mReal, impulse.data(), length * sizeof(float));
    std::memset(fft.mImag, 0, length * sizeof(float));
    {
      const TScopedFlushToZero flushToZero;
      fft.Forward();
    }
    const TScopedFlushToZero flushToZero;
    for (int32_t k = 0; k < half; ++k) {
      const float re = fft.mReal[k];
      const float im = fft.mImag[k];
      magnitudes[static_cast<std::size_t>(k)] = std::sqrt(re * re + im * im);
    }
  }
  magnitudes[0] = magnitudes[1];

  const double lo = std::log10(20.0);
  const double hi = std::log10(20000.0);
  const int64_t points = static_cast<int64_t>(response.size());
  // Four points give a step of 1, hence 20, 200, 2000 and 20000 Hz. A single point must avoid the
  // division by zero.
  const double step = points > 1 ? (hi - lo) / static_cast<double>(points - 1) : 0.0;
  const double binWidth = sampleRate * 0.5 / static_cast<double>(half);
  // Keeps k + 2 at half - 1 or below, the last entry the loop above fills.
  const double highestPosition = static_cast<double>(half - 3);
  for (int64_t i = 0; i < points; ++i) {
    const double frequency = std::pow(10.0, lo + static_cast<double>(i) * step);
    // Equals frequency / binWidth. At 48000 Hz and 16384 samples a bin is about 2.93 Hz, so 20 Hz
    // falls at 6.83, giving k = 6 and t = 0.83.
    double position = (frequency - binWidth) / binWidth + 1.0;
    position = std::min(position, highestPosition);
    position = std::max(position, 1.0);
    const int32_t k = static_cast<int32_t>(position);
    const double t = position - static_cast<double>(k);
    const double before = magnitudes[static_cast<std::size_t>(k - 1)];
    const double at = magnitudes[static_cast<std::size_t>(k)];
    const double after = magnitudes[static_cast<std::size_t>(k + 1)];
    const double afterNext = magnitudes[static_cast<std::size_t>(k + 2)];
    const double c0 = (before + after) / 6.0 + (2.0 / 3.0) * at;
    const double c1 = (after - before) / 2.0;
    const double c2 = (before + after) / 2.0 - at;
    const double c3 = (afterNext - before) / 6.0 + (at - after) / 2.0;
    response[static_cast<std::size_t>(i)] = static_cast<float>(c0 + t * (c1 + t * (c2 + t * c3)));
  }
}
