// The "Maximizer": unity below the threshold, clicks and the peak release with its LED, the
// slow release of a loud tone, threshold moves, the ceiling on loud noise, and its run through
// chains with any slave count.

#include "devices/dynamics/MaximizerDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/MaximizerDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds synthetic stereo blocks to the maximizer's audio device and checks the samples, the gain
// and slow levels, the meters and the LED, then the saved form of its document. Most tests set the
// document's values first and make the audio device from it afterwards; later changes go through
// AudioValue() under the audio thread role. Process overwrites the block it is given, so a test
// that compares with the input keeps a copy. The audio device carries its levels and the LED time
// from one block to the next, so the order and the length of the blocks are part of each check.
class MaximizerDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TMaximizerDevice> NewMaximizer() { return CreateAs<TMaximizerDevice>("MaximizerDevice"); }
  static TPtr<TMaximizerDspDevice> NewMaximizerDsp(TMaximizerDevice& maximizer) {
    return CreateDspAs<TMaximizerDspDevice>(maximizer);
  }
  // Amplitude ratio of a level in decibels, 20 dB for each factor of ten: -20 gives 0.1, -6 gives
  // about 0.501 and 0 gives 1.
  static double Gain(double decibels) { return std::pow(10.0, decibels / 20.0); }
};

TEST_F(MaximizerDeviceTest, QuietSignalsPassBoostedTimesTheCeiling) {
  struct TQuietCase {
    float mBoost;
    float mCeiling;
  };
  // Boost and ceiling simply multiply while nothing is limited: 6 dB and -3 dB give 1.995 x 0.708
  // = 1.41, and 12 dB and 2 dB give 5.01. The threshold keeps its default.
  for (const TQuietCase c : {TQuietCase{0.0f, 0.0f}, TQuietCase{6.0f, -3.0f}, TQuietCase{12.0f, 2.0f}}) {
    SCOPED_TRACE(c.mBoost);
    const TPtr<TMaximizerDevice> maximizer = NewMaximizer();
    maximizer->InputGain().mValue = c.mBoost;
    maximizer->Ceiling().mValue = c.mCeiling;
    const TPtr<TMaximizerDspDevice> dsp = NewMaximizerDsp(*maximizer);
    TKitStereo block(2048, 0.0f, 0.0f);
    for (int i = 0; i < 2048; ++i) {
      // A tenth of the fixture leaves room for the boost: even 12 dB, a factor of 3.98, lifts a
      // sample to only 0.4 of its fixture height.
      block.mLeft[i] = KitFixtureSample(0, 0, i) * 0.1f;
      block.mRight[i] = KitFixtureSample(0, 1, i) * 0.1f;
    }
    const TKitStereo input = block;
    Process(*dsp, block);
    const double scale = Gain(c.mBoost) * Gain(c.mCeiling);
    for (int i = 0; i < 2048; ++i) {
      // The tolerance grows with the sample and has a fixed part for samples near zero: an input
      // of 1000 may be off by 0.011, an input of 0 by 0.001.
      ASSERT_NEAR(block.mLeft[i], input.mLeft[i] * scale, std::fabs(input.mLeft[i]) * 1e-5 + 1e-3) << i;
      ASSERT_NEAR(block.mRight[i], input.mRight[i] * scale, std::fabs(input.mRight[i]) * 1e-5 + 1e-3) << i;
    }
    // A gain level that still rests on the threshold shows that no sample of the block was
    // limited.
    EXPECT_EQ(dsp->GainLevel(), dsp->ThresholdGain());
    EXPECT_FALSE(maximizer->PeakReleaseLit());
    EXPECT_EQ(dsp->LatencyInSamples(), 0);
  }
}

TEST_F(MaximizerDeviceTest, AClickIsHeldAtTheThresholdAndLightsThePeakRelease) {
  const TPtr<TMaximizerDevice> maximizer = NewMaximizer();
  maximizer->Threshold().mValue = -6.0f;
  maximizer->Ceiling().mValue = -1.0f;
  const TPtr<TMaximizerDspDevice> dsp = NewMaximizerDsp(*maximizer);
  TKitStereo block(4096, 0.0f, 0.0f);
  block.mLeft[100] = 32767.0f;
  block.mRight[100] = -32767.0f;
  Process(*dsp, block);
  float peak = 0.0f;
  for (const float sample : block.mLeft) {
    peak = std::max(peak, std::fabs(sample));
  }
  // The click is 1.0 of full scale. Held at -6 dB and then scaled by the -1 dB ceiling it leaves
  // as 0.501 x 32767 x 0.891, about 14631, with 33 either way allowed.
  EXPECT_NEAR(peak, 0.501 * 32767.0 * Gain(-1.0), 0.001 * 32767.0);
  EXPECT_TRUE(maximizer->PeakReleaseLit());
  // The short release took u from the click (1.0) most of the way back to the threshold (0.501)
  // before the slow level caught up with it.
  EXPECT_LT(dsp->GainLevel(), 0.53);
  EXPECT_GE(dsp->GainLevel(), dsp->ThresholdGain());
  // Lit for rate / 8 frames after the last peak release.
  TKitStereo quiet(1200, 0.0f, 0.0f);
  // At 44100 Hz the LED time is 5512 frames. After this block 5296 frames have run, so the LED
  // must still be on; after the next one 6496 have run, which is past the end if the last peak
  // release came within the first 984 frames.
  Process(*dsp, quiet);
  EXPECT_TRUE(maximizer->PeakReleaseLit());
  TKitStereo later(1200, 0.0f, 0.0f);
  Process(*dsp, later);
  EXPECT_FALSE(maximizer->PeakReleaseLit());
}

