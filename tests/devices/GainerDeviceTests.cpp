// The "Gainer": its gains, signs and glides on the audio side, its old chunks in both byte
// orders, its saved members, and its run through chains with any slave count.

#include "devices/utility/GainerDspDevice.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/GainerDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Makes a gainer document and an audio device from it, runs blocks through in place and compares
// them with gains worked out by hand. Values reach the audio side by GUI members set before the
// audio device is made, or by audio values written under the audio thread role afterwards. A
// switch changed later needs PumpUntilIdle.
class GainerDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TGainerDevice> NewGainer() { return CreateAs<TGainerDevice>("GainerDevice"); }
  static TPtr<TGainerDspDevice> NewGainerDsp(TGainerDevice& gainer) { return CreateDspAs<TGainerDspDevice>(gainer); }
  // Gain, panning and switches as the GUI sets them, delivered to audio devices made later.
  static void Configure(TGainerDevice& gainer, float gain, float panning, bool smoothing) {
    gainer.Volume().mValue = gain;
    gainer.Panning().mValue = panning;
    gainer.mSmoothParameterChanges = smoothing;
  }
};

// With smoothing off the first sample already has its target gain, so five samples are enough and
// the results can be compared exactly.
TEST_F(GainerDeviceTest, SettledGainsScaleAndSignTheChannels) {
  struct TGainCase {
    const char* mName;
    float mGain;
    float mPanning;
    bool mLeftInverted;
    bool mRightInverted;
    // The expected factor from panning alone: 1 on both sides at the centre, the square root of 2
    // on the near side and 0 on the far side at either end.
    float mLeftPanGain;
    float mRightPanGain;
  };
  // The gain of 9 must come through unclamped: with the left sign inverted, an input of -3.5 gives
  // 31.5 on the left and -31.5 on the right.
  const TGainCase cases[] = {
      {"unity", 1.0f, 0.5f, false, false, 1.0f, 1.0f},
      {"left inverted", 1.0f, 0.5f, true, false, 1.0f, 1.0f},
      {"both inverted", 1.0f, 0.5f, true, true, 1.0f, 1.0f},
      {"hard left", 1.0f, 0.0f, false, false, 1.4142135f, 0.0f},
      {"hard right, right inverted", 1.0f, 1.0f, false, true, 0.0f, 1.4142135f},
      {"double", 2.0f, 0.5f, false, false, 1.0f, 1.0f},
      {"silence", 0.0f, 0.5f, false, false, 1.0f, 1.0f},
      {"beyond the range", 9.0f, 0.5f, true, false, 1.0f, 1.0f},
  };
  const float inputs[] = {1.0f, -3.5f, 12345.678f, 1e-3f, -32768.0f};
  for (const TGainCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TGainerDevice> gainer = NewGainer();
    Configure(*gainer, c.mGain, c.mPanning, false);
    gainer->mLPhaseInvert = c.mLeftInverted;
    gainer->mRPhaseInvert = c.mRightInverted;
    const TPtr<TGainerDspDevice> dsp = NewGainerDsp(*gainer);
    TKitStereo block(5, 0.0f, 0.0f);
    block.mLeft.assign(std::begin(inputs), std::end(inputs));
    block.mRight.assign(std::begin(inputs), std::end(inputs));
    Process(*dsp, block);
    const float leftSign = c.mLeftInverted ? -1.0f : 1.0f;
    const float rightSign = c.mRightInverted ? -1.0f : 1.0f;
    // Exact equality needs the same grouping of factors on both sides, since float rounding
    // depends on which product is formed first.
    for (int i = 0; i < 5; ++i) {
      // In the device's order: the sample, times gain and pan gain, times the sign.
      EXPECT_EQ(block.mLeft[i], inputs[i] * (c.mGain * c.mLeftPanGain) * leftSign) << i;
      EXPECT_EQ(block.mRight[i], inputs[i] * (c.mGain * c.mRightPanGain) * rightSign) << i;
    }
  }
}

