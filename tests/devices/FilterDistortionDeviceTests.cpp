// "Scream Filter": its parameters, coefficients, rounding, rectification, glides, the
// oversampling switch with its latency and bypass delay, the saved members and chain runs.

#include "devices/filters/FilterDistortionDspDevice.h"
#include "dsp/CurveLookups.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/FilterDistortionDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using TScreamDsp = TFilterDistortionDspDevice;

// Fixture for the tests below. A test sets model members, lets PumpUntilIdle deliver them, and
// then checks or runs the DSP object made from that model.
class FilterDistortionDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }
  static TPtr<TFilterDistortionDevice> NewScream() {
    return CreateAs<TFilterDistortionDevice>("FilterDistortionDevice");
  }
  // Playback start: every ramp on its target.
  static TPtr<TScreamDsp> NewSnappedDsp(TFilterDistortionDevice& scream) {
    // Pumping comes first, so values a test wrote just before the call are no longer pending when
    // the DSP object is created and its ramps are snapped.
    PumpUntilIdle();
    const TPtr<TScreamDsp> dsp = CreateDspAs<TScreamDsp>(scream);
    if (dsp) {
      // Without the snap the first frames could glide towards the parameter values, and tests that
      // expect settled coefficients from frame 0 would measure the glide instead.
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  // Sets the member and pumps, so the caller can check latency, factor and notifications right
  // after the return.
  static void SetOversample(TFilterDistortionDevice& scream, bool on) {
    scream.mOversample = on;
    PumpUntilIdle();
  }
  static void ProcessBypassed(TDspDevice& device, TKitStereo& block) {
    // The role holds only for this scope, so the calling test goes back to its own role before it
    // changes the model again.
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.ProcessBypassed(block.mLeft.data(), block.mRight.data(), block.Frames());
  }
};

class TScreamLatencyCounter : public TObserver {
public:
  TScreamLatencyCounter() : TObserver(kThreadRoleAudio) {}
  // Counts only kDidChange bangs, so other codes on the same observable don't disturb the expected
  // totals of 1 and 2.
  void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

// The device's arithmetic written out once more, frame by frame, with copies of its ramps.
struct TScreamReference {
  TRampable<float> mCutoff;
  TRampable<float> mDrive;
  TRampable<float> mResonance;
  int mType = 0;
  double mRate = 44100.0;
  // Per channel: 0 and 1 are the two filter stages, 2 is the blocker's last output and 3 its last
  // input. All start at zero, so the reference matches only a DSP object that has processed
  // nothing yet.
  double mState[2][4] = {};

  // One sample through filter, rounding, rectifying power curve and DC blocker. Results are
  // compared for equality, so the order of operations and the places where double narrows to float
  // are part of the expectation.
  float Step(int channel, float input, double cutoff, double resonance, double drive) {
    const double frequency = LookupExponentialCurve(cutoff) * 22050.0;
    // The limit keeps 1 - f above zero for the division in the next line. Fully open at 44100 the
    // ratio is 22050 / 22050 = 1, which becomes 0.999.
    const double f = std::min(0.999, frequency / (mRate * 0.5));
    // Feedback grows as the cutoff opens: at f = 0.999 the bracket is 1000 + 1 = 1001, at f = 0 it
    // is 2. Resonance counts only up to 0.98.
    const double b = (1.0 / (1.0 - f) + 1.0) * std::min(0.98, resonance);
    // Drive 0 gives exponent 1, which leaves the magnitude alone; drive 1 gives 0.2, the fifth
    // root.
    const double e = 1.0 - 0.8 * drive;
    // Gives 0.991 at 44100, the rate these references run at. The upper limit of 0.9995, which the
    // coefficient test expects at very high rates, isn't modelled here.
    const double r = mRate / 44100.0 * 0.001 + 0.99;
    double* s = mState[channel];
    const double x = input;
    s[0] = ((s[0] - s[1]) * b + x) * f + s[0] * (1.0 - f);
    // Uses the s[0] just updated, not the previous one; swapping the two lines would add a sample
    // of delay between the stages.
    s[1] = s[1] * (1.0 - f) + s[0] * f;
    // Type 0 takes the second stage as low-pass; otherwise the high-pass is the input less that
    // stage. The cast to float comes before the rounding, where it can decide which side of a half
    // a value falls on.
    const float y = static_cast<float>(mType == 0 ? s[1] : x - s[1]);
    // Adding half with the sign and then truncating rounds halves away from zero: -100.5 becomes
    // -101, while -100.4 becomes -100.9 and truncates to -100.
    const double n = y < 0.0f ? std::trunc(y - 0.5) : std::trunc(y + 0.5);
    // The power works on the magnitude scaled to 0 .. 1, so full scale stays at 32767 for every
    // exponent and quieter values are lifted. The absolute value does the rectifying.
    const double w = std::pow(std::fabs(n) / 32767.0, e) * 32767.0;
    // DC blocker: the change of the input plus the decayed last output. The rectified signal is
    // never negative, so without this step it would carry a large offset.
    const double z = (w - s[3]) + r * s[2];
    s[3] = w;
    s[2] = z;
    return static_cast<float>(z);
  }
  // Works in place. The ramps step once per frame, before the samples are computed, and both
  // channels use the same values.
  void Run(TKitStereo& block) {
    for (int i = 0; i < block.Frames(); ++i) {
      // One moving ramp is enough to step all three and to read the current values; once none
      // moves, the targets are used.
      const bool moving = mCutoff.IsRamping() || mDrive.IsRamping() || mResonance.IsRamping();
      if (moving) {
        mCutoff.Advance();
        mDrive.Advance();
        mResonance.Advance();
      }
      const double c = moving ? mCutoff.mCurrent : mCutoff.mTarget;
      const double q = moving ? mResonance.mCurrent : mResonance.mTarget;
      const double d = moving ? mDrive.mCurrent : mDrive.mTarget;
      const std::size_t k = static_cast<std::size_t>(i);
      block.mLeft[k] = Step(0, block.mLeft[k], c, q, d);
      block.mRight[k] = Step(1, block.mRight[k], c, q, d);
    }
  }
};

TEST_F(FilterDistortionDeviceTest, ANewDeviceAndItsParameters) {
  const TPtr<TFilterDistortionDevice> scream = NewScream();
  ASSERT_TRUE(scream);
  EXPECT_EQ(Utf8(scream->DeviceName()), "Scream Filter");
  EXPECT_EQ(Utf8(scream->DisplayName()), "Scream Filter");
  EXPECT_EQ(Utf8(scream->DocumentTypeName()), "FilterDistortionDevice");
  const TPtr<TFilterDevice> byName = CreateByDeviceName("Scream Filter");
  EXPECT_NE(dynamic_cast<TFilterDistortionDevice*>(byName.Get()), nullptr);
  // The table below covers five of the six; the position checks after it pin the type at index 1
  // and the inertia at index 5.
  ASSERT_EQ(scream->ParameterCount(), 6);
  struct TParameterCase {
    TFilterDeviceParameter* mParameter;
    const char* mName;
    float mMinimum;
    float mMaximum;
    float mDefault;
    const char* mText;
  };
  for (const TParameterCase& c : {
           TParameterCase{&scream->FilterType(), "Type", 0.0f, 1.0f, 0.0f, "LowPass"},
           TParameterCase{&scream->Drive(), "Distortion", 0.0f, 1.0f, 0.0f, nullptr},
           TParameterCase{&scream->Cutoff(), "Cutoff", 0.0f, 1.0f, 1.0f, "22.05 kHz"},
           TParameterCase{&scream->Resonance(), "Resonance", 0.0f, 1.0f, 0.0f, nullptr},
           TParameterCase{&scream->Inertia(), "Inertia", 0.00006103515625f, 0.015625f, 0.015625f, "Instant"},
       }) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(Utf8(c.mParameter->KeyName()), c.mName);
    EXPECT_EQ(c.mParameter->ValueRange().Min(), c.mMinimum);
    EXPECT_EQ(c.mParameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(c.mParameter->AudioValue().Value(), c.mDefault);
    // A null text marks parameters whose display string isn't checked here.
    if (c.mText != nullptr) {
      EXPECT_EQ(Utf8(c.mParameter->AudioValueString()), c.mText);
    }
  }
  EXPECT_EQ(ParameterText(scream->FilterType(), 1.0f), "HighPass");
  EXPECT_EQ(scream->ParameterAt(1), &scream->FilterType());
  EXPECT_EQ(scream->ParameterAt(5), &scream->Inertia());
  EXPECT_FALSE(scream->mOversample.Value());

  const TPtr<TScreamDsp> dsp = NewSnappedDsp(*scream);
  ASSERT_TRUE(dsp);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  EXPECT_EQ(dsp->TailLength(), 128);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->FilterType(), 0);
  EXPECT_EQ(dsp->Factor(), 1);
  EXPECT_EQ(dsp->CutoffRamp().mCurrent, 1.0f);
  EXPECT_EQ(dsp->CutoffRamp().mCoefficient, 0.015625f);
  // Type values outside 0 .. 1 are limited, halves round away from zero.
  struct TTypeCase {
    float mValue;
    int mType;
  };
  for (const TTypeCase c : {TTypeCase{0.49f, 0}, TTypeCase{0.5f, 1}, TTypeCase{7.0f, 1}, TTypeCase{-3.0f, 0}}) {
    SetAudioValue(scream->FilterType(), c.mValue);
    EXPECT_EQ(dsp->FilterType(), c.mType) << c.mValue;
  }
  // The slowest inertia: 2^-14 and a little.
  SetAudioValue(scream->Inertia(), 0.00006103515625f);
  EXPECT_NEAR(dsp->DriveRamp().mCoefficient, 0.00006103515625f, 1e-12);
  // Inertia is a single parameter for all ramps, so a change must reach each of them, not just the
  // one checked above.
  EXPECT_EQ(dsp->ResonanceRamp().mCoefficient, dsp->CutoffRamp().mCoefficient);
}

TEST_F(FilterDistortionDeviceTest, CoefficientsAtTheCornersOfTheirRanges) {
  struct TCoefficientCase {
    const char* mName;
    double mCutoff;
    double mResonance;
    double mDrive;
    double mRate;
    double mFrequency;
    double mF;
    double mFeedback;
    double mExponent;
    double mDcCoefficient;
  };
  const double halfOpen = LookupExponentialCurve(0.5) * 22050.0;
  for (const TCoefficientCase& c : {
           // Worked rows: at 8x, f is 22050 / 176400 = 0.125. Above the range, cutoff 1.5 counts
           // as 1 and resonance 1 as 0.98. Below it, f is 0 and the feedback is 2 * 0.5 = 1. For
           // 768000 the blocker formula would give about 1.0074, so the expected 0.9995 shows the
           // limit.
           TCoefficientCase{"open, 1x", 1.0, 0.0, 0.0, 44100.0, 22050.0, 0.999, 0.0, 1.0, 0.991},
           TCoefficientCase{"open, 8x", 1.0, 0.0, 1.0, 352800.0, 22050.0, 0.125, 0.0, 0.2, 0.998},
           TCoefficientCase{"above the range", 1.5, 1.0, 0.5, 44100.0, 22050.0, 0.999, 1001.0 * 0.98, 0.6, 0.991},
           TCoefficientCase{"below the range", -0.5, 0.5, 0.0, 44100.0, 0.0, 0.0, 1.0, 1.0, 0.991},
           TCoefficientCase{"half open", 0.5, 0.5, 0.0, 48000.0, halfOpen, halfOpen / 24000.0,
                            (1.0 / (1.0 - halfOpen / 24000.0) + 1.0) * 0.5, 1.0, 48000.0 / 44100.0 * 0.001 + 0.99},
           TCoefficientCase{"8x at 96 kHz", 0.0, 0.0, 0.0, 768000.0, 0.0, 0.0, 0.0, 1.0, 0.9995},
       }) {
    SCOPED_TRACE(c.mName);
    const TScreamDsp::TCoefficients k = TScreamDsp::Coefficients(c.mCutoff, c.mResonance, c.mDrive, c.mRate);
    EXPECT_NEAR(k.mFrequency, c.mFrequency, 1e-9);
    EXPECT_NEAR(k.mF, c.mF, 1e-12);
    EXPECT_NEAR(k.mFeedback, c.mFeedback, 1e-9);
    EXPECT_NEAR(k.mExponent, c.mExponent, 1e-12);
    EXPECT_NEAR(k.mDcCoefficient, c.mDcCoefficient, 1e-12);
    // At 1 or more the blocker would hold or build up an offset instead of letting it die away.
    EXPECT_LT(k.mDcCoefficient, 1.0);
  }
  // Stricter than the loop's tolerance: the fully open cutoff must land on 22050 exactly.
  EXPECT_EQ(TScreamDsp::Coefficients(1.0, 0.0, 0.0, 44100.0).mFrequency, 22050.0);
}

TEST_F(FilterDistortionDeviceTest, TheScreamRoundsHalvesAwayFromZeroAndRectifies) {
  struct TScreamCase {
    float mSample;
    double mMagnitude;
  };
  for (const TScreamCase c : {TScreamCase{-100.4f, 100.0}, TScreamCase{-100.5f, 101.0}, TScreamCase{100.5f, 101.0},
                              TScreamCase{100.4f, 100.0}, TScreamCase{-0.4f, 0.0}, TScreamCase{-32767.0f, 32767.0}}) {
    SCOPED_TRACE(c.mSample);
    EXPECT_NEAR(TScreamDsp::ScreamSample(c.mSample, 1.0), c.mMagnitude, 1e-9);
    // The power applies to the already rounded magnitude, so -0.4 gives exactly 0 at either
    // exponent.
    EXPECT_NEAR(TScreamDsp::ScreamSample(c.mSample, 0.2), std::pow(c.mMagnitude / 32767.0, 0.2) * 32767.0, 1e-9);
  }
}

TEST_F(FilterDistortionDeviceTest, ALowSineComesOutRectifiedAtTwiceItsFrequency) {
  const TPtr<TFilterDistortionDevice> scream = NewScream();
  const TPtr<TScreamDsp> dsp = NewSnappedDsp(*scream);
  // 441 Hz: a period of 100 frames, its rectified fundamental far above the blocker's corner.
  const int frames = 4000;
  TKitStereo block(frames, 0.0f, 0.0f);
  for (int i = 0; i < frames; ++i) {
    block.mLeft[static_cast<std::size_t>(i)] = static_cast<float>(10000.0 * std::sin(2.0 * M_PI * i / 100.0));
    block.mRight[static_cast<std::size_t>(i)] = block.mLeft[static_cast<std::size_t>(i)];
  }
  // Processing overwrites the block, so the input is kept for the comparison of shapes.
  const TKitStereo input = block;
  Process(*dsp, block);
  // After the blocker settled: half-period repetition, no mean, and the shape of |x| less its mean.
  double mean = 0.0;
  double rectifiedMean = 0.0;
  // 400 frames hold four whole sine periods, so the sums are true means. With R at 0.991 the
  // blocker's start-up decays over roughly 111 frames and is long gone by frame 3200.
  for (int i = 3200; i < 3600; ++i) {
    mean += block.mLeft[static_cast<std::size_t>(i)];
    rectifiedMean += std::fabs(input.mLeft[static_cast<std::size_t>(i)]);
  }
  mean /= 400.0;
  rectifiedMean /= 400.0;
  EXPECT_NEAR(mean, 0.0, 30.0);
  double products = 0.0;
  double outputs = 0.0;
  double shapes = 0.0;
  for (int i = 3200; i < 3600; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // Rectifying turns the 100-frame period into one of 50 frames. A plain sine would fail here,
    // as it changes sign after half a period.
    EXPECT_NEAR(block.mLeft[k], block.mLeft[k + 50], 1.0) << i;
    EXPECT_EQ(block.mLeft[k], block.mRight[k]);
    const double shape = std::fabs(input.mLeft[k]) - rectifiedMean;
    products += shape * block.mLeft[k];
    outputs += static_cast<double>(block.mLeft[k]) * block.mLeft[k];
    shapes += shape * shape;
  }
  // Normalised correlation, so gain doesn't matter. The bound stays a little under 1 because the
  // blocker shifts the phase slightly.
  EXPECT_GT(products / std::sqrt(outputs * shapes), 0.995);
}

TEST_F(FilterDistortionDeviceTest, FullDistortionLiftsQuietPartsWithTheFifthRoot) {
  // A step of 1000 through the open low-pass: a few frames later the blocker has barely begun,
  // so the output is the shaped magnitude times the same decay at either drive.
  float outputs[2] = {};
  for (const int drive : {0, 1}) {
    const TPtr<TFilterDistortionDevice> scream = NewScream();
    // Written before the DSP object exists, so the snap puts the drive on its target and no glide
    // blurs the ratio.
    scream->Drive().mValue = static_cast<float>(drive);
    const TPtr<TScreamDsp> dsp = NewSnappedDsp(*scream);
    TKitStereo block(10, 1000.0f, 1000.0f);
    Process(*dsp, block);
    outputs[drive] = block.mLeft.back();
  }
  EXPECT_GT(outputs[0], 900.0f);
  // The expected ratio is about 16.3: the fifth root lifts 1000 to roughly 16300. The blocker's
  // decay is the same in both runs and cancels.
  EXPECT_NEAR(outputs[1] / outputs[0], std::pow(1000.0 / 32767.0, 0.2) * 32767.0 / 1000.0, 0.01);
}

TEST_F(FilterDistortionDeviceTest, CoefficientsFollowEveryStepWhileARampMoves) {
  struct TGlideCase {
    const char* mName;
    int mType;
    bool mGlide;
  };
  for (const TGlideCase c : {TGlideCase{"low-pass, gliding", 0, true}, TGlideCase{"high-pass, gliding", 1, true},
                             TGlideCase{"settled", 0, false}}) {
    SCOPED_TRACE(c.mName);
    const TPtr<TFilterDistortionDevice> scream = NewScream();
    scream->FilterType().mValue = static_cast<float>(c.mType);
    scream->Resonance().mValue = 0.6f;
    scream->Cutoff().mValue = 0.4f;
    const TPtr<TScreamDsp> dsp = NewSnappedDsp(*scream);
    if (c.mGlide) {
      SetAudioValue(scream->Cutoff(), 0.9f);
      SetAudioValue(scream->Drive(), 0.7f);
      EXPECT_TRUE(dsp->IsRamping());
    }
    // The ramps are copied after the edits, so they carry the new targets. Rate and filter state
    // keep their defaults.
    TScreamReference reference{dsp->CutoffRamp(), dsp->DriveRamp(), dsp->ResonanceRamp(), c.mType};
    TKitStereo block = FixtureBlock(600);
    TKitStereo expected = block;
    Process(*dsp, block);
    reference.Run(expected);
    // Exact equality on purpose: a device that refreshed its coefficients only once per block
    // would drift from the reference in the gliding cases.
    EXPECT_TRUE(block.mLeft == expected.mLeft);
    EXPECT_TRUE(block.mRight == expected.mRight);
    EXPECT_EQ(dsp->CutoffRamp().mCurrent, reference.mCutoff.mCurrent);
    // The glides must outlast the 600 frames, so they exercise the current values throughout,
    // while the settled case covers the targets.
    EXPECT_EQ(dsp->IsRamping(), c.mGlide);
  }
}

TEST_F(FilterDistortionDeviceTest, AdvanceIdleStopsWhenTheRampsSettle) {
  const TPtr<TFilterDistortionDevice> scream = NewScream();
  const TPtr<TScreamDsp> dsp = NewSnappedDsp(*scream);
  SetAudioValue(scream->Cutoff(), 0.9999f);
  // The steps until this glide settles, counted on a copy.
  TRampable<float> copy = dsp->CutoffRamp();
  int steps = 0;
  while (copy.IsRamping()) {
    copy.Advance();
    ++steps;
  }
  // More than 10 steps ensures the ramp still moves after the first idle call; fewer than 1000
  // ensures the second call finishes it.
  ASSERT_GT(steps, 10);
  ASSERT_LT(steps, 1000);
  TRampable<float> tenSteps = dsp->CutoffRamp();
  for (int i = 0; i < 10; ++i) {
    tenSteps.Advance();
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  dsp->AdvanceIdle(nullptr, nullptr, 10);
  EXPECT_EQ(dsp->CutoffRamp().mCurrent, tenSteps.mCurrent);
  EXPECT_TRUE(dsp->IsRamping());
  dsp->AdvanceIdle(nullptr, nullptr, 1000);
  // The second call asks for more steps than remain, and the surplus must not move the settled
  // value.
  EXPECT_EQ(dsp->CutoffRamp().mCurrent, copy.mCurrent);
  EXPECT_FALSE(dsp->IsRamping());
}

TEST_F(FilterDistortionDeviceTest, OversampleSetsLatencyBypassDelayAndBlockerRate) {
  const TPtr<TFilterDistortionDevice> scream = NewScream();
  const TPtr<TScreamDsp> dsp = NewSnappedDsp(*scream);
  TScreamLatencyCounter counter;
  dsp->LatencyChangedObservable().AddNotifier(&counter, &TScreamLatencyCounter::OnBang);
  EXPECT_EQ(ImpulseDelay(*dsp, true), 0);
  SetOversample(*scream, true);
  EXPECT_EQ(counter.mCount, 1);
  EXPECT_EQ(dsp->LatencyInSamples(), 15);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->Factor(), 8);
  EXPECT_EQ(ImpulseDelay(*dsp, true), 15);
  // Longer than the 15-frame delay, so the last frame shows the input again. It also leaves
  // non-zero samples in the delay lines for the check after switching off.
  TKitStereo held(64, 1000.0f, -1000.0f);
  ProcessBypassed(*dsp, held);
  EXPECT_EQ(held.mLeft.back(), 1000.0f);
  SetOversample(*scream, false);
  EXPECT_EQ(counter.mCount, 2);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  // Off emptied the lines: switched on again, the first 15 bypassed frames are silent.
  SetOversample(*scream, true);
  // A different level from the earlier block: stale samples would show up as 1000 or -1000 within
  // the first 15 frames.
  TKitStereo after(32, 500.0f, 500.0f);
  ProcessBypassed(*dsp, after);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(after.mLeft[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_EQ(after.mRight[static_cast<std::size_t>(i)], 0.0f) << i;
  }
  EXPECT_EQ(after.mLeft.back(), 500.0f);
  // The counter is declared after the DSP object and so destroyed before it; it has to be taken
  // off the observable while both exist.
  dsp->LatencyChangedObservable().RemoveNotifier(&counter, &TScreamLatencyCounter::OnBang);

  // At 8x a constant through the open low-pass still dies away in the blocker, now at R 0.998.
  const TPtr<TScreamDsp> oversampled = NewSnappedDsp(*scream);
  TKitStereo constant(44100, 3000.0f, 3000.0f);
  Process(*oversampled, constant);
  EXPECT_NEAR(constant.mLeft.back(), 0.0f, 0.5f);
  // Guards against silence, which would pass the check above too. Frame 40 lies past the 15-frame
  // latency and early in the decay.
  EXPECT_GT(constant.mLeft[40], 1000.0f);
}

TEST_F(FilterDistortionDeviceTest, SavedMembersRoundTripAndProcessingAllocatesNothing) {
  const TPtr<TFilterDistortionDevice> scream = NewScream();
  scream->mOversample = true;
  scream->FilterType().mValue = 1.0f;
  scream->Cutoff().mValue = 0.25f;
  // This value is 2 to the power -10 and, like 0.25, exact in binary, so the saved text can be
  // compared digit for digit.
  scream->Inertia().mValue = 0.0009765625f;
  const std::string path = WrittenXml(*scream, "scream.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "FilterDistortionDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/Oversample)"), "true");
  EXPECT_EQ(XmlValue(path, "string(/*/FilterType/Value)"), "1");
  EXPECT_EQ(XmlValue(path, "string(/*/Cutoff/Value)"), "0.25");
  EXPECT_EQ(XmlValue(path, "string(/*/Inertia/Value)"), "0.0009765625");
  // These two were left at their defaults and must still be written, once each.
  for (const char* element : {"Drive", "Resonance"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + "/Value)"), "1") << element;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*scream);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*scream));
  EXPECT_TRUE(static_cast<TFilterDistortionDevice&>(*copy).mOversample.Value());

  const TPtr<TScreamDsp> dsp = CreateDspAs<TScreamDsp>(*scream);
  for (const bool on : {true, false, true, false}) {
    // Jumps between 0.2 and 0.8, so each pass sets a new cutoff target along with the switch.
    scream->Cutoff().mValue = scream->Cutoff().mValue.Value() > 0.5f ? 0.2f : 0.8f;
    scream->mOversample = on;
    // Taking over the switch counts as well as processing: neither direction may allocate under
    // the audio role.
    EXPECT_EQ(AudioRoleAllocations([&] { PumpUntilIdle(); }), 0);
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  }
}

TEST_F(FilterDistortionDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  struct TGoldenCase {
    const char* mGolden;
    bool mOversample;
  };
  for (const TGoldenCase c : {TGoldenCase{"ScreamFilter-1x", false}, TGoldenCase{"ScreamFilter-8x", true}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "FilterDistortionDevice";
    setup.mSignal = kKitSweep;
    setup.mConfigure = [c](TFilterDevice& device) {
      auto& scream = static_cast<TFilterDistortionDevice&>(device);
      scream.mOversample = c.mOversample;
      scream.Cutoff().mValue = 0.7f;
      scream.Resonance().mValue = 0.5f;
      scream.Drive().mValue = 0.3f;
    };
    // The edits arrive during the run, so the render covers changes of cutoff, type and drive and
    // not just a fixed setting.
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TFilterDistortionDevice&>(device).Cutoff().mValue = 0.4f; }},
        {4, [](TFilterDevice& device) { static_cast<TFilterDistortionDevice&>(device).FilterType().mValue = 1.0f; }},
        {8, [](TFilterDevice& device) { static_cast<TFilterDistortionDevice&>(device).Drive().mValue = 0.9f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    // Empty renders would also agree with each other, so the result must hold samples.
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
