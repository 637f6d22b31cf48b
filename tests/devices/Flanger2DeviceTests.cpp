// "Flanger 2": what enters its lines ("Amount"), the static comb without sweep, the default
// sweep, the filter on the wet path only, the rate's lower bound, the LFO display, its saved
// members ("FeedBack") and its run through chains.

#include "devices/modulation/Flanger2DspDevice.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Flanger2Device.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs a Flanger 2 document device against the DSP device built from it. The sample-level tests
// write the document's parameters first, then build and settle the DSP device, push blocks through
// it in place and compare the result with the input. Sweeps are measured by feeding a ramp, whose
// delayed copy reveals how far back the line was read. Once the DSP device exists, a write to
// mValue needs PumpUntilIdle to arrive, while a write to AudioValue under the audio role does not.
// Pending work is pumped before the delay line allocator goes.
class Flanger2DeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    TVACombFilterDelayLineAllocator::Register();
  }
  void TearDown() override {
    PumpUntilIdle();
    TVACombFilterDelayLineAllocator::DestroyInstance();
    NativeDeviceKitTest::TearDown();
  }
  static TPtr<TFlanger2Device> NewFlanger2() { return CreateAs<TFlanger2Device>("Flanger2Device"); }
  static TPtr<TFlanger2DspDevice> NewSettledFlanger2Dsp(TFlanger2Device& flanger) {
    const TPtr<TFlanger2DspDevice> dsp = CreateDspAs<TFlanger2DspDevice>(flanger);
    if (dsp) {
      // Puts ramped values at their targets, so the first processed frame already uses the
      // configured parameters. A null device is passed on unsnapped.
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  // Without feedback the output is input + the line's read; with a ramp input x the read
  // offset is 2x − output (the cubic read is exact on a line).
  static void MeasureFlanger2Offsets(TFlanger2DspDevice& dsp, int frames, std::vector<double>& left) {
    // Taken once, before the loop appends to left, so a later call with the same vector goes on
    // with the ramp. Frames are rounded up to whole blocks: 221524 give 1731 blocks and 221568
    // entries.
    const int done = static_cast<int>(left.size());
    for (int offset = 0; offset < frames; offset += 128) {
      TKitStereo block(128, 0.0f, 0.0f);
      for (int i = 0; i < 128; ++i) {
        block.mLeft[i] = static_cast<float>(1000 + done + offset + i);
      }
      Process(dsp, block);
      for (int i = 0; i < 128; ++i) {
        // At input 2000 and an offset of 10 the output is 2000 + 1990 = 3990, and 4000 − 3990
        // gives the 10 back.
        left.push_back(2.0 * (1000.0 + done + offset + i) - block.mLeft[i]);
      }
    }
  }
  // Callers rely on equal arguments giving equal samples, since Process overwrites their block and
  // they fetch the input again from here.
  static TKitStereo Flanger2Noise(int frames, int track) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[i] = KitFixtureSample(track, 0, i);
      block.mRight[i] = KitFixtureSample(track, 1, i);
    }
    return block;
  }
};

TEST_F(Flanger2DeviceTest, AmountScalesAndInvertsWhatEntersTheLines) {
  std::vector<TKitStereo> outputs;
  for (const float amount : {1.0f, -1.0f, 0.0f}) {
    SCOPED_TRACE(amount);
    const TPtr<TFlanger2Device> flanger = NewFlanger2();
    flanger->Amount().mValue = amount;
    flanger->Feedback().mValue = 0.6f;
    const TPtr<TFlanger2DspDevice> dsp = NewSettledFlanger2Dsp(*flanger);
    TKitStereo block = Flanger2Noise(512, 1);
    Process(*dsp, block);
    outputs.push_back(block);
  }
  const TKitStereo input = Flanger2Noise(512, 1);
  for (int i = 0; i < 512; ++i) {
    // The wet parts of 1 and −1 are opposite; 0 lets nothing in, so the dry input stays.
    ASSERT_NEAR(outputs[0].mLeft[i] - input.mLeft[i], -(outputs[1].mLeft[i] - input.mLeft[i]), 0.02f) << i;
    // Exact equality fits here because nothing circulates. The opposite pair above needs a
    // tolerance, as each wet part is recovered from a rounded sum.
    ASSERT_EQ(outputs[2].mLeft[i], input.mLeft[i]) << i;
    ASSERT_EQ(outputs[2].mRight[i], input.mRight[i]) << i;
  }
}

