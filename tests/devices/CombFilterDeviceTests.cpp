// The two comb filters: "Comb Filter 2" (note-tuned, gliding delay, one crossfade) and the
// legacy "Comb Filter" (frequency position, per-block delay glide, damped feedback, wet and
// dry): their documents and saved members, delays and gains, glides, keep-awake sums, idle
// stepping and reset, and their runs through chains with any slave count.

#include "base/text/NumberFormatting.h"
#include "devices/filters/Comb2DspDevice.h"
#include "devices/filters/CombDspDevice.h"
#include "devices/filters/CombRing.h"
#include "dsp/CurveLookups.h"
#include "formats/documents/UpgradeValueConversions.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Comb2Device.h"
#include "model/devices/filters/CombDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks both comb filters by building a document device, creating its DSP device from that
// document, feeding blocks through it and reading back samples, ramp states and ring sums. Values
// written to a parameter before the DSP device is created become its starting targets, while
// SetAudioValue moves the targets of one that already exists. A new Comb Filter 2 glides from
// fixed start values and so has to be settled or snapped before exact output can be expected,
// whereas the legacy comb starts with its ramps already at their targets. Expected numbers are
// mostly worked out from pitch or curve formulas at 44100 Hz.
class CombFilterDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }
  // Creation goes by the document type name, which differs from the device name "Comb Filter 2"
  // shown to the user.
  static TPtr<TComb2Device> NewComb2() { return CreateAs<TComb2Device>("Comb2Device"); }
  static TPtr<TCombDevice> NewComb() { return CreateAs<TCombDevice>("CombDevice"); }
  // Where the largest left sample of an impulse at frame 0 comes out, after `settle` silent
  // frames have let the ramps arrive.
  static int ImpulsePeak(TDspDevice& dsp, int frames) {
    // The delay of a new Comb Filter 2 starts at 0, so an impulse sent without this run would be
    // read back at a moving position.
    TKitStereo settle(40000, 0.0f, 0.0f);
    Process(dsp, settle);
    TKitStereo block(frames, 0.0f, 0.0f);
    block.mLeft[0] = 10000.0f;
    block.mRight[0] = 10000.0f;
    Process(dsp, block);
    // The search starts from frame 0 and moves on only for a strictly larger magnitude, so ties
    // keep the earliest frame and silence gives 0. Callers need a fully wet device, or the direct
    // impulse at frame 0 would compete with the echo.
    int where = 0;
    for (int i = 1; i < frames; ++i) {
      if (std::fabs(block.mLeft[static_cast<std::size_t>(i)]) > std::fabs(block.mLeft[static_cast<std::size_t>(where)])) {
        where = i;
      }
    }
    return where;
  }
};

