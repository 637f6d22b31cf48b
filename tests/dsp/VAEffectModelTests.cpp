/*
 * Checks three effect models: a decimator that holds and quantises samples, a distortion that
 * shapes a block and then runs it through a shelf, and a modulation filter that mixes in an
 * oscillator. SetParameters derives public state fields, processing rewrites the samples in place,
 * and the tests compare both with worked values. Phase, held sample and shelf memory carry over
 * between calls, so the tests use new objects, a copy or Reset where that history matters.
 */
#include "dsp/filters/VADistortionFilter.h"
#include "dsp/filters/VAModulationFilter.h"
#include "dsp/filters/va/VADecimatorFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kEffectRate = 44100.0;

// Counts the samples at which a decimator fed a rising ramp takes a new value.
int CountDecimatorNewValues(TVADecimatorFilter& decimator, int count) {
  std::vector<float> ramp(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The ramp rises by 0.9 / count per sample, far more than float rounding here, so equal
    // neighbours in the output mean a held value.
    ramp[static_cast<std::size_t>(i)] = 0.01f + 0.9f * static_cast<float>(i) / static_cast<float>(count);
  }
  decimator.Process(ramp.data(), count);
  // Starts at one for the first sample, which has no neighbour to differ from.
  int changes = 1;
  for (std::size_t i = 1; i < ramp.size(); ++i) {
    changes += ramp[i] != ramp[i - 1];
  }
  return changes;
}

