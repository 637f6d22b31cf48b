// The old "LofiMat": the quantiser step, the hold period of each quality and rate, captures
// after playback start, the noise factor and its seed, Smooth, the bypassed hold phase, the
// 22-byte chunk in both byte orders, the saved members and the run through chains.

#include "base/system/RandomSeed.h"
#include "devices/distortion/LofiDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/LofiDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class LofiDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TLofiDevice> NewLofi() { return CreateAs<TLofiDevice>("LofiDevice"); }
  static TPtr<TLofiDspDevice> NewLofiDsp(TLofiDevice& lofi) {
    PumpUntilIdle();
    return CreateDspAs<TLofiDspDevice>(lofi);
  }
  // A rising line: every sample differs from its neighbours.
  static TKitStereo RampBlock(int frames) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = 100.0f * static_cast<float>(i + 1);
      block.mRight[static_cast<std::size_t>(i)] = -50.0f * static_cast<float>(i + 1);
    }
    return block;
  }
  // An old song's settings: 12 bits, quality 0.25, noise 30, wet 80, dry 40, smooth.
  static TChunkLayout OldSongChunk() {
    return {TChunkField::Byte(1),       TChunkField::Byte(1),    TChunkField::Float(12.0f),
            TChunkField::Float(0.25f), TChunkField::Int32(30), TChunkField::Int32(80),
            TChunkField::Int32(40)};
  }
};

TEST_F(LofiDeviceTest, BitCrunchAndQualitySetTheStepAndTheHoldPeriod) {
  const TPtr<TLofiDevice> lofi = NewLofi();
  const TPtr<TLofiDspDevice> dsp = NewLofiDsp(*lofi);
  struct TParameterCase {
    const char* mName;
    TFilterDeviceParameter* mParameter;
    float mValue;
    int mRate;
    float mStep;
    double mPeriod;
  };
  const TParameterCase cases[] = {
      {"defaults", &lofi->BitCrunsh(), 8.0f, 44100, 256.0f, 2.0},
      {"16 bits", &lofi->BitCrunsh(), 16.0f, 44100, 1.0f, 2.0},
      {"0 bits", &lofi->BitCrunsh(), 0.0f, 44100, 65536.0f, 2.0},
      {"quality 1", &lofi->Quality(), 1.0f, 44100, 65536.0f, 1.0},
      {"quality 1 at 48 kHz", &lofi->Quality(), 1.0f, 48000, 65536.0f, 1.0},
      {"quality 0.01", &lofi->Quality(), 0.01f, 44100, 65536.0f, 100.0},
      {"quality 0.01 at 48 kHz", &lofi->Quality(), 0.01f, 48000, 65536.0f, 109.0},
      {"quality 0", &lofi->Quality(), 0.0f, 44100, 65536.0f, 2147483647.0},
      {"quality no number", &lofi->Quality(), std::numeric_limits<float>::quiet_NaN(), 44100, 65536.0f,
       2147483647.0},
      // A quality from a damaged file that rounds to no sample at all captures every sample.
      {"quality 5", &lofi->Quality(), 5.0f, 44100, 65536.0f, 1.0},
      {"quality 1e-12", &lofi->Quality(), 1e-12f, 44100, 65536.0f, 2147483647.0},
  };
  for (const TParameterCase& c : cases) {
    SCOPED_TRACE(c.mName);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      dsp->ChangeSampleRate(c.mRate);
    }
    SetAudioValue(*c.mParameter, c.mValue);
    EXPECT_EQ(dsp->QuantiserStep(), c.mStep);
    EXPECT_EQ(dsp->HoldPeriod(), c.mPeriod);
  }
  SetAudioValue(lofi->Noise(), 100.0f);
  EXPECT_EQ(dsp->NoiseAmount(), 20000.0f);
  EXPECT_EQ(ParameterText(lofi->BitCrunsh(), 8.0f), "8 Bit");
}

