// "Phaser 2": the sweep edges and their coefficients, the all-pass cascade against its
// difference equation, the dry/wet depth, stages added while running, the LFO trigger, the
// channel phase, rate changes, the LFO display while asleep, its saved members and its run
// through chains.

#include "devices/modulation/Phaser2DspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Phaser2Device.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks the phaser's DSP by building a document device, creating its DSP and processing blocks in
// place, mostly against values worked out by hand. Settings a test needs from the start go into
// the document's mValue members before the DSP exists. Later changes go through AudioValue under
// the audio role, and the DSP's getters show them at once, without pumping messages. Tests that
// compare samples use a DSP whose ramps are already snapped, so that the first frame has the final
// settings. The last tests cover saving, allocations and whole chain runs.
class Phaser2DeviceTest : public NativeDeviceKitTest {
protected:
  // The curves of the edge mapping, as the audio engine's start fills them.
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }
  static TPtr<TPhaser2Device> NewPhaser2() { return CreateAs<TPhaser2Device>("Phaser2Device"); }
  // Returns an empty pointer when the DSP can't be created, so the snap is guarded, while callers
  // use the result unchecked. Both snap reasons are passed together, which puts the ramped values
  // at their targets. Without this the first frames would still glide towards the settings, and
  // comparisons that start at frame 0 would fail.
  static TPtr<TPhaser2DspDevice> NewSettledPhaser2Dsp(TPhaser2Device& phaser) {
    const TPtr<TPhaser2DspDevice> dsp = CreateDspAs<TPhaser2DspDevice>(phaser);
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  // The role guard lives until the end of the function, so the whole change, including what the
  // DSP does in answer to it, runs under the audio role. A test that already holds the value in
  // mValue doesn't need this; it is for changes made after the DSP was created.
  static void SetPhaser2Audio(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // Takes channel 0 of the fixture track for the left and channel 1 for the right, from frame 0
  // on. Two calls with the same arguments give the same block, so results can be compared between
  // devices.
  static TKitStereo Phaser2Signal(int frames, int track) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[i] = KitFixtureSample(track, 0, i);
      block.mRight[i] = KitFixtureSample(track, 1, i);
    }
    return block;
  }
};

TEST_F(Phaser2DeviceTest, TheEdgesSpanTwentyHertzToTwentyKilohertzEitherWay) {
  const TPtr<TPhaser2Device> phaser = NewPhaser2();
  const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
  EXPECT_EQ(dsp->FloorFrequency(), 20);
  EXPECT_EQ(dsp->CeilingFrequency(), 20000);
  // An edge is normalised by half the sample rate: 20 / 22050 = 0.000907 and 20000 / 22050 =
  // 0.907. The coefficients expected below fit (1 - t) / (1 + t): t = 0.907 gives 0.093 / 1.907 =
  // 0.04875, so a higher frequency means a smaller coefficient.
  EXPECT_NEAR(dsp->NormalisedFloor(), 0.000907, 1e-6);
  EXPECT_NEAR(dsp->NormalisedFloor() + dsp->NormalisedSpan(), 0.907, 1e-3);
  EXPECT_NEAR(TPhaser2DspDevice::AllPassCoefficient(dsp->NormalisedFloor()), 0.99819, 1e-5);
  EXPECT_NEAR(TPhaser2DspDevice::AllPassCoefficient(dsp->NormalisedFloor() + dsp->NormalisedSpan()), 0.04875, 1e-5);
  // Floor above Ceiling: the same two ends, the span negative.
  SetPhaser2Audio(phaser->Floor(), 1.0f);
  // Floor now stands for 20000 Hz and Ceiling for 20 Hz. The edges aren't sorted: the floor keeps
  // the high value and the span turns negative, so floor plus span still lands on the Ceiling.
  SetPhaser2Audio(phaser->Ceiling(), 0.0f);
  EXPECT_NEAR(dsp->NormalisedFloor(), 0.907, 1e-3);
  EXPECT_NEAR(dsp->NormalisedFloor() + dsp->NormalisedSpan(), 0.000907, 1e-6);
  SetPhaser2Audio(phaser->Floor(), 0.5f);
  // The mapping from parameter to hertz is curved: the middle position gives about 1836 Hz, where
  // a straight line from 20 to 20000 would give 10010 Hz.
  EXPECT_NEAR(dsp->FloorFrequency(), 1836, 2);
  // Another sample rate restarts the LFO at 0 and moves the normalised edges.
  TKitStereo block(4000, 0.0f, 0.0f);
  // Moves the LFO away from 0 first, as the check after the rate change would otherwise pass
  // without a restart. At the default 0.5 Hz, 4000 frames advance it by about 0.28 radians.
  Process(*dsp, block);
  EXPECT_GT(dsp->LfoPhase(), 0.0);
  dsp->ChangeSampleRate(48000);
  EXPECT_EQ(dsp->LfoPhase(), 0.0);
  // Ceiling is still at 0 from the swap above, so floor plus span is the 20 Hz edge, now over half
  // of 48000. The tolerance of 1e-15 holds only if the edges are kept in double precision.
  EXPECT_NEAR(dsp->NormalisedFloor() + dsp->NormalisedSpan(), 20.0 / 24000.0, 1e-15);
}

