// The old "Distortion": the clip gain and its limits, the four forms on integer samples, the
// band-pass voice and its band, damaged values from old files, the 19-byte chunk in both byte
// orders, the saved members and the run through chains.

#include "devices/distortion/DistortionDspDevice.h"
#include "devices/distortion/DistortionFilter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/DistortionDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the distortion from its parameters, or from an old chunk, through to its output samples.
// A test makes a device, sets its values, builds the DSP device from it and sends blocks through
// Process(), which overwrites them in place. Type 1 selects the clip, and Gate/Filter 1 then adds
// the band-pass. Type 0 selects the clamp, or the gate when Gate/Filter is 1. The form cases
// compare samples exactly, so a changed rounding step makes them fail.
class DistortionDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TDistortionDevice> NewDistortion() { return CreateAs<TDistortionDevice>("DistortionDevice"); }
  static TPtr<TDistortionDspDevice> NewDistortionDsp(TDistortionDevice& distortion) {
    // Lets pending work from earlier parameter changes or a chunk read finish before the DSP
    // device is built from the model.
    PumpUntilIdle();
    return CreateDspAs<TDistortionDspDevice>(distortion);
  }
  // One frame; answers both outputs.
  static std::pair<float, float> Step(TDistortionDspDevice& dsp, float left, float right) {
    // Process() works in place, so the frame holds the outputs afterwards.
    TKitStereo frame(1, left, right);
    Process(dsp, frame);
    return {frame.mLeft[0], frame.mRight[0]};
  }
  // An old song's settings: clip and filter, threshold 12000, band 40, wet 100, dry 20.
  static TChunkLayout OldSongChunk(float lpOrClamp = 10240.0f) {
    // The chunk order differs from the parameter order: a leading byte, the signed type,
    // threshold, LP/Clamp, the Gate/Filter byte, wet and dry. The sizes add up to 1 + 1 + 4 + 4 +
    // 1 + 4 + 4 = 19 bytes. LP/Clamp 10240 means band 10240 / 256 = 40.
    return {TChunkField::Byte(1),           TChunkField::Byte(1), TChunkField::Float(12000.0f),
            TChunkField::Float(lpOrClamp), TChunkField::Byte(1), TChunkField::Int32(100),
            TChunkField::Int32(20)};
  }
};

TEST_F(DistortionDeviceTest, TheClipGainAndTheBandFollowTheirParameters) {
  struct TGainCase {
    float mThreshold;
    int64_t mGain;
  };
  // The gain counts in 128ths, so 2813 is a factor of about 22. A threshold of -1792 and NaN both
  // give 1, not zero or a negative factor.
  for (const TGainCase c : {TGainCase{5000.0f, 2813}, {32768.0f, 72901}, {0.0f, 197}, {-1792.0f, 1},
                            {std::numeric_limits<float>::quiet_NaN(), 1}}) {
    EXPECT_EQ(TDistortionDspDevice::ClipGain(c.mThreshold), c.mGain) << c.mThreshold;
  }
  // Beyond any sample: q stays below 2^31, so that q times a sample fits 64 bits.
  EXPECT_LT(TDistortionDspDevice::ClipGain(1e30f), int64_t{1} << 31);
  struct TBandCase {
    float mLpOrClamp;
    int mBand;
  };
  // The band is the value divided by 256, rounded down and held within 1 to 128: 511 gives 1, 512
  // gives 2 and 32768 gives 128. NaN and infinity have no defined conversion to an integer, so
  // they need a fixed answer: the lowest band for NaN, the highest for infinity.
  for (const TBandCase c : {TBandCase{0.0f, 1}, {255.0f, 1}, {511.0f, 1}, {512.0f, 2}, {10240.0f, 40},
                            {32768.0f, 128}, {1e9f, 128}, {-5000.0f, 1},
                            {std::numeric_limits<float>::quiet_NaN(), 1},
                            {std::numeric_limits<float>::infinity(), 128}}) {
    EXPECT_EQ(TDistortionDspDevice::FilterBand(c.mLpOrClamp), c.mBand) << c.mLpOrClamp;
  }
}

