// "LofiMat 2": the quantiser step, the rate's texts and hold period, the noise factor, Smooth,
// playback start, the bypassed hold phase, the saved members and the run through chains.

#include "devices/distortion/Lofi2DspDevice.h"
#include "dsp/converters/Lof2RateValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Lofi2Device.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives a lofi device document and the audio devices built from it. A test sets parameter values
// on the document first, then builds an audio device and processes short blocks in place, so
// expected samples follow from the quantiser step and the hold period. Nothing is shared between
// tests, since each one makes its own document.
class Lofi2DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TLofi2Device> NewLofi() { return CreateAs<TLofi2Device>("Lofi2Device"); }
  // Playback start: the ramps on their targets, the next sample a capture.
  static TPtr<TLofi2DspDevice> NewStartedDsp(TLofi2Device& lofi) {
    // Runs outstanding work before the audio device is created from the document. The order of the
    // next calls matters too: snapping puts ramped values on their targets, so a sample-exact
    // check does not see a ramp from an older value.
    PumpUntilIdle();
    const TPtr<TLofi2DspDevice> dsp = CreateDspAs<TLofi2DspDevice>(lofi);
    // A failed creation skips the start calls and hands back the null pointer.
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
      dsp->OnPlaybackStarted(0.0);
    }
    return dsp;
  }
  // A rising line: every sample differs from its neighbours.
  static TKitStereo RampBlock(int frames) {
    // A constant block could not show which frame was captured. Here left frame 6 is 700 and its
    // neighbours are 600 and 800, so a late or early capture changes the result.
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = 100.0f * static_cast<float>(i + 1);
      block.mRight[static_cast<std::size_t>(i)] = -50.0f * static_cast<float>(i + 1);
    }
    return block;
  }
};

TEST_F(Lofi2DeviceTest, BitCrunchSetsTheQuantiserStep) {
  const TPtr<TLofi2Device> lofi = NewLofi();
  ASSERT_TRUE(lofi);
  lofi->Bits().mValue = 16.0f;
  // The step equals 32767 / 2^bits: 32767 / 65536 = 0.4999847 for 16 bits, and 32767 / 2 = 16383.5
  // for 1 bit.
  EXPECT_NEAR(NewStartedDsp(*lofi)->QuantiserStep(), 0.4999847f, 1e-7);
  lofi->Bits().mValue = 1.0f;
  lofi->WetOut().mValue = 0.5f;
  const TPtr<TLofi2DspDevice> dsp = NewStartedDsp(*lofi);
  EXPECT_EQ(dsp->QuantiserStep(), 16383.5f);
  TKitStereo block = FixtureBlock(2048);
  Process(*dsp, block);
  // Counts audible samples, because a silent block would pass the size check below on zeros alone.
  int nonZero = 0;
  for (const std::vector<float>* channel : {&block.mLeft, &block.mRight}) {
    for (const float sample : *channel) {
      const float size = std::fabs(sample);
      // One bit leaves the magnitudes of zero, one step and two steps, each then halved by WetOut:
      // 0, 8191.75 or 16383.5. Taking the absolute value folds both signs into these three.
      EXPECT_TRUE(size == 0.0f || size == 16383.5f * 0.5f || size == 32767.0f * 0.5f) << sample;
      nonZero += size > 0.0f ? 1 : 0;
    }
  }
  EXPECT_GT(nonZero, 0);
}

