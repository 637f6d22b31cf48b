// The legacy "RingMod": the frequency table and its converter, the amount's mix, the
// waveforms, the right oscillator's phase, the ramps' speeds and their start, and its run
// through chains.

#include "devices/modulation/RingModDspDevice.h"
#include "dsp/converters/RingModCutoffConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingModDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Tests the legacy RingMod model, its frequency converter and its table-driven DSP device. A test
// writes mValue on the model, creates the DSP from it and checks the output or the state of its
// ramps and oscillators; later changes go through SetAudio, which reaches the live DSP. This
// device starts with its ramps already on the model's values, so settings written before creation
// hold from the first frame and no snap is needed. Changes made afterwards glide.
class RingModDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TRingModDevice> NewRingMod() { return CreateAs<TRingModDevice>("RingModDevice"); }
  // Changes a parameter as the audio thread would. The role is held only for this call, so a test
  // can go on with Process or with model writes right after it.
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
};

TEST_F(RingModDeviceTest, FrequenciesComeFromTheTableAndTheConverterShowsThem) {
  struct TFrequencyCase {
    float mValue;
    double mHz;
    const char* mShown;
  };
  // The shown text loses decimals as the number grows: two at 154.82, one at 1853.2, none at
  // 22050. For the default the two columns differ on purpose: the table has no entry at exactly
  // 440 Hz and plays 439.90, while the converter shows 440.00.
  const TFrequencyCase cases[] = {
      {0.0f, 0.1, "0.10 Hz"},
      {0.25f, 12.01, "12.01 Hz"},
      {0.5f, 154.8, "154.82 Hz"},
      {0.75f, 1853.0, "1853.2 Hz"},
      {1.0f, 22050.0, "22050 Hz"},
      {TRingModDevice::kDefaultFrequency, 439.90, "440.00 Hz"},
  };
  const TRingModCutoffConverter converter;
  const TRange<float> range(0.0f, 1.0f);
  for (const TFrequencyCase& c : cases) {
    SCOPED_TRACE(c.mValue);
    // The tolerance is relative, 0.2 percent: 0.88 Hz at 440 Hz but only 0.0002 Hz at the bottom.
    // It cannot tell 439.90 from 440.00, which is why the default's table entry is checked exactly
    // further down.
    EXPECT_NEAR(TRingModDspDevice::FrequencyOfValue(c.mValue), c.mHz, c.mHz * 0.002);
    EXPECT_EQ(converter.ValueToString(c.mValue, range).ToStdString(TString::kEncodingUtf8), c.mShown);
  }
  // The default plays table entry 1239.
  EXPECT_EQ(TRingModDspDevice::FrequencyOfValue(TRingModDevice::kDefaultFrequency),
            TRingModDspDevice::FrequencyTable()[1239] * 22050.0);
  // A typed frequency reads back onto the scale; 0 Hz and below are its bottom.
  float value = -1.0f;
  // Starts from -1, a value off the scale, so a converter that reports success without writing a
  // result is caught by the next check.
  ASSERT_TRUE(converter.StringToValue(value, TString(u"440"), range));
  EXPECT_NEAR(value, TRingModDevice::kDefaultFrequency, 1e-5);
  ASSERT_TRUE(converter.StringToValue(value, TString(u"0"), range));
  EXPECT_EQ(value, 0.0f);
  EXPECT_FALSE(converter.StringToValue(value, TString(u"loud"), range));
  // Values off the scale keep to the table's ends.
  EXPECT_EQ(TRingModDspDevice::FrequencyOfValue(7.0f), 22050.0);
  // NaN compares false with every bound, so an ordinary range check can let it through to the
  // table index; it has to land on the bottom entry.
  EXPECT_EQ(TRingModDspDevice::FrequencyOfValue(std::nanf("")), 0.1);
}

