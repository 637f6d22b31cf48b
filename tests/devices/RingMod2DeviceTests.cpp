// "RingMod 2": dry/wet, the pitch of each waveform, the frequency floor, the inertia glide,
// the glide of a new device, the note's pattern values, its saved members and its run through
// chains.

#include "devices/modulation/RingMod2DspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingMod2Device.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Tests the RingMod 2 model and its DSP device together: a test sets the model's parameters,
// builds a DSP device from it and reads back audio, ramps or oscillator state. In tests that hold
// the DSP themselves, plain mValue writes come before it is created, while changes to a live DSP
// go through AudioValue().SetValue under the audio thread role. A new DSP starts at 0 Hz, so
// checks on exact samples snap the ramps first. Modulator builds on that and feeds a constant 1,
// which makes the output the waveform itself.
class RingMod2DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TRingMod2Device> NewRingMod2() { return CreateAs<TRingMod2Device>("RingMod2Device"); }
  // Playback start: both ramps on their targets.
  static TPtr<TRingMod2DspDevice> NewSnappedRingMod2Dsp(TRingMod2Device& ringMod) {
    const TPtr<TRingMod2DspDevice> dsp = CreateDspAs<TRingMod2DspDevice>(ringMod);
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  // The modulator itself: a constant input of 1 through the fully wet device.
  static std::vector<float> Modulator(TRingMod2Device& ringMod, int frames) {
    // Must be set before the DSP is made: the snap then starts the mix fully wet, and no dry input
    // blends into the first frames of the waveform.
    ringMod.DryWet().mValue = 1.0f;
    const TPtr<TRingMod2DspDevice> dsp = NewSnappedRingMod2Dsp(ringMod);
    TKitStereo block(frames, 1.0f, 1.0f);
    Process(*dsp, block);
    EXPECT_TRUE(block.mLeft == block.mRight);
    return block.mLeft;
  }
  // Counts neighbouring pairs whose signs differ, beginning with the pair from and from + 1. Zero
  // counts as positive, so 0, 0.5, -0.5, 0 holds two changes. If from is the last index or beyond
  // it, the answer is 0.
  static int SignChanges(const std::vector<float>& samples, std::size_t from) {
    int changes = 0;
    for (std::size_t i = from + 1; i < samples.size(); ++i) {
      changes += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
    }
    return changes;
  }
};

TEST_F(RingMod2DeviceTest, DryWetZeroPassesAndOneMultipliesByTheSineOfThePitch) {
  {
    const TPtr<TRingMod2Device> ringMod = NewRingMod2();
    ringMod->DryWet().mValue = 0.0f;
    const TPtr<TRingMod2DspDevice> dsp = NewSnappedRingMod2Dsp(*ringMod);
    TKitStereo block(1024, 0.0f, 0.0f);
    for (int i = 0; i < 1024; ++i) {
      block.mLeft[i] = KitFixtureSample(0, 0, i);
      block.mRight[i] = KitFixtureSample(0, 1, i);
    }
    const TKitStereo input = block;
    Process(*dsp, block);
    // Compared without a tolerance: at dry/wet 0 the input must come out unchanged, not merely
    // close to it.
    EXPECT_TRUE(block.mLeft == input.mLeft);
    EXPECT_TRUE(block.mRight == input.mRight);
  }
  const TPtr<TRingMod2Device> ringMod = NewRingMod2();
  ringMod->Note().mValue = 69.0f;
  const std::vector<float> sine = Modulator(*ringMod, 44100);
  // One second of 440 Hz: 880 zero crossings, and the samples of sin(2π 440 n / 44100).
  EXPECT_NEAR(SignChanges(sine, 0), 880, 1);
  // Frame 44099 lies almost 440 periods in, so a small pitch error that adds up over the run shows
  // there even when frame 1 still fits.
  for (const int frame : {1, 100, 5000, 44099}) {
    EXPECT_NEAR(sine[frame], std::sin(2.0 * M_PI * 440.0 * frame / 44100.0), 1e-3) << frame;
  }
}