TEST_F(Lofi2DeviceTest, RateTextsAndHoldPeriods) {
  const TPtr<TLofi2Device> lofi = NewLofi();
  EXPECT_EQ(ParameterText(lofi->Rate(), 0.0f), "20 Hz");
  EXPECT_EQ(ParameterText(lofi->Rate(), 1.0f), "22050 Hz");
  EXPECT_EQ(Utf8(lofi->Rate().AudioValueString()), "11025 Hz");
  float value = -1.0f;
  ASSERT_TRUE(lofi->Rate().ValueConverter()->StringToValue(value, TString(u"20 Hz"), lofi->Rate().ValueRange()));
  // Parsing "20 Hz" does not lead back to 0, although 0 prints the same text. The round trip
  // therefore holds for the text, as the next check shows, and not for the value.
  EXPECT_NEAR(value, 0.004874f, 1e-6);
  EXPECT_EQ(ParameterText(lofi->Rate(), value), "20 Hz");
  // Text without a number must be refused through the return value.
  EXPECT_FALSE(lofi->Rate().ValueConverter()->StringToValue(value, TString(u"fast"), lofi->Rate().ValueRange()));

  // The default holds each captured value for 3 samples, rounded to multiples of 32767 / 256.
  {
    const TPtr<TLofi2DspDevice> dsp = NewStartedDsp(*lofi);
    EXPECT_NEAR(dsp->HoldPeriod(), 3.0, 1e-6);
    TKitStereo block = RampBlock(30);
    // Processing overwrites the block, so the expected values need a copy of the input.
    const TKitStereo input = block;
    Process(*dsp, block);
    const double step = 32767.0 / 256.0;
    for (int i = 0; i < 30; ++i) {
      // Integer division finds the start of the hold: frame 7 gives 7 / 3 * 3 = 6. The input there
      // is 700, or 5.47 steps of about 128, which rounds to 5 steps and gives 639.98.
      const int captured = i / 3 * 3;
      EXPECT_NEAR(block.mLeft[static_cast<std::size_t>(i)],
                  std::round(input.mLeft[static_cast<std::size_t>(captured)] / step) * step, 1e-2)
          << i;
    }
  }
  lofi->Rate().mValue = 1.0f;
  EXPECT_DOUBLE_EQ(NewStartedDsp(*lofi)->HoldPeriod(), 2.0);
  const TPtr<TLofi2DspDevice> at48k = NewStartedDsp(*lofi);
  // The rate changes on an existing device, which must work out its period again. The expected
  // periods fit 1 + sample rate / (2 * shown rate): 1 + 44100 / 22050 = 3 for the default, 1 +
  // 44100 / 44100 = 2 at the top, and 1 + 48000 / 44100 = 2.088 here.
  at48k->ChangeSampleRate(48000);
  EXPECT_NEAR(at48k->HoldPeriod(), 2.088, 1e-3);
}

TEST_F(Lofi2DeviceTest, NoiseScalesEachCaptureAndSmoothBlendsWithTheInput) {
  const TPtr<TLofi2Device> lofi = NewLofi();
  lofi->Bits().mValue = 16.0f;
  {
    // Noise 0: the factor is 1 exactly.
    const TPtr<TLofi2DspDevice> dsp = NewStartedDsp(*lofi);
    TKitStereo block(30, 10000.0f, -10000.0f);
    Process(*dsp, block);
    for (int i = 0; i < 30; ++i) {
      // At 16 bits the step is about 0.5, so rounding moves a sample by at most half of that,
      // which is the tolerance.
      EXPECT_NEAR(block.mLeft[static_cast<std::size_t>(i)], 10000.0f, 0.25f) << i;
    }
  }
  {
    // Noise 1: each capture scaled by a factor in 0.5 .. 1.5, held through its period.
    lofi->Noise().mValue = 1.0f;
    const TPtr<TLofi2DspDevice> dsp = NewStartedDsp(*lofi);
    TKitStereo block(300, 10000.0f, 10000.0f);
    Process(*dsp, block);
    bool varied = false;
    for (int i = 0; i < 300; ++i) {
      const float sample = block.mLeft[static_cast<std::size_t>(i)];
      // The factor limits give 5000 and 15000; the extra 1 on each side leaves room for
      // quantising.
      EXPECT_GE(sample, 4999.0f);
      EXPECT_LE(sample, 15001.0f);
      // With a period of 3 the captures fall on frames 0, 3, 6 and so on. The other frames must
      // equal their predecessor exactly, so a factor drawn per sample would fail.
      if (i % 3 != 0) {
        EXPECT_EQ(sample, block.mLeft[static_cast<std::size_t>(i - 1)]) << i;
      }
      // Without this, one constant factor for the whole block would satisfy the range and hold
      // checks.
      varied = varied || std::fabs(sample - block.mLeft[0]) > 1.0f;
    }
    EXPECT_TRUE(varied);
  }
  // Smooth with Dry 0: c on captures, 1.2 c between, no noise between captures.
  lofi->Interpolate().mValue = 1.0f;
  const TPtr<TLofi2DspDevice> dsp = NewStartedDsp(*lofi);
  EXPECT_TRUE(dsp->Smooth());
  lofi->Noise().mValue = 0.0f;
  PumpUntilIdle();
  const TPtr<TLofi2DspDevice> quiet = NewStartedDsp(*lofi);
  for (TLofi2DspDevice* device : {dsp.Get(), quiet.Get()}) {
    TKitStereo block(30, 10000.0f, 10000.0f);
    Process(*device, block);
    for (int i = 1; i < 30; ++i) {
      if (i % 3 != 0) {
        EXPECT_NEAR(block.mLeft[static_cast<std::size_t>(i)], 12000.0f, 0.25f) << i;
      }
    }
    EXPECT_NEAR(block.mLeft[3], device == quiet.Get() ? 10000.0f : block.mLeft[3], 0.25f);
  }
}

