#pragma once

// TPlayerSampleDspPdcEngine: the delay compensation of one instrument's sample effect chains:
// it aligns the chains and the generator's direct output to the largest chain latency.
//
// This form only takes the calls of the chains whose latencies or send targets changed; it
// computes nothing yet. Audio role.

class TPlayerSampleDspPdcEngine {
public:
  TPlayerSampleDspPdcEngine() = default;
  TPlayerSampleDspPdcEngine(const TPlayerSampleDspPdcEngine&) = delete;
  TPlayerSampleDspPdcEngine& operator=(const TPlayerSampleDspPdcEngine&) = delete;

  // Recomputes the chains' latency offsets and delays.
  void UpdateLatencies() {}
  // The frames the engine's delay compensation puts in front of the instrument: note triggers
  // of the instrument add them to their offsets. 0 until the compensation computes them.
  int LatencyOffset() const { return mLatencyOffset; }
  void SetLatencyOffset(int frames) { mLatencyOffset = frames; }

private:
  int mLatencyOffset = 0;
};