TEST_F(Flanger2DeviceTest, WithoutAmplitudeItIsAStaticCombAndTheDefaultsSweepTheOffset) {
  {
    const TPtr<TFlanger2Device> flanger = NewFlanger2();
    flanger->Amplitude().mValue = 0.0f;
    // Delay 0.5 stands for 25 ms, not for half a millisecond: 25 × 44.1 = 1102.5 samples, and
    // 1104.5 with the two fixed ones.
    flanger->Delay().mValue = 0.5f;
    const TPtr<TFlanger2DspDevice> dsp = NewSettledFlanger2Dsp(*flanger);
    std::vector<double> offsets;
    MeasureFlanger2Offsets(*dsp, 4096, offsets);
    // 100 × 0.25 ms and two samples.
    for (const int frame : {2000, 3000, 4000}) {
      // The checked frames lie beyond 1105, since earlier reads reach back to before the ramp
      // began. Near frame 4000 the output is about 8900, where neighbouring floats are 0.001
      // apart.
      EXPECT_NEAR(offsets[frame], 25.0 * 44.1 + 2.0, 1e-3) << frame;
    }
  }
  const TPtr<TFlanger2Device> flanger = NewFlanger2();
  const TPtr<TFlanger2DspDevice> dsp = NewSettledFlanger2Dsp(*flanger);
  std::vector<double> offsets;
  // One cycle of 0.2 Hz: five seconds.
  MeasureFlanger2Offsets(*dsp, 5 * 44100 + 1024, offsets);
  // The first 512 frames are skipped because reads up to 162 samples back could still hit the
  // empty line. The default 0.01 ms gives 0.441 samples plus two, the lower end; the full
  // amplitude spans 160 more.
  const auto [smallest, largest] = std::minmax_element(offsets.begin() + 512, offsets.end());
  EXPECT_NEAR(*smallest, 2.441, 0.01);
  EXPECT_NEAR(*largest, 162.441, 0.01);
}

TEST_F(Flanger2DeviceTest, TheFilterTouchesOnlyTheWetSignal) {
  const TPtr<TFlanger2Device> flanger = NewFlanger2();
  flanger->Amount().mValue = 0.0f;
  flanger->FilterType().mValue = 2.0f;
  flanger->FilterFreq().mValue = 20.0f;
  flanger->FilterResonance().mValue = 90.0f;
  const TPtr<TFlanger2DspDevice> dsp = NewSettledFlanger2Dsp(*flanger);
  TKitStereo block = Flanger2Noise(1024, 2);
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_TRUE(block.mLeft == input.mLeft);
  EXPECT_TRUE(block.mRight == input.mRight);
  // With a wet signal the low-pass changes it.
  flanger->Amount().mValue = 1.0f;
  // The new amount has to reach the audio side first; snapping before the pump would settle on the
  // old target of 0.
  PumpUntilIdle();
  dsp->SnapRampables(3);
  TKitStereo filtered = Flanger2Noise(1024, 2);
  Process(*dsp, filtered);
  EXPECT_FALSE(filtered.mLeft == input.mLeft);
}

TEST_F(Flanger2DeviceTest, RateIsKeptAboveItsMinimumAndTheDisplayWithinOne) {
  const TPtr<TFlanger2Device> flanger = NewFlanger2();
  flanger->Rate().mValue = 1.5f;
  const TPtr<TFlanger2DspDevice> dsp = NewSettledFlanger2Dsp(*flanger);
  float largest = 0.0f;
  // 400 blocks of 128 frames are about 1.16 s, or 1.7 cycles at 1.5 Hz, so the display must pass a
  // peak. One block moves the phase by less than 0.03 radians, fine enough to catch a value above
  // 0.99.
  for (int block = 0; block < 400; ++block) {
    TKitStereo audio(128, 0.0f, 0.0f);
    Process(*dsp, audio);
    largest = std::max(largest, std::fabs(flanger->LfoDisplayValue()));
  }
  EXPECT_LE(largest, 1.0f);
  EXPECT_GT(largest, 0.99f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Written straight to the audio value, −5 lies outside the parameter's range, so the lower
    // bound has to come from the DSP device.
    flanger->Rate().AudioValue().SetValue(-5.0f);
  }
  const double phase = dsp->LfoPhase();
  TKitStereo audio(4410, 0.0f, 0.0f);
  Process(*dsp, audio);
  // 4410 frames are 0.1 s, in which 0.000001 Hz moves the phase by about 6.3e-7 radians. The
  // tolerance is far below that, so a stopped LFO would fail too.
  EXPECT_NEAR(dsp->LfoPhase() - phase, 0.000001f * 2.0 * M_PI * 0.1, 1e-12);
  EXPECT_GT(dsp->LfoPhase(), phase);
}

