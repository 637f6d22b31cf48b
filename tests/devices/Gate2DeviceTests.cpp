// "Gate 2": its look-ahead and tail, gating and ducking, hold and release, the listen mode and
// the side-chain filters against SciPy, the side-chain detector, and its run through chains
// with any slave count.

#include "devices/dynamics/Gate2DspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/Gate2Device.h"
#include "tests/base/GoldenFiles.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Makes a gate document and its audio device, drives blocks through it in place, then reads the
// output, the envelope and the meters. Parameters set before the audio device is made are its
// starting values; later changes go through SetAudioValue or, for the listen switch, through the
// document and PumpUntilIdle.
class Gate2DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TGate2Device> NewGate2() { return CreateAs<TGate2Device>("Gate2Device"); }
  static TPtr<TGate2DspDevice> NewGate2Dsp(TGate2Device& gate) { return CreateDspAs<TGate2DspDevice>(gate); }
  static void SetAudioValue(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // A sine of the level (1 = full scale) on both channels, from frame `start` on.
  static TKitStereo Sine(int frames, double level, int64_t start = 0) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      const auto value = static_cast<float>(32767.0 * level * std::sin(2.0 * std::numbers::pi * 440.0 *
                                                                       static_cast<double>(start + i) / 44100.0));
      block.mLeft[i] = value;
      block.mRight[i] = value;
    }
    return block;
  }
};

// At 44100 Hz the look-ahead is 44.1 samples cut to 44, and the tail is 80 ms (3528) plus the
// look-ahead plus 1, so 3573. At 48000 Hz the same sum is 3840 + 48 + 1.
TEST_F(Gate2DeviceTest, TheLookAheadDelaysByOneMillisecondAndTheTailIsEightyMore) {
  const TPtr<TGate2Device> gate = NewGate2();
  gate->Floor().mValue = 1.0f;
  const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
  EXPECT_EQ(dsp->LatencyInSamples(), 44);
  EXPECT_EQ(dsp->TailLength(), 3573);
  EXPECT_EQ(TGate2DspDevice::LookAheadOfRate(48000), 48);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  EXPECT_TRUE(dsp->HasSideChainInput());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  // Floor 1: the envelope rises from 0.25 towards 1; the impulse leaves scaled by its value then.
  TKitStereo block(256, 0.0f, 0.0f);
  block.mLeft[0] = 10000.0f;
  block.mRight[0] = -10000.0f;
  TKitStereo copy = block;
  Process(*dsp, block);
  for (int i = 0; i < 256; ++i) {
    if (i != 44) {
      ASSERT_EQ(block.mLeft[i], 0.0f) << i;
    }
  }
  // The envelope has left its start of 0.25 but not reached 1, which puts the impulse of 10000
  // between 2500 and 10000. Both channels have the same gain here, so the right is the exact
  // negative.
  EXPECT_GT(block.mLeft[44], 2500.0f);
  EXPECT_LT(block.mLeft[44], 10000.0f);
  EXPECT_EQ(block.mRight[44], -block.mLeft[44]);
  const TPtr<TGate2DspDevice> bypassed = NewGate2Dsp(*gate);
  // Bypassed audio is delayed as well, so switching the bypass does not shift the sound in time.
  EXPECT_EQ(ImpulseDelay(*bypassed, true), 44);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    bypassed->ChangeSampleRate(48000);
  }
  EXPECT_EQ(bypassed->LatencyInSamples(), 48);
  EXPECT_EQ(bypassed->TailLength(), 3840 + 49);
}

