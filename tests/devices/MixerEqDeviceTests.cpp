// The "Mixer EQ": its parameters and saved members, its input modes, ramps and band switches
// on the audio side, its band responses against SciPy's designs, and its run through chains
// with any slave count.

#include "devices/eq/MixerEqDspDevice.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/MixerEqDevice.h"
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

class MixerEqDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TMixerEqDevice> NewMixerEq() { return CreateAs<TMixerEqDevice>("MixerEqDevice"); }
  // Values set on the document before this call are the DSP device's starting point and count as
  // settled. To get a glide, a test changes a value with SetAudioValue after the device exists.
  static TPtr<TMixerEqDspDevice> NewMixerEqDsp(TMixerEqDevice& eq) { return CreateDspAs<TMixerEqDspDevice>(eq); }
  // A change on the audio side, as the engine delivers it between blocks: the band glides.
  static void SetAudioValue(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // The fixture signal of track 0, `frames` long.
  static TKitStereo Signal(int frames, int64_t start = 0) {
    TKitStereo block(frames, 0.0f, 0.0f);
    // The start offset lets a test continue the signal across blocks: Signal(512, 20000) follows
    // on from Signal(20000) without a jump.
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(0, 0, start + i);
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(0, 1, start + i);
    }
    return block;
  }
  static std::string Text(const TFilterDeviceParameter& parameter, float value) {
    return parameter.ValueConverter()->ValueToString(value, parameter.ValueRange()).ToStdString(TString::kEncodingUtf8);
  }
};