TEST_F(Flanger2DeviceTest, RingsAndTheSavedMembers) {
  const TPtr<TFlanger2Device> flanger = NewFlanger2();
  const TPtr<TFlanger2DspDevice> dsp = NewSettledFlanger2Dsp(*flanger);
  // The expected lengths fit 100 ms, twice an 80-sample swing scaled from 44100 Hz and rounded up,
  // and three more: 4410 + 160 + 3 = 4573, 4800 + 176 + 3 = 4979, 9600 + 350 + 3 = 9953. The sizes
  // are the next powers of two.
  EXPECT_EQ(dsp->LeftLine().Length(), 4573);
  EXPECT_EQ(dsp->LeftLine().Size(), 8192);
  dsp->ChangeSampleRate(48000);
  EXPECT_EQ(dsp->LeftLine().Length(), 4979);
  dsp->ChangeSampleRate(96000);
  EXPECT_EQ(dsp->LeftLine().Length(), 9953);
  EXPECT_EQ(dsp->LeftLine().Size(), 16384);

  EXPECT_EQ(flanger->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "Flanger2Device");
  EXPECT_EQ(Utf8(flanger->DisplayName()), "Flanger");
  EXPECT_EQ(flanger->Delay().AudioValueString(), TString(u"0.01 ms"));
  EXPECT_EQ(flanger->Amplitude().AudioValueString(), TString(u"100.000 %"));
  EXPECT_EQ(flanger->Rate().ValueRange().Min(), 9.99999997e-07f);
  flanger->Feedback().mValue = -0.25f;
  const std::string path = WrittenXml(*flanger, "flanger2.xml");
  // The file spells the element FeedBack, unlike the accessor. XPath is case-sensitive, so the
  // next check rules out the other spelling.
  EXPECT_EQ(XmlValue(path, "string(/*/FeedBack/Value)"), "-0.25");
  EXPECT_EQ(XmlValue(path, "count(/*/Feedback)"), "0");
  EXPECT_EQ(XmlValue(path, "count(/*/Amount/Value)"), "1");
  EXPECT_EQ(XmlValue(path, "count(/*/Dephase/Value)"), "1");
  const TPtr<TFilterDevice> copy = RoundTrip(*flanger);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*flanger));
}

TEST_F(Flanger2DeviceTest, ProcessingIdlingAndFilterChangesAllocateNothing) {
  const TPtr<TFlanger2Device> flanger = NewFlanger2();
  flanger->FilterType().mValue = 14.0f;
  const TPtr<TFlanger2DspDevice> dsp = CreateDspAs<TFlanger2DspDevice>(*flanger);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  TKitStereo block(128, 100.0f, -100.0f);
  const TScopedFlushToZero flushToZero;
  EXPECT_EQ(AudioRoleAllocations([&] {
              for (const float type : {3.0f, 14.0f, 7.0f, 0.0f}) {
                // The type changes on the audio side between two blocks, so switching to another
                // filter, and to none with type 0, may not allocate either.
                flanger->FilterType().AudioValue().SetValue(type);
                dsp->Process(block.mLeft.data(), block.mRight.data(), 128);
              }
            }),
            0);
  EXPECT_TRUE(dsp->IsRamping());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
}

TEST_F(Flanger2DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  struct TGoldenCase {
    const char* mGolden;
    float mType;
  };
  for (const TGoldenCase c : {TGoldenCase{"Flanger2-None", 0.0f}, TGoldenCase{"Flanger2-HPMoog", 7.0f},
                              TGoldenCase{"Flanger2-AMSine", 18.0f}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "Flanger2Device";
    setup.mConfigure = [type = c.mType](TFilterDevice& device) {
      auto& flanger = static_cast<TFlanger2Device&>(device);
      flanger.FilterType().mValue = type;
      flanger.FilterFreq().mValue = 70.0f;
      flanger.Rate().mValue = 1.2f;
      flanger.Feedback().mValue = 0.7f;
    };
    // Amplitude, Amount and Delay are edited through the document and the reset through its audio
    // value, so both ways into the running device take part.
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TFlanger2Device&>(device).Amplitude().mValue = 30.0f; }},
        {3, [](TFilterDevice& device) { static_cast<TFlanger2Device&>(device).Amount().mValue = -0.5f; }},
        {4, [](TFilterDevice& device) { static_cast<TFlanger2Device&>(device).Reset().AudioValue().SetValue(128.0f); }},
        {9, [](TFilterDevice& device) { static_cast<TFlanger2Device&>(device).Delay().mValue = 0.3f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
