// The "Reverb": its parameters and mapping into the room, its silence after a reset, its
// stereo spread, its activity flag, its old chunk in both byte orders and its run through
// chains with any slave count.

#include "devices/delay_reverb/ReverbDspDevice.h"
#include "devices/delay_reverb/ReverbImpl.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/ReverbDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class ReverbDeviceTest : public NativeDeviceKitTest {
protected:
  // Each call makes a new model, so a test can preset it through mValue before NewReverbDsp builds
  // the audio side on it, or change it afterwards with SetAudio.
  static TPtr<TReverbDevice> NewReverb() { return CreateAs<TReverbDevice>("ReverbDevice"); }
  static TPtr<TReverbDspDevice> NewReverbDsp(TReverbDevice& reverb) {
    return CreateDspAs<TReverbDspDevice>(reverb);
  }
  // The audio thread role is held only for this one write and ends on return, so the test's next
  // lines run in their previous role.
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // Output of a block that is silent but for a left impulse.
  static TKitStereo LeftImpulseOutput(TReverbDspDevice& dsp, int frames) {
    // Both sides are zero except for left sample 0, so anything later in the block, or on the
    // right, was made by the device.
    TKitStereo block(frames, 0.0f, 0.0f);
    block.mLeft[0] = 10000.0f;
    Process(dsp, block);
    return block;
  }
};

TEST_F(ReverbDeviceTest, ParametersAndXmlFollowTheirOrder) {
  const TPtr<TReverbDevice> reverb = NewReverb();
  ASSERT_TRUE(reverb);
  EXPECT_EQ(reverb->DeviceName().ToStdString(TString::kEncodingUtf8), "Reverb");
  struct TParameterCase {
    const char* mName;
    const char* mElement;
    float mDefault;
  };
  // Rows stand in parameter order, since row i is checked against ParameterAt(i + 1). Position 0
  // is not in the table, which is why the count is 6 for five rows. The XML element can differ
  // from the shown name: "Wet Mix" is saved as "Send".
  const TParameterCase cases[] = {
      {"Wet Mix", "Send", 1.0f}, {"Room Size", "RoomSize", 0.4f}, {"Width", "Width", 0.7f},
      {"Damp", "Damp", 0.2f},    {"Dry Mix", "DryMix", 1.0f},
  };
  ASSERT_EQ(reverb->ParameterCount(), 6);
  // 0.25 differs from the default 0.7, so the copy cannot match by falling back to defaults, and
  // it is exact in binary, so the XML text is plainly "0.25".
  reverb->Width().mValue = 0.25f;
  const std::string path = WrittenXml(*reverb, "reverb.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "ReverbDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/Width/Value)"), "0.25");
  for (int i = 0; i < 5; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    TFilterDeviceParameter* parameter = reverb->ParameterAt(i + 1);
    EXPECT_EQ(parameter->KeyName().ToStdString(TString::kEncodingUtf8), c.mName);
    EXPECT_EQ(parameter->ValueRange().Min(), 0.0f);
    EXPECT_EQ(parameter->ValueRange().Max(), 1.0f);
    EXPECT_EQ(parameter->DefaultValue(), c.mDefault);
    // A count of exactly 1 fails for a missing element as well as for one written twice.
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + c.mElement + ")"), "1");
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*reverb);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*reverb));
}

TEST_F(ReverbDeviceTest, ParametersMapIntoTheRoom) {
  struct TMappingCase {
    const char* mName;
    float mRoomSize;
    float mWidth;
    float mDamp;
    float mFeedback;
    float mWet1;
    float mWet2;
    float mDamp1;
    float mDamp2;
  };
  // The rows fit feedback = 0.7 + 0.28 * room, Wet1 = 0.5 + width / 2, Wet2 = (1 - width) / 2,
  // Damp1 = 0.4 * damp and Damp2 = 1 - Damp1, with room and damp first limited to 0..1. Width 0.5
  // thus gives 0.75 and 0.25, and room 5 counts as 1 and gives 0.98. NaN fails every ordered
  // comparison, so it needs a defined result of its own: the lower end, feedback 0.7 and Damp1 0.
  const TMappingCase cases[] = {
      {"width 1, damp 0", 1.0f, 1.0f, 0.0f, 0.98f, 1.0f, 0.0f, 0.0f, 1.0f},
      {"width 0, room 0", 0.0f, 0.0f, 1.0f, 0.7f, 0.5f, 0.5f, 0.4f, 0.6f},
      // Beyond the range (old chunks, edited files) the room still decays.
      {"room 5, damp -3", 5.0f, 0.5f, -3.0f, 0.98f, 0.75f, 0.25f, 0.0f, 1.0f},
      {"room not a number", std::numeric_limits<float>::quiet_NaN(), 0.5f, std::numeric_limits<float>::quiet_NaN(),
       0.7f, 0.75f, 0.25f, 0.0f, 1.0f},
  };
  for (const TMappingCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TReverbDevice> reverb = NewReverb();
    const TPtr<TReverbDspDevice> dsp = NewReverbDsp(*reverb);
    // The values change after the DSP device is built and no block is processed before the checks,
    // so the getters must already reflect the new values.
    SetAudio(reverb->RoomSize(), c.mRoomSize);
    SetAudio(reverb->Width(), c.mWidth);
    SetAudio(reverb->Damp(), c.mDamp);
    EXPECT_FLOAT_EQ(dsp->Impl().CombFeedback(), c.mFeedback);
    EXPECT_FLOAT_EQ(dsp->Impl().Wet1(), c.mWet1);
    EXPECT_FLOAT_EQ(dsp->Impl().Wet2(), c.mWet2);
    EXPECT_FLOAT_EQ(dsp->Impl().Damp1(), c.mDamp1);
    EXPECT_FLOAT_EQ(dsp->Impl().Damp2(), c.mDamp2);
  }
}