TEST_F(CombFilterDeviceTest, DocumentsNameTheirParametersAndSaveTheirMembers) {
  const TPtr<TComb2Device> comb2 = NewComb2();
  const TPtr<TCombDevice> comb = NewComb();
  EXPECT_EQ(comb2->DeviceName().ToStdString(TString::kEncodingUtf8), "Comb Filter 2");
  EXPECT_EQ(comb->DeviceName().ToStdString(TString::kEncodingUtf8), "Comb Filter");
  EXPECT_EQ(comb2->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "Comb2Device");
  EXPECT_EQ(comb->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "CombDevice");
  EXPECT_TRUE(CreateByDeviceName("Comb Filter 2"));
  EXPECT_TRUE(CreateByDeviceName("Comb Filter"));

  // One expected row for each parameter. The floats are compared exactly, so they have to be
  // written as the same expressions the devices evaluate to, such as 1.0f / 64.0f.
  struct TParameterCase {
    TFilterDeviceParameter* mParameter;
    const char* mName;
    float mMinimum;
    float mMaximum;
    float mDefault;
    TFilterDeviceParameter::TParameterType mType;
    TFilterDeviceParameter::TParameterPolarity mPolarity;
  };
  const auto ramped = TFilterDeviceParameter::kRamped;
  const auto uni = TFilterDeviceParameter::kUnipolar;
  const auto bi = TFilterDeviceParameter::kBipolar;
  // Row order matters: the first five rows belong to Comb Filter 2 and the last five to the legacy
  // comb, each in the device's own parameter order.
  const TParameterCase cases[] = {
      {&comb2->Note(), "Note", 0.0f, 119.0f, 48.0f, TFilterDeviceParameter::kQuantized, uni},
      {&comb2->Transpose(), "Transpose", -12.0f, 12.0f, 0.0f, ramped, bi},
      {&comb2->Feedback(), "Feedback", -1.0f, 1.0f, 0.75f, ramped, bi},
      {&comb2->Inertia(), "Inertia", 1.0f / 16384.0f, 1.0f / 64.0f, 1.0f / 64.0f, ramped, uni},
      {&comb2->DryWet(), "Dry/Wet", 0.0f, 1.0f, 0.5f, ramped, uni},
      {&comb->Frequency(), "Frequency", 0.0f, 1.0f, 0.2f, ramped, uni},
      {&comb->Feedback(), "Feedback", -1.0f, 1.0f, 0.75f, ramped, bi},
      {&comb->Inertia(), "Inertia", 1.0f / 16384.0f, 1.0f / 64.0f, 1.0f / 64.0f, ramped, uni},
      {&comb->WetOut(), "Wet Mix", 0.0f, 1.0f, 1.0f, ramped, uni},
      {&comb->DryOut(), "Dry Mix", 0.0f, 1.0f, 0.0f, ramped, uni},
  };
  for (int i = 0; i < 10; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    TFilterDevice& owner = i < 5 ? static_cast<TFilterDevice&>(*comb2) : static_cast<TFilterDevice&>(*comb);
    // Index 0 is taken by a parameter outside the table, hence the + 1 here and the counts of 6
    // below. Row 7, for example, is the legacy comb's parameter 3, Inertia. Adding a row means
    // changing the split at 5 as well.
    EXPECT_EQ(owner.ParameterAt(i % 5 + 1), c.mParameter);
    EXPECT_EQ(c.mParameter->DisplayName().Value().ToStdString(TString::kEncodingUtf8), c.mName);
    EXPECT_EQ(c.mParameter->ValueRange().Min(), c.mMinimum);
    EXPECT_EQ(c.mParameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(c.mParameter->DefaultValue(), c.mDefault);
    EXPECT_EQ(c.mParameter->ParameterType(), c.mType);
    EXPECT_EQ(c.mParameter->Polarity(), c.mPolarity);
    EXPECT_EQ(c.mParameter->mVisualization.Value(), TFilterDeviceParameter::kDeviceOnly);
  }
  EXPECT_EQ(comb2->ParameterCount(), 6);
  EXPECT_EQ(comb->ParameterCount(), 6);
  EXPECT_EQ(ParameterText(comb2->Note(), 48.0f), "C-4");
  // Fractions are dropped, not rounded, so 48.9 still reads as note 48. The octave is the note
  // divided by 12: 48 gives 4, and 60 gives 5 further down.
  EXPECT_EQ(ParameterText(comb2->Note(), 48.9f), "C-4");
  EXPECT_EQ(ParameterText(comb2->Feedback(), 0.5f), "50.000 %");
  EXPECT_EQ(ParameterText(comb2->DryWet(), 0.25f), "25.000 %");
  EXPECT_EQ(ParameterText(comb2->Transpose(), -1.5f), "-1.500 st");

  // Pattern effect values are note numbers, limited to the range.
  EXPECT_EQ(comb2->Note().ValueToPatternValue(60.0f), 60u);
  EXPECT_EQ(comb2->Note().ValueToPatternValue(48.9f), 48u);
  EXPECT_EQ(comb2->Note().PatternValueToValue(60), 60.0f);
  EXPECT_EQ(comb2->Note().PatternValueToValue(200), 119.0f);
  EXPECT_EQ(ParameterText(comb2->Note(), comb2->Note().PatternValueToValue(60)), "C-5");

  // Both values differ from their defaults, so a member lost in saving would show, and both are
  // exact in binary, so their text can be compared literally below.
  comb2->Transpose().mValue = 3.5f;
  comb->Frequency().mValue = 0.625f;
  struct TXmlCase {
    TFilterDevice* mDevice;
    const char* mFile;
    std::vector<const char*> mElements;
  };
  const TXmlCase xml[] = {
      {comb2.Get(), "comb2.xml", {"IsActive", "Note", "Transpose", "Feedback", "Inertia", "DryWet"}},
      {comb.Get(), "comb.xml", {"IsActive", "Frequency", "Feedback", "Inertia", "WetOut", "DryOut"}},
  };
  for (const TXmlCase& c : xml) {
    SCOPED_TRACE(c.mFile);
    const std::string path = WrittenXml(*c.mDevice, c.mFile);
    // Each name is checked against the element that directly follows it, which pins the order and
    // leaves no room for an extra element in between. Writing the bound as i + 1 < size also keeps
    // an empty list from wrapping the unsigned count.
    for (std::size_t i = 0; i + 1 < c.mElements.size(); ++i) {
      // Elements carry member names, not display names: "Wet Mix" is saved as WetOut.
      EXPECT_EQ(XmlValue(path, std::string("name(/*/") + c.mElements[i] + "/following-sibling::*[1])"),
                c.mElements[i + 1]);
    }
    const TPtr<TFilterDevice> copy = RoundTrip(*c.mDevice);
    // Has to be an ASSERT, since the copy is dereferenced on the next line.
    ASSERT_TRUE(copy);
    EXPECT_EQ(SavedXml(*copy), SavedXml(*c.mDevice));
  }
  EXPECT_EQ(XmlValue(WrittenXml(*comb2, "comb2-values.xml"), "string(/*/Transpose/Value)"), "3.5");
  EXPECT_EQ(XmlValue(WrittenXml(*comb, "comb-values.xml"), "string(/*/Frequency/Value)"), "0.625");
}

TEST_F(CombFilterDeviceTest, Comb2DelaysFollowNoteTransposeAndRate) {
  struct TDelayCase {
    float mNote;
    float mTranspose;
    int mRate;
    float mDelay;
    float mTolerance;
  };
  // The expected delay is the rate divided by the pitch, with note 69 at 440 Hz: 44100 / 440 =
  // 100.227. Note 0 with transpose -12 gives 5091.1 samples, about 8.66 Hz, which is the pitch of
  // note 1, so the sum is limited at the low end. At 192000 Hz that pitch would need about 22166
  // samples and stops at 16383, checked with zero tolerance. The note loses its fraction, but
  // transpose keeps it, as the half semitone row shows.
  const TDelayCase cases[] = {
      {48.0f, 0.0f, 44100, 337.12f, 0.01f},  {119.0f, 12.0f, 44100, 2.79f, 0.01f},
      {0.0f, -12.0f, 44100, 5091.1f, 0.5f},  {0.0f, -12.0f, 192000, 16383.0f, 0.0f},
      {48.9f, 0.0f, 44100, 337.12f, 0.01f},  {69.0f, 0.0f, 44100, 100.227f, 0.001f},
      {69.0f, 0.5f, 44100, 100.227f / std::exp2(0.5f / 12.0f), 0.001f},
  };
  for (const TDelayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mNote << " " << c.mTranspose << " " << c.mRate);
    // The document is declared before its DSP device, so it is destroyed after it.
    const TPtr<TComb2Device> comb = NewComb2();
    comb->Note().mValue = c.mNote;
    comb->Transpose().mValue = c.mTranspose;
    const TPtr<TComb2DspDevice> dsp = CreateDspAs<TComb2DspDevice>(*comb);
    dsp->ChangeSampleRate(c.mRate);
    EXPECT_EQ(dsp->Note(), static_cast<int>(c.mNote));
    EXPECT_NEAR(dsp->DelayRamp().mTarget, c.mDelay, c.mTolerance);
    // A new device glides there from no delay, no feedback and full comb.
    EXPECT_EQ(dsp->DelayRamp().mCurrent, 0.0f);
    EXPECT_EQ(dsp->FeedbackRamp().mCurrent, 0.0f);
    EXPECT_EQ(dsp->MixRamp().mCurrent, 1.0f);
    // The default feedback of 0.75 is scaled by 0.99, giving 0.7425, which keeps the loop gain
    // below 1 even at full feedback.
    EXPECT_FLOAT_EQ(dsp->FeedbackRamp().mTarget, 0.99f * 0.75f);
    EXPECT_EQ(dsp->MixRamp().mTarget, 0.5f);
  }
  // The same rate again leaves the glide alone; a new rate moves the target.
  const TPtr<TComb2Device> comb = NewComb2();
  const TPtr<TComb2DspDevice> dsp = CreateDspAs<TComb2DspDevice>(*comb);
  // A short block leaves the glide partway, so an unwanted restart or jump would change the
  // current value compared below.
  TKitStereo block = FixtureBlock(64);
  Process(*dsp, block);
  const float current = dsp->DelayRamp().mCurrent;
  dsp->ChangeSampleRate(dsp->SampleRate());
  EXPECT_EQ(dsp->DelayRamp().mCurrent, current);
  EXPECT_NEAR(dsp->DelayRamp().mTarget, 337.12f, 0.01f);
  dsp->ChangeSampleRate(88200);
  // Twice the rate needs twice the samples for the same pitch: 2 x 337.12 = 674.24.
  EXPECT_NEAR(dsp->DelayRamp().mTarget, 674.24f, 0.02f);
  // Feedback is limited by its scale.
  SetAudioValue(comb->Feedback(), -1.0f);
  EXPECT_FLOAT_EQ(dsp->FeedbackRamp().mTarget, -0.99f);
}

