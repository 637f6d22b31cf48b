// The "Exciter": its harmonic polynomial, its band split and mix, its channel modes, its
// crossover glides, its saved members and its runs through chains with any slave count.

#include "devices/utility/ExciterDspDevice.h"
#include "dsp/audio/BufferArithmetic.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/ExciterDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the exciter's document device and its audio-side device against fixed numbers, a
// reference split built from two separate crossovers, and saved XML. Most tests create the
// document device and write its parameters first, then ask for a settled audio device, so that the
// first block already runs at the target values. Tests of glides and of arriving values change
// parameters after the audio device exists. The helpers are static and hold no state, so each test
// builds its own devices.
class ExciterDeviceTest : public NativeDeviceKitTest {
protected:
  // The crossovers read the curve tables, which the engine's start-up fills.
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }
  static TPtr<TExciterDevice> NewExciter() { return CreateAs<TExciterDevice>("ExciterDevice"); }
  // Pending document changes are delivered before the audio device is created, and its ramps are
  // then snapped. Without the snap the crossovers could still be gliding in the first block, and a
  // comparison with fixed filters would fail. Set the parameters before calling this.
  static TPtr<TExciterDspDevice> NewSettledDsp(TExciterDevice& exciter) {
    PumpUntilIdle();
    const TPtr<TExciterDspDevice> dsp = CreateDspAs<TExciterDspDevice>(exciter);
    dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
    return dsp;
  }
};

TEST_F(ExciterDeviceTest, TheDefaultsGiveThePolynomialAndCrossoverFrequencies) {
  const TPtr<TExciterDevice> exciter = NewExciter();
  EXPECT_NEAR(exciter->LowFrequency().mValue.Value(), 0.223262f, 1e-5f);
  EXPECT_NEAR(exciter->HighFrequency().mValue.Value(), 0.723104f, 1e-5f);
  const TPtr<TExciterDspDevice> dsp = NewSettledDsp(*exciter);
  EXPECT_NEAR(dsp->LowCrossover().mFrequency, 409.64, 0.01);
  EXPECT_NEAR(dsp->HighCrossover().mFrequency, 6004.56, 0.01);
  for (int b = 0; b < TExciterDspDevice::kBandCount; ++b) {
    const THarmonicShaper& shaper = dsp->Band(b).mShaper;
    // The curve is not monotonic: 0.25 gives more than 0.5 does, and the result for 1.0 lies
    // between the two. Three points therefore catch a changed coefficient that a single point
    // could miss.
    EXPECT_NEAR(shaper.Shape(1.0), 0.467140, 1e-6);
    EXPECT_NEAR(shaper.Shape(0.5), 0.420071, 1e-6);
    EXPECT_NEAR(shaper.Shape(0.25), 0.500533, 1e-6);
    for (const double x : {0.1, 0.37, 0.8, 1.3}) {
      EXPECT_NEAR(shaper.Shape(-x), -shaper.Shape(x), 1e-12);
    }
    EXPECT_EQ(dsp->Band(b).mChannelMode, 0);
    EXPECT_FLOAT_EQ(dsp->Band(b).mSharpness[1], 0.3f);
    EXPECT_FLOAT_EQ(dsp->Band(b).mAmount[2], 0.4f);
  }
  EXPECT_FLOAT_EQ(dsp->Band(2).mDrive, 0.35f);
  // 31.41592653589793 is 10 * pi, so the coefficient depends on the sample rate: at 44100 Hz it
  // would be about 0.999288.
  EXPECT_DOUBLE_EQ(dsp->Band(0).mShaper.mDcCoefficient, 1.0 - 31.41592653589793 / dsp->SampleRate());
}