TEST_F(ReverbDeviceTest, AfterResetTheWetSignalWaitsForTheShortestComb) {
  const TPtr<TReverbDevice> reverb = NewReverb();
  // With the dry path open, the input itself would appear from sample 0 and hide whether the wet
  // path is silent.
  reverb->DryMix().mValue = 0.0f;
  const TPtr<TReverbDspDevice> dsp = NewReverbDsp(*reverb);
  TKitStereo noise(2000, 0.0f, 0.0f);
  for (int i = 0; i < 2000; ++i) {
    noise.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, i);
    noise.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(0, 1, i);
  }
  // This run fills the delay lines with sound. Without it the silence checked below would prove
  // nothing about Reset, as a new device has no old tail to lose.
  Process(*dsp, noise);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  TKitStereo block(2000, 0.0f, 0.0f);
  for (int i = 0; i < 2000; ++i) {
    block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(1, 0, i);
    block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(1, 1, i);
  }
  Process(*dsp, block);
  // New input needs kShortestComb samples to get through the first comb, so a nonzero sample
  // before that can only be left over from the earlier noise. The block of 2000 must stay longer
  // than kShortestComb, because the sample at that index is read too.
  for (int i = 0; i < TReverbImpl::kShortestComb; ++i) {
    ASSERT_EQ(block.mLeft[static_cast<std::size_t>(i)], 0.0f) << i;
    ASSERT_EQ(block.mRight[static_cast<std::size_t>(i)], 0.0f) << i;
  }
  EXPECT_NE(block.mLeft[TReverbImpl::kShortestComb], 0.0f);
}

TEST_F(ReverbDeviceTest, LeftInputReverberatesOnBothSides) {
  const TPtr<TReverbDevice> reverb = NewReverb();
  reverb->DryMix().mValue = 0.0f;
  // Width 1 is where the mapping test expects Wet2 to be 0, and Dry Mix 0 removes the impulse
  // itself. The right side can then sound only if the room takes in the left input.
  reverb->Width().mValue = 1.0f;
  const TPtr<TReverbDspDevice> dsp = NewReverbDsp(*reverb);
  const TKitStereo block = LeftImpulseOutput(*dsp, 4000);
  double left = 0.0;
  double right = 0.0;
  for (int i = 0; i < 4000; ++i) {
    // Magnitudes are summed because a tail swings around zero and its plain sum could cancel out.
    left += std::fabs(block.mLeft[static_cast<std::size_t>(i)]);
    right += std::fabs(block.mRight[static_cast<std::size_t>(i)]);
  }
  EXPECT_GT(left, 1.0);
  EXPECT_GT(right, 1.0);
}

TEST_F(ReverbDeviceTest, OutputSumsBeyondTheThresholdOrNoNumberKeepItAwake) {
  struct TFlagCase {
    const char* mName;
    float mSample;
    bool mRinging;
  };
  const TFlagCase cases[] = {
      {"silence", 0.0f, false},
      {"loud", 100.0f, true},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), true},
  };
  for (const TFlagCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TReverbDevice> reverb = NewReverb();
    // Without wet signal, the dry path at its default of 1.0 carries the row's sample to the
    // output, so the row alone decides the output level.
    reverb->Send().mValue = 0.0f;
    const TPtr<TReverbDspDevice> dsp = NewReverbDsp(*reverb);
    EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
    // WakeUp and ProcessBlock are called directly here, so the role has to last for the rest of
    // the iteration.
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->WakeUp();
    // Two seconds and more of input-less blocks carrying the sample: only output keeps it up.
    bool awake = true;
    // 800 blocks of 128 are 102400 frames, about 2.3 seconds at 44100 Hz, just past the sleep
    // delay. The loop stops at the first block that leaves the device asleep.
    for (int i = 0; i < 800 && awake; ++i) {
      // ProcessBlock writes its output over the input, so a new block is needed each time to keep
      // the level constant.
      TKitStereo block(128, c.mSample, c.mSample);
      dsp->ProcessBlock(false, block.mLeft.data(), block.mRight.data(), block.Frames());
      awake = dsp->IsAwake();
    }
    EXPECT_EQ(awake, c.mRinging);
  }
}

