// The "Bus Compressor": its latency and delayed audio, the ratio, time and knee laws, its
// stage high-pass against SciPy, the side-chain detector, bypass, and its run through chains
// with any slave count.

#include "devices/dynamics/BusCompressorDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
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

// Checks the bus compressor's audio side against exact numbers, by building a model device,
// deriving its DSP device from it and running stereo blocks in place. Samples are on a 16-bit
// scale, so 32768 stands for unity on the gain meter. Tests set mValue on the model before the DSP
// device is created when the value should be part of its starting state, and write AudioValue
// under the audio role to change it afterwards. The model also carries the meters that the DSP
// device writes, so two DSP devices built on one model share them.
class BusCompressorDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TBusCompressorDevice> NewBusCompressor() {
    return CreateAs<TBusCompressorDevice>("BusCompressorDevice");
  }
  static TPtr<TBusCompressorDspDevice> NewBusCompressorDsp(TBusCompressorDevice& compressor) {
    return CreateDspAs<TBusCompressorDspDevice>(compressor);
  }
  // Formats with the parameter's own converter and range, so an expected text covers both the law
  // and the number of decimals.
  static std::string Text(const TFilterDeviceParameter& parameter, float value) {
    return parameter.ValueConverter()->ValueToString(value, parameter.ValueRange()).ToStdString(TString::kEncodingUtf8);
  }
};

TEST_F(BusCompressorDeviceTest, DefaultsDelayAQuietInputByOneMillisecondUntouched) {
  const TPtr<TBusCompressorDevice> compressor = NewBusCompressor();
  const TPtr<TBusCompressorDspDevice> dsp = NewBusCompressorDsp(*compressor);
  // One millisecond at 44.1 kHz is 44.1 samples, cut to 44; at 48 kHz it is exactly 48. The tail
  // is one sample longer than the latency.
  EXPECT_EQ(dsp->LatencyInSamples(), 44);
  EXPECT_EQ(dsp->TailLength(), 45);
  EXPECT_EQ(TBusCompressorDspDevice::LookAheadOfRate(48000), 48);
  const struct {
    TFilterDeviceParameter* mParameter;
    const char* mText;
  } defaults[] = {{&compressor->Threshold(), "-12.00 dB"}, {&compressor->Ratio(), "1.250 :1"},
                  {&compressor->Attack(), "0.50 ms"},      {&compressor->Release(), "50.00 ms"},
                  {&compressor->MakeUp(), "0.00 dB"},      {&compressor->Knee(), "10.00 dB"}};
  for (const auto& c : defaults) {
    EXPECT_EQ(Text(*c.mParameter, c.mParameter->DefaultValue()), c.mText);
  }
  // Peaks of 10 and 8 lie about 70 dB below full scale, far under the -12 dB threshold and its 10
  // dB knee, so the gain has to stay at exactly 1.
  TKitStereo block(2048, 0.0f, 0.0f);
  for (int i = 0; i < 2048; ++i) {
    block.mLeft[i] = 10.0f * std::sin(i * 0.1f);
    block.mRight[i] = -8.0f;
  }
  const TKitStereo input = block;
  Process(*dsp, block);
  for (int i = 0; i < 2048; ++i) {
    // Exact equality: the delayed samples must come through without any rounding. The first 44
    // outputs are the empty delay line, and output 44 is input 0.
    ASSERT_EQ(block.mLeft[i], i < 44 ? 0.0f : input.mLeft[i - 44]) << i;
    ASSERT_EQ(block.mRight[i], i < 44 ? 0.0f : input.mRight[i - 44]) << i;
  }
  EXPECT_EQ(dsp->LastGain(), 1.0);
  // A loud steady tone is pressed down.
  TKitStereo loud(44100, 0.0f, 0.0f);
  // 30000 is about -0.8 dB, some 11 dB over the threshold. By plain ratio arithmetic 1.25:1 takes
  // roughly 2 dB off that, a gain near 0.77, so the limit of 0.9 leaves room for the detector's
  // behaviour.
  for (int i = 0; i < 44100; ++i) {
    loud.mLeft[i] = loud.mRight[i] = 30000.0f * std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * i / 44100.0f);
  }
  Process(*dsp, loud);
  EXPECT_LT(dsp->LastGain(), 0.9);
  // The gain meter is on the sample scale, hence the factor 32768 on the same limit.
  EXPECT_LT(compressor->mGainLevel.Value(), 32768.0f * 0.9f);
}

