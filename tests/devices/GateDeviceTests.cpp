// The old "Gate": hold, release and the glide to the floor, envelopes below 1.0, its old chunk
// in both byte orders, its saved members, and its run through chains with any slave count.

#include "devices/dynamics/GateDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/GateDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives a gate document object and its DSP counterpart sample by sample and compares envelope,
// hold counter and gain with values recomputed here. Most tests create the document device, set
// parameter values on it, build the DSP device from it and then push frames through, reading state
// back between frames. Many checks ask for exact float equality, so the formulas here must keep
// the order of operations that the expected results rest on. Further tests read old chunks, save
// and reload the document, and run the device in whole chains.
class GateDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TGateDevice> NewGate() { return CreateAs<TGateDevice>("GateDevice"); }
  static TPtr<TGateDspDevice> NewGateDsp(TGateDevice& gate) { return CreateDspAs<TGateDspDevice>(gate); }
  // One frame of the same value on both channels; answers the left output.
  static float Step(TGateDspDevice& dsp, float value) {
    TKitStereo frame(1, value, value);
    Process(dsp, frame);
    return frame.mLeft[0];
  }
  // The distance between envelope and input shrinks to 1 % within the given time at 44.1 samples
  // per millisecond. For 200 ms that is 8820 samples, so the factor is 0.01 to the power of
  // 1/8820, about 0.99948. It is computed in double and narrowed once, because the tests compare
  // the resulting envelopes exactly.
  static float ReleaseCoefficient(float ms) {
    return static_cast<float>(std::exp(std::log(0.01) / (ms * 44.1)));
  }
};

TEST_F(GateDeviceTest, AfterALoudPassageTheEnvelopeHoldsThenReleasesAndTheGainGlidesToTheFloor) {
  const TPtr<TGateDevice> gate = NewGate();
  const TPtr<TGateDspDevice> dsp = NewGateDsp(*gate);
  // 4410 frames are 100 ms, long against the default attack of 5 ms, so the envelope ends close to
  // 10000. The right channel is negated: equal envelopes show that the level is taken without its
  // sign.
  TKitStereo loud(4410, 10000.0f, -10000.0f);
  Process(*dsp, loud);
  const float peak = dsp->Envelope(0);
  ASSERT_NEAR(peak, 10000.0f, 1.0f);
  EXPECT_EQ(dsp->Envelope(1), peak);
  EXPECT_EQ(dsp->HoldCounter(0), 882);
  // A quiet signal below the envelope: 20 ms (882 samples) of hold.
  constexpr float kQuiet = 0.5f;
  // The hold counter stands at 882 after the last loud frame, and this loop uses it up exactly.
  // One step more would already release.
  for (int i = 0; i < 882; ++i) {
    ASSERT_EQ(Step(*dsp, kQuiet), kQuiet) << i;
    ASSERT_EQ(dsp->Envelope(0), peak) << i;
  }
  const float release = ReleaseCoefficient(200.0f);
  float expected = peak;
  // The parameter is a factor of 16384 in sample units: the default 0.015848932 gives about 259.7.
  // Falling there from 10000 takes roughly 7000 samples, so the limit of 20000 steps below only
  // stops a gate that fails to close.
  const float threshold = gate->Threshold().AudioValue().Value() * 16384.0f;
  int closedAt = -1;
  for (int i = 0; i < 20000 && closedAt < 0; ++i) {
    Step(*dsp, kQuiet);
    expected = (expected - kQuiet) * release + kQuiet;
    ASSERT_EQ(dsp->Envelope(0), expected) << i;
    // An envelope equal to the threshold already counts as closed; the gain is therefore checked
    // for 1.0 only strictly above it.
    if (expected <= threshold) {
      closedAt = i;
    } else {
      ASSERT_EQ(dsp->Gain(0).mCurrent, 1.0f) << i;
    }
  }
  ASSERT_GT(closedAt, 0);
  // From the first frame below the threshold the gain covers 1/32 of the way to 0 per sample.
  float gain = (0.0f - 1.0f) * 0.03125f + 1.0f;
  EXPECT_EQ(dsp->Gain(0).mCurrent, gain);
  for (int i = 0; i < 64; ++i) {
    const float out = Step(*dsp, kQuiet);
    gain = (0.0f - gain) * 0.03125f + gain;
    ASSERT_EQ(dsp->Gain(0).mCurrent, gain) << i;
    // The gain moves before it is applied: each output uses the value reached in its own frame,
    // not that of the frame before.
    ASSERT_EQ(out, kQuiet * gain) << i;
  }
}

