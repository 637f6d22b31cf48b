// "Cabinet Simulator": its data tables, parameters and band names, the three stages and their
// routings, mono, the mix, rate changes, cabinet switching, the bypass and the chain runs.

#include "devices/distortion/CabinetModelData.h"
#include "devices/distortion/CabinetSimulatorDspDevice.h"
#include "devices/eq/MultiBandFilter.h"
#include "dsp/fir/ImpulseResponseResampler.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/CabinetSimulatorDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using TCabinetDsp = TCabinetSimulatorDspDevice;

// Checks the cabinet simulator from its constant tables up to whole chains, mostly with exact
// sample comparisons. A test sets up the model, gets a DSP device whose ramps already stand on
// their targets, and sends repeatable noise, tones or an impulse through it in place. Model values
// set before creation are the starting state; later changes arrive either through the audio value
// or, for properties such as frequencies and stereo, when the message queue is pumped. Several
// tests compare a used device with a fresh one or with plain silence to show that no old state is
// left.
class CabinetSimulatorDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TCabinetSimulatorDevice> NewCabinet() {
    return CreateAs<TCabinetSimulatorDevice>("CabinetSimulatorDevice");
  }
  // Playback start: every ramp of the device and its equalizers on its target.
  static TPtr<TCabinetDsp> NewSnappedDsp(TCabinetSimulatorDevice& cabinet) {
    // Delivers changes that are still queued from setting up the model, so they do not arrive
    // after the ramps were snapped.
    PumpUntilIdle();
    const TPtr<TCabinetDsp> dsp = CreateDspAs<TCabinetDsp>(cabinet);
    if (dsp) {
      // Without the snap the first samples would still glide towards the set values, and the exact
      // comparisons in the tests would see that glide.
      dsp->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
      dsp->OnPlaybackStarted(0.0);
    }
    return dsp;
  }
  // Calls the bypass path directly under the audio role and works in place, like the normal
  // processing.
  static void ProcessBypassed(TDspDevice& device, TKitStereo& block) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.ProcessBypassed(block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  // The noise depends only on channel and position, so equal arguments give equal blocks. A start
  // continues an earlier block: 512 frames from 0 are followed by NoiseBlock(256, 512). Left and
  // right differ, which the mono tests need.
  static TKitStereo NoiseBlock(int frames, int64_t start = 0) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, start + i);
      block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(0, 1, start + i);
    }
    return block;
  }
  // Root mean square from index "from" to the end, so a test can leave out the settling part.
  // "from" must be below the size, otherwise the division is 0 by 0. The sum is kept in double for
  // long blocks.
  static double Rms(const std::vector<float>& samples, int from) {
    double sum = 0.0;
    for (std::size_t i = static_cast<std::size_t>(from); i < samples.size(); ++i) {
      sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(samples.size() - static_cast<std::size_t>(from)));
  }
};