TEST_F(ReverbDeviceTest, OldChunkAppliesAllOrNothing) {
  for (const TChunkOrder order : kChunkOrders) {
    SCOPED_TRACE(ChunkOrderName(order));
    // The chunk order is active flag, Room Size, Damp, Width, Dry Mix, Send, which is not the
    // parameter order. One byte and five floats of four bytes make the end position 21.
    const TChunkLayout layout = {TChunkField::Byte(0),      TChunkField::Float(5.0f), TChunkField::Float(0.5f),
                                 TChunkField::Float(0.25f), TChunkField::Float(0.8f), TChunkField::Float(0.6f)};
    const TPtr<TReverbDevice> reverb = NewReverb();
    const TChunkReadResult result = ReadChunk(*reverb, layout, order);
    EXPECT_EQ(result.mError, "");
    EXPECT_EQ(result.mPosition, 21);
    EXPECT_EQ(reverb->RoomSize().AudioValue().Value(), 5.0f);  // stored as read
    EXPECT_EQ(reverb->Damp().AudioValue().Value(), 0.5f);
    EXPECT_EQ(reverb->Width().AudioValue().Value(), 0.25f);
    EXPECT_EQ(reverb->DryMix().AudioValue().Value(), 0.8f);
    EXPECT_EQ(reverb->Send().AudioValue().Value(), 0.6f);
    EXPECT_FALSE(reverb->IsActiveParameter()->AudioValue().Value() > 0.5f);

    // Room Size 5 still decays: a loud burst fades to silence.
    reverb->DryMix().AudioValue().SetValue(0.0f);
    const TPtr<TReverbDspDevice> dsp = NewReverbDsp(*reverb);
    // Unlimited, Room Size 5 would mean a feedback of 0.7 + 0.28 * 5 = 2.1 and a tail that grows
    // on each pass. Limited to 0.98 it has to fade.
    TKitStereo burst(1024, 30000.0f, 30000.0f);
    Process(*dsp, burst);
    // The loudest sample of each block falls: after nine seconds far below the early tail.
    float early = 0.0f;
    float last = 0.0f;
    // Block 10 sets early and each other block overwrites last, so last ends as the peak of block
    // 399. The 409600 frames last about 9.3 seconds at 44100 Hz.
    for (int i = 0; i < 400; ++i) {
      TKitStereo block(1024, 0.0f, 0.0f);
      Process(*dsp, block);
      float peak = 0.0f;
      for (const float sample : block.mLeft) {
        // std::max(peak, NaN) returns peak, so a NaN would vanish from the measurement if it were
        // not caught here.
        ASSERT_TRUE(std::isfinite(sample));
        peak = std::max(peak, std::fabs(sample));
      }
      (i == 10 ? early : last) = peak;
    }
    // The tail must first be clearly audible, otherwise a reverb that made no sound could not be
    // told from one that decays.
    EXPECT_GT(early, 100.0f);
    EXPECT_LT(last, early / 100.0f);

    const TPtr<TReverbDevice> cut = NewReverb();
    // The active flag comes first in the chunk, yet it too must keep its default after the failed
    // read. Values may therefore be applied only once the whole chunk has been read.
    EXPECT_EQ(ReadChunk(*cut, layout, order, 2).mError, "Unexpected end of file!");
    EXPECT_EQ(cut->RoomSize().AudioValue().Value(), 0.4f);
    EXPECT_EQ(cut->Damp().AudioValue().Value(), 0.2f);
    EXPECT_TRUE(cut->IsActiveParameter()->AudioValue().Value() > 0.5f);
  }
}

TEST_F(ReverbDeviceTest, ProcessingAllocatesNothingAndAddsNoDelay) {
  const TPtr<TReverbDevice> reverb = NewReverb();
  const TPtr<TReverbDspDevice> dsp = NewReverbDsp(*reverb);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  // The wet signal's wait for the shortest comb is part of the effect and is not reported as
  // latency, so delay compensation must not count it.
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
}

TEST_F(ReverbDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "ReverbDevice";
  setup.mSignal = kKitNoise;
  // The static_casts here and in the edits are valid only while mTypeName names the reverb, so
  // change them together.
  setup.mConfigure = [](TFilterDevice& device) { static_cast<TReverbDevice&>(device).RoomSize().mValue = 0.8f; };
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TReverbDevice&>(device).Width().mValue = 0.1f; }},
      {8, [](TFilterDevice& device) { static_cast<TReverbDevice&>(device).DryMix().mValue = 0.0f; }},
  };
  // The runs are compared inside the helper. The check after it keeps a render without samples
  // from passing.
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Reverb");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