// The device's split of an engine-scale block, done with two crossovers of its own, and the
// bands summed at the dry gain: what the device gives when every wet signal is 0.
TKitStereo ExciterReferenceSplitSum(const TKitStereo& input, float lowPosition, float highPosition, double rate,
                                    float dry) {
  TCrossoverFilter low;
  TCrossoverFilter high;
  low.mSampleRate = high.mSampleRate = rate;
  low.SetFrequency(lowPosition);
  high.SetFrequency(highPosition);
  TKitStereo output(input.Frames(), 0.0f, 0.0f);
  for (std::size_t i = 0; i < input.mLeft.size(); ++i) {
    const float x[2] = {input.mLeft[i] * (1.0f / 32767.0f), input.mRight[i] * (1.0f / 32767.0f)};
    float lowL, lowR, restL, restR, highL, highR;
    // One frame per call works because the filters live outside the loop and carry their state
    // from frame to frame.
    low.Process(&x[0], &x[1], &lowL, &lowR, &restL, &restR, 1);
    // The high crossover splits only what the low one left over, and does so in place: afterwards
    // restL and restR hold the middle band.
    high.Process(&restL, &restR, &restL, &restR, &highL, &highR, 1);
    // Float addition depends on its order, so the bands are added low, middle, high onto 0, and
    // the sum is scaled back last. Another grouping could differ in the last bits.
    output.mLeft[i] = (((0.0f + dry * lowL) + dry * restL) + dry * highL) * 32767.0f;
    output.mRight[i] = (((0.0f + dry * lowR) + dry * restR) + dry * highR) * 32767.0f;
  }
  return output;
}

// With every amount 0 each band passes unchanged, so the output is the sum of the split; with
// mid amount 1 and side amount 0 a side-only input makes no wet signal and passes at 0.8.
TEST_F(ExciterDeviceTest, WithoutWetSignalTheOutputIsTheBandSplitAtTheDryGain) {
  struct TSplitCase {
    const char* mName;
    float mLow;
    float mHigh;
    float mMode;
    float mMidAmount;
    // 0: the fixture, 1: side only (right = -left), 2: full scale (±32767).
    int mInput;
    // The dry gain expected from the device: 1.0 while every amount is 0, and 0.8 in the row where
    // the mid amount is 1.
    float mDry;
  };
  const TSplitCase cases[] = {
      {"defaults, stereo", 0.223262f, 0.723104f, 0.0f, 0.0f, 0, 1.0f},
      {"defaults, mid/side", 0.223262f, 0.723104f, 1.0f, 0.0f, 0, 1.0f},
      {"high below low", 0.7f, 0.2f, 0.0f, 0.0f, 0, 1.0f},
      {"full scale", 0.223262f, 0.723104f, 0.0f, 0.0f, 2, 1.0f},
      {"mid amount 1, side 0", 0.223262f, 0.723104f, 1.0f, 1.0f, 1, 0.8f},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TExciterDevice> exciter = NewExciter();
    exciter->LowFrequency().mValue = c.mLow;
    exciter->HighFrequency().mValue = c.mHigh;
    for (int b = 0; b < TExciterDevice::kBandCount; ++b) {
      exciter->ModeParameter(b).mValue = c.mMode;
      for (int m = 0; m < TExciterDevice::kChannelModeCount; ++m) {
        // Slot 1 is the mid amount. Slots 0 and 2 stay at 0, so in the last row only a mid signal
        // could produce anything wet.
        exciter->AmountParameter(b, m).mValue = m == 1 ? c.mMidAmount : 0.0f;
      }
    }
    const TPtr<TExciterDspDevice> dsp = NewSettledDsp(*exciter);
    TKitStereo block = FixtureBlock(256);
    for (int i = 0; i < block.Frames(); ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      if (c.mInput == 1) {
        block.mRight[k] = -block.mLeft[k];
      } else if (c.mInput == 2) {
        // A square wave with a period of 16 frames: frames 0 to 7 are at +32767, frames 8 to 15 at
        // -32767.
        block.mLeft[k] = (i / 8) % 2 == 0 ? 32767.0f : -32767.0f;
        block.mRight[k] = -block.mLeft[k];
      }
    }
    if (c.mInput == 2) {
      float left = block.mLeft[0];
      float right = block.mRight[0];
      // The factor 1 / 32767 is itself rounded in float, so this confirms that a full-scale sample
      // still lands on exactly 1.0 and not beside it.
      ScaleStereoBuffers(&left, &right, 1, 1.0f / 32767.0f);
      EXPECT_EQ(left, 1.0f);
      EXPECT_EQ(right, -1.0f);
    }
    const TKitStereo expected = ExciterReferenceSplitSum(block, c.mLow, c.mHigh, dsp->SampleRate(), c.mDry);
    Process(*dsp, block);
    for (std::size_t i = 0; i < block.mLeft.size(); ++i) {
      ASSERT_FLOAT_EQ(block.mLeft[i], expected.mLeft[i]) << i;
      ASSERT_FLOAT_EQ(block.mRight[i], expected.mRight[i]) << i;
    }
  }
}