TEST_F(MixerEqDeviceTest, ParametersShowTheirValuesAndStep) {
  const TPtr<TMixerEqDevice> eq = NewMixerEq();
  ASSERT_EQ(eq->ParameterCount(), 6);
  EXPECT_EQ(eq->ParameterAt(0), eq->IsActiveParameter());
  struct TParameterCase {
    TFilterDeviceParameter* mParameter;
    const char* mName;
    float mMinimum;
    float mMaximum;
    float mDefault;
    TFilterDeviceParameter::TVisualizationMode mVisualization;
    float mSmallStep;
    float mLargeStep;
  };
  // The middle frequency is stored from 0 to 1, yet its steps are 10 and 100: they suit the Hz
  // scale of its text and not the stored range.
  const TParameterCase cases[] = {
      {&eq->LowGain(), "Low Gain", -18.0f, 18.0f, 0.0f, TFilterDeviceParameter::kMixerAndDevice, 0.1f, 1.0f},
      {&eq->MidGain(), "Mid Gain", -18.0f, 18.0f, 0.0f, TFilterDeviceParameter::kMixerAndDevice, 0.1f, 1.0f},
      {&eq->MidFreq(), "Mid Freq.", 0.0f, 1.0f, 0.6f, TFilterDeviceParameter::kDeviceOnly, 10.0f, 100.0f},
      {&eq->MidQ(), "Mid Q", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kDeviceOnly, 0.01f, 0.1f},
      {&eq->HiGain(), "Hi Gain", -18.0f, 18.0f, 0.0f, TFilterDeviceParameter::kMixerAndDevice, 0.1f, 1.0f},
  };
  for (int i = 0; i < 5; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    // Index 0 is the active switch, so the five equaliser parameters start at 1.
    EXPECT_EQ(eq->ParameterAt(i + 1), c.mParameter);
    EXPECT_EQ(c.mParameter->DisplayName().Value().ToStdString(TString::kEncodingUtf8), c.mName);
    EXPECT_EQ(c.mParameter->ValueRange().Min(), c.mMinimum);
    EXPECT_EQ(c.mParameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(c.mParameter->DefaultValue(), c.mDefault);
    EXPECT_EQ(c.mParameter->ParameterType(), TFilterDeviceParameter::kRamped);
    EXPECT_EQ(c.mParameter->mVisualization.Value(), c.mVisualization);
    EXPECT_FLOAT_EQ(c.mParameter->ValueConverter()->mSmallStep, c.mSmallStep);
    EXPECT_FLOAT_EQ(c.mParameter->ValueConverter()->mLargeStep, c.mLargeStep);
  }
  EXPECT_EQ(eq->LowGain().Polarity(), TFilterDeviceParameter::kBipolar);
  EXPECT_EQ(eq->MidFreq().Polarity(), TFilterDeviceParameter::kUnipolar);

  struct TTextCase {
    TFilterDeviceParameter* mParameter;
    float mValue;
    const char* mText;
  };
  // The frequency text follows the square of the stored value, 400 + 3000 * v * v: 0.6 gives 400 +
  // 3000 * 0.36 = 1480 Hz.
  const TTextCase texts[] = {
      {&eq->MidFreq(), 0.6f, "1480 Hz"}, {&eq->MidFreq(), 0.0f, "400 Hz"},  {&eq->MidFreq(), 1.0f, "3400 Hz"},
      {&eq->HiGain(), -6.5f, "-6.500 dB"}, {&eq->LowGain(), 18.0f, "18.000 dB"}, {&eq->MidQ(), 0.25f, "0.250"},
  };
  for (const TTextCase& c : texts) {
    EXPECT_EQ(Text(*c.mParameter, c.mValue), c.mText);
  }
  struct TParseCase {
    const char* mText;
    float mValue;
  };
  // Parsing inverts the square: the root of (1480 - 400) / 3000 is 0.6. Input below 400 Hz, even a
  // negative number, is accepted and clamped to 0 instead of being refused, and the unit may be
  // left out.
  const TParseCase typed[] = {{"1480", 0.6f}, {"3400 Hz", 1.0f}, {"400", 0.0f}, {"250", 0.0f}, {"-5", 0.0f}};
  for (const TParseCase& c : typed) {
    SCOPED_TRACE(c.mText);
    // Starts outside the parameter's range, so a converter that returned true without writing a
    // value would be noticed.
    float value = -1.0f;
    ASSERT_TRUE(eq->MidFreq().ValueConverter()->StringToValue(value, TString(c.mText), eq->MidFreq().ValueRange()));
    EXPECT_FLOAT_EQ(value, c.mValue);
  }
}

TEST_F(MixerEqDeviceTest, TheDocumentSavesItsMembersInOrderAndResets) {
  const TPtr<TMixerEqDevice> eq = NewMixerEq();
  EXPECT_EQ(eq->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "MixerEqDevice");
  EXPECT_EQ(eq->DeviceName().ToStdString(TString::kEncodingUtf8), "Mixer EQ");
  // The values set here differ from the defaults, so the XML checks, the round trip and the later
  // reset cannot pass on untouched members.
  eq->mInputMode.SetEnumValue(TMixerEqDevice::kInputRight);
  eq->mMaxVisualizedGain = 12.0f;
  eq->HiGain().mValue = -4.5f;
  eq->MidFreq().mValue = 0.25f;
  const std::string path = WrittenXml(*eq, "mixer-eq.xml");
  struct TXmlCase {
    const char* mXPath;
    const char* mValue;
  };
  // The name checks form a chain in which each element must be the direct next sibling of the one
  // before, from InputMode to HiGain. This pins the order of the saved members, and InputMode
  // itself only has to come somewhere after IsActive.
  const TXmlCase cases[] = {
      {"name(/*)", "MixerEqDevice"},
      {"count(/*/IsActive/following-sibling::InputMode)", "1"},
      {"string(/*/InputMode)", "R"},
      {"name(/*/InputMode/following-sibling::*[1])", "MaxVisualizedGain"},
      {"string(/*/MaxVisualizedGain)", "12"},
      {"name(/*/MaxVisualizedGain/following-sibling::*[1])", "LowGain"},
      {"name(/*/LowGain/following-sibling::*[1])", "MidGain"},
      {"name(/*/MidGain/following-sibling::*[1])", "MidFreq"},
      {"name(/*/MidFreq/following-sibling::*[1])", "MidQ"},
      {"name(/*/MidQ/following-sibling::*[1])", "HiGain"},
      {"string(/*/HiGain/Value)", "-4.5"},
      {"string(/*/MidFreq/Value)", "0.25"},
  };
  for (const TXmlCase& c : cases) {
    EXPECT_EQ(XmlValue(path, c.mXPath), c.mValue) << c.mXPath << "\n" << SavedXml(*eq);
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*eq);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*eq));
  EXPECT_EQ(static_cast<TMixerEqDevice&>(*copy).mInputMode.EnumValue(), TMixerEqDevice::kInputRight);

  // Only the input mode marks the preset modified.
  for (const bool inputMode : {true, false}) {
    SCOPED_TRACE(inputMode);
    // A new recorder in each pass, so the edit made in the first pass cannot leak into the second.
    TModelBangRecorder edits(eq->UserEditObservable());
    // The two assignments have different result types, so both are cast to void to fit into one
    // conditional expression.
    inputMode ? static_cast<void>(eq->mInputMode.SetEnumValue(TMixerEqDevice::kInputLeft))
              : static_cast<void>(eq->mMaxVisualizedGain = 6.0f);
    // The edit notification is looked for only after pumping; for the visualised gain, the empty
    // record then means that none was sent and not that one is still waiting.
    PumpUntilIdle();
    EXPECT_EQ(!edits.TakeCodes().empty(), inputMode);
  }
  // The loop left the mode at left and the visualised gain at 6, so both have to move here, to
  // stereo and 18.
  eq->ResetPropertiesToDefaults();
  EXPECT_EQ(eq->mInputMode.EnumValue(), TMixerEqDevice::kInputStereo);
  EXPECT_EQ(eq->mMaxVisualizedGain.Value(), 18.0f);
  EXPECT_EQ(XmlValue(WrittenXml(*eq, "mixer-eq-reset.xml"), "string(/*/InputMode)"), "L+R");
}

