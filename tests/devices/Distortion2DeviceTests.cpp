// "Distortion 2": the four curves and their constants, the drive floor, the tone shelf, the
// mix, the oversampling switch with its latency and bypass delay, the saved members and the
// run through chains.

#include "devices/distortion/Distortion2DspDevice.h"
#include "dsp/fir/Oversampler.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Distortion2Device.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks the distortion curves first as plain functions, then inside the processor, and at last in
// whole chains. Constants depend on the drive, ShapeSample applies them to one sample, and the
// processor adds output gain, tone, mix and oversampling around that. Most tests change the
// document, build a new processor from it and read one processed block, so filter states do not
// leak from one case into the next; the oversampling and allocation tests keep one processor while
// its settings change.
class Distortion2DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TDistortion2Device> NewDistortion() { return CreateAs<TDistortion2Device>("Distortion2Device"); }
  // Playback start: every ramp on its target.
  static TPtr<TDistortion2DspDevice> NewSnappedDsp(TDistortion2Device& distortion) {
    // Delivers pending document changes first, so the processor starts from the values the test
    // has just written.
    PumpUntilIdle();
    const TPtr<TDistortion2DspDevice> dsp = CreateDspAs<TDistortion2DspDevice>(distortion);
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  // The switch reaches an existing processor by message, so the pump has to run before its latency
  // or rate is read.
  static void SetOversample(TDistortion2Device& distortion, bool on) {
    distortion.mOversample = on;
    PumpUntilIdle();
  }
  // The left output of a constant input after `frames` frames.
  static float ConstantResponse(TDistortion2Device& distortion, float input, int frames = 64) {
    const TPtr<TDistortion2DspDevice> dsp = NewSnappedDsp(distortion);
    TKitStereo block(frames, input, input);
    Process(*dsp, block);
    // The last frame, when the start of the block has had time to settle.
    return block.mLeft.back();
  }
};