TEST_F(LofiDeviceTest, DefaultsCaptureEverySecondSampleOnMultiplesOf256) {
  const TPtr<TLofiDevice> lofi = NewLofi();
  const TPtr<TLofiDspDevice> dsp = NewLofiDsp(*lofi);
  TKitStereo block = RampBlock(40);
  const TKitStereo input = block;
  Process(*dsp, block);
  // The phase starts at 0: the first sample holds the initial 0, the second captures.
  EXPECT_EQ(block.mLeft[0], 0.0f);
  for (int i = 1; i < 40; ++i) {
    const int captured = (i - 1) / 2 * 2 + 1;
    const float held = input.mLeft[static_cast<std::size_t>(captured)];
    EXPECT_EQ(block.mLeft[static_cast<std::size_t>(i)], std::round(held / 256.0f) * 256.0f) << i;
    EXPECT_EQ(std::fmod(block.mRight[static_cast<std::size_t>(i)], 256.0f), 0.0f) << i;
  }

  // No bits left: every output is 0 or +-65536 x wet, also for full scale, which rounds away.
  SetAudioValue(lofi->BitCrunsh(), 0.0f);
  SetAudioValue(lofi->WetOut(), 50.0f);
  TKitStereo loud = FixtureBlock(512);
  loud.mLeft[1] = 32768.0f;
  Process(*dsp, loud);
  EXPECT_EQ(loud.mLeft[1], 32768.0f);
  for (const float sample : loud.mLeft) {
    EXPECT_TRUE(sample == 0.0f || std::fabs(sample) == 32768.0f) << sample;
  }
}

TEST_F(LofiDeviceTest, QualityZeroCapturesOnlyAfterPlaybackStarts) {
  const TPtr<TLofiDevice> lofi = NewLofi();
  lofi->Quality().mValue = 0.0f;
  lofi->BitCrunsh().mValue = 16.0f;
  const TPtr<TLofiDspDevice> dsp = NewLofiDsp(*lofi);
  TKitStereo before = RampBlock(100);
  Process(*dsp, before);
  for (const float sample : before.mLeft) {
    ASSERT_EQ(sample, 0.0f);
  }
  dsp->OnPlaybackStarted(0.0);
  TKitStereo after = RampBlock(100);
  Process(*dsp, after);
  for (const float sample : after.mLeft) {
    ASSERT_EQ(sample, 100.0f);
  }
  // A reset forgets the capture.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  TKitStereo reset = RampBlock(10);
  Process(*dsp, reset);
  EXPECT_EQ(reset.mLeft[9], 0.0f);
}

TEST_F(LofiDeviceTest, NoiseScalesCapturesAndSmoothBlendsWithTheInput) {
  const TPtr<TLofiDevice> lofi = NewLofi();
  lofi->BitCrunsh().mValue = 16.0f;
  lofi->Noise().mValue = 100.0f;
  const auto render = [&](uint32_t seed) {
    SetRandomSeed(seed);
    const TPtr<TLofiDspDevice> dsp = NewLofiDsp(*lofi);
    TKitStereo block(2000, 10000.0f, -10000.0f);
    Process(*dsp, block);
    return block;
  };
  const TKitStereo noisy = render(4242u);
  float lowest = 2.0f;
  float highest = 0.0f;
  for (int i = 1; i < 2000; ++i) {
    const float factor = noisy.mLeft[static_cast<std::size_t>(i)] / 10000.0f;
    lowest = std::min(lowest, factor);
    highest = std::max(highest, factor);
    // Held through the period: the odd sample captures, the even one holds it.
    if (i % 2 == 0) {
      EXPECT_EQ(noisy.mLeft[static_cast<std::size_t>(i)], noisy.mLeft[static_cast<std::size_t>(i - 1)]) << i;
    }
  }
  EXPECT_GE(lowest, 0.389f);
  EXPECT_LE(highest, 1.611f);
  EXPECT_LT(lowest, 0.5f);
  EXPECT_GT(highest, 1.5f);
  // The same seed gives the same noise; another seed other noise.
  const TKitStereo again = render(4242u);
  EXPECT_EQ(again.mLeft, noisy.mLeft);
  EXPECT_EQ(again.mRight, noisy.mRight);
  EXPECT_NE(render(99u).mLeft, noisy.mLeft);

  // Smooth with a constant: c on captures, 0.4 (c + c) + 0.2 c = 1.0 c between them, and with
  // Dry 0 no noise between captures.
  lofi->Interpolate().mValue = 1.0f;
  const TKitStereo smooth = render(4242u);
  for (int i = 2; i < 2000; i += 2) {
    EXPECT_FLOAT_EQ(smooth.mLeft[static_cast<std::size_t>(i)], 10000.0f) << i;
  }
  EXPECT_NE(smooth.mLeft[1], 10000.0f);
}