TEST_F(CabinetSimulatorDeviceTest, TheTablesHoldEighteenNormalisedResponsesAndAMonotoneCurve) {
  struct TModelCase {
    const char* mName;
    int mCount;
    float mGain;
  };
  // The row number is the cabinet index, so this also fixes the order that the parameter's values
  // and saved documents refer to. The gains are compared exactly.
  const TModelCase models[kCabinetModelCount] = {
      {"All Classic", 877, 0.2f},     {"Black Deluxe", 64, 0.17f},   {"Black Twin", 87, 0.17f},
      {"Boro Jazz", 577, 0.23f},      {"Del DG-10", 4096, 0.21f},    {"Event Off-Axis", 4096, 0.19f},
      {"Tweed Deluxe", 159, 0.18f},   {"Graft Bass", 941, 0.25f},    {"Highway 100", 427, 0.16f},
      {"Lin Vintage", 762, 0.19f},    {"Pod 4x12", 86, 0.18f},       {"Flextone Crunch", 84, 0.22f},
      {"Mans Deluxe", 1276, 0.23f},   {"Marsh Off-Axis", 170, 0.19f}, {"Marsh ST 70", 76, 0.18f},
      {"Rand Clean", 6849, 0.19f},    {"Amp Direct", 4096, 0.21f},   {"Breakdown", 136, 0.22f},
  };
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  ASSERT_TRUE(cabinet);
  for (int i = 0; i < kCabinetModelCount; ++i) {
    const TCabinetModel& model = CabinetModels[i];
    SCOPED_TRACE(models[i].mName);
    EXPECT_EQ(Utf8(TString(model.mName)), models[i].mName);
    // The parameter's text for value i must be the name of table entry i, which keeps the two
    // lists in step.
    EXPECT_EQ(ParameterText(cabinet->Cabinet(), static_cast<float>(i)), models[i].mName);
    EXPECT_EQ(model.mCount, models[i].mCount);
    EXPECT_EQ(model.mGain, models[i].mGain);
    EXPECT_EQ(model.mSampleRate, 44100);
    // Normalised means here that the largest absolute sample lies between 0.95 and 1.
    float peak = 0.0f;
    for (int n = 0; n < model.mCount; ++n) {
      peak = std::max(peak, std::fabs(model.mSamples[n]));
    }
    EXPECT_GE(peak, 0.95f);
    EXPECT_LE(peak, 1.0f);
  }
  struct TRow {
    int mIndex;
    double mValue;
  };
  // Spot values along the curve. It changes sign between rows 565 and 567, and its two ends lie at
  // different distances from zero, so positive and negative input are bent differently.
  for (const TRow row : {TRow{0, 0.277279436588}, TRow{100, 0.248689472675}, TRow{300, 0.154424905777},
                         TRow{500, 0.040328025818}, TRow{565, 0.000618994236}, TRow{567, -0.000619232655},
                         TRow{700, -0.084855258465}, TRow{1000, -0.285932064056}, TRow{1400, -0.503077864647},
                         TRow{1600, -0.583755731583}, TRow{1667, -0.609452545643}}) {
    EXPECT_NEAR(PreampTransferCurve[row.mIndex], row.mValue, 1e-12) << row.mIndex;
  }
  EXPECT_EQ(PreampTransferCurve[kPreampTransferCurveZero], 0.0);
  // The curve falls strictly, which is why a signal leaves the preamp inverted. Strictly falling
  // also means that the zero entry is the only one.
  for (int i = 0; i + 1 < kPreampTransferCurveLength; ++i) {
    ASSERT_LT(PreampTransferCurve[i + 1], PreampTransferCurve[i]) << i;
  }
  // The ends hold beyond the input range, NaN included.
  EXPECT_EQ(TCabinetDsp::PreampCurve(1.0, -1.0f), PreampTransferCurve[0]);
  // Input above the range takes the last entry, and input at the lower end takes the first.
  EXPECT_EQ(TCabinetDsp::PreampCurve(1.0, 2.0f), PreampTransferCurve[1667]);
  // NaN must end at a real table entry, because an index computed from it could point anywhere.
  EXPECT_EQ(TCabinetDsp::PreampCurve(1.0, std::nanf("")), PreampTransferCurve[0]);
  // Zero input stays exactly zero under a large first argument too; the silence tests depend on
  // this.
  EXPECT_EQ(TCabinetDsp::PreampCurve(81.0, 0.0f), 0.0);
}