TEST_F(GateDeviceTest, EnvelopesBelowOneStayAndHoldZeroReleasesAtOnce) {
  struct THoldCase {
    float mHold;
    int mHeldSamples;
  };
  // 1 ms is 44.1 samples and counts as 44 whole ones. With 0 ms the held loop runs no step and the
  // first quiet sample releases.
  for (const THoldCase c : {THoldCase{0.0f, 0}, THoldCase{1.0f, 44}}) {
    SCOPED_TRACE(c.mHold);
    const TPtr<TGateDevice> gate = NewGate();
    gate->HoldInMs().mValue = c.mHold;
    const TPtr<TGateDspDevice> dsp = NewGateDsp(*gate);
    Step(*dsp, 5000.0f);
    // One sample is too short for the attack to be assumed complete, so the level reached is read
    // back instead of being taken as 5000.
    const float lifted = dsp->Envelope(0);
    for (int i = 0; i < c.mHeldSamples; ++i) {
      Step(*dsp, 100.0f);
      ASSERT_EQ(dsp->Envelope(0), lifted) << i;
    }
    Step(*dsp, 100.0f);
    EXPECT_EQ(dsp->Envelope(0), (lifted - 100.0f) * ReleaseCoefficient(200.0f) + 100.0f);
  }
  // After a reset the envelope is 1.0; one quieter sample takes it below 1, where it stays.
  const TPtr<TGateDevice> gate = NewGate();
  gate->HoldInMs().mValue = 0.0f;
  const TPtr<TGateDspDevice> dsp = NewGateDsp(*gate);
  EXPECT_EQ(dsp->Envelope(0), 1.0f);
  // With no hold this releases at once: 0.75 * 0.99948 + 0.25 is about 0.9996, just under 1.
  Step(*dsp, 0.25f);
  const float below = dsp->Envelope(0);
  ASSERT_LT(below, 1.0f);
  for (int i = 0; i < 1000; ++i) {
    Step(*dsp, 0.25f);
  }
  EXPECT_EQ(dsp->Envelope(0), below);
  // A louder sample still lifts the envelope, so below 1.0 only the release stands still, not the
  // attack.
  Step(*dsp, 1.5f);
  EXPECT_GT(dsp->Envelope(0), below);
}

TEST_F(GateDeviceTest, FloorOnePassesEverythingAndResetOpensTheGate) {
  const TPtr<TGateDevice> gate = NewGate();
  // With a floor of 1 the open and the closed gain are the same, so the output must equal the
  // input exactly even while the envelope crosses the threshold.
  gate->GatedVolume().mValue = 1.0f;
  const TPtr<TGateDspDevice> dsp = NewGateDsp(*gate);
  TKitStereo block(4096, 0.0f, 0.0f);
  for (int i = 0; i < 4096; ++i) {
    // Loud, then quiet below the threshold.
    const float scale = i < 2048 ? 1.0f : 0.001f;
    block.mLeft[i] = KitFixtureSample(0, 0, i) * scale;
    block.mRight[i] = KitFixtureSample(0, 1, i) * scale;
  }
  // Process writes its result into the block it is given, so the input has to be copied first.
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_EQ(block.mLeft, input.mLeft);
  EXPECT_EQ(block.mRight, input.mRight);

  // Closed with floor 0, then reset: gains 1, envelopes 1.0, and a quiet input glides down.
  gate->GatedVolume().mValue = 0.0f;
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The DSP device already exists here, so the value is also written on the audio side, under
    // the Audio role.
    gate->GatedVolume().AudioValue().SetValue(0.0f);
  }
  // The block has to outlast hold, release and glide. At 1/32 per sample the glide alone needs 146
  // samples to bring the gain from 1 below 0.01.
  TKitStereo quiet(20000, 3.0f, 3.0f);
  Process(*dsp, quiet);
  ASSERT_LT(dsp->Gain(1).mCurrent, 0.01f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_EQ(dsp->Gain(channel).mCurrent, 1.0f);
    EXPECT_EQ(dsp->Gain(channel).mTarget, 1.0f);
    EXPECT_EQ(dsp->Envelope(channel), 1.0f);
    EXPECT_EQ(dsp->HoldCounter(channel), 0);
  }
  // Reset opens the gate but does not keep it open: an envelope near 1 lies far below the
  // threshold, so the very first sample is already scaled, to 2.90625.
  EXPECT_EQ(Step(*dsp, 3.0f), 3.0f * (1.0f - 0.03125f));
  // Waking opens the gate at once.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnResumed();
  }
  EXPECT_EQ(dsp->Gain(0).mCurrent, 1.0f);
}

