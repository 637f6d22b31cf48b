// The legacy "Phaser": its swapped edge parameters, the sweep range and its floor, how added
// stages start, the chunk of old files, the all-pass chain against a plain computation, and
// its run through chains.

#include "devices/modulation/PhaserDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/PhaserDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks the older phaser at two levels: the numbers its DSP derives from the parameters, and the
// samples it produces, compared with a small reference written out in the test. Tests set mValue
// before creating the DSP, or use SetAudio afterwards and read the result directly from the DSP's
// getters. The two edge parameters need care throughout, since the names they show and the names
// they are saved under are crossed. Reading a binary chunk, saving as XML and running in chains
// are covered as well.
class PhaserDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TPhaserDevice> NewPhaser() { return CreateAs<TPhaserDevice>("PhaserDevice"); }
  // Holds the audio role while the value is set, so the DSP's answer to the change runs under it
  // too and is complete when the function returns.
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
};

TEST_F(PhaserDeviceTest, TheEdgesAreShownSwappedAndSweepBetweenTheirNormalisedFrequencies) {
  const TPtr<TPhaserDevice> phaser = NewPhaser();
  EXPECT_EQ(phaser->LowerEdge().DisplayName().Value(), TString(u"Floor"));
  EXPECT_EQ(phaser->UpperEdge().DisplayName().Value(), TString(u"Ceiling"));
  EXPECT_EQ(phaser->LowerEdge().AudioValueString(), TString(u"20 Hz"));
  EXPECT_EQ(phaser->UpperEdge().AudioValueString(), TString(u"2000 Hz"));
  const TPtr<TPhaserDspDevice> dsp = CreateDspAs<TPhaserDspDevice>(*phaser);
  EXPECT_EQ(dsp->LowEdge(), 20);
  EXPECT_EQ(dsp->HighEdge(), 2000);
  // Edges are scaled by 2 / sample rate: 20 Hz gives 20 * 2 / 44100 = 0.000907 and 2000 Hz gives
  // 0.0907. The span is the distance between the two, so floor plus span is the upper edge.
  EXPECT_NEAR(dsp->NormalisedFloor(), 0.000907f, 1e-6);
  EXPECT_NEAR(dsp->NormalisedFloor() + dsp->NormalisedSpan(), 0.0907f, 1e-5);
  EXPECT_EQ(dsp->StageCount(), 6);
  EXPECT_EQ(dsp->WetShare(), 0.25f);

  // "Ceiling" below "Floor": the sweep collapses onto the lower edge.
  SetAudio(phaser->UpperEdge(), 10.0f);
  // With 10 Hz above and 20 Hz below, the plain difference would be negative, about -0.00045. The
  // span is held at the smallest range instead, so this phaser never sweeps downwards from its
  // floor.
  EXPECT_EQ(dsp->NormalisedSpan(), TPhaserDspDevice::kSmallestRange);
  EXPECT_NEAR(dsp->NormalisedFloor(), 0.000907f, 1e-6);
  // A lower edge of 0 Hz keeps the floor at its least too.
  SetAudio(phaser->LowerEdge(), 0.0f);
  EXPECT_EQ(dsp->NormalisedFloor(), TPhaserDspDevice::kSmallestRange);
}