TEST_F(Gate2DeviceTest, DefaultsPassALoudSineHoldAndThenCloseWithinAHundredMilliseconds) {
  const TPtr<TGate2Device> gate = NewGate2();
  const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
  TKitStereo sine = Sine(8820, 0.5);
  Process(*dsp, sine);
  EXPECT_GT(dsp->Envelope(0), 0.999f);
  // The block was processed in place, so the input is made again. The last output is the input of
  // 44 frames earlier, frame 8775, at nearly full gain.
  EXPECT_NEAR(sine.mLeft.back() / Sine(8820, 0.5).mLeft[8820 - 1 - 44], 1.0, 0.002);
  const float open = dsp->Envelope(0);
  // Silence: 20 ms (882 samples) of hold from the last sample above the threshold, then 99 %
  // of the way to 0 within 100 ms.
  TKitStereo silence(882 + 4410 + 10, 0.0f, 0.0f);
  // Ends up with 5302 entries, 10 more than hold and release together, which keeps released + 4409
  // inside the vector for a release that starts at 882 or before.
  std::vector<float> envelope;
  // One frame at a time, because the envelope is read between blocks and its course per sample is
  // wanted.
  for (int i = 0; i < silence.Frames(); ++i) {
    TKitStereo frame(1, 0.0f, 0.0f);
    Process(*dsp, frame);
    envelope.push_back(dsp->Envelope(0));
  }
  int released = -1;
  for (int i = 0; i < static_cast<int>(envelope.size()) && released < 0; ++i) {
    released = envelope[i] < open ? i : -1;
  }
  // The hold runs from the last loud sample, which lies a little before the end of the sine. Part
  // of it is used up before the silence begins, so the release may show somewhat earlier than 882.
  ASSERT_GT(released, 800);
  ASSERT_LE(released, 882);
  // Two bounds pin the release time: after 4410 samples the envelope is at about 1 percent of its
  // open value or less, and some 400 samples earlier it is still above.
  EXPECT_LE(envelope[released + 4409], 0.01f * open + 1e-6f);
  EXPECT_GT(envelope[released + 4000], 0.01f * open);
}

TEST_F(Gate2DeviceTest, ThresholdFloorAndTypeDecideTheTargets) {
  struct TTargetCase {
    const char* mName;
    float mThreshold;
    float mFloor;
    float mType;
    float mLevel;
    float mEnvelope;
    float mGain;
  };
  // Once settled, a gate's gain equals the envelope and a duck's gain is 1 minus it. With a floor
  // of 1 the gate's envelope goes to 1 and the duck's to 0, so both leave the level alone. The
  // first two rows show that the threshold must be exceeded: at 0 dB a level of 32767 stays closed
  // and 40000 opens.
  const TTargetCase cases[] = {
      {"threshold 0 dB, full scale stays closed", 0.0f, 0.0f, 0.0f, 32767.0f, 0.0f, 0.0f},
      {"threshold 0 dB, beyond full scale opens", 0.0f, 0.0f, 0.0f, 40000.0f, 1.0f, 1.0f},
      {"gate, floor 1: only the delay", -18.0f, 1.0f, 0.0f, 10.0f, 1.0f, 1.0f},
      {"duck, floor 1: gain 1", -18.0f, 1.0f, 1.0f, 20000.0f, 0.0f, 1.0f},
      {"duck, floor 0: a loud detector closes", -18.0f, 0.0f, 1.0f, 20000.0f, 1.0f, 0.0f},
      {"duck, floor 0: a quiet one leaves it open", -18.0f, 0.0f, 1.0f, 10.0f, 0.0f, 1.0f},
  };
  for (const TTargetCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TGate2Device> gate = NewGate2();
    gate->Threshold().mValue = c.mThreshold;
    gate->Floor().mValue = c.mFloor;
    gate->Type().mValue = c.mType;
    gate->Release().mValue = 5.0f;
    const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
    TKitStereo block(44100, c.mLevel, c.mLevel);
    Process(*dsp, block);
    EXPECT_NEAR(dsp->Envelope(0), c.mEnvelope, 1e-6f);
    EXPECT_NEAR(block.mLeft.back(), c.mLevel * c.mGain, std::fabs(c.mLevel) * 1e-6f);
  }
  // Ducking returns towards 1 only after the hold once the detector stops.
  const TPtr<TGate2Device> gate = NewGate2();
  gate->Type().mValue = 1.0f;
  const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
  TKitStereo loud(4410, 20000.0f, 20000.0f);
  Process(*dsp, loud);
  const float ducked = dsp->Envelope(0);
  ASSERT_GT(ducked, 0.99f);
  // 880 samples stay two short of the 882 of hold, so the envelope must not move at all. The 6000
  // after that cover the rest of the hold and the release.
  TKitStereo held(880, 0.0f, 0.0f);
  Process(*dsp, held);
  EXPECT_EQ(dsp->Envelope(0), ducked);
  TKitStereo after(6000, 0.0f, 0.0f);
  Process(*dsp, after);
  EXPECT_LT(dsp->Envelope(0), 0.01f);
}