TEST_F(GateDeviceTest, OldChunksInBothByteOrders) {
  struct TChunkCase {
    const char* mName;
    TChunkLayout mLayout;
    // Number of bytes taken off the end of the chunk; 0 leaves it whole.
    int mCut;
    bool mActive;
    // In the order threshold, attack, hold, release, floor. The chunk itself stores release before
    // hold, and attack and release as integers.
    float mValues[5];
    const char* mError;
  };
  const float defaults[5] = {0.015848932f, 5.0f, 20.0f, 200.0f, 0.0f};
  const TChunkCase cases[] = {
      {"whole",
       {TChunkField::Byte(0), TChunkField::Float(0.25f), TChunkField::Int32(12), TChunkField::Int32(700),
        TChunkField::Float(35.5f), TChunkField::Float(0.125f), TChunkField::Int32(0x7e7e7e7e)},
       0,
       false,
       {0.25f, 12.0f, 35.5f, 700.0f, 0.125f},
       ""},
      {"beyond the ranges",
       {TChunkField::Byte(1), TChunkField::Float(3.0f), TChunkField::Int32(0), TChunkField::Int32(-4),
        TChunkField::Float(900.0f), TChunkField::Float(2.0f)},
       0,
       true,
       {3.0f, 0.0f, 900.0f, -4.0f, 2.0f},
       ""},
      {"cut in the floor",
       {TChunkField::Byte(0), TChunkField::Float(0.25f), TChunkField::Int32(12), TChunkField::Int32(700),
        TChunkField::Float(35.5f), TChunkField::Float(0.125f)},
       2,
       true,
       {defaults[0], defaults[1], defaults[2], defaults[3], defaults[4]},
       "Unexpected end of file!"},
  };
  for (const TChunkOrder order : kChunkOrders) {
    for (const TChunkCase& c : cases) {
      SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
      const TPtr<TGateDevice> gate = NewGate();
      const TChunkReadResult result = ReadChunk(*gate, c.mLayout, order, c.mCut);
      EXPECT_EQ(result.mError, c.mError);
      if (result.mError.empty()) {
        EXPECT_EQ(result.mPosition, 21);
      }
      EXPECT_EQ(gate->IsActive(), c.mActive);
      TFilterDeviceParameter* const parameters[] = {&gate->Threshold(), &gate->AttackInMs(), &gate->HoldInMs(),
                                                    &gate->ReleaseInMs(), &gate->GatedVolume()};
      for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(parameters[i]->AudioValue().Value(), c.mValues[i]) << i;
      }
    }
  }
}

TEST_F(GateDeviceTest, TheDocumentSavesItsParameters) {
  const TPtr<TGateDevice> gate = NewGate();
  EXPECT_EQ(gate->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "GateDevice");
  EXPECT_EQ(gate->DeviceName().ToStdString(TString::kEncodingUtf8), "Gate");
  // Index 0 comes before the gate's own five parameters, hence the offset of one in the loop
  // below.
  ASSERT_EQ(gate->ParameterCount(), 6);
  const char* const names[] = {"Threshold", "Attack", "Hold", "Release", "Floor Vol."};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gate->ParameterAt(i + 1)->DisplayName().Value().ToStdString(TString::kEncodingUtf8), names[i]);
  }
  // The default is -36 dB as a factor, 10 to the power of -1.8.
  EXPECT_EQ(gate->Threshold().DefaultValue(), static_cast<float>(std::exp(-36.0 * std::log(10.0) / 20.0)));
  EXPECT_EQ(gate->HoldInMs().ValueConverter()->ValueToString(20.0f, gate->HoldInMs().ValueRange()),
            TString("20.0 ms"));
  gate->ReleaseInMs().mValue = 450.0f;
  const std::string path = WrittenXml(*gate, "gate.xml");
  struct TXmlCase {
    const char* mXPath;
    const char* mValue;
  };
  // Each sibling query fixes which element directly follows another, so reordering the saved
  // members fails here even if every value survives.
  const TXmlCase cases[] = {
      {"name(/*/Threshold/following-sibling::*[1])", "AttackInMs"},
      {"name(/*/AttackInMs/following-sibling::*[1])", "HoldInMs"},
      {"name(/*/HoldInMs/following-sibling::*[1])", "ReleaseInMs"},
      {"name(/*/ReleaseInMs/following-sibling::*[1])", "GatedVolume"},
      {"string(/*/ReleaseInMs/Value)", "450"},
  };
  for (const TXmlCase& c : cases) {
    EXPECT_EQ(XmlValue(path, c.mXPath), c.mValue) << c.mXPath << "\n" << SavedXml(*gate);
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*gate);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*gate));
}

TEST_F(GateDeviceTest, ProcessingAllocatesNothingAndAddsNoDelay) {
  const TPtr<TGateDevice> gate = NewGate();
  const TPtr<TGateDspDevice> dsp = NewGateDsp(*gate);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
  EXPECT_EQ(ImpulseDelay(*dsp, false), 0);
}

TEST_F(GateDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "GateDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    auto& gate = static_cast<TGateDevice&>(device);
    // As a level this is 0.4 * 16384 = 6553.6. The edits later raise threshold and floor while the
    // chain is running.
    gate.Threshold().mValue = 0.4f;
    gate.HoldInMs().mValue = 1.0f;
    gate.ReleaseInMs().mValue = 20.0f;
    gate.GatedVolume().mValue = 0.1f;
  };
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TGateDevice&>(device).Threshold().mValue = 0.7f; }},
      {8, [](TFilterDevice& device) { static_cast<TGateDevice&>(device).GatedVolume().mValue = 0.5f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Gate");
  // Runs that all rendered nothing would also agree with each other, so an empty result has to
  // fail.
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