TEST_F(Phaser2DeviceTest, AFixedCoefficientCascadeMatchesItsDifferenceEquation) {
  // One stage checks the bare filter, four the passing on from stage to stage, and 36 is the
  // largest count the device accepts, where rounding errors add up the most.
  for (const float stages : {1.0f, 4.0f, 36.0f}) {
    SCOPED_TRACE(stages);
    const TPtr<TPhaser2Device> phaser = NewPhaser2();
    // Equal edges: a fixed coefficient whatever the LFO does.
    phaser->Floor().mValue = 0.4f;
    phaser->Ceiling().mValue = 0.4f;
    // The reference below has no feedback path, so any feedback left here would make the two
    // differ from the second frame on.
    phaser->Feedback().mValue = 0.0f;
    phaser->Depth().mValue = 0.5f;
    phaser->Stages().mValue = stages;
    const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
    const double a = TPhaser2DspDevice::AllPassCoefficient(dsp->NormalisedFloor());
    TKitStereo block = Phaser2Signal(2048, 0);
    // Process overwrites its block, so the dry input has to be copied before the call. It serves
    // both as the reference's input and as the dry half of the mix.
    const TKitStereo input = block;
    Process(*dsp, block);
    // y[n] = −a x[n] + x[n−1] + a y[n−1] per stage.
    std::vector<double> signal(input.mLeft.begin(), input.mLeft.end());
    // Runs the whole block through one stage, then through the next, with each result replacing
    // the stage's input. This equals a frame-by-frame cascade because the coefficient is fixed and
    // nothing feeds back. The old input must be stored before the sample is overwritten, or the
    // x[n-1] term would read the output instead.
    for (int stage = 0; stage < static_cast<int>(stages); ++stage) {
      double previousIn = 0.0;
      double previousOut = 0.0;
      for (double& sample : signal) {
        const double out = -a * sample + previousIn + a * previousOut;
        previousIn = sample;
        previousOut = out;
        sample = out;
      }
    }
    for (int i = 0; i < 2048; ++i) {
      const double expected = 0.5 * signal[i] + 0.5 * input.mLeft[i];
      // The absolute part, about 0.00003, covers samples near zero, where the relative part
      // vanishes. The relative part allows one millionth: an expected 10000 may be off by about
      // 0.01.
      ASSERT_NEAR(block.mLeft[i], expected, 1e-9 * 32768.0 + std::fabs(expected) * 1e-6) << i;
    }
  }
}

// Compares whole channels for equality, without a tolerance. A mix that merely came close to the
// dry signal, through rounding or a leftover wet share, would fail.
TEST_F(Phaser2DeviceTest, DepthZeroPassesTheInputExactly) {
  const TPtr<TPhaser2Device> phaser = NewPhaser2();
  phaser->Depth().mValue = 0.0f;
  const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
  TKitStereo block = Phaser2Signal(1024, 1);
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_TRUE(block.mLeft == input.mLeft);
  EXPECT_TRUE(block.mRight == input.mRight);
}