TEST_F(MixerEqDeviceTest, SettledZeroGainsPassEveryModeBitForBit) {
  for (const int mode : {0, 1, 2, 7}) {
    SCOPED_TRACE(mode);
    const TPtr<TMixerEqDevice> eq = NewMixerEq();
    eq->mInputMode.SetValue(mode);
    // Starts at 6 dB so that the band has been working before its gain returns to 0. A device that
    // started at 0 would not show whether filter memory is left over after the glide.
    eq->LowGain().mValue = 6.0f;
    const TPtr<TMixerEqDspDevice> dsp = NewMixerEqDsp(*eq);
    // Mode 7 lies beyond the three named modes and is kept as it is, not clamped; processing then
    // treats it like stereo.
    EXPECT_EQ(dsp->InputMode(), mode);
    // Back to 0 through a glide that has settled.
    SetAudioValue(eq->LowGain(), 0.0f);
    // 20000 frames are enough for the gain to arrive at exactly 0. While it is still gliding the
    // output differs from the input.
    TKitStereo settle = Signal(20000);
    Process(*dsp, settle);
    // Process works in place, so the input is kept for the comparison.
    const TKitStereo input = Signal(512, 20000);
    TKitStereo block = input;
    Process(*dsp, block);
    EXPECT_EQ(block.mLeft, input.mLeft);
    EXPECT_EQ(block.mRight, input.mRight);
  }
}