TEST_F(Gate2DeviceTest, ListenModePutsOutTheFilteredDetectorAndTheFiltersMatchTheirDesigns) {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  if (IsUpdatingGoldenFiles()) {
    const std::string command = "/usr/bin/python3 " + directory + "gate2-sidechain-filters.py > " + directory +
                                "gate2-sidechain-filters.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const TPtr<TGate2Device> gate = NewGate2();
  const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
  EXPECT_FALSE(dsp->FiltersOn());
  std::ifstream in(directory + "gate2-sidechain-filters.txt");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  std::istringstream header(line);
  // The first line lists the probe frequencies. A further row holds a filter kind (1 for the
  // high-pass), its corner and one magnitude per probe, in the same order.
  std::vector<double> probes;
  for (double f; header >> f;) {
    probes.push_back(f);
  }
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    int kind = -1;
    double corner = 0.0;
    row >> kind >> corner;
    const TRbjBiquad& filter = kind == 1 ? dsp->HighPass() : dsp->LowPass();
    EXPECT_EQ(filter.mFrequency, corner);
    EXPECT_EQ(filter.mQ, 1.25);
    for (const double frequency : probes) {
      double magnitude = 0.0;
      row >> magnitude;
      // The response of the section's own normalised coefficients.
      const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * frequency / 44100.0);
      // Here z is already the one-sample delay, with its negative angle, so the coefficients
      // multiply rising powers; the leading 1 of the denominator is the normalised a0.
      const std::complex<double> response =
          (filter.mB0 + filter.mB1 * z + filter.mB2 * z * z) / (1.0 + filter.mA1 * z + filter.mA2 * z * z);
      EXPECT_NEAR(std::abs(response), magnitude, 1e-9) << kind << " at " << frequency;
    }
    ++rows;
  }
  // Without the count, a file with nothing but the header would pass.
  EXPECT_EQ(rows, 2);

  // Audio before listening stays in the rings.
  TKitStereo before(512, 0.0f, 0.0f);
  for (int i = 0; i < 512; ++i) {
    before.mLeft[i] = 7000.0f;
    before.mRight[i] = -7000.0f;
  }
  // 512 frames are well over the look-ahead of 44, so the rings are full of 7000 and -7000 when
  // listening begins.
  Process(*dsp, before);
  const float gainBefore = dsp->Envelope(0);
  gate->mListenToSideChain = true;
  PumpUntilIdle();
  TKitStereo listened(1024, 0.0f, 0.0f);
  for (int i = 0; i < 1024; ++i) {
    listened.mLeft[i] = KitFixtureSample(0, 0, i);
    listened.mRight[i] = KitFixtureSample(0, 1, i);
  }
  const TKitStereo detector = listened;
  Process(*dsp, listened);
  // Fresh sections with empty histories stand in for the device's own. The high-pass runs first
  // and its double result goes into the low-pass; rounding to float comes last, and another order
  // would break the exact match. Output i belongs to input i, so listening adds no delay.
  TRbjBiquad highPass;
  TRbjBiquad lowPass;
  highPass.SetParameters(1, 20.0, 44100.0, 1.25, 0.0);
  lowPass.SetParameters(0, 18020.0, 44100.0, 1.25, 0.0);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(listened.mLeft[i], static_cast<float>(lowPass.ProcessChannelSample(
                                     0, highPass.ProcessChannelSample(0, detector.mLeft[i]))))
        << i;
    ASSERT_EQ(listened.mRight[i], static_cast<float>(lowPass.ProcessChannelSample(
                                      1, highPass.ProcessChannelSample(1, detector.mRight[i]))))
        << i;
  }
  // Listening stops the gate itself: the envelope meters read 0 and the envelope is frozen at its
  // earlier value.
  EXPECT_EQ(gate->EnvelopeLevel(0), 0.0f);
  EXPECT_EQ(gate->EnvelopeLevel(1), 0.0f);
  EXPECT_EQ(dsp->Envelope(0), gainBefore);
  gate->mListenToSideChain = false;
  PumpUntilIdle();
  // Had listening fed the rings, the fixture samples would come out here.
  TKitStereo back(64, 0.0f, 0.0f);
  Process(*dsp, back);
  // The first 44 samples are the audio from before listening; then the silence of `back`.
  EXPECT_NEAR(back.mLeft[0], 7000.0f * dsp->Envelope(0), 7000.0f * 0.02f);
  EXPECT_NE(back.mLeft[43], 0.0f);
  EXPECT_EQ(back.mLeft[44], 0.0f);
}

