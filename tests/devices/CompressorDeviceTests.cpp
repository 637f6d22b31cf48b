// The "Compressor": its latency and delayed audio, its gain law at the limit and at ratio 1,
// its side-chain detector, meters, texts and old chunk, and its run through chains with any
// slave count.

#include "devices/dynamics/CompressorDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/devices/dynamics/CompressorThresholdValueConverter.h"
#include "player/routing/SideChainDspDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Threshold values here are base-2 logarithms of a sample level in the engine's scale, where full
// scale is about 32768: 11.678028 stands for 2^11.678028 = 3276.7, or -20 dB. Gains and the makeup
// are plain factors.
class CompressorDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TCompressorDevice> NewCompressor() { return CreateAs<TCompressorDevice>("CompressorDevice"); }
  static TPtr<TCompressorDspDevice> NewCompressorDsp(TCompressorDevice& compressor) {
    return CreateDspAs<TCompressorDspDevice>(compressor);
  }
  // Sets the document side of the values only. Tests that also run audio call it before
  // NewCompressorDsp, so that the DSP device works with these values from its first block. A
  // change made straight on the audio side goes through AudioValue() instead.
  static void Configure(TCompressorDevice& compressor, float threshold, float ratio, float makeup) {
    compressor.LogThreshold().mValue = threshold;
    compressor.Ratio().mValue = ratio;
    compressor.Gain().mValue = makeup;
  }
  static std::string Text(const TFilterDeviceParameter& parameter, float value) {
    return parameter.ValueConverter()->ValueToString(value, parameter.ValueRange()).ToStdString(TString::kEncodingUtf8);
  }
  static float Level(const TMeterLevels& levels, TMeterLevels::TLevel level) { return levels.Level(level); }
  // The twelve meter values of the document.
  static std::vector<float> Meters(const TCompressorDevice& compressor) {
    // The input levels come first and the output levels second, each in the order of the
    // enumeration, so index 0 is the first input level and two results can be compared as whole
    // vectors.
    std::vector<float> values;
    for (const TMeterLevels* levels : {&compressor.mInputLevels, &compressor.mOutputLevels}) {
      for (int i = 0; i < TMeterLevels::kCount; ++i) {
        values.push_back(levels->Level(static_cast<TMeterLevels::TLevel>(i)));
      }
    }
    return values;
  }
  // Writes mono 32-bit float samples, scaled from the engine's to full scale 1, as a WAV file.
  std::string WrittenWave(const std::string& name, const std::vector<float>& samples) const {
    const std::string path = TemporaryFolder() + name;
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&out](uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); };
    const auto put16 = [&out](uint16_t value) { out.write(reinterpret_cast<const char*>(&value), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 4);
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own field: 36 bytes of remaining header plus the
    // data. For 22050 samples the data takes 88200 bytes and this field holds 88236.
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    // Format 3 is IEEE float, followed by one channel. The byte rate and the frame size below
    // follow from 4 bytes per frame and must change together with the sample type or the channel
    // count.
    put16(3);
    put16(1);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(32);
    out.write("data", 4);
    put32(bytes);
    for (const float sample : samples) {
      const float scaled = sample / 32768.0f;
      out.write(reinterpret_cast<const char*>(&scaled), 4);
    }
    return path;
  }
  // One line of `sox FILE -n stats`, its last number.
  static double SoxStat(const std::string& path, const std::string& label) {
    // sox prints its statistics on the error stream, so that stream is joined to the one the pipe
    // reads.
    const std::string command = "sox '" + path + "' -n stats 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // An ASSERT cannot be used in a function that returns a value, so the code goes on after a
    // failed popen and tests the pipe again before each use.
    EXPECT_NE(pipe, nullptr);
    // Stays NAN when no line starts with the label, and the EXPECT_NEAR of the caller then fails,
    // because no comparison with NAN holds.
    double value = NAN;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) {
      const std::string text(line);
      if (text.rfind(label, 0) == 0) {
        // Trailing blanks and the line end are skipped first, then the text after the last space
        // before them is read. A line such as "Pk lev dB     -26.02" gives -26.02, although the
        // label itself has spaces.
        value = std::stod(text.substr(text.find_last_of(' ', text.find_last_not_of(" \n")) + 1));
      }
    }
    if (pipe) {
      pclose(pipe);
    }
    return value;
  }
};