TEST_F(Phaser2DeviceTest, AddedStagesStartFromTheLastRunningStage) {
  const TPtr<TPhaser2Device> phaser = NewPhaser2();
  const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
  ASSERT_EQ(dsp->StageCount(), 6);
  // The second round repeats the growth from 6 to 8 when stages 6 and 7 already hold values from
  // the first. They must be filled again from stage 5 as it is now, after 377 more frames, not
  // resume with what they held.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TKitStereo block = Phaser2Signal(300 + round * 77, 2);
    Process(*dsp, block);
    SetPhaser2Audio(phaser->Stages(), 8.0f);
    EXPECT_EQ(dsp->StageCount(), 8);
    EXPECT_EQ(dsp->LeftStages()[6], dsp->LeftStages()[5]);
    EXPECT_EQ(dsp->LeftStages()[7], dsp->LeftStages()[5]);
    EXPECT_EQ(dsp->RightStages()[7], dsp->RightStages()[5]);
    // Makes the equalities above mean something: with a silent stage 5 they would also hold if new
    // stages just started at zero.
    EXPECT_NE(dsp->LeftStages()[5], 0.0);
    SetPhaser2Audio(phaser->Stages(), 6.0f);
    EXPECT_EQ(dsp->StageCount(), 6);
  }
  // Counts from elsewhere stay within 1 .. 36 before they count stages.
  SetPhaser2Audio(phaser->Stages(), 90.0f);
  EXPECT_EQ(dsp->StageCount(), 36);
  SetPhaser2Audio(phaser->Stages(), -4.0f);
  EXPECT_EQ(dsp->StageCount(), 1);
  SetPhaser2Audio(phaser->Stages(), 4.5f);
  // A fractional count is rounded, not cut: 4.5 becomes 5, whereas truncation would give 4.
  EXPECT_EQ(dsp->StageCount(), 5);
}

TEST_F(Phaser2DeviceTest, ResetRestartsTheLfoAndClearsTheTriggerSilently) {
  const TPtr<TPhaser2Device> phaser = NewPhaser2();
  phaser->Rate().mValue = 1.0f;
  const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
  // Half a second at 1 Hz is half an LFO cycle, which is why the phase is expected at pi. That is
  // far from 0, so the restart below can't pass by chance.
  TKitStereo half(22050, 0.0f, 0.0f);
  Process(*dsp, half);
  EXPECT_NEAR(dsp->LfoPhase(), M_PI, 1e-6);
  TModelBangRecorder notifications(phaser->Reset().AudioValue());
  // Writing 0 fires the trigger, and the parameter is back at -1 before the call returns, ready
  // for the next one. The recorder then sees a single WillChange and DidChange pair: the write
  // notifies, and the return to -1 adds nothing.
  SetPhaser2Audio(phaser->Reset(), 0.0f);
  EXPECT_EQ(dsp->LfoPhase(), 0.0);
  EXPECT_EQ(phaser->Reset().AudioValue().Value(), -1.0f);
  PumpUntilIdle();
  EXPECT_EQ(notifications.TakeCodes(), (std::vector<int>{TObservable::kWillChange, TObservable::kDidChange}));
}

TEST_F(Phaser2DeviceTest, PhaseSetsTheChannelsApart) {
  struct TPhaseCase {
    float mPhase;
    bool mSame;
  };
  for (const TPhaseCase c : {TPhaseCase{0.0f, true}, TPhaseCase{3.1415927f, false}}) {
    SCOPED_TRACE(c.mPhase);
    const TPtr<TPhaser2Device> phaser = NewPhaser2();
    phaser->Dephase().mValue = c.mPhase;
    const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
    TKitStereo block = Phaser2Signal(4096, 0);
    // Both channels get the same input, so a difference in the output can come only from the LFO
    // offset. At phase 0 they must stay identical to the last bit; at pi the two sweeps run half a
    // cycle apart.
    block.mRight = block.mLeft;
    Process(*dsp, block);
    EXPECT_EQ(block.mLeft == block.mRight, c.mSame);
  }
}