// The expected curve repeats the ramp's recursion: a sample moves the gain by 1/256 of the
// remaining distance, times 44100 over the rate. A glide therefore takes about the same time at
// 96000 Hz as at 44100 Hz, though it needs more samples.
TEST_F(GainerDeviceTest, GainGlidesByAFixedFractionPerSampleScaledByTheRate) {
  struct TGlideCase {
    int mRate;
  };
  for (const TGlideCase c : {TGlideCase{44100}, TGlideCase{96000}}) {
    SCOPED_TRACE(c.mRate);
    SetRampRateFactor(44100.0f / static_cast<float>(c.mRate));
    const TPtr<TGainerDevice> gainer = NewGainer();
    const TPtr<TGainerDspDevice> dsp = NewGainerDsp(*gainer);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // Written after the audio device exists, so the gain starts at 1 and has to glide to 0;
      // smoothing is left as a new gainer has it.
      gainer->Volume().AudioValue().SetValue(0.0f);
    }
    TKitStereo block(64, 1000.0f, -1000.0f);
    Process(*dsp, block);
    const float factor = 44100.0f / static_cast<float>(c.mRate);
    float gain = 1.0f;
    for (int i = 0; i < 64; ++i) {
      // The step comes before the output, so the first sample is already below unity: at 44100 Hz
      // the gain is 0.99609375 and the left channel 996.09375. The arithmetic keeps the ramp's
      // order, as the comparison is exact.
      gain = (0.0f - gain) * (1.0f / 256.0f) * factor + gain;
      ASSERT_EQ(block.mLeft[i], 1000.0f * gain * 1.0f * 1.0f) << i;
      ASSERT_EQ(block.mRight[i], -1000.0f * gain * 1.0f * 1.0f) << i;
    }
    // The closed form checks the recursion from outside: about 0.778 at 44100 Hz and 0.891 at
    // 96000 Hz after 64 samples. It lacks the rounding of the single steps, hence the tolerance.
    EXPECT_NEAR(dsp->GainRamp().mCurrent, std::pow(1.0f - factor / 256.0f, 64.0f), 1e-5f);
  }
  // The factor is not tied to a device, so it goes back to 1; otherwise the last case's 0.459375
  // would slow later glides.
  SetRampRateFactor(1.0f);
}

TEST_F(GainerDeviceTest, WithoutSmoothingChangesJumpAndAGlideEndsAtOnce) {
  const TPtr<TGainerDevice> gainer = NewGainer();
  const TPtr<TGainerDspDevice> dsp = NewGainerDsp(*gainer);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    gainer->Volume().AudioValue().SetValue(0.25f);
    gainer->Panning().AudioValue().SetValue(0.0f);
  }
  TKitStereo block(16, 100.0f, 100.0f);
  Process(*dsp, block);
  EXPECT_GT(block.mLeft[15], 25.0f);
  // Switching smoothing off ends both glides: the next sample has the targets.
  gainer->mSmoothParameterChanges = false;
  // The switch is changed on the document side, and the change has to be delivered before the
  // ramps can be read at their targets.
  PumpUntilIdle();
  EXPECT_EQ(dsp->GainRamp().mCurrent, 0.25f);
  EXPECT_EQ(dsp->PanRamp().mLeftGain.mCurrent, dsp->PanRamp().mLeftGain.mTarget);
  TKitStereo next(4, 100.0f, 100.0f);
  Process(*dsp, next);
  EXPECT_EQ(next.mLeft[0], 100.0f * (0.25f * 1.4142135f));
  EXPECT_EQ(next.mRight[0], 0.0f);
  // Later changes take effect on the next sample without a glide.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    gainer->Volume().AudioValue().SetValue(2.0f);
    gainer->Panning().AudioValue().SetValue(0.5f);
  }
  TKitStereo jumped(4, 100.0f, 100.0f);
  Process(*dsp, jumped);
  EXPECT_EQ(jumped.mLeft[0], 200.0f);
  EXPECT_EQ(jumped.mRight[0], 200.0f);
}