// Ratio, attack and release hold a position from 0 to 1, not the shown number. The test goes from
// position to text, from text back to position, and then to the values the two stages work with.
TEST_F(BusCompressorDeviceTest, RatioTimesAndKneeFollowTheirLaws) {
  const TPtr<TBusCompressorDevice> compressor = NewBusCompressor();
  EXPECT_EQ(Text(compressor->Ratio(), 1.0f), "20.000 :1");
  EXPECT_EQ(Text(compressor->Release(), 0.0f), "1.00 ms");
  struct TParseCase {
    TFilterDeviceParameter* mParameter;
    const char* mText;
    bool mRead;
    float mValue;
  };
  // Numbers beyond the law's ends are accepted and limited: "0" gives the 1:1 position, "400" the
  // 20:1 position and a release of "0.5" the 1 ms position. Text without a number is refused.
  const TParseCase typed[] = {
      {&compressor->Ratio(), "1", true, 0.0f},      {&compressor->Ratio(), "20", true, 1.0f},
      {&compressor->Ratio(), "0", true, 0.0f},      {&compressor->Ratio(), "400", true, 1.0f},
      {&compressor->Ratio(), "fast", false, -5.0f}, {&compressor->Release(), "50", true, 0.15656391f},
      {&compressor->Release(), "0.5", true, 0.0f},  {&compressor->Attack(), "1000 ms", true, 1.0f},
  };
  for (const TParseCase& c : typed) {
    SCOPED_TRACE(c.mText);
    // The start value lies outside the positions, so the "fast" case also shows that a refused
    // text leaves the target untouched.
    float value = -5.0f;
    EXPECT_EQ(c.mParameter->ValueConverter()->StringToValue(value, TString(c.mText), c.mParameter->ValueRange()),
              c.mRead);
    EXPECT_NEAR(value, c.mValue, 1e-5f);
  }

  // These are set before the DSP device exists, so the stages must pick them up when it is
  // created, with no block processed.
  compressor->Release().mValue = 0.0f;
  compressor->Knee().mValue = 0.0f;
  compressor->Ratio().mValue = 0.0f;
  const TPtr<TBusCompressorDspDevice> dsp = NewBusCompressorDsp(*compressor);
  EXPECT_FLOAT_EQ(dsp->StageA().mRelease.mTimeMs, 1.0f);
  EXPECT_FLOAT_EQ(dsp->StageB().mRelease.mTimeMs, 1.0f);
  // Even at knee 0 the stages keep different values, 1 for A and 2/3 for B. The second is compared
  // with a tolerance because 2/3 has no exact binary form.
  EXPECT_EQ(dsp->StageA().mKnee, 1.0);
  EXPECT_NEAR(dsp->StageB().mKnee, 2.0 / 3.0, 1e-6);
  EXPECT_EQ(dsp->StageA().mS, 1.0);
  EXPECT_EQ(dsp->StageB().mS, 1.0);
  // Ratio position 0: no reduction at any level.
  TKitStereo loud(8192, 32000.0f, -32000.0f);
  const TKitStereo input = loud;
  Process(*dsp, loud);
  EXPECT_EQ(dsp->LastGain(), 1.0);
  // The input is constant, so the last output can be compared with the last input despite the
  // delay of 44 samples.
  EXPECT_EQ(loud.mLeft.back(), input.mLeft.back());
  // A position beyond the range on the audio side is limited before it is used.
  {
    // The audio value is written under the audio role, which ends with this scope. No block runs
    // before the check below, so the new value must reach the stage with the write itself.
    const TScopedThreadRole audio(kThreadRoleAudio);
    compressor->Ratio().AudioValue().SetValue(-3.0f);
  }
  EXPECT_EQ(dsp->StageB().mS, 1.0);
}

TEST_F(BusCompressorDeviceTest, TheStageHighPassMatchesItsReferenceDesign) {
  const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/dsp/";
  if (IsUpdatingGoldenFiles()) {
    const std::string command =
        "/usr/bin/python3 " + directory + "bus-compressor-highpass.py > " + directory + "bus-compressor-highpass.txt";
    // Runs only in update mode and needs Python at that path. A failing script stops the test
    // before a broken reference is read.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream in(directory + "bus-compressor-highpass.txt");
  std::string probesLine;
  std::string magnitudesLine;
  // The reference is two text lines: the probe frequencies, then the magnitudes in the same order.
  ASSERT_TRUE(std::getline(in, probesLine) && std::getline(in, magnitudesLine));
  std::istringstream probes(probesLine);
  std::istringstream magnitudes(magnitudesLine);
  const TPtr<TBusCompressorDevice> compressor = NewBusCompressor();
  const TPtr<TBusCompressorDspDevice> dsp = NewBusCompressorDsp(*compressor);
  int count = 0;
  // The loop ends as soon as either line runs out, so a short or unreadable file would pass
  // without comparing anything; the count of 8 at the end rules that out.
  for (double frequency = 0.0, magnitude = 0.0; probes >> frequency && magnitudes >> magnitude; ++count) {
    for (const TBusCompressorStage* stage : {&dsp->StageA(), &dsp->StageB()}) {
      const TRbjBiquad& filter = stage->mHighPass;
      // z is the one-sample delay at this frequency, so it multiplies the coefficients directly.
      // At 11025 Hz the angle is -pi/2 and z is -i; at 0 Hz z is 1 and the response is the sum of
      // the b terms over 1 plus the a terms.
      const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * frequency / 44100.0);
      const std::complex<double> response =
          (filter.mB0 + filter.mB1 * z + filter.mB2 * z * z) / (1.0 + filter.mA1 * z + filter.mA2 * z * z);
      EXPECT_NEAR(std::abs(response), magnitude, 1e-9) << frequency;
    }
  }
  EXPECT_EQ(count, 8);
}

