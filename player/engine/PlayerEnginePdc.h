#pragma once

// TPlayerEnginePdc: the engine's delay compensation. It measures the latencies of the tracks'
// and instruments' devices and delays everything to the largest one; the engine runs its
// pending latency and delay updates before each block's mixing pass and reads the resulting
// latency for its compensated transport record.
//
// This form holds the two update flags, which the updates clear, and the latency, which no
// device adds to yet.
//
// Audio thread, except construction and destruction.

#include "dsp/audio/AudioObject.h"

class TPlayerEngine;

class TPlayerEnginePdc : public TAudioObject {
public:
  explicit TPlayerEnginePdc(TPlayerEngine* engine);
  ~TPlayerEnginePdc() override;

  void UpdateLatencies();
  void UpdateDelays();

  // The compensated latency in samples.
  int LatencyInSamples() const { return mLatencyInSamples; }
  // The largest latency of an instrument's own path, in samples.
  int LargestInstrumentLatency() const { return mLargestInstrumentLatency; }

  bool mNeedsLatencyUpdate = true;
  bool mNeedsDelayUpdate = true;
  int mLatencyInSamples = 0;
  int mLargestInstrumentLatency = 0;

private:
  TPlayerEngine* mpEngine;
};
