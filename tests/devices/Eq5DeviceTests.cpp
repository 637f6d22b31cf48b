// "EQ 5": its gain names, input modes, saved members, old chunks and chain runs.

#include "devices/eq/Eq5DspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq5Device.h"
#include "tests/base/GoldenFiles.h"
#include "tests/devices/EqBandsTestSupport.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks the five-band equalizer's names, input modes, saved form and frequency response. Most
// sound tests set the model, pump, build a DSP device and compare its output with the input,
// either exactly or by level. The DSP device runs two engines, A for the left and B for the right
// channel, whose gains glide to their targets sample by sample. Tests that measure levels
// therefore call Reset() first and judge only the second half of a block.
class Eq5DeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TEq5Device> NewEq() { return CreateAs<TEq5Device>("Eq5Device"); }
  static std::string GainName(TEq5Device& eq, int band) {
    return eq.Gain(band).DisplayName().Value().ToStdString(TString::kEncodingUtf8);
  }
  // RMS of a channel over its second half (the first half lets the filters settle in).
  static double TailRms(const std::vector<float>& samples) {
    double sum = 0.0;
    // Dividing by size minus half keeps the mean right for odd lengths. At least one sample is
    // needed, as an empty vector would give 0 / 0.
    const std::size_t half = samples.size() / 2;
    for (std::size_t i = half; i < samples.size(); ++i) {
      sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(samples.size() - half));
  }
  // A 4 kHz sine of amplitude 10000 on both channels through a settled device.
  static TKitStereo SineThrough(TEq5DspDevice& dsp, int frames = 4096) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      // 4 kHz is the default centre of band 2, where its gain acts in full. The formula assumes a
      // device running at 44100 Hz.
      const float value = static_cast<float>(10000.0 * std::sin(2.0 * M_PI * 4000.0 * i / 44100.0));
      block.mLeft[static_cast<std::size_t>(i)] = value;
      block.mRight[static_cast<std::size_t>(i)] = value;
    }
    Process(dsp, block);
    return block;
  }
};

TEST_F(Eq5DeviceTest, GainParametersAreNamedAfterTheirBandsFrequencies) {
  const TPtr<TEq5Device> eq = NewEq();
  const char* const names[] = {"Gain 1 (100 Hz)", "Gain 2 (1.00 kHz)", "Gain 3 (4.00 kHz)", "Gain 4 (8.00 kHz)",
                               "Gain 5 (12.00 kHz)"};
  for (int band = 0; band < 5; ++band) {
    EXPECT_EQ(GainName(*eq, band), names[band]);
  }
  // The key name keeps plain hertz where the display name says 4.00 kHz. Frequency and bandwidth
  // keys count from 1, so band 2 is "Frequency 3".
  EXPECT_EQ(eq->Gain(2).KeyName().ToStdString(TString::kEncodingUtf8), "4000 Hz");
  EXPECT_EQ(eq->Frequency(2).KeyName().ToStdString(TString::kEncodingUtf8), "Frequency 3");
  EXPECT_EQ(eq->BandWidth(4).KeyName().ToStdString(TString::kEncodingUtf8), "Bandwidth 5");
  struct TRenameCase {
    float mFrequency;
    const char* mName;
  };
  // The unit changes at exactly 1000 Hz: 999 is shown as whole hertz, 1000 as 1.00 kHz with two
  // decimals.
  for (const TRenameCase c : {TRenameCase{2500.0f, "Gain 3 (2.50 kHz)"}, TRenameCase{999.0f, "Gain 3 (999 Hz)"},
                              TRenameCase{1000.0f, "Gain 3 (1.00 kHz)"}}) {
    eq->Frequency(2).mValue = c.mFrequency;
    PumpUntilIdle();
    EXPECT_EQ(GainName(*eq, 2), c.mName);
    // Only the band whose frequency changed may be renamed.
    EXPECT_EQ(GainName(*eq, 1), "Gain 2 (1.00 kHz)");
  }
  // Parameters in their list order after "IsActive".
  ASSERT_EQ(eq->ParameterCount(), 16);
  for (int band = 0; band < 5; ++band) {
    EXPECT_EQ(eq->ParameterAt(1 + band), &eq->Gain(band));
    EXPECT_EQ(eq->ParameterAt(6 + band), &eq->Frequency(band));
    EXPECT_EQ(eq->ParameterAt(11 + band), &eq->BandWidth(band));
  }
}