TEST_F(LofiDeviceTest, BypassedTheHoldPhaseRunsOnAndForgetsTheHeldPair) {
  const TPtr<TLofiDevice> lofi = NewLofi();
  lofi->BitCrunsh().mValue = 16.0f;
  lofi->Quality().mValue = 0.1f;
  const TPtr<TLofiDspDevice> dsp = NewLofiDsp(*lofi);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  EXPECT_TRUE(dsp->IsRamping());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
  EXPECT_EQ(dsp->HoldPeriod(), 10.0);
  dsp->OnPlaybackStarted(0.0);
  TKitStereo block(4, 5000.0f, 5000.0f);
  Process(*dsp, block);
  EXPECT_EQ(block.mLeft[3], 5000.0f);
  EXPECT_EQ(dsp->HoldPhase(), 3.0);
  TKitStereo bypassed(7, 7000.0f, 7000.0f);
  const TKitStereo input = bypassed;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ProcessBypassed(bypassed.mLeft.data(), bypassed.mRight.data(), 7);
  }
  EXPECT_EQ(bypassed.mLeft, input.mLeft);
  // 3 + 7 wrapped: the held pair is gone.
  EXPECT_EQ(dsp->HoldPhase(), 0.0);
  TKitStereo after(3, 9000.0f, 9000.0f);
  Process(*dsp, after);
  EXPECT_EQ(after.mLeft[0], 0.0f);
}

TEST_F(LofiDeviceTest, OldChunksInBothByteOrders) {
  // A chunk cut short leaves the defaults.
  const std::vector<float> defaults = {8.0f, 0.5f, 0.0f, 100.0f, 0.0f, 0.0f};
  const std::vector<TKitChunkCase> cases = {
      {"an old song", OldSongChunk(), 0, true, {12.0f, 0.25f, 30.0f, 80.0f, 40.0f, 1.0f}, ""},
      {"beyond the ranges",
       {TChunkField::Byte(0), TChunkField::Byte(7), TChunkField::Float(40.0f), TChunkField::Float(-1.0f),
        TChunkField::Int32(-20), TChunkField::Int32(1000), TChunkField::Int32(-1)},
       0,
       false,
       {40.0f, -1.0f, -20.0f, 1000.0f, -1.0f, 7.0f},
       ""},
      {"cut in the dry mix", OldSongChunk(), 3, true,
       defaults, "Unexpected end of file!"},
      {"cut after the smooth byte", OldSongChunk(), 20, true,
       defaults, "Unexpected end of file!"},
  };
  ExpectChunkCases<TLofiDevice>(&NewLofi, 22, cases, [](TLofiDevice& device) {
    return std::vector<TFilterDeviceParameter*>{&device.BitCrunsh(), &device.Quality(), &device.Noise(), &device.WetOut(), &device.DryOut(), &device.Interpolate()};
  });
}

TEST_F(LofiDeviceTest, TheDocumentSavesItsParametersAndProcessingAllocatesNothing) {
  const TPtr<TLofiDevice> lofi = NewLofi();
  EXPECT_EQ(Utf8(lofi->DocumentTypeName()), "LofiDevice");
  EXPECT_EQ(Utf8(lofi->DeviceName()), "LofiMat");
  EXPECT_EQ(Utf8(lofi->DisplayName()), "LofiMat");
  ExpectParameterNames(*lofi, {"Bit Crunch", "Quality", "Noise", "Wet Mix", "Dry Mix", "Smooth"});
  lofi->Noise().mValue = 25.0f;
  ExpectSavedMembers(*lofi, {"BitCrunsh", "Quality", "Noise", "WetOut", "DryOut", "Interpolate"});
  EXPECT_EQ(XmlValue(WrittenXml(*lofi, "lofi.xml"), "string(/*/Noise/Value)"), "25");
  const TPtr<TLofiDspDevice> dsp = NewLofiDsp(*lofi);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
}

TEST_F(LofiDeviceTest, AnOldSongsLofiMatRendersAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "LofiDevice";
  setup.mConfigure = [this](TFilterDevice& device) {
    // A fixed seed before each audio device is made: every run draws the same noise.
    SetRandomSeed(2024u);
    ASSERT_EQ(ReadChunk(device, OldSongChunk(), kChunkReversed).mError, "");
  };
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TLofiDevice&>(device).Quality().mValue = 0.6f; }},
      {8, [](TFilterDevice& device) { static_cast<TLofiDevice&>(device).Interpolate().mValue = 0.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Lofi-OldSong");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