TEST_F(CombFilterDeviceTest, Comb2MixesInputAndCombAndRingsAtTheNote) {
  // Dry/Wet 0 returns the input exactly while the comb runs; 1 only the comb.
  for (const float mix : {0.0f, 1.0f}) {
    SCOPED_TRACE(mix);
    const TPtr<TComb2Device> comb = NewComb2();
    comb->DryWet().mValue = mix;
    const TPtr<TComb2DspDevice> dsp = CreateDspAs<TComb2DspDevice>(*comb);
    // Without the snap the mix would start at 1 and glide, and the exact comparison with the input
    // at Dry/Wet 0 would fail.
    dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
    const TKitStereo input = FixtureBlock(2048);
    TKitStereo block = input;
    Process(*dsp, block);
    if (mix == 0.0f) {
      EXPECT_EQ(block.mLeft, input.mLeft);
      EXPECT_EQ(block.mRight, input.mRight);
      // The output alone cannot show that the comb ran, as it equals the input; the ring's sum
      // can.
      EXPECT_NE(dsp->Ring().LeftSum(), 0.0f);
    } else {
      // Until the interpolation reaches the first input frame, 337.12 frames on, the comb
      // output is the silent line.
      for (int i = 0; i < 336; ++i) {
        ASSERT_EQ(block.mLeft[static_cast<std::size_t>(i)], 0.0f) << i;
      }
      EXPECT_NE(block.mLeft[400], 0.0f);
    }
  }
  // Note 69 (440 Hz) at full wet: an impulse comes back after 100.2 samples.
  const TPtr<TComb2Device> comb = NewComb2();
  comb->Note().mValue = 69.0f;
  comb->DryWet().mValue = 1.0f;
  const TPtr<TComb2DspDevice> dsp = CreateDspAs<TComb2DspDevice>(*comb);
  // The delay of 100.227 lies between frames 100 and 101, nearer to 100. A window of 150 frames
  // ends before the second echo at about 200.
  EXPECT_EQ(ImpulsePeak(*dsp, 150), 100);
}