TEST_F(RingModDeviceTest, TheAmountMixesTheModulatedInputWithTheDryOne) {
  const TPtr<TRingModDevice> ringMod = NewRingMod();
  ringMod->Amount().mValue = 0.0f;
  // The amount is already 0 when the DSP is made, so its ramp rests there and the block can be
  // compared for equality from frame 0.
  const TPtr<TRingModDspDevice> dsp = CreateDspAs<TRingModDspDevice>(*ringMod);
  TKitStereo block = FixtureBlock(256);
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_EQ(block.mLeft, input.mLeft);
  EXPECT_EQ(block.mRight, input.mRight);

  // Full amount with the square at 22050 Hz: 512 table steps a frame, the polarity flips every
  // frame.
  const TPtr<TRingModDevice> square = NewRingMod();
  square->OscillatorType().mValue = 4.0f;
  square->Frequency().mValue = 1.0f;
  square->Amount().mValue = 1.0f;
  square->Phase().mValue = 0.0f;
  const TPtr<TRingModDspDevice> squareDsp = CreateDspAs<TRingModDspDevice>(*square);
  // Opposite signs on the two channels show that each output comes from its own input, although
  // both oscillators run in step at phase 0.
  TKitStereo constant(8, 1000.0f, -1000.0f);
  Process(*squareDsp, constant);
  EXPECT_EQ(squareDsp->LeftOscillator().mIncrement, 512.0);
  for (int i = 0; i < 8; ++i) {
    // The table position alternates between 0 and 512, the two halves of the 1024 steps: even
    // frames keep the sign and odd frames turn it.
    const float sign = i % 2 == 0 ? 1.0f : -1.0f;
    EXPECT_EQ(constant.mLeft[static_cast<std::size_t>(i)], 1000.0f * sign) << i;
    EXPECT_EQ(constant.mRight[static_cast<std::size_t>(i)], -1000.0f * sign) << i;
  }
}

TEST_F(RingModDeviceTest, ThePhaseLeadsTheRightOscillatorAndWaveformsKeepThePosition) {
  const TPtr<TRingModDevice> ringMod = NewRingMod();
  ringMod->Phase().mValue = 90.0f;
  ringMod->Amount().mValue = 1.0f;
  const TPtr<TRingModDspDevice> dsp = CreateDspAs<TRingModDspDevice>(*ringMod);
  TKitStereo ones(300, 1.0f, 1.0f);
  Process(*dsp, ones);
  // A quarter period of the sine: 256 of the table's 1024 steps.
  EXPECT_EQ(dsp->RightOscillator().mPhaseOffset, 256.0);
  EXPECT_EQ(dsp->LeftOscillator().mPhaseOffset, 0.0);
  // At frame 0 the left sine stands at its zero and the right one, a quarter period ahead, at its
  // peak.
  EXPECT_NEAR(ones.mRight[0], 1.0f, 1e-6);
  EXPECT_NEAR(ones.mLeft[0], 0.0f, 1e-6);
  const double position = dsp->LeftOscillator().mPosition;
  SetAudio(ringMod->OscillatorType(), 2.0f);
  EXPECT_EQ(dsp->Waveform(), 2);
  // The tables lie one after another in a single array, so waveform n starts at n *
  // kWaveTableLength. A change only moves this pointer and leaves the position alone.
  EXPECT_EQ(dsp->LeftOscillator().mTable, WaveTables() + 2 * kWaveTableLength);
  EXPECT_EQ(dsp->LeftOscillator().mPosition, position);
  // Numbers outside 0 to 4 stop at the nearest waveform; without that limit, 11 would point far
  // behind the last table.
  SetAudio(ringMod->OscillatorType(), 11.0f);
  EXPECT_EQ(dsp->Waveform(), 4);
  SetAudio(ringMod->OscillatorType(), -3.0f);
  EXPECT_EQ(dsp->Waveform(), 0);
}