TEST_F(CompressorDeviceTest, LatencyIsTwoMillisecondsAndQuietInputComesOutDelayedTimesTheMakeup) {
  struct TRateCase {
    int mRate;
    int mLatency;
  };
  // Two milliseconds are cut down to whole samples: 44100 * 0.002 = 88.2 gives 88, while 48000 and
  // 96000 give 96 and 192 exactly.
  for (const TRateCase c : {TRateCase{44100, 88}, TRateCase{48000, 96}, TRateCase{96000, 192}}) {
    SCOPED_TRACE(c.mRate);
    const TPtr<TCompressorDevice> compressor = NewCompressor();
    const TPtr<TCompressorDspDevice> dsp = NewCompressorDsp(*compressor);
    EXPECT_EQ(TCompressorDspDevice::LookAheadOfRate(c.mRate), c.mLatency);
    // The recorder has to exist before the rate changes, or it would miss the notification.
    TModelBangRecorder latency(dsp->LatencyChangedObservable());
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      dsp->ChangeSampleRate(c.mRate);
    }
    PumpUntilIdle();
    EXPECT_EQ(dsp->LatencyInSamples(), c.mLatency);
    // The device already starts with the 88 samples of 44100, so setting that rate changes no
    // latency and must send nothing. The other two rates must notify.
    EXPECT_EQ(!latency.TakeCodes().empty(), c.mRate != 44100);
    // One frame more than the look-ahead: a sample that enters in the last frame still has to
    // travel through the delay.
    EXPECT_EQ(dsp->TailLength(), c.mLatency + 1);
    // A steady level of 1000 lies far below the default threshold of -20 dB (3276.7).
    TKitStereo block(1024, 1000.0f, -500.0f);
    Process(*dsp, block);
    const float makeup = compressor->Gain().AudioValue().Value();
    // The block is longer than the largest latency of 192, so each case shows both the silent
    // start and the delayed level. The comparison is exact because a gain of 1 must not alter a
    // single bit.
    for (int i = 0; i < 1024; ++i) {
      const bool delayed = i >= c.mLatency;
      ASSERT_EQ(block.mLeft[i], delayed ? 1000.0f * 1.0f * makeup : 0.0f) << i;
      ASSERT_EQ(block.mRight[i], delayed ? -500.0f * 1.0f * makeup : 0.0f) << i;
    }
    EXPECT_EQ(dsp->GainRamp().mCurrent, 1.0f);
    // Bypassed the audio is delayed all the same, and not scaled.
    const TPtr<TCompressorDspDevice> bypassed = NewCompressorDsp(*compressor);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      bypassed->ChangeSampleRate(c.mRate);
    }
    EXPECT_TRUE(bypassed->RunsWhileBypassed());
    EXPECT_EQ(ImpulseDelay(*bypassed, true), c.mLatency);
  }
}

// At ratio 16 the gain is threshold / level. Below 16 that limiter gain is mixed with 1 in
// sixteenths: ratio 1 at ten times the threshold gives (15 * 1 + 1 * 0.1) / 16 = 0.94375, so even
// ratio 1 reduces a little.
TEST_F(CompressorDeviceTest, TheGainLawLimitsAtSixteenAndWeighsTheLimitBySixteenthsBelow) {
  struct TLawCase {
    const char* mName;
    float mRatio;
    float mInputOverThreshold;
    double mGain;
  };
  const float threshold = 11.678028f;
  const double thresholdLevel = std::exp2(threshold);
  const TLawCase cases[] = {
      {"limit, 6 times the threshold", 16.0f, 6.0f, 1.0 / 6.0},
      {"limit, twice the threshold", 16.0f, 2.0f, 0.5},
      {"ratio 1, 20 dB above", 1.0f, 10.0f, (15.0 + 0.1) / 16.0},
  };
  for (const TLawCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TCompressorDevice> compressor = NewCompressor();
    Configure(*compressor, threshold, c.mRatio, 0.5f);
    const TPtr<TCompressorDspDevice> dsp = NewCompressorDsp(*compressor);
    // The input is given relative to the threshold: 6 times 3276.7 is about 19660, and 10 times is
    // 32767, still just within full scale.
    const float input = static_cast<float>(thresholdLevel * c.mInputOverThreshold);
    // Long enough for the envelope (0.1 ms attack, 1 ms smoothing) to settle on the level.
    TKitStereo block(44100, input, input);
    Process(*dsp, block);
    const double s = dsp->Envelope().mSmoothed;
    // The checks below divide by the smoothed envelope or expect the settled gain, so the test
    // stops here if the envelope has not arrived. The tolerance is relative to the input.
    ASSERT_NEAR(s, static_cast<double>(input), input * 1e-12);
    const float gain = dsp->GainRamp().mCurrent;
    if (c.mRatio == 16.0f) {
      // Exactly 2^T / s: the limiter holds the smoothed envelope at the threshold.
      EXPECT_EQ(gain, static_cast<float>(static_cast<double>(std::exp2(threshold)) / s));
    }
    EXPECT_NEAR(gain, c.mGain, 1e-6);
    // The input is constant, so the delayed sample equals the current one and the look-ahead needs
    // no offset here. The factor 0.5 is the makeup from Configure.
    EXPECT_EQ(block.mLeft.back(), input * gain * 0.5f);
    EXPECT_EQ(block.mRight.back(), input * gain * 0.5f);
    // sox sees the same peak of the settled second half.
    const std::vector<float> settled(block.mLeft.begin() + 22050, block.mLeft.end());
    const double peak = SoxStat(WrittenWave("compressor-law.wav", settled), "Pk lev dB");
    // Both limit cases end at the same level: 3276.7 * 0.5 / 32768 is about 0.05, or -26.02 dB.
    // The ratio 1 case gives about -6.52 dB. The tolerance covers the two decimals that sox
    // prints.
    EXPECT_NEAR(peak, 20.0 * std::log10(input * c.mGain * 0.5 / 32768.0), 0.01);
  }
}