// Equal channels have no side signal, so the side sharpness of 0.9 must not pull left and right
// apart.
TEST_F(ExciterDeviceTest, MidSideWithAMonoInputGivesEqualChannels) {
  const TPtr<TExciterDevice> exciter = NewExciter();
  for (int b = 0; b < TExciterDevice::kBandCount; ++b) {
    exciter->ModeParameter(b).mValue = 1.0f;
    exciter->SharpnessParameter(b, 2).mValue = 0.9f;
  }
  const TPtr<TExciterDspDevice> dsp = NewSettledDsp(*exciter);
  TKitStereo block = FixtureBlock(256);
  block.mRight = block.mLeft;
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_EQ(block.mLeft, block.mRight);
  // A device that passed its input straight through would also give equal channels; this rules
  // that out.
  EXPECT_NE(block.mLeft, input.mLeft);
}

TEST_F(ExciterDeviceTest, ModesRoundHalfUpAndValuesMapAsTheyArrive) {
  const TPtr<TExciterDevice> exciter = NewExciter();
  const TPtr<TExciterDspDevice> dsp = NewSettledDsp(*exciter);
  // No block runs between these changes and the checks, so the audio side must take the values
  // over as they arrive. 0.5 rounds up to mode 1, while 0.49 falls to mode 0.
  SetAudioValue(exciter->ModeParameter(0), 0.5f);
  SetAudioValue(exciter->ModeParameter(1), 0.49f);
  SetAudioValue(exciter->ModeParameter(2), 1.0f);
  SetAudioValue(exciter->AmountParameter(1, 1), 1.0f);
  SetAudioValue(exciter->SharpnessParameter(2, 0), 0.75f);
  EXPECT_EQ(dsp->Band(0).mChannelMode, 1);
  EXPECT_EQ(dsp->Band(1).mChannelMode, 0);
  EXPECT_EQ(dsp->Band(2).mChannelMode, 1);
  EXPECT_FLOAT_EQ(dsp->Band(1).mAmount[1], 0.4f);
  EXPECT_FLOAT_EQ(dsp->Band(2).mSharpness[0], 0.75f);

  // A sharpness below 0 from automation acts as 0 instead of making the output NaN.
  SetAudioValue(exciter->SharpnessParameter(0, 0), -0.5f);
  SetAudioValue(exciter->SharpnessParameter(1, 0), -0.5f);
  // Band 0 was switched to mid/side above and returns to stereo here, so that its slot 0 sharpness
  // is used. Band 1 is already in stereo because 0.49 rounded down.
  SetAudioValue(exciter->ModeParameter(0), 0.0f);
  TKitStereo block = FixtureBlock(256);
  Process(*dsp, block);
  for (int i = 0; i < block.Frames(); ++i) {
    ASSERT_TRUE(std::isfinite(block.mLeft[static_cast<std::size_t>(i)])) << i;
    ASSERT_TRUE(std::isfinite(block.mRight[static_cast<std::size_t>(i)])) << i;
  }
}