TEST_F(CabinetSimulatorDeviceTest, ParametersMembersAndBandNames) {
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  ASSERT_TRUE(cabinet);
  EXPECT_EQ(Utf8(cabinet->DeviceName()), "Cabinet Simulator");
  EXPECT_EQ(Utf8(cabinet->ShortName()), "Cab. Sim.");
  EXPECT_EQ(Utf8(cabinet->DocumentTypeName()), "CabinetSimulatorDevice");
  // The display name must lead to the same type as the document type name used by NewCabinet.
  EXPECT_NE(dynamic_cast<TCabinetSimulatorDevice*>(CreateByDeviceName("Cabinet Simulator").Get()), nullptr);
  // Five parameters at 1 to 5, five band gains at 6 to 10, and one at index 0.
  ASSERT_EQ(cabinet->ParameterCount(), 11);
  EXPECT_EQ(cabinet->ParameterAt(1), &cabinet->Cabinet());
  EXPECT_EQ(cabinet->ParameterAt(2), &cabinet->Routing());
  EXPECT_EQ(cabinet->ParameterAt(3), &cabinet->Distortion());
  EXPECT_EQ(cabinet->ParameterAt(4), &cabinet->Wet());
  EXPECT_EQ(cabinet->ParameterAt(5), &cabinet->Dry());
  // The key name differs from the saved element, which is "Distortion" in the document checked
  // below.
  EXPECT_EQ(Utf8(cabinet->Distortion().KeyName()), "Gain");
  EXPECT_EQ(cabinet->Distortion().mVisualization.EnumValue(), TFilterDeviceParameter::kMixerAndDevice);
  EXPECT_EQ(ParameterText(cabinet->Routing(), 3.0f), "Equalizer > Cabinet > Preamp");
  EXPECT_EQ(ParameterText(cabinet->Routing(), 5.0f), "Cabinet > Equalizer > Preamp");
  const char* const names[] = {"100 Hz", "1000 Hz", "2000 Hz", "4000 Hz", "8000 Hz"};
  for (int band = 0; band < 5; ++band) {
    EXPECT_EQ(cabinet->ParameterAt(6 + band), &cabinet->Gain(band));
    // A gain is labelled with its band's frequency, so the label is derived from another property
    // and has to follow it.
    EXPECT_EQ(Utf8(cabinet->Gain(band).DisplayName().Value()), names[band]);
    EXPECT_EQ(cabinet->Gain(band).ValueRange().Max(), 10.0f);
  }
  EXPECT_EQ(ParameterText(cabinet->Gain(0), -2.5f), "-2.500 dB");
  // Frequencies rename their gains: on a change, on a load and on a reset.
  cabinet->mFrequencies[2] = 2500.0f;
  // The label shows whole hertz with halves going up: 80.5 becomes "81 Hz".
  cabinet->mFrequencies[0] = 80.5f;
  EXPECT_EQ(Utf8(cabinet->Gain(2).DisplayName().Value()), "2500 Hz");
  EXPECT_EQ(Utf8(cabinet->Gain(0).DisplayName().Value()), "81 Hz");
  cabinet->mStereo = false;
  cabinet->mBandWidths[3] = 0.5f;
  cabinet->Cabinet().mValue = 4.0f;
  // Lets the queued effects of the changes above run before the document is written.
  PumpUntilIdle();
  const std::string path = WrittenXml(*cabinet, "cabinet.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/Stereo)"), "false");
  EXPECT_EQ(XmlValue(path, "string(/*/Frequency2)"), "2500");
  EXPECT_EQ(XmlValue(path, "string(/*/BandWidth3)"), "0.5");
  EXPECT_EQ(XmlValue(path, "string(/*/Cabinet/Value)"), "4");
  // Asks for the count and not the value: an element must be present once even when its parameter
  // still has its default.
  for (const char* element : {"Routing", "Distortion", "Wet", "Dry", "Gain0", "Gain4"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + "/Value)"), "1") << element;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*cabinet);
  ASSERT_TRUE(copy);
  // Comparing the two documents as text covers every saved field, including those not queried
  // above.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*cabinet));
  auto& loaded = static_cast<TCabinetSimulatorDevice&>(*copy);
  EXPECT_FALSE(loaded.mStereo.Value());
  // Loading sets the frequency without a user's change, and the label must still follow it.
  EXPECT_EQ(Utf8(loaded.Gain(2).DisplayName().Value()), "2500 Hz");
  // The reset also has to restore the plain properties, stereo, frequencies and band widths, and
  // with the frequencies the labels.
  loaded.ResetPropertiesToDefaults();
  EXPECT_TRUE(loaded.mStereo.Value());
  EXPECT_EQ(loaded.mFrequencies[2].Value(), 2000.0f);
  EXPECT_EQ(loaded.mBandWidths[3].Value(), 2.0f);
  EXPECT_EQ(Utf8(loaded.Gain(2).DisplayName().Value()), "2000 Hz");
  EXPECT_EQ(Utf8(loaded.Gain(0).DisplayName().Value()), "100 Hz");
}