TEST_F(CompressorDeviceTest, ParametersShowTheirTextsAndTheThresholdStaysInItsRange) {
  const TPtr<TCompressorDevice> compressor = NewCompressor();
  ASSERT_EQ(compressor->ParameterCount(), 6);
  const char* const names[] = {"Threshold", "Ratio", "Attack", "Release", "Makeup"};
  // The named parameters start at place 1. Place 0 counts among the six but is not looked at here.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(compressor->ParameterAt(i + 1)->DisplayName().Value().ToStdString(TString::kEncodingUtf8), names[i]);
  }
  EXPECT_FLOAT_EQ(compressor->LogThreshold().DefaultValue(), 11.678028f);
  EXPECT_EQ(compressor->Gain().mVisualization.Value(), TFilterDeviceParameter::kMixerAndDevice);
  struct TTextCase {
    TFilterDeviceParameter* mParameter;
    float mValue;
    const char* mText;
  };
  // "LIMIT" belongs to the top of the ratio range alone: 15.999 still shows as a number. NAN must
  // give a text too, and takes the limit's.
  const TTextCase shown[] = {
      {&compressor->Ratio(), 16.0f, "LIMIT"},         {&compressor->Ratio(), 15.999f, "15.999 :1"},
      {&compressor->Ratio(), NAN, "LIMIT"},           {&compressor->LogThreshold(), 15.0f, "0.00 dB"},
      {&compressor->LogThreshold(), 0.0f, "-90.31 dB"}, {&compressor->LogThreshold(), 11.678028f, "-20.00 dB"},
      {&compressor->Attack(), 0.1f, "0.100 ms"},      {&compressor->Release(), 10.0f, "10.000 ms"},
  };
  for (const TTextCase& c : shown) {
    EXPECT_EQ(Text(*c.mParameter, c.mValue), c.mText);
  }
  struct TParseCase {
    TFilterDeviceParameter* mParameter;
    const char* mText;
    bool mRead;
    float mValue;
  };
  // Typed decibels refer to 32767, not 32768: "0" gives log2(32767) = 14.999955. "-90.31" comes
  // out slightly below 0, at about -0.0002, and passes only because the result is limited to the
  // range. "12" would be about 17 and is limited to 15.
  const TParseCase typed[] = {
      {&compressor->Ratio(), "limit", true, 16.0f},          {&compressor->Ratio(), "Limit", true, 16.0f},
      {&compressor->Ratio(), "NO LIMIT", true, 16.0f},       {&compressor->Ratio(), "4", true, 4.0f},
      {&compressor->LogThreshold(), "-20", true, 11.678028f}, {&compressor->LogThreshold(), "0", true, 14.999955f},
      {&compressor->LogThreshold(), "-200", true, 0.0f},     {&compressor->LogThreshold(), "-500 dB", true, 0.0f},
      {&compressor->LogThreshold(), "12", true, 15.0f},      {&compressor->LogThreshold(), "-90.31", true, 0.0f},
      {&compressor->LogThreshold(), "loud", false, -7.0f},
  };
  for (const TParseCase& c : typed) {
    SCOPED_TRACE(c.mText);
    // A start value outside every range shows that a text which cannot be read leaves the caller's
    // value untouched, as "loud" expects.
    float value = -7.0f;
    EXPECT_EQ(c.mParameter->ValueConverter()->StringToValue(value, TString(c.mText), c.mParameter->ValueRange()),
              c.mRead);
    EXPECT_NEAR(value, c.mValue, 1e-4f);
  }
  // The bare conversion does not limit: this far down it returns minus infinity. The limit to 0
  // seen above for "-200" is added by StringToValue.
  EXPECT_EQ(TCompressorThresholdValueConverter::DecibelsToThreshold(-200.0f), -INFINITY);

  // A threshold beyond its range on the audio side is limited before it is used.
  const TPtr<TCompressorDspDevice> dsp = NewCompressorDsp(*compressor);
  // One DSP device goes through all four values in turn, so an infinite or NAN state left behind
  // by one of them would also show in the blocks that follow. For NAN the two range checks matter
  // most, since NAN fails both.
  for (const float threshold : {-INFINITY, -3.0f, NAN, 40.0f}) {
    SCOPED_TRACE(threshold);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      compressor->LogThreshold().AudioValue().SetValue(threshold);
    }
    EXPECT_GE(dsp->Threshold(), 0.0f);
    EXPECT_LE(dsp->Threshold(), 15.0f);
    TKitStereo block(512, 20000.0f, 20000.0f);
    Process(*dsp, block);
    EXPECT_TRUE(std::isfinite(block.mLeft.back())) << block.mLeft.back();
  }
}

