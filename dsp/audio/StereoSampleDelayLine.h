#pragma once

// TStereoSampleDelayLine: two sample delay lines for a stereo signal, set by a latency in
// samples (0 or less passes the signal through untouched), which also tracks how long the
// delayed signal still sounds after its input fell silent, so that owners can tell silent
// blocks from the tail of a delayed one.
//
// SetLatency sizes the rings (it allocates; never while the audio thread processes); Process
// and Clear allocate nothing.

#include "dsp/audio/SampleDelayLine.h"

#include <cstdint>

class TStereoSampleDelayLine {
public:
  TStereoSampleDelayLine() = default;

  // Both lines get the delay latency + 1; a latency of 0 releases them.
  void SetLatency(int latency, bool crossfade);
  // Processes both buffers in place; answers whether the output block carries signal. With no
  // latency nothing is touched and the answer is hasSignal.
  bool Process(bool hasSignal, float* left, float* right, int count);
  // Zeros in both rings and no tail; latency and sizes stay.
  void Clear();

  int Latency() const { return mLatency; }
  int TailSamples() const { return mTailSamples; }
  const TSampleDelayLine& LeftLine() const { return mLeft; }
  const TSampleDelayLine& RightLine() const { return mRight; }

private:
  TSampleDelayLine mLeft;
  TSampleDelayLine mRight;
  int32_t mLatency = 0;
  // Samples after the last processed block that still carry delayed signal.
  int32_t mTailSamples = 0;
};