TEST_F(PhaserDeviceTest, AddedStagesStartFromZeroOrTheirPredecessor) {
  const TPtr<TPhaserDevice> phaser = NewPhaser();
  phaser->Stages().mValue = 1.0f;
  const TPtr<TPhaserDspDevice> dsp = CreateDspAs<TPhaserDspDevice>(*phaser);
  ASSERT_EQ(dsp->StageCount(), 1);
  // Puts a different value in each stage by hand, so the checks below can tell a stage that was
  // cleared from one that was copied or left alone.
  dsp->MutableLeftStages() = {5.0f, 7.0f, 9.0f, 11.0f, 13.0f};
  dsp->MutableRightStages() = {-5.0f, -7.0f, -9.0f, -11.0f, -13.0f};
  // Stage 1 starts at 0, not from stage 0; stage 2 from stage 1.
  SetAudio(phaser->Stages(), 3.0f);
  EXPECT_EQ(dsp->LeftStages()[1], 0.0f);
  EXPECT_EQ(dsp->LeftStages()[2], 0.0f);
  // The feedback sample must always be the last running stage. After a change of the count it has
  // to be taken anew, or the next frame would feed back a stage that is no longer the last.
  EXPECT_EQ(dsp->LeftFeedbackSample(), dsp->LeftStages()[2]);
  EXPECT_EQ(dsp->RightFeedbackSample(), dsp->RightStages()[2]);
  // Gives the last running stage a value other than zero, so growing from 3 to 5 shows the
  // copying: stage 3 takes 4 from stage 2, and stage 4 takes it from stage 3.
  dsp->MutableLeftStages()[2] = 4.0f;
  dsp->MutableRightStages()[2] = -4.0f;
  SetAudio(phaser->Stages(), 5.0f);
  EXPECT_EQ(dsp->LeftStages()[3], 4.0f);
  EXPECT_EQ(dsp->LeftStages()[4], 4.0f);
  EXPECT_EQ(dsp->RightStages()[4], -4.0f);
  EXPECT_EQ(dsp->LeftFeedbackSample(), 4.0f);
  // Fewer stages: the feedback follows the new last stage.
  SetAudio(phaser->Stages(), 1.0f);
  // Stage 0 still holds the 5 set at the start, as growing the count doesn't touch the stages that
  // were already running.
  EXPECT_EQ(dsp->LeftFeedbackSample(), 5.0f);
  // Counts from elsewhere stay inside the 24 stages.
  SetAudio(phaser->Stages(), 400.0f);
  EXPECT_EQ(dsp->StageCount(), TPhaserDspDevice::kMaximumStages);
  // Not a number compares false with everything, so it can slip through a plain range check. At
  // least one stage must remain, since the feedback is read from the last one.
  SetAudio(phaser->Stages(), std::nanf(""));
  EXPECT_GE(dsp->StageCount(), 1);
}

TEST_F(PhaserDeviceTest, TheChainIsTheAllPassStagesWithFeedbackMixedByTheWetShare) {
  const TPtr<TPhaserDevice> phaser = NewPhaser();
  phaser->Stages().mValue = 3.0f;
  phaser->Feedback().mValue = 0.5f;
  phaser->Depth().mValue = 8.0f;
  const TPtr<TPhaserDspDevice> dsp = CreateDspAs<TPhaserDspDevice>(*phaser);
  TKitStereo block = FixtureBlock(512);
  // The block is processed in place, so the dry left channel is kept for the reference and for the
  // dry half of the mix.
  const std::vector<float> input = block.mLeft;
  Process(*dsp, block);
  // The same in plain single precision, the LFO from sin(0) at 0.5 Hz.
  float states[3] = {0.0f, 0.0f, 0.0f};
  float feedback = 0.0f;
  // Uses the same single-precision steps for the edges as the expected values elsewhere: hertz
  // times 2 / 44100, with the default edges of 20 and 2000 Hz.
  const float floor = 20.0f * (2.0f / 44100.0f);
  const float span = 2000.0f * (2.0f / 44100.0f) - 20.0f * (2.0f / 44100.0f);
  for (int i = 0; i < 512; ++i) {
    const float s = static_cast<float>(std::sin(static_cast<double>(0.5f / 44100.0f * 6.28318f) * i));
    // Maps the sine from -1 .. 1 onto floor .. floor + span. In the first frame the sine is 0, so
    // the sweep starts in the middle, at 1010 Hz: t = 0.0458 and a = 0.9542 / 1.0458 = 0.912.
    const float t = (s + 1.0f) * span * 0.5f + floor;
    const float a = (1.0f - t) / (1.0f + t);
    // The feedback is the last stage's output from the frame before, so it must be updated after
    // the stage loop and not inside it.
    float y = input[static_cast<std::size_t>(i)] + 0.5f * feedback;
    // One stored value per stage is enough: it carries a times the last output plus the last
    // input. Starting from 0 with y = 1 and a = 0.9, the output is -0.9 and the state becomes
    // -0.81 + 1 = 0.19. The state has to be updated from the new output before y is replaced.
    for (float& state : states) {
      const float out = state - a * y;
      state = out * a + y;
      y = out;
    }
    feedback = y;
    const float expected = 0.5f * input[static_cast<std::size_t>(i)] + 0.5f * y;
    EXPECT_NEAR(block.mLeft[static_cast<std::size_t>(i)], expected, 1e-3f * (1.0f + std::fabs(expected))) << i;
  }
  // Depth 0: the dry signal alone.
  SetAudio(phaser->Depth(), 0.0f);
  TKitStereo dry = FixtureBlock(64, 512);
  const std::vector<float> dryInput = dry.mRight;
  Process(*dsp, dry);
  EXPECT_EQ(dry.mRight, dryInput);
}