TEST_F(CompressorDeviceTest, TheSideChainSwitchesTheDetectorAndTheInputMeterOnly) {
  const TPtr<TCompressorDevice> compressor = NewCompressor();
  Configure(*compressor, 11.678028f, 16.0f, 1.0f);
  const TPtr<TCompressorDspDevice> dsp = NewCompressorDsp(*compressor);
  constexpr int kFrames = 256;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ChangeSampleRate(48000);
    dsp->ChangeMaxBlockSize(kFrames);
    dsp->WakeUp();
  }
  ASSERT_EQ(dsp->LatencyInSamples(), 96);
  // A quiet own input, a loud side chain: the own input comes out delayed, pressed down.
  const std::vector<float> loud(kFrames, 30000.0f);
  std::vector<float> output;
  for (int block = 0; block < 8; ++block) {
    TKitStereo own(kFrames, 1000.0f, 1000.0f);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // The side chain has to be mixed in before every block: it counts for the next ProcessBlock
      // only, as the second loop shows, where the gain recovers once this call is left out.
      dsp->MixIntoSideChainInput(loud.data(), loud.data(), kFrames, 0, 1.0f, 1.0f, 1.0f);
      // The activity test runs ahead of ProcessBlock and must answer true, so that the block is
      // really processed and not skipped.
      ASSERT_TRUE(dsp->SelectActivityTest()(dsp.Get(), true));
      dsp->ProcessBlock(true, own.mLeft.data(), own.mRight.data(), kFrames);
    }
    output.insert(output.end(), own.mLeft.begin(), own.mLeft.end());
  }
  for (int i = 0; i < 96; ++i) {
    ASSERT_EQ(output[i], 0.0f) << i;
  }
  const float gain = dsp->GainRamp().mCurrent;
  // The limiter works on the side chain's level: 3276.7 / 30000 is about 0.109, which turns the
  // own 1000 into about 109.
  EXPECT_NEAR(gain, std::exp2(11.678028f) / 30000.0f, 1e-6f);
  EXPECT_EQ(output.back(), 1000.0f * gain * 1.0f);
  // The input meter shows the side chain, the output meter the pressed own signal.
  EXPECT_GT(Level(compressor->mInputLevels, TMeterLevels::kFastPeakLeft), 29000.0f);
  EXPECT_LT(Level(compressor->mOutputLevels, TMeterLevels::kFastPeakLeft), 1000.0f);
  // The gain meter shows the gain times 32768, so 0.109 gives about 3580, below the bound of about
  // 6554.
  EXPECT_LT(compressor->mGainLevel.Value(), 32768.0f * 0.2f);

  // Without the side chain the quiet own input lets the gain return to 1, and within a second
  // the input meter shows the own input again.
  for (int block = 0; block < 200; ++block) {
    TKitStereo own(kFrames, 1000.0f, 1000.0f);
    const TScopedThreadRole audio(kThreadRoleAudio);
    ASSERT_TRUE(dsp->SelectActivityTest()(dsp.Get(), true));
    dsp->ProcessBlock(true, own.mLeft.data(), own.mRight.data(), kFrames);
  }
  EXPECT_EQ(dsp->GainRamp().mCurrent, 1.0f);
  EXPECT_NEAR(Level(compressor->mInputLevels, TMeterLevels::kFastPeakLeft), 1000.0f, 1.0f);
}