TEST_F(CabinetSimulatorDeviceTest, ASmallImpulseComesOutAsTheInvertedScaledResponse) {
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
  ASSERT_TRUE(dsp);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  // The default cabinet is number 0 with 877 samples. The tail is 64 samples longer: 877 + 64 =
  // 941.
  EXPECT_EQ(dsp->ResponseLength(), 877);
  EXPECT_EQ(dsp->TailLength(), 941);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  // The impulse is tiny against full scale, so the preamp curve acts almost as a straight line and
  // the output is a scaled copy of the response.
  const float a = 20.0f;
  TKitStereo block(1024, 0.0f, 0.0f);
  block.mLeft[0] = a;
  block.mRight[0] = a;
  Process(*dsp, block);
  // The response as the converter brings it to the rate (it runs at 44.1 kHz as well).
  const TCabinetModel& model = CabinetModels[0];
  TImpulseResponseResampler resampler(1.0f);
  resampler.Resample(model.mSamples, model.mCount);
  const std::vector<float>& response = resampler.Output();
  // The resampler must not change the length at ratio 1, as the loop below indexes both arrays
  // with the same n.
  ASSERT_EQ(static_cast<int>(response.size()), model.mCount);
  // The minus sign is the falling preamp curve and 0.2 is this cabinet's gain from the table. With
  // a = 20 the product is -3.41, so the tolerance below is about 0.007.
  const double scale = -0.682 * 1.25 * a * 0.2;
  // Sums for a normalised correlation: products / sqrt(originals * outputs) does not depend on
  // level, is 1 for an equal shape and -1 for the same shape inverted.
  double products = 0.0;
  double originals = 0.0;
  double outputs = 0.0;
  for (int n = 0; n < model.mCount; ++n) {
    const std::size_t k = static_cast<std::size_t>(n);
    ASSERT_NEAR(block.mLeft[k], response[k] * scale, 2e-3 * std::fabs(scale)) << n;
    // Both channels got the same impulse, so they must agree to the bit and not just within the
    // tolerance.
    ASSERT_EQ(block.mRight[k], block.mLeft[k]) << n;
    products += model.mSamples[n] * static_cast<double>(block.mLeft[k]);
    originals += static_cast<double>(model.mSamples[n]) * model.mSamples[n];
    outputs += static_cast<double>(block.mLeft[k]) * block.mLeft[k];
  }
  // Inverted, and the stored response's shape.
  EXPECT_LT(products / std::sqrt(originals * outputs), -0.98);
  // The response ends after 877 samples; 8 more are left as a margin before the output has to be
  // practically zero.
  for (std::size_t k = 877 + 8; k < block.mLeft.size(); ++k) {
    ASSERT_NEAR(block.mLeft[k], 0.0f, 1e-4f) << k;
  }
}

TEST_F(CabinetSimulatorDeviceTest, SilenceGivesSilenceInEveryRoutingAndMode) {
  for (int routing = 0; routing < 6; ++routing) {
    for (const bool stereo : {true, false}) {
      SCOPED_TRACE(std::to_string(routing) + (stereo ? " stereo" : " mono"));
      const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
      cabinet->Routing().mValue = static_cast<float>(routing);
      cabinet->mStereo = stereo;
      cabinet->Distortion().mValue = 0.6f;
      const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
      // The noise first fills the device's history, so the test covers the decay to silence and
      // not just a device at rest.
      TKitStereo noise = NoiseBlock(1024);
      Process(*dsp, noise);
      TKitStereo silence(2048, 0.0f, 0.0f);
      Process(*dsp, silence);
      // The first 1024 samples may still hold the tail, at most 941 samples for this cabinet.
      // After that the output must be exactly zero, without a small offset or residue.
      for (std::size_t k = 1024; k < silence.mLeft.size(); ++k) {
        ASSERT_EQ(silence.mLeft[k], 0.0f) << k;
        ASSERT_EQ(silence.mRight[k], 0.0f) << k;
      }
    }
  }
}