TEST_F(DistortionDeviceTest, TheFourFormsWorkOnIntegerSamples) {
  struct TFormCase {
    const char* mName;
    float mType;
    float mGateOrFilter;
    // At threshold 32768 the gain is 72901. Times a full-scale sample that is about 2.39 x 10^9,
    // more than a signed 32-bit integer holds, so "clip without overflow" fails if the product is
    // formed in 32 bits.
    float mThreshold;
    float mLpOrClamp;
    // Wet and dry count in 128ths, so 128 passes the signal at full level. The fraction of wet is
    // dropped first: 12.9 acts as 12, and 32767 x 12 / 128 gives 3071.
    float mWet;
    // The dry part is rounded differently by form. The clip takes 101 x 64 / 128 = 50.5 to 50,
    // while the clamp takes 33 x 64 / 128 = 16.5 to 17.
    float mDry;
    float mLeftIn;
    float mRightIn;
    float mLeftOut;
    float mRightOut;
  };
  // The clip limits to 32767 on both sides before the wet factor: -32768 x 13 / 128 would be
  // exactly -3328, yet -3327 is expected. Clamp and gate divide a passed sample by 128, rounding
  // down, and only then multiply by wet: 999 gives 7 and then 91, -300 gives -3 and then -39.
  // Multiplying first would turn 999 into 101. A sample replaced by the LP/Clamp value gives 16000
  // x 13 / 128 = 1625.
  const TFormCase cases[] = {
      // Defaults: q = 2813, so 100 becomes floor(100 x 2813 / 128) = 2197, times 13 / 128.
      {"clip", 1, 0, 5000, 16000, 13, 0, 100.0f, -100.0f, 223.0f, -223.0f},
      {"clip at full scale", 1, 0, 5000, 16000, 13, 0, 32767.0f, -32768.0f, 3327.0f, -3327.0f},
      {"clip without overflow", 1, 0, 32768, 16000, 13, 0, 32768.0f, -32768.0f, 3327.0f, -3327.0f},
      {"clip at threshold 0", 1, 0, 0, 16000, 128, 0, 128.0f, -128.0f, 197.0f, -197.0f},
      {"clip with dry", 1, 0, 0, 16000, 0, 64, 101.0f, -101.0f, 50.0f, -50.0f},
      {"wet 12.9 acts as 12", 1, 0, 5000, 16000, 12.9f, 0, 32767.0f, 0.0f, 3071.0f, 0.0f},
      // Type off, threshold below 0.5: 0 is both at and beyond it; the right side tests the
      // negative side first.
      {"clamp with c = 0", 0, 0, 0.4f, 16000, 13, 0, 0.0f, 0.0f, 1625.0f, -1625.0f},
      {"clamp beyond the threshold", 0, 0, 1000, 16000, 13, 0, 1000.0f, -2000.0f, 1625.0f, -1625.0f},
      {"clamp inside the threshold", 0, 0, 1000, 16000, 13, 0, 999.4f, -300.0f, 13.0f * 7, 13.0f * -3},
      {"clamp with dry", 0, 0, 1000, 16000, 0, 64, 33.0f, -33.0f, 17.0f, -17.0f},
      // Gate: inside +-c every sample becomes +d when the dry part is 0.
      {"gate inside", 0, 1, 1000, 16000, 13, 0, 500.0f, -500.0f, 1625.0f, 1625.0f},
      {"gate outside", 0, 1, 1000, 16000, 13, 0, 2000.0f, -2000.0f, 13.0f * 15, 13.0f * -16},
      {"gate with dry takes the dry sign", 0, 1, 1000, 16000, 13, 64, 500.0f, -500.0f, 1875.0f, -1875.0f},
      {"gate is limited to full scale", 0, 1, 1000, 16000, 128, 128, 32000.0f, -32000.0f, 32767.0f, -32767.0f},
  };
  for (const TFormCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TDistortionDevice> distortion = NewDistortion();
    const TPtr<TDistortionDspDevice> dsp = NewDistortionDsp(*distortion);
    // The values are set after the DSP device exists and without a pump in this loop, so they have
    // to act on the very next frame.
    SetAudioValue(distortion->Type(), c.mType);
    SetAudioValue(distortion->GateOrFilter(), c.mGateOrFilter);
    SetAudioValue(distortion->Threshold(), c.mThreshold);
    SetAudioValue(distortion->LpOrClamp(), c.mLpOrClamp);
    SetAudioValue(distortion->WetOut(), c.mWet);
    SetAudioValue(distortion->DryOut(), c.mDry);
    const auto [left, right] = Step(*dsp, c.mLeftIn, c.mRightIn);
    EXPECT_EQ(left, c.mLeftOut);
    EXPECT_EQ(right, c.mRightOut);
  }
}