// A steady level, the quiet own signal of the compressed track.
class TCompressorQuietSource : public TDspDevice {
public:
  explicit TCompressorQuietSource(TFilterDevice* document) : TDspDevice(document, kNeverSleep) {}
  // Overwrites whatever the chain hands in, so the level does not depend on the devices before it.
  // The output signal is reported by hand, as the sound does not come from any input.
  void Process(float* left, float* right, int frames) override {
    std::fill(left, left + frames, 1000.0f);
    std::fill(right, right + frames, 1000.0f);
    SetBlockOutputSignal(true);
  }
};

TEST_F(CompressorDeviceTest, ASideChainSenderOnAnEarlierTrackDrivesTheDetectorOnly) {
  constexpr int kFrames = 128;
  constexpr int kBlocks = 40;
  // The sender needs a track of its own before the compressed one, so the song gets at least two.
  while (Song().Tracks().Count() < 2) {
    InsertTrack(Song(), 0, u"Kit");
  }
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 1, 1);
  SetBlockSize(engine, kFrames);
  const TPtr<TCompressorDevice> compressor = NewCompressor();
  Configure(*compressor, 11.678028f, 16.0f, 1.0f);
  const TPtr<TSideChainDevice> senderDocument(new TSideChainDevice());
  const TPtr<TSpyDspDocument> helper(new TSpyDspDocument());
  const TPtr<TCompressorDspDevice> dsp = NewCompressorDsp(*compressor);
  std::vector<TPtr<TPlayerDspDeviceChain>> chains;
  TKitCaptureDspDevice* capture = nullptr;
  // Keeps the devices alive after the setup scope, above all the one behind the raw capture
  // pointer, which is read after the last block. The references are given up at the end under the
  // audio role.
  std::vector<TPtr<TDspDevice>> held;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Chain 1 is the second track, where the compressor is inserted below.
    senderDocument->DestChainIndex().AudioValue().SetValue(1.0f);
    const TPtr<TDspDevice> sender(new TSideChainDspDevice(senderDocument.Get()));
    const TPtr<TDspDevice> loud(new TKitSignalDspDevice(helper.Get(), 0, kFrames));
    const TPtr<TDspDevice> quiet(new TCompressorQuietSource(helper.Get()));
    capture = new TKitCaptureDspDevice(helper.Get(), kBlocks * kFrames);
    const TPtr<TDspDevice> captured(capture);
    // The order within a chain matters: the sender comes after the loud source it taps, and the
    // capture comes after the compressor so that it records the compressed output.
    const std::vector<std::vector<TDspDevice*>> steps = {{loud.Get(), sender.Get()},
                                                         {quiet.Get(), dsp.Get(), captured.Get()}};
    for (int track = 0; track < 2; ++track) {
      TPlayerTrack& player = *engine.PlayerSong().Track(track);
      const TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(&engine.PlayerSong(), &player, nullptr,
                                                                        nullptr, &player.Document().FilterDevices()));
      // Build comes before the insertions, which are then appended at the end of whatever the
      // track's own devices have filled.
      chain->Build();
      player.SetDeviceChain(chain.Get());
      for (TDspDevice* step : steps[static_cast<std::size_t>(track)]) {
        chain->InsertDevice(step, chain->DeviceCount());
        step->ChangeMaxBlockSize(kFrames);
        step->WakeUp();
      }
      chains.push_back(chain);
    }
    held = {sender, loud, quiet, captured};
    // The sender aims at the compressor's place in the chain, after the track's own devices.
    for (int index = 0; index < chains[1]->DeviceCount(); ++index) {
      if (chains[1]->Device(index) == dsp.Get()) {
        senderDocument->DestEffectIndex().AudioValue().SetValue(static_cast<float>(index));
      }
    }
    // Confirms that the two indices lead to this very compressor. With a wrong target the checks
    // below would fail without showing why.
    EXPECT_EQ(static_cast<TSideChainDspDevice&>(*sender).FindTargetDevice(), dsp.Get());
  }
  // The chains were replaced directly, so the mixer is told to plan again before the first block.
  engine.Mixer().mNeedsReplan = true;
  TEngineTestChannels inputs(1, kFrames);
  TEngineTestChannels outputs(1, kFrames);
  for (int block = 0; block < kBlocks; ++block) {
    ProcessBlock(engine, inputs, outputs, kFrames, nullptr);
  }
  // The audio is the compressed track's own steady level, delayed and pressed down by the
  // other track's loud fixture; the input meter shows that fixture.
  ASSERT_EQ(static_cast<int>(capture->mLeft.size()), kBlocks * kFrames);
  // Frame 87 is the last silent one of the 88-sample look-ahead at 44100.
  EXPECT_EQ(capture->mLeft[87], 0.0f);
  const float gain = dsp->GainRamp().mCurrent;
  EXPECT_LT(gain, 0.5f);
  EXPECT_EQ(capture->mLeft.back(), 1000.0f * gain * 1.0f);
  EXPECT_GT(Level(compressor->mInputLevels, TMeterLevels::kFastPeakLeft), 5000.0f);
  EXPECT_LT(Level(compressor->mOutputLevels, TMeterLevels::kFastPeakLeft), 1000.0f);
  {
    // Devices leave their chains first, then the last references to devices and chains are
    // dropped, all under the audio role. The engine is destroyed only after that.
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (const TPtr<TPlayerDspDeviceChain>& chain : chains) {
      while (chain->DeviceCount() > 0) {
        chain->RemoveDevice(0);
      }
    }
    held.clear();
    chains.clear();
  }
  TPlayerEngine::DestroyInstance();
  PumpUntilIdle();
}