TEST_F(PhaserDeviceTest, TheOldChunkInBothByteOrders) {
  // The fields are, in order, the active flag, phase, lower edge, upper edge, LFO rate, depth and
  // feedback. The edges are stored as whole numbers. One byte plus six fields of four bytes make
  // the 25 bytes expected as the end position.
  const TChunkLayout whole = {TChunkField::Byte(0),       TChunkField::Float(1.5f),  TChunkField::Int32(100),
                              TChunkField::Int32(5000),   TChunkField::Float(0.25f), TChunkField::Float(8.0f),
                              TChunkField::Float(0.5f)};
  for (const TChunkOrder order : kChunkOrders) {
    SCOPED_TRACE(ChunkOrderName(order));
    const TPtr<TPhaserDevice> phaser = NewPhaser();
    // The chunk has no field for the stages, so a value set before reading has to survive it.
    phaser->Stages().mValue = 9.0f;
    const TChunkReadResult result = ReadChunk(*phaser, whole, order);
    EXPECT_EQ(result.mError, "");
    EXPECT_EQ(result.mPosition, 25);
    EXPECT_FALSE(phaser->IsActive());
    EXPECT_EQ(phaser->LowerEdge().AudioValueString(), TString(u"100 Hz"));
    EXPECT_EQ(phaser->UpperEdge().AudioValueString(), TString(u"5000 Hz"));
    EXPECT_EQ(phaser->LfoRate().AudioValue().Value(), 0.25f);
    EXPECT_EQ(phaser->Depth().AudioValue().Value(), 8.0f);
    EXPECT_EQ(phaser->Feedback().AudioValue().Value(), 0.5f);
    EXPECT_EQ(phaser->Phase().AudioValue().Value(), 1.5f);
    EXPECT_EQ(phaser->Stages().AudioValue().Value(), 9.0f);
    const TPtr<TPhaserDspDevice> dsp = CreateDspAs<TPhaserDspDevice>(*phaser);
    EXPECT_EQ(dsp->WetShare(), 0.5f);

    // Cut after the third field: nothing changes.
    const TPtr<TPhaserDevice> cut = NewPhaser();
    const TChunkReadResult failed =
        ReadChunk(*cut, TChunkLayout(whole.begin(), whole.begin() + 3), order);
    EXPECT_EQ(failed.mError, "Unexpected end of file!");
    EXPECT_TRUE(cut->IsActive());
    // The active flag, the phase of 1.5 and the lower edge of 100 were all readable before the
    // end, yet none of them arrives. Values may therefore be applied only once the whole chunk has
    // been read.
    EXPECT_EQ(cut->Phase().AudioValue().Value(), 3.14159f);
    EXPECT_EQ(cut->LowerEdge().AudioValue().Value(), 20.0f);
  }
}