TEST(VADecimatorFilterTest, TheRateDecidesHowOftenANewValueIsTaken) {
  struct TDecimatorRateCase {
    double mRate;
    double mStep;
    int mCount;
    int mNewValues;
  };
  // The step is twice the rate over the sample rate, capped at 1. A rate of 18000 gives 36000 /
  // 44100 = 0.816, so 4410 samples take 3600 new values; a rate of 40 gives 80 in a second; from
  // 22050 up every sample is new.
  const TDecimatorRateCase cases[] = {
      {18000.0, 36000.0 / 44100.0, 4410, 3600},
      {40.0, 80.0 / 44100.0, 44100, 80},
      {22050.0, 1.0, 1000, 1000},
      {30000.0, 1.0, 1000, 1000},
  };
  for (const TDecimatorRateCase& c : cases) {
    SCOPED_TRACE(c.mRate);
    TVADecimatorFilter decimator;
    decimator.SetParameters(c.mRate, kEffectRate, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(decimator.mPhaseStep, c.mStep);
    // The tolerance of one allows for where the phase stands at the start and end of the block.
    EXPECT_NEAR(CountDecimatorNewValues(decimator, c.mCount), c.mNewValues, 1);
  }
  TVADecimatorFilter decimator;
  decimator.SetParameters(18000.0, kEffectRate, 0.0, 0.0);
  EXPECT_NEAR(decimator.mPhaseStep, 0.8163, 1e-4);
}

TEST(VADecimatorFilterTest, TheQuantumRoundsMagnitudesUpAndSmallOnesPass) {
  TVADecimatorFilter decimator;
  // This rate caps the step at 1, so each call takes its sample anew and the table sees the
  // quantiser alone.
  decimator.SetParameters(44100.0, kEffectRate, 1.0, 0.0);
  EXPECT_EQ(decimator.mQuantum, 0.5);
  struct TQuantiseCase {
    float mInput;
    float mOutput;
  };
  // Magnitudes go up to the next multiple of 0.5 and keep their sign: 0.3 becomes 0.5, 0.51
  // becomes 1.0, and an exact 0.5 stays. The pass-through limit lies between 1.584e-5, which is
  // unchanged, and 1.6e-5, which jumps to 0.5.
  const TQuantiseCase cases[] = {{0.3f, 0.5f},   {-0.3f, -0.5f}, {0.5f, 0.5f},         {0.51f, 1.0f},
                                 {1.584e-5f, 1.584e-5f}, {-1.0e-5f, -1.0e-5f}, {1.6e-5f, 0.5f}, {0.0f, 0.0f}};
  for (const TQuantiseCase& c : cases) {
    SCOPED_TRACE(c.mInput);
    float sample = c.mInput;
    decimator.Process(&sample, 1);
    EXPECT_EQ(sample, c.mOutput);
  }
  decimator.SetParameters(44100.0, kEffectRate, 0.0, 0.0);
  // 0.5^25 is about 3e-8, so the rounding at this setting stays well inside the 1e-6 tolerances of
  // the Reset test.
  EXPECT_EQ(decimator.mQuantum, std::pow(0.5, 25.0));
}

TEST(VADecimatorFilterTest, ResetMakesTheNextSampleTheHeldValueAtOnce) {
  TVADecimatorFilter decimator;
  // The step is 80 / 44100, so a value is held for about 551 samples and the eleventh sample still
  // reads 0.25.
  decimator.SetParameters(40.0, kEffectRate, 0.0, 0.0);
  std::vector<float> block(10, 0.25f);
  decimator.Process(block.data(), 10);
  float next = 0.75f;
  decimator.Process(&next, 1);
  EXPECT_NEAR(next, 0.25f, 1e-6f);
  decimator.Reset();
  next = 0.75f;
  decimator.Process(&next, 1);
  EXPECT_NEAR(next, 0.75f, 1e-6f);
}

TEST(VADistortionFilterTest, ShapesFoldsAndTheToneShelf) {
  TVADistortionFilter shape;
  // This setting yields a shaping factor of 0, a level of 1 and an mMixHP of 1, so shaper and
  // shelf together have to hand the sine back unchanged.
  shape.SetParameters(0, 0.5, kEffectRate, 0.0, 0.0);
  EXPECT_EQ(shape.mShapingFactor, 0.0);
  EXPECT_EQ(shape.mLevel, 1.0);
  EXPECT_EQ(shape.mShelf.mMixHP, 1.0);
  std::vector<float> input(512);
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = 0.8f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  }
  std::vector<float> output = input;
  shape.Process(output.data(), static_cast<int>(output.size()));
  for (std::size_t i = 0; i < input.size(); ++i) {
    ASSERT_NEAR(output[i], input[i], 1e-6) << i;
  }

  TVADistortionFilter fold;
  fold.SetParameters(1, 1.0, kEffectRate, 1.0, 0.0);
  EXPECT_EQ(fold.mShapingFactor, 10.0);
  EXPECT_EQ(fold.mLevel, 0.5);
  // 8 dB is a factor of about 2.512.
  EXPECT_NEAR(fold.mShelf.mMixHP, std::pow(10.0, 8.0 / 20.0), 1e-3);
  // |sin(|v| 10 pi / 2)|^1.2412 with v's sign, times 0.5: v = 0.1 folds to the crest.
  EXPECT_NEAR(fold.Shape(0.1), 0.5, 1e-3);
  // For -0.05 the angle is pi / 4, so 0.7071^1.2412 * 0.5 gives about 0.325 with the sign put
  // back. For 0.2 the angle reaches pi, where the sine is zero again.
  EXPECT_NEAR(fold.Shape(-0.05), -0.5 * std::pow(std::sin(0.25 * 3.141592653589793), 1.2412067651748657), 1e-3);
  EXPECT_NEAR(fold.Shape(0.2), 0.0, 1e-3);

  // The shelf filters the shaped block as a whole: per sample it equals the shelf stepped on
  // each shaped sample, and a mono block leaves both shelf channels alike.
  TVADistortionFilter twin = fold;
  output = input;
  // The twin was copied before this call, so its shelf starts from the same state and can be
  // stepped against the finished block.
  fold.Process(output.data(), static_cast<int>(output.size()));
  for (std::size_t i = 0; i < input.size(); ++i) {
    // The cast mirrors the block, which stores the shaped samples as floats before the shelf reads
    // them; without it the exact comparison could fail.
    const double shaped = static_cast<float>(twin.Shape(input[i]));
    ASSERT_EQ(output[i], static_cast<float>(twin.mShelf.ProcessSample(shaped))) << i;
  }
  EXPECT_EQ(fold.mShelf.mS1[0], fold.mShelf.mS1[1]);
}