TEST_F(CompressorDeviceTest, ZeroFramesChangeNothingAndResetClearsTheMeters) {
  const TPtr<TCompressorDevice> compressor = NewCompressor();
  Configure(*compressor, 10.0f, 4.0f, 1.0f);
  const TPtr<TCompressorDspDevice> dsp = NewCompressorDsp(*compressor);
  // 32768 is the resting value of the gain meter: a gain of 1, no reduction.
  EXPECT_EQ(compressor->mGainLevel.Value(), 32768.0f);
  TKitStereo loud(2048, 20000.0f, -15000.0f);
  Process(*dsp, loud);
  const std::vector<float> meters = Meters(*compressor);
  const float gainLevel = compressor->mGainLevel.Value();
  ASSERT_LT(gainLevel, 32768.0f);
  // All twelve values must have moved, or the comparisons after the empty block and after the
  // reset would prove nothing.
  for (const float value : meters) {
    EXPECT_GT(value, 0.0f);
  }
  // The vectors of an empty block may hand out null pointers, so neither path may touch the
  // samples when the frame count is 0.
  TKitStereo none(0, 0.0f, 0.0f);
  Process(*dsp, none);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ProcessBypassed(none.mLeft.data(), none.mRight.data(), 0);
  }
  EXPECT_EQ(Meters(*compressor), meters);
  EXPECT_EQ(compressor->mGainLevel.Value(), gainLevel);

  const float gainBefore = dsp->GainRamp().mCurrent;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  EXPECT_EQ(compressor->mGainLevel.Value(), 32768.0f);
  EXPECT_EQ(Meters(*compressor), std::vector<float>(12, 0.0f));
  EXPECT_EQ(dsp->Envelope().mEnvelope, 0.0);
  // Reset clears the envelope, the meters and the delay but leaves the gain ramp where it was.
  // Only OnResumed, further down, puts it back to 1.
  EXPECT_EQ(dsp->GainRamp().mCurrent, gainBefore);
  // The delay holds nothing of the loud block any more.
  TKitStereo quiet(64, 0.0f, 0.0f);
  Process(*dsp, quiet);
  EXPECT_EQ(quiet.mLeft, std::vector<float>(64, 0.0f));
  // Waking puts the gain back to 1 at once; going to sleep resets.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnResumed();
  }
  EXPECT_EQ(dsp->GainRamp().mCurrent, 1.0f);
  // Bypassed, the meters fall and the gain meter shows no reduction.
  TKitStereo bypassed(256, 20000.0f, 20000.0f);
  // A loud block first raises the meters and lowers the gain, so that the bypassed block has
  // something to undo.
  Process(*dsp, bypassed);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ProcessBypassed(bypassed.mLeft.data(), bypassed.mRight.data(), 256);
  }
  EXPECT_EQ(compressor->mGainLevel.Value(), 32768.0f);
  EXPECT_LT(Level(compressor->mInputLevels, TMeterLevels::kRmsLeft), meters[0]);
}