TEST_F(CombFilterDeviceTest, LegacyCombDelaysAndFeedbackGain) {
  // These delays are 44100 / 11025 Hz and 44100 / 20 Hz, the two ends of the frequency range.
  // Position 0.2 is about 188 Hz, far below a fifth of the range, so the curve is not linear.
  EXPECT_FLOAT_EQ(TCombDspDevice::DelayForFrequency(1.0f, 44100), 4.0f);
  EXPECT_FLOAT_EQ(TCombDspDevice::DelayForFrequency(0.0f, 44100), 2205.0f);
  EXPECT_NEAR(TCombDspDevice::DelayForFrequency(0.2f, 44100), 234.5f, 0.1f);
  // The rate here is 327760, which at 20 Hz would need 16388 samples, five more than the longest
  // delay.
  EXPECT_EQ(TCombDspDevice::DelayForFrequency(0.0f, 20 * 16383 + 100), 16383.0f);
  // Automation beyond the range is limited before the curve.
  EXPECT_EQ(TCombDspDevice::DelayForFrequency(1.7f, 44100), 4.0f);
  EXPECT_EQ(TCombDspDevice::DelayForFrequency(-0.5f, 44100), 2205.0f);

  // The defaults: only the delayed, fed-back signal; an impulse returns at 234.5 samples, and
  // again damped by 0.92 x 0.75 x (0.78 + 0.22 x (1 - 0.04)).
  {
    const TPtr<TCombDevice> comb = NewComb();
    const TPtr<TCombDspDevice> dsp = CreateDspAs<TCombDspDevice>(*comb);
    // The legacy ramps start at their targets, but the previous delay is stored block by block, so
    // a silent block brings it to the delay checked next.
    TKitStereo settle(4096, 0.0f, 0.0f);
    Process(*dsp, settle);
    EXPECT_FLOAT_EQ(dsp->PreviousDelay(), TCombDspDevice::DelayForFrequency(0.2f, 44100));
    TKitStereo block(1024, 0.0f, 0.0f);
    block.mLeft[0] = 10000.0f;
    Process(*dsp, block);
    for (int i = 0; i < 232; ++i) {
      ASSERT_EQ(block.mLeft[static_cast<std::size_t>(i)], 0.0f) << i;
    }
    // A fractional delay spreads each echo over neighbouring frames, so whole echoes are summed
    // instead of comparing peaks. Echoes fall near 234.5, 469 and 703.5: splitting at 300 and
    // stopping at 600 puts exactly one in each sum.
    float first = 0.0f;
    float second = 0.0f;
    for (int i = 0; i < 300; ++i) {
      first += block.mLeft[static_cast<std::size_t>(i)];
    }
    for (int i = 300; i < 600; ++i) {
      second += block.mLeft[static_cast<std::size_t>(i)];
    }
    // The read position's float precision near the ring's end (ulp 1/512) leaves a trace.
    EXPECT_NEAR(first, 10000.0f, 50.0f);
    // Worked out, 0.69 x 0.9912 is about 0.684. The 0.04 is the frequency position 0.2 squared.
    EXPECT_NEAR(second / first, 0.92f * 0.75f * (0.78f + 0.22f * (1.0f - 0.04f)), 1e-4f);
    // Only the left channel was fed, so any sound on the right would mean the two lines are mixed.
    EXPECT_EQ(block.mRight, std::vector<float>(1024, 0.0f));
  }
  // Feedback -1: the gain never exceeds 0.92 in magnitude; at frequency 0 it is -0.92.
  for (const float frequency : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(frequency);
    const TPtr<TCombDevice> comb = NewComb();
    comb->Frequency().mValue = frequency;
    comb->Feedback().mValue = -1.0f;
    const TPtr<TCombDspDevice> dsp = CreateDspAs<TCombDspDevice>(*comb);
    EXPECT_FLOAT_EQ(dsp->FeedbackRamp().mTarget, -0.92f);
    const int delay = static_cast<int>(TCombDspDevice::DelayForFrequency(frequency, 44100));
    // The gain below is read from single samples, which works only if the delay is a whole number
    // and the second echo fits well inside the block. Positions 0 and 1 qualify with delays of
    // 2205 and 4; a fractional delay is skipped.
    if (delay * 3 > 8000 || std::fabs(TCombDspDevice::DelayForFrequency(frequency, 44100) - delay) > 0.0f) {
      continue;
    }
    TKitStereo settle(8192, 0.0f, 0.0f);
    Process(*dsp, settle);
    TKitStereo block(8192, 0.0f, 0.0f);
    block.mLeft[0] = 10000.0f;
    Process(*dsp, block);
    // The first echo arrives after one delay and the second after two, so their ratio is one pass
    // through the feedback path. At position 1 it is -0.92 x 0.78 = -0.7176, and at position 0 the
    // damping factor is 1.
    const float gain = block.mLeft[static_cast<std::size_t>(2 * delay)] / block.mLeft[static_cast<std::size_t>(delay)];
    EXPECT_NEAR(gain, -0.92f * (0.78f + 0.22f * (1.0f - frequency * frequency)), 1e-5f);
    EXPECT_LE(std::fabs(gain), 0.92f + 1e-6f);
  }
}