TEST_F(PhaserDeviceTest, ASampleRateChangeAndResetStartTheLfoAgain) {
  const TPtr<TPhaserDevice> phaser = NewPhaser();
  const TPtr<TPhaserDspDevice> dsp = CreateDspAs<TPhaserDspDevice>(*phaser);
  TKitStereo block = FixtureBlock(1000);
  Process(*dsp, block);
  // The device uses 6.28318 for a full turn, so the expected phase does too: 1000 frames at 0.5 Hz
  // give about 0.071.
  EXPECT_NEAR(dsp->LfoPhase(), 0.5f * 6.28318f * 1000.0f / 44100.0f, 1e-5);
  dsp->ChangeSampleRate(48000);
  EXPECT_EQ(dsp->LfoPhase(), 0.0f);
  EXPECT_NEAR(dsp->NormalisedFloor(), 20.0f * 2.0f / 48000.0f, 1e-7);
  // Fills the stages again, so that finding them at zero after Reset proves that Reset cleared
  // them.
  Process(*dsp, block);
  EXPECT_NE(dsp->LeftStages()[0], 0.0f);
  dsp->Reset();
  EXPECT_EQ(dsp->LfoPhase(), 0.0f);
  EXPECT_EQ(dsp->LeftStages()[0], 0.0f);
  EXPECT_EQ(dsp->RightFeedbackSample(), 0.0f);
}

TEST_F(PhaserDeviceTest, TheDocumentSavesTheSwappedElementNamesAsTheyStand) {
  const TPtr<TPhaserDevice> phaser = NewPhaser();
  EXPECT_EQ(phaser->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "PhaserDevice");
  EXPECT_EQ(phaser->ParameterCount(), 8);
  EXPECT_EQ(phaser->Phase().AudioValueString(), TString(u"180.000 \u00B0"));
  EXPECT_EQ(phaser->Stages().AudioValueString(), TString(u"6"));
  phaser->LowerEdge().mValue = 150.0f;
  phaser->UpperEdge().mValue = 3000.0f;
  const std::string path = WrittenXml(*phaser, "phaser.xml");
  // The lower edge is shown as "Floor" but saved as "Ceilling", and the upper edge the other way
  // round. Existing documents depend on this crossing. The round trip below can't guard it,
  // because names swapped in both writing and reading would still give the same result; these two
  // checks do.
  EXPECT_EQ(XmlValue(path, "string(/*/Ceilling/Value)"), "150");
  EXPECT_EQ(XmlValue(path, "string(/*/Floor/Value)"), "3000");
  for (const char* element : {"LFORate", "Depth", "Feedback", "Phase", "Stages"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + "/Value)"), "1") << element;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*phaser);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*phaser));
}

TEST_F(PhaserDeviceTest, ProcessingAllocatesNothingAndChainsRenderAlikeWithAnySlaveCount) {
  const TPtr<TPhaserDevice> phaser = NewPhaser();
  const TPtr<TPhaserDspDevice> dsp = CreateDspAs<TPhaserDspDevice>(*phaser);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
  // Without ramps, the DSP can be compared from its first frame on with no snapping beforehand.
  EXPECT_FALSE(dsp->IsRamping());

  TKitChainSetup setup;
  setup.mTypeName = "PhaserDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    auto& configured = static_cast<TPhaserDevice&>(device);
    configured.LfoRate().mValue = 2.0f;
    configured.Stages().mValue = 8.0f;
  };
  setup.mEdits = {
      {2, [](TFilterDevice& device) { static_cast<TPhaserDevice&>(device).Stages().mValue = 12.0f; }},
      {3, [](TFilterDevice& device) { static_cast<TPhaserDevice&>(device).UpperEdge().mValue = 8000.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TPhaserDevice&>(device).Feedback().mValue = 0.95f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Phaser");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