TEST_F(RingMod2DeviceTest, TheBandLimitedWaveforms) {
  {
    // Square at note 0 (8.18 Hz): ±1 between the corrections, two flips per period.
    const TPtr<TRingMod2Device> ringMod = NewRingMod2();
    ringMod->Note().mValue = 0.0f;
    ringMod->OscillatorType().mValue = 3.0f;
    const std::vector<float> square = Modulator(*ringMod, 20000);
    // A period is 44100 / 8.1758, about 5393.9 frames, so 20000 frames give 7.4 and a count of 7
    // or 8 passes. Counting starts at frame 1 to leave out the edge where the first period begins.
    EXPECT_NEAR(SignChanges(square, 1), 2.0 * 20000.0 / 5393.9, 1.0);
    // The half period is about 2697 frames: frame 100 lies in the high half and frame 3000 in the
    // low one, both far enough from an edge to be exactly 1 or -1.
    EXPECT_EQ(square[100], 1.0f);
    EXPECT_EQ(square[3000], -1.0f);
  }
  {
    const TPtr<TRingMod2Device> ringMod = NewRingMod2();
    ringMod->Note().mValue = 69.0f;
    ringMod->OscillatorType().mValue = 1.0f;
    const std::vector<float> triangle = Modulator(*ringMod, 8820);
    // Takes the extremes from the second tenth of a second only, 44 periods of 440 Hz, so the
    // start of the wave has no say in them.
    const auto [lowest, highest] = std::minmax_element(triangle.begin() + 4410, triangle.end());
    EXPECT_NEAR(*highest, 0.92f, 0.01f);
    EXPECT_NEAR(*lowest, -0.92f, 0.01f);
  }
  {
    const TPtr<TRingMod2Device> ringMod = NewRingMod2();
    ringMod->Note().mValue = 33.0f;
    ringMod->OscillatorType().mValue = 2.0f;
    const std::vector<float> saw = Modulator(*ringMod, 4410);
    // 55 Hz: a rising ramp from −1 to 1, one fall per period.
    EXPECT_LT(saw[1], -0.99f);
    // Frame 401 is just past the middle of a period of 801.8 frames: 2 * 55 * 401 / 44100 - 1 is
    // about 0.0002, so this also pins where the ramp crosses zero.
    EXPECT_NEAR(saw[401], 2.0 * 55.0 * 401 / 44100.0 - 1.0, 1e-6);
    // 4410 frames are 5.5 periods, which gives five rises through zero and five falls. The sixth
    // rise lands right at the end of the block, hence the tolerance of one.
    EXPECT_NEAR(SignChanges(saw, 0), 2 * 5, 1);
  }
}

TEST_F(RingMod2DeviceTest, ChangingTheWaveformKeepsTheRunningPhase) {
  const TPtr<TRingMod2Device> ringMod = NewRingMod2();
  ringMod->DryWet().mValue = 1.0f;
  const TPtr<TRingMod2DspDevice> dsp = NewSnappedRingMod2Dsp(*ringMod);
  TKitStereo block(333, 1.0f, 1.0f);
  Process(*dsp, block);
  const double phase = dsp->LeftOscillator().mPhase;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    ringMod->OscillatorType().AudioValue().SetValue(2.0f);
    // 7 is past the last waveform and must end as kSquare, just as 3 would.
    ringMod->OscillatorType().AudioValue().SetValue(7.0f);
  }
  EXPECT_EQ(dsp->Waveform(), TRingMod2DspDevice::kSquare);
  // No block runs between the two readings, so the phases must be equal exactly; an oscillator
  // restarted by the change would fail here.
  EXPECT_EQ(dsp->LeftOscillator().mPhase, phase);
}