TEST_F(DistortionDeviceTest, TheVoiceIsABandPassAtTheBandsCentre) {
  TDistortionFilter filter;
  filter.SetSampleRate(44100);
  EXPECT_NEAR(filter.CentreFrequency(1), 97.9f, 0.1f);
  EXPECT_NEAR(filter.CentreFrequency(128), 13197.9f, 0.5f);
  // One band above the highest that FilterBand() answers here; the filter still has a centre for
  // it.
  EXPECT_NEAR(filter.CentreFrequency(129), 13366.6f, 0.5f);
  struct TToneCase {
    int mBand;
    float mFrequency;
    bool mPasses;
  };
  for (const TToneCase c : {TToneCase{40, 0.0f, true}, {40, 100.0f, false}, {100, 0.0f, true}, {100, 200.0f, false}}) {
    SCOPED_TRACE(testing::Message() << "band " << c.mBand << " at " << c.mFrequency);
    // A frequency of 0 in the table stands for the band's own centre.
    const float frequency = c.mFrequency > 0.0f ? c.mFrequency : filter.CentreFrequency(c.mBand);
    // One filter serves all the cases, so the ringing of the previous tone has to be cleared
    // first.
    filter.Reset();
    float peak = 0.0f;
    for (int i = 0; i < 44100; ++i) {
      const float y = filter.Process(c.mBand, std::sin(6.2831853f * frequency * static_cast<float>(i) / 44100.0f));
      // Only the second half of the second counts, so the filter's settling does not raise or
      // lower the peak.
      if (i > 22050) {
        peak = std::max(peak, std::fabs(y));
      }
    }
    EXPECT_EQ(c.mPasses, peak > 0.9f) << peak;
  }
  filter.Reset();
  EXPECT_EQ(filter.LastOutput(), 0.0f);
  // Another rate designs other bands.
  const float b0 = filter.B0(64);
  // The same band number must get new coefficients, since its centre is a different fraction of
  // the new rate.
  filter.SetSampleRate(96000);
  EXPECT_NE(filter.B0(64), b0);
}

TEST_F(DistortionDeviceTest, DamagedValuesFromOldFilesPlayWithinTheTables) {
  const TPtr<TDistortionDevice> distortion = NewDistortion();
  struct TDamagedCase {
    const char* mName;
    TChunkLayout mLayout;
  };
  const float huge = 1e30f;
  const TDamagedCase cases[] = {
      {"LP/Clamp 1e9", OldSongChunk(1e9f)},
      {"everything beyond its range",
       {TChunkField::Byte(1), TChunkField::Byte(1), TChunkField::Float(huge), TChunkField::Float(-huge),
        TChunkField::Byte(1), TChunkField::Int32(std::numeric_limits<int32_t>::max()),
        TChunkField::Int32(std::numeric_limits<int32_t>::min())}},
      {"clamp form beyond its range",
       {TChunkField::Byte(1), TChunkField::Byte(0), TChunkField::Float(-huge), TChunkField::Float(huge),
        TChunkField::Byte(0), TChunkField::Int32(std::numeric_limits<int32_t>::min()),
        TChunkField::Int32(std::numeric_limits<int32_t>::max())}},
      {"gate form, no numbers",
       {TChunkField::Byte(1), TChunkField::Byte(0), TChunkField::Float(std::numeric_limits<float>::quiet_NaN()),
        TChunkField::Float(std::numeric_limits<float>::quiet_NaN()), TChunkField::Byte(1),
        TChunkField::Int32(std::numeric_limits<int32_t>::max()), TChunkField::Int32(1)}},
  };
  for (const TDamagedCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Reading accepts values far outside their ranges without an error, so it falls to processing
    // to keep them within bounds. Each chunk carries all six values, which lets the cases share
    // one device.
    ASSERT_EQ(ReadChunk(*distortion, c.mLayout, kChunkReversed).mError, "");
    const TPtr<TDistortionDspDevice> dsp = NewDistortionDsp(*distortion);
    TKitStereo block = FixtureBlock(1024);
    // The input is damaged too: a huge and an infinite sample test the conversion to integer
    // samples.
    block.mLeft[0] = huge;
    block.mRight[1] = -std::numeric_limits<float>::infinity();
    Process(*dsp, block);
    for (const float sample : block.mLeft) {
      ASSERT_FALSE(std::isnan(sample));
    }
  }
}