TEST_F(CompressorDeviceTest, TheOldChunkIsReadWholeBeforeAnyValueIsApplied) {
  struct TChunkCase {
    const char* mName;
    TChunkLayout mLayout;
    int mCut;
    bool mActive;
    float mValues[5];
    const char* mError;
  };
  // Follows the chunk's own data. If the reader took too much, its position would go past 22 and
  // into this marker.
  const TChunkField marker = TChunkField::Int32(0x7e7e7e7e);
  const float defaults[5] = {11.678028f, 2.0f, 0.1f, 10.0f, 1.4125376f};
  // The first byte is the active flag, and the second changes none of the checked values. Only the
  // threshold is limited when read: -5 becomes 0, while the ratio 40 and the makeup 9 are kept as
  // they are. In the two short chunks the flag says inactive, yet the device must stay active,
  // which shows that the flag too waits for a complete read.
  const TChunkCase cases[] = {
      {"whole",
       {TChunkField::Byte(0), TChunkField::Byte(9), TChunkField::Float(8.5f), TChunkField::Float(4.0f),
        TChunkField::Float(0.5f), TChunkField::Float(25.0f), TChunkField::Float(2.0f), marker},
       0,
       false,
       {8.5f, 4.0f, 0.5f, 25.0f, 2.0f},
       ""},
      {"beyond the ranges, the threshold limited",
       {TChunkField::Byte(1), TChunkField::Byte(0), TChunkField::Float(-5.0f), TChunkField::Float(40.0f),
        TChunkField::Float(50.0f), TChunkField::Float(0.0f), TChunkField::Float(9.0f)},
       0,
       true,
       {0.0f, 40.0f, 50.0f, 0.0f, 9.0f},
       ""},
      {"cut in the last float",
       {TChunkField::Byte(0), TChunkField::Byte(0), TChunkField::Float(8.5f), TChunkField::Float(4.0f),
        TChunkField::Float(0.5f), TChunkField::Float(25.0f), TChunkField::Float(2.0f)},
       1,
       true,
       {defaults[0], defaults[1], defaults[2], defaults[3], defaults[4]},
       "Unexpected end of file!"},
      {"only the flag",
       {TChunkField::Byte(0)},
       0,
       true,
       {defaults[0], defaults[1], defaults[2], defaults[3], defaults[4]},
       "Unexpected end of file!"},
  };
  for (const TChunkOrder order : kChunkOrders) {
    for (const TChunkCase& c : cases) {
      SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
      // A new device for each case, as the failing cases expect untouched defaults and would
      // otherwise see the values of the case before.
      const TPtr<TCompressorDevice> compressor = NewCompressor();
      const TChunkReadResult result = ReadChunk(*compressor, c.mLayout, order, c.mCut);
      EXPECT_EQ(result.mError, c.mError);
      if (result.mError.empty()) {
        // Two bytes and five floats: 2 + 5 * 4 = 22.
        EXPECT_EQ(result.mPosition, 22);
      }
      EXPECT_EQ(compressor->IsActive(), c.mActive);
      // The same order as in the chunk and in mValues.
      TFilterDeviceParameter* const parameters[] = {&compressor->LogThreshold(), &compressor->Ratio(),
                                                    &compressor->Attack(), &compressor->Release(),
                                                    &compressor->Gain()};
      for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(parameters[i]->AudioValue().Value(), c.mValues[i]) << i;
      }
    }
  }
}