TEST_F(CombFilterDeviceTest, LegacyCombGlidesWetAndDryAtAFixedSpeedAndResetsItsLines) {
  const TPtr<TCombDevice> comb = NewComb();
  comb->Inertia().mValue = 1.0f / 16384.0f;
  const TPtr<TCombDspDevice> dsp = CreateDspAs<TCombDspDevice>(*comb);
  // Inertia drives only the frequency and feedback ramps; wet and dry keep their own 1/256
  // whatever its setting.
  EXPECT_NEAR(dsp->FrequencyRamp().mCoefficient, 0.000061f, 1e-6f);
  EXPECT_EQ(dsp->FrequencyRamp().mCoefficient, dsp->FeedbackRamp().mCoefficient);
  EXPECT_EQ(dsp->WetRamp().mCoefficient, 1.0f / 256.0f);
  EXPECT_EQ(dsp->DryRamp().mCoefficient, 1.0f / 256.0f);
  // The curve bends between its ends: an inertia of 0.01 gives about 0.0027, while the maximum of
  // 1/64 is returned unchanged.
  EXPECT_NEAR(CombInertiaCoefficient(0.01f), 0.00268f, 1e-5f);
  EXPECT_EQ(CombInertiaCoefficient(1.0f / 64.0f), 0.015625f);
  // Set at once on construction; glides afterwards.
  EXPECT_EQ(dsp->FrequencyRamp().mCurrent, 0.2f);
  EXPECT_EQ(dsp->WetRamp().mCurrent, 1.0f);
  SetAudioValue(comb->DryOut(), 1.0f);
  SetAudioValue(comb->Frequency(), 0.6f);
  // A change moves only the target; the current value waits for the next processed frames.
  EXPECT_EQ(dsp->DryRamp().mCurrent, 0.0f);
  TKitStereo block = FixtureBlock(256);
  // With a coefficient near 0.000061, the frequency covers about 1.6 percent of the way from 0.2
  // to 0.6 in this block and ends near 0.206, while dry gets to about 0.63.
  Process(*dsp, block);
  // 256 steps of 1/256 cover 1 - 1/e of the dry glide; the slow frequency barely moves.
  EXPECT_NEAR(dsp->DryRamp().mCurrent, 1.0f - std::pow(1.0f - 1.0f / 256.0f, 256.0f), 1e-4f);
  EXPECT_TRUE(dsp->IsRamping());
  const float frequency = dsp->FrequencyRamp().mCurrent;
  const float previous = dsp->PreviousDelay();
  EXPECT_GT(frequency, 0.2f);
  EXPECT_LT(frequency, 0.21f);
  // The block leaves behind the delay for the frequency its ramp has reached, from which the next
  // block glides on.
  EXPECT_FLOAT_EQ(previous, TCombDspDevice::DelayForFrequency(frequency, 44100));

  // Reset in the glide: lines and write position restart, ramps and the previous delay stay.
  EXPECT_NE(dsp->Ring().WritePosition(), 0);
  dsp->Reset();
  EXPECT_EQ(dsp->Ring().WritePosition(), 0);
  EXPECT_EQ(dsp->FrequencyRamp().mCurrent, frequency);
  EXPECT_EQ(dsp->PreviousDelay(), previous);
  comb->WetOut().mValue = 0.0f;
  SetAudioValue(comb->WetOut(), 0.0f);
  TKitStereo silent(64, 0.0f, 0.0f);
  // After 64 frames the wet gain has only fallen to about 0.78, so audio left in the lines would
  // still be heard. Exact silence therefore shows that Reset emptied them.
  Process(*dsp, silent);
  EXPECT_EQ(silent.mLeft, std::vector<float>(64, 0.0f));

  // A block of 0 frames stores the block delay and leaves the block sums (the keep-awake
  // decision) alone.
  TKitStereo loud(64, 3000.0f, 3000.0f);
  Process(*dsp, loud);
  ASSERT_TRUE(dsp->Ring().SumsRing());
  dsp->Process(nullptr, nullptr, 0);
  // With no frames to process, the stored delay is the one for the ramp's target, not for its
  // current value as after the block above.
  EXPECT_EQ(dsp->PreviousDelay(), TCombDspDevice::DelayForFrequency(dsp->FrequencyRamp().mTarget, 44100));
  EXPECT_TRUE(dsp->Ring().SumsRing());
}