TEST_F(DistortionDeviceTest, OldChunksInBothByteOrders) {
  // A chunk cut short leaves the defaults.
  const std::vector<float> defaults = {5000.0f, 16000.0f, 13.0f, 0.0f, 0.0f, 1.0f};
  // The number after each layout is how many bytes are cut off its end: 17 of 19 leaves the
  // leading byte and the type. With one byte cut the threshold was still complete, yet 5000 is
  // expected and not 12000, so a short chunk changes none of the compared values. Byte 0xff reads
  // as type -1 but byte 200 as 200: the type is signed, Gate/Filter is not.
  const std::vector<TKitChunkCase> cases = {
      {"an old song", OldSongChunk(), 0, true, {12000.0f, 10240.0f, 100.0f, 20.0f, 1.0f, 1.0f}, ""},
      {"a signed type and bytes beyond 1",
       {TChunkField::Byte(0), TChunkField::Byte(0xff), TChunkField::Float(1.5f), TChunkField::Float(2.5f),
        TChunkField::Byte(200), TChunkField::Int32(-7), TChunkField::Int32(300)},
       0,
       false,
       {1.5f, 2.5f, -7.0f, 300.0f, 200.0f, -1.0f},
       ""},
      {"cut in the dry mix", OldSongChunk(), 1, true,
       defaults, "Unexpected end of file!"},
      {"cut after the type", OldSongChunk(), 17, true,
       defaults, "Unexpected end of file!"},
  };
  // The order of this list must match the expected values in the cases above.
  ExpectChunkCases<TDistortionDevice>(&NewDistortion, 19, cases, [](TDistortionDevice& device) {
    return std::vector<TFilterDeviceParameter*>{&device.Threshold(), &device.LpOrClamp(), &device.WetOut(), &device.DryOut(), &device.GateOrFilter(), &device.Type()};
  });
}

TEST_F(DistortionDeviceTest, TheDocumentSavesItsParametersAndProcessingAllocatesNothing) {
  const TPtr<TDistortionDevice> distortion = NewDistortion();
  EXPECT_EQ(Utf8(distortion->DocumentTypeName()), "DistortionDevice");
  EXPECT_EQ(Utf8(distortion->DeviceName()), "Distortion");
  ExpectParameterNames(*distortion, {"Threshold", "LP/Clamp", "Wet Mix", "Dry Mix", "Gate/Filter", "Type"});
  distortion->WetOut().mValue = 40.0f;
  // With the default type 1 this puts the band-pass into the path, so the voice has an output that
  // the reset further down can clear.
  distortion->GateOrFilter().mValue = 1.0f;
  ExpectSavedMembers(*distortion, {"Threshold", "LpOrClamp", "WetOut", "DryOut", "GateOrFilter", "Type"});
  const std::string path = WrittenXml(*distortion, "distortion.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/WetOut/Value)"), "40");
  EXPECT_EQ(XmlValue(path, "string(/*/GateOrFilter/Value)"), "1");

  const TPtr<TDistortionDspDevice> dsp = NewDistortionDsp(*distortion);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
  // A new rate redesigns the bands; a reset clears the voice.
  const float b0 = dsp->Filter(0).B0(40);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->SetSampleRate(48000);
  }
  EXPECT_NE(dsp->Filter(0).B0(40), b0);
  // Both channels' filters must follow the new rate, or left and right would sound different.
  EXPECT_EQ(dsp->Filter(1).B0(40), dsp->Filter(0).B0(40));
  TKitStereo block = FixtureBlock(64);
  Process(*dsp, block);
  // Without a sounding voice here, the check after the reset would pass even if the reset did
  // nothing.
  ASSERT_NE(dsp->Filter(0).LastOutput(), 0.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  EXPECT_EQ(dsp->Filter(0).LastOutput(), 0.0f);
}

TEST_F(DistortionDeviceTest, AnOldSongsDistortionRendersAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "DistortionDevice";
  setup.mConfigure = [this](TFilterDevice& device) {
    ASSERT_EQ(ReadChunk(device, OldSongChunk(), kChunkReversed).mError, "");
  };
  // The first edit moves the band from 40 to 30000 / 256 = 117 while the filter runs. The second
  // sets type 0, and as the chunk left Gate/Filter at 1, the device goes from filtered clip to
  // gate.
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TDistortionDevice&>(device).LpOrClamp().mValue = 30000.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TDistortionDevice&>(device).Type().mValue = 0.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Distortion-OldSong");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