TEST(VAModulationFilterTest, DepthMixesTheOscillatorIn) {
  std::vector<float> input(2000);
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = 0.5f * static_cast<float>(std::cos(0.01 * static_cast<double>(i)));
  }
  TVAModulationFilter dry;
  dry.SetParameters(0, 60.0, kEffectRate, 0.0, 0.0);
  std::vector<float> output = input;
  dry.Process(output.data(), static_cast<int>(output.size()));
  // At depth 0 the samples have to come back exactly, not just closely.
  EXPECT_EQ(output, input);

  TVAModulationFilter wet;
  wet.SetParameters(0, 60.0, kEffectRate, 1.0, 0.0);
  const double w = wet.mState[0].mW;
  // Note 60 is nine semitones below 440 Hz: 261.63 Hz, or about 0.0373 radians per sample.
  EXPECT_DOUBLE_EQ(w, 440.0 * std::pow(2.0, -9.0 / 12.0) / kEffectRate * 6.283185307179586);
  output = input;
  wet.Process(output.data(), static_cast<int>(output.size()));
  // The reference oscillator uses phase 0 for the first sample and advances afterwards. Adding w
  // and subtracting full turns follows the model's rounding, where i * w would round differently.
  double phase = 0.0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    ASSERT_FLOAT_EQ(output[i], static_cast<float>(FastSine(phase) * static_cast<double>(input[i]))) << i;
    phase += w;
    while (phase >= 6.283185307179586) {
      phase -= 6.283185307179586;
    }
  }
}

TEST(VAModulationFilterTest, NotesShapesAndThePhaseRange) {
  TVAModulationFilter am;
  am.SetParameters(0, 0.0, kEffectRate, 1.0, 0.0);
  EXPECT_NEAR(am.mFrequency, 8.18, 0.01);
  struct TShapeCase {
    int32_t mShape;
    int32_t mInternal;
  };
  // Outer shape numbers map to a different internal order, and the out-of-range 7 falls back to 0.
  // Both channels have to receive the same shape.
  const TShapeCase shapes[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {7, 0}};
  for (const TShapeCase& c : shapes) {
    am.SetParameters(c.mShape, 119.0, kEffectRate, 1.0, 0.0);
    EXPECT_EQ(am.mState[0].mShape, c.mInternal);
    EXPECT_EQ(am.mState[1].mShape, c.mInternal);
  }
  // Pulse and triangle at a high note: the phase stays in [0, 2 pi), the outputs bounded.
  for (const int32_t shape : {1, 2, 3}) {
    SCOPED_TRACE(shape);
    TVAModulationFilter model;
    // Note 119 is about 7902 Hz, so the phase wraps roughly 896 times in 5000 samples and the
    // range check below means something.
    model.SetParameters(shape, 119.0, kEffectRate, 1.0, 0.0);
    // Constant ones at full depth leave the bare oscillator in the block, so the bound of 2
    // applies to its waveform.
    std::vector<float> ones(5000, 1.0f);
    std::vector<float> others(5000, 1.0f);
    model.ProcessStereo(ones.data(), others.data(), 5000);
    for (const float sample : ones) {
      ASSERT_LE(std::fabs(sample), 2.0f);
    }
    EXPECT_GE(model.mState[0].mPhase, 0.0);
    EXPECT_LT(model.mState[0].mPhase, 6.283185307179586);
  }
  // Blep corrections vanish away from the steps and join at the wrap.
  EXPECT_EQ(TVAModulationFilter::Blep(0.5, 0.1), 0.0);
  // Phase runs from 0 to 1 here with a width of 0.1. The correction is -1 right after the wrap and
  // +1 right before it, while 0.5 lies outside both zones.
  EXPECT_DOUBLE_EQ(TVAModulationFilter::Blep(0.0, 0.1), -1.0);
  EXPECT_DOUBLE_EQ(TVAModulationFilter::Blep(1.0, 0.1), 1.0);
  // With zero width no phase lies in a correction zone, so the result is exactly 0.
  EXPECT_EQ(TVAModulationFilter::Blep(0.3, 0.0), 0.0);
}

TEST(VAModulationFilterTest, ResetRestartsThePhaseAndIntegratorOnly) {
  TVAModulationFilter am;
  am.SetParameters(3, 70.0, kEffectRate, 0.7, 0.0);
  std::vector<float> block(300, 0.5f);
  am.Process(block.data(), 300);
  // Mono processing advances the second oscillator too. Without this check the zero phase after
  // Reset could pass for a phase that had never moved.
  ASSERT_NE(am.mState[1].mPhase, 0.0);
  const double w = am.mState[1].mW;
  am.Reset();
  for (const TBlepOscillator& oscillator : am.mState) {
    EXPECT_EQ(oscillator.mPhase, 0.0);
    EXPECT_EQ(oscillator.mIntegrator, 0.0);
    // The phase increment survives, so playing can go on after Reset without another
    // SetParameters.
    EXPECT_EQ(oscillator.mW, w);
  }
}

}  // namespace