TEST_F(CabinetSimulatorDeviceTest, DryOnlyPassesExactlyAndFlatBandsAreSkipped) {
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  cabinet->Wet().mValue = 0.0f;
  cabinet->Dry().mValue = 1.0f;
  // A strong distortion makes any leak of the wet path visible in the exact comparison.
  cabinet->Distortion().mValue = 0.8f;
  const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
  // 700 frames, so the exact pass-through is not tied to a power-of-two block.
  TKitStereo block = NoiseBlock(700);
  const TKitStereo input = block;
  Process(*dsp, block);
  EXPECT_TRUE(block.mLeft == input.mLeft);
  EXPECT_TRUE(block.mRight == input.mRight);
  // With the gains at their defaults no band is active in either equalizer.
  EXPECT_EQ(dsp->Equalizer(0).ActiveBandCount(), 0);
  EXPECT_EQ(dsp->Equalizer(1).ActiveBandCount(), 0);
  SetAudioValue(cabinet->Gain(1), 3.0f);
  Process(*dsp, block);
  // One changed gain activates one band, and the check on equalizer 1 shows that the value reaches
  // both equalizers.
  EXPECT_EQ(dsp->Equalizer(0).ActiveBandCount(), 1);
  EXPECT_EQ(dsp->Equalizer(1).GainRamp(1).mTarget, 3.0f);
}

