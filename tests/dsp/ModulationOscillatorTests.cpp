#include "dsp/filters/BlepOscillator.h"
#include "dsp/filters/RecursiveSineOscillator.h"
#include "dsp/filters/WavetableOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(ModulationOscillatorTest, APreparedRecursionStartsAtThePhase) {
  TRecursiveSineOscillator sine;
  sine.mPhase = 0.0;
  sine.mStep = std::numbers::pi / 2;
  sine.Prepare();
  EXPECT_NEAR(sine.mY2, 0.0, 1e-12);
  EXPECT_NEAR(sine.mY1, -1.0, 1e-12);
  EXPECT_NEAR(sine.mCoefficient, 0.0, 1e-12);
  const double expected[] = {0.0, 1.0, 0.0, -1.0, 0.0};
  for (const double value : expected) {
    const double y = sine.mCoefficient * sine.mY1 - sine.mY2;
    sine.mY2 = sine.mY1;
    sine.mY1 = y;
    EXPECT_NEAR(y, value, 1e-12);
  }
}

TEST(ModulationOscillatorTest, TheSharedWaveTables) {
  InitWaveTables();
  const double* sine = WaveTables() + kWaveTableSine * kWaveTableLength;
  const double* triangle = WaveTables() + kWaveTableTriangle * kWaveTableLength;
  const double* exponential = WaveTables() + kWaveTableExponential * kWaveTableLength;
  const double* saw = WaveTables() + kWaveTableSaw * kWaveTableLength;
  const double* square = WaveTables() + kWaveTableSquare * kWaveTableLength;
  EXPECT_DOUBLE_EQ(sine[256], 1.0);
  EXPECT_EQ(triangle[0], 0.0);
  EXPECT_EQ(triangle[256], 1.0);
  EXPECT_EQ(triangle[512], 0.0);
  EXPECT_EQ(triangle[768], -1.0);
  EXPECT_EQ(triangle[128], 0.5);
  EXPECT_EQ(square[511], 1.0);
  EXPECT_EQ(square[512], -1.0);
  EXPECT_EQ(saw[0], -1.0);
  EXPECT_EQ(saw[1023], 1.0);
  EXPECT_DOUBLE_EQ(exponential[0], -1.0);
  EXPECT_DOUBLE_EQ(exponential[512], 1.0);
  EXPECT_NEAR(exponential[1023], -1.0, 0.003);
  EXPECT_GT(exponential[1023], -1.0);
}

TEST(ModulationOscillatorTest, TheWavetableOscillatorsSetters) {
  TWavetableOscillator oscillator(48000.0);
  EXPECT_EQ(oscillator.mTable, WaveTables());
  EXPECT_DOUBLE_EQ(oscillator.mIncrement, 1024.0 / 48000.0);
  oscillator.SetFrequency(440.0);
  EXPECT_DOUBLE_EQ(oscillator.mIncrement, 440.0 / 48000.0 * 1024.0);
  oscillator.SetPhase(90.0);
  EXPECT_DOUBLE_EQ(oscillator.mPhaseOffset, 256.0);
  // Repeated or NaN values change nothing.
  oscillator.mIncrement = -1.0;
  oscillator.mPhaseOffset = -1.0;
  oscillator.SetFrequency(440.0);
  oscillator.SetFrequency(std::nan(""));
  oscillator.SetPhase(90.0);
  oscillator.SetPhase(std::nan(""));
  EXPECT_EQ(oscillator.mIncrement, -1.0);
  EXPECT_EQ(oscillator.mPhaseOffset, -1.0);
  EXPECT_EQ(oscillator.mFrequency, 440.0);
}

TEST(ModulationOscillatorTest, TheBlepOscillatorsNormalisedFrequency) {
  struct TBlepRateCase {
    double mFrequency;
    double mRate;
    double mDt;
  };
  const TBlepRateCase cases[] = {{440.0, 44100.0, 440.0 / 44100.0}, {440.0, 880.0, 0.5}, {440.0, 500.0, 0.5}};
  for (const TBlepRateCase& c : cases) {
    SCOPED_TRACE(c.mRate);
    TBlepOscillator oscillator(c.mRate);
    oscillator.SetFrequency(c.mFrequency);
    EXPECT_DOUBLE_EQ(oscillator.mDt, c.mDt);
    EXPECT_DOUBLE_EQ(oscillator.mW, c.mDt * 6.283185307179586);
    EXPECT_DOUBLE_EQ(oscillator.mLeak, 1.0 - 4.0 * c.mDt * c.mDt);
  }
  TBlepOscillator oscillator(880.0);
  EXPECT_EQ(oscillator.mLeak, 0.0);
  oscillator.mDt = -1.0;
  oscillator.SetFrequency(440.0);
  oscillator.SetFrequency(std::nan(""));
  oscillator.SetSampleRate(880.0);
  oscillator.SetSampleRate(std::nan(""));
  EXPECT_EQ(oscillator.mDt, -1.0);
  oscillator.SetSampleRate(44100.0);
  EXPECT_DOUBLE_EQ(oscillator.mDt, 440.0 / 44100.0);
}

}  // namespace