TEST_F(Gate2DeviceTest, TheFiltersSwitchOnAwayFromTheirEndsAndClearTheirHistories) {
  const TPtr<TGate2Device> gate = NewGate2();
  const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
  // Listening makes the filters run even at their default corners, which fills the histories that
  // the test wants to see cleared.
  gate->mListenToSideChain = true;
  PumpUntilIdle();
  TKitStereo block(64, 5000.0f, 5000.0f);
  Process(*dsp, block);
  ASSERT_NE(dsp->HighPass().mState[0].mZ1, 0.0);
  struct TSwitchCase {
    TFilterDeviceParameter* mParameter;
    float mValue;
    bool mOn;
  };
  // The order of the rows matters: the high-pass goes back to its end before the low-pass is
  // moved, so FiltersOn depends on one parameter at a time.
  const TSwitchCase cases[] = {{&gate->SideChainHpFreq(), 10.0f, true},
                               {&gate->SideChainHpFreq(), 0.0f, false},
                               {&gate->SideChainLpFreq(), 100.0f, true},
                               {&gate->SideChainLpFreq(), 300.0f, false}};
  for (const TSwitchCase& c : cases) {
    SCOPED_TRACE(c.mValue);
    // Refills the histories that the previous case cleared; otherwise the zeros below would prove
    // nothing.
    Process(*dsp, block);
    SetAudioValue(*c.mParameter, c.mValue);
    EXPECT_EQ(dsp->FiltersOn(), c.mOn);
    // Both sections are checked in each case, as moving one corner clears the other's history too.
    EXPECT_EQ(dsp->HighPass().mState[0].mZ1, 0.0);
    EXPECT_EQ(dsp->LowPass().mState[1].mZ2, 0.0);
  }
  // Beyond the range the corner stays at the end of the law.
  EXPECT_EQ(dsp->LowPass().mFrequency, 18020.0);
  SetAudioValue(gate->SideChainHpFreq(), -40.0f);
  EXPECT_EQ(dsp->HighPass().mFrequency, 20.0);
}

TEST_F(Gate2DeviceTest, ASideChainDecidesEachChannelsGainWhileTheOwnInputIsHeard) {
  const TPtr<TGate2Device> gate = NewGate2();
  const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
  constexpr int kFrames = 256;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ChangeMaxBlockSize(kFrames);
    dsp->WakeUp();
  }
  EXPECT_EQ(dsp->MonoMixSize(), kFrames);
  const std::vector<float> loud(kFrames, 20000.0f);
  const std::vector<float> silent(kFrames, 0.0f);
  std::vector<float> left;
  std::vector<float> right;
  for (int block = 0; block < 20; ++block) {
    TKitStereo own(kFrames, 300.0f, 300.0f);
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The side-chain input is filled anew for each block, loud on the left and silent on the
    // right, ahead of the activity test and the processing that use it.
    dsp->MixIntoSideChainInput(loud.data(), silent.data(), kFrames, 0, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(dsp->SelectActivityTest()(dsp.Get(), true));
    dsp->ProcessBlock(true, own.mLeft.data(), own.mRight.data(), kFrames);
    left.insert(left.end(), own.mLeft.begin(), own.mLeft.end());
    right.insert(right.end(), own.mRight.begin(), own.mRight.end());
  }
  EXPECT_EQ(left[43], 0.0f);
  // The 5120 frames exceed the release of 100 ms, so the right envelope falls from 0.25 to 0.0025
  // or less and 300 shrinks below 1, while the left one opens fully for the same input.
  EXPECT_NEAR(left.back(), 300.0f, 0.01f);
  // The right channel's envelope released from 0.25 on its silent detector.
  EXPECT_LT(right.back(), 1.0f);
  // The meters show the detector, not the sound: above 19000 from the side chain, though the own
  // input is 300. The envelope meter, too, is in sample units and not from 0 to 1.
  EXPECT_GT(gate->mInputLevels.Level(TMeterLevels::kFastPeakLeft), 19000.0f);
  EXPECT_EQ(gate->mInputLevels.Level(TMeterLevels::kFastPeakRight), 0.0f);
  EXPECT_GT(gate->EnvelopeLevel(0), 19000.0f);

  // Zero frames change nothing.
  const float envelope = dsp->Envelope(0);
  const float peak = gate->mInputLevels.Level(TMeterLevels::kRmsLeft);
  TKitStereo none(0, 0.0f, 0.0f);
  Process(*dsp, none);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ProcessBypassed(none.mLeft.data(), none.mRight.data(), 0);
  }
  EXPECT_EQ(dsp->Envelope(0), envelope);
  EXPECT_EQ(gate->mInputLevels.Level(TMeterLevels::kRmsLeft), peak);
  // Reset: envelopes 0.25, meters 0.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  EXPECT_EQ(dsp->Envelope(0), 0.25f);
  EXPECT_EQ(gate->mInputLevels.Level(TMeterLevels::kRmsLeft), 0.0f);
}