TEST_F(CabinetSimulatorDeviceTest, MonoDropsTheRightChannelInEveryRouting) {
  for (int routing = 0; routing < 6; ++routing) {
    SCOPED_TRACE(routing);
    const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
    cabinet->Routing().mValue = static_cast<float>(routing);
    cabinet->mStereo = false;
    // A raised band and some distortion keep all three stages at work, so none of them may bring
    // the right channel back.
    cabinet->Gain(3).mValue = 6.0f;
    cabinet->Distortion().mValue = 0.3f;
    const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
    TKitStereo block = NoiseBlock(1024);
    // The signal is now on the right side only. If mono averaged the channels, half of it would
    // come out; exact silence shows that the right channel is dropped.
    std::fill(block.mLeft.begin(), block.mLeft.end(), 0.0f);
    Process(*dsp, block);
    EXPECT_TRUE(std::all_of(block.mLeft.begin(), block.mLeft.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(block.mRight.begin(), block.mRight.end(), [](float v) { return v == 0.0f; }));
    // A left signal reaches both sides alike.
    TKitStereo left = NoiseBlock(1024);
    // Here both channels hold different noise, and the outputs must still be equal.
    Process(*dsp, left);
    EXPECT_TRUE(left.mLeft == left.mRight);
  }
}

TEST_F(CabinetSimulatorDeviceTest, RoutingsTwoAndThreeEqualizeBeforeThePreampsNonlinearity) {
  // A 1 kHz tone driven into the curve: boosting the 1 kHz band by 10 dB grows the output in
  // proportion where the equalizer follows the preamp, far less where it feeds it.
  const auto boostRatio = [](int routing) {
    // Index 0 holds the level with a flat band, index 1 the level with the boost.
    double levels[2] = {};
    for (const int boosted : {0, 1}) {
      // A new device for each run, so the boosted level carries nothing over from the flat one.
      const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
      cabinet->Routing().mValue = static_cast<float>(routing);
      cabinet->Distortion().mValue = 0.5f;
      cabinet->Gain(1).mValue = boosted != 0 ? 10.0f : 0.0f;
      const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
      TKitStereo block(8192, 0.0f, 0.0f);
      for (int i = 0; i < 8192; ++i) {
        const float x = static_cast<float>(1000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
        block.mLeft[static_cast<std::size_t>(i)] = x;
        block.mRight[static_cast<std::size_t>(i)] = x;
      }
      Process(*dsp, block);
      // The second half only: the first 4096 samples cover the start of the tone and the
      // 877-sample response.
      levels[boosted] = Rms(block.mLeft, 4096);
    }
    // A fully linear path would give about 3.16, which is 10 dB as a factor.
    return levels[1] / levels[0];
  };
  for (const int after : {0, 1, 4}) {
    const double ratio = boostRatio(after);
    EXPECT_GT(ratio, 2.0) << after;
    for (const int before : {2, 3}) {
      // The margin is a factor of 1.5: if the equalizer after the preamp yields 3.0, the one
      // before it must stay below 2.0.
      EXPECT_LT(boostRatio(before) * 1.5, ratio) << before << " against " << after;
    }
  }
  // Routing values round half away from zero and stay within 0 .. 5.
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
  struct TRoutingCase {
    float mValue;
    int mRouting;
  };
  // 2.5 goes up to 3 and 2.49 down to 2, while 9 and -1 stop at the ends.
  for (const TRoutingCase c : {TRoutingCase{2.5f, 3}, TRoutingCase{2.49f, 2}, TRoutingCase{9.0f, 5},
                               TRoutingCase{-1.0f, 0}}) {
    SetAudioValue(cabinet->Routing(), c.mValue);
    EXPECT_EQ(dsp->Routing(), c.mRouting) << c.mValue;
  }
}

TEST_F(CabinetSimulatorDeviceTest, ARateChangeResamplesTheResponsesAndBandsGlide) {
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  cabinet->Cabinet().mValue = 1.0f;
  const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
  EXPECT_EQ(dsp->ResponseLength(), 64);
  EXPECT_EQ(dsp->ResponseGain(), 0.17f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // A rate change is made under the audio role, as the processing is.
    dsp->ChangeSampleRate(48000);
  }
  EXPECT_EQ(dsp->CabinetIndex(), 1);
  // 64 samples at 44.1 kHz last 69.66 samples at 48 kHz, rounded to 70. The tail follows: 70 + 64
  // = 134.
  EXPECT_EQ(dsp->ResponseLength(), 70);
  // The longer response has more samples adding up, so the gain shrinks by 44100 / 48000 to keep
  // the level: 0.17 becomes about 0.156.
  EXPECT_EQ(dsp->ResponseGain(), 0.17f * (44100.0f / 48000.0f));
  EXPECT_EQ(dsp->TailLength(), 134);
  // Cabinet values outside 0 .. 17 select the nearest end; fractions are cut.
  struct TCabinetCase {
    float mValue;
    int mIndex;
  };
  // 16.9 selects 16 here, whereas a routing value would be rounded to the nearest.
  for (const TCabinetCase c : {TCabinetCase{16.9f, 16}, TCabinetCase{40.0f, 17}, TCabinetCase{-3.0f, 0}}) {
    SetAudioValue(cabinet->Cabinet(), c.mValue);
    EXPECT_EQ(dsp->CabinetIndex(), c.mIndex) << c.mValue;
  }
  // A band frequency glides there.
  cabinet->mFrequencies[2] = 2500.0f;
  // The new frequency reaches the DSP device with the pumped message; until then its ramp keeps
  // the old target.
  PumpUntilIdle();
  const TMultiBandFilter& equalizer = dsp->Equalizer(0);
  EXPECT_EQ(equalizer.FrequencyRamp(2).mTarget, 2500.0f);
  // The target has moved but no block has run yet, so the current value is still the old
  // frequency.
  EXPECT_EQ(equalizer.FrequencyRamp(2).mCurrent, 2000.0f);
  // Gives the band a gain, because flat bands do not count as active in the equalizer.
  SetAudioValue(cabinet->Gain(2), 4.0f);
  TKitStereo block = NoiseBlock(64);
  Process(*dsp, block);
  EXPECT_GT(equalizer.FrequencyRamp(2).mCurrent, 2000.0f);
  // After 64 frames the ramp must be under way but not finished; a jump straight to 2500 would
  // fail here.
  EXPECT_LT(equalizer.FrequencyRamp(2).mCurrent, 2500.0f);
}

TEST_F(CabinetSimulatorDeviceTest, SwitchingCabinetsWhilePlayingSelectsAFreshPreparedPair) {
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
  int64_t block = 0;
  for (int index = 0; index < kCabinetModelCount; ++index) {
    SCOPED_TRACE(index);
    // The position moves on by 256 per cabinet, so the played device hears one continuous noise
    // while the cabinets change.
    TKitStereo played = NoiseBlock(256, 256 * block++);
    const TKitStereo input = played;
    EXPECT_EQ(AudioRoleAllocations([&] {
                // The switch is made inside the counted section, so selecting the cabinet must not
                // allocate either, nor may the first block after it.
                cabinet->Cabinet().AudioValue().SetValue(static_cast<float>(index));
                const TScopedFlushToZero flushToZero;
                dsp->Process(played.mLeft.data(), played.mRight.data(), played.Frames());
              }),
              0);
    // The same block through a device that starts on this cabinet: nothing of the last one.
    const TPtr<TCabinetSimulatorDevice> fresh = NewCabinet();
    // This device has its cabinet from the start and never switches. Equal output means the switch
    // left no history of the former response behind.
    fresh->Cabinet().mValue = static_cast<float>(index);
    const TPtr<TCabinetDsp> freshDsp = NewSnappedDsp(*fresh);
    TKitStereo expected = input;
    Process(*freshDsp, expected);
    EXPECT_TRUE(played.mLeft == expected.mLeft);
    EXPECT_TRUE(played.mRight == expected.mRight);
  }
  // The device starts in stereo, so this order makes both rounds a real change: to mono, then
  // back.
  for (const bool stereo : {false, true}) {
    cabinet->mStereo = stereo;
    cabinet->Gain(4).mValue = stereo ? 2.0f : -2.0f;
    // Pumping delivers the stereo change to the DSP device, and this too must not allocate under
    // the audio role.
    EXPECT_EQ(AudioRoleAllocations([&] { PumpUntilIdle(); }), 0);
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  }
}

TEST_F(CabinetSimulatorDeviceTest, SwitchedOffItPassesTheSignalAndOnAgainTheOldDecayIsGone) {
  const TPtr<TCabinetSimulatorDevice> cabinet = NewCabinet();
  // Cabinet 15 has the longest response, 6849 samples, so its decay would reach far beyond the
  // blocks used here.
  cabinet->Cabinet().mValue = 15.0f;
  cabinet->Gain(0).mValue = 8.0f;
  const TPtr<TCabinetDsp> dsp = NewSnappedDsp(*cabinet);
  TKitStereo loud = NoiseBlock(512);
  Process(*dsp, loud);
  // Continues the noise where the loud block ended.
  TKitStereo bypassed = NoiseBlock(256, 512);
  const TKitStereo input = bypassed;
  // Bypassed, the block passes unchanged and undelayed, which fits the latency of 0.
  ProcessBypassed(*dsp, bypassed);
  EXPECT_TRUE(bypassed.mLeft == input.mLeft);
  EXPECT_TRUE(bypassed.mRight == input.mRight);
  TKitStereo silence(1024, 0.0f, 0.0f);
  // Without clearing the history, the response to the 512 loud samples would still sound here. The
  // exact zeros show that switching off and on again starts from a clean state.
  Process(*dsp, silence);
  EXPECT_TRUE(std::all_of(silence.mLeft.begin(), silence.mLeft.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(silence.mRight.begin(), silence.mRight.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(CabinetSimulatorDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  for (int routing = 0; routing < 6; ++routing) {
    for (const bool stereo : {true, false}) {
      // Each of the twelve combinations has its own reference name, such as
      // "CabinetSimulator-0-Stereo".
      const std::string golden =
          "CabinetSimulator-" + std::to_string(routing) + (stereo ? "-Stereo" : "-Mono");
      SCOPED_TRACE(golden);
      TKitChainSetup setup;
      setup.mTypeName = "CabinetSimulatorDevice";
      // Captures by value, so the stored function does not depend on the loop variables.
      setup.mConfigure = [routing, stereo](TFilterDevice& device) {
        auto& cabinet = static_cast<TCabinetSimulatorDevice&>(device);
        cabinet.Routing().mValue = static_cast<float>(routing);
        cabinet.mStereo = stereo;
        // Spreads the six routings over cabinets 0, 3, 6, 9, 12 and 15, with short and long
        // responses among them.
        cabinet.Cabinet().mValue = static_cast<float>(routing * 3);
        cabinet.Distortion().mValue = 0.4f;
        cabinet.Gain(1).mValue = 5.0f;
        cabinet.Dry().mValue = 0.2f;
      };
      // The edits hit running devices: more distortion, a switch to cabinet 10 and a band that was
      // flat until then, so its filter becomes active midway.
      setup.mEdits = {
          {2, [](TFilterDevice& device) { static_cast<TCabinetSimulatorDevice&>(device).Distortion().mValue = 0.9f; }},
          {4, [](TFilterDevice& device) { static_cast<TCabinetSimulatorDevice&>(device).Cabinet().mValue = 10.0f; }},
          {8, [](TFilterDevice& device) { static_cast<TCabinetSimulatorDevice&>(device).Gain(3).mValue = -6.0f; }},
      };
      const std::vector<float> rendered = ExpectChainRunsAlike(setup, golden);
      ASSERT_FALSE(rendered.empty());
    }
  }
}

}  // namespace