TEST_F(MaximizerDeviceTest, ASustainedLoudToneTakesTheSlowReleaseWithTheLedOff) {
  const TPtr<TMaximizerDevice> maximizer = NewMaximizer();
  maximizer->Threshold().mValue = -12.0f;
  const TPtr<TMaximizerDspDevice> dsp = NewMaximizerDsp(*maximizer);
  // The 40 blocks last 40960 frames, a little over 0.9 seconds at 44100 Hz, which gives the slow
  // level time to climb towards the tone's peaks.
  for (int block = 0; block < 40; ++block) {
    TKitStereo tone(1024, 0.0f, 0.0f);
    for (int i = 0; i < 1024; ++i) {
      // The phase counts on from block to block. Restarting it at 0 in each block would put a jump
      // at the borders, and this test needs a steady tone without clicks.
      const auto value =
          static_cast<float>(30000.0 * std::sin(2.0 * std::numbers::pi * 100.0 * (block * 1024 + i) / 44100.0));
      tone.mLeft[i] = value;
      tone.mRight[i] = value;
    }
    Process(*dsp, tone);
  }
  EXPECT_FALSE(maximizer->PeakReleaseLit());
  // The factor equals Gain(-1), so the slow level must have come within 1 dB of the gain level.
  EXPECT_GE(dsp->SlowLevel(), dsp->GainLevel() * 0.8912509f);
  // The gain meter shows 32768 when nothing is reduced, so less than half of that means more than
  // 6 dB of reduction.
  EXPECT_LT(maximizer->mGainLevel.Value(), 32768.0f * 0.5f);
}

TEST_F(MaximizerDeviceTest, LoweringTheThresholdMovesRestingLevelsAtOnce) {
  const TPtr<TMaximizerDevice> maximizer = NewMaximizer();
  const TPtr<TMaximizerDspDevice> dsp = NewMaximizerDsp(*maximizer);
  TKitStereo quiet(256, 10.0f, 10.0f);
  Process(*dsp, quiet);
  ASSERT_EQ(dsp->GainLevel(), dsp->ThresholdGain());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // No block is processed between this change and the checks below, so the levels must move
    // while the value is being set.
    maximizer->Threshold().AudioValue().SetValue(-20.0f);
  }
  EXPECT_NEAR(dsp->ThresholdGain(), 0.1, 1e-7);
  EXPECT_EQ(dsp->GainLevel(), dsp->ThresholdGain());
  EXPECT_EQ(dsp->SlowLevel(), dsp->ThresholdGain());
  // Beyond its range (automation, old values) the threshold is limited: silence stays silence.
  for (const float threshold : {-400.0f, NAN, 12.0f}) {
    SCOPED_TRACE(threshold);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      maximizer->Threshold().AudioValue().SetValue(threshold);
    }
    // The limits are -60 dB and 0 dB. A threshold gain that is no number would fail both
    // comparisons, so NAN must have been replaced by a usable value.
    EXPECT_GE(dsp->ThresholdGain(), 0.001 - 1e-9);
    EXPECT_LE(dsp->ThresholdGain(), 1.0);
    TKitStereo silence(256, 0.0f, 0.0f);
    Process(*dsp, silence);
    // The comparison is exact, and a sample that is no number equals nothing, so a division gone
    // wrong in silence would show here.
    EXPECT_EQ(silence.mLeft, std::vector<float>(256, 0.0f));
  }
}