// Steps two equal devices side by side, one through Process and one through AdvanceIdle, so the
// idle path has to advance the phase by the same amount per block as real processing does.
TEST_F(Phaser2DeviceTest, AsleepTheLfoAndItsDisplayMoveOn) {
  const TPtr<TPhaser2Device> running = NewPhaser2();
  const TPtr<TPhaser2Device> sleeping = NewPhaser2();
  const TPtr<TPhaser2DspDevice> runningDsp = NewSettledPhaser2Dsp(*running);
  const TPtr<TPhaser2DspDevice> sleepingDsp = NewSettledPhaser2Dsp(*sleeping);
  // Holds even though the ramps were just snapped, so being settled doesn't make this device count
  // as standing still.
  EXPECT_TRUE(sleepingDsp->IsRamping());
  float lowest = 0.0f;
  float highest = 0.0f;
  // Three seconds in blocks of 256: one and a half cycles of 0.5 Hz.
  for (int block = 0; block < 517; ++block) {
    TKitStereo audio(256, 0.0f, 0.0f);
    Process(*runningDsp, audio);
    const TScopedThreadRole role(kThreadRoleAudio);
    sleepingDsp->AdvanceIdle(audio.mLeft.data(), audio.mRight.data(), 256);
    // The display is read once per block, which is a step of about 0.018 radians. The true peak is
    // therefore never missed by more than a tiny fraction of the 0.002 allowed below.
    lowest = std::min(lowest, sleeping->LfoDisplayValue());
    highest = std::max(highest, sleeping->LfoDisplayValue());
  }
  EXPECT_NEAR(sleepingDsp->LfoPhase(), runningDsp->LfoPhase(), 1e-9);
  EXPECT_EQ(sleeping->LfoDisplayValue(), running->LfoDisplayValue());
  // The display is the sine times twice the depth (0.25): within ±0.5.
  EXPECT_NEAR(lowest, -0.5f, 0.002f);
  EXPECT_NEAR(highest, 0.5f, 0.002f);
}

TEST_F(Phaser2DeviceTest, FeedbackRingingKeepsTheDeviceAwake) {
  const TPtr<TPhaser2Device> phaser = NewPhaser2();
  phaser->Feedback().mValue = 0.7f;
  const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
  TKitStereo loud = Phaser2Signal(256, 1);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedFlushToZero flushToZero;
    dsp->WakeUp();
    EXPECT_TRUE(dsp->ProcessBlock(true, loud.mLeft.data(), loud.mRight.data(), 256));
    // Silent input: the chain still rings, so the block reports signal.
    TKitStereo silent(256, 0.0f, 0.0f);
    // The input flag is false and the samples are zero, yet the result is true: the decision
    // follows the output, where the feedback of 0.7 keeps the stages sounding. A counter still at
    // 0 shows that such a block doesn't count towards falling asleep.
    EXPECT_TRUE(dsp->ProcessBlock(false, silent.mLeft.data(), silent.mRight.data(), 256));
    EXPECT_EQ(dsp->SilenceCounter(), 0);
  }
}

TEST_F(Phaser2DeviceTest, SilentInputSleepsTwoSecondsAfterTheLastRingingBlock) {
  const TPtr<TPhaser2Device> phaser = NewPhaser2();
  phaser->Feedback().mValue = 0.7f;
  phaser->Depth().mValue = 0.5f;
  const TPtr<TPhaser2DspDevice> dsp = NewSettledPhaser2Dsp(*phaser);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  dsp->WakeUp();
  TKitStereo loud = Phaser2Signal(256, 0);
  // The activity test is fetched and called before every ProcessBlock, with the same input flag as
  // the block. The loops below keep to this pair and order.
  dsp->SelectActivityTest()(dsp.Get(), true);
  dsp->ProcessBlock(true, loud.mLeft.data(), loud.mRight.data(), 256);
  int lastRinging = 0;
  int asleepAt = -1;
  for (int block = 1; block < 2000 && asleepAt < 0; ++block) {
    TKitStereo silent(256, 0.0f, 0.0f);
    dsp->SelectActivityTest()(dsp.Get(), false);
    dsp->ProcessBlock(false, silent.mLeft.data(), silent.mRight.data(), 256);
    // Works out from the processed block whether the tail still rings, using the signed sum of a
    // channel's samples against 2.5. This gives the test its own record of the last ringing block,
    // to measure the sleep delay from.
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (int i = 0; i < 256; ++i) {
      leftSum += silent.mLeft[i];
      rightSum += silent.mRight[i];
    }
    if (std::fabs(leftSum) > 2.5f || std::fabs(rightSum) > 2.5f) {
      lastRinging = block;
    }
    if (!dsp->IsAwake()) {
      asleepAt = block;
    }
  }
  // The tail has to outlast the first silent block, or the delay would be measured from the loud
  // one. The next check catches the case where the loop ran out and asleepAt kept its -1.
  ASSERT_GT(lastRinging, 1);
  ASSERT_GT(asleepAt, 0);
  // More than two seconds of blocks without ringing, and not one block more.
  EXPECT_EQ(asleepAt - lastRinging, 88200 / 256 + 1);
  // Asleep, the display still follows the LFO.
  const float display = phaser->LfoDisplayValue();
  for (int block = 0; block < 20; ++block) {
    TKitStereo silent(256, 0.0f, 0.0f);
    dsp->SelectActivityTest()(dsp.Get(), false);
    dsp->ProcessBlock(false, silent.mLeft.data(), silent.mRight.data(), 256);
  }
  EXPECT_FALSE(dsp->IsAwake());
  EXPECT_NE(phaser->LfoDisplayValue(), display);
}

