#pragma once

// The read of a modulated delay line shared by the chorus and flanger devices: the sample
// `delay` frames behind the ring's write position, by 4-point Catmull-Rom interpolation in
// double precision. The delay is limited to 0 .. size − 1 (NaN to the top) before it forms a
// position, so a value from anywhere never indexes outside the ring. Audio role; the ring is
// not empty.

#include "dsp/audio/DelayRingBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline double ReadModulatedDelay(const TDelayRingBuffer& line, double delay) {
  const int size = line.Size();
  const double longest = static_cast<double>(size - 1);
  if (!(delay <= longest)) {
    delay = longest;
  } else if (delay < 0.0) {
    delay = 0.0;
  }
  double position = static_cast<double>(line.Position()) - delay;
  if (position < 0.0) {
    position += static_cast<double>(size);
  }
  const int whole = static_cast<int>(position);
  const double f = position - static_cast<double>(whole);
  const uint32_t mask = line.Mask();
  const uint32_t k = static_cast<uint32_t>(whole);
  const float* samples = line.Samples();
  const double xm1 = samples[(k + static_cast<uint32_t>(size) - 1) & mask];
  const double x0 = samples[k & mask];
  const double x1 = samples[(k + 1) & mask];
  const double x2 = samples[(k + 2) & mask];
  const double a = 1.5 * (x0 - x1) + 0.5 * (x2 - xm1);
  const double b = xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2;
  const double c = 0.5 * (x1 - xm1);
  return ((a * f + b) * f + c) * f + x0;
}

// Stores the sample at the write position (single precision) and moves the position on.
inline void WriteModulatedDelay(TDelayRingBuffer& line, double sample) {
  const int position = line.Position();
  line.Samples()[position] = static_cast<float>(sample);
  line.SetPosition(static_cast<int>((static_cast<uint32_t>(position) + 1) & line.Mask()));
}

// Empties the ring and puts its write position back to 0.
inline void ClearModulatedDelay(TDelayRingBuffer& line) {
  if (line.Size() > 0) {
    std::memset(line.Samples(), 0, static_cast<std::size_t>(line.Size()) * sizeof(float));
  }
  line.SetPosition(0);
}