TEST_F(RingMod2DeviceTest, PitchHasAFloorAndGlidesAtTheInertiaSpeed) {
  const TPtr<TRingMod2Device> ringMod = NewRingMod2();
  const TPtr<TRingMod2DspDevice> dsp = CreateDspAs<TRingMod2DspDevice>(*ringMod);
  // A new device starts at 0 Hz and glides up to note 48.
  EXPECT_EQ(dsp->FrequencyRamp().mCurrent, 0.0f);
  EXPECT_NEAR(dsp->FrequencyRamp().mTarget, 130.81f, 0.01f);
  EXPECT_TRUE(dsp->IsRamping());
  TKitStereo block(8, 1.0f, 1.0f);
  // Eight frames are enough to leave 0 Hz but too few to arrive, so the two bounds below hold only
  // if the pitch really glides.
  Process(*dsp, block);
  EXPECT_GT(dsp->FrequencyRamp().mCurrent, 0.0f);
  EXPECT_LT(dsp->FrequencyRamp().mCurrent, 130.0f);

  struct TFloorCase {
    float mNote;
    float mTranspose;
    float mHz;
  };
  // The sum of note and transpose never goes below note 0: 0 - 12 would be 4.09 Hz but stays at
  // 8.1758. The upper limit applies to the note alone, before transposing: 200 plays as 119
  // (7902.13 Hz), while 119 + 12 is allowed to reach 15804.3 Hz.
  const TFloorCase floors[] = {
      {0.0f, -12.0f, 8.1758f}, {0.0f, -0.0001f, 8.1758f}, {69.0f, 0.0f, 440.0f}, {119.0f, 12.0f, 15804.3f},
      {200.0f, 0.0f, 7902.13f}};
  for (const TFloorCase& c : floors) {
    SCOPED_TRACE(c.mNote + c.mTranspose);
    const TScopedThreadRole audio(kThreadRoleAudio);
    ringMod->Note().AudioValue().SetValue(c.mNote);
    ringMod->Transpose().AudioValue().SetValue(c.mTranspose);
    EXPECT_NEAR(dsp->FrequencyRamp().mTarget, c.mHz, c.mHz * 1e-5f);
  }

  struct TInertiaCase {
    float mInertia;
    int mHalfwaySteps;
  };
  // A larger inertia value means a faster glide. The counts fit a ramp that covers a fixed part k
  // of the remaining way per frame and so needs about ln 2 / k frames to the middle: 11356 for k =
  // 1/16384, 11 for k = 1/16.
  for (const TInertiaCase c : {TInertiaCase{TRingMod2Device::kMinimumInertia, 11356},
                               TInertiaCase{TRingMod2Device::kMaximumInertia, 11}}) {
    SCOPED_TRACE(c.mInertia);
    const TPtr<TRingMod2Device> gliding = NewRingMod2();
    gliding->Inertia().mValue = c.mInertia;
    // Snapped, so the glide starts at rest on note 48 and only the note change below sets it
    // moving: from 130.81 Hz towards 261.63 Hz, with the middle at 196.22 Hz.
    const TPtr<TRingMod2DspDevice> glide = NewSnappedRingMod2Dsp(*gliding);
    const float from = glide->FrequencyRamp().mCurrent;
    const TScopedThreadRole audio(kThreadRoleAudio);
    gliding->Note().AudioValue().SetValue(60.0f);
    const float halfway = (from + glide->FrequencyRamp().mTarget) / 2.0f;
    int steps = 0;
    // The cap ends the loop if the ramp never gets halfway; the step count then fails the check
    // instead of hanging the test.
    while (glide->FrequencyRamp().mCurrent < halfway && steps < 100000) {
      float unused = 0.0f;
      glide->AdvanceIdle(&unused, &unused, 1);
      ++steps;
    }
    EXPECT_NEAR(steps, c.mHalfwaySteps, 2);
  }
  // Between its ends the coefficient is not the parameter's own value: 0.03125 gives only about an
  // eighth of itself.
  EXPECT_NEAR(TRingMod2DspDevice::InertiaCoefficient(0.03125f), 0.0039673f, 1e-6f);
}