// Counts completed changes of the value it watches. Other notification codes add 0, so one switch
// of the latency counts as 1.
class TDistortionLatencyCounter : public TObserver {
public:
  TDistortionLatencyCounter() : TObserver(kThreadRoleAudio) {}
  void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

TEST_F(Distortion2DeviceTest, CurveConstantsAtTheEndsOfTheDriveRange) {
  using TConstants = TDistortion2DspDevice::TCurveConstants;
  // The drive does not go down to 0: 0.0001 is the lowest value the curves get, as the test of the
  // whole device shows for Shape.
  const TConstants low = TDistortion2DspDevice::CurveConstants(0.0001);
  const TConstants high = TDistortion2DspDevice::CurveConstants(1.0);
  EXPECT_EQ(low.mRazorQ, 197);
  EXPECT_EQ(high.mRazorQ, 45797);
  EXPECT_NEAR(low.mRazorGain, 1.000001, 1e-9);
  // Both ends fit 1 + 100 x drive squared: 0.0001 gives 1.000001 and 1 gives 101.
  EXPECT_NEAR(high.mRazorGain, 101.0, 1e-9);
  EXPECT_NEAR(low.mShapeK, 3.162e-8, 1e-11);
  EXPECT_NEAR(high.mShapeK, 316.23, 0.01);
  EXPECT_NEAR(low.mShapeGain, 0.87989, 1e-5);
  EXPECT_NEAR(high.mShapeGain, 0.24214, 1e-5);
  EXPECT_NEAR(low.mFoldThreshold, 0.85151, 1e-5);
  EXPECT_NEAR(high.mFoldThreshold, 0.01, 1e-12);
  EXPECT_NEAR(low.mFoldGain, 1.02705, 1e-5);
  EXPECT_NEAR(high.mFoldGain, 36.9636, 1e-4);
  EXPECT_NEAR(low.mShiftExponent, 0.99991, 1e-9);
  // Both ends fit 1 - 0.9 x drive, so full drive raises the signal to the power 0.1, which lifts
  // quiet samples strongly.
  EXPECT_NEAR(high.mShiftExponent, 0.1, 1e-12);
  EXPECT_NEAR(low.mShiftGain, 1.49992, 1e-5);
  EXPECT_NEAR(high.mShiftGain, 0.98237, 1e-5);
}

TEST_F(Distortion2DeviceTest, TheCurvesShapeAsTheyShould) {
  using D = TDistortion2DspDevice;
  const D::TCurveConstants low = D::CurveConstants(0.0001);
  const D::TCurveConstants high = D::CurveConstants(1.0);
  const D::TCurveConstants mid = D::CurveConstants(0.5);
  // Razor at drive 0: full scale clips to 32767 x 128 / 197, truncated; quiet signals pass.
  EXPECT_EQ(D::ShapeSample(TDistortion2Device::kRazor, low, 32767.0), 21290.0);
  // 32767 x 128 / 197 is 21290.2. The fraction is cut off towards zero, so the negative side gives
  // -21290 and not -21291.
  EXPECT_EQ(D::ShapeSample(TDistortion2Device::kRazor, low, -32767.0), -21290.0);
  // The margin of 1 leaves room for the same cut to whole numbers.
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kRazor, low, 1000.0), 1000.0, 1.0);
  // Shape: ±1 stays ±1 at any drive; at drive 1, a tenth of full scale becomes 0.9724.
  for (const D::TCurveConstants* c : {&low, &mid, &high}) {
    EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kShape, *c, 32767.0), 1.0, 1e-12);
    EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kShape, *c, -32767.0), -1.0, 1e-12);
  }
  // The values fit (1 + K) x / (1 + K |x|). With K = 316.23 and x = 0.1 that is 31.723 / 32.623 =
  // 0.9724, and x = 1 gives 1 for any K. Shape and Fold return values around 1, while Razor and
  // Shift stay on the scale of 32767, so their results cannot be mixed without scaling.
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kShape, high, 3276.7), 0.9724, 1e-4);
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kShape, low, 3276.7), 0.1, 1e-6);
  // Fold: just above T folds below it, 3T gives -T, negative inputs mirror.
  const double t = mid.mFoldThreshold;
  // Undoes the scaling to 1 and the boost inside the curve, so that an input can be given in units
  // of the threshold.
  const double toInput = 32767.0 / mid.mFoldBoost;
  const double above = D::ShapeSample(TDistortion2Device::kFold, mid, (t + 0.01) * toInput);
  EXPECT_NEAR(above, t - 0.01, 1e-9);
  // Above the threshold the output is 2T minus the input: T + 0.01 gives T - 0.01, and 3T gives
  // -T, the opposite threshold.
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kFold, mid, 3.0 * t * toInput), -t, 1e-9);
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kFold, mid, -(t + 0.01) * toInput), -(t - 0.01), 1e-9);
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kFold, mid, -3.0 * t * toInput), t, 1e-9);
  // Below the threshold nothing is folded and the value passes unchanged.
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kFold, mid, 0.5 * t * toInput), 0.5 * t, 1e-9);
  // Shift rectifies (before its blocker).
  EXPECT_EQ(D::ShapeSample(TDistortion2Device::kShift, high, -32767.0), 32767.0);
  // The magnitude becomes a whole number first, 327.67 to 328, before the power is taken. The
  // result is about 20677, from an input of a hundredth of full scale.
  EXPECT_NEAR(D::ShapeSample(TDistortion2Device::kShift, high, -327.67), std::pow(328.0 / 32767.0, 0.1) * 32767.0, 1e-6);
}

TEST_F(Distortion2DeviceTest, TheDeviceAppliesCurveGainDriveFloorAndDcBlocker) {
  const TPtr<TDistortion2Device> distortion = NewDistortion();
  ASSERT_TRUE(distortion);
  // Defaults: Razor, flat tone; 32767 -> 21290 times 1.000001.
  EXPECT_NEAR(ConstantResponse(*distortion, 32767.0f), 21290.0 * 1.000001, 0.01);
  // Drive 0 reaches Shape as 0.0001: output gain 0.87989, not 1.
  distortion->Type().mValue = 1.0f;
  // The curve itself returns 1 here; the processor scales it back to 32767 and applies the gain,
  // which makes about 28831.
  EXPECT_NEAR(ConstantResponse(*distortion, 32767.0f), 32767.0 * 0.87989, 0.5);
  distortion->Type().mValue = 2.0f;
  // Half of full scale lies below the fold threshold of 0.85151, so the output gain is the one
  // thing that changes the sample, to about 16827.
  EXPECT_NEAR(ConstantResponse(*distortion, 16383.5f), 0.5 * 32767.0 * 1.02705, 0.5);
  // Shift's 20 Hz blocker takes a constant to 0.
  distortion->Type().mValue = 3.0f;
  // One second instead of the usual 64 frames. A 20 Hz blocker has a time constant of about 350
  // samples at 44100 Hz, so 64 frames would still show most of the constant.
  EXPECT_NEAR(ConstantResponse(*distortion, 10000.0f, 44100), 0.0f, 0.01);
  // Wet 0 and Dry 1 pass the input exactly at 1x.
  distortion->Type().mValue = 0.0f;
  // Full drive makes a leak of the wet signal easy to see, where a low drive would hardly change
  // the input.
  distortion->Drive().mValue = 1.0f;
  distortion->WetOut().mValue = 0.0f;
  distortion->DryOut().mValue = 1.0f;
  const TPtr<TDistortion2DspDevice> dsp = NewSnappedDsp(*distortion);
  TKitStereo block = FixtureBlock(512);
  // Kept aside because Process writes its output over the block.
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_TRUE(block.mLeft == input.mLeft);
  EXPECT_TRUE(block.mRight == input.mRight);
}