TEST_F(Gate2DeviceTest, TheDocumentSavesItsMembersInOrder) {
  const TPtr<TGate2Device> gate = NewGate2();
  EXPECT_EQ(gate->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "Gate2Device");
  EXPECT_EQ(gate->DeviceName().ToStdString(TString::kEncodingUtf8), "Gate 2");
  EXPECT_EQ(gate->DisplayName().ToStdString(TString::kEncodingUtf8), "Gate");
  EXPECT_TRUE(gate->HasSideChainInput());
  ASSERT_EQ(gate->ParameterCount(), 10);
  const char* const names[] = {"Threshold", "Attack", "Hold", "Release", "Floor",
                               "HighPass",  "LowPass", "Type", "MixMode"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(gate->ParameterAt(i + 1)->DisplayName().Value().ToStdString(TString::kEncodingUtf8), names[i]);
  }
  EXPECT_EQ(gate->Type().ValueConverter()->ValueToString(1.0f, gate->Type().ValueRange()), TString("Duck"));
  EXPECT_EQ(gate->MixMode().ValueConverter()->ValueToString(0.0f, gate->MixMode().ValueRange()), TString("Mono"));
  gate->mListenToSideChain = true;
  gate->Hold().mValue = 35.0f;
  const std::string path = WrittenXml(*gate, "gate2.xml");
  // The saved order differs from the names above: the listen switch is not among them and sits
  // between Floor and the high-pass. Direct neighbours are compared, so an element slipped in
  // between would fail.
  const char* const order[] = {"Threshold", "Attack",          "Hold",            "Release", "Floor",
                               "ListenToSideChain", "SideChainHpFreq", "SideChainLpFreq", "Type",    "MixMode"};
  for (int i = 0; i + 1 < 10; ++i) {
    EXPECT_EQ(XmlValue(path, std::string("name(/*/") + order[i] + "/following-sibling::*[1])"), order[i + 1]);
  }
  EXPECT_EQ(XmlValue(path, "string(/*/ListenToSideChain)"), "true");
  EXPECT_EQ(XmlValue(path, "string(/*/Hold/Value)"), "35");
  const TPtr<TFilterDevice> copy = RoundTrip(*gate);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*gate));
  TModelBangRecorder edits(gate->UserEditObservable());
  gate->mListenToSideChain = false;
  PumpUntilIdle();
  EXPECT_FALSE(edits.TakeCodes().empty());
}

TEST_F(Gate2DeviceTest, ProcessingAllocatesNothing) {
  for (const float mixMode : {0.0f, 1.0f}) {
    SCOPED_TRACE(mixMode);
    const TPtr<TGate2Device> gate = NewGate2();
    gate->MixMode().mValue = mixMode;
    // Moved off its end so that the filters are on and their path is measured too.
    gate->SideChainHpFreq().mValue = 30.0f;
    const TPtr<TGate2DspDevice> dsp = NewGate2Dsp(*gate);
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    EXPECT_EQ(ProcessingAllocations(*dsp, 5000), 0);
  }
}

TEST_F(Gate2DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  for (const float mixMode : {0.0f, 1.0f}) {
    SCOPED_TRACE(mixMode);
    TKitChainSetup setup;
    setup.mTypeName = "Gate2Device";
    setup.mConfigure = [mixMode](TFilterDevice& device) {
      auto& gate = static_cast<TGate2Device&>(device);
      gate.Threshold().mValue = -12.0f;
      gate.Hold().mValue = 2.0f;
      gate.Release().mValue = 10.0f;
      gate.MixMode().mValue = mixMode;
    };
    // The edit at 3 switches the filters on during the run, and the one at 8 turns the gate into a
    // duck.
    setup.mEdits = {
        {3, [](TFilterDevice& device) { static_cast<TGate2Device&>(device).SideChainLpFreq().mValue = 60.0f; }},
        {8, [](TFilterDevice& device) { static_cast<TGate2Device&>(device).Type().mValue = 1.0f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, mixMode == 0.0f ? "Gate2-Mono" : "Gate2-Stereo");
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