TEST_F(Eq5DeviceTest, InputModesShapeTheirChannels) {
  struct TModeCase {
    TEq5Device::TInputMode mMode;
    double mLeftRatio;
    double mRightRatio;
  };
  // +6 dB on band 2 (4 kHz, 4 octaves wide): about twice the level at its centre.
  const TModeCase cases[] = {
      {TEq5Device::kInputLeft, 2.0, 1.0},          {TEq5Device::kInputRight, 1.0, 2.0},
      {TEq5Device::kInputLeftMinusRight, 2.0, 0.5}, {TEq5Device::kInputLeftPlusRight, 2.0, 2.0},
      {TEq5Device::kInputMid, 2.0, 2.0},           {TEq5Device::kInputSide, 1.0, 1.0},
  };
  for (const TModeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mMode));
    const TPtr<TEq5Device> eq = NewEq();
    eq->mInputMode.SetEnumValue(c.mMode);
    eq->Gain(2).mValue = 6.0f;
    PumpUntilIdle();
    const TPtr<TEq5DspDevice> dsp = CreateDspAs<TEq5DspDevice>(*eq);
    // Starts from settled gains, so the measured level is not taken during a glide.
    dsp->Reset();
    // This must stay the same sine as in SineThrough(), because the ratios below divide one by the
    // other. It is built anew since SineThrough() returns only the processed block.
    const TKitStereo input = [] {
      TKitStereo block(4096, 0.0f, 0.0f);
      for (int i = 0; i < 4096; ++i) {
        block.mLeft[static_cast<std::size_t>(i)] =
            static_cast<float>(10000.0 * std::sin(2.0 * M_PI * 4000.0 * i / 44100.0));
      }
      block.mRight = block.mLeft;
      return block;
    }();
    const TKitStereo output = SineThrough(*dsp);
    EXPECT_NEAR(TailRms(output.mLeft) / TailRms(input.mLeft), c.mLeftRatio, 0.02 * c.mLeftRatio);
    EXPECT_NEAR(TailRms(output.mRight) / TailRms(input.mRight), c.mRightRatio, 0.02 * c.mRightRatio);
    // A channel left out by the left or right mode must come through bit for bit. Side mode is
    // excepted because turning the channels into mid and side and back may round.
    if (c.mRightRatio == 1.0 && c.mMode != TEq5Device::kInputSide) {
      EXPECT_EQ(output.mRight, input.mRight);
    }
    if (c.mLeftRatio == 1.0 && c.mMode != TEq5Device::kInputSide) {
      EXPECT_EQ(output.mLeft, input.mLeft);
    }
  }
}