TEST_F(Distortion2DeviceTest, ToneIsAHighShelfOfPlusMinusEightDecibels) {
  const TPtr<TDistortion2Device> distortion = NewDistortion();
  struct TToneCase {
    float mTone;
    double mHighDb;
  };
  // The gain fits 16 x (tone - 0.5) dB, so the middle position leaves the signal flat.
  for (const TToneCase c : {TToneCase{0.0f, -8.0}, TToneCase{0.5f, 0.0}, TToneCase{1.0f, 8.0}}) {
    SCOPED_TRACE(c.mTone);
    distortion->Tone().mValue = c.mTone;
    const TPtr<TDistortion2DspDevice> dsp = NewSnappedDsp(*distortion);
    const TRbjBiquad& shelf = dsp->ToneFilter();
    EXPECT_EQ(shelf.mKind, 8u);
    EXPECT_EQ(shelf.mFrequency, 1200.0);
    EXPECT_EQ(shelf.mQ, 1.5);
    // Read far above the corner at 1200 Hz, where the shelf has reached its full height; the
    // reading at 20 Hz shows that the lows keep their level.
    EXPECT_NEAR(20.0 * std::log10(shelf.MagnitudeAt(20000.0)), c.mHighDb, 0.05);
    EXPECT_NEAR(20.0 * std::log10(shelf.MagnitudeAt(20.0)), 0.0, 0.05);
  }
  // The display counts from the middle: 0.75 is halfway between neutral and the upper end.
  EXPECT_EQ(ParameterText(distortion->Tone(), 0.75f), "50.000 %");
}

TEST_F(Distortion2DeviceTest, OversampleSetsLatencyBypassDelayAndWorkingRate) {
  const TPtr<TDistortion2Device> distortion = NewDistortion();
  const TPtr<TDistortion2DspDevice> dsp = NewSnappedDsp(*distortion);
  TDistortionLatencyCounter counter;
  // Registered after the processor is made, so that its first latency does not count as a change.
  dsp->LatencyChangedObservable().AddNotifier(&counter, &TDistortionLatencyCounter::OnBang);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  // A bypassed device must delay the signal by the latency it reports, or the chain would fall out
  // of step. That is 0 frames here and 15 once oversampling is on, which is why it then has to run
  // while bypassed.
  EXPECT_EQ(ImpulseDelay(*dsp, true), 0);
  SetOversample(*distortion, true);
  EXPECT_EQ(counter.mCount, 1);
  EXPECT_EQ(dsp->LatencyInSamples(), 15);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->Factor(), 8);
  EXPECT_EQ(dsp->ToneFilter().mSampleRate, 8.0 * dsp->SampleRate());
  // The blocker works inside the oversampling, so its coefficient uses eight times the rate. At
  // 44100 Hz it is about 0.99964; with the plain rate the corner would move up to 160 Hz.
  EXPECT_NEAR(dsp->DcCoefficient(), 1.0 - 2.0 * M_PI * 20.0 / (8.0 * dsp->SampleRate()), 1e-15);
  EXPECT_EQ(ImpulseDelay(*dsp, true), 15);
  SetOversample(*distortion, false);
  EXPECT_EQ(counter.mCount, 2);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  // The counter is a local object declared after the processor and is destroyed before it, so it
  // has to be taken off the list first.
  dsp->LatencyChangedObservable().RemoveNotifier(&counter, &TDistortionLatencyCounter::OnBang);

  // Wet 0 and Dry 1 at 8x: the bare oversampler's round trip of the input.
  distortion->mOversample = true;
  distortion->WetOut().mValue = 0.0f;
  distortion->DryOut().mValue = 1.0f;
  const TPtr<TDistortion2DspDevice> passing = NewSnappedDsp(*distortion);
  TKitStereo block = FixtureBlock(256);
  TKitStereo expected = block;
  TOversampler reference;
  // The factor is given as a power of two: 3 stands for 8x. It and the block size are set before
  // Prepare.
  reference.mFactor = 3;
  reference.mMaxBlockSize = 256;
  reference.Prepare();
  // Set by hand because the upsampling below calls the selected stage directly, and Downsample
  // takes no frame count of its own.
  reference.mPendingFrames = 256;
  reference.Selected()->UpsampleStereo(expected.mLeft.data(), expected.mRight.data(), reference.mBuffer.Left(),
                                       reference.mBuffer.Right(), 256);
  reference.Downsample(expected.mLeft.data(), expected.mRight.data());
  Process(*passing, block);
  for (int i = 0; i < 256; ++i) {
    // A small margin rather than equality, since the device's own route through gains and mix may
    // round differently from the bare oversampler.
    ASSERT_NEAR(block.mLeft[static_cast<std::size_t>(i)], expected.mLeft[static_cast<std::size_t>(i)], 1e-3) << i;
    ASSERT_NEAR(block.mRight[static_cast<std::size_t>(i)], expected.mRight[static_cast<std::size_t>(i)], 1e-3) << i;
  }
}

