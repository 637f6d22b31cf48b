#pragma once

// TDcBlocker: a one-pole DC-blocking high-pass, y = x - x1 + R y1, for the master track's mixer
// device and the sample editor. R = 1 - w / rate with a corner of 5 Hz when built and 1, 5 or
// 20 Hz through SetCutoff; a constant input decays towards 0 by R per sample. Double-precision
// state per channel; one thread at a time, nothing allocates.

class TDcBlocker {
public:
  explicit TDcBlocker(double sampleRate);

  // Mode 0: 1 Hz, 1: 5 Hz, 2: 20 Hz, any other: 1 Hz. Keeps the state.
  void SetCutoff(double sampleRate, int mode);
  void Process(float* buffer, int count);
  void ProcessStereo(float* left, float* right, int count);
  void Reset();

  double mCoefficient;
  double mLastOutputLeft = 0.0;
  double mLastInputLeft = 0.0;
  double mLastOutputRight = 0.0;
  double mLastInputRight = 0.0;
};

// The names it also goes by, so that a search under either finds it.
using TDcBlockingFilter = TDcBlocker;