TEST_F(CompressorDeviceTest, TheDocumentSavesItsParametersAndTakesSideChains) {
  const TPtr<TCompressorDevice> compressor = NewCompressor();
  EXPECT_EQ(compressor->DocumentTypeName().ToStdString(TString::kEncodingUtf8), "CompressorDevice");
  EXPECT_EQ(compressor->DeviceName().ToStdString(TString::kEncodingUtf8), "Compressor");
  EXPECT_TRUE(compressor->HasSideChainInput());
  Configure(*compressor, 9.5f, 16.0f, 0.5f);
  // Release is left alone, so the document must also write a value that is still at its default,
  // here 10.
  compressor->Attack().mValue = 2.5f;
  const std::string path = WrittenXml(*compressor, "compressor.xml");
  struct TXmlCase {
    const char* mXPath;
    const char* mValue;
  };
  // Besides the values, the table fixes the order of the elements, Ratio right after LogThreshold
  // and Gain right after Release, and that the input meter is not saved.
  const TXmlCase cases[] = {
      {"name(/*)", "CompressorDevice"},
      {"string(/*/LogThreshold/Value)", "9.5"},
      {"string(/*/Ratio/Value)", "16"},
      {"string(/*/Attack/Value)", "2.5"},
      {"string(/*/Release/Value)", "10"},
      {"string(/*/Gain/Value)", "0.5"},
      {"name(/*/LogThreshold/following-sibling::*[1])", "Ratio"},
      {"name(/*/Release/following-sibling::*[1])", "Gain"},
      {"count(/*/InputLevels)", "0"},
  };
  for (const TXmlCase& c : cases) {
    EXPECT_EQ(XmlValue(path, c.mXPath), c.mValue) << c.mXPath << "\n" << SavedXml(*compressor);
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*compressor);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*compressor));
}

TEST_F(CompressorDeviceTest, ProcessingAllocatesNothingAndSleepsAfterTheLookAhead) {
  const TPtr<TCompressorDevice> compressor = NewCompressor();
  Configure(*compressor, 9.0f, 3.0f, 1.0f);
  const TPtr<TCompressorDspDevice> dsp = NewCompressorDsp(*compressor);
  // Two block sizes on the same device: the step up to 1000 frames must not make it allocate
  // either.
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(ProcessingAllocations(*dsp, 1000), 0);
  EXPECT_TRUE(dsp->HasSideChainInput());
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  EXPECT_EQ(ImpulseDelay(*dsp, false), 88);
}

// The kit's tones start at full level, stop for two blocks and start again: onsets the
// look-ahead meets before the audio.
TEST_F(CompressorDeviceTest, ChainsRenderAlikeWithAnySlaveCountAtThreeRatios) {
  struct TRatioCase {
    float mRatio;
    const char* mGolden;
  };
  for (const TRatioCase c : {TRatioCase{1.5f, "Compressor-1.5"}, TRatioCase{4.0f, "Compressor-4"},
                             TRatioCase{16.0f, "Compressor-LIMIT"}}) {
    SCOPED_TRACE(c.mGolden);
    TKitChainSetup setup;
    setup.mTypeName = "CompressorDevice";
    // The cast is valid because mTypeName above makes every device handed to these functions a
    // compressor. The ratio is captured by value, so the setup holds no reference to the loop's
    // case.
    setup.mConfigure = [ratio = c.mRatio](TFilterDevice& device) {
      auto& compressor = static_cast<TCompressorDevice&>(device);
      Configure(compressor, 12.5f, ratio, 1.2f);
      compressor.Attack().mValue = 0.5f;
      compressor.Release().mValue = 20.0f;
    };
    // The edits move the threshold from 2^12.5, about 5793, down to 2^11 = 2048, and the release
    // from 20 to 3, so the comparison also covers changes made during the run.
    setup.mEdits = {
        {3, [](TFilterDevice& device) { static_cast<TCompressorDevice&>(device).LogThreshold().mValue = 11.0f; }},
        {8, [](TFilterDevice& device) { static_cast<TCompressorDevice&>(device).Release().mValue = 3.0f; }},
    };
    const std::vector<float> rendered = ExpectChainRunsAlike(setup, c.mGolden);
    ASSERT_FALSE(rendered.empty());
    // The first look-ahead of every track is silence.
    for (int track = 0; track < kKitTracks; ++track) {
      EXPECT_EQ(RenderedSample(rendered, setup, track, 0, 87), 0.0f);
      // Looks five frames past the look-ahead, because a tone that begins at a zero crossing would
      // still read 0 at frame 88.
      EXPECT_NE(RenderedSample(rendered, setup, track, 0, 88 + 5), 0.0f);
    }
  }
}

}  // namespace