TEST_F(MixerEqDeviceTest, InputModesChooseTheChannelsAndOtherModesAreStereo) {
  struct TModeCase {
    int mMode;
    bool mLeftEqualised;
    bool mRightEqualised;
  };
  const TModeCase cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, true, true}, {-1, true, true}};
  for (const TModeCase& c : cases) {
    SCOPED_TRACE(c.mMode);
    const TPtr<TMixerEqDevice> eq = NewMixerEq();
    eq->mInputMode.SetValue(c.mMode);
    eq->LowGain().mValue = 12.0f;
    const TPtr<TMixerEqDspDevice> dsp = NewMixerEqDsp(*eq);
    // A constant settles at the shelf's gain: 1 + (10^(12/20) - 1) * 12/18.
    TKitStereo block(8192, 1000.0f, 1000.0f);
    Process(*dsp, block);
    // The band adds a share of the full boost: 10^0.6 is 3.981, so the gain is 1 + 2.981 * 12 / 18
    // = 2.987 and the constant 1000 settles near 2987, not at 3981.
    const float shelf = 1000.0f * (1.0f + (std::pow(10.0f, 12.0f / 20.0f) - 1.0f) * (12.0f / 18.0f));
    // An equalised channel is judged by its last sample, once the filter has settled. The other
    // channel must equal the input in every sample, so even a brief disturbance at the start
    // fails.
    for (const auto& [samples, equalised] :
         {std::pair{&block.mLeft, c.mLeftEqualised}, std::pair{&block.mRight, c.mRightEqualised}}) {
      if (equalised) {
        EXPECT_NEAR(samples->back(), shelf, 0.01f);
      } else {
        EXPECT_EQ(*samples, std::vector<float>(8192, 1000.0f));
      }
    }
  }
}

TEST_F(MixerEqDeviceTest, RatesBelow44100AreDesignedAs44100) {
  const TPtr<TMixerEqDevice> eq = NewMixerEq();
  eq->LowGain().mValue = -9.0f;
  eq->MidGain().mValue = 7.0f;
  eq->HiGain().mValue = -12.0f;
  const TPtr<TMixerEqDspDevice> at44100 = NewMixerEqDsp(*eq);
  const TPtr<TMixerEqDspDevice> at22050 = NewMixerEqDsp(*eq);
  // The three devices share one document, so the sample rate is the only thing that can make their
  // output differ.
  const TPtr<TMixerEqDspDevice> at96000 = NewMixerEqDsp(*eq);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    at44100->ChangeSampleRate(44100);
    at22050->ChangeSampleRate(22050);
    at96000->ChangeSampleRate(96000);
  }
  // The rate is raised to 44100 in the filter as well as in its bands, and the coefficients have
  // to agree too, not just the stored rate.
  EXPECT_EQ(at22050->Filter().mSampleRate, 44100.0f);
  EXPECT_EQ(at22050->Filter().mMidRight.mSampleRate, 44100.0);
  EXPECT_EQ(at22050->Filter().mHighLeft.mK, at44100->Filter().mHighLeft.mK);
  EXPECT_EQ(at96000->Filter().mSampleRate, 96000.0f);
  TKitStereo a = Signal(1024);
  TKitStereo b = a;
  TKitStereo c = a;
  Process(*at44100, a);
  Process(*at22050, b);
  Process(*at96000, c);
  EXPECT_EQ(a.mLeft, b.mLeft);
  EXPECT_EQ(a.mRight, b.mRight);
  // Guards the two equalities above: if the rate had no influence at all, they would hold for the
  // wrong reason.
  EXPECT_NE(a.mLeft, c.mLeft);
}