TEST_F(CombFilterDeviceTest, BlockSumsKeepTheCombAwakeAndIdleStepsStopWhenSettled) {
  // Single large samples whose sums stay within +-2.5 do not keep the device awake; a sum
  // beyond does. Limits included do not count.
  struct TSumCase {
    std::vector<float> mLeft;
    bool mRings;
  };
  // The first row ends at exactly 2.5 despite its large samples and counts as quiet, while 2.0 +
  // 0.6 = 2.6 rings although neither sample alone passes the limit.
  const TSumCase cases[] = {
      {{1000.0f, -1000.0f, 2.5f}, false},
      {{-2.5f}, false},
      {{2.0f, 0.6f}, true},
      {{-3.0f}, true},
  };
  for (const bool second : {false, true}) {
    for (const TSumCase& c : cases) {
      SCOPED_TRACE(testing::Message() << second << " " << c.mLeft.size() << " " << c.mLeft.back());
      TCombRing ring;
      ring.ClearSums();
      for (const float value : c.mLeft) {
        ring.AddToSums(value, 0.0f);
      }
      EXPECT_EQ(ring.SumsRing(), c.mRings);
    }
  }
  // Through a device: a settled Comb Filter 2 at Dry/Wet 0 whose comb output sums to 0.
  {
    const TPtr<TComb2Device> comb = NewComb2();
    const TPtr<TComb2DspDevice> dsp = CreateDspAs<TComb2DspDevice>(*comb);
    dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
    TKitStereo block(256, 0.0f, 0.0f);
    // The two samples cancel in the sum, and the block ends before the 337.12 frame delay would
    // bring them back.
    block.mLeft[0] = 2000.0f;
    block.mLeft[1] = -2000.0f;
    Process(*dsp, block);
    EXPECT_FALSE(dsp->Ring().SumsRing());
    TKitStereo loud(512, 2000.0f, 0.0f);
    Process(*dsp, loud);
    EXPECT_TRUE(dsp->Ring().SumsRing());
  }
  // AdvanceIdle steps frequency and feedback together and stops once neither moves.
  const TPtr<TCombDevice> comb = NewComb();
  const TPtr<TCombDspDevice> dsp = CreateDspAs<TCombDspDevice>(*comb);
  SetAudioValue(comb->Frequency(), 0.8f);
  SetAudioValue(comb->Feedback(), 0.1f);
  SetAudioValue(comb->DryOut(), 1.0f);
  // These are copies, advanced by hand as the reference, so the device's own ramps stay untouched
  // until AdvanceIdle runs.
  TRampable<float> frequency = dsp->FrequencyRamp();
  TRampable<float> feedback = dsp->FeedbackRamp();
  dsp->AdvanceIdle(nullptr, nullptr, 10);
  for (int i = 0; i < 10; ++i) {
    frequency.Advance();
    feedback.Advance();
  }
  EXPECT_EQ(dsp->FrequencyRamp().mCurrent, frequency.mCurrent);
  EXPECT_EQ(dsp->FeedbackRamp().mCurrent, feedback.mCurrent);
  // Dry still has a target of 1 but does not move in idle steps.
  EXPECT_EQ(dsp->DryRamp().mCurrent, 0.0f);
  dsp->AdvanceIdle(nullptr, nullptr, 1000000);
  // IsRamping is false although dry has not reached its target, so a pending wet or dry change
  // alone does not count as ramping here.
  EXPECT_FALSE(dsp->IsRamping());
  EXPECT_EQ(dsp->DryRamp().mCurrent, 0.0f);
  // Comb Filter 2 the same, the mix left alone.
  const TPtr<TComb2Device> comb2 = NewComb2();
  const TPtr<TComb2DspDevice> dsp2 = CreateDspAs<TComb2DspDevice>(*comb2);
  EXPECT_TRUE(dsp2->IsRamping());
  dsp2->AdvanceIdle(nullptr, nullptr, 1000000);
  EXPECT_FALSE(dsp2->IsRamping());
  // The mix is still at its start value of 1 with a target of 0.5, and it too is left out of
  // IsRamping.
  EXPECT_EQ(dsp2->MixRamp().mCurrent, 1.0f);
  EXPECT_NEAR(dsp2->DelayRamp().mCurrent, 337.12f, 0.01f);
}