TEST_F(Distortion2DeviceTest, TheDocumentSavesItsMembersAndProcessingAllocatesNothing) {
  const TPtr<TDistortion2Device> distortion = NewDistortion();
  EXPECT_EQ(distortion->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "Distortion2Device");
  // The name shown to the user has no number, unlike the type name, so the two must not be used
  // for each other.
  EXPECT_EQ(Utf8(distortion->DisplayName()), "Distortion");
  EXPECT_EQ(distortion->Type().AudioValueString(), TString(u"Razor"));
  ASSERT_EQ(distortion->ParameterCount(), 6);
  distortion->mOversample = true;
  distortion->Type().mValue = 2.0f;
  distortion->Tone().mValue = 0.25f;
  const std::string path = WrittenXml(*distortion, "distortion2.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/Oversample)"), "true");
  // The curve is saved by its number and not by its name, so reordering the curves would change
  // the sound of saved songs.
  EXPECT_EQ(XmlValue(path, "string(/*/Type/Value)"), "2");
  EXPECT_EQ(XmlValue(path, "string(/*/Tone/Value)"), "0.25");
  for (const char* element : {"Drive", "WetOut", "DryOut"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + "/Value)"), "1") << element;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*distortion);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*distortion));
  // Resetting to the defaults keeps the switch.
  distortion->ResetPropertiesToDefaults();
  EXPECT_TRUE(distortion->mOversample.Value());

  const TPtr<TDistortion2DspDevice> dsp = CreateDspAs<TDistortion2DspDevice>(*distortion);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  EXPECT_EQ(dsp->TailLength(), 44);
  // The switch is still on after the reset above, so the first round changes just the drive; the
  // next two turn oversampling off and on again.
  for (const bool on : {true, false, true}) {
    distortion->Drive().mValue = distortion->Drive().mValue.Value() > 0.5f ? 0.1f : 0.9f;
    distortion->mOversample = on;
    // The pump runs under the audio role, so a change of the factor is itself measured: its
    // buffers must exist before they are needed.
    EXPECT_EQ(AudioRoleAllocations([&] { PumpUntilIdle(); }), 0);
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  }
}

TEST_F(Distortion2DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  struct TGoldenCase {
    const char* mGolden;
    float mType;
    bool mOversample;
  };
  // Four curves with and without oversampling, each under a name of its own.
  for (const TGoldenCase c :
       {TGoldenCase{"Distortion2-Razor", 0.0f, false}, TGoldenCase{"Distortion2-Shape", 1.0f, false},
        TGoldenCase{"Distortion2-Fold", 2.0f, false}, TGoldenCase{"Distortion2-Shift", 3.0f, false},
        TGoldenCase{"Distortion2-Razor-8x", 0.0f, true}, TGoldenCase{"Distortion2-Shape-8x", 1.0f, true},
        TGoldenCase{"Distortion2-Fold-8x", 2.0f, true}, TGoldenCase{"Distortion2-Shift-8x", 3.0f, true}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "Distortion2Device";
    // Captures the case by value, so the function does not depend on the loop variable.
    setup.mConfigure = [c](TFilterDevice& device) {
      auto& distortion = static_cast<TDistortion2Device&>(device);
      distortion.Type().mValue = c.mType;
      distortion.mOversample = c.mOversample;
      distortion.Drive().mValue = 0.4f;
      distortion.Tone().mValue = 0.7f;
    };
    // Drive, dry level and tone move while the chain runs, so their glides are part of the
    // comparison.
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TDistortion2Device&>(device).Drive().mValue = 0.8f; }},
        {4, [](TFilterDevice& device) { static_cast<TDistortion2Device&>(device).DryOut().mValue = 0.3f; }},
        {8, [](TFilterDevice& device) { static_cast<TDistortion2Device&>(device).Tone().mValue = 0.2f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