TEST_F(MixerEqDeviceTest, AGainCrossingZeroPassesTheZeroFrameAndStartsTheCutFromClearedMemory) {
  const TPtr<TMixerEqDevice> eq = NewMixerEq();
  eq->HiGain().mValue = 6.0f;
  const TPtr<TMixerEqDspDevice> dsp = NewMixerEqDsp(*eq);
  // Fills the filter memory first; the assertion below makes sure there is something to clear at
  // the crossing.
  TKitStereo warm = Signal(300);
  Process(*dsp, warm);
  ASSERT_NE(dsp->Filter().mHighLeft.mMemory[0], 0.0);
  // At 128 times the step a glide from +6 to -6 lands on exactly 0, then on -3.
  SetRampRateFactor(128.0f);
  // At this factor a frame covers half of the remaining distance: from 6 towards -6 it reaches 6 -
  // 12 / 2 = 0, and the next frame 0 - 6 / 2 = -3. Blocks of a single frame make each of these
  // states visible.
  SetAudioValue(eq->HiGain(), -6.0f);
  TKitStereo zero = Signal(1, 300);
  const TKitStereo zeroInput = zero;
  Process(*dsp, zero);
  EXPECT_EQ(dsp->Filter().mHighLeft.mGain.mCurrent, 0.0f);
  EXPECT_EQ(zero.mLeft, zeroInput.mLeft);
  EXPECT_EQ(zero.mRight, zeroInput.mRight);
  TKitStereo cut = Signal(1, 301);
  // Copied before processing, so that the reference device gets the same input frame.
  TKitStereo fresh = cut;
  Process(*dsp, cut);
  // The factor is shared by all ramps in the process. It is restored before the next ASSERT,
  // because a failing ASSERT leaves the test and the later tests would run with fast glides.
  SetRampRateFactor(1.0f);
  ASSERT_EQ(dsp->Filter().mHighLeft.mGain.mCurrent, -3.0f);
  // A device settled at -3 from the start has what the crossing left: empty memory.
  const TPtr<TMixerEqDevice> reference = NewMixerEq();
  reference->HiGain().mValue = -3.0f;
  const TPtr<TMixerEqDspDevice> referenceDsp = NewMixerEqDsp(*reference);
  Process(*referenceDsp, fresh);
  EXPECT_EQ(cut.mLeft, fresh.mLeft);
  EXPECT_EQ(cut.mRight, fresh.mRight);
  // One frame after an empty start this cell is still 0; memory carried over from the 300 warm
  // frames would show here.
  EXPECT_EQ(dsp->Filter().mHighLeft.mMemory[1], 0.0);
}