TEST_F(Phaser2DeviceTest, TheDocumentSavesItsEightParameters) {
  const TPtr<TPhaser2Device> phaser = NewPhaser2();
  EXPECT_EQ(phaser->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "Phaser2Device");
  EXPECT_EQ(Utf8(phaser->DisplayName()), "Phaser");
  ASSERT_EQ(phaser->ParameterCount(), 9);
  EXPECT_EQ(phaser->ParameterAt(7), &phaser->Reset());
  EXPECT_EQ(phaser->ParameterAt(8), &phaser->Stages());
  EXPECT_EQ(phaser->Stages().AudioValueString(), TString(u"6"));
  EXPECT_EQ(phaser->Rate().AudioValueString(), TString(u"0.5000 Hz"));
  phaser->Stages().mValue = 12.0f;
  phaser->Ceiling().mValue = 0.75f;
  const std::string path = WrittenXml(*phaser, "phaser2.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/Stages/Value)"), "12");
  // The element name has a double l in saved documents. Reading depends on the same spelling, so
  // it has to stay as it is.
  EXPECT_EQ(XmlValue(path, "string(/*/Ceilling/Value)"), "0.75");
  EXPECT_EQ(XmlValue(path, "count(/*/Dephase/Value)"), "1");
  // Reset is a momentary trigger, so no value of it is saved, although it has a place in the
  // parameter list.
  EXPECT_EQ(XmlValue(path, "count(/*/Reset/Value)"), "0");
  const TPtr<TFilterDevice> copy = RoundTrip(*phaser);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*phaser));
}

TEST_F(Phaser2DeviceTest, ProcessingAllocatesNothingAndChainsRenderAlike) {
  {
    const TPtr<TPhaser2Device> phaser = NewPhaser2();
    const TPtr<TPhaser2DspDevice> dsp = CreateDspAs<TPhaser2DspDevice>(*phaser);
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
  }
  struct TGoldenCase {
    const char* mGolden;
    float mStages;
  };
  for (const TGoldenCase c : {TGoldenCase{"Phaser2-4Stages", 4.0f}, TGoldenCase{"Phaser2-36Stages", 36.0f}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "Phaser2Device";
    // The stage count is copied into the lambda, because the setup keeps the function and calls it
    // later, when the chain is built.
    setup.mConfigure = [stages = c.mStages](TFilterDevice& device) {
      auto& phaser = static_cast<TPhaser2Device&>(device);
      phaser.Stages().mValue = stages;
      phaser.Rate().mValue = 3.0f;
      phaser.Floor().mValue = 0.2f;
    };
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TPhaser2Device&>(device).Depth().mValue = 0.5f; }},
        {3, [](TFilterDevice& device) { static_cast<TPhaser2Device&>(device).Ceiling().mValue = 0.6f; }},
        {4, [](TFilterDevice& device) { static_cast<TPhaser2Device&>(device).Reset().AudioValue().SetValue(100.0f); }},
        {8, [](TFilterDevice& device) { static_cast<TPhaser2Device&>(device).Feedback().mValue = -0.8f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