TEST_F(MaximizerDeviceTest, NoOutputSampleExceedsTheCeilingOnLoudNoise) {
  const TPtr<TMaximizerDevice> maximizer = NewMaximizer();
  maximizer->InputGain().mValue = 12.0f;
  maximizer->Threshold().mValue = -3.0f;
  maximizer->Ceiling().mValue = 1.5f;
  const TPtr<TMaximizerDspDevice> dsp = NewMaximizerDsp(*maximizer);
  // The fixed seed draws the same noise in every run. Its peaks already pass full scale, and the
  // 12 dB boost takes them to about 159000.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-40000.0f, 40000.0f);
  // Threshold and ceiling add up to -1.5 dB, so the limit is 0.841 x 32767, about 27570, plus a
  // ten-thousandth for rounding.
  const double limit = Gain(-3.0) * Gain(1.5) * 32767.0 * (1.0 + 1e-4);
  for (int block = 0; block < 20; ++block) {
    TKitStereo loud(512, 0.0f, 0.0f);
    for (int i = 0; i < 512; ++i) {
      loud.mLeft[i] = noise(random);
      loud.mRight[i] = noise(random);
    }
    Process(*dsp, loud);
    for (int i = 0; i < 512; ++i) {
      ASSERT_LE(std::fabs(loud.mLeft[i]), limit) << block << ", " << i;
      ASSERT_LE(std::fabs(loud.mRight[i]), limit) << block << ", " << i;
    }
  }
  for (const int rate : {44100, 48000, 96000}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ChangeSampleRate(rate);
    // With no latency at any of these rates the device cannot look ahead: the gain has to drop on
    // the very sample that is too loud.
    EXPECT_EQ(dsp->LatencyInSamples(), 0);
  }
}

TEST_F(MaximizerDeviceTest, BypassedTheAudioStaysAndTheMetersFall) {
  const TPtr<TMaximizerDevice> maximizer = NewMaximizer();
  const TPtr<TMaximizerDspDevice> dsp = NewMaximizerDsp(*maximizer);
  TKitStereo loud(512, 20000.0f, 20000.0f);
  Process(*dsp, loud);
  const float level = maximizer->mInputLevels.Level(TMeterLevels::kFastPeakLeft);
  ASSERT_GT(level, 19000.0f);
  TKitStereo bypassed(512, 5.0f, 6.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ProcessBypassed(bypassed.mLeft.data(), bypassed.mRight.data(), 512);
  }
  EXPECT_EQ(bypassed.mLeft, std::vector<float>(512, 5.0f));
  EXPECT_LT(maximizer->mInputLevels.Level(TMeterLevels::kFastPeakLeft), level);
  // While bypassed the gain meter returns to its value for no reduction, whatever the loud block
  // had left there.
  EXPECT_EQ(maximizer->mGainLevel.Value(), 32768.0f);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  EXPECT_EQ(maximizer->mOutputLevels.Level(TMeterLevels::kRmsRight), 0.0f);
  EXPECT_EQ(dsp->GainLevel(), dsp->ThresholdGain());
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
}

TEST_F(MaximizerDeviceTest, TheDocumentSavesItsParameters) {
  const TPtr<TMaximizerDevice> maximizer = NewMaximizer();
  EXPECT_EQ(maximizer->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "MaximizerDevice");
  const char* const names[] = {"Boost", "Threshold", "Peak Rel.", "Slow Rel.", "Ceiling"};
  ASSERT_EQ(maximizer->ParameterCount(), 6);
  // The parameter at index 0 is counted but not named here, so the names start at index 1.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(maximizer->ParameterAt(i + 1)->DisplayName().Value().ToStdString(TString::kEncodingUtf8), names[i]);
  }
  EXPECT_EQ(maximizer->Ceiling().mVisualization.Value(), TFilterDeviceParameter::kMixerAndDevice);
  maximizer->Threshold().mValue = -4.5f;
  const std::string path = WrittenXml(*maximizer, "maximizer.xml");
  const char* const order[] = {"InputGain", "Threshold", "TransientRelease", "LongTermRelease", "Ceiling"};
  // Each element must be followed directly by the next one of the list, so neither a swapped
  // element nor a new one in between goes unnoticed. Five names make four pairs.
  for (int i = 0; i + 1 < 5; ++i) {
    EXPECT_EQ(XmlValue(path, std::string("name(/*/") + order[i] + "/following-sibling::*[1])"), order[i + 1]);
  }
  EXPECT_EQ(XmlValue(path, "string(/*/Threshold/Value)"), "-4.5");
  const TPtr<TFilterDevice> copy = RoundTrip(*maximizer);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*maximizer));
}

TEST_F(MaximizerDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "MaximizerDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    // The cast is unchecked and relies on mTypeName above naming this very class.
    auto& maximizer = static_cast<TMaximizerDevice&>(device);
    maximizer.InputGain().mValue = 9.0f;
    maximizer.Threshold().mValue = -2.0f;
  };
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TMaximizerDevice&>(device).Threshold().mValue = -8.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TMaximizerDevice&>(device).Ceiling().mValue = -2.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Maximizer");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