TEST_F(Eq5DeviceTest, AFlatDevicePassesBothChannelsAndMidSideRoundsOnly) {
  for (const TEq5Device::TInputMode mode : {TEq5Device::kInputLeftPlusRight, TEq5Device::kInputMid}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const TPtr<TEq5Device> eq = NewEq();
    eq->mInputMode.SetEnumValue(mode);
    PumpUntilIdle();
    const TPtr<TEq5DspDevice> dsp = CreateDspAs<TEq5DspDevice>(*eq);
    TKitStereo block(200, 0.0f, 0.0f);
    for (int i = 0; i < 200; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(0, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(0, 1, i);
    }
    const TKitStereo input = block;
    Process(*dsp, block);
    for (int i = 0; i < 200; ++i) {
      if (mode == TEq5Device::kInputLeftPlusRight) {
        ASSERT_EQ(block.mLeft[i], input.mLeft[i]) << i;
        ASSERT_EQ(block.mRight[i], input.mRight[i]) << i;
      } else {
        // The bound has a relative and a fixed part: a sample of 10000 may be off by about 0.011,
        // and one near zero still has 0.001 to spare. A purely relative bound would shrink to
        // nothing there.
        ASSERT_NEAR(block.mLeft[i], input.mLeft[i], std::fabs(input.mLeft[i]) * 1e-6f + 1e-3f) << i;
        ASSERT_NEAR(block.mRight[i], input.mRight[i], std::fabs(input.mRight[i]) * 1e-6f + 1e-3f) << i;
      }
    }
  }
}

TEST_F(Eq5DeviceTest, ASwitchOfModeGlides) {
  const TPtr<TEq5Device> eq = NewEq();
  eq->Gain(2).mValue = 6.0f;
  PumpUntilIdle();
  const TPtr<TEq5DspDevice> dsp = CreateDspAs<TEq5DspDevice>(*eq);
  // Brings both engines to the 6 dB set above, the starting point the checks below rely on.
  dsp->Reset();
  eq->mInputMode.SetEnumValue(TEq5Device::kInputLeft);
  PumpUntilIdle();
  // The right engine heads for 0 dB from 6 dB, one step per sample.
  EXPECT_EQ(dsp->EngineB().GainRamp(2).mTarget, 0.0f);
  // The switch moves only the target. The current gain stays at 6 dB until samples are processed,
  // since a jump would be heard as a click.
  EXPECT_EQ(dsp->EngineB().GainRamp(2).mCurrent, 6.0f);
  TKitStereo block(8, 100.0f, 100.0f);
  Process(*dsp, block);
  const float current = dsp->EngineB().GainRamp(2).mCurrent;
  // Eight samples may take away less than 2 dB in all, so the glide moves by less than 0.25 dB per
  // sample on average.
  EXPECT_GT(current, 4.0f);
  EXPECT_LT(current, 6.0f);
  // The left channel keeps its gain in left mode, so its engine must not move.
  EXPECT_EQ(dsp->EngineA().GainRamp(2).mCurrent, 6.0f);
}

TEST_F(Eq5DeviceTest, TheDocumentSavesItsMembersInOrderAndPresetsLeaveTheLayoutOut) {
  const TPtr<TEq5Device> eq = NewEq();
  eq->mVisualizationMode.SetEnumValue(TEq5Device::kFullDisplay);
  const std::string path = WrittenXml(*eq, "eq5.xml");
  std::vector<std::string> members;
  // The filter keeps only the equalizer's own members, in file order; other elements in the
  // document are passed over. The rfind() calls with position 0 test for a prefix.
  for (const std::string& name : XmllintElementNames(path, "/*/*")) {
    if (name == "InputMode" || name == "MaxVisualizedGain" || name == "VisualizationMode" ||
        name.rfind("Gain", 0) == 0 || name.rfind("Frequency", 0) == 0 || name.rfind("BandWidth", 0) == 0) {
      members.push_back(name);
    }
  }
  // The members are grouped by kind and not by band: all gains, then all frequencies, then all
  // bandwidths. The comparison includes the order, so moving a member fails here.
  EXPECT_EQ(members, (std::vector<std::string>{"InputMode", "MaxVisualizedGain", "Gain0", "Gain1", "Gain2", "Gain3",
                                               "Gain4", "Frequency0", "Frequency1", "Frequency2", "Frequency3",
                                               "Frequency4", "BandWidth0", "BandWidth1", "BandWidth2", "BandWidth3",
                                               "BandWidth4", "VisualizationMode"}));
  EXPECT_EQ(XmlValue(path, "string(/*/InputMode)"), "L+R");
  EXPECT_EQ(XmlValue(path, "string(/*/VisualizationMode)"), "Full Display");
  EXPECT_EQ(XmlValue(path, "string(/*/Frequency4/Value)"), "12000");
  const TPtr<TFilterDevice> copy = RoundTrip(*eq);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*eq));

  // Stripping changes the device itself, so it has to come after the round trip above, which needs
  // the full set of members.
  eq->StripForPresetData(TFilterDevice::kStripForPresetFile);
  const std::string stripped = WrittenXml(*eq, "eq5-preset.xml");
  EXPECT_EQ(XmlValue(stripped, "count(/*/VisualizationMode)"), "0");
  EXPECT_EQ(XmlValue(stripped, "count(/*/InputMode)"), "1");

  const TPtr<TEq5Device> fresh = NewEq();
  fresh->mInputMode.SetEnumValue(TEq5Device::kInputSide);
  fresh->mVisualizationMode.SetEnumValue(TEq5Device::kSlidersOnly);
  // A reset of the properties restores the input mode but leaves the chosen display layout alone.
  fresh->ResetPropertiesToDefaults();
  EXPECT_EQ(fresh->mMaxVisualizedGain.Value(), 18.0f);
  EXPECT_EQ(fresh->mInputMode.EnumValue(), TEq5Device::kInputLeftPlusRight);
  EXPECT_EQ(fresh->mVisualizationMode.EnumValue(), TEq5Device::kSlidersOnly);
}

TEST_F(Eq5DeviceTest, OldChunksInBothByteOrders) {
  // The byte counts work on gains of 4 bytes at the end of the chunk. Cutting 10 bytes removes two
  // gains and half of the third, which leaves 2 whole; cutting 1 byte leaves 4.
  ExpectEqChunksRead("EQ5_00", TEq5Device::kBandCount, TEq5Device::kDefaultFrequencies, TEq5Device::kDefaultBandWidths,
                     {
                         {"named", true, 0, false, 5},
                         {"plain", false, 0, true, 5},
                         {"named, cut in the third gain", true, 10, false, 2},
                         {"plain, cut in the last gain", false, 1, true, 4},
                     },
                     [this](const TChunkLayout& layout, TChunkOrder order, int cut, TChunkReadResult& result) {
                       const TPtr<TEq5Device> eq = NewEq();
                       result = ReadChunk(*eq, layout, order, cut);
                       return TPtr<TEqBandsDevice>(eq.Get());
                     });
}