TEST_F(CombFilterDeviceTest, AnOldHertzFrequencyPlaysTheSameComb) {
  // Old songs stored 32 .. 11037 Hz; the load converts to the position of the same comb.
  struct TUpgradeCase {
    const char16_t* mHertz;
    float mComb;
  };
  // The stored number lies 12 above the frequency of the comb it played: 1132 stands for 1120 Hz,
  // a delay of 39.375 samples at 44100 Hz.
  const TUpgradeCase cases[] = {{u"11037", 11025.0f}, {u"32", 20.0f}, {u"1132", 1120.0f}, {u"5032", 5020.0f}};
  for (const TUpgradeCase& c : cases) {
    TString position;
    // The conversion works on text and returns text, so the result is parsed before it can be set
    // as a parameter value.
    CombFrequencyToNormalized(position, TString(c.mHertz));
    float value = 0.0f;
    ASSERT_TRUE(StringToFloat(value, position));
    SCOPED_TRACE(value);
    const TPtr<TCombDevice> comb = NewComb();
    comb->Frequency().mValue = value;
    const TPtr<TCombDspDevice> dsp = CreateDspAs<TCombDspDevice>(*comb);
    // The tolerance is relative, 0.2 percent of the delay, because the cases run from 4 to 2205
    // samples.
    EXPECT_NEAR(TCombDspDevice::DelayForFrequency(dsp->FrequencyRamp().mTarget, 44100), 44100.0f / c.mComb,
                44100.0f / c.mComb * 2e-3f);
  }
}