TEST_F(GainerDeviceTest, ANewAudioDeviceGlidesFromUnityUnlessTheDocumentSnaps) {
  struct TStartCase {
    bool mSmoothing;
    bool mGlides;
  };
  for (const TStartCase c : {TStartCase{true, true}, TStartCase{false, false}}) {
    SCOPED_TRACE(c.mSmoothing);
    const TPtr<TGainerDevice> gainer = NewGainer();
    Configure(*gainer, 3.0f, 0.5f, c.mSmoothing);
    const TPtr<TGainerDspDevice> dsp = NewGainerDsp(*gainer);
    EXPECT_EQ(dsp->GainRamp().mTarget, 3.0f);
    TKitStereo block(2, 10.0f, 10.0f);
    Process(*dsp, block);
    // The target is 3 in both cases and just the start differs: without smoothing sample 0 is 30,
    // with it the gain has made one step from 1 to 1.0078125 and the sample is 10.078125.
    // Comparing two booleans covers both cases.
    EXPECT_EQ(block.mLeft[0] == 30.0f, !c.mGlides) << block.mLeft[0];
  }
}

TEST_F(GainerDeviceTest, OldChunksInBothByteOrders) {
  struct TChunkCase {
    const char* mName;
    TChunkLayout mLayout;
    int mCut;
    bool mActive;
    float mGain;
    float mPanning;
    // The position after reading, or -1 where it is not checked, as in the cut layouts. Gainer02
    // takes 9 bytes for its name, 1 for the active byte and 12 for three floats, so 22, which
    // leaves the marker unread.
    int64_t mPosition;
    const char* mError;
  };
  // A trailing marker shows where each layout stops reading.
  const TChunkField marker = TChunkField::Int32(0x7e7e7e7e);
  // The two cut layouts with names both hold an active byte of 0 but end differently: Gainer02 has
  // switched the device off by then, while Gainer01 has applied nothing when the read fails, so
  // the device stays active. Gain 1 and panning 0.5 are the values of a new gainer.
  const TChunkCase cases[] = {
      {"Gainer02 skips its third float",
       {TChunkField::Name("Gainer02"), TChunkField::Byte(0), TChunkField::Float(2.5f), TChunkField::Float(0.25f),
        TChunkField::Float(77.0f), marker},
       0, false, 2.5f, 0.25f, 9 + 1 + 12, ""},
      {"Gainer01",
       {TChunkField::Name("Gainer01"), TChunkField::Byte(1), TChunkField::Float(0.5f), TChunkField::Float(0.75f),
        marker},
       0, true, 0.5f, 0.75f, 9 + 1 + 8, ""},
      {"no name: the gain alone", {TChunkField::Float(3.0f), marker}, 0, true, 3.0f, 0.5f, 4, ""},
      {"values beyond the ranges stay", {TChunkField::Name("Gainer01"), TChunkField::Byte(1), TChunkField::Float(-6.0f),
                                         TChunkField::Float(1.5f)},
       0, true, -6.0f, 1.5f, 18, ""},
      // Cut short: Gainer02's active byte is applied at once, nothing else.
      {"Gainer02 cut",
       {TChunkField::Name("Gainer02"), TChunkField::Byte(0), TChunkField::Float(2.5f), TChunkField::Float(0.25f),
        TChunkField::Float(77.0f)},
       2, false, 1.0f, 0.5f, -1, "Unexpected end of file!"},
      {"Gainer01 cut",
       {TChunkField::Name("Gainer01"), TChunkField::Byte(0), TChunkField::Float(2.5f), TChunkField::Float(0.25f)},
       1, true, 1.0f, 0.5f, -1, "Unexpected end of file!"},
      {"no name cut", {TChunkField::Float(3.0f)}, 1, true, 1.0f, 0.5f, -1, "Unexpected end of file!"},
  };
  for (const TChunkOrder order : kChunkOrders) {
    for (const TChunkCase& c : cases) {
      SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
      const TPtr<TGainerDevice> gainer = NewGainer();
      const TChunkReadResult result = ReadChunk(*gainer, c.mLayout, order, c.mCut);
      EXPECT_EQ(result.mError, c.mError);
      if (c.mPosition >= 0) {
        EXPECT_EQ(result.mPosition, c.mPosition);
      }
      EXPECT_EQ(gainer->IsActive(), c.mActive);
      EXPECT_EQ(gainer->Volume().AudioValue().Value(), c.mGain);
      EXPECT_EQ(gainer->Panning().AudioValue().Value(), c.mPanning);
      // The GUI values follow, so the song saves what was read.
      PumpUntilIdle();
      EXPECT_EQ(gainer->Volume().mValue.Value(), c.mGain);
      // The old layouts hold no polarity or smoothing, so these switches read as on a new gainer.
      EXPECT_FALSE(gainer->mLPhaseInvert.Value());
      EXPECT_TRUE(gainer->mSmoothParameterChanges.Value());
    }
  }
}