TEST_F(Eq5DeviceTest, ProcessingAllocatesNothingInAnyMode) {
  for (int mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE(mode);
    const TPtr<TEq5Device> eq = NewEq();
    eq->mInputMode.SetValue(mode);
    eq->Gain(1).mValue = 4.0f;
    PumpUntilIdle();
    const TPtr<TEq5DspDevice> dsp = CreateDspAs<TEq5DspDevice>(*eq);
    // Ramping, then settled.
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    dsp->OnResumed();
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    // The delay an impulse really has must equal the reported latency in each mode, or the device
    // would be out of step with parallel signals.
    EXPECT_EQ(ImpulseDelay(*dsp, false), dsp->LatencyInSamples());
  }
}

TEST_F(Eq5DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "Eq5Device";
  setup.mSampleRate = 48000;
  // The edits below hit the raised band: its centre moves from 4000 to 1500 Hz during the run, and
  // a later change of input mode alters which signal the gains act on.
  setup.mConfigure = [](TFilterDevice& device) {
    auto& eq = static_cast<TEq5Device&>(device);
    eq.Gain(2).mValue = 6.0f;
    eq.Gain(0).mValue = -3.0f;
  };
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TEq5Device&>(device).Frequency(2).mValue = 1500.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TEq5Device&>(device).mInputMode.SetValue(5); }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Eq5");
  ASSERT_FALSE(rendered.empty());
}

// The settled device's response, measured with long sines, against SciPy's sosfreqz of its five
// sections.
TEST_F(Eq5DeviceTest, ASettledDevicesSpectrumIsItsSectionsResponse) {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  // The reference file is rewritten only on request; a normal run just reads it and needs no
  // Python.
  if (IsUpdatingGoldenFiles()) {
    const std::string command =
        "/usr/bin/python3 " + directory + "multiband-filter-magnitudes.py eq5 > " + directory + "eq5-response.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(directory + "eq5-response.txt");
  ASSERT_TRUE(in) << "missing eq5-response.txt (LUMBO_UPDATE_GOLDEN_FILES=1 writes it)";
  const TPtr<TEq5Device> eq = NewEq();
  // These two gains and the 48000 Hz rate set below must match what the reference response was
  // computed for, otherwise the probes disagree.
  eq->Gain(0).mValue = -3.0f;
  eq->Gain(2).mValue = 6.0f;
  PumpUntilIdle();
  const TPtr<TEq5DspDevice> dsp = CreateDspAs<TEq5DspDevice>(*eq);
  dsp->ChangeSampleRate(48000);
  constexpr int kLength = 32768;
  // The first 16384 samples let the filters settle and are left out of the fit.
  constexpr int kFitFrom = 16384;
  int probes = 0;
  double frequency = 0.0;
  double expectedDb = 0.0;
  // Each pair in the file is a frequency in Hz and a level in dB. The loop ends quietly at the
  // first thing that is not a number, which is why the probes are counted at the end.
  while (in >> frequency >> expectedDb) {
    SCOPED_TRACE(frequency);
    // Clears what the previous tone left in the filters.
    dsp->Reset();
    TKitStereo block(kLength, 0.0f, 0.0f);
    const double step = 2.0 * M_PI * frequency / 48000.0;
    for (int i = 0; i < kLength; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = static_cast<float>(10000.0 * std::sin(step * i));
    }
    block.mRight = block.mLeft;
    Process(*dsp, block);
    // Least squares of a sin + b cos over the settled half.
    double ss = 0.0, cc = 0.0, sc = 0.0, ys = 0.0, yc = 0.0;
    for (int i = kFitFrom; i < kLength; ++i) {
      const double s = std::sin(step * i);
      const double c = std::cos(step * i);
      const double y = block.mLeft[static_cast<std::size_t>(i)];
      ss += s * s;
      cc += c * c;
      sc += s * c;
      ys += y * s;
      yc += y * c;
    }
    // Solves the two normal equations for a and b. The determinant is zero when the sine vanishes
    // at every sample, so probes must lie strictly between 0 and 24000 Hz.
    const double determinant = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / determinant;
    const double b = (yc * ss - ys * sc) / determinant;
    // hypot(a, b) is the amplitude whatever the phase shift, so the phase need not be known and
    // the tone need not fill whole periods. Measured against the input's 10000, an amplitude of
    // 20000 would be about 6.02 dB.
    EXPECT_NEAR(20.0 * std::log10(std::hypot(a, b) / 10000.0), expectedDb, 0.01);
    EXPECT_EQ(block.mRight, block.mLeft);
    ++probes;
  }
  // An empty or shortened reference file would otherwise pass with few comparisons or none.
  EXPECT_EQ(probes, 24);
}

}  // namespace