TEST_F(RingModDeviceTest, ANewDevicePlaysAtOnceAndLaterChangesGlideAtTheInertiasSpeed) {
  const TPtr<TRingModDevice> ringMod = NewRingMod();
  const TPtr<TRingModDspDevice> dsp = CreateDspAs<TRingModDspDevice>(*ringMod);
  // Unlike RingMod 2, which glides up from 0 Hz, this device has its ramps on the model's values
  // as soon as it is created.
  EXPECT_EQ(dsp->FrequencyRamp().mCurrent, TRingModDevice::kDefaultFrequency);
  EXPECT_EQ(dsp->AmountRamp().mCurrent, 0.75f);
  EXPECT_EQ(dsp->PhaseRamp().mCurrent, 45.0f);
  EXPECT_FALSE(dsp->IsRamping());
  // At the largest inertia the phase ramp moves twice as fast.
  EXPECT_EQ(dsp->FrequencyRamp().mCoefficient, 0.015625f);
  EXPECT_EQ(dsp->PhaseRamp().mCoefficient, 0.03125f);
  // Below the largest setting the coefficient falls faster than the parameter: 0.0078125 gives
  // only about 0.00104. At the smallest setting the two are equal.
  EXPECT_NEAR(TRingModDspDevice::InertiaCoefficient(0.0078125f), 0.0010376f, 1e-7);
  EXPECT_EQ(TRingModDspDevice::InertiaCoefficient(TRingModDevice::kMinimumInertia), TRingModDevice::kMinimumInertia);

  SetAudio(ringMod->Frequency(), 0.2f);
  SetAudio(ringMod->Phase(), 0.0f);
  EXPECT_TRUE(dsp->IsRamping());
  TKitStereo block(64, 0.0f, 0.0f);
  Process(*dsp, block);
  // The ramps use different units, degrees and a 0 to 1 scale, so the check compares the share of
  // the way each has covered. If a frame covers the coefficient's part of what remains, 64 frames
  // give about 0.87 for the phase and 0.63 for the frequency.
  const float frequencyMoved = TRingModDevice::kDefaultFrequency - dsp->FrequencyRamp().mCurrent;
  const float phaseMoved = 45.0f - dsp->PhaseRamp().mCurrent;
  EXPECT_GT(phaseMoved / 45.0f, frequencyMoved / (TRingModDevice::kDefaultFrequency - 0.2f));
  // Asleep the ramps go on and the oscillators stand.
  const double position = dsp->LeftOscillator().mPosition;
  const float before = dsp->FrequencyRamp().mCurrent;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Idle frames need no buffers here, since only the ramps advance.
    dsp->AdvanceIdle(nullptr, nullptr, 64);
  }
  EXPECT_LT(dsp->FrequencyRamp().mCurrent, before);
  EXPECT_EQ(dsp->LeftOscillator().mPosition, position);
  // Playback start snaps the ramps.
  dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart);
  EXPECT_FALSE(dsp->IsRamping());
}

TEST_F(RingModDeviceTest, TheDocumentSavesItsFiveParameters) {
  const TPtr<TRingModDevice> ringMod = NewRingMod();
  EXPECT_EQ(ringMod->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "RingModDevice");
  // One more than frequency, amount, phase, inertia and waveform, the five parameters used in this
  // file.
  EXPECT_EQ(ringMod->ParameterCount(), 6);
  EXPECT_EQ(ringMod->OscillatorType().AudioValueString(), TString(u"Sine"));
  // Waveform numbers are not shared between the two ring modulators: 3 is the sawtooth here but
  // the square in RingMod 2.
  ringMod->OscillatorType().mValue = 3.0f;
  EXPECT_EQ(ringMod->OscillatorType().AudioValueString(), TString(u"Sawtooth"));
  EXPECT_EQ(ringMod->Frequency().AudioValueString(), TString(u"440.00 Hz"));
  EXPECT_EQ(ringMod->Inertia().AudioValueString(), TString(u"Instant"));
  const std::string path = WrittenXml(*ringMod, "ringmod.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/OscillatorType/Value)"), "3");
  // A count of exactly 1 catches a member that is left out as well as one that is written twice.
  for (const char* element : {"Frequency", "Amount", "Phase", "Inertia"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + "/Value)"), "1") << element;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*ringMod);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*ringMod));
}

TEST_F(RingModDeviceTest, ProcessingAllocatesNothingAndChainsRenderAlikeWithAnySlaveCount) {
  const TPtr<TRingModDevice> ringMod = NewRingMod();
  const TPtr<TRingModDspDevice> dsp = CreateDspAs<TRingModDspDevice>(*ringMod);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);

  TKitChainSetup setup;
  setup.mTypeName = "RingModDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    static_cast<TRingModDevice&>(device).OscillatorType().mValue = 1.0f;
  };
  // Each edit moves a parameter that feeds a ramp or sets its speed, so the chain is also rendered
  // while values glide.
  setup.mEdits = {
      {2, [](TFilterDevice& device) { static_cast<TRingModDevice&>(device).Frequency().mValue = 0.8f; }},
      {3, [](TFilterDevice& device) { static_cast<TRingModDevice&>(device).Inertia().mValue = 0.001f; }},
      {8, [](TFilterDevice& device) { static_cast<TRingModDevice&>(device).Phase().mValue = 170.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "RingMod");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