TEST_F(GainerDeviceTest, TheDocumentSavesItsMembersAndResetsTheSwitches) {
  const TPtr<TGainerDevice> gainer = NewGainer();
  EXPECT_EQ(gainer->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "GainerDevice");
  EXPECT_EQ(gainer->DeviceName().ToStdString(TString::kEncodingUtf8), "Gainer");
  ASSERT_EQ(gainer->ParameterCount(), 3);
  EXPECT_EQ(gainer->ParameterAt(0), gainer->IsActiveParameter());
  EXPECT_EQ(gainer->ParameterAt(1), &gainer->Volume());
  EXPECT_EQ(gainer->ParameterAt(2), &gainer->Panning());
  Configure(*gainer, 0.5f, 0.25f, false);
  gainer->mRPhaseInvert = true;
  const std::string path = WrittenXml(*gainer, "gainer.xml");
  struct TXmlCase {
    const char* mXPath;
    const char* mValue;
  };
  const TXmlCase cases[] = {
      {"name(/*)", "GainerDevice"},
      {"count(/*/IsActive)", "1"},
      {"string(/*/Volume/Value)", "0.5"},
      {"string(/*/Panning/Value)", "0.25"},
      {"string(/*/LPhaseInvert)", "false"},
      {"string(/*/RPhaseInvert)", "true"},
      {"string(/*/SmoothParameterChanges)", "false"},
      {"count(/*/IsActive/Value)", "1"},
  };
  for (const TXmlCase& c : cases) {
    EXPECT_EQ(XmlValue(path, c.mXPath), c.mValue) << c.mXPath << "\n" << SavedXml(*gainer);
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*gainer);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*gainer));

  // The right switch is still on from above; turning on the left one too lets the reset show on
  // both.
  gainer->mLPhaseInvert = true;
  gainer->ResetPropertiesToDefaults();
  EXPECT_FALSE(gainer->mLPhaseInvert.Value());
  EXPECT_FALSE(gainer->mRPhaseInvert.Value());
  // Smoothing is off after a reset, whereas a new gainer glides.
  EXPECT_FALSE(gainer->mSmoothParameterChanges.Value());
}