TEST_F(MixerEqDeviceTest, MidValuesGlideTogetherAndResetKeepsTheGlides) {
  const TPtr<TMixerEqDevice> eq = NewMixerEq();
  eq->MidGain().mValue = 9.0f;
  const TPtr<TMixerEqDspDevice> dsp = NewMixerEqDsp(*eq);
  EXPECT_EQ(dsp->Filter().mMidLeft.mFrequency.mCurrent, 0.6f);
  EXPECT_EQ(dsp->Filter().mMidRight.mWidth.mCurrent, 0.5f);
  // A device starts on the values of its document without gliding towards them.
  EXPECT_FALSE(dsp->Filter().mMidLeft.IsRamping());
  SetAudioValue(eq->MidFreq(), 0.9f);
  SetAudioValue(eq->LowGain(), 12.0f);
  // 100 frames are short enough to stop in the middle of both glides, which the two ASSERT lines
  // on the low gain confirm for that band.
  TKitStereo block = Signal(100);
  Process(*dsp, block);
  const TMixerEQ& filter = dsp->Filter();
  EXPECT_EQ(filter.mMidLeft.mFrequency.mTarget, 0.9f);
  EXPECT_EQ(filter.mMidRight.mFrequency.mTarget, 0.9f);
  // Changing the frequency passes the three middle values on together, so the gain target must
  // still be the 9 dB set at the start.
  EXPECT_EQ(filter.mMidRight.mGain.mTarget, 9.0f);
  EXPECT_EQ(filter.mMidLeft.mFrequency.mCurrent, filter.mMidRight.mFrequency.mCurrent);
  // `filter` refers to the live state, so the positions are copied here to compare them after
  // Reset and after the next block.
  const float lowBefore = filter.mLowLeft.mGain.mCurrent;
  const float midBefore = filter.mMidLeft.mFrequency.mCurrent;
  ASSERT_GT(lowBefore, 0.0f);
  ASSERT_LT(lowBefore, 12.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  for (const double value : filter.mLowLeft.mMemory) {
    EXPECT_EQ(value, 0.0);
  }
  for (const double value : filter.mMidRight.mMemory) {
    EXPECT_EQ(value, 0.0);
  }
  // Reset empties the filter memories but neither jumps to the target nor restarts the glide: the
  // position is unchanged, the target is still 12, and the next block moves on from there.
  EXPECT_EQ(filter.mLowLeft.mGain.mCurrent, lowBefore);
  EXPECT_EQ(filter.mLowLeft.mGain.mTarget, 12.0f);
  TKitStereo next = Signal(100, 100);
  Process(*dsp, next);
  EXPECT_GT(filter.mLowLeft.mGain.mCurrent, lowBefore);
  EXPECT_GT(filter.mMidLeft.mFrequency.mCurrent, midBefore);
}

// The response of one settled band from its impulse response, against SciPy's design.
TEST_F(MixerEqDeviceTest, SettledBandsMatchTheirReferenceDesigns) {
  // The reference file holds one header line, the sample rate followed by the probe frequencies,
  // and then one line per band with its name and a real and imaginary part for each probe.
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  // In update mode the script rewrites the reference file first, and the test then still compares
  // against the new file. The assertion stops the test if the script fails.
  if (IsUpdatingGoldenFiles()) {
    const std::string command =
        "/usr/bin/python3 " + directory + "mixer-eq-bands.py > " + directory + "mixer-eq-bands.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(directory + "mixer-eq-bands.txt");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  std::istringstream header(line);
  double rate = 0.0;
  header >> rate;
  std::vector<double> probes;
  // Reads frequencies until the header line runs out, so the script decides how many probes there
  // are.
  for (double f; header >> f;) {
    probes.push_back(f);
  }
  // The measurement below uses the rate from the file, so it has to be the rate the filter was
  // designed for.
  ASSERT_EQ(rate, 44100.0);
  struct TBandCase {
    const char* mName;
    void (*mConfigure)(TMixerEqDevice&);
  };
  const TBandCase cases[] = {
      {"hi-cut-18", [](TMixerEqDevice& eq) { eq.HiGain().mValue = -18.0f; }},
      {"mid-boost+18",
       [](TMixerEqDevice& eq) {
         eq.MidGain().mValue = 18.0f;
         eq.MidFreq().mValue = 0.6f;
         eq.MidQ().mValue = 0.5f;
       }},
      {"low-boost+12", [](TMixerEqDevice& eq) { eq.LowGain().mValue = 12.0f; }},
  };
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string name;
    row >> name;
    const TBandCase* band = nullptr;
    for (const TBandCase& c : cases) {
      // Keeps the match found so far and moves on; a name without a case leaves the pointer null
      // and the assertion below reports it.
      band = name == c.mName ? &c : band;
    }
    ASSERT_NE(band, nullptr) << name;
    SCOPED_TRACE(name);
    ++rows;
    const TPtr<TMixerEqDevice> eq = NewMixerEq();
    band->mConfigure(*eq);
    const TPtr<TMixerEqDspDevice> dsp = NewMixerEqDsp(*eq);
    constexpr int kLength = 32768;
    // An impulse in both channels makes the output the band's impulse response. In the default
    // stereo mode both channels must give the same one.
    TKitStereo impulse(kLength, 0.0f, 0.0f);
    impulse.mLeft[0] = 1.0f;
    impulse.mRight[0] = 1.0f;
    Process(*dsp, impulse);
    EXPECT_EQ(impulse.mLeft, impulse.mRight);
    for (const double frequency : probes) {
      double re = 0.0;
      double im = 0.0;
      row >> re >> im;
      std::complex<double> measured = 0.0;
      // One term of a Fourier transform, summed directly: each output sample is turned by -2 * pi
      // * frequency * n / rate. The sum is the complex response at that frequency, so comparing it
      // with the reference checks the phase as well as the level.
      for (int n = 0; n < kLength; ++n) {
        measured += static_cast<double>(impulse.mLeft[static_cast<std::size_t>(n)]) *
                    std::polar(1.0, -2.0 * std::numbers::pi * frequency * n / rate);
      }
      EXPECT_LT(std::abs(measured - std::complex<double>(re, im)), 1e-4) << frequency << " Hz: " << measured;
    }
  }
  // An empty or shortened reference file would otherwise pass, since the loop checks only the
  // lines it finds.
  EXPECT_EQ(rows, 3);
}

TEST_F(MixerEqDeviceTest, ProcessingAllocatesNothingSettledOrGliding) {
  for (const bool gliding : {false, true}) {
    SCOPED_TRACE(gliding);
    const TPtr<TMixerEqDevice> eq = NewMixerEq();
    eq->LowGain().mValue = 5.0f;
    eq->MidGain().mValue = -7.0f;
    eq->HiGain().mValue = 3.0f;
    const TPtr<TMixerEqDspDevice> dsp = NewMixerEqDsp(*eq);
    // The new low and high gains lie on the other side of 0, so these glides lead from a boost to
    // a cut.
    if (gliding) {
      SetAudioValue(eq->LowGain(), -5.0f);
      SetAudioValue(eq->MidFreq(), 0.1f);
      SetAudioValue(eq->HiGain(), -9.0f);
    }
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    // Read after the measured block: it confirms that the glide was still running, so the count
    // really covers gliding frames.
    EXPECT_EQ(dsp->Filter().mLowLeft.IsRamping(), gliding);
    EXPECT_EQ(dsp->LatencyInSamples(), 0);
    EXPECT_FALSE(dsp->HasSideChainInput());
    EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
  }
}

TEST_F(MixerEqDeviceTest, ChainsRenderAlikeWithAnySlaveCountInEveryMode) {
  // The order matches modes 0, 1 and 2, because the loop uses the mode as index.
  const char* const names[] = {"MixerEq-L", "MixerEq-R", "MixerEq-LR"};
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(names[mode]);
    TKitChainSetup setup;
    setup.mTypeName = "MixerEqDevice";
    setup.mConfigure = [mode](TFilterDevice& device) {
      auto& eq = static_cast<TMixerEqDevice&>(device);
      eq.mInputMode.SetValue(mode);
      eq.LowGain().mValue = 9.0f;
      eq.MidGain().mValue = -6.0f;
      eq.HiGain().mValue = 4.0f;
    };
    // Each of the five parameters is changed once during the run. The high gain goes from 4 to -10
    // and the middle gain from -6 to 12, both across 0, and the low gain ends at exactly 0.
    setup.mEdits = {
        {2, [](TFilterDevice& device) { static_cast<TMixerEqDevice&>(device).HiGain().mValue = -10.0f; }},
        {3, [](TFilterDevice& device) { static_cast<TMixerEqDevice&>(device).MidFreq().mValue = 0.2f; }},
        {4, [](TFilterDevice& device) { static_cast<TMixerEqDevice&>(device).MidGain().mValue = 12.0f; }},
        {8, [](TFilterDevice& device) { static_cast<TMixerEqDevice&>(device).MidQ().mValue = 0.9f; }},
        {9, [](TFilterDevice& device) { static_cast<TMixerEqDevice&>(device).LowGain().mValue = 0.0f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, names[mode]);
    ASSERT_FALSE(rendered.empty());
    // The channel a mono mode leaves alone is the fixture itself.
    if (mode != 2) {
      // Mode 0 equalises the left channel, so channel 1 is left alone; in mode 1 it is channel 0.
      // Mode 2 works on both and has nothing to compare with the fixture.
      const int untouched = mode == 0 ? 1 : 0;
      // Checks every 97th frame instead of all of them. The fixture has silent blocks, so the
      // expected sample there is 0, found from the block number frame / mFrames.
      for (int frame = 0; frame < setup.mBlocks * setup.mFrames; frame += 97) {
        ASSERT_EQ(RenderedSample(rendered, setup, 1, untouched, frame),
                  KitFixtureBlockIsSilent(frame / setup.mFrames) ? 0.0f : KitFixtureSample(1, untouched, frame))
            << frame;
      }
    }
  }
}

}  // namespace
