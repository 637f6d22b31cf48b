/*
 * Fills the shared wave tables and converts an oscillator's frequency and phase into table
 * entries. The constructor makes sure the tables exist before its owner can read through mTable;
 * the setters only refresh the derived values and leave mPosition alone.
 */
#include "dsp/filters/WavetableOscillator.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace {

double gWaveTables[kWaveTableCount * kWaveTableLength];
std::once_flag gWaveTablesFilled;

// 1024 / 360: degrees to table entries.
constexpr double kWaveTableEntriesPerDegree = 2.8444444444444446;

void FillWaveTables() {
  double* sine = gWaveTables + kWaveTableSine * kWaveTableLength;
  double* triangle = gWaveTables + kWaveTableTriangle * kWaveTableLength;
  double* exponential = gWaveTables + kWaveTableExponential * kWaveTableLength;
  double* saw = gWaveTables + kWaveTableSaw * kWaveTableLength;
  double* square = gWaveTables + kWaveTableSquare * kWaveTableLength;
  const double e = std::numbers::e;
  for (int i = 0; i < kWaveTableLength; ++i) {
    sine[i] = std::sin(i / 1024.0 * 2.0 * std::numbers::pi);
    if (i < 256) {
      triangle[i] = i / 256.0;
    } else if (i < 512) {
      triangle[i] = (512 - i) / 256.0;
    } else if (i < 768) {
      triangle[i] = -(i - 512) / 256.0;
    } else {
      triangle[i] = -(1024 - i) / 256.0;
    }
    // Rises from 0 to 1 at entry 512 and falls back, so the curve runs from -1 up to 1 and down
    // again; entry 256 holds about -0.245.
    const double rise = i < 512 ? i / 512.0 : (1024 - i) / 512.0;
    exponential[i] = (std::exp(rise) - 1.0) / (e - 1.0) * 2.0 - 1.0;
    // Dividing by 1023 rather than 1024 makes the last entry exactly 1.
    saw[i] = i / 1023.0 * 2.0 - 1.0;
    square[i] = i < 512 ? 1.0 : -1.0;
  }
}

}  // namespace

void InitWaveTables() { std::call_once(gWaveTablesFilled, &FillWaveTables); }

const double* WaveTables() { return gWaveTables; }

TWavetableOscillator::TWavetableOscillator(double sampleRate) : mSampleRate(sampleRate), mTable(gWaveTables) {
  InitWaveTables();
  // Entries to advance per sample: 440 Hz at 44100 Hz would give about 10.22.
  mIncrement = mFrequency / mSampleRate * kWaveTableLength;
  mPhaseOffset = mPhase * kWaveTableEntriesPerDegree;
}

void TWavetableOscillator::SetFrequency(double hz) {
  if (hz == mFrequency || std::isnan(hz)) {
    return;
  }
  mFrequency = hz;
  mIncrement = hz / mSampleRate * kWaveTableLength;
}

void TWavetableOscillator::SetPhase(double degrees) {
  if (degrees == mPhase || std::isnan(degrees)) {
    return;
  }
  mPhase = degrees;
  // A quarter turn of 90 degrees becomes 256 entries. The offset is not wrapped, so 720 degrees
  // gives 2048, beyond one table.
  mPhaseOffset = degrees * kWaveTableEntriesPerDegree;
}