// Among the switches, smoothing alone leaves the preset unmarked; a gain change marks it as well.
// The cases share one gainer, so the switch edits negate the current value to be sure of a change.
TEST_F(GainerDeviceTest, OnlyThePolaritySwitchesMarkThePresetModified) {
  const TPtr<TGainerDevice> gainer = NewGainer();
  struct TEditCase {
    const char* mName;
    std::function<void(TGainerDevice&)> mEdit;
    bool mMarks;
  };
  const TEditCase cases[] = {
      {"left polarity", [](TGainerDevice& g) { g.mLPhaseInvert = !g.mLPhaseInvert.Value(); }, true},
      {"right polarity", [](TGainerDevice& g) { g.mRPhaseInvert = !g.mRPhaseInvert.Value(); }, true},
      {"smoothing", [](TGainerDevice& g) { g.mSmoothParameterChanges = !g.mSmoothParameterChanges.Value(); }, false},
      {"gain", [](TGainerDevice& g) { g.Volume().mValue = 0.3f; }, true},
  };
  for (const TEditCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // A recorder per case, made before the edit, keeps the codes of earlier cases out of the
    // count.
    TModelBangRecorder edits(gainer->UserEditObservable());
    c.mEdit(*gainer);
    PumpUntilIdle();
    EXPECT_EQ(!edits.TakeCodes().empty(), c.mMarks);
  }
}

TEST_F(GainerDeviceTest, ProcessingAllocatesNothingAndAddsNoDelay) {
  const TPtr<TGainerDevice> gainer = NewGainer();
  Configure(*gainer, 0.5f, 0.3f, true);
  const TPtr<TGainerDspDevice> dsp = NewGainerDsp(*gainer);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  EXPECT_EQ(ImpulseDelay(*dsp, false), dsp->LatencyInSamples());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
}

TEST_F(GainerDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "GainerDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    auto& gainer = static_cast<TGainerDevice&>(device);
    Configure(gainer, 0.7f, 0.35f, true);
    gainer.mRPhaseInvert = true;
  };
  // The volume edits at 2 and 4 and the panning edit at 3 glide; smoothing goes off at 8, before
  // the volume edit at 9, so that one jumps. Both ways of changing are thus compared across slave
  // counts.
  setup.mEdits = {
      {2, [](TFilterDevice& device) { static_cast<TGainerDevice&>(device).Volume().mValue = 2.0f; }},
      {3, [](TFilterDevice& device) { static_cast<TGainerDevice&>(device).Panning().mValue = 0.9f; }},
      {4, [](TFilterDevice& device) { static_cast<TGainerDevice&>(device).Volume().mValue = 0.1f; }},
      {8, [](TFilterDevice& device) { static_cast<TGainerDevice&>(device).mSmoothParameterChanges = false; }},
      {9, [](TFilterDevice& device) { static_cast<TGainerDevice&>(device).Volume().mValue = 1.5f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Gainer");
  ASSERT_FALSE(rendered.empty());
  // By block 2 the first glide has settled: 0.7 and panning 0.35, the right channel inverted.
  const int frame = 2 * setup.mFrames - 1;
  // The frame is the last one before the edit at 2, which gives the first glide the longest time
  // to settle.
  for (int track = 0; track < kKitTracks; ++track) {
    SCOPED_TRACE(track);
    const float leftInput = KitFixtureSample(track, 0, frame);
    const float rightInput = KitFixtureSample(track, 1, frame);
    // The pan gain is the root of the side's share over the root of one half: about 1.140 on the
    // left and 0.837 on the right. Times 0.7 that is 0.798 and 0.586. The 2 percent allows for
    // what is left of the glide.
    EXPECT_NEAR(RenderedSample(rendered, setup, track, 0, frame), leftInput * 0.7f * std::sqrt(0.65f) / 0.70710677f,
                std::fabs(leftInput) * 0.02f);
    EXPECT_NEAR(RenderedSample(rendered, setup, track, 1, frame), -rightInput * 0.7f * std::sqrt(0.35f) / 0.70710677f,
                std::fabs(rightInput) * 0.02f);
    // The silent blocks stay silent.
    EXPECT_EQ(RenderedSample(rendered, setup, track, 0, 5 * setup.mFrames + 3), 0.0f);
  }
}

}  // namespace