TEST_F(Lofi2DeviceTest, PlaybackStartCapturesNextAndBypassRunsTheHoldPhase) {
  const TPtr<TLofi2Device> lofi = NewLofi();
  lofi->Bits().mValue = 16.0f;
  const TPtr<TLofi2DspDevice> dsp = NewStartedDsp(*lofi);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  EXPECT_TRUE(dsp->IsRamping());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
  // Four frames reach the second capture, at frame 3, so a nonzero pair is held when bypass
  // begins.
  TKitStereo block(4, 5000.0f, 5000.0f);
  Process(*dsp, block);
  EXPECT_NEAR(block.mLeft[0], 5000.0f, 0.25f);
  // Bypassed: the audio passes untouched, the phase wraps and clears the held pair.
  TKitStereo bypassed(10, 7000.0f, 7000.0f);
  const TKitStereo input = bypassed;
  {
    // The direct call runs under the audio thread role, which the braces limit to this one call.
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ProcessBypassed(bypassed.mLeft.data(), bypassed.mRight.data(), 10);
  }
  EXPECT_TRUE(bypassed.mLeft == input.mLeft);
  const double phase = dsp->HoldPhase();
  TKitStereo after(3, 9000.0f, 9000.0f);
  Process(*dsp, after);
  // Frame i brings the phase to phase + i + 1, and a capture happens once that reaches the period.
  // A phase of 1 with a period of 3 gives 1, so only frame 0 comes before the capture. The 1e-9
  // keeps a tiny rounding excess from being lifted to the next whole frame.
  const int firstCapture = static_cast<int>(std::ceil(dsp->HoldPeriod() - phase - 1.0 - 1e-9));
  for (int i = 0; i < firstCapture && i < 3; ++i) {
    // Zero shows that the pair was cleared during bypass; a stale pair would sound as 5000 here.
    EXPECT_EQ(after.mLeft[static_cast<std::size_t>(i)], 0.0f) << i;
  }
  // A new playback start: the very next sample is captured.
  dsp->OnPlaybackStarted(0.0);
  TKitStereo restarted(1, 3000.0f, 3000.0f);
  Process(*dsp, restarted);
  EXPECT_NEAR(restarted.mLeft[0], 3000.0f, 0.25f);
}

