#pragma once

// TWavetableOscillator: a phase accumulator over one of five shared wave tables of 1024
// doubles (sine, triangle, exponential, saw, square, one after another, so that table n starts
// n * 1024 entries after the sine table). The legacy ring modulator builds it with the sample
// rate, sets frequency and phase per block and runs it itself.
//
// The tables are built once per process, on the first construction, under a once-guard, so a
// second thread constructing an oscillator meanwhile waits for them instead of reading them
// half-filled; they are never freed. Setters change nothing for an equal value or NaN.

inline constexpr int kWaveTableLength = 1024;
inline constexpr int kWaveTableCount = 5;

enum EWaveTable : int {
  kWaveTableSine = 0,
  kWaveTableTriangle = 1,
  kWaveTableExponential = 2,
  kWaveTableSaw = 3,
  kWaveTableSquare = 4,
};

// Fills the tables on the first call; later calls return at once.
void InitWaveTables();
// The sine table, the start of all five.
const double* WaveTables();

class TWavetableOscillator {
public:
  explicit TWavetableOscillator(double sampleRate);

  void SetFrequency(double hz);
  void SetPhase(double degrees);

  double mSampleRate;
  double mFrequency = 1.0;
  double mPhase = 0.0;
  double mPosition = 0.0;
  const double* mTable;
  double mSpare = 0.0;
  // In table entries.
  double mPhaseOffset = 0.0;
  double mIncrement = 0.0;
};