TEST_F(RingMod2DeviceTest, TheNotesPatternValueIsTheNoteNumber) {
  const TPtr<TRingMod2Device> ringMod = NewRingMod2();
  EXPECT_EQ(ringMod->Note().PatternValueToValue(60), 60.0f);
  EXPECT_EQ(ringMod->Note().PatternValueToValue(200), 119.0f);
  // The way back cuts the fraction off instead of rounding, so 72.9 is note 72, and negative
  // values stop at 0 before they become unsigned.
  EXPECT_EQ(ringMod->Note().ValueToPatternValue(72.9f), 72u);
  EXPECT_EQ(ringMod->Note().ValueToPatternValue(-3.0f), 0u);
  EXPECT_EQ(ringMod->Inertia().AudioValueString(), TString(u"Instant"));
  EXPECT_EQ(ringMod->OscillatorType().AudioValueString(), TString(u"Sine"));
}

TEST_F(RingMod2DeviceTest, TheDocumentSavesItsFiveParametersAndProcessingAllocatesNothing) {
  const TPtr<TRingMod2Device> ringMod = NewRingMod2();
  EXPECT_EQ(ringMod->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "RingMod2Device");
  EXPECT_EQ(Utf8(ringMod->DisplayName()), "RingMod");
  // One more than the five parameters this file sets: dry/wet, note, transpose, waveform and
  // inertia.
  ASSERT_EQ(ringMod->ParameterCount(), 6);
  ringMod->Note().mValue = 60.0f;
  ringMod->OscillatorType().mValue = 2.0f;
  const std::string path = WrittenXml(*ringMod, "ringmod2.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/Note/Value)"), "60");
  EXPECT_EQ(XmlValue(path, "string(/*/OscillatorType/Value)"), "2");
  EXPECT_EQ(XmlValue(path, "count(/*/DryWet/Value)"), "1");
  EXPECT_EQ(XmlValue(path, "count(/*/Inertia/Value)"), "1");
  const TPtr<TFilterDevice> copy = RoundTrip(*ringMod);
  ASSERT_TRUE(copy);
  // Comparing the saved text of both devices covers every member that is written, also those not
  // read one by one above.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*ringMod));
  const TPtr<TRingMod2DspDevice> dsp = CreateDspAs<TRingMod2DspDevice>(*ringMod);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  EXPECT_EQ(dsp->TailLength(), 128);
}

TEST_F(RingMod2DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  struct TGoldenCase {
    const char* mGolden;
    float mWaveform;
  };
  for (const TGoldenCase c : {TGoldenCase{"RingMod2-Sine", 0.0f}, TGoldenCase{"RingMod2-Triangle", 1.0f},
                              TGoldenCase{"RingMod2-Sawtooth", 2.0f}, TGoldenCase{"RingMod2-Square", 3.0f}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "RingMod2Device";
    setup.mConfigure = [waveform = c.mWaveform](TFilterDevice& device) {
      // The cast is valid because mTypeName above makes the chain's device a RingMod2Device; the
      // two must change together.
      auto& ringMod = static_cast<TRingMod2Device&>(device);
      ringMod.OscillatorType().mValue = waveform;
      ringMod.Note().mValue = 57.0f;
      ringMod.Inertia().mValue = 0.01f;
    };
    // The edits move the pitch by whole and by fractional semitones, 57 to 64 and then 64 - 3.5 =
    // 60.5, and the mix away from its start, so the render also covers ramps in motion.
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TRingMod2Device&>(device).Note().mValue = 64.0f; }},
        {3, [](TFilterDevice& device) { static_cast<TRingMod2Device&>(device).Transpose().mValue = -3.5f; }},
        {8, [](TFilterDevice& device) { static_cast<TRingMod2Device&>(device).DryWet().mValue = 0.3f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