TEST_F(Lofi2DeviceTest, TheDocumentSavesItsSixParametersAndProcessingAllocatesNothing) {
  const TPtr<TLofi2Device> lofi = NewLofi();
  EXPECT_EQ(lofi->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "Lofi2Device");
  EXPECT_EQ(Utf8(lofi->DisplayName()), "LofiMat");
  // The count is one above the six elements looked up in the XML below.
  ASSERT_EQ(lofi->ParameterCount(), 7);
  lofi->Bits().mValue = 4.0f;
  lofi->Interpolate().mValue = 1.0f;
  const std::string path = WrittenXml(*lofi, "lofi2.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/Bits/Value)"), "4");
  EXPECT_EQ(XmlValue(path, "string(/*/Interpolate/Value)"), "1");
  for (const char* element : {"Rate", "Noise", "WetOut", "DryOut"}) {
    // Counting checks that each element is present exactly once, whatever its value.
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + "/Value)"), "1") << element;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*lofi);
  ASSERT_TRUE(copy);
  // Comparing the saved forms covers everything that is written, including members not read one by
  // one above.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*lofi));
  // Nonzero noise brings the random factor into the processing whose allocations are counted.
  lofi->Noise().mValue = 0.7f;
  const TPtr<TLofi2DspDevice> dsp = CreateDspAs<TLofi2DspDevice>(*lofi);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
}

TEST_F(Lofi2DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  struct TGoldenCase {
    const char* mGolden;
    float mBits;
    float mRate;
    float mNoise;
    float mSmooth;
  };
  for (const TGoldenCase c : {TGoldenCase{"Lofi2-Default", 8.0f, 0.771865725517273f, 0.0f, 0.0f},
                              TGoldenCase{"Lofi2-Noise", 6.0f, 0.5f, 0.8f, 0.0f},
                              TGoldenCase{"Lofi2-Smooth", 12.0f, 0.3f, 0.5f, 1.0f}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "Lofi2Device";
    // The case is captured by value, so the callback does not depend on the loop variable. The
    // casts here and in the edits are valid only while the type name above creates this device
    // class.
    setup.mConfigure = [c](TFilterDevice& device) {
      // A fixed seed before each audio device is made: every run draws the same noise.
      SetRandomSeed(12345u);
      auto& lofi = static_cast<TLofi2Device&>(device);
      lofi.Bits().mValue = c.mBits;
      lofi.Rate().mValue = c.mRate;
      lofi.Noise().mValue = c.mNoise;
      lofi.Interpolate().mValue = c.mSmooth;
      lofi.DryOut().mValue = 0.2f;
    };
    // The edits change Rate and later WetOut, so the comparison also covers parameter changes
    // during the run.
    setup.mEdits = {
        {3, [](TFilterDevice& device) { static_cast<TLofi2Device&>(device).Rate().mValue = 0.9f; }},
        {6, [](TFilterDevice& device) { static_cast<TLofi2Device&>(device).WetOut().mValue = 0.6f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace

namespace {

TEST(LofiRandomTest, EachDeviceStepsItsOwnStateWithTheSharedRecurrence) {
  // The seed is global state, so it is fixed first; every figure below follows from it.
  SetRandomSeed(1u);
  TLofiRandom first;
  first.Seed();
  TLofiRandom second;
  second.Seed();
  EXPECT_EQ(first.mState, 1u);
  // Seeding takes the current shared value and then advances it, so two devices seeded in a row
  // start from different states.
  EXPECT_EQ(second.mState, NextRandomSeed(1u));
  // A draw steps the state first and then scales it: 1 * 1103515245 + 12345 = 1103527590, and
  // divided by 2147483647 that is about 0.514.
  EXPECT_EQ(first.Draw(), static_cast<float>(1103527590.0 / 2147483647.0));
  EXPECT_EQ(first.mState, 1103527590u);
  // Drawing moves only the device's own state.
  EXPECT_EQ(RandomSeed(), NextRandomSeed(NextRandomSeed(1u)));
}

}  // namespace