TEST_F(ExciterDeviceTest, CrossoverChangesGlideAndSnapOnPlaybackStart) {
  const TPtr<TExciterDevice> exciter = NewExciter();
  const TPtr<TExciterDspDevice> dsp = NewSettledDsp(*exciter);
  const double settledHigh = dsp->HighCrossover().mFrequency;
  SetAudioValue(exciter->LowFrequency(), 0.5f);
  EXPECT_TRUE(dsp->LowRamp().IsRamping());

  // An empty block changes nothing.
  const TCrossoverFilter before = dsp->LowCrossover();
  const float current = dsp->LowRamp().mCurrent;
  TKitStereo empty(0, 0.0f, 0.0f);
  Process(*dsp, empty);
  EXPECT_EQ(dsp->LowRamp().mCurrent, current);
  // A byte comparison covers the filter's memory as well as its frequency, so a disturbed state
  // would show even if the frequency stayed the same.
  EXPECT_EQ(std::memcmp(&before, &dsp->LowCrossover(), sizeof(TCrossoverFilter)), 0);

  TKitStereo block = FixtureBlock(64);
  Process(*dsp, block);
  // After 64 frames the ramp is under way but not finished: it lies strictly between its start
  // near 0.223 and the target 0.5. The 409.7 below is just above the default 409.64 Hz, so the
  // crossover must have followed.
  EXPECT_GT(dsp->LowRamp().mCurrent, current);
  EXPECT_LT(dsp->LowRamp().mCurrent, 0.5f);
  EXPECT_GT(dsp->LowCrossover().mFrequency, 409.7);
  EXPECT_DOUBLE_EQ(dsp->HighCrossover().mFrequency, settledHigh);

  dsp->NotifyPlaybackStarted(0.0);
  EXPECT_EQ(dsp->LowRamp().mCurrent, 0.5f);
  TKitStereo next = FixtureBlock(16, 64);
  Process(*dsp, next);
  TCrossoverFilter reference;
  reference.SetFrequency(0.5f);
  EXPECT_NEAR(dsp->LowCrossover().mFrequency, reference.mFrequency, 1e-9);
}

TEST_F(ExciterDeviceTest, TheSaturationGivesTheSameBitsInAnySplitOfTheBlock) {
  // The fixed seed repeats the input in every run. The samples reach past full scale to 1.5, and
  // 203 = 25 * 8 + 3 leaves a remainder for a loop that works in groups of 4 or 8.
  std::mt19937 random(148);
  std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
  std::vector<float> input(203);
  for (float& x : input) {
    x = sample(random);
  }
  std::vector<float> whole(input.size());
  std::vector<float> single(input.size());
  ExciterSaturate(input.data(), whole.data(), static_cast<int>(input.size()), 1.1297263f, 0.4043211f, 0.4f);
  for (std::size_t i = 0; i < input.size(); ++i) {
    ExciterSaturate(&input[i], &single[i], 1, 1.1297263f, 0.4043211f, 0.4f);
  }
  EXPECT_EQ(std::memcmp(whole.data(), single.data(), whole.size() * sizeof(float)), 0);
  // S = 0: no saturation, the amount alone.
  float plain = 0.0f;
  const float x = 0.75f;
  ExciterSaturate(&x, &plain, 1, 0.0f, 1.0f, 0.4f);
  EXPECT_FLOAT_EQ(plain, 0.3f);
}