TEST_F(CombFilterDeviceTest, ProcessingAllocatesNothingGlidingOrSettled) {
  for (const bool gliding : {true, false}) {
    SCOPED_TRACE(gliding);
    const TPtr<TCombDevice> comb = NewComb();
    const TPtr<TComb2Device> comb2 = NewComb2();
    const TPtr<TCombDspDevice> dsp = CreateDspAs<TCombDspDevice>(*comb);
    const TPtr<TComb2DspDevice> dsp2 = CreateDspAs<TComb2DspDevice>(*comb2);
    if (gliding) {
      SetAudioValue(comb->Frequency(), 0.9f);
      SetAudioValue(comb->WetOut(), 0.3f);
    } else {
      // Only Comb Filter 2 needs snapping to count as settled; the legacy comb has been at its
      // targets since construction.
      dsp2->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
    }
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    EXPECT_EQ(ProcessingAllocations(*dsp2, 256), 0);
    // Checked after the measured processing, so this also shows that the gliding case was still
    // gliding at its end and the settled one stayed settled.
    EXPECT_EQ(dsp->IsRamping(), gliding);
    EXPECT_EQ(dsp2->IsRamping(), gliding);
    EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
    EXPECT_EQ(dsp2->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
    EXPECT_EQ(dsp->LatencyInSamples(), 0);
  }
}

TEST_F(CombFilterDeviceTest, ChainRunsAreBitIdenticalForAnySlaveCount) {
  TKitChainSetup comb2;
  comb2.mTypeName = "Comb2Device";
  comb2.mConfigure = [](TFilterDevice& device) {
    auto& comb = static_cast<TComb2Device&>(device);
    comb.Note().mValue = 57.0f;
    comb.Feedback().mValue = 0.9f;
  };
  // Note 57 is 220 Hz, about 200.5 samples at 44100 Hz; raising it by 4.5 semitones shortens the
  // delay to about 154.6, so this edit starts a glide.
  comb2.mEdits = {{3, [](TFilterDevice& device) { static_cast<TComb2Device&>(device).Transpose().mValue = 4.5f; }}};
  // The result must not be empty, or the comparison between runs would have had nothing to
  // compare.
  EXPECT_FALSE(ExpectChainRunsAlike(comb2, "comb2-filter").empty());

  TKitChainSetup comb;
  comb.mTypeName = "CombDevice";
  comb.mConfigure = [](TFilterDevice& device) {
    auto& legacy = static_cast<TCombDevice&>(device);
    legacy.DryOut().mValue = 0.5f;
    legacy.Feedback().mValue = -0.8f;
  };
  // This edit moves the frequency, so the legacy comb's per-block delay glide is part of the
  // comparison, with negative feedback and a dry share mixed in.
  comb.mEdits = {{3, [](TFilterDevice& device) { static_cast<TCombDevice&>(device).Frequency().mValue = 0.5f; }}};
  EXPECT_FALSE(ExpectChainRunsAlike(comb, "comb-filter").empty());
}

}  // namespace