TEST_F(BusCompressorDeviceTest, TheSideChainSwitchesTheDetectorOnlyAndBypassOnlyDelays) {
  const TPtr<TBusCompressorDevice> compressor = NewBusCompressor();
  // Position 1 is 20:1, so a detector that hears the loud key signal must reduce the gain
  // strongly.
  compressor->Ratio().mValue = 1.0f;
  const TPtr<TBusCompressorDspDevice> dsp = NewBusCompressorDsp(*compressor);
  constexpr int kFrames = 256;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // This test drives the device by hand, so it sets the block size and wakes it before the first
    // side-chain mix.
    dsp->ChangeMaxBlockSize(kFrames);
    dsp->WakeUp();
  }
  std::vector<float> loud(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    loud[i] = 30000.0f * std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * i / 44100.0f);
  }
  TKitStereo own(kFrames, 500.0f, 500.0f);
  for (int block = 0; block < 40; ++block) {
    // Processing overwrites the block, so it is refilled each time. 40 blocks of 256 frames are
    // about 232 ms, long against the 0.5 ms attack.
    own = TKitStereo(kFrames, 500.0f, 500.0f);
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The key signal is mixed in again before every block; then the activity test must report
    // work, and only after that is the block processed.
    dsp->MixIntoSideChainInput(loud.data(), loud.data(), kFrames, 0, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(dsp->SelectActivityTest()(dsp.Get(), true));
    dsp->ProcessBlock(true, own.mLeft.data(), own.mRight.data(), kFrames);
  }
  const double gain = dsp->LastGain();
  EXPECT_LT(gain, 0.5);
  // The own signal is a constant 500, so the delay does not matter and the last output is that
  // value times the last gain. Its level is far too low to cause the reduction itself.
  EXPECT_EQ(own.mLeft.back(), static_cast<float>(gain * 500.0f * 1.0f));
  // A level above 20000 can come only from the key signal, so the input meter shows what the
  // detector hears.
  EXPECT_GT(compressor->mInputLevels.Level(TMeterLevels::kFastPeakLeft), 20000.0f);

  const TPtr<TBusCompressorDspDevice> bypassed = NewBusCompressorDsp(*compressor);
  EXPECT_EQ(ImpulseDelay(*bypassed, true), 44);
  // The loop above left a reduced gain on this shared meter; the bypassed run must bring it back
  // to unity.
  EXPECT_EQ(compressor->mGainLevel.Value(), 32768.0f);
  EXPECT_TRUE(bypassed->RunsWhileBypassed());
  EXPECT_TRUE(bypassed->HasSideChainInput());
  EXPECT_EQ(bypassed->SleepMode(), TDspDevice::kSleepAfterTail);
}

TEST_F(BusCompressorDeviceTest, TheDocumentSavesItsParameters) {
  const TPtr<TBusCompressorDevice> compressor = NewBusCompressor();
  EXPECT_EQ(compressor->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "BusCompressorDevice");
  EXPECT_EQ(compressor->DeviceName().ToStdString(TString::kEncodingUtf8), "Bus Compressor");
  EXPECT_TRUE(compressor->HasSideChainInput());
  // The six parameters listed below and one more.
  ASSERT_EQ(compressor->ParameterCount(), 7);
  compressor->Knee().mValue = 4.0f;
  const std::string path = WrittenXml(*compressor, "bus-compressor.xml");
  const char* const order[] = {"Threshold", "Ratio", "Attack", "Release", "MakeUp", "Knee"};
  // Six names give five neighbouring pairs. The query returns the element directly after the named
  // one, so an element slipped in between also fails.
  for (int i = 0; i + 1 < 6; ++i) {
    EXPECT_EQ(XmlValue(path, std::string("name(/*/") + order[i] + "/following-sibling::*[1])"), order[i + 1]);
  }
  EXPECT_EQ(XmlValue(path, "string(/*/Knee/Value)"), "4");
  const TPtr<TFilterDevice> copy = RoundTrip(*compressor);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*compressor));
}

TEST_F(BusCompressorDeviceTest, ProcessingAllocatesNothing) {
  const TPtr<TBusCompressorDevice> compressor = NewBusCompressor();
  const TPtr<TBusCompressorDspDevice> dsp = NewBusCompressorDsp(*compressor);
  // The same device runs both sizes, the second one larger and no power of two.
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(ProcessingAllocations(*dsp, 1000), 0);
}

TEST_F(BusCompressorDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "BusCompressorDevice";
  // The downcast relies on mTypeName above naming this very type.
  setup.mConfigure = [](TFilterDevice& device) {
    auto& compressor = static_cast<TBusCompressorDevice&>(device);
    compressor.Threshold().mValue = -20.0f;
    compressor.Ratio().mValue = 0.7f;
    compressor.MakeUp().mValue = 3.0f;
  };
  // The edits change the knee and the release of devices already in the chain, so the comparison
  // covers changing parameters as well as fixed ones.
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TBusCompressorDevice&>(device).Knee().mValue = 2.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TBusCompressorDevice&>(device).Release().mValue = 0.05f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "BusCompressor");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