TEST_F(ExciterDeviceTest, TheSongKeepsTheVisibleBandAndPresetsLeaveItOut) {
  const TPtr<TExciterDevice> exciter = NewExciter();
  // Each band takes seven consecutive indices from 3 + 7 * b: its mode, then sharpness and amount
  // in turn for the three slots. The amount of band 2, slot 2 is at 3 + 14 + 2 + 2 * 2 = 23, the
  // last of the 24.
  ASSERT_EQ(exciter->ParameterCount(), 24);
  EXPECT_EQ(exciter->ParameterAt(1), &exciter->LowFrequency());
  EXPECT_EQ(exciter->ParameterAt(3), &exciter->ModeParameter(0));
  EXPECT_EQ(exciter->ParameterAt(8), &exciter->SharpnessParameter(0, 2));
  EXPECT_EQ(exciter->ParameterAt(10), &exciter->ModeParameter(1));
  EXPECT_EQ(exciter->ParameterAt(23), &exciter->AmountParameter(2, 2));
  EXPECT_EQ(exciter->ParameterAt(23)->DisplayName().Value().ToStdString(TString::kEncodingUtf8), "SD H Amount");
  EXPECT_EQ(exciter->ParameterAt(4)->DisplayName().Value().ToStdString(TString::kEncodingUtf8), "ST L Sharp.");
  EXPECT_EQ(ParameterText(exciter->ModeParameter(2), 1.0f), "Mid/Side");

  exciter->mVisibleBand.SetEnumValue(TExciterDevice::kBandMid);
  exciter->AmountParameter(1, 2).mValue = 0.25f;
  PumpUntilIdle();
  const std::string path = WrittenXml(*exciter, "exciter.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "ExciterDevice");
  std::vector<std::string> members;
  for (const std::string& name : XmllintElementNames(path, "/*/*")) {
    if (name.rfind("Band", 0) == 0 || name == "VisibleBand" || name.find("Frequency") != std::string::npos) {
      members.push_back(name);
    }
  }
  std::vector<std::string> expected = {"LowFrequency", "HighFrequency", "VisibleBand"};
  // Element names count bands and slots from 1 while the accessors count from 0:
  // AmountParameter(1, 2) is saved as Band2Amount3.
  for (int b = 1; b <= 3; ++b) {
    expected.push_back("Band" + std::to_string(b) + "Mode");
    for (int m = 1; m <= 3; ++m) {
      expected.push_back("Band" + std::to_string(b) + "Sharpness" + std::to_string(m));
      expected.push_back("Band" + std::to_string(b) + "Amount" + std::to_string(m));
    }
  }
  EXPECT_EQ(members, expected);
  EXPECT_EQ(XmlValue(path, "string(/*/VisibleBand)"), "Mid");
  EXPECT_EQ(XmlValue(path, "string(/*/Band2Amount3/Value)"), "0.25");
  const TPtr<TFilterDevice> copy = RoundTrip(*exciter);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*exciter));
  EXPECT_EQ(static_cast<TExciterDevice&>(*copy).mVisibleBand.EnumValue(), TExciterDevice::kBandMid);

  // This changes the exciter itself, so it comes after the round trip, which needs the visible
  // band.
  exciter->StripForPresetData(TFilterDevice::kStripForPresetFile);
  const std::string stripped = WrittenXml(*exciter, "exciter-preset.xml");
  EXPECT_EQ(XmlValue(stripped, "count(/*/VisibleBand)"), "0");
  EXPECT_EQ(XmlValue(stripped, "count(/*/Band3Amount3)"), "1");

  const TPtr<TExciterDevice> fresh = NewExciter();
  // Low is set first because the expected default is the high band; otherwise the check could pass
  // without the reset doing anything.
  fresh->mVisibleBand.SetEnumValue(TExciterDevice::kBandLow);
  fresh->ResetPropertiesToDefaults();
  EXPECT_EQ(fresh->mVisibleBand.EnumValue(), TExciterDevice::kBandHigh);
}

TEST_F(ExciterDeviceTest, ProcessingAllocatesNothingRampingOrSettled) {
  const TPtr<TExciterDevice> exciter = NewExciter();
  const TPtr<TExciterDspDevice> dsp = CreateDspAs<TExciterDspDevice>(*exciter);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  SetAudioValue(exciter->HighFrequency(), 0.3f);
  EXPECT_TRUE(dsp->HighRamp().IsRamping());
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
}

TEST_F(ExciterDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "ExciterDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    static_cast<TExciterDevice&>(device).ModeParameter(1).mValue = 1.0f;
  };
  // The casts hold because mTypeName makes the chain create exciters. The edits move both
  // crossovers and one sharpness, so glides and a value taken over directly both fall inside the
  // render.
  setup.mEdits = {
      {2, [](TFilterDevice& device) { static_cast<TExciterDevice&>(device).LowFrequency().mValue = 0.4f; }},
      {4, [](TFilterDevice& device) { static_cast<TExciterDevice&>(device).SharpnessParameter(2, 0).mValue = 0.9f; }},
      {8, [](TFilterDevice& device) { static_cast<TExciterDevice&>(device).HighFrequency().mValue = 0.5f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Exciter");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
